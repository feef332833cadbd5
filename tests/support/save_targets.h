#pragma once
// Places where a save must fail, built for one test row: a full file system, a file-size limit, a
// read-only place, a folder in the file's way, a missing folder, a named pipe, a device or a link
// loop at the file's place and a folder whose path is longer than the system takes. An old file
// stands where one can; the road under test must leave it as it was, leave no temporary file, and
// name the cause given here.
//
// A tmpfs needs root that may mount: a test binary made with SAVE_TARGETS_MAIN enters a mount
// namespace of its own first, so whatever it mounts goes with it. The file-size row runs the road
// in a child of the test binary with RLIMIT_FSIZE set and SIGXFSZ ignored, so a write falls short
// for anyone. The permission rows write into a folder that is not the user's and over a file the
// user may not write: run as root, the road runs in a child that has become the user "nobody". A
// row that this machine cannot build is skipped with its reason.

#include "core/logging.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstddef>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <grp.h>
#include <map>
#include <optional>
#include <pwd.h>
#include <vector>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace save_targets {

enum class Target {
    FullDisk,
    SizeLimit,
    ReadOnly,
    NoPermission,
    ReadOnlyFile,
    FolderInTheWay,
    MissingFolder,
    NamedPipe,
    Device,
    LinkLoop,
    LongFolderPath,
    AppendOnlyFolder,
    LinkIntoMissingFolder
};

// The file-size limit of the child: below anything a road writes.
inline constexpr rlim_t kSizeLimit = 4;

inline bool& own_mounts()
{
    static bool own = false;
    return own;
}

// Called first in main, while the process has one thread. A namespace whose mounts would still
// reach the machine's is not used.
inline void enter_private_mounts()
{
    if (::geteuid() != 0 || qEnvironmentVariableIsSet("TESMORAK_SAVE_ROAD"))
        return;
    if (::unshare(CLONE_NEWNS) != 0)
        return;
    own_mounts() = ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Every place, with the name of its row.
inline const std::vector<std::pair<QString, Target>>& places()
{
    static const std::vector<std::pair<QString, Target>> all = {
        {QStringLiteral("full file system"), Target::FullDisk},
        {QStringLiteral("file size limit"), Target::SizeLimit},
        {QStringLiteral("read-only place"), Target::ReadOnly},
        {QStringLiteral("no permission"), Target::NoPermission},
        {QStringLiteral("read-only file"), Target::ReadOnlyFile},
        {QStringLiteral("folder in the way"), Target::FolderInTheWay},
        {QStringLiteral("missing folder"), Target::MissingFolder},
        {QStringLiteral("named pipe"), Target::NamedPipe},
        {QStringLiteral("device"), Target::Device},
        {QStringLiteral("link loop"), Target::LinkLoop},
        {QStringLiteral("folder path too long"), Target::LongFolderPath},
        {QStringLiteral("append-only folder"), Target::AppendOnlyFolder},
        {QStringLiteral("link into a missing folder"), Target::LinkIntoMissingFolder}};
    return all;
}

// Adds the columns "road" and "target" and one row per road and place.
inline void add_rows(const QStringList& road_names)
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<int>("target");
    for (const QString& road : road_names)
        for (const auto& [name, target] : places())
            QTest::newRow(qPrintable(road + QStringLiteral(", ") + name)) << road << int(target);
}

// The roads a test offers, by name, so the child of the file-size row can run them too.
using Road = std::function<QString(const QString& path)>;
inline std::map<QString, Road>& roads()
{
    static std::map<QString, Road> all;
    return all;
}
struct OfferRoad {
    OfferRoad(const QString& name, Road road) { roads()[name] = std::move(road); }
};

inline bool is_child() { return qEnvironmentVariableIsSet("TESMORAK_SAVE_ROAD"); }

inline int child_main()
{
    const QString name = qEnvironmentVariable("TESMORAK_SAVE_ROAD");
    const auto road = roads().find(name);
    if (road == roads().end()) {
        fprintf(stderr, "no road named %s\n", qPrintable(name));
        return 2;
    }
    QString said;
    try {
        said = road->second(qEnvironmentVariable("TESMORAK_SAVE_PATH"));
    } catch (const std::exception& e) {
        said = QStringLiteral("exception: ") + QString::fromUtf8(e.what());
    }
    const QByteArray out = said.toUtf8();
    fwrite(out.constData(), 1, size_t(out.size()), stdout);   // a pipe: no file-size limit
    fflush(stdout);
    return 0;
}

