// The help browser started as a program of its own.

#include <QProcess>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "support_help.h"

using namespace helptest;

class StandaloneTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void normal_start_logs_in_order();
    void failed_start_ends_with_status_1_data();
    void failed_start_ends_with_status_1();
    void enters_the_programs_tree_data();
    void enters_the_programs_tree();
    void a_file_size_limit_ends_neither_program_data();
    void a_file_size_limit_ends_neither_program();
    void a_log_that_is_no_file_holds_up_no_start_data();
    void a_log_that_is_no_file_holds_up_no_start();

private:
    // Started with a home of its own, so that no test reaches the user's per-user tree.
    void start(QProcess& p, const QString& folder = QString(),
               const QString& program = QStringLiteral(TESMORAK_HELP_EXE),
               const std::function<void(QProcessEnvironment&)>& adjust = {});

    std::unique_ptr<WorkDir> wd_;
    std::unique_ptr<QTemporaryDir> home_;
};

void StandaloneTest::init()
{
    wd_ = std::make_unique<WorkDir>();
    home_ = std::make_unique<QTemporaryDir>();
}

void StandaloneTest::start(QProcess& p, const QString& folder, const QString& program,
                           const std::function<void(QProcessEnvironment&)>& adjust)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home_->path());
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "TESMORAK_UPDATE_URL"})
        env.remove(QString::fromUtf8(name));
    if (adjust)
        adjust(env);
    p.setProcessEnvironment(env);
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    p.start(program, {});
}

// A complete tree, as the program needs one to stay in its working directory.
static void make_complete_tree()
{
    for (const char* file : {"korpe/c - COPY.dxf", "korpe/c-tb.dxf", "korpe/fig.dxf"})
        write_file(QString::fromUtf8(file), "template");
    QVERIFY(QFile::link(QString(TESMORAK_SOURCE_DIR) + "/resources/fonts", "fonts"));
}

void StandaloneTest::normal_start_logs_in_order()
{
    make_help({{"A/a.html", page("x")}});
    make_complete_tree();
    QProcess p;
    start(p);
    QVERIFY(p.waitForStarted());
    for (int i = 0; i < 600 && !read_log().contains(QString::fromUtf8("帮助系统启动成功")); ++i)
        QTest::qWait(50);
    QVERIFY(p.state() == QProcess::Running);
    p.kill();
    p.waitForFinished();
    const QStringList msgs = log_messages();
    const QStringList expected_start = {QString::fromUtf8("帮助系统启动中..."), QString::fromUtf8("成功加载字体"),
                                        QString::fromUtf8("帮助系统子窗口启动中..."), QString::fromUtf8("成功加载字体"),
                                        QString::fromUtf8("帮助系统子窗口字体设置应用成功")};
    QCOMPARE(msgs.mid(0, 5), expected_start);
    QCOMPARE(msgs.last(), QString::fromUtf8("帮助系统启动成功"));
    QVERIFY(!read_log().contains(QString::fromUtf8("应用程序启动失败")));
}

void StandaloneTest::failed_start_ends_with_status_1_data()
{
    QTest::addColumn<bool>("link");
    QTest::addColumn<QString>("cause");   // "@" stands for the working folder
    QTest::newRow("a file in the way") << false << "已有同名的文件";
    QTest::newRow("a link that leads nowhere") << true << "这是一个符号链接，它指向的位置不存在：@/gone";
}

// The log folder cannot be made: the help program ends and says why.
void StandaloneTest::failed_start_ends_with_status_1()
{
    QFETCH(bool, link);
    QFETCH(QString, cause);
    make_complete_tree();
    if (link)
        QVERIFY(QFile::link(QDir::current().absoluteFilePath(QStringLiteral("gone")), QStringLiteral("Log")));
    else
        write_file("Log", "a file in the way of the log folder");
    QProcess p;
    start(p);
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    const QString said = QString::fromLocal8Bit(p.readAllStandardError());
    QVERIFY2(said.contains(QStringLiteral("应用程序启动失败: 无法创建日志文件夹 ") +
                           QDir::current().absoluteFilePath(QStringLiteral("Log")) + QStringLiteral("：") +
                           QString(cause).replace(QLatin1Char('@'), QDir::currentPath())),
             qPrintable(said));
}

