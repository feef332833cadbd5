#include "core/save_folder.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <sys/stat.h>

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

// The files of `paths` that a save there would replace, by name, in that order: each that stands
// there as a regular file or a link to one. Anything else the save refuses (a folder, a named
// pipe, a device) or makes anew (a link to nowhere).
QStringList files_replaced(const QStringList& paths)
{
    QStringList replaced;
    QSet<QString> files;
    for (const QString& path : paths) {
        struct stat st {};
        if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        // By the name links lead to, not by the file: a second name of the same file (a hard
        // link) is parted from the first by the first one's save and then replaced on its own.
        const QString file = QFileInfo(path).canonicalFilePath();
        if (!files.contains(file)) {
            files.insert(file);
            replaced << path;
        }
    }
    return replaced;
}

// Qt's own question in its Chinese words, for one file or several.
QString replace_question(const QStringList& paths)
{
    QStringList names;
    for (const QString& path : paths)
        names << QFileInfo(path).fileName();
    if (names.size() == 1)
        return names.first() + QStringLiteral(" 已存在。\n您想要替换它吗？");
    const QString last = names.takeLast();
    return names.join(QStringLiteral("、")) + QStringLiteral(" 和 ") + last +
           QStringLiteral(" 已存在。\n您想要替换它们吗？");
}

// The dialog asks its one question itself, about every file the road writes, not only the one
// typed: Qt's asks about that one alone.
class SaveDialog : public QFileDialog {
public:
    SaveDialog(QWidget* parent, const QString& caption, const QString& folder, const QString& filter,
               WrittenBeside beside)
        : QFileDialog(parent, caption, folder, filter), beside_(std::move(beside))
    {
        // A desktop's own dialog would ask its own question, about the typed file alone.
        setOption(QFileDialog::DontUseNativeDialog);
        setOption(QFileDialog::DontConfirmOverwrite);
    }

    void accept() override
    {
        const QStringList files = selectedFiles();
        // A folder is entered and an empty name refused, as Qt does.
        if (files.size() != 1 || files.first().isEmpty() || QFileInfo(files.first()).isDir()) {
            QFileDialog::accept();
            return;
        }
        QStringList written{files.first()};
        if (beside_)
            written += beside_(files.first());
        const QStringList replaced = files_replaced(written);
        if (!replaced.isEmpty() &&
            QMessageBox::warning(this, windowTitle(), replace_question(replaced), QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) != QMessageBox::Yes)
            return;
        QFileDialog::accept();
    }

private:
    WrittenBeside beside_;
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
                      const QString& filter, const WrittenBeside& beside)
{
    const QFileInfo start(save_dialog_start(proposed_name));
    SaveDialog dialog(parent, caption, start.absolutePath(), filter, beside);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The dialog adds the suffix before it looks for the file, so the file its question names
    // is the file that is written.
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
