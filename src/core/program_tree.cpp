#include "core/program_tree.h"

#include "core/descriptor.h"
#include "core/folder_at.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "core/logging.h"
#include "core/save_path.h"

namespace core {

namespace {

// Left by the versions that copied the installed resources into the per-user tree: their
// fingerprint, then the files copied.
const QString kOldStamp = QStringLiteral(".installed-resources");

// What the user writes: never linked, replaced or removed.
bool is_users_own(const QString& relative)
{
    return relative == QLatin1String("Log") || relative.startsWith(QLatin1String("Log/")) ||
           relative == QLatin1String("LICENSE/agreement_accepted.txt");
}

// The agreement marker is written beside the EULA: that folder is a real one in the per-user tree
// (a link would send the marker into the installed, read-only tree) with its files linked.
bool is_written_into(const QString& relative)
{
    return relative == QLatin1String("LICENSE");
}

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// The cause of the system call that just failed, in the user's words.
QString cause_now()
{
    return system_cause(errno);
}

[[noreturn]] void fail(const QString& text)
{
    throw std::runtime_error(text.toStdString());
}

std::vector<TreeNote>& pending_notes()
{
    static std::vector<TreeNote> notes;
    return notes;
}

void note(Level level, const QString& text)
{
    pending_notes().push_back({level, text});
}

// A folder of the per-user tree, held open: everything below it is reached from its descriptor
// one name at a time, so no link on the way can lead out of the tree.
struct Folder {
    int fd;
    QString path;     // for messages
    QString relative; // from the tree's root, empty for the root
};

QString joined(const QString& relative, const QString& name)
{
    return relative.isEmpty() ? name : relative + QLatin1Char('/') + name;
}

QString link_text_at(int dir_fd, const QString& name)
{
    return QFile::decodeName(core::link_text_at(dir_fd, native(name)).value_or(QByteArray()));
}

// A link as this program makes them: to the same name in an installed tree, by its absolute
// path; that tree is complete, or gone with the installation it belonged to.
bool is_programs_link(const QString& text, const QString& relative, const QString& installed)
{
    if (text == installed + QLatin1Char('/') + relative)
        return true;
    const QString tail = QLatin1Char('/') + relative;
    if (!text.startsWith(QLatin1Char('/')) || !text.endsWith(tail) || text.size() == tail.size())
        return false;
    const QString root = text.chopped(tail.size());
    return is_complete_tree(root) || !QFileInfo::exists(root);
}

// Whether the regular file at the name holds exactly the installed file's bytes: a copy an
// earlier version made and the user left as it was.
bool same_as_installed(int dir_fd, const QString& name, const QString& installed_file)
{
    Descriptor fd(::openat(dir_fd, native(name).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat st;
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    QFile copy, original(installed_file);
    if (!copy.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle) ||
        !original.open(QIODevice::ReadOnly) || copy.size() != original.size())
        return false;
    while (!original.atEnd()) {
        const QByteArray a = original.read(1 << 16);
        if (a.isEmpty() || copy.read(a.size()) != a)
            return false;
    }
    return copy.atEnd();
}

void remove_at(const Folder& folder, const QString& name, int flags = 0)
{
    // Gone already: another start was quicker.
    if (::unlinkat(folder.fd, native(name).constData(), flags) != 0 && errno != ENOENT)
        fail(QStringLiteral("无法删除 ") + folder.path + QLatin1Char('/') + name + QStringLiteral(": ") +
             cause_now());
}

// The folder being filled was taken away by another start (it put a link in its place): the
// entry it stood at is to be looked at again.
struct FolderGone {};

bool is_gone(const Folder& folder)
{
    struct stat st;
    return ::fstat(folder.fd, &st) == 0 && st.st_nlink == 0;
}

constexpr char kLinkMark[] = ".link-";

// Puts a link to `target` at the name, over a file or link that is there: made beside and renamed
// over, so a second instance starting meanwhile finds the old entry or the new one.
void make_link(const Folder& folder, const QString& name, const QString& target)
{
    const QString path = folder.path + QLatin1Char('/') + name;
    const QByteArray part = native(name + QLatin1String(kLinkMark) + QString::number(::getpid()));
    for (int tries = 0;; ++tries) {
        ::unlinkat(folder.fd, part.constData(), 0);
        if (::symlinkat(native(target).constData(), folder.fd, part.constData()) != 0) {
            if (errno == ENOENT && is_gone(folder))
                throw FolderGone();
            fail(QStringLiteral("无法建立链接 ") + path + QStringLiteral(": ") + cause_now());
        }
        if (::renameat(folder.fd, part.constData(), folder.fd, native(name).constData()) == 0)
            return;
        const int error = errno;
        // Taken away meanwhile by a start that could not see this process (one of another
        // process namespace) and took the link for a leftover: made again.
        if (error == ENOENT && tries < 3)
            continue;
        ::unlinkat(folder.fd, part.constData(), 0);
        fail(QStringLiteral("无法建立链接 ") + path + QStringLiteral(": ") + system_cause(error));
    }
}

// What a start killed between making a link beside its name and renaming it over the name leaves:
// "<name>.link-<pid>". Only a link of exactly that form, leading where the program's link of that
// name leads, and whose process is gone is such a leftover: while a process of that number is
// there (the start still at work, or another process that has the number now) it stays for a
// later start to look at.
bool is_dead_leftover(int dir_fd, const QString& entry, const QString& folder_relative, const QString& installed)
{
    const QString mark = QLatin1String(kLinkMark);
    const qsizetype at = entry.lastIndexOf(mark);
    if (at <= 0)
        return false;
    const QString digits = entry.mid(at + mark.size());
    if (digits.isEmpty() || digits.size() > 10 || digits.front() == QLatin1Char('0'))
        return false;
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    const qlonglong pid = digits.toLongLong();
    if (pid > INT_MAX || pid == ::getpid())
        return false;
    struct stat st;
    if (!entry_at(dir_fd, entry, st) || !S_ISLNK(st.st_mode) ||
        !is_programs_link(link_text_at(dir_fd, entry), joined(folder_relative, entry.left(at)), installed))
        return false;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// A folder another start made at the same moment is as good as one made here.
void make_folder(const Folder& folder, const QString& name)
{
    if (::mkdirat(folder.fd, native(name).constData(), 0777) == 0)
        return;
    int error = errno;
    struct stat st;
    if (error == EEXIST && entry_at(folder.fd, name, st) && S_ISDIR(st.st_mode))
        return;
    fail(QStringLiteral("无法创建目录: ") + folder.path + QLatin1Char('/') + name + QStringLiteral(": ") +
         system_cause(error));
}

// What the user put at a name the program needs for itself moves aside under a name that says
// whose it is, and the log says where.
void set_aside(const Folder& folder, const QString& name, const QString& target)
{
    const QString path = folder.path + QLatin1Char('/') + name;
    const QString base = name + QStringLiteral(".用户文件.") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmm"));
    for (int n = 0; n < 1000; ++n) {
        const QString aside = n == 0 ? base : base + QLatin1Char('-') + QString::number(n);
        struct stat st;
        if (::renameat2(folder.fd, native(name).constData(), folder.fd, native(aside).constData(),
                        RENAME_NOREPLACE) != 0) {
            if (errno == EEXIST)
                continue;
            // Moved aside by another start, which says so in its log.
            if (errno == ENOENT)
                return;
            if (errno != EINVAL && errno != ENOSYS)
                fail(QStringLiteral("无法把 ") + path + QStringLiteral(" 改名保留: ") + cause_now());
            // A file system without renaming that refuses to replace.
            if (entry_at(folder.fd, aside, st))
                continue;
            if (::renameat(folder.fd, native(name).constData(), folder.fd, native(aside).constData()) != 0) {
                if (errno == ENOENT)
                    return;
                fail(QStringLiteral("无法把 ") + path + QStringLiteral(" 改名保留: ") + cause_now());
            }
        }
        // Another start's link, put there meanwhile, is nobody's to keep.
        if (entry_at(folder.fd, aside, st) && S_ISLNK(st.st_mode) && link_text_at(folder.fd, aside) == target) {
            remove_at(folder, aside);
            return;
        }
        note(Level::Warning, QStringLiteral("用户自己的 %1 已改名为 %2 保留，原处放入安装的 %3")
                                 .arg(path, folder.path + QLatin1Char('/') + aside, target));
        return;
    }
    fail(QStringLiteral("无法把 ") + path + QStringLiteral(" 改名保留: ") + system_cause(EEXIST));
}

// Whether a real folder of the tree holds only what the program put there (its links, unchanged
// copies of installed files, folders of the same); with `remove`, takes all that away and the
// folder with it. True when it held nothing else (and, with `remove`, is gone).
bool only_programs_things(const Folder& parent, const QString& name, const QString& relative,
                          const QString& installed, bool remove)
{
    const Descriptor fd = open_folder(parent.fd, name);
    if (!fd)
        return remove && errno == ENOENT;
    const Folder folder{fd.get(), parent.path + QLatin1Char('/') + name, relative};
    for (const QString& entry : names_in(folder.fd)) {
        const QString r = joined(relative, entry);
        struct stat st;
        if (!entry_at(folder.fd, entry, st))
            continue;
        if (is_users_own(r))
            return false;
        if (S_ISDIR(st.st_mode)) {
            if (!only_programs_things(folder, entry, r, installed, remove))
                return false;
            continue;
        }
        const bool programs = S_ISLNK(st.st_mode)
                                  ? is_programs_link(link_text_at(folder.fd, entry), r, installed) ||
                                        is_dead_leftover(folder.fd, entry, relative, installed)
                                  : same_as_installed(folder.fd, entry, installed + QLatin1Char('/') + r);
        // What another start took away meanwhile was the program's too.
        if (!programs && entry_at(folder.fd, entry, st))
            return false;
        if (remove)
            remove_at(folder, entry);
    }
    if (!remove || ::unlinkat(parent.fd, native(name).constData(), AT_REMOVEDIR) == 0 || errno == ENOENT)
        return true;
    // Something came meanwhile, or another start put its link there.
    if (errno == ENOTEMPTY || errno == EEXIST || errno == ENOTDIR)
        return false;
    fail(QStringLiteral("无法删除 ") + folder.path + QStringLiteral(": ") + cause_now());
}

// Whether the time `a` is not after `b`.
bool not_later(const timespec& a, const timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec <= b.tv_nsec);
}

// The versions that copied wrote their stamp after the copies it lists, so a copy that neither
// its content (modification time) nor anything else about it (change time, which no one can set
// back) has touched since is as the program left it, whatever installed file it was copied from.
bool unchanged_since(const struct stat& copy, const struct stat& stamp)
{
    return not_later(copy.st_mtim, stamp.st_mtim) && not_later(copy.st_ctim, stamp.st_ctim);
}

// A stamp of those versions lists a few dozen names; anything far larger is not one of theirs.
constexpr off_t kMaxOldStampSize = 1 << 20;

// The copies an earlier version made, listed in its stamp: one that is as that version left it
// (unchanged since the stamp was written, or holding the installed file's bytes) gives way to a
// link; one the user changed since is set aside; one of a file no longer installed stays. Only
// what lies in the tree's own folders is looked at: a name whose folder is a link leads out of
// the tree.
void convert_old_copies(const Folder& root, const QString& installed)
{
    struct stat st;
    if (!entry_at(root.fd, kOldStamp, st) || !S_ISREG(st.st_mode))
        return;
    const Descriptor stamp_fd(
        ::openat(root.fd, native(kOldStamp).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    const QString stamp_path = root.path + QLatin1Char('/') + kOldStamp;
    if (!stamp_fd) {
        if (errno == ENOENT)
            return;
        fail(QStringLiteral("无法读取 ") + stamp_path + QStringLiteral(": ") + cause_now());
    }
    struct stat stamp_st;
    if (::fstat(stamp_fd.get(), &stamp_st) != 0)
        fail(QStringLiteral("无法读取 ") + stamp_path + QStringLiteral(": ") + cause_now());
    if (!S_ISREG(stamp_st.st_mode) || stamp_st.st_size > kMaxOldStampSize)
        return;
    QFile stamp;
    if (!stamp.open(stamp_fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        fail(QStringLiteral("无法读取 ") + stamp_path + QStringLiteral(": ") + stamp.errorString());
    const QStringList lines =
        QString::fromUtf8(stamp.read(kMaxOldStampSize)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    stamp.close();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString& relative = lines[i];
        const QStringList parts = relative.split(QLatin1Char('/'), Qt::KeepEmptyParts);
        if (is_users_own(relative) || parts.contains(QString()) || parts.contains(QStringLiteral(".")) ||
            parts.contains(QStringLiteral("..")))
            continue;
        std::vector<std::unique_ptr<Descriptor>> held;
        Folder folder = root;
        bool inside = true;
        for (qsizetype p = 0; p + 1 < parts.size() && inside; ++p) {
            auto next = std::make_unique<Descriptor>(::openat(folder.fd, native(parts[p]).constData(),
                                                      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            inside = bool(*next);
            folder = {next->get(), folder.path + QLatin1Char('/') + parts[p], QString()};
            held.push_back(std::move(next));
        }
        const QString& name = parts.last();
        if (!inside || !entry_at(folder.fd, name, st) || !S_ISREG(st.st_mode))
            continue;
        const QString installed_file = installed + QLatin1Char('/') + relative;
        if (!QFileInfo(installed_file).isFile())
            note(Level::Info, QStringLiteral("早先版本复制的 %1 已不再随程序安装，保留原样")
                                  .arg(folder.path + QLatin1Char('/') + name));
        else if (unchanged_since(st, stamp_st) || same_as_installed(folder.fd, name, installed_file)) {
            try {
                make_link(folder, name, installed_file);
            } catch (const FolderGone&) {
                // Another start found the folder all the program's and put its link in its place.
            }
        } else
            set_aside(folder, name, installed_file);
    }
    remove_at(root, kOldStamp);
}

void link_installed(const QString& installed, const Folder& to);

// Puts the installed entry of that name into the folder of the tree (see link_installed). False
// when what is there changed under it (another start at work), to be looked at again.
bool place_installed(const QString& installed, const Folder& to, const QString& name)
{
    const QString r = joined(to.relative, name);
    const QString target = (to.relative.isEmpty() ? installed : installed + QLatin1Char('/') + to.relative) +
                           QLatin1Char('/') + name;
    const QString here = to.path + QLatin1Char('/') + name;
    const bool wants_folder = QFileInfo(target).isDir();
    struct stat st;
    const bool present = entry_at(to.fd, name, st);
    const bool is_link = present && S_ISLNK(st.st_mode);
    const QString text = is_link ? link_text_at(to.fd, name) : QString();

    if (is_written_into(r)) {
        if (present && !S_ISDIR(st.st_mode)) {
            if (is_link && is_programs_link(text, r, installed))
                remove_at(to, name);
            else
                set_aside(to, name, target);
        }
        make_folder(to, name);
    } else if (!present) {
        make_link(to, name, target);
        return true;
    } else if (is_link) {
        if (text == target)
            return true;
        if (!is_programs_link(text, r, installed)) {
            // The user's own link: used when it leads to what the program expects there.
            const QFileInfo reached(here);
            if (reached.exists() && reached.isDir() == wants_folder) {
                note(Level::Info, QStringLiteral("使用用户自己的 %1，不用安装的 %2").arg(here, target));
                return true;
            }
            set_aside(to, name, target);
        }
        make_link(to, name, target);
        return true;
    } else if (!S_ISDIR(st.st_mode)) {
        if (wants_folder || !S_ISREG(st.st_mode)) {
            set_aside(to, name, target);
            make_link(to, name, target);
        } else if (same_as_installed(to.fd, name, target)) {
            make_link(to, name, target);
        } else {
            note(Level::Info, QStringLiteral("使用用户自己的 %1，不用安装的 %2").arg(here, target));
        }
        return true;
    } else if (!wants_folder) {
        set_aside(to, name, target);
        make_link(to, name, target);
        return true;
    } else if (only_programs_things(to, name, r, installed, false) &&
               only_programs_things(to, name, r, installed, true)) {
        make_link(to, name, target);
        return true;
    }
    // A real folder: the installed entries are linked into it.
    const Descriptor fd = open_folder(to.fd, name);
    if (!fd)
        return false;
    link_installed(installed, Folder{fd.get(), here, r});
    return true;
}

// Makes the folder of the per-user tree show what is installed there: each installed entry is a
// link to it, except the user's own and the folders the program writes into, which are real and
// linked entry by entry. What the program put there itself (its links, unchanged copies) gives
// way; what the user put there stays and is used where it is of the kind the program needs (a
// file for a file, a folder for a folder, which then gets the installed entries it lacks), and is
// set aside otherwise. Links to what is no longer installed go.
void link_installed(const QString& installed, const Folder& to)
{
    const QString from = to.relative.isEmpty() ? installed : installed + QLatin1Char('/') + to.relative;
    const QStringList names =
        QDir(from).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        if (is_users_own(joined(to.relative, name)))
            continue;
        for (int tries = 0;; ++tries) {
            bool placed = false;
            try {
                placed = place_installed(installed, to, name);
            } catch (const FolderGone&) {
                if (is_gone(to))
                    throw;
            }
            if (placed)
                break;
            if (tries == 10)
                fail(QStringLiteral("无法进入目录: ") + to.path + QLatin1Char('/') + name + QStringLiteral(": ") +
                     cause_now());
        }
    }
    for (const QString& name : names_in(to.fd)) {
        struct stat st;
        if (!entry_at(to.fd, name, st) || !S_ISLNK(st.st_mode))
            continue;
        const QString text = link_text_at(to.fd, name);
        if ((text.startsWith(installed + QLatin1Char('/')) && !QFileInfo::exists(text)) ||
            is_dead_leftover(to.fd, name, to.relative, installed))
            remove_at(to, name);
    }
}

// Makes the folder and the folders above it that are missing, naming the system's cause.
void make_path(const QString& folder)
{
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    QString path;
    for (const QString& part : clean.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        if (::mkdir(native(path).constData(), 0777) == 0)
            continue;
        const int error = errno;
        // A folder another start made, or a link to a folder, will do as well.
        if (error == EEXIST && QFileInfo(path).isDir())
            continue;
        // A link that leads nowhere is named as such, not as a file in the way.
        struct stat st {};
        const bool link = error == EEXIST && ::lstat(native(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
        fail(QStringLiteral("无法创建目录: ") + folder + QStringLiteral(": ") +
             (link ? not_a_folder_cause(path) : system_cause(error == EEXIST ? ENOTDIR : error)));
    }
}

bool same_folder(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// The tree the build assembles beside its programs: the developer's own, writable, to stay in.
QString built_tree_dir()
{
    return QDir::cleanPath(program_folder() + QStringLiteral("/../run"));
}

bool has_display()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// The owner of the first folder or file on the way to `path` (itself included, links followed)
// that belongs to someone other than root; none when all of it that exists is root's.
std::optional<uid_t> other_owner(const QString& path)
{
    QString prefix;
    struct stat st;
    if (::stat("/", &st) == 0 && st.st_uid != 0)
        return st.st_uid;
    for (const QString& part : QDir::cleanPath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        prefix += QLatin1Char('/') + part;
        // What is not there yet belongs to no one.
        if (::stat(native(prefix).constData(), &st) != 0)
            break;
        if (st.st_uid != 0)
            return st.st_uid;
    }
    return std::nullopt;
}

QString user_named(uid_t uid)
{
    const passwd* pw = ::getpwuid(uid);
    return pw && pw->pw_name && *pw->pw_name ? QString::fromLocal8Bit(pw->pw_name)
                                             : QStringLiteral("uid %1").arg(qulonglong(uid));
}

// Where a program run by root with another user's environment (sudo -E, su -m, env HOME=…) would
// write: its tree and logs, and through Qt and the libraries below it caches and settings.
const char* const kHomeVariables[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                      "XDG_STATE_HOME"};

// Run by root, the program makes and changes nothing in a place that belongs to another user:
// whatever it made there would be root's, and that user could then neither start the program nor
// make a folder of their own there. Root works in its own home from the password database instead,
// as if started by root itself; the answer is the note that says so (empty when nothing was
// another user's). The user's display stays reachable: its key is read where it was.
QString keep_root_out_of_other_homes()
{
    if (::geteuid() != 0)
        return QString();
    // The user's run-time folder (the desktop's sockets and caches, dconf) is no place for root's.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && (!QDir::isAbsolutePath(runtime) || other_owner(runtime)))
        qunsetenv("XDG_RUNTIME_DIR");
    QString variable, place;
    uid_t owner = 0;
    for (const char* name : kHomeVariables) {
        const QString value = qEnvironmentVariable(name);
        if (!QDir::isAbsolutePath(value))
            continue;
        if (const std::optional<uid_t> other = other_owner(value)) {
            variable = QString::fromLatin1(name);
            place = value;
            owner = *other;
            break;
        }
    }
    if (variable.isEmpty())
        return QString();
    const QString old_home = qEnvironmentVariable("HOME");
    if (qEnvironmentVariableIsEmpty("XAUTHORITY") && QDir::isAbsolutePath(old_home) &&
        QFileInfo::exists(old_home + QStringLiteral("/.Xauthority")))
        qputenv("XAUTHORITY", QFile::encodeName(old_home + QStringLiteral("/.Xauthority")));
    for (const char* name : kHomeVariables) {
        const QString value = qEnvironmentVariable(name);
        if (QDir::isAbsolutePath(value) && other_owner(value))
            qunsetenv(name);
    }
    const passwd* pw = ::getpwuid(0);
    const QString own = pw && pw->pw_dir ? QFile::decodeName(pw->pw_dir) : QString();
    const QString whose = QStringLiteral("以 root 身份运行，而 %1（%2）属于用户 %3").arg(variable, place, user_named(owner));
    if (!QDir::isAbsolutePath(own) || QDir::cleanPath(own) == QLatin1String("/") || other_owner(own)) {
        // Not even the box that says so may write there.
        if (other_owner(old_home))
            qunsetenv("HOME");
        fail(whose + QStringLiteral("；密码数据库中 root 自己的主目录（") + (own.isEmpty() ? QStringLiteral("无") : own) +
             QStringLiteral("）也不能用：程序不在另一个用户的目录中建立或改动任何文件"));
    }
    qputenv("HOME", QFile::encodeName(QDir::cleanPath(own)));
    return whose + QStringLiteral("：程序不在其中建立或改动任何文件，改用 root 自己的主目录 ") + QDir::cleanPath(own);
}

} // namespace

void show_error_box(const QString& text)
{
    // Without any display the application object cannot be made; the standard-error line stands.
    if (!QApplication::instance() && !has_display())
        return;
    std::unique_ptr<QApplication> own;
    static int argc = 1;
    static char arg0[] = "Tesmorak";
    static char* argv[] = {arg0, nullptr};
    if (!QApplication::instance()) {
        own = std::make_unique<QApplication>(argc, argv);
        load_qt_translations(*own);
    }
    QMessageBox::critical(nullptr, QStringLiteral("错误"), text);
}

namespace {

std::function<void(const QString&)>& tree_error_report()
{
    static std::function<void(const QString&)> report = show_error_box;
    return report;
}

} // namespace

namespace {

// The running program's file. Removed while the program runs (the package removed, or the file
// replaced by an upgrade), the link that names it reads "<path> (deleted)" and leads nowhere;
// the path is where the program was.
QString running_program_file(bool* removed = nullptr)
{
    const QString file = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (removed)
        *removed = false;
    if (!file.isEmpty())
        return file;
    const std::optional<QByteArray> target = core::link_text_at(AT_FDCWD, "/proc/self/exe");
    if (!target || target->isEmpty())
        return QString();
    QString path = QFile::decodeName(*target);
    const QLatin1String deleted(" (deleted)");
    if (path.endsWith(deleted)) {
        path.chop(deleted.size());
        if (removed)
            *removed = true;
    }
    return path;
}

} // namespace

QString program_folder()
{
    const QString file = running_program_file();
    return file.isEmpty() ? QString() : QFileInfo(file).path();
}

bool program_removed()
{
    bool removed = false;
    running_program_file(&removed);
    return removed;
}

QString reinstall_advice()
{
    return program_removed() ? QStringLiteral("本程序的文件在它运行时已被删除或替换（卸载或升级），请重新安装后重新启动本程序")
                             : QStringLiteral("请重新安装本程序");
}

bool is_complete_tree(const QString& dir)
{
    static const char* const needed[] = {"korpe/c - COPY.dxf", "korpe/c-tb.dxf", "korpe/fig.dxf",
                                         "fonts/SourceHanSansSC-Regular.otf",
                                         "fonts/SourceHanSansSC-Bold.otf"};
    for (const char* relative : needed)
        if (!QFileInfo(dir + QLatin1Char('/') + QString::fromUtf8(relative)).isFile())
            return false;
    return true;
}

QString installed_resources_dir()
{
    const QString installed = QDir::cleanPath(program_folder() + QStringLiteral("/../share/tesmorak"));
    // A program started from the build tree takes the tree the build assembled.
    const QString built = built_tree_dir();
    return !is_complete_tree(installed) && is_complete_tree(built) ? built : installed;
}

QString user_tree_dir()
{
    // As the XDG rules have it: XDG_DATA_HOME where it is an absolute path (a relative one does
    // not count), else ~/.local/share. Without a home Qt would answer the root folder, and the
    // tree would be made there.
    const QString data_home = qEnvironmentVariable("XDG_DATA_HOME");
    if (QDir::isAbsolutePath(data_home))
        return QDir::cleanPath(data_home) + QStringLiteral("/Tesmorak");
    // A relative HOME counts as none: it would put a tree below whatever folder the program was
    // started in.
    const QString home = qEnvironmentVariable("HOME");
    return !QDir::isAbsolutePath(home) ? QString() : QDir::cleanPath(home) + QStringLiteral("/.local/share/Tesmorak");
}

void prepare_user_tree(const QString& installed_dir, const QString& user_dir)
{
    pending_notes().clear();
    if (!is_complete_tree(installed_dir))
        fail(QStringLiteral("安装的程序资源不完整或不存在（缺少图纸模板或字体）: ") + installed_dir);
    // Links name the installed folder by its real path, the same whichever way it was reached.
    const QString installed = QFileInfo(installed_dir).canonicalFilePath();
    make_path(user_dir);
    const Descriptor root(::open(native(user_dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root)
        fail(QStringLiteral("无法进入目录: ") + user_dir + QStringLiteral(": ") + cause_now());
    // A tree that is the installed folder itself would have its files replaced by links.
    struct stat tree_st, installed_st;
    if (::fstat(root.get(), &tree_st) == 0 && ::stat(native(installed).constData(), &installed_st) == 0 &&
        tree_st.st_dev == installed_st.st_dev && tree_st.st_ino == installed_st.st_ino)
        fail(user_dir + QStringLiteral(" 就是安装的程序资源 ") + installed);
    const Folder top{root.get(), user_dir, QString()};
    convert_old_copies(top, installed);
    try {
        link_installed(installed, top);
    } catch (const FolderGone&) {
        fail(QStringLiteral("无法进入目录: ") + user_dir + QStringLiteral(": ") + system_cause(ENOENT));
    }
}

std::vector<TreeNote> take_tree_notes()
{
    return std::exchange(pending_notes(), {});
}

bool enter_program_tree(const QString& installed_dir)
{
    QString text;
    try {
        const QString moved = keep_root_out_of_other_homes();
        const QString here = QDir::currentPath();
        const QString user_dir = user_tree_dir();
        // Started in the per-user tree itself, it is brought up to date like any other start; the
        // installed resources are read-only, the build's own tree is not. Root does not write in
        // a tree of another user's: its records and marker there would lock that user out.
        const bool tree_here = is_complete_tree(here) && !same_folder(here, user_dir) &&
                               (!same_folder(here, installed_dir) || same_folder(here, built_tree_dir()));
        const std::optional<uid_t> owner =
            tree_here && ::geteuid() == 0 ? other_owner(QFileInfo(here).canonicalFilePath()) : std::nullopt;
        if (tree_here && !owner) {
            pending_notes().clear();
            if (!moved.isEmpty())
                note(Level::Warning, moved);
            return true;
        }
        if (user_dir.isEmpty()) {
            const QString home = qEnvironmentVariable("HOME");
            fail(home.isEmpty() ? QStringLiteral("找不到用户的数据目录（HOME 未设置）")
                                : QStringLiteral("找不到用户的数据目录（HOME 不是绝对路径: ") + quoted(home) +
                                      QStringLiteral("）"));
        }
        prepare_user_tree(installed_dir, user_dir);
        if (!QDir::setCurrent(user_dir))
            fail(QStringLiteral("无法进入目录: ") + user_dir);
        QStringList said;
        if (!moved.isEmpty())
            said << moved;
        if (owner)
            said << QStringLiteral("以 root 身份运行，而启动时所在的程序目录 %1 属于用户 %2：程序不在其中写入，改用 root 自己的用户目录 %3")
                        .arg(QFileInfo(here).canonicalFilePath(), user_named(*owner), user_dir);
        for (qsizetype i = said.size(); i-- > 0;)
            pending_notes().insert(pending_notes().begin(), TreeNote{Level::Warning, said[i]});
        return true;
    } catch (const std::exception& e) {
        text = QStringLiteral("无法建立程序的用户目录: ") + QString::fromUtf8(e.what());
    }
    // The line names the program that was started: the main program or the stand-alone help.
    const QString program = running_program_file().section(QLatin1Char('/'), -1);
    std::fprintf(stderr, "%s: %s\n", program.isEmpty() ? "Tesmorak" : program.toUtf8().constData(),
                 text.toUtf8().constData());
    std::fflush(stderr);
    try {
        if (tree_error_report())
            tree_error_report()(text);
    } catch (...) {
    }
    return false;
}

void set_tree_error_report(std::function<void(const QString&)> report)
{
    tree_error_report() = std::move(report);
}

bool load_qt_translations(QCoreApplication& app)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(&app);
    // qt_zh_CN gathers the modules' catalogues; qtbase_zh_CN alone still covers the dialogs.
    if (translator->load(QStringLiteral("qt_zh_CN"), folder) ||
        translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
        app.installTranslator(translator);
        return true;
    }
    delete translator;
    get_logger(QStringLiteral("module")).warning(QStringLiteral("无法加载 Qt 的中文翻译: ") + folder + QStringLiteral("/qt_zh_CN.qm"));
    return false;
}

} // namespace core
