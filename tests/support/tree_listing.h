#pragma once
// What a folder tree holds, as lines to compare before and after: every entry below `root` with
// its inode and change time, and its owner where asked, so whatever a pass made, re-made, changed
// or gave to someone else shows up as a difference.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

namespace tree_listing {

inline QStringList entries(const QString& root, bool with_owner = false)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        QString line = QStringLiteral("%1 %2 %3.%4")
                           .arg(QDir(root).relativeFilePath(path))
                           .arg(qulonglong(st.st_ino))
                           .arg(qlonglong(st.st_ctim.tv_sec))
                           .arg(qlonglong(st.st_ctim.tv_nsec));
        if (with_owner)
            line += QStringLiteral(" owned by %1").arg(st.st_uid);
        out << line;
    }
    out.sort();
    return out;
}

} // namespace tree_listing
