// The save road: the whole file or the old one, no temporary file left, and the system's cause.

#include "core/descriptor.h"
#include "core/save_file.h"
#include "support/refused_calls.h"
#include "support/save_targets.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <stdexcept>
#include <sys/file.h>
#include <sys/inotify.h>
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

// The access list of the file open as `fd` in this process, as getfacl shows it (numeric ids, no
// effective rights).
QString access_list_of_descriptor(int fd)
{
    const std::optional<QString> shown = save_targets::run_tool(
        QStringLiteral("getfacl"), {QStringLiteral("-c"), QStringLiteral("-n"), QStringLiteral("-E"),
                                    QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(fd)});
    return shown ? *shown : QStringLiteral("<getfacl failed>");
}

// A save that looks at its temporary once bytes are on the disk: the access list that the
// temporary has then, after the answer.
const save_targets::OfferRoad kAccessWatched(QStringLiteral("access watched"), [](const QString& path) {
    QString during = QStringLiteral("<no temporary found>");
    const QString said = said_by([&] {
        core::save_file(path, [&](QIODevice& out) {
            out.write(kLarge);
            // The temporary: a file open here in the target's folder that is not the target.
            const QString folder = QFileInfo(path).absolutePath() + QLatin1Char('/');
            for (const QString& fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System)) {
                const QString to = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/") + fd);
                struct stat st {};
                if (to.startsWith(folder) && to != QFileInfo(path).absoluteFilePath() && ::fstat(fd.toInt(), &st) == 0 &&
                    S_ISREG(st.st_mode))
                    during = access_list_of_descriptor(fd.toInt());
            }
            out.write(kSmall);
        });
    });
    return said + QStringLiteral("\n[during]\n") + during;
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
    void keeps_its_access_list_data();
    void keeps_its_access_list();
    void refuses_what_an_attribute_forbids_data();
    void refuses_what_an_attribute_forbids();
    void does_not_read_its_folder_data();
    void does_not_read_its_folder();
    void names_the_folder_a_link_leads_to_data();
    void names_the_folder_a_link_leads_to();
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
        const timespec old[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 600, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(dir.filePath(name)).constData(), old, 0), 0);
    }
    QCOMPARE(save_as(QStringLiteral("bytes"), file, saver, named_temporaries), QStringLiteral("saved"));
    QCOMPARE(content_of_file(), kSmall);
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("塔板布置图.dxf")});
}

void SaveFileTest::removes_only_what_a_dead_save_left_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("renamed");
    QTest::addColumn<bool>("removed");
    QTest::newRow("a dead save's") << "dead" << QString() << true;
    QTest::newRow("a save's that still runs") << "held" << QString() << false;
    QTest::newRow("written a moment ago") << "fresh" << QString() << false;
    QTest::newRow("another user's") << "foreign" << QString() << false;
    QTest::newRow("a folder") << "folder" << QString() << false;
    QTest::newRow("a name of the user's own") << "dead" << ".tesmorak-notes.part" << false;
    QTest::newRow("a name of the user's own, longer") << "dead" << "LEFT.bak" << false;
    // At the very name a save's temporary takes, but written by the user, or read since.
    QTest::newRow("a file of the user's at that name") << "user's" << QString() << false;
    QTest::newRow("a dead save's, read since") << "read" << QString() << false;
}

