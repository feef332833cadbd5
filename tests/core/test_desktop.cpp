// Handing a file to the desktop: only to a program the desktop names, and the cause when none.

#include "core/desktop.h"
#include "support/stub_desktop.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>

#include <csignal>


namespace {

// The state letter of process `pid` ("R", "S", "Z"...), empty once it has been reaped.
QString state_of(const QString& pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid.trimmed()));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray stat = f.readAll();
    return QString::fromLatin1(stat.mid(stat.lastIndexOf(')') + 2, 1));
}

QString first_line(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readLine()).trimmed() : QString();
}

QString cause_of(const QString& path)
{
    try {
        core::open_with_desktop(path);
        return QStringLiteral("handed over");
    } catch (const core::DesktopError& e) {
        return e.cause();
    }
}

// A click on `w` as a display delivers it: queued among the window-system events, handled when
// the event loop next takes input.
void queue_click(QWidget* w, QPoint at)
{
    using Sys = QWindowSystemInterface;
    QWindow* window = w->window()->windowHandle();
    const QPointF local = w->mapTo(w->window(), at);
    const QPointF global = w->mapToGlobal(at);
    Sys::handleMouseEvent<Sys::AsynchronousDelivery>(window, local, global, Qt::LeftButton, Qt::LeftButton,
                                                     QEvent::MouseButtonPress);
    Sys::handleMouseEvent<Sys::AsynchronousDelivery>(window, local, global, Qt::NoButton, Qt::LeftButton,
                                                     QEvent::MouseButtonRelease);
}

void queue_keys(QWidget* w, const QString& text)
{
    using Sys = QWindowSystemInterface;
    for (const QChar c : text) {
        const int key = c.toUpper().unicode();
        Sys::handleKeyEvent<Sys::AsynchronousDelivery>(w->window()->windowHandle(), QEvent::KeyPress, key,
                                                       Qt::NoModifier, QString(c));
        Sys::handleKeyEvent<Sys::AsynchronousDelivery>(w->window()->windowHandle(), QEvent::KeyRelease, key,
                                                       Qt::NoModifier, QString(c));
    }
}

// A window with what a user reaches for while waiting: a button, a field, a second tab, and a
// button the test presses once the wait is over.
struct Window {
    QWidget top;
    QPushButton* button = new QPushButton(QStringLiteral("画阶梯图"));
    QLineEdit* field = new QLineEdit;
    QTabWidget* tabs = new QTabWidget;
    QPushButton* after = new QPushButton(QStringLiteral("after"));
    int clicks = 0, clicks_after = 0;

    Window()
    {
        auto* layout = new QVBoxLayout(&top);
        tabs->addTab(new QWidget, QStringLiteral("第一页"));
        tabs->addTab(new QWidget, QStringLiteral("第二页"));
        for (QWidget* w : {static_cast<QWidget*>(button), static_cast<QWidget*>(field),
                           static_cast<QWidget*>(tabs), static_cast<QWidget*>(after)})
            layout->addWidget(w);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        QObject::connect(after, &QPushButton::clicked, [this] { ++clicks_after; });
        top.resize(400, 300);
    }
};

} // namespace