void StandaloneTest::enters_the_programs_tree_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("from_run_tree");
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("started");
    QTest::addColumn<bool>("engine_flags");
    // Started elsewhere, both programs work in the per-user tree, made from the build's tree as
    // from an installed one: the logs land there and the help pages are found.
    QTest::newRow("help, from an empty folder") << QStringLiteral(TESMORAK_HELP_EXE) << false
                                                << QStringLiteral("help_system.log") << QStringLiteral("帮助系统启动成功")
                                                << true;
    QTest::newRow("main program, from an empty folder") << QStringLiteral(TESMORAK_EXE) << false
                                                        << QStringLiteral("tsmain.log") << QString() << true;
    // The build's tree is the developer's: both programs stay in it.
    QTest::newRow("help, in the build's tree") << QStringLiteral(TESMORAK_HELP_EXE) << true
                                               << QStringLiteral("help_system.log") << QStringLiteral("帮助系统启动成功")
                                               << true;
    QTest::newRow("main program, in the build's tree") << QStringLiteral(TESMORAK_EXE) << true
                                                       << QStringLiteral("tsmain.log") << QString() << true;
    // Started as a user starts it, with no flags for the web engine: run by root, the help's
    // web view must not refuse to start for its sandbox.
    QTest::newRow("help, no flags for the web engine") << QStringLiteral(TESMORAK_HELP_EXE) << false
                                                       << QStringLiteral("help_system.log")
                                                       << QStringLiteral("帮助系统启动成功") << false;
}

void StandaloneTest::enters_the_programs_tree()
{
    QFETCH(QString, program);
    QFETCH(bool, from_run_tree);
    QFETCH(QString, log);
    QFETCH(QString, started);
    QFETCH(bool, engine_flags);
    const QString folder = from_run_tree ? QStringLiteral(TESMORAK_RUN_DIR) : wd_->dir.path();
    const QString user_tree = home_->filePath(QStringLiteral(".local/share/Tesmorak"));
    const QString log_path = (from_run_tree ? folder : user_tree) + QStringLiteral("/Log/") + log;
    QFile::remove(log_path);

    QProcess p;
    start(p, folder, program, [&](QProcessEnvironment& env) {
        if (!engine_flags)
            env.remove(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"));
    });
    QVERIFY(p.waitForStarted());
    auto text = [&] {
        QFile f(log_path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(log_path) && text().contains(started), 30000);
    // A start that failed would have ended; a web engine that refused, within a few seconds.
    QVERIFY2(!p.waitForFinished(engine_flags ? 1000 : 5000), p.readAllStandardError().constData());
    p.kill();
    p.waitForFinished();

    if (program == QLatin1String(TESMORAK_HELP_EXE)) {
        QVERIFY2(text().contains(QString::fromUtf8("扫描完成")), qPrintable(text()));
        QVERIFY2(!text().contains(QString::fromUtf8("不存在")), qPrintable(text()));
    }
    QCOMPARE(QFileInfo::exists(user_tree), !from_run_tree);
    if (!from_run_tree)
        QVERIFY(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

void StandaloneTest::a_file_size_limit_ends_neither_program_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("ends");
    // Each program appends to a log that has reached the limit: the line is lost, not the program.
    QTest::newRow("help") << QStringLiteral(TESMORAK_HELP_EXE) << QStringLiteral("help_system.log")
                          << QStringLiteral("帮助系统启动成功") << false;
    // The update check finds no service and stops the program, after its log line.
    QTest::newRow("main program") << QStringLiteral(TESMORAK_EXE) << QStringLiteral("update.log")
                                  << QStringLiteral("更新检查完成，结果: network_error") << true;
}

// As a user's "ulimit -f" starts them: the system's default for SIGXFSZ, which ends a process.
void StandaloneTest::a_file_size_limit_ends_neither_program()
{
    QFETCH(QString, program);
    QFETCH(QString, log);
    QFETCH(QString, line);
    QFETCH(bool, ends);
    make_help({{"A/a.html", page("x")}});
    make_complete_tree();
    constexpr rlim_t kLimit = 1 << 20;
    QByteArray full;
    while (full.size() < qsizetype(kLimit))
        full += "2026-01-01 00:00:00,000 - an old line of the log\n";
    full.truncate(qsizetype(kLimit));
    QDir().mkpath(QStringLiteral("Log"));
    for (const char* name : {"tsmain.log", "help_system.log", "update.log"})
        write_file(QStringLiteral("Log/") + QString::fromUtf8(name), full);
    QProcess p;
    p.setChildProcessModifier([] {
        const rlimit limit{kLimit, kLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_DFL);
    });
    start(p, wd_->dir.path(), program, [](QProcessEnvironment& env) {
        env.insert(QStringLiteral("TESMORAK_UPDATE_URL"), QStringLiteral("http://127.0.0.1:9/update"));
    });
    QVERIFY(p.waitForStarted());
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += p.readAllStandardError(), QString::fromUtf8(said).contains(line)) ||
                                 p.state() != QProcess::Running,
                             60000);
    if (ends)
        QVERIFY(p.state() == QProcess::NotRunning || p.waitForFinished(30000));
    else
        QVERIFY2(!p.waitForFinished(1000), said.constData());
    said += p.readAllStandardError();
    QVERIFY2(QString::fromUtf8(said).contains(line), said.constData());
    if (ends) {
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
    }
    p.kill();
    p.waitForFinished();
    QFile kept(QStringLiteral("Log/") + log);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), full);
}

