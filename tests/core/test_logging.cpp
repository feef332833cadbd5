/*
 * Checks the loggers: which records reach which file, what a refused log file says, how a record
 * behaves when space runs out, and how foreign text is made visible. The first two tests work on
 * the loggers shared by name and on one common folder. The tests of refused files and of space
 * build a Logger and a folder of their own, and use real pipes, sockets, links, size limits and
 * mounts. Scope guards put back what belongs to the whole process, because a failed check returns
 * from the test at once.
 */
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <fcntl.h>
#include <thread>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "core/logging.h"

class LoggingTest : public QObject {
    Q_OBJECT
private slots:
    void setup_twice_keeps_two_outputs();
    void own_file_loggers_do_not_propagate();
    void quoted_data();
    void quoted();
    void neutralized_data();
    void neutralized();
    void a_log_file_that_cannot_be_opened_names_why_data();
    void a_log_file_that_cannot_be_opened_names_why();
    void a_record_is_written_whole_or_not_at_all_data();
    void a_record_is_written_whole_or_not_at_all();

private:
    // Serves as working directory for the first two tests, so the log written by one is still
    // there for the other.
    QTemporaryDir dir_;
};

// Empty lines are dropped, including the one after the last line feed, so the size is the number
// of records. A file that cannot be opened counts as having none.
static QStringList lines_of(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    lines.removeAll(QString());
    return lines;
}

void LoggingTest::setup_twice_keeps_two_outputs()
{
    QVERIFY(dir_.isValid());
    // The log is opened under the relative path Log/tsmain.log, so this decides where it lands.
    QVERIFY(QDir::setCurrent(dir_.path()));
    // An existing log is appended to, never emptied.
    QDir().mkpath("Log");
    {
        QFile f("Log/tsmain.log");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("earlier line\n");
    }
    core::setup_logging();
    core::setup_logging();
    // If the second call added its outputs again there would be four, and each record would appear
    // twice in the file.
    QCOMPARE(core::root_logger().output_count(), 2);

    core::Logger& module = core::get_logger("module");
    QCOMPARE(&module, &core::get_logger("module"));
    module.info("drawn once");
    module.debug("below the level");
    module.error(QStringLiteral("错误: 失败"));

    const QStringList lines = lines_of("Log/tsmain.log");
    // The earlier line, the info and the error; the debug record lies below the level and is
    // dropped.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QStringLiteral("earlier line"));
    const QStringList fields = lines[1].split(QStringLiteral(" - "));
    QCOMPARE(fields.size(), 4);
    QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d,\\d{3}$").match(fields[0]).hasMatch());
    QCOMPARE(fields[1], QStringLiteral("module"));
    QCOMPARE(fields[2], QStringLiteral("INFO"));
    QCOMPARE(fields[3], QStringLiteral("drawn once"));
    // The time differs from run to run, so the comparison starts at the second field.
    QCOMPARE(lines[2].section(QStringLiteral(" - "), 1), QStringLiteral("module - ERROR - 错误: 失败"));
}

void LoggingTest::own_file_loggers_do_not_propagate()
{
    QVERIFY(QDir::setCurrent(dir_.path()));
    core::setup_logging();
    // The file may already hold records of the test before, so the test compares with a count
    // taken here and not with a fixed number.
    const int before = lines_of("Log/tsmain.log").size();
    core::Logger& upd = core::get_logger("update_client");
    upd.set_propagate(false);
    upd.set_level(core::Level::Info);
    // With these arguments a line has three fields: a time without milliseconds, the level and the
    // message. The logger's name is left out.
    upd.add_file_output("Log/update.log", false, "%Y-%m-%d %H:%M:%S");
    upd.info(QStringLiteral("检查更新"));
    QCOMPARE(lines_of("Log/tsmain.log").size(), before);
    const QStringList lines = lines_of("Log/update.log");
    QCOMPARE(lines.size(), 1);
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d - INFO - 检查更新$"))
                .match(lines[0]).hasMatch());
}

