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

// Qt's save dialog, started as above. A name typed without a suffix gets the filter's before
// the dialog looks for it, and the path returned is that file. Before it returns a path, one
// question names every file at the chosen name and at `beside`'s that the save would replace
// ("a.dxf 和 a.pdf 已存在。…"): a regular file or a link to one, each file once. What a save
// refuses or makes anew (a folder, a named pipe, a link to nowhere) is not asked about. No
// leaves the dialog open, as Qt's own question does. The folder of a chosen file is remembered.
QString ask_save_path(QWidget* parent, const QString& caption, const QString& proposed_name,
                      const QString& filter, const WrittenBeside& beside = {});

} // namespace core
