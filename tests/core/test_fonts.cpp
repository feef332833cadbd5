/*
 * Checks that the application's fonts are loaded from a "fonts" folder in the working directory,
 * and that the script extracting them gives the same bytes on each run. initTestCase() fills one
 * temporary folder with links to the prepared fonts and leaves the other empty; the loading tests
 * switch the process to one of the two before they call core::load_fonts() or core::set_font().
 * The extraction test reads the creation and modification times straight from the OpenType tables
 * and compares them with those of the installed collection.
 */
#include <QApplication>
#include <QFontDatabase>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>
#include <set>
#include <utility>

#include "core/fonts.h"

// Runs in a working directory of its own, with the font files linked in or not.
class FontsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void without_fonts_folder();
    void modes_data();
    void modes();
    void set_font_uses_bold_family();
    void extracted_faces_keep_the_collections_times_data();
    void extracted_faces_keep_the_collections_times();

private:
    // The folders live as long as the test object, because the working directory points into one
    // of them between tests.
    QTemporaryDir with_;
    QTemporaryDir without_;
};

void FontsTest::initTestCase()
{
    const QString src = QStringLiteral(TESMORAK_RUN_DIR "/fonts");
    // Without this check a missing font would only show later, as a link that leads nowhere.
    QVERIFY2(QFile::exists(src + "/SourceHanSansSC-Regular.otf"), "scripts/setup prepares the fonts");
    QDir(with_.path()).mkpath("fonts");
    for (const char* name : {"SourceHanSansSC-Regular.otf", "SourceHanSansSC-Bold.otf"})
        QVERIFY(QFile::link(src + "/" + name, with_.path() + "/fonts/" + name));
}

void FontsTest::without_fonts_folder()
{
    // The working directory belongs to the whole process, so a loading test sets its own and does
    // not rely on the one left by the test before it.
    QVERIFY(QDir::setCurrent(without_.path()));
    const QFont before = QApplication::font();
    for (const char* mode : {"r", "R", "b", "B", "x"})
        QVERIFY(!core::load_fonts(mode).has_value());
    QVERIFY(!core::set_font(*qApp));
    QCOMPARE(QApplication::font(), before);
}

void FontsTest::modes_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("has_family");
    QTest::newRow("r") << "r" << true;
    QTest::newRow("R") << "R" << true;
    QTest::newRow("b") << "b" << true;
    QTest::newRow("B") << "B" << true;
    QTest::newRow("other letter") << "x" << false;
    QTest::newRow("empty") << "" << false;
    // Begins with a valid letter but is still refused: the mode must be exactly one letter.
    QTest::newRow("word") << "regular" << false;
}

void FontsTest::modes()
{
    QFETCH(QString, mode);
    QFETCH(bool, has_family);
    QVERIFY(QDir::setCurrent(with_.path()));
    const auto family = core::load_fonts(mode);
    QCOMPARE(family.has_value(), has_family);
    if (family) {
        QVERIFY(family->contains(QStringLiteral("CJK SC")));
        // Upper and lower case must name the same family; for "R" this compares the result with
        // that of "r".
        QCOMPARE(*family, *core::load_fonts(mode.toLower()));
        // The family the forms name resolves to the loaded one.
        QVERIFY(QFont::substitutes(core::kFormFamily).contains(*core::load_fonts("r"), Qt::CaseInsensitive));
    }
}

void FontsTest::set_font_uses_bold_family()
{
    QVERIFY(QDir::setCurrent(with_.path()));
    QVERIFY(core::set_font(*qApp));
    QCOMPARE(QApplication::font().family(), *core::load_fonts("b"));
    QCOMPARE(QApplication::font().pointSize(), 9);
}

// The times of an OpenType face (head.created, head.modified) whose table directory starts at
// `at` in `data`.
using HeadTimes = std::pair<quint64, quint64>;

static quint64 big_endian(const uchar* data, qint64 size, qint64 at, int bytes)
{
    // The first byte ends up highest: 0x01 0x02 gives 1 × 256 + 2 = 258. Reading stops at the end
    // of the data, so a cut field yields a smaller number and no access beyond the buffer.
    quint64 value = 0;
    for (int i = 0; i < bytes && at + i < size; ++i)
        value = value << 8 | data[at + i];
    return value;
}

static std::optional<HeadTimes> head_times(const uchar* data, qint64 size, qint64 at)
{
    // The table directory has the table count at offset 4 and, after 12 bytes, records of 16 bytes
    // each: tag, checksum, offset, length. Record 2 thus starts at `at` + 12 + 32 = `at` + 44.
    const qint64 tables = qint64(big_endian(data, size, at + 4, 2));
    for (qint64 i = 0; i < tables; ++i) {
        const qint64 record = at + 12 + 16 * i;
        if (record + 16 > size)
            return std::nullopt;
        if (QByteArray(reinterpret_cast<const char*>(data + record), 4) != "head")
            continue;
        // A table's offset counts from the start of the file, even inside a collection, so `at` is
        // not added. The two times take eight bytes each, at 20 and 28, and end at 36.
        const qint64 head = qint64(big_endian(data, size, record + 8, 4));
        if (head + 36 > size)
            return std::nullopt;
        return HeadTimes{big_endian(data, size, head + 20, 8), big_endian(data, size, head + 28, 8)};
    }
    return std::nullopt;
}