void LoggingTest::a_log_file_that_cannot_be_opened_names_why_data()
{
    // This column says what to build before the log is opened. "kind:path" makes a special file or
    // a link, a closing slash makes a folder, a bare path makes a plain file, and an empty text
    // makes nothing.
    QTest::addColumn<QString>("in_the_way");
    QTest::addColumn<QString>("log");
    // "@" stands for the test's temporary folder, whose name is known only at run time. An empty
    // cause means that the log must open.
    QTest::addColumn<QString>("cause");
    QTest::newRow("a folder in its place") << "Log/tsmain.log/" << "Log/tsmain.log" << "该路径是一个文件夹，不是文件";
    QTest::newRow("a file in its path") << "Log" << "Log/tsmain.log" << "路径中有一段是文件，不是文件夹";
    QTest::newRow("no folder") << QString() << "Log/tsmain.log" << "路径中的文件夹不存在";
    // Opening any of these for writing would wait for a reader, touch a device or write where
    // no log can be read back: none is a log, and none holds up the start.
    QTest::newRow("a named pipe nobody reads") << "fifo:Log/tsmain.log" << "Log/tsmain.log" << "不是普通文件（是命名管道）";
    // With a reader present, opening the pipe for writing would succeed at once. The refusal must
    // therefore come from the kind of file, not from an open that blocks.
    QTest::newRow("a named pipe someone reads") << "read fifo:Log/update.log" << "Log/update.log" << "不是普通文件（是命名管道）";
    QTest::newRow("a link to a named pipe") << "fifo link:Log/help_system.log" << "Log/help_system.log"
                                            << "不是普通文件（是命名管道）";
    QTest::newRow("a link to a device") << "null link:Log/tsmain.log" << "Log/tsmain.log" << "不是普通文件（是字符设备）";
    QTest::newRow("a socket") << "socket:Log/tsmain.log" << "Log/tsmain.log" << "不是普通文件（是套接字）";
    // A link names the place it leads to: the folder that is missing is there, not here.
    QTest::newRow("a link into a missing folder") << "link:Log/tsmain.log>gone/tsmain.log" << "Log/tsmain.log"
                                                  << "这是一个符号链接，指向 @/gone/tsmain.log，而文件夹 @/gone 不存在";
    QTest::newRow("a link to a link into a missing folder")
        << "link:Log/help_system.log>Log/second>gone/deeper/help.log" << "Log/help_system.log"
        << "这是一个符号链接，指向 @/gone/deeper/help.log，而文件夹 @/gone/deeper 不存在";
    QTest::newRow("a link into a file") << "link:Log/update.log>notes.txt/update.log" << "Log/update.log"
                                        << "这是一个符号链接，指向 @/notes.txt/update.log：路径中有一段是文件，不是文件夹";
    // Into a folder that is there, the link is a log like any other.
    QTest::newRow("a link to no file yet") << "link:Log/tsmain.log>elsewhere/tsmain.log" << "Log/tsmain.log" << "";
}

