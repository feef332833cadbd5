#pragma once
// The program's own tree: what it reads relative to its working directory (templates, fonts, icon,
// help pages, agreement texts) and where it writes its logs and the agreement marker. The main
// program and the stand-alone help program enter it the same way before reading anything.

#include <QString>
#include <functional>
#include <vector>

#include "core/logging.h"

class QCoreApplication;

namespace core {

// The folder of the running program's file, links resolved; where that file has been removed
// while the program runs (the package removed, or the program replaced by an upgrade), the folder
// it was in.
QString program_folder();
// Whether the running program's file has been removed or replaced since the program started.
bool program_removed();
// What a user does about a part of the program that is missing: install it again, and where the
// program itself has been removed meanwhile, start it again too.
QString reinstall_advice();

// Complete when the drawing templates and the fonts are there.
bool is_complete_tree(const QString& dir);

// The read-only resources installed beside the program (<bin>/../share/tesmorak, or the build's
// run tree), and the per-user tree made from them (the standard per-user data location; empty
// when there is no home to find it by).
QString installed_resources_dir();
QString user_tree_dir();

// Makes the per-user tree reach the installed resources through links, so it always shows what is
// installed and holds only what the user writes: the log folder and the agreement marker, which
// stay. It replaces only what the program put there itself (its links, unchanged copies of the
// installed files); what the user put at an installed name stays and is used, or, where the
// program needs another kind of entry there (a folder for a file), is set aside under a name
// that says so. A tree that an earlier version filled with copies gets links in their place.
// Nothing outside the tree is removed: no link is followed on the way. Starts at the same moment
// take what another made as made. Throws std::runtime_error naming the cause in Chinese.
void prepare_user_tree(const QString& installed_dir, const QString& user_dir);

// What the last set-up of the tree did with the user's entries, for the log, which does not exist
// yet while the tree is made; taking them empties the list.
struct TreeNote {
    Level level;
    QString text;
};
std::vector<TreeNote> take_tree_notes();

// Runs before anything reads a relative path: started inside a complete tree the program stays
// there, otherwise it changes into the per-user tree. A tree that cannot be made is reported on
// standard error and in a message box, and the answer is false.
bool enter_program_tree(const QString& installed_dir = installed_resources_dir());

// A box for a failure before the program's window exists: an application object is made for it
// when there is none; without any display only the standard-error line stands.
void show_error_box(const QString& text);

// The message box of a tree that cannot be made; tests put their own in its place.
void set_tree_error_report(std::function<void(const QString& text)> report);

// Qt's own texts (dialog buttons, file dialogs) in Chinese; false when the translations are missing.
bool load_qt_translations(QCoreApplication& app);

} // namespace core