class DesktopTest : public QObject {
    Q_OBJECT
private slots:
    void no_program_no_launcher_data();
    void no_program_no_launcher();
    void the_named_program_gets_the_file();
    void a_program_that_is_gone();
    void a_desktop_that_cannot_be_asked();
    void the_openers_own_verdict_data();
    void the_openers_own_verdict();
    void only_a_clean_answer_counts_data();
    void only_a_clean_answer_counts();
    void a_desktop_that_hangs();
    void input_during_the_wait_is_dropped_data();
    void input_during_the_wait_is_dropped();
    void two_slow_answers_share_one_bound();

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

// The desktop names a program and its opener starts: what the opener says within a moment is
// the answer, and one still running then has started the program.
void DesktopTest::the_openers_own_verdict_data()
{
    QTest::addColumn<QString>("opener"); // empty: the desktop's own
    QTest::addColumn<int>("program_status");
    QTest::addColumn<QString>("cause");
    // The desktop's own opener, when the program it starts fails at once.
    QTest::newRow("program fails at once") << QString() << 3
                                           << "打开文件的程序（stub-viewer.desktop）未能启动（xdg-open 报告失败，状态 4）";
    QTest::newRow("fails at once") << "exit 4" << 0
                                   << "打开文件的程序（stub-viewer.desktop）未能启动（xdg-open 报告失败，状态 4）";
    QTest::newRow("fails after a while") << "sleep 0.3; exit 3" << 0
                                         << "打开文件的程序（stub-viewer.desktop）未能启动（xdg-open 报告失败，状态 3）";
    QTest::newRow("killed at once") << "kill -9 $$" << 0
                                    << "打开文件的程序（stub-viewer.desktop）未能启动（xdg-open 异常结束）";
    QTest::newRow("started and ended") << "exit 0" << 0 << "handed over";
    QTest::newRow("keeps running") << "echo $$ > '%1/opener.pid'; exec sleep 60" << 0 << "handed over";
}

void DesktopTest::the_openers_own_verdict()
{
    QFETCH(QString, opener);
    QFETCH(int, program_status);
    QFETCH(QString, cause);
    const QString path = dir_.filePath(QStringLiteral("阶梯图.png"));
    QVERIFY(QImage(4, 4, QImage::Format_RGB32).save(path, "PNG"));
    stub_desktop::StubDesktop desktop;
    desktop.add_program(stub_desktop::StubDesktop::type_of(path), true, program_status);
    if (!opener.isEmpty())
        desktop.stub_tool(QStringLiteral("xdg-open"), opener);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(cause_of(path), cause);
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(opener.isEmpty() ? desktop.opened() : desktop.launched(), QStringList{path});
    const QString pid = first_line(desktop.path() + QStringLiteral("/opener.pid"));
    if (pid.isEmpty())
        return;
    // Still running when the call returned: the program it started is left to the user...
    QVERIFY2(state_of(pid) == QLatin1String("S") || state_of(pid) == QLatin1String("R"), qPrintable(state_of(pid)));
    // ...and once it ends it is reaped, not left as a zombie.
    QVERIFY(::kill(pid.toInt(), SIGTERM) == 0);
    QTRY_COMPARE_WITH_TIMEOUT(state_of(pid), QString(), 10000);
}

// An answer of xdg-mime is taken only when it ends with status 0; a failed type query leaves the
// type to the program's own database.
void DesktopTest::only_a_clean_answer_counts_data()
{
    QTest::addColumn<QString>("xdg_mime");
    QTest::addColumn<QString>("cause");
    QTest::newRow("names a program but fails")
        << "case $2 in filetype) echo image/png;; default) echo stub-viewer.desktop; exit 1;; esac"
        << "桌面无法回答用哪个程序打开文件（xdg-mime 报告失败，状态 1）";
    QTest::newRow("names a type but fails")
        << "case $2 in filetype) echo text/plain; exit 2;; default) [ \"$3\" != text/plain ] && echo stub-viewer.desktop;; esac"
        << "handed over";
    QTest::newRow("killed") << "kill -9 $$" << "桌面没有回答用哪个程序打开文件（xdg-mime 未能运行）";
}

void DesktopTest::only_a_clean_answer_counts()
{
    QFETCH(QString, xdg_mime);
    QFETCH(QString, cause);
    const QString path = dir_.filePath(QStringLiteral("阶梯图.png"));
    QVERIFY(QImage(4, 4, QImage::Format_RGB32).save(path, "PNG"));
    stub_desktop::StubDesktop desktop;
    desktop.add_program(QStringLiteral("image/png"));
    desktop.stub_tool(QStringLiteral("xdg-mime"), xdg_mime);
    desktop.stub_opener();
    QCOMPARE(cause_of(path), cause);
    QCOMPARE(desktop.launched(), cause == QLatin1String("handed over") ? QStringList{path} : QStringList());
}

// A desktop whose xdg-mime never ends: the call gives up after a few seconds, with the window
// painting meanwhile, and nothing of the stuck tool stays behind.
void DesktopTest::a_desktop_that_hangs()
{
    const QString path = dir_.filePath(QStringLiteral("逐板计算过程.docx"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("PK\x03\x04");
    f.close();
    stub_desktop::StubDesktop desktop;
    desktop.stub_tool(QStringLiteral("xdg-mime"),
                      QStringLiteral("echo $$ > '%1/mime.pid'; sleep 60 & echo $! > '%1/child.pid'; wait"));
    desktop.stub_opener();
    int ticks = 0;
    QTimer painter;
    connect(&painter, &QTimer::timeout, [&ticks] { ++ticks; });
    painter.start(100);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(cause_of(path), QStringLiteral("桌面没有及时回答用哪个程序打开文件（xdg-mime 在 3 秒内没有结束）"));
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
    QCOMPARE(desktop.launched(), QStringList());
    // The tool is killed and reaped; what it started is killed with it.
    QCOMPARE(state_of(first_line(desktop.path() + QStringLiteral("/mime.pid"))), QString());
    const QString child = first_line(desktop.path() + QStringLiteral("/child.pid"));
    QVERIFY(!child.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(state_of(child).isEmpty() || state_of(child) == QLatin1String("Z"), 10000);
}

// Clicks, keys and a tab switch made while xdg-mime hangs never arrive, not during the wait and
// not after it; the first click after the wait is taken as usual.
void DesktopTest::input_during_the_wait_is_dropped_data()
{
    QTest::addColumn<QString>("input");
    QTest::newRow("click on a button") << "click";
    QTest::newRow("keys into a field") << "keys";
    QTest::newRow("click on another tab") << "tab";
}

void DesktopTest::input_during_the_wait_is_dropped()
{
    QFETCH(QString, input);
    const QString path = dir_.filePath(QStringLiteral("阶梯图.png"));
    QVERIFY(QImage(4, 4, QImage::Format_RGB32).save(path, "PNG"));
    stub_desktop::StubDesktop desktop;
    desktop.stub_tool(QStringLiteral("xdg-mime"), QStringLiteral("sleep 60 & wait"));
    desktop.stub_opener();
    Window w;
    w.top.show();
    w.top.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.top));
    w.field->setFocus();
    QTRY_VERIFY(w.field->hasFocus());
    // The only events taken inside the call are those of its wait.
    bool queued = false;
    QTimer::singleShot(0, &w.top, [&] {
        queued = true;
        if (input == QLatin1String("click"))
            queue_click(w.button, w.button->rect().center());
        else if (input == QLatin1String("keys"))
            queue_keys(w.field, QStringLiteral("abc"));
        else
            queue_click(w.tabs->tabBar(), w.tabs->tabBar()->tabRect(1).center());
    });
    QCOMPARE(cause_of(path), QStringLiteral("桌面没有及时回答用哪个程序打开文件（xdg-mime 在 3 秒内没有结束）"));
    QVERIFY(queued);
    // Input is taken again: once this click has arrived, anything queued before it has too.
    queue_click(w.after, w.after->rect().center());
    QTRY_COMPARE(w.clicks_after, 1);
    QCOMPARE(w.clicks, 0);
    QCOMPARE(w.field->text(), QString());
    QCOMPARE(w.tabs->currentIndex(), 0);
}

// Each question alone answers within the bound, both together do not: the second is cut short
// and the file is not handed over.
void DesktopTest::two_slow_answers_share_one_bound()
{
    const QString path = dir_.filePath(QStringLiteral("bound.png"));
    QVERIFY(QImage(4, 4, QImage::Format_RGB32).save(path, "PNG"));
    stub_desktop::StubDesktop desktop;
    desktop.add_program(QStringLiteral("image/png"));
    desktop.stub_tool(QStringLiteral("xdg-mime"),
                      QStringLiteral("sleep 2; case $2 in filetype) echo image/png;; default) echo stub-viewer.desktop;; esac"));
    desktop.stub_opener();
    QCOMPARE(cause_of(path), QStringLiteral("桌面没有及时回答用哪个程序打开文件（xdg-mime 在 3 秒内没有结束）"));
    QCOMPARE(desktop.launched(), QStringList());
}

QTEST_MAIN(DesktopTest)
#include "test_desktop.moc"
