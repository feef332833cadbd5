// The save road: the whole file or the old one, no temporary file left, and the system's cause.

#include "core/save_file.h"
#include "support/save_targets.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <stdexcept>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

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

// A save that looks beside its file once bytes are on the disk: every entry there but the file,
// with its mode and group, after the answer.
const save_targets::OfferRoad kWatched(QStringLiteral("watched"), [](const QString& path) {
    QStringList beside;
    const QString said = said_by([&] {
        core::save_file(path, [&](QIODevice& out) {
            out.write(kLarge);   // past the writer's buffer: on the disk
            const QFileInfo target(path);
            for (const QString& name : QDir(target.absolutePath())
                                           .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
                struct stat st {};
                if (name != target.fileName() &&
                    ::lstat(QFile::encodeName(target.absolutePath() + QLatin1Char('/') + name).constData(), &st) == 0)
                    beside << QStringLiteral("%1 %2 %3").arg(name).arg(st.st_mode & 07777, 4, 8, QLatin1Char('0')).arg(st.st_gid);
            }
            out.write(kSmall);
        });
    });
    return said + QStringLiteral("\n[beside]") + beside.join(QLatin1Char('|'));
});

// A save whose process is killed once bytes are on the disk.
const save_targets::OfferRoad kKilled(QStringLiteral("killed"), [](const QString& path) {
    return said_by([&] {
        core::save_file(path, [](QIODevice& out) {
            out.write(kLarge);
            ::kill(::getpid(), SIGKILL);
        });
    });
});

// The road `road` at `path`: here, or in a child that becomes `saver` (a user and groups) or whose
// file system makes no unnamed temporaries.
QString save_as(const QString& road, const QString& path, std::function<void()> saver, bool named_temporaries)
{
    if (!saver && !named_temporaries)
        return save_targets::roads().at(road)(path);
    return save_targets::run_in_child(road, path, [saver, named_temporaries] {
        if (saver)
            saver();
        if (named_temporaries && !save_targets::refuse_unnamed_files())
            ::_exit(4);
    });
}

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
    void keeps_who_may_read_it_data();
    void keeps_who_may_read_it();
    void saves_any_name_the_system_takes_data();
    void saves_any_name_the_system_takes();
    void a_killed_save_leaves_nothing_that_piles_up_data();
    void a_killed_save_leaves_nothing_that_piles_up();
    void removes_only_what_a_dead_save_left_data();
    void removes_only_what_a_dead_save_left();
    void refuses_what_is_not_a_regular_file_data();
    void refuses_what_is_not_a_regular_file();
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

