#include "core/save_file.h"

#include "core/descriptor.h"
#include "core/save_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>

#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

// The temporary file, unbuffered by Qt: QSaveFile keeps small writes in a buffer whose failed
// flush inside commit() goes unseen, and QFileDevice forgets errno. Here each failure keeps it.
class Sink : public QIODevice {
public:
    explicit Sink(int fd) : fd_(fd) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

    bool isSequential() const override { return true; }
    int error_number() const { return error_; }

    // The last bytes out, then the data on the disk: the file is complete only if both succeed.
    bool finish()
    {
        if (!flush_buffer())
            return false;
        if (::fsync(fd_) != 0 && errno != EINVAL && errno != ENOTSUP)   // some file systems cannot sync
            return fail(errno);
        return true;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }

    qint64 writeData(const char* data, qint64 len) override
    {
        if (error_ != 0)
            return -1;
        buffer_.append(data, len);
        if (buffer_.size() >= kChunk && !flush_buffer())
            return -1;
        return len;
    }

private:
    static constexpr qsizetype kChunk = 64 * 1024;

    bool fail(int error_number)
    {
        error_ = error_number;
        setErrorString(QString::fromLocal8Bit(std::strerror(error_number)));
        return false;
    }

    bool flush_buffer()
    {
        if (error_ != 0)
            return false;
        const char* p = buffer_.constData();
        qsizetype left = buffer_.size();
        while (left > 0) {
            const ssize_t n = ::write(fd_, p, size_t(left));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return fail(errno);
            }
            if (n == 0)
                return fail(ENOSPC);
            p += n;
            left -= n;
        }
        buffer_.clear();
        return true;
    }

    int fd_;
    int error_ = 0;
    QByteArray buffer_;
};

// A link is followed to the file it names, so the link itself stays (as QSaveFile does). Used
// where the system cannot say it: a link that names no file yet.
QString final_target(const QString& path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.absoluteFilePath();
}

QByteArray native(const QString& path) { return QFile::encodeName(path); }

[[noreturn]] void refuse(int error_number, const QString& shown)
{
    throw SaveError(save_failure(error_number, shown), error_number);
}

// Where the file goes: its folder, opened, and its name there; what stands there now.
struct Destination {
    Descriptor folder;
    QByteArray name;
    bool replaces = false;
    struct stat old {};
};

