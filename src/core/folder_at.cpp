/*
 * Wraps the system calls that work relative to an open folder descriptor, so later steps do not
 * depend on the folder's path. Names are converted with QFile's encoding on the way in and out.
 */
#include "core/folder_at.h"

#include <QFile>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace core {

Descriptor open_folder(int dir_fd, const QString& name)
{
    // O_NOFOLLOW guards only the last part of a path, so `name` must be a single name without
    // slashes.
    return Descriptor(::openat(dir_fd, QFile::encodeName(name).constData(),
                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

QStringList names_in(int dir_fd, QList<QByteArray>* undecodable)
{
    QStringList names;
    // The listing gets a descriptor of its own: closing it leaves the caller's open.
    const int own = ::dup(dir_fd);
    // On success the listing owns `own` and closedir closes it; on failure it is closed here. A
    // duplicate shares its read position with dir_fd, so without the rewind a second listing could
    // come back empty.
    DIR* dir = own < 0 ? nullptr : ::fdopendir(own);
    if (!dir) {
        if (own >= 0)
            ::close(own);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        const QByteArray raw(e->d_name);
        const QString name = QFile::decodeName(raw);
        if (undecodable && QFile::encodeName(name) != raw)
            *undecodable << raw;
        else
            names << name;
    }
    ::closedir(dir);
    return names;
}

bool entry_at(int dir_fd, const QString& name, struct stat& st)
{
    return ::fstatat(dir_fd, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

std::optional<QByteArray> link_text_at(int dir_fd, const QByteArray& name)
{
    char buffer[PATH_MAX];
    // readlinkat adds no terminating zero; the length n marks the end.
    const ssize_t n = ::readlinkat(dir_fd, name.constData(), buffer, sizeof buffer);
    if (n < 0)
        return std::nullopt;
    // A text that fills the buffer may have been cut short.
    if (size_t(n) == sizeof buffer) {
        errno = ENAMETOOLONG;
        return std::nullopt;
    }
    return QByteArray(buffer, qsizetype(n));
}

} // namespace core
