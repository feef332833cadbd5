/*
 * Runs shell::main and the first-run check repeatedly in one process, each test and data row in a
 * fresh temporary folder, and compares exit codes, windows, files and messages. Two hooks lead
 * into the start: the update check, which queues a timer that acts once the event loop runs, and
 * the failure report, which collects the text meant for the user. Hooks and loggers outlive a
 * single test, so each test that calls shell::main sets the hooks it needs first. Files are
 * reached by relative paths, so init must change the working directory before anything is written.
 */
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <unistd.h>

#include "core/logging.h"
#include "shell/main_window.h"
#include "shell/startup.h"
#include "shell/wizard.h"

// The whole start-up road, run in a working directory of its own. The update check is the first
// thing that runs with an application object, so the tests drive the windows from there.
class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void update_answer_false_ends_before_main_window();
    void failing_update_check_goes_on();
    void first_run_shows_wizard_then_main_window();
    void accepted_marker_shows_main_window();
    void unreadable_marker_ends_with_status_1_data();
    void unreadable_marker_ends_with_status_1();
    void check_first_run_data();
    void check_first_run();
    void log_folder_in_the_way_ends_with_status_1_data();
    void log_folder_in_the_way_ends_with_status_1();

private:
    // Replaced by init before each test and each data row; dropping the old object deletes its
    // folder, so no marker or log file carries over.
    std::unique_ptr<QTemporaryDir> dir_;
    void write(const QString& path, const QByteArray& bytes);
};

void StartupTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir::setCurrent(dir_->path()));
    QDir().mkpath("LICENSE");
    QDir().mkpath("PrivacyPolicy");
    write("LICENSE/EULA.txt", "EULA");
    write(QStringLiteral("PrivacyPolicy/隐私政策.txt"), "privacy");
}

