/*
 * Drives a real main window through Qt Test and checks its geometry on each tab, the page its help
 * button opens, how long the help window lives, and what the user and the log are told when the
 * help module cannot be loaded. init() moves every test into a fresh temporary folder. Tests that
 * open help first fill the help folder through make_help(), then build their own window and ask
 * for help by a click or through show_help_window(). The order of the tests matters, because a
 * library mapped for one test stays in the process for the next.
 */
#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QLibraryInfo>
#include <QtTest>
#include <unistd.h>

#include <QMessageBox>

#include "core/logging.h"
#include "graphical/fig_window.h"
#include "help/help_module.h"
#include "shell/help_loader.h"
#include "shell/main_window.h"
#include "stages/caltn_window.h"
#include "tray/tb_window.h"

// Qt Test runs the private slots in the order declared here, and a slot whose name ends in _data
// supplies the rows of its namesake. Moving a help test above web_engine_only_with_help() would
// map the engine too early and fail its first check.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void construction();
    void tab_switch_sizes_data();
    void tab_switch_sizes();
    void web_engine_only_with_help(); // before any other test opens help
    void help_button_pages_data();
    void help_button_pages();
    void help_on_drawing_tabs_loads_no_page();
    void section_request();
    void section_not_found_still_shows();
    void visible_help_window_is_reused();
    void closing_main_window_waits_for_help_window();
    void module_that_cannot_load_data();
    void module_that_cannot_load();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    // Stands outside the slots section, so Qt Test does not take it for a test.
    void make_help(const QStringList& relative_pages);
};

// A help folder with the given pages ("category/file.html").
void MainWindowTest::make_help(const QStringList& pages)
{
    for (const QString& page : pages) {
        const QString path = help::HELP_DIR + "/" + page;
        // Opening a file for writing creates the file but not its folder, so the category folder
        // has to come first.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        // A failure here marks the running test as failed but returns from this helper alone; the
        // caller goes on.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<html><body><p>page</p><h2 id=\"_4\">anchor</h2></body></html>");
    }
}

// The tabs' sizes hold only where the screen holds them; CTest gives the offscreen platform a
// desktop-sized screen (Qt's own is 800 x 600).
void MainWindowTest::initTestCase()
{
    const QSize room = QGuiApplication::primaryScreen()->availableSize();
    // The largest size expected below is 766 x 720, so this leaves 34 pixels across and 40 down. A
    // failure in initTestCase() keeps all the tests from running.
    QVERIFY2(room.width() >= 800 && room.height() >= 760,
             qPrintable(QStringLiteral("a %1x%2 screen: run through ctest").arg(room.width()).arg(room.height())));
}

// Runs before each test and, for a test with data, before each row, so rows share no help pages or
// log files.
void MainWindowTest::init()
{
    // The new folder is made before the assignment deletes the old one, which stays the current
    // directory until the next line.
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir::setCurrent(dir_->path()));
}

void MainWindowTest::construction()
{
    shell::MainWindow w;
    QCOMPARE(w.size(), QSize(766, 720));
    QCOMPARE(w.minimumSize(), QSize(750, 700));
    QCOMPARE(w.tabs->count(), 4);
    const QStringList titles = {QStringLiteral("板式塔工艺条件图"), QStringLiteral("板式塔塔板布置图"),
                                QStringLiteral("逐板计算理论板"), QStringLiteral("图解求理论板")};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(w.tabs->tabText(i), titles[i]);
    QCOMPARE(w.tabs->currentIndex(), 0);
    // Each page sits in the tab widget in a scroll area of its own.
    const QList<QWidget*> pages = {w.ui->centralwidget, w.tb_window->ui->centralwidget,
                                   w.caltn_window->ui->centralwidget, w.fig_window->ui->centralwidget};
    // window() climbs to the topmost parent, so comparing it with &w shows that the pages of the
    // other three windows were really moved into this one. The list follows the order of the tabs.
    for (int i = 0; i < 4; ++i) {
        auto* scroll = qobject_cast<QScrollArea*>(w.tabs->widget(i));
        QVERIFY(scroll);
        QCOMPARE(scroll->widget(), pages[i]);
        QCOMPARE(pages[i]->window(), &w);
    }
    QCOMPARE(w.help_button->text(), QString::fromUtf8("\u2753 帮助"));
    QCOMPARE(w.help_button->size(), QSize(70, 25));
    QCOMPARE(w.help_button->toolTip(), QStringLiteral("打开帮助系统"));
    QWidget* corner = w.tabs->cornerWidget(Qt::TopRightCorner);
    QVERIFY(corner && corner->isAncestorOf(w.help_button));
    QCOMPARE(corner->layout()->contentsMargins(), QMargins(0, 0, 5, 0));
    QVERIFY(!w.tabs->tabBar()->expanding());
    // An exact text comparison: the two literals join into one string, and even the double space
    // before min-height counts.
    QCOMPARE(w.tabs->tabBar()->styleSheet(),
             QStringLiteral("QTabBar::tab { font-size: 12px; font-weight: bold;  min-height: 35px;}"
                            "QTabBar::tab:selected { font-size: 14px; font-weight: bold; }"));
    // Building the main window creates no help window; that waits for the first request.
    QVERIFY(!w.help_window);
}