// The times of every face of a collection file (or of the one face of a font file).
static std::set<HeadTimes> faces_times(const QString& path)
{
    // A set, so faces with equal times count once. A file that cannot be read gives an empty set,
    // which the callers take as a failure.
    std::set<HeadTimes> times;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return times;
    // The mapping ends with `f`, so the pointer must not outlive this function.
    const uchar* data = f.map(0, f.size());
    if (!data)
        return times;
    if (QByteArray(reinterpret_cast<const char*>(data), 4) == "ttcf") {
        // A collection has its face count at offset 8 and then one four-byte offset per face from
        // 12 on: face 2 is found through the number at 12 + 4 × 2 = 20.
        const qint64 faces = qint64(big_endian(data, f.size(), 8, 4));
        for (qint64 i = 0; i < faces && 12 + 4 * i + 4 <= f.size(); ++i)
            if (const auto t = head_times(data, f.size(), qint64(big_endian(data, f.size(), 12 + 4 * i, 4))))
                times.insert(*t);
    } else if (const auto t = head_times(data, f.size(), 0)) {
        times.insert(*t);
    }
    return times;
}

// A file that cannot be opened gives an empty array. Two unreadable files would compare equal, so
// the caller first checks that one side is not empty.
static QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

static bool extract_fonts(const QString& folder)
{
    QProcess p;
    p.start(QStringLiteral(TESMORAK_SOURCE_DIR "/scripts/prepare-fonts"), {folder});
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void FontsTest::extracted_faces_keep_the_collections_times_data()
{
    QTest::addColumn<QString>("weight");
    QTest::newRow("regular") << QStringLiteral("Regular");
    QTest::newRow("bold") << QStringLiteral("Bold");
}

// Two builds ship the same font bytes: the extracted face carries the times of Debian's
// collection, not the moment of its extraction, and a face extracted with such a moment (by an
// earlier set-up) is extracted again.
void FontsTest::extracted_faces_keep_the_collections_times()
{
    QFETCH(QString, weight);
    const QString name = QStringLiteral("SourceHanSansSC-%1.otf").arg(weight);
    const std::set<HeadTimes> collection =
        faces_times(QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-%1.ttc").arg(weight));
    QVERIFY(!collection.empty());
    // The font must hold exactly one pair of times, and that pair must be among the collection's.
    auto carries_collections_times = [&](const QString& font) {
        const std::set<HeadTimes> times = faces_times(font);
        return times.size() == 1 && collection.count(*times.begin()) == 1;
    };
    QVERIFY2(carries_collections_times(QStringLiteral(TESMORAK_RUN_DIR "/fonts/") + name), "the fonts the build ships");

    QTemporaryDir first, second;
    QVERIFY(extract_fonts(first.path()) && extract_fonts(second.path()));
    const QByteArray extracted = contents(first.filePath(name));
    QVERIFY(!extracted.isEmpty());
    QVERIFY(carries_collections_times(first.filePath(name)));
    QVERIFY(extracted == contents(second.filePath(name)));
    QVERIFY(extracted == contents(QStringLiteral(TESMORAK_RUN_DIR "/fonts/") + name));

    // An extraction that stamped its own moment into head.modified.
    QByteArray stamped = extracted;
    // The pointer is used only until the first write to `stamped`. That write detaches the array
    // from `extracted`, with which it still shares its bytes.
    const uchar* data = reinterpret_cast<const uchar*>(stamped.constData());
    qint64 modified = -1;
    for (qint64 i = 0; i < qint64(big_endian(data, stamped.size(), 4, 2)); ++i)
        if (stamped.mid(12 + 16 * i, 4) == "head")
            modified = qint64(big_endian(data, stamped.size(), 12 + 16 * i + 8, 4)) + 28;
    QVERIFY(modified > 0);
    // The lowest byte of the eight-byte time. XOR with a value other than zero is sure to change
    // it.
    stamped[modified + 7] = char(stamped[modified + 7] ^ 0x5A);
    {
        QFile f(second.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(stamped), stamped.size());
    }
    // Shows that the altered time is noticed at all; otherwise the repair below would prove
    // nothing.
    QVERIFY(!carries_collections_times(second.filePath(name)));
    QVERIFY(extract_fonts(second.path()));
    QVERIFY(contents(second.filePath(name)) == extracted);
}

QTEST_MAIN(FontsTest)
#include "test_fonts.moc"
