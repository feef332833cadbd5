#include <QApplication>
#include <QFontDatabase>
#include <QTemporaryDir>
#include <QtTest>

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

private:
    QTemporaryDir with_;
    QTemporaryDir without_;
};

void FontsTest::initTestCase()
{
    const QString src = QStringLiteral(TESMORAK_RUN_DIR "/fonts");
    QVERIFY2(QFile::exists(src + "/SourceHanSansSC-Regular.otf"), "scripts/setup prepares the fonts");
    QDir(with_.path()).mkpath("fonts");
    for (const char* name : {"SourceHanSansSC-Regular.otf", "SourceHanSansSC-Bold.otf"})
        QVERIFY(QFile::link(src + "/" + name, with_.path() + "/fonts/" + name));
}

void FontsTest::without_fonts_folder()
{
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

QTEST_MAIN(FontsTest)
#include "test_fonts.moc"
