#pragma once
// Where the save dialogs of every tab start: the user's documents folder the first time, then the
// folder of the last file chosen in any of them. Kept for the session only: the program has no
// settings file of its own.

#include <QString>
#include <QStringList>

#include <functional>

class QAbstractFileIconProvider;
class QWidget;

namespace core {

// The folder a save dialog starts in now.
QString save_dialog_folder();

// `proposed_name` (a bare file name) inside `save_dialog_folder()`.
QString save_dialog_start(const QString& proposed_name);

// Remembers the folder of a chosen path; an empty path (a cancelled dialog) changes nothing.
void remember_save_folder(const QString& chosen_path);

// Forgets the remembered folder (for tests).
void forget_save_folder();

// The icons and type texts of the save dialogs: by a file's name, never by reading it (some files
// that look regular block a read, /proc/kmsg as root, and the dialog would hang on their folder).
QAbstractFileIconProvider* save_dialog_icons();

// The suffix of the first pattern of a dialog filter ("dxf" of "图形文件 (*.dxf)"), or empty.
QString filter_suffix(const QString& filter);

// The other files a road writes beside the one chosen (the PDF beside a drawing), for the path
// chosen.
using WrittenBeside = std::function<QStringList(const QString& chosen)>;

// The files of `paths` that a save there would replace, by name, in that order: each one that
// stands there as a regular file or a link to one, once, whichever of the names leads to it.
// Anything else there (a folder, a named pipe, a device, a link to nowhere) is not replaced:
// the save refuses it, or makes a new file.
QStringList files_replaced(const QStringList& paths);

// Qt's save dialog, started as above. A name typed without a suffix gets the filter's before
// the dialog looks for it, and the path returned is that file. Before it returns a path, one
// question names every file that the chosen one and `beside` would replace ("a.dxf 和 a.pdf
// 已存在。…"); No leaves the dialog open, as Qt's own question does. The folder of a chosen
// file is remembered.
QString ask_save_path(QWidget* parent, const QString& caption, const QString& proposed_name,
                      const QString& filter, const WrittenBeside& beside = {});

} // namespace core