void MainWindowTest::tab_switch_sizes_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("minimum");
    QTest::newRow("tray") << 1 << QSize(730, 684) << QSize(720, 660);
    QTest::newRow("calculation") << 2 << QSize(631, 400) << QSize(631, 400);
    QTest::newRow("graphical") << 3 << QSize(631, 542) << QSize(610, 520);
}

void MainWindowTest::tab_switch_sizes()
{
    QFETCH(int, index);
    QFETCH(QSize, size);
    QFETCH(QSize, minimum);
    shell::MainWindow w;
    w.show();
    // Larger than any tab's own size, so a switch that kept the user's size would show in the
    // comparison.
    w.resize(900, 900); // dragged by the user: lost at the next switch
    w.tabs->setCurrentIndex(index);
    // Qt holds a window to its minimum size, so 631 x 400 can be reached only if the first tab's
    // minimum of 750 x 700 was lowered as well.
    QCOMPARE(w.size(), size);
    QCOMPARE(w.minimumSize(), minimum);
    w.tabs->setCurrentIndex(0);
    QCOMPARE(w.minimumSize(), QSize(750, 700));
    QCOMPARE(w.size(), QSize(766, 720));
}

void MainWindowTest::help_button_pages_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<QString>("expected"); // the page loaded, relative to the help folder
    const QString calc = QStringLiteral("5逐板计算理论板/5逐板计算理论板.html");
    QTest::newRow("exact title") << 2 << QStringList{QStringLiteral("1简介/1简介.html"), calc} << calc;
    QTest::newRow("longer title contains it")
        << 3 << QStringList{QStringLiteral("1简介/1简介.html"), QStringLiteral("6图解求理论板说明/6图解求理论板说明.html")}
        << QStringLiteral("6图解求理论板说明/6图解求理论板说明.html");
    // The match works both ways: the tab's title 图解求理论板 contains the page's title 图解, so that page
    // wins over the first chapter.
    QTest::newRow("shorter title contained in it")
        << 3 << QStringList{QStringLiteral("1简介/1简介.html"), QStringLiteral("图解/图解.html")}
        << QStringLiteral("图解/图解.html");
    QTest::newRow("no match loads the first")
        << 2 << QStringList{QStringLiteral("1简介/1简介.html")} << QStringLiteral("1简介/1简介.html");
    // Made chapter 4 first: the window still starts on chapter 1.
    QTest::newRow("drawing tab shows the first chapter")
        << 0 << QStringList{QStringLiteral("4塔板/4.2溢流区.html"), QStringLiteral("4塔板/4.1塔板.html"), QStringLiteral("1简介/1简介.html")}
        << QStringLiteral("1简介/1简介.html");
}

void MainWindowTest::help_button_pages()
{
    QFETCH(int, tab);
    QFETCH(QStringList, pages);
    QFETCH(QString, expected);
    make_help(pages);
    shell::MainWindow w;
    // The tab that is current at the click decides the page, so the switch comes first.
    w.tabs->setCurrentIndex(tab);
    QTest::mouseClick(w.help_button, Qt::LeftButton);
    QVERIFY(w.help_window);
    QVERIFY(w.help_window->isVisible());
    QCOMPARE(w.help_window->current_path(), help::HELP_DIR + "/" + expected);
    w.help_window->close();
}