// What a killed save of the file left, made into each kind of entry; the next save of that file,
// on a file system without unnamed temporaries, removes only what is dead.
void SaveFileTest::removes_only_what_a_dead_save_left()
{
    QFETCH(QString, kind);
    QFETCH(QString, renamed);
    QFETCH(bool, removed);
    if (!save_targets::kCanRefuseUnnamedFiles)
        QSKIP("no way here to make a file system refuse unnamed files");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("报告.docx"));
    const auto named = [] {
        if (!save_targets::refuse_unnamed_files())
            ::_exit(4);
    };
    const QString killed = save_targets::run_in_child(QStringLiteral("killed"), file, named);
    QVERIFY2(killed.contains(QStringLiteral("ended by a signal")), qPrintable(killed));
    QStringList left = entries(dir.path());
    QCOMPARE(left.size(), 1);
    QString other = dir.filePath(left.first());
    if (!renamed.isEmpty()) {
        const QString to = dir.filePath(QString(renamed).replace(QStringLiteral("LEFT"), left.first()));
        QVERIFY(QFile::rename(other, to));
        other = to;
    }
    const QByteArray at = QFile::encodeName(other);
    QFile held(other);
    if (kind == QLatin1String("folder")) {
        QVERIFY(QFile::remove(other));
        QVERIFY(QDir().mkdir(other));
    }
    if (kind == QLatin1String("held")) {
        QVERIFY(held.open(QIODevice::ReadOnly));
        QCOMPARE(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);
    }
    if (kind == QLatin1String("foreign")) {
        const auto nobody = save_targets::nobody();
        if (::geteuid() != 0 || !nobody)
            QSKIP("needs root and the user \"nobody\"");
        QCOMPARE(::chown(at.constData(), nobody->first, nobody->second), 0);
    }
    if (kind == QLatin1String("user's")) {
        QVERIFY(QFile::remove(other));
        QFile mine(other);
        QVERIFY(mine.open(QIODevice::WriteOnly));
        QCOMPARE(mine.write("notes of the user's"), qint64(19));
    }
    if (kind == QLatin1String("read")) {
        // As a reader's look moves the access time on, on a file system mounted without it too.
        const timespec looked[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
        QCOMPARE(::utimensat(AT_FDCWD, at.constData(), looked, 0), 0);
    }
    if (kind != QLatin1String("fresh")) {
        const timespec old[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 600, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, at.constData(), old, 0), 0);
    }
    QCOMPARE(save_targets::run_in_child(QStringLiteral("bytes"), file, named), QStringLiteral("saved"));
    QCOMPARE(QFileInfo::exists(other), !removed);
    QCOMPARE(content(file), kSmall);
    // The save's own temporary is gone too.
    QCOMPARE(entries(dir.path()).size(), removed ? 1 : 2);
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

namespace {

QString access_list_of(const QString& path)
{
    const std::optional<QString> shown = save_targets::run_tool(
        QStringLiteral("getfacl"), {QStringLiteral("-c"), QStringLiteral("-n"), QStringLiteral("-E"), path});
    return shown ? *shown : QStringLiteral("<getfacl failed>");
}

bool set_access_list(const QString& path, const QString& entries, bool defaults = false)
{
    QStringList arguments{QStringLiteral("-m"), entries, path};
    if (defaults)
        arguments.prepend(QStringLiteral("-d"));
    return save_targets::run_tool(QStringLiteral("setfacl"), arguments).has_value();
}

// A child whose file system refuses to set or remove extended attributes, access lists among
// them (as one that keeps none does). Runs between fork and exec.
bool refuse_attribute_writes()
{
    return refused_calls::refuse({SYS_fsetxattr, SYS_fremovexattr}, EOPNOTSUPP);
}

// Takes a file attribute away again however the test ends, so the folder can be removed.
struct AttributeGiven {
    QString path, letter;
    bool given = false;
    AttributeGiven(QString p, QString l) : path(std::move(p)), letter(std::move(l))
    {
        given = save_targets::set_file_attribute(path, letter, true);
    }
    ~AttributeGiven()
    {
        if (given)
            save_targets::set_file_attribute(path, letter, false);
    }
};

} // namespace

