#pragma once
// Folders reached from open descriptors, one name at a time: a link on the way is never
// followed, so the folder listed is the folder that was opened, whatever is renamed meanwhile.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <sys/stat.h>

#include "core/descriptor.h"

namespace core {

// The folder `name` inside the open folder `dir_fd`, never through a link; an empty descriptor
// (errno set: ELOOP or ENOTDIR for a link) when there is none.
Descriptor open_folder(int dir_fd, const QString& name);

// The names in an open folder, "." and ".." left out; none when it cannot be listed. A name that
// is no UTF-8 cannot be opened by the name it is decoded to: with `undecodable`, such names are
// handed there as their bytes and left out of the list.
QStringList names_in(int dir_fd, QList<QByteArray>* undecodable = nullptr);

// What is at the name itself, a link not followed; false when nothing is there.
bool entry_at(int dir_fd, const QString& name, struct stat& st);

// What the link `name` in the open folder `dir_fd` says, byte for byte; none (errno set: EINVAL
// where it is no link, ENAMETOOLONG where it says more than a path may hold) when it cannot be
// read.
std::optional<QByteArray> link_text_at(int dir_fd, const QByteArray& name);

} // namespace core
