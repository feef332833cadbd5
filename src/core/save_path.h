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

// What the system's error number means, in the user's words, where the program itself makes a
// folder or a link (not a save).
QString system_cause(int error_number);

// What is wrong with a path that leads to something that is not a regular file (a named pipe, a
// device, a socket), said without the place: "不是普通文件（是命名管道）".
QString not_a_file_cause(unsigned mode);

// What the system's error number means for a file the program reads, in the user's words. Both
// answer from one table; only where reading and writing differ (permission, a missing file, the
// disk's error) does the text differ.
QString read_cause(int error_number);

} // namespace core
