// The save road: the whole file or the old one, no temporary file left, and the system's cause.

#include "core/save_file.h"
#include "support/save_targets.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <stdexcept>
#include <sys/stat.h>

namespace {

// Small enough to sit in any write buffer: a failure shows only when the flush is checked.
const QByteArray kSmall = QByteArray(3000, 's');
// Written in many small pieces, as the drawing and picture writers do.
const QByteArray kLarge = [] {
    QByteArray b;
    for (int i = 0; i < 300 * 1024; ++i)
        b.append(char('a' + i % 26));
    return b;
}();
const QByteArray kOld = QByteArray("the old file, which must survive\n").repeated(20);

QString said_by(const std::function<void()>& save)
{
    try {
        save();
        return QStringLiteral("saved");
    } catch (const core::SaveError& e) {
        return e.cause();
    }
}

const save_targets::OfferRoad kBytes(QStringLiteral("bytes"), [](const QString& path) {
    return said_by([&] { core::save_file(path, kSmall); });
});
const save_targets::OfferRoad kStream(QStringLiteral("stream"), [](const QString& path) {
    return said_by([&] {
        core::save_file(path, [](QIODevice& out) {
            for (qsizetype at = 0; at < kLarge.size(); at += 1000)
                if (out.write(kLarge.mid(at, 1000)) < 0)
                    throw std::runtime_error("the device refused a write");
        });
    });
});

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QByteArray content(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

} // namespace

class SaveFileTest : public QObject {
    Q_OBJECT
private slots:
    void writes_the_whole_file_data();
    void writes_the_whole_file();
    void failed_save_leaves_the_old_file_data();
    void failed_save_leaves_the_old_file();
    void a_failing_writer_passes_its_own_error_on();
};

void SaveFileTest::writes_the_whole_file_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<bool>("through_link");
    QTest::newRow("new file, bytes") << "bytes" << QByteArray() << false;
    QTest::newRow("over a larger file, bytes") << "bytes" << QByteArray(100000, 'x') << false;
    QTest::newRow("over a file, streamed") << "stream" << kOld << false;
    // The link stays a link; the file it names gets the new content.
    QTest::newRow("through a link") << "bytes" << kOld << true;
}

void SaveFileTest::writes_the_whole_file()
{
    QFETCH(QString, road);
    QFETCH(QByteArray, old);
    QFETCH(bool, through_link);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("报告.docx"));
    if (!old.isEmpty()) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(old);
        f.close();
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    }
    const QString link = dir.filePath(QStringLiteral("link.docx"));
    if (through_link)
        QVERIFY(QFile::link(file, link));
    QCOMPARE(save_targets::roads().at(road)(through_link ? link : file), QStringLiteral("saved"));
    QCOMPARE(content(file), road == QLatin1String("bytes") ? kSmall : kLarge);
    QStringList expected{QStringLiteral("报告.docx")};
    if (through_link) {
        QVERIFY(QFileInfo(link).isSymLink());
        expected.prepend(QStringLiteral("link.docx"));
    }
    QCOMPARE(entries(dir.path()), expected);
    if (!old.isEmpty()) {
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0640));
    }
}

void SaveFileTest::failed_save_leaves_the_old_file_data()
{
    save_targets::add_rows({QStringLiteral("bytes"), QStringLiteral("stream")});
}

void SaveFileTest::failed_save_leaves_the_old_file()
{
    QFETCH(QString, road);
    QFETCH(int, target);
    const save_targets::Place place(save_targets::Target(target), QStringLiteral("报告.docx"), kOld);
    if (!place.skipped().isEmpty())
        QSKIP(qPrintable(place.skipped()));
    QCOMPARE(place.run(road), place.cause());
    QCOMPARE(place.changes(), QString());
}

void SaveFileTest::a_failing_writer_passes_its_own_error_on()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("drawing.dxf"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kOld);
    }
    // Not the disk's fault: the writer's own error reaches the caller, and nothing is replaced.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, core::save_file(file, [](QIODevice& out) {
                                 out.write(kLarge);
                                 throw std::logic_error("a coordinate is not a number");
                             }));
    QCOMPARE(content(file), kOld);
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("drawing.dxf")});
}

SAVE_TARGETS_MAIN(SaveFileTest)
#include "test_save_file.moc"