void SaveFileTest::keeps_its_access_list_data()
{
    QTest::addColumn<QString>("folder_defaults");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("entries");
    QTest::addColumn<QString>("case_");
    QTest::addColumn<QString>("expected");   // empty: the old file's list
    QTest::addColumn<bool>("named_temporaries");
    const QString defaults = QStringLiteral("u:65534:rw,g::rw,o::r");
    for (const bool named : {false, true}) {
        const QString how = named ? QStringLiteral(", named temporaries") : QString();
        const auto row = [&](const char* name) -> QTestData& { return QTest::newRow(qPrintable(QString::fromUtf8(name) + how)); };
        // A private drawing that one more user may read: its mask is r, its group has nothing.
        row("one more reader") << QString() << 0600 << "u:65534:r" << "" << QString() << named;
        row("one more writer") << QString() << 0600 << "u:65534:rw" << "" << QString() << named;
        // The folder would give a new file its own entries: a replaced one keeps the old file's.
        row("a plain file in a folder with defaults") << defaults << 0640 << "" << "" << QString() << named;
        row("a list of its own in a folder with defaults") << defaults << 0600 << "u:65534:r" << "" << QString() << named;
        // Saved by a user outside the file's group: the list's group entry now speaks for the
        // saver's group, which gets no more than everyone had.
        row("not in its group") << QString() << 0664 << "u:1:rw" << "outsider"
                                << "user::rw-\nuser:1:rw-\ngroup::r--\nmask::rw-\nother::r--\n\n" << named;
        // Where no list can be set, the users it names lose their access and the group keeps
        // only its own: never what the mask gave.
        row("no list can be set") << QString() << 0600 << "u:65534:r" << "refused"
                                  << "user::rw-\ngroup::---\nother::---\n\n" << named;
        // Where the folder's entries cannot be taken away, an empty mask shuts them out.
        row("the folder's list cannot be taken away") << defaults << 0640 << "" << "refused"
                                                      << "user::rw-\nuser:65534:rw-\ngroup::rw-\nmask::---\nother::---\n\n"
                                                      << named;
    }
}

// The old file's access list and attributes are the new file's, from its first byte on, and
// nobody gains access where they cannot be kept.
void SaveFileTest::keeps_its_access_list()
{
    QFETCH(QString, folder_defaults);
    QFETCH(int, mode);
    QFETCH(QString, entries);
    QFETCH(QString, case_);
    QFETCH(QString, expected);
    QFETCH(bool, named_temporaries);
    if ((named_temporaries || case_ == QLatin1String("refused")) && !save_targets::kCanRefuseUnnamedFiles)
        QSKIP("no way here to make a file system refuse unnamed files or attributes");
    if (!save_targets::run_tool(QStringLiteral("getfacl"), {QStringLiteral("--version")}))
        QSKIP("needs getfacl and setfacl (package acl)");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("工艺条件图.dxf"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kOld);
    }
    const QByteArray at = QFile::encodeName(file);
    std::function<void()> saver;
    if (case_ == QLatin1String("outsider")) {
        const auto nobody = save_targets::nobody();
        const gid_t users = group_id("users");
        if (::geteuid() != 0 || !nobody || users == gid_t(-1) || users == nobody->second)
            QSKIP("needs root, the user \"nobody\" and the group \"users\"");
        QCOMPARE(::chown(at.constData(), nobody->first, users), 0);
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
        saver = save_targets::become(nobody->first, nobody->second);
    }
    QCOMPARE(::chmod(at.constData(), mode_t(mode)), 0);
    if (!entries.isEmpty() && !set_access_list(file, entries))
        QSKIP("the file system here keeps no access lists");
    const QByteArray origin = "https://example.org/tray.dxf";
    if (::setxattr(at.constData(), "user.xdg.origin.url", origin.constData(), size_t(origin.size()), 0) != 0)
        QSKIP("the file system here keeps no attributes of the user's");
    if (!folder_defaults.isEmpty())
        QVERIFY(set_access_list(dir.path(), folder_defaults, true));
    const QString before = access_list_of(file);
    const auto attributes = save_targets::extended_attributes(file);
    if (expected.isEmpty())
        expected = before;

    const bool refused = case_ == QLatin1String("refused");
    const QString said = saver || named_temporaries || refused
                             ? save_targets::run_in_child(QStringLiteral("access watched"), file,
                                                          [saver, named_temporaries, refused] {
                                                              if (saver)
                                                                  saver();
                                                              if (named_temporaries && !save_targets::refuse_unnamed_files())
                                                                  ::_exit(4);
                                                              if (refused && !refuse_attribute_writes())
                                                                  ::_exit(5);
                                                          })
                             : save_targets::roads().at(QStringLiteral("access watched"))(file);
    QCOMPARE(said, QStringLiteral("saved\n[during]\n") + expected);
    QCOMPARE(access_list_of(file), expected);
    if (expected == before)
        QCOMPARE(save_targets::extended_attributes(file), attributes);
    if (!refused)
        QCOMPARE(save_targets::extended_attributes(file).value("user.xdg.origin.url"), origin);
    QCOMPARE(content(file), kLarge + kSmall);
    QCOMPARE(::entries(dir.path()), QStringList{QStringLiteral("工艺条件图.dxf")});
}

