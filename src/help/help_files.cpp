// Reading the files of the help folder: what is read is what was checked.

#include <QFileInfo>
#include <QStringDecoder>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/descriptor.h"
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

bool lies_inside(const QString& real, const QString& wall)
{
    const QFileInfo folder(wall);
    const QString root = folder.exists() ? folder.canonicalFilePath() : QString();
    return !root.isEmpty() && !real.isEmpty() && (real == root || real.startsWith(root + QLatin1Char('/')));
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
    if (wall && QFileInfo::exists(path) && !inside_help_folder(path, *wall))
        return failed(FileRead::Result::Outside);
    core::Descriptor file;
    // Not blocking: a pipe in the folder must not hold the window up; it is no file to read.
    do
        file.reset(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    while (!file && errno == EINTR);
    if (!file)
        return failed_with(errno);
    struct stat st {};
    if (::fstat(file.get(), &st) != 0)
        return failed_with(errno);
    if (wall && !lies_inside(real_path_of(file.get()), *wall))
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

QString too_large_text(qint64 size)
{
    const QString bytes = size < 0 ? QStringLiteral("超过 %1 字节").arg(kPageLimit) : QStringLiteral("%1 字节").arg(size);
    return QStringLiteral("页面内容过大 (%1)，网页视图无法显示").arg(bytes);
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

} // namespace help::detail