void StandaloneTest::a_log_that_is_no_file_holds_up_no_start_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("log");
    QTest::addColumn<bool>("read");   // whether someone holds the pipe open for reading
    QTest::addColumn<bool>("ends");   // the start ends with status 1, or goes on without its log
    QTest::addColumn<QString>("line"); // what it says, before the log's path
    QTest::newRow("main program, its log a named pipe")
        << QStringLiteral(TESMORAK_EXE) << QStringLiteral("tsmain.log") << false << true << QStringLiteral("Tesmorak: ");
    QTest::newRow("main program, its log a named pipe someone reads")
        << QStringLiteral(TESMORAK_EXE) << QStringLiteral("tsmain.log") << true << true << QStringLiteral("Tesmorak: ");
    // The update check that cannot be had lets the program go on, as when its log is a folder.
    QTest::newRow("main program, the update log a named pipe")
        << QStringLiteral(TESMORAK_EXE) << QStringLiteral("update.log") << false << false
        << QStringLiteral("无法导入更新模块: ");
    QTest::newRow("help, its log a named pipe")
        << QStringLiteral(TESMORAK_HELP_EXE) << QStringLiteral("help_system.log") << false << true
        << QStringLiteral("应用程序启动失败: ");
}

// A named pipe at a log's name once held the start in its open for ever, with no window and no
// word. Now the start says why and ends, or goes on where the log is the update check's.
void StandaloneTest::a_log_that_is_no_file_holds_up_no_start()
{
    QFETCH(QString, program);
    QFETCH(QString, log);
    QFETCH(bool, read);
    QFETCH(bool, ends);
    QFETCH(QString, line);
    make_help({{"A/a.html", page("x")}});
    make_complete_tree();
    QDir().mkpath(QStringLiteral("Log"));
    const QByteArray fifo = QFile::encodeName(QDir::current().absoluteFilePath(QStringLiteral("Log/") + log));
    QVERIFY(::mkfifo(fifo.constData(), 0600) == 0);
    const int reader = read ? ::open(fifo.constData(), O_RDONLY | O_NONBLOCK) : -1;
    const auto closed = qScopeGuard([reader] {
        if (reader >= 0)
            ::close(reader);
    });
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Without a display the start's box is left out and its line stands; the main program needs
    // one to get as far as its update check.
    start(p, wd_->dir.path(), program, [ends](QProcessEnvironment& env) {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromUtf8(name));
        if (!ends)
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    });
    QVERIFY(p.waitForStarted());
    const QString said = line + QStringLiteral("无法打开日志文件 ") + QFile::decodeName(fifo) +
                         QStringLiteral("：不是普通文件（是命名管道）");
    QByteArray output;
    QTRY_VERIFY2_WITH_TIMEOUT((output += p.readAll(), QString::fromUtf8(output).contains(said)) ||
                                  p.state() != QProcess::Running,
                              output.constData(), 60000);
    if (ends) {
        QVERIFY2(p.state() == QProcess::NotRunning || p.waitForFinished(60000), output.constData());
        output += p.readAll();
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
    } else {
        QVERIFY2(p.state() == QProcess::Running, output.constData());
        p.kill();
        p.waitForFinished();
    }
    QVERIFY2(QString::fromUtf8(output).contains(said), output.constData());
    // The pipe is still a pipe, and its reader got nothing.
    struct stat st {};
    QVERIFY(::stat(fifo.constData(), &st) == 0 && S_ISFIFO(st.st_mode));
    if (reader >= 0) {
        char byte;
        QCOMPARE(::read(reader, &byte, 1), ssize_t(0));
    }
}

HELP_TEST_MAIN(StandaloneTest)
#include "test_standalone.moc"