void StartupTest::write(const QString& path, const QByteArray& bytes)
{
    // A relative path lands in the current test's folder. WriteOnly truncates, and empty bytes
    // still create an empty file, which the "empty" row of check_first_run relies on.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

template <typename T>
static T* find_top_level()
{
    // Hidden windows are listed too, so a test can find the main window before it is shown. The
    // result is null when no window of that type exists.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w))
            return t;
    return nullptr;
}

void StartupTest::update_answer_false_ends_before_main_window()
{
    // The count runs on through the whole process, so it is compared with its value before the
    // start and not with zero.
    const int built = shell::MainWindow::instances_built;
    shell::set_update_check([] { return false; });
    QCOMPARE(shell::main(), 0);
    QCOMPARE(shell::MainWindow::instances_built, built);
    QVERIFY(QDir("Log").exists());
}

void StartupTest::failing_update_check_goes_on()
{
    // Calls the check directly, without shell::main: an exception must be caught inside and count
    // as leave to go on, the same as an answer of true.
    shell::set_update_check([]() -> bool { throw std::runtime_error("no network module"); });
    QVERIFY(shell::check_for_updates());
}

void StartupTest::first_run_shows_wizard_then_main_window()
{
    bool wizard_seen = false, main_hidden_meanwhile = false, main_shown_after = false;
    shell::set_update_check([&] {
        // No window exists yet when the check is called. A zero timer fires only when the event
        // loop runs, and by then the windows have been built. The captured locals stay valid
        // because shell::main returns before this test does.
        QTimer::singleShot(0, [&] {
            auto* wizard = find_top_level<shell::FirstRunWizard>();
            auto* main = find_top_level<shell::MainWindow>();
            wizard_seen = wizard && wizard->isVisible();
            main_hidden_meanwhile = main && !main->isVisible();
            // Without both windows there is nothing to click, so the loop is ended with a code
            // other than the expected 0.
            if (!wizard_seen || !main)
                return QApplication::exit(2);
            QCOMPARE(wizard->page_eula->text_area->toPlainText(), QStringLiteral("EULA"));
            wizard->page_eula->agree_radio->setChecked(true);
            QTest::mouseClick(wizard->page_eula->next_button, Qt::LeftButton);
            wizard->page_privacy->agree_radio->setChecked(true);
            QTest::mouseClick(wizard->page_privacy->next_button, Qt::LeftButton);
            // mouseClick delivers its events before it returns, so the change from wizard to main
            // window can be read here without waiting. It must be read before close hides the main
            // window.
            main_shown_after = main->isVisible() && !wizard->isVisible();
            main->close();
        });
        return true;
    });
    QCOMPARE(shell::main(), 0);
    // The flags are checked out here because a failing QVERIFY in the timer's lambda would leave
    // only that lambda, not the test.
    QVERIFY(wizard_seen);
    QVERIFY(main_hidden_meanwhile);
    QVERIFY(main_shown_after);
    QFile marker("LICENSE/agreement_accepted.txt");
    QVERIFY(marker.open(QIODevice::ReadOnly));
    QCOMPARE(marker.readAll(), QByteArray("accepted"));
}

void StartupTest::accepted_marker_shows_main_window()
{
    write("LICENSE/agreement_accepted.txt", "accepted");
    bool no_wizard = false, main_shown = false;
    QString title;
    shell::set_update_check([&] {
        QTimer::singleShot(0, [&] {
            // A null result means that no wizard was built at all, since a hidden one would be
            // found as well.
            no_wizard = find_top_level<shell::FirstRunWizard>() == nullptr;
            auto* main = find_top_level<shell::MainWindow>();
            main_shown = main && main->isVisible();
            if (!main)
                return QApplication::exit(2);
            // Copied while the window is alive, for the comparison after shell::main has returned.
            title = main->windowTitle();
            QVERIFY(!(main->windowFlags() & Qt::WindowMaximizeButtonHint));
            main->close();
        });
        return true;
    });
    QCOMPARE(shell::main(), 0);
    QVERIFY(no_wizard);
    QVERIFY(main_shown);
    QCOMPARE(title, QStringLiteral("Tesmorak"));
}

void StartupTest::unreadable_marker_ends_with_status_1_data()
{
    // "kind" picks how the marker is spoiled, and "cause" is the tail of the message expected for
    // it.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("cause");
    QTest::newRow("not UTF-8") << "bytes" << "文件内容不是有效的UTF-8文本";
    QTest::newRow("a folder in its place") << "folder" << "该路径是一个文件夹，不是文件";
    QTest::newRow("no permission") << "locked" << "没有读取该文件的权限";
}

// The user started from the desktop's menu reads no standard error: a box and the log say which
// file stopped the start, and why, in Chinese.
void StartupTest::unreadable_marker_ends_with_status_1()
{
    QFETCH(QString, kind);
    QFETCH(QString, cause);
    const QString marker = QStringLiteral("LICENSE/agreement_accepted.txt");
    if (kind == QLatin1String("bytes")) {
        // The bytes FF and FE occur nowhere in valid UTF-8, so decoding fails after "acc".
        write(marker, "acc\xff\xfe");
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(marker));
    } else {
        if (::geteuid() == 0)
            QSKIP("root reads a file whatever its permissions");
        write(marker, "accepted");
        // The owner keeps write permission only, so the file exists but cannot be opened for
        // reading.
        QVERIFY(QFile::setPermissions(marker, QFileDevice::WriteOwner));
    }
    QStringList boxes;
    shell::set_start_failure_report([&boxes](const QString& text) { boxes << text; });
    shell::set_update_check([] {
        // Should start-up wrongly go on to the event loop, end it instead of hanging.
        QTimer::singleShot(0, [] { QApplication::exit(3); });
        return true;
    });
    // The failure is expected under the logger named "module", so a file output is attached to it
    // before the start to catch the line.
    core::Logger& module = core::get_logger(QStringLiteral("module"));
    module.add_file_output(QStringLiteral("module.log"));
    QCOMPARE(shell::main(), 1);
    module.remove_outputs();
    // The earlier report holds a reference to the local list, which dies with this test. The
    // replacement captures nothing and fails whichever test triggers a report without setting its
    // own.
    shell::set_start_failure_report([](const QString&) { QFAIL("no second report"); });
    const QString said = QStringLiteral("程序无法启动：无法读取同意状态文件 ") + QDir::current().absoluteFilePath(marker) +
                         QStringLiteral("：") + cause;
    // Comparing whole lists also proves that the user got exactly one box.
    QCOMPARE(boxes, QStringList{said});
    QFile log(QStringLiteral("module.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    QVERIFY2(logged.contains(QStringLiteral(" - module - ERROR - ") + said), qPrintable(logged));
}

void StartupTest::check_first_run_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("first_run");
    // The marker counts only when it matches byte for byte: "accepted" gives false, while one
    // added line end makes it a first run again.
    QTest::newRow("exactly accepted") << QByteArray("accepted") << false;
    QTest::newRow("with line end") << QByteArray("accepted\n") << true;
    QTest::newRow("capital letter") << QByteArray("Accepted") << true;
    QTest::newRow("blanks around") << QByteArray(" accepted ") << true;
    // The literal is split because a hex escape takes every hex digit that follows: unsplit, \xBF
    // would swallow the "acce" of "accepted".
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF" "accepted") << true;
    QTest::newRow("empty") << QByteArray() << true;
}

void StartupTest::check_first_run()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, first_run);
    // With no marker file at all, it is a first run.
    QVERIFY(shell::check_first_run());
    write("LICENSE/agreement_accepted.txt", content);
    QCOMPARE(shell::check_first_run(), first_run);
}