void MainWindowTest::help_on_drawing_tabs_loads_no_page()
{
    // Two pages are needed: if the click below fell back to the first chapter, the path would
    // change to 1简介 and the test would notice.
    make_help({QStringLiteral("1简介/1简介.html"), QStringLiteral("3条件图/3.2人孔.html")});
    shell::MainWindow w;
    w.show_help_window(QStringLiteral("3.2"), QStringLiteral("_4"));
    const QString section_page = w.help_window->current_path();
    QVERIFY(section_page.endsWith(QStringLiteral("3.2人孔.html")));
    // The tree shows the file name 3.2人孔 with a space after the section number.
    QCOMPARE(w.help_window->tree()->currentItem()->text(0), QStringLiteral("3.2 人孔"));
    // Tab 0 has no help page: the open window keeps its page.
    QTest::mouseClick(w.help_button, Qt::LeftButton);
    QCOMPARE(w.help_window->current_path(), section_page);
    w.help_window->close();
}

void MainWindowTest::section_request()
{
    // The first title in scan order that holds the section wins, case-sensitively.
    make_help({QStringLiteral("4塔板/4.2溢流区.html")});
    shell::MainWindow w;
    w.show_help_window(QStringLiteral("4.2"), QStringLiteral("_6"));
    QVERIFY(w.help_window->current_path().endsWith(QStringLiteral("4.2溢流区.html")));
    // The help window opens 10 pixels right of the main window's corner. pos() counts a window
    // frame and geometry() does not, so the two agree where windows have no frame.
    const QPoint expected = w.geometry().topLeft() + QPoint(10, 0);
    QCOMPARE(w.help_window->pos(), expected);
    w.help_window->close();
}

void MainWindowTest::section_not_found_still_shows()
{
    make_help({QStringLiteral("1简介/1简介.html")});
    shell::MainWindow w;
    // No title holds 9.9, so the window falls back to the first page instead of staying closed.
    w.show_help_window(QStringLiteral("9.9"), QString());
    QVERIFY(w.help_window->isVisible());
    QVERIFY(w.help_window->current_path().endsWith(QStringLiteral("1简介.html")));
    w.help_window->close();
}

// The application quits with its last visible window: an open help window keeps the program
// running after the main window closed, until it is closed too.
void MainWindowTest::closing_main_window_waits_for_help_window()
{
    make_help({QStringLiteral("1简介/1简介.html")});
    shell::MainWindow w;
    w.show();
    w.show_help_window();
    QPointer<help::HelpWindowInterface> help = w.help_window.data();
    QVERIFY(help && help->isVisible());

    bool ran_on = false;
    bool timed_out = false;
    // Queued so that the close happens inside exec(), where closing the last visible window can
    // end the loop.
    QTimer::singleShot(0, &w, [&w] { w.close(); });
    // If the main window's close ended the program, exec() would return before these 300 ms and
    // ran_on would stay false.
    QTimer::singleShot(300, help, [&] {
        ran_on = !w.isVisible() && help->isVisible();
        help->close();
    });
    QTimer safety;
    safety.setSingleShot(true);
    // Bounds the wait at ten seconds. quit() also makes exec() return 0, so the flag is what tells
    // the two endings apart.
    QObject::connect(&safety, &QTimer::timeout, [&] {
        timed_out = true;
        QApplication::quit();
    });
    safety.start(10000);
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(ran_on);
    // Ended by the help window's close, not by the safety timer.
    QVERIFY(!timed_out);
}

void MainWindowTest::visible_help_window_is_reused()
{
    make_help({QStringLiteral("1简介/1简介.html")});
    shell::MainWindow w;
    w.show_help_window();
    QPointer<help::HelpWindowInterface> first = w.help_window.data();
    // Away from the spot a new help window is given, so finding it here after the second request
    // shows it was neither rebuilt nor moved back.
    first->move(300, 300);
    w.show_help_window();
    QCOMPARE(w.help_window.data(), first.data());
    QCOMPARE(first->pos(), QPoint(300, 300));
    // Closed (hidden): the next request builds a new one and the old one goes.
    first->close();
    w.show_help_window();
    QVERIFY(w.help_window.data() != first.data());
    // The old window may be deleted later from the event loop, so this keeps processing events
    // until the pointer clears.
    QTRY_VERIFY(first.isNull());
    w.help_window->close();
}

