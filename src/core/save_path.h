#pragma once
// The causes of a file that cannot be saved, in the user's words, said alike on every tab.

#include <QString>

namespace core {

// The cause of a save at `path` that the system refused with `error_number` (errno).
QString save_failure(int error_number, const QString& path);

// The cause of a save refused because `path` leads to something that is not a regular file (a
// named pipe, a device, a socket); `mode` is its st_mode.
QString not_a_file_failure(unsigned mode, const QString& path);

// What is wrong with a path that leads to something that is not a regular file (a named pipe, a
// device, a socket), said without the place: "不是普通文件（是命名管道）".
QString not_a_file_cause(unsigned mode);

// The cause of a save refused because of an attribute that the folder or the old file carries
// (chattr): a file in an append-only folder cannot be replaced, nothing is made in an immutable
// one, and an append-only or immutable file is never replaced.
enum class Attribute { FolderAppendOnly, FolderImmutable, FileAppendOnly, FileImmutable };
QString attribute_failure(Attribute attribute, const QString& path);

// The cause of a save at `link`, a symbolic link that names `target`, where no file can be made:
// a missing folder is the target's, not the link's.
QString save_failure_through_link(int error_number, const QString& link, const QString& target);

// Where `path` leads at last when it is a symbolic link, through every link of a chain; the path
// itself (made absolute) where it is none.
QString link_end(const QString& path);

// Why the program could not open a file of its own (a log) at `link`, a symbolic link, the
// system having said `error_number`: where the link points, and the folder there that is missing.
QString link_cause(int error_number, const QString& link);

// Why an entry that stands at `path` is no folder where one is needed: a link that leads nowhere
// says where it points.
QString not_a_folder_cause(const QString& path);

// What the system's error number means, in the user's words, where the program itself makes a
// folder or a link (not a save).
QString system_cause(int error_number);

// What the system's error number means for a file the program reads, in the user's words. Both
// answer from one table; only where reading and writing differ (permission, a missing file, the
// disk's error) does the text differ.
QString read_cause(int error_number);

} // namespace core
