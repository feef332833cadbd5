#include "core/save_path.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace core {

namespace {

QString shown(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

QString folder_of(const QString& path) { return QFileInfo(shown(path)).absolutePath(); }

} // namespace

QString save_failure(int error_number, const QString& path)
{
    const QString file = shown(path);
    switch (error_number) {
    case ENOSPC:
        return QStringLiteral("保存位置的磁盘已满（没有剩余空间）：") + file;
#ifdef EDQUOT
    case EDQUOT:
        return QStringLiteral("已超出保存位置的磁盘配额：") + file;
#endif
    case EROFS:
        return QStringLiteral("保存位置是只读的文件系统：") + file;
    case EACCES:
    case EPERM:
        return QStringLiteral("没有在保存位置写入文件的权限：") + file;
    case EFBIG:
        return QStringLiteral("文件太大，超出了系统允许的大小：") + file;
    case EISDIR:
        return QStringLiteral("保存路径是一个文件夹，不是文件：") + file;
    case ENOTDIR:
        return QStringLiteral("保存位置不是文件夹：") + folder_of(path);
    case ENOENT:
        // A folder that is there but takes no new file (a pseudo file system such as /proc).
        if (!QFileInfo(folder_of(path)).isDir())
            return QStringLiteral("保存位置的文件夹不存在：") + folder_of(path);
        return QStringLiteral("保存位置不能新建文件：") + file;
    case ENAMETOOLONG:
        return QStringLiteral("文件名或路径太长：") + file;
    case ELOOP:
        return QStringLiteral("保存路径中的符号链接过多：") + file;
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("文件正被占用：") + file;
    case EIO:
        return QStringLiteral("写入磁盘时出现输入/输出错误：") + file;
    case EMFILE:
    case ENFILE:
        return QStringLiteral("同时打开的文件过多：") + file;
    case ENOMEM:
        return QStringLiteral("内存不足：") + file;
    default:
        return QStringLiteral("无法在保存位置写入文件（系统错误 %1：%2）：")
                   .arg(error_number)
                   .arg(QString::fromLocal8Bit(std::strerror(error_number))) +
               file;
    }
}

QString system_cause(int error_number)
{
    switch (error_number) {
    case EACCES:
    case EPERM:
        return QStringLiteral("没有写入权限");
    case EROFS:
        return QStringLiteral("位于只读的文件系统上");
    case ENOSPC:
        return QStringLiteral("磁盘已满（没有剩余空间）");
#ifdef EDQUOT
    case EDQUOT:
        return QStringLiteral("已超出磁盘配额");
#endif
    case ENOTDIR:
        return QStringLiteral("路径中有一段是文件，不是文件夹");
    case EEXIST:
        return QStringLiteral("已有同名的文件");
    case ENOENT:
        return QStringLiteral("路径中的文件夹不存在");
    case ENAMETOOLONG:
        return QStringLiteral("文件名或路径太长");
    case ELOOP:
        return QStringLiteral("路径中的符号链接过多");
    case EIO:
        return QStringLiteral("磁盘输入/输出错误");
    default:
        return QStringLiteral("系统错误 %1：%2").arg(error_number).arg(QString::fromLocal8Bit(std::strerror(error_number)));
    }
}

QString read_cause(int error_number)
{
    switch (error_number) {
    case EISDIR:
        return QStringLiteral("该路径是一个文件夹，不是文件");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有读取该文件的权限");
    case ENOENT:
        return QStringLiteral("文件不存在");
    case ELOOP:
        return QStringLiteral("路径中的符号链接过多");
    case EIO:
        return QStringLiteral("读取磁盘时出现输入/输出错误");
    default:
        return QStringLiteral("系统错误 %1：%2").arg(error_number).arg(QString::fromLocal8Bit(std::strerror(error_number)));
    }
}

} // namespace core
