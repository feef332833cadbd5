#include "core/save_folder.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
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

QString filter_suffix(const QString& filter)
{
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([^\\s;()*?\\[\\]]+)"));
    return pattern.match(filter).captured(1);
}

QString ask_save_path(QWidget* parent, const QString& caption, const QString& proposed_name,
                      const QString& filter)
{
    const QFileInfo start(save_dialog_start(proposed_name));
    QFileDialog dialog(parent, caption, start.absolutePath(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The dialog adds the suffix before it looks for the file, so the file it asks about
    // replacing is the file that is written.
    dialog.setDefaultSuffix(filter_suffix(filter));
    dialog.selectFile(start.fileName());
    QString path;
    if (dialog.exec() == QDialog::Accepted)
        path = dialog.selectedFiles().value(0);
    remember_save_folder(path);
    return path;
}

} // namespace core
