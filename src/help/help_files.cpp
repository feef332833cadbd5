// Reading the files of the help folder: what is read is what was checked.

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "core/descriptor.h"
#include "core/folder_at.h"
#include "core/save_path.h"
#include "help/help_internal.h"

namespace help::detail {

namespace {

std::function<void(Step, const QString&)>& step_hook()
{
    static std::function<void(Step, const QString&)> hook;
    return hook;
}

// The real path of an open descriptor as the system keeps it; empty when it cannot tell. A page
// renamed over after it was opened keeps its place, marked " (deleted)" after its name.
QString real_path_of(int fd)
{
    return QFile::symLinkTarget(QStringLiteral("/proc/self/fd/") + QString::number(fd));
}

bool lies_inside(const QString& real, const QString& root)
{
    return !root.isEmpty() && !real.isEmpty() && (real == root || real.startsWith(root + QLatin1Char('/')));
}

// The names of a path, the empty ones and "." left out; ".." kept.
QList<QByteArray> names_of(const QByteArray& path)
{
    QList<QByteArray> names = path.split('/');
    names.removeIf([](const QByteArray& n) { return n.isEmpty() || n == "."; });
    return names;
}

QString absolute(const QString& path)
{
    return QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path;
}

// Past this many links the system gives up too (ELOOP).
constexpr int kMostLinks = 40;

// The system's own walk: links followed only while they stay below `dir`. -1 with errno set;
// EXDEV where a link or ".." would lead above it, an absolute link included.
int open_beneath(int dir, const QByteArray& relative, int flags)
{
    open_how how{};
    how.flags = quint64(flags | O_CLOEXEC);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    long fd;
    do
        fd = ::syscall(SYS_openat2, dir, relative.constData(), &how, sizeof how);
    while (fd < 0 && errno == EINTR);
    return int(fd);
}

// One name at a time, as where the system cannot walk beneath a folder itself.
Reached walk(const HelpFolder& folder, const std::vector<int>& start, QList<QByteArray> names, int flags)
{
    Reached out;
    std::vector<int> chain{folder.fd()};
    chain.insert(chain.end(), start.begin(), start.end());
    // The folders opened on the way, one for each entry of the chain past the borrowed ones.
    size_t borrowed = chain.size();
    std::vector<core::Descriptor> owned;
    auto up = [&] {
        if (chain.size() > borrowed)
            owned.pop_back();
        else
            --borrowed;
        chain.pop_back();
    };
    int links = 0;
    while (!names.isEmpty()) {
        const QByteArray name = names.takeFirst();
        if (name.isEmpty() || name == ".")
            continue;
        if (name == "..") {
            if (chain.size() == 1) {
                out.outside = true;
                return out;
            }
            up();
            continue;
        }
        const int dir = chain.back();
        const bool last = std::all_of(names.begin(), names.end(), [](const QByteArray& n) { return n.isEmpty() || n == "."; });
        struct stat st {};
        if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            out.error = errno;
            return out;
        }
        if (!S_ISLNK(st.st_mode)) {
            // Never through a link: one put in its place since it was looked at is not followed
            // by the open, and is looked at again.
            const int own = last ? flags | (names.isEmpty() ? 0 : O_DIRECTORY) : O_RDONLY | O_DIRECTORY;
            int fd;
            do
                fd = ::openat(dir, name.constData(), own | O_NOFOLLOW | O_CLOEXEC);
            while (fd < 0 && errno == EINTR);
            if (fd >= 0) {
                if (last) {
                    out.fd.reset(fd);
                    return out;
                }
                owned.emplace_back(fd);
                chain.push_back(fd);
                continue;
            }
            const int error = errno;
            struct stat now {};
            if ((error != ELOOP && error != ENOTDIR) || ::fstatat(dir, name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISLNK(now.st_mode)) {
                out.error = error;
                return out;
            }
        }
        if (++links > kMostLinks) {
            out.error = ELOOP;
            return out;
        }
        const std::optional<QByteArray> target = core::link_text_at(dir, name);
        if (!target || target->isEmpty()) {
            out.error = target ? ENOENT : errno;
            return out;
        }
        QList<QByteArray> rest = names_of(*target);
        if (target->startsWith('/')) {
            // Taken as a place below the folder, reached from the folder itself.
            const std::optional<QList<QByteArray>> inside = folder.below(rest);
            if (!inside) {
                out.outside = true;
                return out;
            }
            rest = *inside;
            chain.resize(1);
            owned.clear();
            borrowed = 1;
        }
        // A link to a folder ("dir/") is a folder, as it is to the system.
        if (target->endsWith('/') && names.isEmpty())
            rest << QByteArray(".");
        names = rest + names;
    }
    // Ends on a folder of the chain itself ("A/..").
    int fd;
    do
        fd = ::openat(chain.back(), ".", flags | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        out.error = errno;
    else
        out.fd.reset(fd);
    return out;
}

FileRead failed(FileRead::Result result, const QString& cause = QString())
{
    FileRead out;
    out.result = result;
    out.cause = cause;
    return out;
}

FileRead failed_with(int error_number)
{
    switch (error_number) {
    case ENOENT:
    case ENOTDIR:
        return failed(FileRead::Result::Missing);
    case EACCES:
    case EPERM:
        return failed(FileRead::Result::NotPermitted);
    default:
        return failed(FileRead::Result::Failed, core::read_cause(error_number));
    }
}

} // namespace

HelpFolder::HelpFolder(const QString& path)
{
    if (holds_control(path))
        return;
    // A folder only: a pipe or a device by the folder's name is not even opened.
    int fd;
    do
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    fd_.reset(fd);
    if (!fd_)
        return;
    given_ = names_of(QFile::encodeName(QDir::cleanPath(absolute(path))));
    real_path_ = real_path_of(fd_.get());
    real_ = names_of(QFile::encodeName(real_path_));
}

std::optional<QList<QByteArray>> HelpFolder::below(const QList<QByteArray>& names) const
{
    for (const QList<QByteArray>* own : {&given_, &real_})
        if (!own->isEmpty() && names.size() >= own->size() && std::equal(own->begin(), own->end(), names.begin()))
            return names.mid(own->size());
    return std::nullopt;
}

std::optional<QList<QByteArray>> HelpFolder::below(const QString& path) const
{
    return below(names_of(QFile::encodeName(absolute(path))));
}

Reached reach(const HelpFolder& folder, const std::vector<int>& chain, const QList<QByteArray>& names, int flags)
{
    if (!names.isEmpty()) {
        const int dir = chain.empty() ? folder.fd() : chain.back();
        Reached out;
        for (int tries = 0; tries < 3; ++tries) {
            const int fd = open_beneath(dir, names.join('/'), flags);
            if (fd >= 0) {
                out.fd.reset(fd);
                return out;
            }
            // EAGAIN: a rename on the way while ".." was resolved; the system asks to try again.
            if (errno != EAGAIN)
                break;
        }
        // The walk below takes over where the system cannot walk beneath a folder itself
        // (ENOSYS: a kernel without openat2; EPERM: a sandbox that forbids it; EINVAL, E2BIG:
        // flags it does not know) and where a link or ".." leads above the folder it started in
        // (EXDEV): an absolute link to a page of the help folder, or ".." out of a chapter.
        // Every other answer is the file's own.
        const int error = errno;
        if (error != ENOSYS && error != EPERM && error != EINVAL && error != E2BIG && error != EXDEV && error != EAGAIN) {
            out.error = error;
            return out;
        }
    }
    return walk(folder, chain, names, flags);
}

bool holds_control(const QString& path)
{
    return std::any_of(path.begin(), path.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

void set_step_hook(std::function<void(Step, const QString&)> hook)
{
    step_hook() = std::move(hook);
}

void step(Step at, const QString& path)
{
    if (step_hook())
        step_hook()(at, path);
}

FileRead read_file(const QString& path, const QString* wall, qint64 limit)
{
    if (holds_control(path))
        return failed(FileRead::Result::ControlCharacter);
    // Not blocking: a pipe in the folder must not hold the window up; it is no file to read.
    constexpr int kFileFlags = O_RDONLY | O_NOCTTY | O_NONBLOCK;
    core::Descriptor file;
    QString root;
    if (wall) {
        const HelpFolder folder(*wall);
        if (!folder)
            return failed_with(errno);
        // A path elsewhere is only looked at, to say whether there is anything at all.
        const std::optional<QList<QByteArray>> names = folder.below(path);
        if (!names)
            return failed(QFileInfo::exists(path) ? FileRead::Result::Outside : FileRead::Result::Missing);
        step(Step::FileToOpen, path);
        Reached reached = reach(folder, {}, *names, kFileFlags);
        if (reached.outside)
            return failed(FileRead::Result::Outside);
        if (!reached.fd)
            return failed_with(reached.error);
        file = std::move(reached.fd);
        root = folder.real_path();
    } else {
        do
            file.reset(::open(QFile::encodeName(path).constData(), kFileFlags | O_CLOEXEC));
        while (!file && errno == EINTR);
        if (!file)
            return failed_with(errno);
    }
    struct stat st {};
    if (::fstat(file.get(), &st) != 0)
        return failed_with(errno);
    // Opened below the folder, but moved out of it since: not read.
    if (wall && !lies_inside(real_path_of(file.get()), root))
        return failed(FileRead::Result::Outside);
    if (S_ISDIR(st.st_mode))
        return failed(FileRead::Result::Folder, core::read_cause(EISDIR));
    if (!S_ISREG(st.st_mode))
        return failed(FileRead::Result::NotAFile, QStringLiteral("不是普通文件"));
    // The size of what was opened, judged before a byte is read: a sparse file of gigabytes
    // costs nothing to refuse.
    if (st.st_size > limit) {
        FileRead out = failed(FileRead::Result::TooLarge);
        out.size = st.st_size;
        return out;
    }
    step(Step::SizeJudged, path);
    // Read through Qt from the descriptor itself, which the file now owns; unbuffered, so that
    // no read asks the system for more than is asked here. One byte more than the limit tells a
    // file that grew past it since: no read goes further.
    QFile reader;
    if (!reader.open(file.get(), QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
        return failed(FileRead::Result::Failed, reader.errorString());
    file.release();
    FileRead out;
    out.bytes.resize(qsizetype(std::min<qint64>(st.st_size, limit) + 1));
    qint64 got = 0;
    while (got <= limit) {
        if (got == out.bytes.size())
            out.bytes.resize(qsizetype(std::min<qint64>(limit + 1, std::max<qint64>(2 * got, 64 * 1024))));
        const qint64 n = reader.read(out.bytes.data() + got, out.bytes.size() - got);
        if (n < 0)
            return failed(FileRead::Result::Failed, reader.errorString());
        if (n == 0)
            break;
        got += n;
    }
    if (got > limit) {
        FileRead grown = failed(FileRead::Result::TooLarge);
        grown.size = -1;
        return grown;
    }
    out.bytes.truncate(qsizetype(got));
    out.result = FileRead::Result::Read;
    return out;
}

QString too_large_text(const FileRead& why)
{
    QString size;
    if (why.result == FileRead::Result::TooLargeToShow)
        size = QStringLiteral("编码后 %1 字节，超过 %2 字节").arg(why.size).arg(kPageLimit);
    else if (why.size < 0)
        size = QStringLiteral("超过 %1 字节").arg(kPageLimit);
    else
        size = QStringLiteral("%1 字节").arg(why.size);
    return QStringLiteral("页面内容过大 (%1)，网页视图无法显示").arg(size);
}

std::optional<qsizetype> past_the_view(const QString& html)
{
    const qsizetype needed = data_url_length(html);
    return needed > kPageLimit ? std::optional<qsizetype>(needed) : std::nullopt;
}

std::optional<QString> read_page(const QString& path, const QString* wall, FileRead* why)
{
    FileRead read = read_file(path, wall, kPageLimit);
    if (why) {
        why->result = read.result;
        why->size = read.size;
        why->cause = read.cause;
    }
    switch (read.result) {
    case FileRead::Result::Read:
        break;
    case FileRead::Result::Outside:
        logger().warning(QStringLiteral("拒绝读取帮助目录以外的文件: ") + in_log(path));
        return std::nullopt;
    case FileRead::Result::ControlCharacter:
        logger().warning(QStringLiteral("拒绝读取路径中含有控制字符的文件: ") + in_log(path));
        return std::nullopt;
    case FileRead::Result::Missing:
        logger().warning(QStringLiteral("文件不存在: ") + in_log(path));
        return std::nullopt;
    case FileRead::Result::NotPermitted:
        logger().error(QStringLiteral("没有权限读取文件: ") + in_log(path));
        return std::nullopt;
    case FileRead::Result::TooLarge:
        logger().error(QStringLiteral("文件过大，未读取: ") + in_log(path) + QStringLiteral(" (") +
                       (read.size < 0 ? QStringLiteral("读取时已超过") : QStringLiteral("%1 字节，超过").arg(read.size)) +
                       QStringLiteral("页面上限 %1 字节)").arg(kPageLimit));
        return std::nullopt;
    case FileRead::Result::Folder:
    case FileRead::Result::NotAFile:
    case FileRead::Result::TooLargeToShow: // the view's to judge, not the reader's
    case FileRead::Result::Failed:
        logger().error(QStringLiteral("读取文件时发生未知错误 ") + in_log(path) + QStringLiteral(": ") + read.cause);
        return std::nullopt;
    }
    // Stateless: a sequence cut off at the end is an error too.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(read.bytes);
    if (decoder.hasError()) {
        logger().error(QStringLiteral("文件编码错误: ") + in_log(path));
        return std::nullopt;
    }
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

std::optional<QString> read_shown_page(const QString& path, FileRead* why)
{
    // No file larger than kPageLimit is read: every byte of it is at least one character of the
    // data URL (a CR LF pair, two bytes, becomes "%0A"), so none of them could be shown.
    std::optional<QString> text = read_page(path, &HELP_DIR, why);
    if (!text)
        return std::nullopt;
    const std::optional<qsizetype> needed = past_the_view(*text);
    if (!needed)
        return text;
    logger().error(QStringLiteral("页面过大，网页视图无法显示: ") + in_log(path) +
                   QStringLiteral(" (编码后 %1 字节，超过页面上限 %2 字节)").arg(*needed).arg(kPageLimit));
    if (why) {
        why->result = FileRead::Result::TooLargeToShow;
        why->size = *needed;
        why->cause.clear();
    }
    return std::nullopt;
}

} // namespace help::detail