// What the path leads to is opened, never written (O_PATH: a named pipe does not block it, a
// device is not touched) and decided on as what it is.
void find_destination(Destination& d, const QString& shown)
{
    QString target = shown;
    Descriptor opened(::open(native(shown).constData(), O_PATH | O_CLOEXEC));
    if (opened.get() >= 0) {
        if (::fstat(opened.get(), &d.old) != 0)
            refuse(errno, shown);
        if (S_ISDIR(d.old.st_mode))
            refuse(EISDIR, shown);
        if (!S_ISREG(d.old.st_mode))
            throw SaveError(not_a_file_failure(d.old.st_mode, shown), EINVAL);
        d.replaces = true;
        // The file itself, wherever links led: the system's own name for what was opened.
        char resolved[PATH_MAX + 1];
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(opened.get());
        const ssize_t n = ::readlink(self.constData(), resolved, PATH_MAX);
        target = n > 0 && resolved[0] == '/' ? QFile::decodeName(QByteArray(resolved, n)) : final_target(shown);
    } else if (errno == ENOENT) {
        target = final_target(shown);   // no file yet, or a link to none
    } else {
        refuse(errno, shown);   // a link loop, a path too long, a file in the path, no way in
    }
    const QFileInfo info(target);
    d.name = native(info.fileName());
    d.folder.reset(::open(native(info.absolutePath()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (d.folder.get() < 0)
        refuse(errno, shown);
    if (d.replaces) {
        // The file that was opened must be the one at that name: otherwise it moved meanwhile.
        struct stat now {};
        if (::fstatat(d.folder.get(), d.name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
            now.st_dev != d.old.st_dev || now.st_ino != d.old.st_ino)
            refuse(EBUSY, shown);
        // The rename would replace a file the user has kept from writing; writing it in place
        // would be refused, so the save is.
        if (::faccessat(d.folder.get(), d.name.constData(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
            refuse(errno, shown);
    }
}

// The name a temporary takes when it must have one: short, whatever the target's length, hidden,
// and of one pattern, so that a save killed before its rename leaves something a later save knows.
constexpr char kLeftoverPrefix[] = ".tesmorak-";
constexpr char kLeftoverSuffix[] = ".part";
// A leftover that nothing has touched for this long and that no save holds is gone for good.
constexpr int kLeftoverAgeSeconds = 10;

QByteArray temporary_name()
{
    return kLeftoverPrefix + QByteArray::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, '0') +
           kLeftoverSuffix;
}

bool is_temporary_name(const char* name)
{
    const size_t length = std::strlen(name);
    const size_t prefix = sizeof kLeftoverPrefix - 1, suffix = sizeof kLeftoverSuffix - 1;
    if (length != prefix + 8 + suffix || std::strncmp(name, kLeftoverPrefix, prefix) != 0 ||
        std::strcmp(name + prefix + 8, kLeftoverSuffix) != 0)
        return false;
    for (size_t i = prefix; i < prefix + 8; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

// Removes what killed saves of this user left in the folder: a file of the temporaries' pattern,
// the user's own, untouched for a while and held by no save (every save holds its temporary's
// lock until it is renamed; a killed process holds none).
void remove_leftovers(int folder)
{
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        if (!is_temporary_name(entry->d_name))
            continue;
        Descriptor file(::openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (file.get() < 0 && errno == EACCES)   // it has the mode of a file its owner may only write
            file.reset(::openat(folder, entry->d_name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st {}, named {};
        if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
            now - st.st_mtime < kLeftoverAgeSeconds ||
            ::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        if (::fstatat(folder, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == st.st_dev &&
            named.st_ino == st.st_ino)
            (void)::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(dir);
}

struct Temporary {
    int folder = -1;
    QByteArray name;   // empty while it has none
    int fd = -1;
    Descriptor held;   // keeps the lock from the checked close to the rename

    ~Temporary() { discard(); }
    void discard()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        if (!name.isEmpty())
            ::unlinkat(folder, name.constData(), 0);
        name.clear();
        held.reset(-1);
    }
};

bool no_unnamed_files_here(int error_number)
{
    return error_number == EOPNOTSUPP || error_number == ENOTSUP || error_number == EISDIR || error_number == EINVAL;
}

// The old file's readers and no more: its mode, its group where the saver may give it (a member
// of the group may), its owner where the saver is root. Set before the first byte is written.
void take_the_old_files_access(int fd, const struct stat& old)
{
    mode_t mode = old.st_mode & 07777;
    if (::geteuid() == 0) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // a file system that keeps no owners: the mode still holds
        }
    } else {
        struct stat now {};
        const bool group_kept = ::fstat(fd, &now) == 0 && (now.st_gid == old.st_gid || ::fchown(fd, uid_t(-1), old.st_gid) == 0);
        if (!group_kept) {
            // Another group: it may have no more than everyone had.
            mode = (mode & ~mode_t(070)) | (mode & 070 & ((mode & 07) << 3));
            mode &= ~mode_t(S_ISGID);
        }
        if (old.st_uid != ::geteuid())
            mode &= ~mode_t(S_ISUID);
    }
    (void)::fchmod(fd, mode);   // some file systems keep no modes
}

void open_temporary(Temporary& t, const Destination& d, const QString& shown)
{
    t.folder = d.folder.get();
    // A new file gets the user's umask; a replaced one opens to its owner alone until it has the
    // old file's access.
    const mode_t mode = d.replaces ? 0600 : 0666;
    int fd = ::openat(d.folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd < 0 && !no_unnamed_files_here(errno))
        refuse(errno, shown);
    remove_leftovers(d.folder.get());
    if (fd < 0) {
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            const QByteArray name = temporary_name();
            fd = ::openat(d.folder.get(), name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            if (fd >= 0)
                t.name = name;
            else if (errno != EEXIST && errno != EINTR)
                refuse(errno, shown);
        }
        if (fd < 0)
            refuse(EEXIST, shown);
    }
    t.fd = fd;
    (void)::flock(fd, LOCK_EX | LOCK_NB);   // this save's own, while it runs
    if (d.replaces)
        take_the_old_files_access(fd, d.old);
}

// An unnamed temporary gets a name beside the target, to be renamed over it.
void give_name(Temporary& t, const QString& shown)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(t.fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = temporary_name();
        int linked = ::linkat(AT_FDCWD, self.constData(), t.folder, name.constData(), AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno == ENOENT)   // no /proc
            linked = ::linkat(t.fd, "", t.folder, name.constData(), AT_EMPTY_PATH);
        if (linked == 0) {
            t.name = name;
            return;
        }
        if (errno != EEXIST && errno != EINTR)
            refuse(errno, shown);
    }
    refuse(EEXIST, shown);
}

void commit(Temporary& t, Sink& sink, const Destination& d, const QString& shown)
{
    if (!sink.finish())
        throw SaveError(save_failure(sink.error_number(), shown), sink.error_number());
    sink.close();
    if (t.name.isEmpty())
        give_name(t, shown);
    const int fd = t.fd;
    t.fd = -1;
    t.held.reset(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (::close(fd) != 0 && errno != EINTR)   // network file systems report late here
        refuse(errno, shown);
    if (::renameat(t.folder, t.name.constData(), t.folder, d.name.constData()) != 0)
        refuse(errno, shown);
    t.name.clear();
    t.held.reset(-1);
    // The new name on the disk too; a folder that cannot be synced is no failure of the file.
    const int dir = ::openat(t.folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
}

} // namespace

SaveError::SaveError(const QString& cause, int error_number)
    : std::runtime_error(cause.toStdString()), error_number_(error_number)
{
}

void take_file_size_limit_as_failure()
{
    struct sigaction now {};
    if (::sigaction(SIGXFSZ, nullptr, &now) == 0 && !(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_DFL)
        ::signal(SIGXFSZ, SIG_IGN);
}

void save_file(const QString& path, const std::function<void(QIODevice& out)>& fill)
{
    take_file_size_limit_as_failure();
    const QString shown = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    Destination d;
    find_destination(d, shown);
    Temporary t;
    open_temporary(t, d, shown);
    Sink sink(t.fd);
    try {
        fill(sink);
    } catch (...) {
        if (sink.error_number() != 0)
            throw SaveError(save_failure(sink.error_number(), shown), sink.error_number());
        throw;
    }
    if (sink.error_number() != 0)   // a failed write that `fill` did not notice
        throw SaveError(save_failure(sink.error_number(), shown), sink.error_number());
    commit(t, sink, d, shown);
}

void save_file(const QString& path, const QByteArray& bytes)
{
    save_file(path, [&bytes](QIODevice& out) { out.write(bytes); });
}

} // namespace core