namespace {

gid_t group_id(const char* name)
{
    const group* g = ::getgrnam(name);
    return g ? g->gr_gid : gid_t(-1);
}

// A group of the user's beside the primary one, or -1.
gid_t other_group_of_mine()
{
    gid_t groups[256];
    const int n = ::getgroups(256, groups);
    for (int i = 0; i < n; ++i)
        if (groups[i] != ::getegid())
            return groups[i];
    return gid_t(-1);
}

struct stat stat_of(const QString& path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

} // namespace

void SaveFileTest::keeps_who_may_read_it_data()
{
    QTest::addColumn<QString>("case_");
    QTest::addColumn<bool>("named_temporaries");
    for (const bool named : {false, true}) {
        const QString how = named ? QStringLiteral(", named temporaries") : QString();
        // The old file's mode from the first byte on: nothing beside is readable by others.
        QTest::newRow(qPrintable(QStringLiteral("a private report") + how)) << "private" << named;
        // root keeps a user's report the user's.
        QTest::newRow(qPrintable(QStringLiteral("root over a user's report") + how)) << "root" << named;
        // A member of the report's group keeps its group; a user who is none gives it only what
        // everyone had.
        QTest::newRow(qPrintable(QStringLiteral("a member of its group") + how)) << "member" << named;
        QTest::newRow(qPrintable(QStringLiteral("not in its group") + how)) << "outsider" << named;
    }
}

void SaveFileTest::keeps_who_may_read_it()
{
    QFETCH(QString, case_);
    QFETCH(bool, named_temporaries);
    if (named_temporaries && !save_targets::kCanRefuseUnnamedFiles)
        QSKIP("no way here to make a file system refuse unnamed files");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("报告.docx"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kOld);
    }
    const bool root = ::geteuid() == 0;
    const auto nobody = save_targets::nobody();
    const gid_t users = group_id("users");
    std::function<void()> saver;
    mode_t mode = 0600, expected_mode = 0600;
    uid_t owner = ::geteuid();
    gid_t group = ::getegid(), expected_group = group;
    if (case_ == QLatin1String("root")) {
        if (!root || !nobody)
            QSKIP("needs root and the user \"nobody\"");
        mode = expected_mode = 0640;
        owner = nobody->first;
        group = expected_group = nobody->second;
    } else if (case_ == QLatin1String("member") || case_ == QLatin1String("outsider")) {
        const bool member = case_ == QLatin1String("member");
        mode = 0660;
        if (root) {
            if (!nobody || users == gid_t(-1) || users == nobody->second)
                QSKIP("needs the user \"nobody\" and the group \"users\"");
            owner = nobody->first;
            group = users;
            saver = save_targets::become(nobody->first, nobody->second, member ? std::vector<gid_t>{users}
                                                                              : std::vector<gid_t>{});
            expected_group = member ? users : nobody->second;
        } else {
            group = other_group_of_mine();
            if (!member)
                QSKIP("needs root, to save as a user outside the group");
            if (group == gid_t(-1))
                QSKIP("needs root, or a user with a group beside the primary one");
            expected_group = group;
        }
        expected_mode = member ? 0660 : 0600;
        // "nobody" must reach the folder.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
    }
    QCOMPARE(::chown(QFile::encodeName(file).constData(), owner, group), 0);
    QCOMPARE(::chmod(QFile::encodeName(file).constData(), mode), 0);

    const QString said = save_as(QStringLiteral("watched"), file, saver, named_temporaries);
    QVERIFY2(said.startsWith(QStringLiteral("saved\n[beside]")), qPrintable(said));
    const QStringList beside = said.mid(said.indexOf(QLatin1Char(']')) + 1).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    // Only a file system without unnamed temporaries shows one, while it is written.
    QCOMPARE(beside.size(), named_temporaries ? 1 : 0);
    for (const QString& entry : beside) {
        const QStringList parts = entry.split(QLatin1Char(' '));
        QCOMPARE(parts.size(), 3);
        QVERIFY2((parts[1].toUInt(nullptr, 8) & ~expected_mode & 0777) == 0, qPrintable(entry));
        QCOMPARE(parts[2].toUInt(), uint(expected_group));
    }
    const struct stat after = stat_of(file);
    QCOMPARE(content(file), kLarge + kSmall);
    QCOMPARE(after.st_mode & 07777, expected_mode);
    QCOMPARE(after.st_uid, owner);
    QCOMPARE(after.st_gid, expected_group);
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("报告.docx")});
}

void SaveFileTest::saves_any_name_the_system_takes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("over_old");
    QTest::addColumn<bool>("named_temporaries");
    const QString chinese = QString(80, QChar(u'塔')) + QStringLiteral(".docx");   // 245 bytes
    const QString longest = QString(85, QChar(u'塔'));                              // 255 bytes
    for (const bool named : {false, true}) {
        const QString how = named ? QStringLiteral(", named temporaries") : QString();
        QTest::newRow(qPrintable(QStringLiteral("245 bytes, new") + how)) << chinese << false << named;
        QTest::newRow(qPrintable(QStringLiteral("245 bytes, over a file") + how)) << chinese << true << named;
        QTest::newRow(qPrintable(QStringLiteral("255 bytes, over a file") + how)) << longest << true << named;
    }
}

