#include "core/save_folder.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

namespace core {

namespace {

QMutex mutex;
QString last_folder;

QString documents_folder()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!docs.isEmpty() && QFileInfo(docs).isDir())
        return docs;
    return QDir::homePath();
}

} // namespace

QString save_dialog_folder()
{
    {
        QMutexLocker lock(&mutex);
        // A folder removed since it was chosen would leave the dialog in the working tree.
        if (!last_folder.isEmpty() && QFileInfo(last_folder).isDir())
            return last_folder;
    }
    return documents_folder();
}

QString save_dialog_start(const QString& proposed_name)
{
    return QDir(save_dialog_folder()).filePath(proposed_name);
}

void remember_save_folder(const QString& chosen_path)
{
    if (chosen_path.isEmpty())
        return;
    const QString folder = QFileInfo(chosen_path).absolutePath();
    QMutexLocker lock(&mutex);
    last_folder = QDir::cleanPath(folder);
}

void forget_save_folder()
{
    QMutexLocker lock(&mutex);
    last_folder.clear();
}

QString ask_save_path(QWidget* parent, const QString& caption, const QString& proposed_name,
                      const QString& filter)
{
    const QString path =
        QFileDialog::getSaveFileName(parent, caption, save_dialog_start(proposed_name), filter);
    remember_save_folder(path);
    return path;
}

} // namespace core
