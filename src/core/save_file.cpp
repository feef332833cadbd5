#include "core/save_file.h"

#include "core/descriptor.h"
#include "core/save_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>
#include <QtEndian>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <optional>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

QByteArray native(const QString& path) { return QFile::encodeName(path); }

[[noreturn]] void refuse(int error_number, const QString& shown)
{
    throw SaveError(save_failure(error_number, shown), error_number);
}

[[noreturn]] void refuse(Attribute attribute, const QString& shown)
{
    throw SaveError(attribute_failure(attribute, shown), EPERM);
}

// The file attributes (chattr) of what `fd` opened, where the file system tells them.
quint64 attributes_of(int fd)
{
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, STATX_TYPE, &sx) != 0)
        return 0;
    return sx.stx_attributes & sx.stx_attributes_mask;
}

// Where the file goes: its folder, opened, and its name there; what stands there now.
struct Destination {
    Descriptor folder;
    QByteArray name;
    bool replaces = false;
    // The folder takes new names but gives none up: no temporary may be named in it.
    bool append_only = false;
    struct stat old {};
    Descriptor file;        // the old file, opened to be looked at only
    QByteArray file_path;   // a path to that very file, by which its extended attributes are read
};

// What the path leads to is opened, never written (O_PATH: a named pipe does not block it, a
// device is not touched) and decided on as what it is.
void find_destination(Destination& d, const QString& shown)
{
    QString target = shown;
    bool through_link = false;
    d.file.reset(::open(native(shown).constData(), O_PATH | O_CLOEXEC));
    if (d.file.get() >= 0) {
        if (::fstat(d.file.get(), &d.old) != 0)
            refuse(errno, shown);
        if (S_ISDIR(d.old.st_mode))
            refuse(EISDIR, shown);
        if (!S_ISREG(d.old.st_mode))
            throw SaveError(not_a_file_failure(d.old.st_mode, shown), EINVAL);
        d.replaces = true;
        // The file itself, wherever links led: the system's own name for what was opened.
        char resolved[PATH_MAX + 1];
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(d.file.get());
        const ssize_t n = ::readlink(self.constData(), resolved, PATH_MAX);
        target = n > 0 && resolved[0] == '/' ? QFile::decodeName(QByteArray(resolved, n)) : link_end(shown);
        d.file_path = n > 0 ? self : native(target);
    } else if (errno == ENOENT) {
        target = link_end(shown);   // no file yet, or a link to none: the link stays, as QSaveFile keeps it
        through_link = target != shown;
    } else {
        // A link loop, a path too long, a file in the path, no way in: where a link led there,
        // what is wrong is the place it names.
        const int error_number = errno;
        target = link_end(shown);
        if (error_number != ELOOP && target != shown)
            throw SaveError(save_failure_through_link(error_number, shown, target), error_number);
        refuse(error_number, shown);
    }
    const QFileInfo info(target);
    d.name = native(info.fileName());
    d.folder.reset(::open(native(info.absolutePath()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (d.folder.get() < 0) {
        const int error_number = errno;
        if (through_link)   // the folder that is missing is the one the link names
            throw SaveError(save_failure_through_link(error_number, shown, target), error_number);
        refuse(error_number, shown);
    }
    // Attributes that no permission overrides, root's included, named before anything is made.
    const quint64 folder_attributes = attributes_of(d.folder.get());
    if (folder_attributes & STATX_ATTR_IMMUTABLE)
        refuse(Attribute::FolderImmutable, shown);
    d.append_only = (folder_attributes & STATX_ATTR_APPEND) != 0;
    if (d.replaces) {
        // The file that was opened must be the one at that name: otherwise it moved meanwhile.
        struct stat now {};
        if (::fstatat(d.folder.get(), d.name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
            now.st_dev != d.old.st_dev || now.st_ino != d.old.st_ino)
            refuse(EBUSY, shown);
        const quint64 file_attributes = attributes_of(d.file.get());
        if (file_attributes & STATX_ATTR_IMMUTABLE)
            refuse(Attribute::FileImmutable, shown);
        if (file_attributes & STATX_ATTR_APPEND)
            refuse(Attribute::FileAppendOnly, shown);
        if (d.append_only)
            refuse(Attribute::FolderAppendOnly, shown);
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
// A temporary is marked from its start until it has its file's name by an access time that no
// file of the user's has: 3 January 1980, near the first day a FAT volume keeps (which keeps the
// day alone, in local time, hence the slack). Writing leaves the access time as it is; reading
// moves it on. So only a file that still carries the mark is a leftover: a file the user put at
// one of these names, or read there since, is not, and stays.
constexpr time_t kLeftoverMark = 315705600;
constexpr time_t kLeftoverMarkSlack = 2 * 24 * 3600;

void mark_as_temporary(int fd)
{
    const timespec times[2] = {{kLeftoverMark, 0}, {0, UTIME_OMIT}};
    (void)::futimens(fd, times);   // a file system that keeps no such time: never taken for a leftover
}

bool marked_as_temporary(const struct stat& st)
{
    return st.st_atime >= kLeftoverMark - kLeftoverMarkSlack && st.st_atime <= kLeftoverMark + kLeftoverMarkSlack;
}
// Each file has this many names of its own for its temporaries, the same in every save of it, so
// a later save finds what a killed one left by looking at these names and nothing else: its cost
// does not grow with the folder.
constexpr int kSlots = 8;

QByteArray name_with(quint32 number)
{
    return kLeftoverPrefix + QByteArray::number(number, 16).rightJustified(8, '0') + kLeftoverSuffix;
}

QByteArray slot_name(const QByteArray& target, int slot)
{
    quint32 hash = 2166136261u;   // FNV-1a: the same in every build and on every machine
    for (const char c : target) {
        hash ^= quint8(c);
        hash *= 16777619u;
    }
    return name_with(hash + quint32(slot));
}

// Removes `name` from the folder when it is what a killed save of this user left: a regular
// file, the user's own, marked as a temporary, untouched for a while and held by no save (every
// save holds its temporary's lock until it is renamed; a killed process holds none). Answers
// whether it did.
bool remove_dead_leftover(int folder, const QByteArray& name)
{
    Descriptor file(::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0 && errno == EACCES)   // it has the mode of a file its owner may only write
        file.reset(::openat(folder, name.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {}, named {};
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        !marked_as_temporary(st) || ::time(nullptr) - st.st_mtime < kLeftoverAgeSeconds ||
        ::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    return ::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == st.st_dev &&
           named.st_ino == st.st_ino && ::unlinkat(folder, name.constData(), 0) == 0;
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

// Gives the temporary one of its file's own names, or where another save holds each of them, one
// of chance. `make` makes the entry at a name and answers 0 or the system's error number.
void claim_name(Temporary& t, const Destination& d, const std::function<int(const QByteArray&)>& make,
                const QString& shown)
{
    const auto tried = [&](const QByteArray& name) {
        int error_number = make(name);
        if (error_number == EEXIST && remove_dead_leftover(t.folder, name))
            error_number = make(name);
        if (error_number == 0) {
            t.name = name;
            return true;
        }
        if (error_number != EEXIST && error_number != EINTR)
            refuse(error_number, shown);
        return false;
    };
    for (int slot = 0; slot < kSlots; ++slot)
        if (tried(slot_name(d.name, slot)))
            return;
    for (int attempt = 0; attempt < 100; ++attempt)
        if (tried(name_with(QRandomGenerator::global()->generate())))
            return;
    refuse(EEXIST, shown);
}

bool no_unnamed_files_here(int error_number)
{
    return error_number == EOPNOTSUPP || error_number == ENOTSUP || error_number == EISDIR || error_number == EINVAL;
}

// ---- the old file's access list and extended attributes ----

constexpr char kAccessList[] = "system.posix_acl_access";

// An extended attribute of the file at `path` (or its list of names), or nothing where it has
// none or it cannot be read.
std::optional<QByteArray> read_attribute(const QByteArray& path, const char* name)
{
    for (int attempt = 0; attempt < 4; ++attempt) {   // it may grow between the two calls
        const ssize_t size = name ? ::getxattr(path.constData(), name, nullptr, 0)
                                  : ::listxattr(path.constData(), nullptr, 0);
        if (size <= 0)
            return size < 0 ? std::nullopt : std::optional<QByteArray>(QByteArray());
        QByteArray value(qsizetype(size), '\0');
        const ssize_t got = name ? ::getxattr(path.constData(), name, value.data(), size_t(size))
                                 : ::listxattr(path.constData(), value.data(), size_t(size));
        if (got >= 0) {
            value.truncate(qsizetype(got));
            return value;
        }
        if (errno != ERANGE)
            return std::nullopt;
    }
    return std::nullopt;
}

// An access list as the kernel stores it: a version, then entries of tag, permissions and id.
constexpr quint16 kOwnerEntry = 0x01, kGroupEntry = 0x04, kMaskEntry = 0x10, kOthersEntry = 0x20;
constexpr qsizetype kListHeader = 4, kListEntry = 8;

bool is_access_list(const QByteArray& list)
{
    return list.size() >= kListHeader && (list.size() - kListHeader) % kListEntry == 0 &&
           qFromLittleEndian<quint32>(list.constData()) == 2;
}

// The offset of the permissions of the entry `tag` (one that names nobody), or -1.
qsizetype permissions_at(const QByteArray& list, quint16 tag)
{
    for (qsizetype at = kListHeader; at + kListEntry <= list.size(); at += kListEntry)
        if (qFromLittleEndian<quint16>(list.constData() + at) == tag)
            return at + 2;
    return -1;
}

int permissions_of(const QByteArray& list, quint16 tag)
{
    const qsizetype at = permissions_at(list, tag);
    return at < 0 ? -1 : qFromLittleEndian<quint16>(list.constData() + at) & 7;
}

// The mode that gives owner, group and others what the list gave them: the users and groups it
// names lose their access, nobody gains any.
mode_t mode_of_list(const QByteArray& list, mode_t mode)
{
    const int owner = permissions_of(list, kOwnerEntry), group = permissions_of(list, kGroupEntry),
              others = permissions_of(list, kOthersEntry), mask = permissions_of(list, kMaskEntry);
    if (!is_access_list(list) || owner < 0 || group < 0 || others < 0)
        return mode & ~mode_t(070);
    return (mode & 07000) | mode_t(owner << 6) | mode_t((group & (mask < 0 ? 7 : mask)) << 3) | mode_t(others);
}

// What a save carries over besides the access list: the user's own attributes and the security
// labels, but not those that the kernel ties to the old bytes (capabilities, integrity hashes:
// the new bytes would not match them); the trusted ones only for root, who alone may set them.
bool carried_over(const char* name)
{
    if (std::strncmp(name, "user.", 5) == 0)
        return true;
    if (std::strncmp(name, "trusted.", 8) == 0)
        return ::geteuid() == 0;
    if (std::strncmp(name, "security.", 9) == 0)
        return std::strcmp(name, "security.capability") != 0 && std::strcmp(name, "security.ima") != 0 &&
               std::strcmp(name, "security.evm") != 0;
    return false;
}

// The old file's readers and no more: its owner where the saver is root, its group where the
// saver may give it (a member of the group may), its access list and its mode, then its other
// extended attributes where the file system takes them. Set before the first byte is written.
void take_the_old_files_access(int fd, const Destination& d)
{
    const struct stat& old = d.old;
    mode_t mode = old.st_mode & 07777;
    bool group_kept = true;
    if (::geteuid() == 0) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // a file system that keeps no owners: the mode still holds
        }
    } else {
        struct stat now {};
        group_kept = ::fstat(fd, &now) == 0 && (now.st_gid == old.st_gid || ::fchown(fd, uid_t(-1), old.st_gid) == 0);
        if (!group_kept) {
            // Another group: it may have no more than everyone had.
            mode = (mode & ~mode_t(070)) | (mode & 070 & ((mode & 07) << 3));
            mode &= ~mode_t(S_ISGID);
        }
        if (old.st_uid != ::geteuid())
            mode &= ~mode_t(S_ISUID);
    }
    // A folder's default list gave the new file its entries: they go, and the old file's come.
    const bool inherited_gone =
        ::fremovexattr(fd, kAccessList) == 0 || errno == ENODATA || ::fgetxattr(fd, kAccessList, nullptr, 0) < 0;
    // The old file's attribute names, its access list among them where it has one: one look.
    const QByteArray names = read_attribute(d.file_path, nullptr).value_or(QByteArray()) + '\0';
    const auto has = [&names](const char* wanted) {
        for (const char* name = names.constData(); *name; name += std::strlen(name) + 1)
            if (std::strcmp(name, wanted) == 0)
                return true;
        return false;
    };
    bool list_taken = false;
    std::optional<QByteArray> list = has(kAccessList) ? read_attribute(d.file_path, kAccessList) : std::nullopt;
    if (list) {
        bool fits = true;
        if (!group_kept) {
            // The list's entry for the file's group now speaks for another group: no more than
            // everyone had.
            const qsizetype group = permissions_at(*list, kGroupEntry);
            const int others = permissions_of(*list, kOthersEntry);
            fits = is_access_list(*list) && group >= 0 && others >= 0;
            if (fits)
                qToLittleEndian<quint16>(quint16(permissions_of(*list, kGroupEntry) & others), list->data() + group);
        }
        list_taken = fits && ::fsetxattr(fd, kAccessList, list->constData(), size_t(list->size()), 0) == 0;
        if (!list_taken)
            mode = mode_of_list(*list, mode);
    }
    if (!inherited_gone && !list_taken)
        mode &= ~mode_t(070);   // the folder's entries stay, shut out by an empty mask
    if (!list_taken) {
        (void)::fchmod(fd, mode);   // some file systems keep no modes
    } else if (mode & 07000) {
        // The list set the permission bits; what is left to give are setuid, setgid and sticky.
        struct stat now {};
        if (::fstat(fd, &now) == 0)
            (void)::fchmod(fd, (now.st_mode & 0777) | (mode & 07000));
    }
    for (const char* name = names.constData(); *name; name += std::strlen(name) + 1)
        if (carried_over(name))
            if (const std::optional<QByteArray> value = read_attribute(d.file_path, name))
                (void)::fsetxattr(fd, name, value->constData(), size_t(value->size()), 0);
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
    if (fd < 0) {
        // A named temporary could not be removed from such a folder when the save fails.
        if (d.append_only)
            refuse(Attribute::FolderAppendOnly, shown);
        // Only here can a killed save have left something behind: its file's own names are
        // looked at, never the whole folder.
        for (int slot = 0; slot < kSlots; ++slot)
            remove_dead_leftover(t.folder, slot_name(d.name, slot));
        claim_name(t, d, [&](const QByteArray& name) {
            fd = ::openat(d.folder.get(), name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            return fd >= 0 ? 0 : errno;
        }, shown);
    }
    // Before its first byte, and before an unnamed one is given a name of its own.
    mark_as_temporary(fd);
    t.fd = fd;
    (void)::flock(fd, LOCK_EX | LOCK_NB);   // this save's own, while it runs
    if (d.replaces)
        take_the_old_files_access(fd, d);
}

// Links the unnamed file open as `fd` in at `name` of `folder`; answers 0 or the system's error.
int link_in(int fd, int folder, const QByteArray& name)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    int linked = ::linkat(AT_FDCWD, self.constData(), folder, name.constData(), AT_SYMLINK_FOLLOW);
    if (linked != 0 && errno == ENOENT)   // no /proc
        linked = ::linkat(fd, "", folder, name.constData(), AT_EMPTY_PATH);
    return linked == 0 ? 0 : errno;
}

void commit(Temporary& t, Sink& sink, const Destination& d, const QString& shown)
{
    if (!sink.finish())
        throw SaveError(save_failure(sink.error_number(), shown), sink.error_number());
    sink.close();
    const int fd = t.fd;
    t.fd = -1;
    t.held.reset(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (::close(fd) != 0 && errno != EINTR)   // network file systems report late here
        refuse(errno, shown);
    bool in_place = false;
    if (t.name.isEmpty()) {
        if (!d.replaces) {
            // A new file is complete under its own name at once: nothing else is named on the way.
            const int error_number = link_in(t.held.get(), t.folder, d.name);
            if (error_number == 0)
                in_place = true;
            else if (error_number != EEXIST)
                refuse(error_number, shown);
            else if (d.append_only)   // something took the name meanwhile, and it stays there
                refuse(Attribute::FolderAppendOnly, shown);
        }
        if (!in_place)
            claim_name(t, d, [&](const QByteArray& name) { return link_in(t.held.get(), t.folder, name); }, shown);
    }
    if (!in_place && ::renameat(t.folder, t.name.constData(), t.folder, d.name.constData()) != 0)
        refuse(errno, shown);
    t.name.clear();
    // The user's file now, without the mark.
    const timespec now[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
    (void)::futimens(t.held.get(), now);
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