void SaveFileTest::refuses_what_an_attribute_forbids_data()
{
    QTest::addColumn<QString>("on");   // "folder" or "file"
    QTest::addColumn<QString>("letter");
    QTest::addColumn<bool>("over_old");
    QTest::addColumn<bool>("named_temporaries");
    QTest::addColumn<QString>("cause");   // empty: saved
    const QString append_only_folder = QStringLiteral("保存位置的文件夹设置了“只能追加”属性（chattr +a），不能替换其中的文件：");
    const QString immutable_folder = QStringLiteral("保存位置的文件夹设置了“不可更改”属性（chattr +i），不能在其中保存文件：");
    for (const bool named : {false, true}) {
        const QString how = named ? QStringLiteral(", named temporaries") : QString();
        const auto row = [&](const char* name) -> QTestData& { return QTest::newRow(qPrintable(QString::fromUtf8(name) + how)); };
        row("over a file in an append-only folder") << "folder" << "a" << true << named << append_only_folder;
        // A new name is all such a folder takes: the file is linked in complete under it, where
        // the file system makes unnamed files.
        row("a new file in an append-only folder") << "folder" << "a" << false << named
                                                   << (named ? append_only_folder : QString());
        row("over a file in an immutable folder") << "folder" << "i" << true << named << immutable_folder;
        row("a new file in an immutable folder") << "folder" << "i" << false << named << immutable_folder;
        row("over an append-only file") << "file" << "a" << true << named
                                        << QStringLiteral("文件设置了“只能追加”属性（chattr +a），不能被替换：");
        row("over an immutable file") << "file" << "i" << true << named
                                      << QStringLiteral("文件设置了“不可更改”属性（chattr +i），不能被替换：");
    }
}

// An attribute that not even root's permissions override: the cause names it, the old file stays,
// and nothing is left beside it (a folder that gives up no name would keep a temporary for ever).
void SaveFileTest::refuses_what_an_attribute_forbids()
{
    QFETCH(QString, on);
    QFETCH(QString, letter);
    QFETCH(bool, over_old);
    QFETCH(bool, named_temporaries);
    QFETCH(QString, cause);
    if (named_temporaries && !save_targets::kCanRefuseUnnamedFiles)
        QSKIP("no way here to make a file system refuse unnamed files");
    if (::geteuid() != 0)
        QSKIP("needs root, who alone may give file attributes");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("塔板布置图.dxf"));
    if (over_old) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kOld);
    }
    const AttributeGiven given(on == QLatin1String("folder") ? dir.path() : file, letter);
    if (!given.given)
        QSKIP("the file system here takes no file attributes (chattr)");
    const QString said = save_as(QStringLiteral("stream"), file, {}, named_temporaries);
    QCOMPARE(said, cause.isEmpty() ? QStringLiteral("saved") : cause + file);
    QCOMPARE(content(file), cause.isEmpty() ? kLarge : over_old ? kOld : QByteArray("<none>"));
    QCOMPARE(entries(dir.path()), over_old || cause.isEmpty() ? QStringList{QStringLiteral("塔板布置图.dxf")} : QStringList{});
}

void SaveFileTest::does_not_read_its_folder_data()
{
    QTest::addColumn<bool>("over_old");
    QTest::addColumn<bool>("killed_before");
    QTest::addColumn<bool>("named_temporaries");
    QTest::newRow("a new file") << false << false << false;
    QTest::newRow("over a file") << true << false << false;
    QTest::newRow("a new file, named temporaries") << false << false << true;
    QTest::newRow("over a file, named temporaries") << true << false << true;
    // What a killed save of the file left is still found, by its few names.
    QTest::newRow("after a killed save, named temporaries") << true << true << true;
}