// The start-up box shows this text: the cause in the user's words, never the system's English.
void LoggingTest::a_log_file_that_cannot_be_opened_names_why()
{
    QFETCH(QString, in_the_way);
    QFETCH(QString, log);
    QFETCH(QString, cause);
    QTemporaryDir dir;
    // Without a colon this is the whole text, which matches none of the kinds below.
    const QString kind = in_the_way.section(QLatin1Char(':'), 0, 0);
    const QString at = dir.filePath(in_the_way.section(QLatin1Char(':'), 1));
    const QByteArray at_native = QFile::encodeName(at);
    int reader = -1;
    int socket_fd = -1;
    if (kind == QLatin1String("link")) {
        // "link:name>target>…": each name a link to the next, below the test's folder; a
        // "notes.txt" or an "elsewhere" on the way is made as a file or a folder.
        const QStringList chain = in_the_way.section(QLatin1Char(':'), 1).split(QLatin1Char('>'));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Log")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("elsewhere")));
        QFile notes(dir.filePath(QStringLiteral("notes.txt")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        // Three names give two links: Log/help_system.log leads to Log/second, and Log/second to
        // gone/deeper/help.log. The folder "gone" is not created, which is the cause those rows
        // expect.
        for (qsizetype i = 0; i + 1 < chain.size(); ++i)
            QVERIFY(QFile::link(dir.filePath(chain[i + 1]), dir.filePath(chain[i])));
    } else if (in_the_way.contains(QLatin1Char(':'))) {
        QVERIFY(QDir().mkpath(QFileInfo(at).path()));
        // For a link the pipe gets a name of its own beside it, since the link itself takes the
        // log's name.
        const QByteArray fifo = kind == QLatin1String("fifo link") ? at_native + ".pipe" : at_native;
        if (kind.contains(QLatin1String("fifo")))
            QVERIFY(::mkfifo(fifo.constData(), 0600) == 0);
        if (kind == QLatin1String("fifo link"))
            QVERIFY(::symlink(fifo.constData(), at_native.constData()) == 0);
        // Without O_NONBLOCK this open would itself wait for a writer. The reader stays open so
        // that the end of the test can look for bytes in the pipe.
        if (kind == QLatin1String("read fifo"))
            QVERIFY((reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK)) >= 0);
        if (kind == QLatin1String("null link"))
            QVERIFY(::symlink("/dev/null", at_native.constData()) == 0);
        if (kind == QLatin1String("socket")) {
            socket_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // Strictly less, so that at least one zero byte of the cleared structure remains to
            // end the path.
            QVERIFY(size_t(at_native.size()) < sizeof address.sun_path);
            std::memcpy(address.sun_path, at_native.constData(), size_t(at_native.size()));
            // Binding is what creates the socket's entry in the folder.
            QVERIFY(::bind(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
            QVERIFY(::listen(socket_fd, 1) == 0);
        }
    } else if (in_the_way.endsWith(QLatin1Char('/')))
        QVERIFY(QDir(dir.path()).mkpath(in_the_way));
    else if (!in_the_way.isEmpty()) {
        QFile f(dir.filePath(in_the_way));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const auto closed = qScopeGuard([&] {
        if (reader >= 0)
            ::close(reader);
        if (socket_fd >= 0)
            ::close(socket_fd);
    });
    core::Logger probe(QStringLiteral("probe"));
    const QString path = dir.filePath(log);
    // Opened beside the test, so that an open that waits is seen as such and then let go.
    std::atomic<bool> done = false;
    // Written by the thread and read only after join(), so it needs no lock. `done` is polled
    // while the thread still runs and therefore has to be atomic.
    QString said = QStringLiteral("the log file was opened");
    std::thread opening([&] {
        // An exception that left the thread's function would end the whole process, so its text is
        // carried out through `said`.
        try {
            probe.add_file_output(path);
        } catch (const std::runtime_error& e) {
            said = QString::fromUtf8(e.what());
        }
        done = true;
    });
    QTest::qWaitFor([&] { return done.load(); }, 30000);
    const bool waited = !done;
    // Opening the pipe for reading lets a blocked open for writing go on, so that join() can
    // return.
    if (waited)
        ::close(::open(at_native.constData(), O_RDONLY | O_NONBLOCK));
    // Must come before the next check: a failed check returns, and destroying a thread that was
    // not joined ends the process.
    opening.join();
    QVERIFY2(!waited, "the open of the log waited");
    if (cause.isEmpty()) {
        QCOMPARE(said, QStringLiteral("the log file was opened"));
        probe.remove_outputs();
        // The log must be created where the link leads, and the link must not be replaced by a
        // file.
        QVERIFY(QFileInfo(path).isSymLink());
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("elsewhere/tsmain.log"))).isFile());
        return;
    }
    QCOMPARE(said, QStringLiteral("无法打开日志文件 ") + path + QStringLiteral("：") +
                       QString(cause).replace(QLatin1Char('@'), dir.path()));
    // Whoever reads the pipe got nothing from the refused log.
    if (reader >= 0) {
        char byte;
        // Zero means end of file: the pipe is empty and nobody holds it open for writing. With a
        // writer still attached, this read would fail instead of returning zero.
        QCOMPARE(::read(reader, &byte, 1), ssize_t(0));
    }
}

void LoggingTest::a_record_is_written_whole_or_not_at_all_data()
{
    QTest::addColumn<QString>("output");  // "file" or "stderr": a log file, or standard error led to a file
    QTest::addColumn<QString>("limit");   // "fsize": ulimit -f; "full disk": a file system that fills up
    QTest::addColumn<int>("room");        // bytes left before the limit, beyond the record's own length
    // The record is 60 bytes long, 41 for its head and 19 for message and line feed. With a room
    // of -17, only 43 of them fit.
    QTest::newRow("file, half of it past the size limit") << "file" << "fsize" << -17;
    QTest::newRow("file, one byte past the size limit") << "file" << "fsize" << -1;
    QTest::newRow("file, up to the size limit") << "file" << "fsize" << 0;
    QTest::newRow("file, well below the size limit") << "file" << "fsize" << 40;
    QTest::newRow("standard error, half of it past the size limit") << "stderr" << "fsize" << -17;
    QTest::newRow("file, a disk that takes half of it") << "file" << "full disk" << -17;
}

// A record that does not fit leaves nothing behind: the next one that fits starts a line of its
// own instead of being glued to a cut one.
void LoggingTest::a_record_is_written_whole_or_not_at_all()
{
    QFETCH(QString, output);
    QFETCH(QString, limit);
    QFETCH(int, room);
    QTemporaryDir dir;
    QString folder = dir.path();
    const bool full_disk = limit == QLatin1String("full disk");
    const QByteArray mount_point = QFile::encodeName(dir.filePath(QStringLiteral("small")));
    if (full_disk) {
        // A file system of one page that the log fills: only root may mount one.
        folder = QFile::decodeName(mount_point);
        QVERIFY(QDir().mkpath(folder));
        if (::geteuid() != 0 || ::mount("tmpfs", mount_point.constData(), "tmpfs", 0, "size=4k") != 0)
            QSKIP("no small file system can be mounted here");
    }
    // Runs after the guard and the logger declared further down and before the temporary folder is
    // removed, so the log is closed first and the mount is gone when the folder is cleared.
    const auto unmounted = qScopeGuard([&] {
        if (full_disk)
            ::umount2(mount_point.constData(), MNT_DETACH);
    });
    const QString path = folder + QStringLiteral("/probe.log");
    const QString message = QStringLiteral("第一条记录xyz");
    // The record as it will be written: the time has a fixed length.
    const qint64 record = QStringLiteral("2026-01-01 00:00:00,000 - probe - INFO - ").toUtf8().size() +
                          (message + QLatin1Char('\n')).toUtf8().size();
    const qint64 end = full_disk ? 4096 : 100000;
    // Room 0 gives 100000 - 60 = 99940 old bytes, so the record ends exactly at the limit. Room
    // -17 gives 99957, and on the small disk 4096 - 60 + 17 = 4053.
    const qint64 old_size = end - record - room;
    const bool fits = room >= 0;
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The old content ends with a line feed, so the next record starts on a line of its own.
        QByteArray old(old_size - 1, 'o');
        old += '\n';
        QCOMPARE(f.write(old), old.size());
    }
    core::Logger probe(QStringLiteral("probe"));
    probe.set_level(core::Level::Info);
    probe.set_propagate(false);
    int saved_stderr = -1;
    if (output == QLatin1String("file")) {
        probe.add_file_output(path);
    } else {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND);
        QVERIFY(fd >= 0);
        // The duplicate keeps the real standard error reachable until the guard below puts it
        // back.
        saved_stderr = ::dup(STDERR_FILENO);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
        probe.add_stderr_output();
    }
    const auto restored = qScopeGuard([&] {
        probe.remove_outputs();
        if (saved_stderr >= 0) {
            ::dup2(saved_stderr, STDERR_FILENO);
            ::close(saved_stderr);
        }
    });
    rlimit before{};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &before) == 0);
    if (!full_disk) {
        // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft
        // one again without special rights.
        rlimit lowered = before;
        lowered.rlim_cur = rlim_t(end);
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &lowered) == 0);
    }
    probe.info(message);
    // Put back before any check, since a failed one would return with the limit still in force for
    // the tests that follow.
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &before) == 0);
    // A record that does not fit must leave the size as it was: 99957 stays 99957, while with room
    // 0 the file grows from 99940 to 100000.
    QCOMPARE(QFileInfo(path).size(), fits ? old_size + record : old_size);
    // Room again, and the next record.
    if (full_disk)
        QVERIFY(::mount(nullptr, mount_point.constData(), nullptr, MS_REMOUNT, "size=16k") == 0);
    probe.info(QStringLiteral("下一条"));

    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Skips the old bytes. What remains splits into both records and the empty piece after the
    // last line feed, three parts, or into two when the first record was dropped.
    const QStringList lines = QString::fromUtf8(f.readAll().mid(old_size)).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), fits ? 3 : 2);
    if (fits)
        QVERIFY2(lines[0].endsWith(QStringLiteral(" - probe - INFO - ") + message), qPrintable(lines[0]));
    QVERIFY2(lines[fits ? 1 : 0].endsWith(QStringLiteral(" - probe - INFO - 下一条")), qPrintable(lines.join('|')));
    // A line beginning with the year has no piece of a cut record in front of it.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-")).match(lines[fits ? 1 : 0]).hasMatch());
    QCOMPARE(lines.last(), QString());
}

