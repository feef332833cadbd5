/*
 * Opens a saved file through one shared function object: whatever is assigned through
 * file_opener() serves later open_with_default_app() calls, and the default throws when the
 * desktop refuses the path.
 */
#include "stages/file_opener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <stdexcept>

namespace stages {

FileOpener& file_opener()
{
    static FileOpener opener = [](const QString& path) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())))
            throw std::runtime_error(
                QStringLiteral("没有可打开该文件的默认程序: %1").arg(path).toStdString());
    };
    return opener;
}

void open_with_default_app(const QString& path)
{
    file_opener()(path);
}

} // namespace stages
