#pragma once
// Folders reached from open descriptors, one name at a time: a link on the way is never
// followed, so the folder listed is the folder that was opened, whatever is renamed meanwhile.

#include <QString>
#include <QStringList>
#include <sys/stat.h>

#include "core/descriptor.h"

namespace core {

// The folder `name` inside the open folder `dir_fd`, never through a link; an empty descriptor
// (errno set: ELOOP or ENOTDIR for a link) when there is none.
Descriptor open_folder(int dir_fd, const QString& name);

// The names in an open folder, "." and ".." left out; none when it cannot be listed.
QStringList names_in(int dir_fd);

// What is at the name itself, a link not followed; false when nothing is there.
bool entry_at(int dir_fd, const QString& name, struct stat& st);

} // namespace core