// Whether refuse_unnamed_files() can work on this machine.
inline constexpr bool kCanRefuseUnnamedFiles =
#if defined(__x86_64__)
    true;
#else
    false;
#endif

// Makes the child's file system refuse unnamed temporary files (O_TMPFILE), as some file systems
// do: the road must then take a named one. Runs in the child between fork and exec.
inline bool refuse_unnamed_files()
{
    if (!kCanRefuseUnnamedFiles)
        return false;
    constexpr unsigned tmpfile_flag = 020000000;   // __O_TMPFILE
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_open, 3, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),   // openat's flags
        BPF_JUMP(BPF_JMP | BPF_JA, 1, 0, 0),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1])),   // open's flags
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, tmpfile_flag, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Runs the offered road `name` at `path` in a child of this test binary; `setup` runs in the child
// before the binary starts again (limits, another user, a file system's refusals). Answers what
// the road said, or why the child did not say it.
inline QString run_in_child(const QString& name, const QString& path, std::function<void()> setup,
                            const QString& work_dir = QString())
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TESMORAK_SAVE_ROAD"), name);
    env.insert(QStringLiteral("TESMORAK_SAVE_PATH"), path);
    if (!work_dir.isEmpty()) {
        env.insert(QStringLiteral("HOME"), QDir::tempPath());
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        child.setWorkingDirectory(work_dir);
    }
    child.setProcessEnvironment(env);
    child.setChildProcessModifier(std::move(setup));
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return QStringLiteral("child failed (%1, %2): %3")
            .arg(child.exitStatus() == QProcess::NormalExit ? QStringLiteral("exit status") : QStringLiteral("ended by a signal"))
            .arg(child.exitCode())
            .arg(QString::fromUtf8(child.readAllStandardError()));
    // The child's log went to its standard error (LogCapture).
    QString answer = QString::fromUtf8(child.readAllStandardOutput());
    if (answer.contains(QStringLiteral("\n[log]\n")))
        answer += QString::fromUtf8(child.readAllStandardError());
    return answer;
}

// A child that becomes `user` with only `groups` beside its own group.
inline std::function<void()> become(uid_t user, gid_t group, std::vector<gid_t> groups = {})
{
    return [user, group, groups] {
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0)
            ::_exit(3);
    };
}

// The user and group ids of "nobody", when there is one.
inline std::optional<std::pair<uid_t, gid_t>> nobody()
{
    const passwd* user = ::getpwnam("nobody");
    if (!user)
        return std::nullopt;
    return std::pair<uid_t, gid_t>{user->pw_uid, user->pw_gid};
}

// Every entry below `folder`, hidden ones too, walked by descriptors, so no path is too long for
// it: a regular file's bytes, or what else the entry is (nothing else is read: a pipe would block).
inline void walk(int folder, const QString& prefix, QMap<QString, QByteArray>& seen)
{
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!dir) {
        if (listing >= 0)
            ::close(listing);
        seen.insert(prefix + QStringLiteral("*"), QByteArrayLiteral("<unreadable folder>"));
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QString key = prefix + QFile::decodeName(name);
        struct stat st {};
        if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            seen.insert(key, QByteArrayLiteral("<gone>"));
        } else if (S_ISDIR(st.st_mode)) {
            seen.insert(key, QByteArrayLiteral("<folder>"));
            const int sub = ::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) {
                walk(sub, key + QLatin1Char('/'), seen);
                ::close(sub);
            }
        } else if (S_ISLNK(st.st_mode)) {
            char to[4096];
            const ssize_t n = ::readlinkat(folder, name.constData(), to, sizeof to);
            seen.insert(key, "<link to " + QByteArray(to, n > 0 ? int(n) : 0) + ">");
        } else if (S_ISREG(st.st_mode)) {
            QFile f;
            const int fd = ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            seen.insert(key, fd >= 0 && f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)
                                 ? f.readAll()
                                 : QByteArray("<unreadable>"));
        } else {
            seen.insert(key, "<special " + QByteArray::number(st.st_mode & S_IFMT, 8) + " " +
                                 QByteArray::number(qulonglong(st.st_rdev)) + ">");
        }
    }
    ::closedir(dir);
}