// Whether the web engine's library is mapped into this process.
static bool web_engine_mapped()
{
    // Linux lists each mapped library here by path. Where the file cannot be opened the answer is
    // false.
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

void MainWindowTest::web_engine_only_with_help()
{
    make_help({QStringLiteral("1简介/1简介.html")});
    shell::MainWindow w;
    w.show();
    // Checked with the main window already shown, so neither starting the program nor showing the
    // window may pull the engine in.
    QVERIFY(!web_engine_mapped());
    QTest::mouseClick(w.help_button, Qt::LeftButton);
    QVERIFY(w.help_window && w.help_window->isVisible());
    QVERIFY(web_engine_mapped());
    QVERIFY(w.help_window->current_path().endsWith(QStringLiteral("1简介.html")));
    // The module writes through the program's loggers, not copies of its own.
    QVERIFY(core::get_logger(QStringLiteral("help_system")).output_count() > 0);
    w.help_window->close();
}

void MainWindowTest::module_that_cannot_load_data()
{
    QTest::addColumn<QByteArray>("file"); // what lies at the module's place; empty for nothing
    QTest::addColumn<QString>("cause");
    QTest::newRow("missing") << QByteArray() << QStringLiteral("未找到帮助模块");
    QTest::newRow("not a library") << QByteArray("not a library") << QStringLiteral("无法加载帮助模块");
    // Here the bytes are a marker, not file contents: the test points the loader at Qt's own core
    // library, which loads but lacks the entry.
    QTest::newRow("library without the entry") << QByteArray("libQt6Core") << QStringLiteral("缺少入口");
}

void MainWindowTest::module_that_cannot_load()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, cause);
    make_help({QStringLiteral("1简介/1简介.html")});
    QString module = QDir::current().filePath(QStringLiteral("lib/tesmorak/module.so"));
    if (file == "libQt6Core") {
        module = QLibraryInfo::path(QLibraryInfo::LibrariesPath) + QStringLiteral("/libQt6Core.so.6");
    } else if (!file.isEmpty()) {
        QDir().mkpath(QFileInfo(module).path());
        QFile f(module);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    core::Logger& log = core::get_logger(QStringLiteral("module"));
    log.add_file_output(QStringLiteral("module.log"));
    // Makes this path the one candidate, so that a module found elsewhere cannot hide the failure.
    shell::set_help_module_candidates({module});
    shell::MainWindow w;
    w.show();
    QString text;
    // The error box runs its own event loop inside the click below, so the click returns only once
    // the box is closed. This timer fires in that loop, reads the box and accepts it. If no box is
    // up, text stays empty and the check on it fails.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->windowTitle() + "|" + box->text();
            box->accept();
        }
    });
    QTest::mouseClick(w.help_button, Qt::LeftButton);
    // Both settings outlive this test and a failed check returns at once, so they are undone
    // before the first check.
    shell::set_help_module_candidates({});
    log.remove_outputs();
    QVERIFY2(text.startsWith(QStringLiteral("错误|无法打开帮助系统：")) && text.contains(cause), qPrintable(text));
    QVERIFY(text.contains(module));
    // A failed load leaves no half-made window behind, so the next click starts afresh.
    QVERIFY(!w.help_window);
    // The relative name leads into this row's own temporary folder, so the log holds no lines from
    // other rows.
    QFile f(QStringLiteral("module.log"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(f.readAll()).contains(cause));
    // The program goes on: the next request, with the module in its place, opens help.
    QTest::mouseClick(w.help_button, Qt::LeftButton);
    QVERIFY(w.help_window && w.help_window->isVisible());
    w.help_window->close();
}

int main(int argc, char** argv)
{
    // Has to be set before the application object exists. The web engine needs shared contexts,
    // and it is loaded only later, with the first help window.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Chromium refuses to start as root with its sandbox on. It reads the variable when the engine
    // starts, so it is set well before that.
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    QApplication app(argc, argv);
    MainWindowTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_main_window.moc"