void StartupTest::log_folder_in_the_way_ends_with_status_1_data()
{
    QTest::addColumn<QString>("in_the_way");
    QTest::addColumn<QString>("cause");   // "@" stands for the working folder
    QTest::newRow("a file") << "file" << "无法创建日志文件夹 @/Log：已有同名的文件";
    QTest::newRow("a link that leads nowhere") << "dangling link"
                                               << "无法创建日志文件夹 @/Log：这是一个符号链接，它指向的位置不存在：@/gone";
    // The link is followed to the file behind it, so the cause reads the same as for a plain file.
    QTest::newRow("a link to a file") << "link to file" << "无法创建日志文件夹 @/Log：已有同名的文件";
    // The folder is there; the log is a link into one that is not.
    QTest::newRow("the log a link into a missing folder")
        << "log link" << "无法打开日志文件 @/Log/tsmain.log：这是一个符号链接，指向 @/gone/tsmain.log，而文件夹 @/gone 不存在";
}

// Without its log folder the program cannot start; the box says why in Chinese, where the user
// who started from the menu sees it.
void StartupTest::log_folder_in_the_way_ends_with_status_1()
{
    QFETCH(QString, in_the_way);
    QFETCH(QString, cause);
    if (in_the_way == QLatin1String("file")) {
        write(QStringLiteral("Log"), "not a folder");
    } else if (in_the_way == QLatin1String("log link")) {
        core::root_logger().remove_outputs();   // opened by an earlier start in this process
        QVERIFY(QDir::current().mkdir(QStringLiteral("Log")));
        // The first argument is the target, the second the link. The target is absolute because a
        // relative one would be resolved from inside Log, giving Log/gone/tsmain.log.
        QVERIFY(QFile::link(QDir::current().absoluteFilePath(QStringLiteral("gone/tsmain.log")),
                            QStringLiteral("Log/tsmain.log")));
    } else {
        // For the dangling link, "gone" is left uncreated; the link itself can be made without its
        // target.
        if (in_the_way == QLatin1String("link to file"))
            write(QStringLiteral("gone"), "a file");
        QVERIFY(QFile::link(QDir::current().absoluteFilePath(QStringLiteral("gone")), QStringLiteral("Log")));
    }
    QStringList boxes;
    shell::set_start_failure_report([&boxes](const QString& text) { boxes << text; });
    shell::set_update_check([] {
        // If the start reaches the event loop after all, this ends it with 3, which the comparison
        // with 1 reports instead of hanging.
        QTimer::singleShot(0, [] { QApplication::exit(3); });
        return true;
    });
    QCOMPARE(shell::main(), 1);
    shell::set_start_failure_report([](const QString&) { QFAIL("no second report"); });
    // Every "@" becomes the working folder: in /tmp/x, "@/Log" turns into "/tmp/x/Log". replace
    // changes the string in place, so it works on a copy of the cause.
    QCOMPARE(boxes, QStringList{QStringLiteral("程序无法启动：") + QString(cause).replace(QLatin1Char('@'), QDir::currentPath())});
}

// The test's own main creates no application object, because shell::main makes one on each start
// and Qt allows only one at a time.
QTEST_APPLESS_MAIN(StartupTest)
#include "test_startup.moc"