void SaveFileTest::saves_any_name_the_system_takes()
{
    QFETCH(QString, name);
    QFETCH(bool, over_old);
    QFETCH(bool, named_temporaries);
    if (named_temporaries && !save_targets::kCanRefuseUnnamedFiles)
        QSKIP("no way here to make a file system refuse unnamed files");
    QTemporaryDir dir;
    const QString file = dir.filePath(name);
    if (over_old) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kOld);
    }
    QCOMPARE(save_as(QStringLiteral("stream"), file, {}, named_temporaries), QStringLiteral("saved"));
    QCOMPARE(content(file), kLarge);
    QCOMPARE(entries(dir.path()), QStringList{name});
}

void SaveFileTest::a_killed_save_leaves_nothing_that_piles_up_data()
{
    QTest::addColumn<bool>("named_temporaries");
    QTest::addColumn<int>("mode");
    QTest::newRow("unnamed temporaries") << false << 0600;
    QTest::newRow("named temporaries") << true << 0600;
    // Its leftovers take that mode too: not even their owner may read them.
    QTest::newRow("named temporaries, a file its owner may only write") << true << 0200;
}

// Killed three times, then saved: the old file until the save, then the new one, and nothing else.
void SaveFileTest::a_killed_save_leaves_nothing_that_piles_up()
{
    QFETCH(bool, named_temporaries);
    QFETCH(int, mode);
    if (named_temporaries && !save_targets::kCanRefuseUnnamedFiles)
        QSKIP("no way here to make a file system refuse unnamed files");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("塔板布置图.dxf"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kOld);
    }
    // root reads whatever the mode: a user's file, saved by that user.
    std::function<void()> saver;
    if (::geteuid() == 0 && mode != 0600) {
        const auto nobody = save_targets::nobody();
        if (!nobody)
            QSKIP("needs the user \"nobody\"");
        QCOMPARE(::chown(QFile::encodeName(file).constData(), nobody->first, nobody->second), 0);
        QCOMPARE(::chown(QFile::encodeName(dir.path()).constData(), nobody->first, nobody->second), 0);
        saver = save_targets::become(nobody->first, nobody->second);
    }
    QCOMPARE(::chmod(QFile::encodeName(file).constData(), mode_t(mode)), 0);
    for (int i = 0; i < 3; ++i) {
        const QString said = save_targets::run_in_child(QStringLiteral("killed"), file, [named_temporaries, saver] {
            if (saver)
                saver();
            if (named_temporaries && !save_targets::refuse_unnamed_files())
                ::_exit(4);
        });
        QVERIFY2(said.contains(QStringLiteral("ended by a signal")), qPrintable(said));
    }
    // What the file holds, read while its owner may.
    const auto content_of_file = [&] {
        ::chmod(QFile::encodeName(file).constData(), 0600);
        const QByteArray bytes = content(file);
        ::chmod(QFile::encodeName(file).constData(), mode_t(mode));
        return bytes;
    };
    QCOMPARE(content_of_file(), kOld);
    QStringList left = entries(dir.path());
    left.removeOne(QStringLiteral("塔板布置图.dxf"));
    QCOMPARE(left.size(), named_temporaries ? 3 : 0);
    for (const QString& name : left) {
        const struct stat st = stat_of(dir.filePath(name));
        QCOMPARE(st.st_mode & 0077, mode_t(0));
        // Their writers are long gone.
        const timespec old[2] = {{::time(nullptr) - 600, 0}, {::time(nullptr) - 600, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(dir.filePath(name)).constData(), old, 0), 0);
    }
    QCOMPARE(save_as(QStringLiteral("bytes"), file, saver, named_temporaries), QStringLiteral("saved"));
    QCOMPARE(content_of_file(), kSmall);
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("塔板布置图.dxf")});
}