void LoggingTest::quoted_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << QByteArray("LINE 10.5") << QStringLiteral("LINE 10.5");
    QTest::newRow("chinese kept") << QByteArray("图框 A3") << QStringLiteral("图框 A3");
    QTest::newRow("line breaks and tab") << QByteArray("a\nb\r\tc") << QStringLiteral("a\\nb\\r\\tc");
    QTest::newRow("backslash and quote") << QByteArray("C:\\x \"y\"") << QStringLiteral("C:\\\\x \\\"y\\\"");
    // The length is given because the bytes contain a zero, at which a plain C string would end.
    QTest::newRow("terminal escape and bell") << QByteArray("\x1b[31m\x07\x00\x7f", 8) << QStringLiteral("\\x1B[31m\\x07\\x00\\x7F");
    // The two bytes are valid UTF-8 for U+009B, so the character is shown by its code and not as
    // two bytes.
    QTest::newRow("c1 control") << QByteArray("\xc2\x9b") << QStringLiteral("\\x9B");
    // The literal is split because a hexadecimal escape would take the following "a" as one more
    // digit.
    QTest::newRow("stray bytes") << QByteArray("\xff\x80" "a\xfe") << QStringLiteral("\\xFF\\x80a\\xFE");
    // The character lacks its third byte, so the two that are there are shown one by one.
    QTest::newRow("cut sequence at the end") << QByteArray("a\xe5\xb8") << QStringLiteral("a\\xE5\\xB8");
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << QStringLiteral("\\xC0\\xAF");
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << QStringLiteral("\\xED\\xA0\\x80");
    QTest::newRow("unicode line break and direction override")
        << QByteArray("a\xe2\x80\xa8" "b\xe2\x80\xae" "c") << QStringLiteral("a\\u2028b\\u202Ec");
    QTest::newRow("long") << QByteArray(100, 'x') << QString(80, 'x') + QStringLiteral("…(共 100 字节)");
    QTest::newRow("exactly the most") << QByteArray(80, 'x') << QString(80, 'x');
    // The limit counts characters but the note counts bytes: 81 characters of three bytes each are
    // cut to 80 and reported as 243.
    QTest::newRow("long chinese") << QByteArray("塔").repeated(81) << QString(80, QChar(u'塔')) + QStringLiteral("…(共 243 字节)");
}

