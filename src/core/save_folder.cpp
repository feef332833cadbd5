#include "core/save_folder.h"

#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>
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

// The dialog's icons and type column go by a file's name, never by its content: reading a file
// to tell its type blocks on some that look regular (/proc/kmsg as root), and the dialog would
// then hang as soon as it lists their folder.
class IconsByName : public QFileIconProvider {
public:
    QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo& info) const override
    {
        if (!info.isFile())
            return QFileIconProvider::icon(info.isDir() ? Folder : File);
        return QIcon::fromTheme(by_name(info).iconName(), QFileIconProvider::icon(File));
    }
    QString type(const QFileInfo& info) const override
    {
        if (!info.isFile())
            return QFileIconProvider::type(info);
        const QMimeType mime = by_name(info);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }

private:
    QMimeType by_name(const QFileInfo& info) const
    {
        return mimes_.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    }
    QMimeDatabase mimes_;
};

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

QAbstractFileIconProvider* save_dialog_icons()
{
    static IconsByName icons; // outlives every dialog, whose folder reader may still ask it
    return &icons;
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
    dialog.setIconProvider(save_dialog_icons());
    dialog.selectFile(start.fileName());
    QString path;
    if (dialog.exec() == QDialog::Accepted)
        path = dialog.selectedFiles().value(0);
    remember_save_folder(path);
    return path;
}

} // namespace core
