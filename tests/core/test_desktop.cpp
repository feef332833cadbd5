// Handing a file to the desktop: only to a program the desktop names, and the cause when none.

#include "core/desktop.h"
#include "support/stub_desktop.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>


namespace {

QString cause_of(const QString& path)
{
    try {
        core::open_with_desktop(path);
        return QStringLiteral("handed over");
    } catch (const core::DesktopError& e) {
        return e.cause();
    }
}

} // namespace

class DesktopTest : public QObject {
    Q_OBJECT
private slots:
    void no_program_no_launcher_data();
    void no_program_no_launcher();
    void the_named_program_gets_the_file();
    void a_program_that_is_gone();
    void a_desktop_that_cannot_be_asked();

private:
    QTemporaryDir dir_;
};

void DesktopTest::no_program_no_launcher_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cause"); // "<file>" stands for the file's path
    QTest::newRow("document") << "逐板计算过程.docx" << "未安装可打开 .docx 文件的程序";
    QTest::newRow("picture") << "阶梯图.PNG" << "未安装可打开 .png 文件的程序";
    QTest::newRow("no suffix") << "report" << "未安装可打开此类文件（image/png）的程序";
    QTest::newRow("file gone") << "gone.docx" << "文件不存在：<file>";
}

void DesktopTest::no_program_no_launcher()
{
    QFETCH(QString, name);
    QFETCH(QString, cause);
    const QString path = dir_.filePath(name);
    if (!name.startsWith(QLatin1String("gone")))
        QVERIFY(QImage(4, 4, QImage::Format_RGB32).save(path, "PNG"));
    stub_desktop::StubDesktop desktop;
    desktop.stub_opener();
    QCOMPARE(cause_of(path), cause.replace(QStringLiteral("<file>"), path));
    // With no program named, the opener is not started at all.
    QCOMPARE(desktop.launched(), QStringList());
}

void DesktopTest::the_named_program_gets_the_file()
{
    const QString path = dir_.filePath(QStringLiteral("阶梯图.png"));
    QVERIFY(QImage(4, 4, QImage::Format_RGB32).save(path, "PNG"));
    stub_desktop::StubDesktop desktop;
    desktop.add_program(stub_desktop::StubDesktop::type_of(path));
    QCOMPARE(cause_of(path), QStringLiteral("handed over"));
    QTRY_COMPARE_WITH_TIMEOUT(desktop.opened(), QStringList{path}, 20000);
}

// The desktop still names an entry whose program is gone; its opener would start, fail and say
// nothing the user sees.
void DesktopTest::a_program_that_is_gone()
{
    const QString path = dir_.filePath(QStringLiteral("逐板计算过程.docx"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("PK\x03\x04");
    f.close();
    stub_desktop::StubDesktop desktop;
    desktop.stub_opener();
    const QString type = stub_desktop::StubDesktop::type_of(path);
    desktop.add_program(type, false);
    const QString said = cause_of(path);
    QVERIFY2(said.startsWith(QStringLiteral("未安装可打开 .docx 文件的程序（stub-viewer.desktop 要运行的 ")) &&
                 said.endsWith(QStringLiteral("/removed-viewer 不存在）")),
             qPrintable(said));
    QCOMPARE(desktop.launched(), QStringList());
}

void DesktopTest::a_desktop_that_cannot_be_asked()
{
    const QString path = dir_.filePath(QStringLiteral("plain.docx"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    stub_desktop::StubDesktop desktop;
    desktop.add_program(QStringLiteral("application/x-empty"));
    const QByteArray path_before = qgetenv("PATH");
    qputenv("PATH", dir_.filePath(QStringLiteral("no-tools")).toLocal8Bit());
    const QString said = cause_of(path);
    qputenv("PATH", path_before);
    QCOMPARE(said, QStringLiteral("无法询问桌面用哪个程序打开文件（找不到 xdg-mime）"));
    QCOMPARE(desktop.opened(), QStringList());
}

QTEST_MAIN(DesktopTest)
#include "test_desktop.moc"
