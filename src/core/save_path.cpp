#include "core/save_path.h"

#include <QDir>
#include <QFileInfo>

namespace core {

QString save_path_problem(const QString& path)
{
    const QFileInfo target(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    const QFileInfo folder(target.absolutePath());
    if (target.isDir())
        return QStringLiteral("保存路径是一个文件夹，不是文件：") + target.filePath();
    if (folder.exists() && !folder.isDir())
        return QStringLiteral("保存位置不是文件夹：") + folder.filePath();
    if (!folder.isDir())
        return QStringLiteral("保存位置的文件夹不存在：") + folder.filePath();
    return {};
}

QString save_write_failure(const QString& path)
{
    return QStringLiteral("无法在保存位置写入文件（只读位置或没有写入权限）：") +
           QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace core