// Removes everything below `folder`, however deep.
inline void remove_below(int folder)
{
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, ".."))
            continue;
        const int sub = ::openat(folder, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub >= 0) {
            remove_below(sub);
            ::close(sub);
            ::unlinkat(folder, entry->d_name, AT_REMOVEDIR);
        } else {
            ::unlinkat(folder, entry->d_name, 0);
        }
    }
    ::closedir(dir);
}

// What a road writes to the log `logger` while this lives. In the child of the file-size row no
// file could take it, so it goes to standard error there, which Place::run adds to the answer.
class LogCapture {
public:
    explicit LogCapture(const QString& logger) : logger_(core::get_logger(logger))
    {
        if (is_child())
            logger_.add_stderr_output();
        else
            logger_.add_file_output(dir_.filePath(QStringLiteral("road.log")));
    }
    ~LogCapture() { logger_.remove_outputs(); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The board's text and the log's, as a road answers them (see said()).
    QString answer(const QString& board) const
    {
        QFile f(dir_.filePath(QStringLiteral("road.log")));
        return board + kLogMark + (f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString());
    }

    static inline const QString kLogMark = QStringLiteral("\n[log]\n");

private:
    core::Logger& logger_;
    QTemporaryDir dir_;
};

// The board's part and the log's part of a road's answer.
struct Said {
    QString board, log;
};
inline Said said(const QString& answer)
{
    const qsizetype at = answer.indexOf(LogCapture::kLogMark);
    if (at < 0)
        return {answer, QString()};
    return {answer.left(at), answer.mid(at + LogCapture::kLogMark.size())};
}

// Runs a tool of the system with `arguments`; answers its output, or nothing where it did not run
// to a good end (or is not installed).
inline std::optional<QString> run_tool(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// Gives or takes a file attribute (chattr's letter, "a" or "i") of `path`; root only.
inline bool set_file_attribute(const QString& path, const QString& letter, bool on)
{
    return run_tool(QStringLiteral("chattr"), {(on ? QStringLiteral("+") : QStringLiteral("-")) + letter, path}).has_value();
}

// Every extended attribute of `path` (its access list among them) with its value, as the system
// gives them.
inline QMap<QByteArray, QByteArray> extended_attributes(const QString& path)
{
    QMap<QByteArray, QByteArray> all;
    const QByteArray at = QFile::encodeName(path);
    QByteArray names(65536, '\0');
    const ssize_t n = ::llistxattr(at.constData(), names.data(), size_t(names.size()));
    for (qsizetype i = 0; n > 0 && i < n; i += qsizetype(std::strlen(names.constData() + i)) + 1) {
        QByteArray value(65536, '\0');
        const ssize_t size = ::lgetxattr(at.constData(), names.constData() + i, value.data(), size_t(value.size()));
        all.insert(QByteArray(names.constData() + i), size >= 0 ? value.left(size) : QByteArray("<unreadable>"));
    }
    return all;
}

class Place {
public:
    // `name`: the file's name; `old`: the content of the file already there (none when empty).
    Place(Target target, const QString& name, const QByteArray& old) : target_(target)
    {
        const QString base = base_.path();
        switch (target) {
        case Target::FullDisk:
            if (!own_mounts()) {
                skipped_ = QStringLiteral("a full file system needs root that may mount a tmpfs here");
                return;
            }
            folder_ = mount_tmpfs(base + QStringLiteral("/disk"));
            if (folder_.isEmpty())
                return;
            put(name, old);
            fill(folder_ + QStringLiteral("/filler"));
            cause_ = QStringLiteral("保存位置的磁盘已满（没有剩余空间）：");
            break;
        case Target::SizeLimit:
            folder_ = base + QStringLiteral("/limited");
            QDir().mkpath(folder_);
            put(name, old);
            cause_ = QStringLiteral("文件太大，超出了系统允许的大小：");
            break;
        case Target::ReadOnly:
            if (own_mounts()) {
                folder_ = mount_tmpfs(base + QStringLiteral("/read-only"));
                if (folder_.isEmpty())
                    return;
                put(name, old);
                if (::mount(nullptr, QFile::encodeName(folder_).constData(), nullptr,
                            MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
                    skipped_ = QStringLiteral("the tmpfs could not be made read-only");
                    return;
                }
                cause_ = QStringLiteral("保存位置是只读的文件系统：");
            } else if (::geteuid() != 0) {
                folder_ = base + QStringLiteral("/locked");
                QDir().mkpath(folder_);
                put(name, old);
                QFile::setPermissions(folder_, QFile::ReadOwner | QFile::ExeOwner);
                locked_ = true;
                cause_ = QStringLiteral("没有在保存位置写入文件的权限：");
            } else {
                skipped_ = QStringLiteral("root that may not mount: no place here is read-only to it");
                return;
            }
            break;
        case Target::NoPermission:
            // A folder of someone else's that all may look into: only the write is refused.
            folder_ = base + QStringLiteral("/not-yours");
            QDir().mkpath(folder_);
            put(name, old);
            if (::geteuid() == 0) {
                if (!nobody()) {
                    skipped_ = QStringLiteral("there is no user \"nobody\" to run the road as");
                    return;
                }
                const QFileDevice::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                      QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                      QFile::ExeOther;
                QFile::setPermissions(base, open);
                QFile::setPermissions(folder_, open);
            } else {
                QFile::setPermissions(folder_, QFile::ReadOwner | QFile::ExeOwner);
                locked_ = true;
            }
            cause_ = QStringLiteral("没有在保存位置写入文件的权限：");
            break;
        case Target::ReadOnlyFile: {
            // The user's own folder, but the old file is kept from writing.
            folder_ = base + QStringLiteral("/kept");
            QDir().mkpath(folder_);
            put(name, old.isEmpty() ? QByteArrayLiteral("kept") : old);
            const QFileDevice::Permissions all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                 QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
            if (::geteuid() == 0) {
                if (!nobody()) {
                    skipped_ = QStringLiteral("there is no user \"nobody\" to run the road as");
                    return;
                }
                QFile::setPermissions(base, all);
                QFile::setPermissions(folder_, all);
            }
            QFile::setPermissions(folder_ + QLatin1Char('/') + name, QFile::ReadOwner | QFile::ReadOther);
            cause_ = QStringLiteral("没有在保存位置写入文件的权限：");
            break;
        }
        case Target::FolderInTheWay:
            folder_ = base;
            QDir(folder_).mkdir(name);
            cause_ = QStringLiteral("保存路径是一个文件夹，不是文件：");
            break;
        case Target::MissingFolder:
            folder_ = base + QStringLiteral("/missing");
            cause_ = QStringLiteral("保存位置的文件夹不存在：") + folder_;
            break;
        case Target::NamedPipe:
            folder_ = base + QStringLiteral("/pipe");
            QDir().mkpath(folder_);
            if (::mkfifo(QFile::encodeName(folder_ + QLatin1Char('/') + name).constData(), 0666) != 0) {
                skipped_ = QStringLiteral("no named pipe could be made");
                return;
            }
            cause_ = QStringLiteral("保存位置不是普通文件（是命名管道）：");
            break;
        case Target::Device: {
            // root gets a device of its own, the one /dev/full is; a user may only name that one,
            // and cannot replace it whatever the road does.
            folder_ = base + QStringLiteral("/device");
            QDir().mkpath(folder_);
            const QByteArray at = QFile::encodeName(folder_ + QLatin1Char('/') + name);
            struct stat full {};
            if (::stat("/dev/full", &full) != 0 || !S_ISCHR(full.st_mode)) {
                skipped_ = QStringLiteral("there is no /dev/full");
                return;
            }
            if (::geteuid() == 0 ? ::mknod(at.constData(), S_IFCHR | 0666, full.st_rdev) != 0
                                 : ::symlink("/dev/full", at.constData()) != 0) {
                skipped_ = QStringLiteral("no device could be put at the file's place");
                return;
            }
            cause_ = QStringLiteral("保存位置不是普通文件（是字符设备）：");
            break;
        }
        case Target::LinkLoop:
            folder_ = base + QStringLiteral("/loop");
            QDir().mkpath(folder_);
            QFile::link(name + QStringLiteral(".other"), folder_ + QLatin1Char('/') + name);
            QFile::link(name, folder_ + QLatin1Char('/') + name + QStringLiteral(".other"));
            cause_ = QStringLiteral("保存路径中的符号链接过多：");
            break;
        case Target::LongFolderPath: {
            // An existing folder, one name below the other, each one the system takes.
            folder_ = base + QStringLiteral("/long");
            QDir().mkpath(folder_);
            const QByteArray part(200, 'd');
            int at = ::open(QFile::encodeName(folder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            while (at >= 0 && QFile::encodeName(folder_).size() <= PATH_MAX) {
                ::mkdirat(at, part.constData(), 0755);
                const int next = ::openat(at, part.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                ::close(at);
                at = next;
                folder_ += QLatin1Char('/') + QString::fromLatin1(part);
            }
            if (at < 0) {
                skipped_ = QStringLiteral("the long folder could not be made");
                return;
            }
            ::close(at);
            cause_ = QStringLiteral("文件名或路径太长：");
            break;
        }
        case Target::AppendOnlyFolder:
            // Names may be added to it, none taken away: no file in it can be replaced, root's
            // neither.
            folder_ = base + QStringLiteral("/append-only");
            QDir().mkpath(folder_);
            put(name, old);
            if (::geteuid() != 0 || !set_file_attribute(folder_, QStringLiteral("a"), true)) {
                skipped_ = QStringLiteral("needs root and a file system with chattr +a");
                return;
            }
            append_only_ = true;
            cause_ = QStringLiteral("保存位置的文件夹设置了“只能追加”属性（chattr +a），不能替换其中的文件：");
            break;
        case Target::LinkIntoMissingFolder:
            // The link is there; the folder it names is not.
            folder_ = base + QStringLiteral("/links");
            QDir().mkpath(folder_);
            QFile::link(base + QStringLiteral("/gone/") + name, folder_ + QLatin1Char('/') + name);
            cause_ = QStringLiteral("保存位置的文件夹不存在：") + base + QStringLiteral("/gone（符号链接 ") + folder_ +
                     QLatin1Char('/') + name + QStringLiteral(" 指向这里）");
            break;
        }
        path_ = folder_ + QLatin1Char('/') + name;
        if (target != Target::MissingFolder && target != Target::LinkIntoMissingFolder)
            cause_ += path_;
        before_ = snapshot();
    }

    ~Place()
    {
        if (target_ == Target::LongFolderPath) {   // too deep for QTemporaryDir
            const int base = ::open(QFile::encodeName(base_.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (base >= 0) {
                remove_below(base);
                ::close(base);
            }
        }
        if (locked_)
            QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (append_only_)
            set_file_attribute(folder_, QStringLiteral("a"), false);
        if (!mount_.isEmpty() && ::umount2(QFile::encodeName(mount_).constData(), 0) != 0)
            ::umount2(QFile::encodeName(mount_).constData(), MNT_DETACH);
    }

    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

    // Why this row cannot be built on this machine, or empty.
    QString skipped() const { return skipped_; }
    QString path() const { return path_; }
    // The cause the user must be told, with the place it names.
    QString cause() const { return cause_; }

    // What differs from before the road ran (an old file changed, a file left behind), or empty.
    QString changes() const
    {
        const QMap<QString, QByteArray> now = snapshot();
        QStringList found;
        for (auto it = now.cbegin(); it != now.cend(); ++it)
            if (!before_.contains(it.key()))
                found << QStringLiteral("left behind: ") + it.key();
            else if (before_.value(it.key()) != it.value())
                found << QStringLiteral("changed: ") + it.key();
        for (auto it = before_.cbegin(); it != before_.cend(); ++it)
            if (!now.contains(it.key()))
                found << QStringLiteral("gone: ") + it.key();
        return found.join(QStringLiteral("; "));
    }

    // Runs the offered road `name` at path(): here, or in a child of this test binary, under the
    // limit for the file-size row, as "nobody" for root's permission rows. Answers what the road
    // said.
    QString run(const QString& name) const
    {
        const bool as_nobody = (target_ == Target::NoPermission || target_ == Target::ReadOnlyFile) && ::geteuid() == 0;
        if (target_ != Target::SizeLimit && !as_nobody)
            return roads().at(name)(path_);
        if (as_nobody) {
            const std::pair<uid_t, gid_t> user = *nobody();
            // A working folder of its own that it may write (a tab keeps its log there).
            QFile::setPermissions(work_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                    QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
            return run_in_child(name, path_, become(user.first, user.second), work_.path());
        }
        // As the program runs: nothing in the child ignores SIGXFSZ, whatever this process does.
        return run_in_child(name, path_, [] {
            const rlimit limit{kSizeLimit, kSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_DFL);
        });
    }

private:
    QString mount_tmpfs(const QString& at)
    {
        QDir().mkpath(at);
        if (::mount("tmpfs", QFile::encodeName(at).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    "size=64k,mode=0755") != 0) {
            skipped_ = QStringLiteral("a tmpfs could not be mounted");
            return {};
        }
        mount_ = at;
        return at;
    }

    void put(const QString& name, const QByteArray& content)
    {
        if (content.isEmpty())
            return;
        QFile f(folder_ + QLatin1Char('/') + name);
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size() || !f.flush())
            skipped_ = QStringLiteral("the old file could not be written");
    }

    // Every byte the file system will still take, so the next write finds no room.
    static void fill(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray block(4096, 'f');
        while (f.write(block) == block.size()) {
        }
        for (int i = 0; i < 4096 && f.write("f", 1) == 1; ++i) {
        }
    }

    // Every entry below the test's folder (see walk()).
    QMap<QString, QByteArray> snapshot() const
    {
        QMap<QString, QByteArray> seen;
        const int base = ::open(QFile::encodeName(base_.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (base >= 0) {
            walk(base, QString(), seen);
            ::close(base);
        }
        return seen;
    }

    Target target_;
    QTemporaryDir base_, work_;
    QString folder_, path_, cause_, skipped_, mount_;
    bool locked_ = false, append_only_ = false;
    QMap<QString, QByteArray> before_;
};

// Places where a save must succeed and keep what the old file had: a name close to the file
// system's limit, a private file (its mode from the first byte on), a user's file saved by root
// (owner and group). The road under test must replace the file whole and leave nothing beside it.
// A file with an access list (one more user may read it) and an attribute of the user's, and a
// plain file in a folder whose default access list would give others more.
enum class Keep { LongName, PrivateFile, UsersFile, AccessList, FolderDefaults };

inline const std::vector<std::pair<QString, Keep>>& kept_places()
{
    static const std::vector<std::pair<QString, Keep>> all = {
        {QStringLiteral("a name of 244 bytes or more"), Keep::LongName},
        {QStringLiteral("over a private file"), Keep::PrivateFile},
        {QStringLiteral("over a user's file, as root"), Keep::UsersFile},
        {QStringLiteral("over a file with an access list"), Keep::AccessList},
        {QStringLiteral("in a folder with a default access list"), Keep::FolderDefaults}};
    return all;
}

// Adds the columns "road" and "keep" and one row per road and place.
inline void add_kept_rows(const QStringList& road_names)
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<int>("keep");
    for (const QString& road : road_names)
        for (const auto& [name, keep] : kept_places())
            QTest::newRow(qPrintable(road + QStringLiteral(", ") + name)) << road << int(keep);
}

class Kept {
public:
    // `name`: the file's usual name; `old`: the content of the file already there.
    Kept(Keep keep, const QString& name, const QByteArray& old) : old_(old)
    {
        name_ = keep == Keep::LongName ? QString(80, QChar(u'塔')) + QLatin1Char('.') + QFileInfo(name).suffix() : name;
        path_ = dir_.filePath(name_);
        QFile f(path_);
        if (!f.open(QIODevice::WriteOnly) || f.write(old) != old.size() || !f.flush()) {
            skipped_ = QStringLiteral("the old file could not be written");
            return;
        }
        f.close();
        const QByteArray at = QFile::encodeName(path_);
        if (keep == Keep::PrivateFile && ::chmod(at.constData(), 0600) != 0)
            skipped_ = QStringLiteral("the old file could not be made private");
        if (keep == Keep::UsersFile) {
            const auto user = nobody();
            if (::geteuid() != 0 || !user) {
                skipped_ = QStringLiteral("needs root and the user \"nobody\"");
                return;
            }
            if (::chown(at.constData(), user->first, user->second) != 0 || ::chmod(at.constData(), 0640) != 0)
                skipped_ = QStringLiteral("the old file could not be given to \"nobody\"");
        }
        if (keep == Keep::AccessList) {
            // Private but for one more reader, who alone makes the mask r: the group has nothing.
            const QByteArray origin = "https://example.org/column.dxf";
            if (::chmod(at.constData(), 0600) != 0 ||
                !run_tool(QStringLiteral("setfacl"), {QStringLiteral("-m"), QStringLiteral("u:65534:r"), path_}) ||
                ::setxattr(at.constData(), "user.xdg.origin.url", origin.constData(), size_t(origin.size()), 0) != 0)
                skipped_ = QStringLiteral("needs setfacl and a file system with access lists and user attributes");
        }
        if (keep == Keep::FolderDefaults) {
            if (::chmod(at.constData(), 0640) != 0 ||
                !run_tool(QStringLiteral("setfacl"), {QStringLiteral("-d"), QStringLiteral("-m"),
                                                      QStringLiteral("u:65534:rw,g::rw,o::r"), dir_.path()}))
                skipped_ = QStringLiteral("needs setfacl and a file system with access lists");
        }
        ::lstat(at.constData(), &before_);
        attributes_ = extended_attributes(path_);
    }

    Kept(const Kept&) = delete;
    Kept& operator=(const Kept&) = delete;

    QString skipped() const { return skipped_; }
    QString path() const { return path_; }
    QString run(const QString& road) const { return roads().at(road)(path_); }

    // What is not as it must be after the save (the old content, another mode, owner or group, a
    // file left beside it), or empty. `also_written`: names the road writes beside it by design.
    QString changes(const QStringList& also_written = {}) const
    {
        QStringList found;
        QFile f(path_);
        if (!f.open(QIODevice::ReadOnly))
            found << QStringLiteral("no file");
        else if (f.readAll() == old_)
            found << QStringLiteral("not replaced");
        struct stat now {};
        ::lstat(QFile::encodeName(path_).constData(), &now);
        if ((now.st_mode & 07777) != (before_.st_mode & 07777))
            found << QStringLiteral("mode %1 for %2").arg(now.st_mode & 07777, 0, 8).arg(before_.st_mode & 07777, 0, 8);
        if (now.st_uid != before_.st_uid || now.st_gid != before_.st_gid)
            found << QStringLiteral("owner %1:%2 for %3:%4").arg(now.st_uid).arg(now.st_gid).arg(before_.st_uid).arg(before_.st_gid);
        if (extended_attributes(path_) != attributes_)
            found << QStringLiteral("extended attributes changed (now %1; before %2)")
                         .arg(QString::fromLatin1(extended_attributes(path_).keys().join(' ')),
                              QString::fromLatin1(attributes_.keys().join(' ')));
        for (const QString& entry : QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            if (entry != name_ && !also_written.contains(entry))
                found << QStringLiteral("left beside: ") + entry;
        return found.join(QStringLiteral("; "));
    }

private:
    QTemporaryDir dir_;
    QString name_, path_, skipped_;
    QByteArray old_;
    struct stat before_ {};
    QMap<QByteArray, QByteArray> attributes_;
};

} // namespace save_targets

// main of a test binary with save targets: its own mounts, and the child of the file-size row.
#define SAVE_TARGETS_MAIN(TestObject)                                                              \
    int main(int argc, char* argv[])                                                               \
    {                                                                                              \
        save_targets::enter_private_mounts();                                                      \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                         \
        QTEST_MAIN_SETUP()                                                                         \
        if (save_targets::is_child())                                                              \
            return save_targets::child_main();                                                     \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