void LoggingTest::quoted()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, shown);
    QCOMPARE(core::quoted(std::string_view(raw.constData(), size_t(raw.size()))), shown);
    // Text already decoded is shown the same way; bytes that were no UTF-8 are gone from it.
    const QString decoded = QString::fromUtf8(raw);
    // Invalid bytes become replacement characters in decoding and their values are lost, so those
    // rows cannot give the same text from a QString.
    if (!decoded.contains(QChar::ReplacementCharacter))
        QCOMPARE(core::quoted(decoded), shown);
}

void LoggingTest::neutralized_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain kept") << QStringLiteral("7.15 塔板布置.html") << QStringLiteral("7.15 塔板布置.html");
    // Here the form differs from quoted(), which would escape all three.
    QTest::newRow("line breaks, tabs and backslash kept")
        << QStringLiteral("a\nb\tc\\d") << QStringLiteral("a\nb\tc\\d");
    QTest::newRow("right-to-left override")
        << QString::fromUtf8("7.15 abc\u202Elmth.exe.html") << QStringLiteral("7.15 abc\\u202Elmth.exe.html");
    QTest::newRow("every direction control")
        << QString::fromUtf8("\u061C\u200E\u200F\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069")
        << QStringLiteral("\\u061C\\u200E\\u200F\\u202A\\u202B\\u202C\\u202D\\u2066\\u2067\\u2068\\u2069");
    QTest::newRow("zero widths, soft hyphen and byte order mark")
        << QString::fromUtf8("a\u200Bb\u00ADc\uFEFFd") << QStringLiteral("a\\u200Bb\\u00ADc\\uFEFFd");
    // The character takes two UTF-16 units but is shown as one code, so the text has to be walked
    // by code points and not by units.
    QTest::newRow("tag beyond the basic plane")
        << QString::fromUtf8("v2\U000E0041") << QStringLiteral("v2\\uE0041");
    QTest::newRow("emoji beyond the basic plane kept")
        << QString::fromUtf8("ok \U0001F600") << QString::fromUtf8("ok \U0001F600");
    // The joiners shape the letters beside them and reorder nothing.
    QTest::newRow("joiners kept")
        << QString::fromUtf8("\u0627\u200D\u0644 \U0001F469\u200D\U0001F4BB \u0645\u200C\u06CC")
        << QString::fromUtf8("\u0627\u200D\u0644 \U0001F469\u200D\U0001F4BB \u0645\u200C\u06CC");
}

void LoggingTest::neutralized()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    // The loop below passes 1000 to quoted(), more than these texts need, so that nothing is cut
    // off before it is looked at. toUcs4() joins surrogate pairs, which lets the category test see
    // characters beyond the basic plane whole.
    QCOMPARE(core::neutralized(text), shown);
    // Neither form lets a character through that reorders or hides the text around it; the log's
    // form shows even the joiners.
    for (const QString& out : {core::neutralized(text), core::quoted(text, 1000)})
        for (const char32_t c : out.toUcs4())
            QVERIFY2(QChar::category(c) != QChar::Other_Format || (out != core::quoted(text, 1000) && (c == 0x200C || c == 0x200D)),
                     qPrintable(QString::number(uint(c), 16)));
}

QTEST_MAIN(LoggingTest)
#include "test_logging.moc"
