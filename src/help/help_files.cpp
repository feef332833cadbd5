// Reading the files of the help folder: what is read is what was checked.

#include <QFileInfo>
#include <QStringDecoder>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/descriptor.h"
#include "core/save_path.h"
#include "help/help_internal.h"

namespace help::detail {

namespace {

// Closes the descriptor on every way out.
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

FileRead read_file(const QString& path, const QString* wall)
{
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
    // Read through Qt from the descriptor itself, which the file now owns.
    QFile reader;
    if (!reader.open(file.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return failed(FileRead::Result::Failed, reader.errorString());
    file.release();
    FileRead out;
    out.bytes = reader.readAll();
    if (reader.error() != QFileDevice::NoError)
        return failed(FileRead::Result::Failed, reader.errorString());
    out.result = FileRead::Result::Read;
    return out;
}

std::optional<QString> read_page(const QString& path, const QString* wall, bool* outside)
{
    if (outside)
        *outside = false;
    const FileRead read = read_file(path, wall);
    switch (read.result) {
    case FileRead::Result::Read:
        break;
    case FileRead::Result::Outside:
        if (outside)
            *outside = true;
        logger().warning(QStringLiteral("拒绝读取帮助目录以外的文件: ") + in_log(path));
        return std::nullopt;
    case FileRead::Result::Missing:
        logger().warning(QStringLiteral("文件不存在: ") + in_log(path));
        return std::nullopt;
    case FileRead::Result::NotPermitted:
        logger().error(QStringLiteral("没有权限读取文件: ") + in_log(path));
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