// In a folder of many files a save costs what it costs in an empty one: nothing lists the folder
// (the system says when a folder is read).
void SaveFileTest::does_not_read_its_folder()
{
    QFETCH(bool, over_old);
    QFETCH(bool, killed_before);
    QFETCH(bool, named_temporaries);
    if (named_temporaries && !save_targets::kCanRefuseUnnamedFiles)
        QSKIP("no way here to make a file system refuse unnamed files");
    QTemporaryDir dir;
    for (int i = 0; i < 2000; ++i) {
        QFile f(dir.filePath(QStringLiteral("drawing-%1.dxf").arg(i)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QString file = dir.filePath(QStringLiteral("阶梯图.png"));
    if (over_old) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kOld);
    }
    const auto named = [] {
        if (!save_targets::refuse_unnamed_files())
            ::_exit(4);
    };
    if (killed_before) {
        const QString said = save_targets::run_in_child(QStringLiteral("killed"), file, named);
        QVERIFY2(said.contains(QStringLiteral("ended by a signal")), qPrintable(said));
        QCOMPARE(entries(dir.path()).size(), 2002);
        for (const QString& name : entries(dir.path()))
            if (name.startsWith(QLatin1Char('.'))) {
                const timespec old[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 600, 0}};
                QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(dir.filePath(name)).constData(), old, 0), 0);
            }
    }
    const core::Descriptor watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    QVERIFY(watch.get() >= 0);
    QVERIFY(::inotify_add_watch(watch.get(), QFile::encodeName(dir.path()).constData(), IN_ACCESS | IN_ONLYDIR) >= 0);
    const QString said = named_temporaries ? save_targets::run_in_child(QStringLiteral("bytes"), file, named)
                                           : save_targets::roads().at(QStringLiteral("bytes"))(file);
    QCOMPARE(said, QStringLiteral("saved"));
    int listings = 0;
    alignas(inotify_event) char events[64 * 1024];
    for (ssize_t n; (n = ::read(watch.get(), events, sizeof events)) > 0;)
        for (char* at = events; at < events + n; at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(at)->len)
            if ((reinterpret_cast<inotify_event*>(at)->mask & IN_ACCESS) && reinterpret_cast<inotify_event*>(at)->len == 0)
                ++listings;   // the folder itself, not a file in it
    QCOMPARE(listings, 0);
    QCOMPARE(content(file), kSmall);
    QCOMPARE(entries(dir.path()).size(), 2001);
}

void SaveFileTest::names_the_folder_a_link_leads_to_data()
{
    QTest::addColumn<QString>("link_to");   // below the test's folder
    QTest::addColumn<QString>("cause");     // "@" stands for the test's folder, "LINK" for the link
    QTest::newRow("into a missing folder") << "gone/塔.dxf" << "保存位置的文件夹不存在：@/gone（符号链接 LINK 指向这里）";
    QTest::newRow("into a folder below a missing one") << "gone/deeper/塔.dxf"
                                                       << "保存位置的文件夹不存在：@/gone/deeper（符号链接 LINK 指向这里）";
    QTest::newRow("through a link into a missing folder") << "second"
                                                          << "保存位置的文件夹不存在：@/gone（符号链接 LINK 指向这里）";
    QTest::newRow("into a file") << "notes.txt/塔.dxf" << "保存位置不是文件夹：@/notes.txt";
}

// A link that names no file yet is saved through; where the file cannot be made, the cause is
// about the place the link names.
void SaveFileTest::names_the_folder_a_link_leads_to()
{
    QFETCH(QString, link_to);
    QFETCH(QString, cause);
    QTemporaryDir dir;
    {
        QFile notes(dir.filePath(QStringLiteral("notes.txt")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
    }
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone/塔.dxf")), dir.filePath(QStringLiteral("second"))));
    const QString link = dir.filePath(QStringLiteral("工艺条件图.dxf"));
    QVERIFY(QFile::link(dir.filePath(link_to), link));
    const QStringList before = entries(dir.path());
    QCOMPARE(said_by([&] { core::save_file(link, kSmall); }),
             QString(cause).replace(QLatin1Char('@'), dir.path()).replace(QStringLiteral("LINK"), link));
    QCOMPARE(entries(dir.path()), before);
}

SAVE_TARGETS_MAIN(SaveFileTest)
#include "test_save_file.moc"