void SaveFileTest::removes_only_what_a_dead_save_left_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("removed");
    const QString pattern = QStringLiteral(".tesmorak-0a1b2c3d.part");
    QTest::newRow("a dead save's") << pattern << "dead" << true;
    QTest::newRow("a save's that still runs") << pattern << "held" << false;
    QTest::newRow("written a moment ago") << pattern << "fresh" << false;
    QTest::newRow("another user's") << pattern << "foreign" << false;
    QTest::newRow("a folder") << pattern << "folder" << false;
    QTest::newRow("a name of the user's own") << ".tesmorak-notes.part" << "dead" << false;
    QTest::newRow("a name of the user's own, longer") << ".tesmorak-0a1b2c3d.part.bak" << "dead" << false;
}

void SaveFileTest::removes_only_what_a_dead_save_left()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("报告.docx"));
    const QString other = dir.filePath(name);
    const QByteArray at = QFile::encodeName(other);
    QFile held(other);
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(other));
    } else {
        QVERIFY(held.open(QIODevice::WriteOnly));
        held.write("half of a drawing");
        held.flush();
    }
    if (kind == QLatin1String("held"))
        QCOMPARE(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);
    else
        held.close();
    if (kind == QLatin1String("foreign")) {
        const auto nobody = save_targets::nobody();
        if (::geteuid() != 0 || !nobody)
            QSKIP("needs root and the user \"nobody\"");
        QCOMPARE(::chown(at.constData(), nobody->first, nobody->second), 0);
    }
    if (kind != QLatin1String("fresh")) {
        const timespec old[2] = {{::time(nullptr) - 600, 0}, {::time(nullptr) - 600, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, at.constData(), old, 0), 0);
    }
    QCOMPARE(said_by([&] { core::save_file(file, kSmall); }), QStringLiteral("saved"));
    QCOMPARE(QFileInfo::exists(other), !removed);
    QCOMPARE(content(file), kSmall);
}

void SaveFileTest::refuses_what_is_not_a_regular_file_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("cause");
    QTest::newRow("a socket") << "socket" << "保存位置不是普通文件（是套接字）：";
    QTest::newRow("a link to a named pipe") << "link to pipe" << "保存位置不是普通文件（是命名管道）：";
    QTest::newRow("a link to a link to a folder") << "link to folder" << "保存路径是一个文件夹，不是文件：";
    // A user names the machine's own device: what it is, not a missing permission.
    QTest::newRow("/dev/full, as a user") << "/dev/full" << "保存位置不是普通文件（是字符设备）：";
}

void SaveFileTest::refuses_what_is_not_a_regular_file()
{
    QFETCH(QString, kind);
    QFETCH(QString, cause);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("工艺条件图.dxf"));
    const QByteArray at = QFile::encodeName(path);
    std::function<void()> saver;
    int socket = -1;
    if (kind == QLatin1String("socket")) {
        socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (size_t(at.size()) >= sizeof address.sun_path)
            QSKIP("the temporary folder's path is too long for a socket");
        std::memcpy(address.sun_path, at.constData(), size_t(at.size()));
        QCOMPARE(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    } else if (kind == QLatin1String("link to pipe")) {
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe"))).constData(), 0600), 0);
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("pipe")), path));
    } else if (kind == QLatin1String("link to folder")) {
        QVERIFY(QDir().mkdir(dir.filePath(QStringLiteral("folder"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("folder")), dir.filePath(QStringLiteral("middle"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("middle")), path));
    } else {
        path = QStringLiteral("/dev/full");
        if (!QFileInfo(path).exists())
            QSKIP("there is no /dev/full");
        if (::geteuid() == 0) {
            const auto nobody = save_targets::nobody();
            if (!nobody)
                QSKIP("there is no user \"nobody\" to save as");
            saver = save_targets::become(nobody->first, nobody->second);
        }
    }
    const struct stat before = stat_of(path);
    const QStringList there = entries(dir.path());
    QCOMPARE(save_as(QStringLiteral("bytes"), path, saver, false), cause + path);
    const struct stat after = stat_of(path);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_rdev, before.st_rdev);
    QCOMPARE(entries(dir.path()), there);
    if (socket >= 0)
        ::close(socket);
}

SAVE_TARGETS_MAIN(SaveFileTest)
#include "test_save_file.moc"
