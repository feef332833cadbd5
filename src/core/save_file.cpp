#include "core/save_file.h"

#include "core/save_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

// What is seen to stand in the way before writing, as the errno the write would meet: a folder at
// the file's place, a folder that is missing or no folder; 0 when nothing is. Permissions are left
// to the write itself: only it knows (root, read-only file systems).
int problem_before_writing(const QString& path)
{
    const QFileInfo target(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    if (target.isDir())
        return EISDIR;
    const QFileInfo folder(target.absolutePath());
    if (folder.exists() && !folder.isDir())
        return ENOTDIR;
    return folder.isDir() ? 0 : ENOENT;
}

// A link is followed to the file it names, so the link itself stays (as QSaveFile does).
QString final_target(const QString& path)
{
    QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.absoluteFilePath();
}

QByteArray native(const QString& path) { return QFile::encodeName(path); }

struct Temporary {
    QByteArray name;
    int fd = -1;

    ~Temporary() { discard(); }
    void discard()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        if (!name.isEmpty())
            ::unlink(name.constData());
        name.clear();
    }
};

void open_temporary(Temporary& t, const QString& target, const QString& shown)
{
    const QFileInfo info(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                             QStringLiteral(".%1.part").arg(QRandomGenerator::global()->generate() % 1000000u, 6, 10,
                                                            QLatin1Char('0'));
        const QByteArray encoded = native(name);
        const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            t.fd = fd;
            t.name = encoded;
            return;
        }
        if (errno != EEXIST && errno != EINTR)
            throw SaveError(save_failure(errno, shown), errno);
    }
    throw SaveError(save_failure(EEXIST, shown), EEXIST);
}

void commit(Temporary& t, Sink& sink, const QString& target, const QString& shown)
{
    // The replaced file keeps its permissions; a new one gets the user's umask.
    struct stat old {};
    if (::stat(native(target).constData(), &old) == 0 && S_ISREG(old.st_mode))
        (void)::fchmod(t.fd, old.st_mode & 07777);
    if (!sink.finish())
        throw SaveError(save_failure(sink.error_number(), shown), sink.error_number());
    sink.close();
    const int fd = t.fd;
    t.fd = -1;
    if (::close(fd) != 0 && errno != EINTR)   // network file systems report late here
        throw SaveError(save_failure(errno, shown), errno);
    if (::rename(t.name.constData(), native(target).constData()) != 0)
        throw SaveError(save_failure(errno, shown), errno);
    t.name.clear();
    // The new name on the disk too; a folder that cannot be synced is no failure of the file.
    const int dir = ::open(native(QFileInfo(target).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

void save_file(const QString& path, const std::function<void(QIODevice& out)>& fill)
{
    const QString shown = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (const int problem = problem_before_writing(path); problem != 0)
        throw SaveError(save_failure(problem, shown), problem);
    const QString target = final_target(path);
    if (QFileInfo(target).isDir())
        throw SaveError(save_failure(EISDIR, shown), EISDIR);
    // The rename would replace a file the user has kept from writing; writing it in place would
    // be refused, so the save is.
    if (QFileInfo::exists(target) && ::faccessat(AT_FDCWD, native(target).constData(), W_OK, AT_EACCESS) != 0) {
        const int refused = errno;
        if (refused != ENOENT)
            throw SaveError(save_failure(refused, shown), refused);
    }
    Temporary t;
    open_temporary(t, target, shown);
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
    commit(t, sink, target, shown);
}

void save_file(const QString& path, const QByteArray& bytes)
{
    save_file(path, [&bytes](QIODevice& out) { out.write(bytes); });
}

} // namespace core
