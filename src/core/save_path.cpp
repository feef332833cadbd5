/*
 * Turns errno values, st_mode bits and chattr attributes into Chinese sentences for the user. Two
 * families share the work: save_failure and its neighbours end their text with the place, while
 * the functions over the kCauses table give the bare cause for a caller to place in its own
 * sentence. Nothing is kept between calls, but some answers look at the disk again, so they
 * describe it as it is when the message is built, not when the save failed.
 */
#include "core/save_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace core {

namespace {

// Cleaning is purely textual: in /home/u, "out/../a.dxf" becomes "/home/u/a.dxf", and symbolic
// links are not resolved.
QString shown(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

// Cleaned first because a trailing slash would otherwise count as a folder level: "/a/b/" gives
// "/a", not "/a/b".
QString folder_of(const QString& path) { return QFileInfo(shown(path)).absolutePath(); }

} // namespace

QString save_failure(int error_number, const QString& path)
{
    const QString file = shown(path);
    switch (error_number) {
    case ENOSPC:
        return QStringLiteral("保存位置的磁盘已满（没有剩余空间）：") + file;
#ifdef EDQUOT
    case EDQUOT:
        return QStringLiteral("已超出保存位置的磁盘配额：") + file;
#endif
    case EROFS:
        return QStringLiteral("保存位置是只读的文件系统：") + file;
    case EACCES:
    case EPERM:
        return QStringLiteral("没有在保存位置写入文件的权限：") + file;
    case EFBIG:
        return QStringLiteral("文件太大，超出了系统允许的大小：") + file;
    case EISDIR:
        return QStringLiteral("保存路径是一个文件夹，不是文件：") + file;
    case ENOTDIR:
        return QStringLiteral("保存位置不是文件夹：") + folder_of(path);
    case ENOENT:
        // A folder that is there but takes no new file (a pseudo file system such as /proc).
        if (!QFileInfo(folder_of(path)).isDir())
            return QStringLiteral("保存位置的文件夹不存在：") + folder_of(path);
        return QStringLiteral("保存位置不能新建文件：") + file;
    case ENAMETOOLONG:
        return QStringLiteral("文件名或路径太长：") + file;
    case ELOOP:
        return QStringLiteral("保存路径中的符号链接过多：") + file;
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("文件正被占用：") + file;
    case EIO:
        return QStringLiteral("写入磁盘时出现输入/输出错误：") + file;
    case EMFILE:
    case ENFILE:
        return QStringLiteral("同时打开的文件过多：") + file;
    case ENOMEM:
        return QStringLiteral("内存不足：") + file;
    default:
        // The path is appended after both arg() calls, so a "%1" or "%2" in a file name is never
        // taken for a placeholder.
        return QStringLiteral("无法在保存位置写入文件（系统错误 %1：%2）：")
                   .arg(error_number)
                   .arg(QString::fromLocal8Bit(std::strerror(error_number))) +
               file;
    }
}

// The path is printed as passed: for the two folder attributes the caller hands over the folder
// itself, since it is not derived here.
QString attribute_failure(Attribute attribute, const QString& path)
{
    switch (attribute) {
    case Attribute::FolderAppendOnly:
        return QStringLiteral("保存位置的文件夹设置了“只能追加”属性（chattr +a），不能替换其中的文件：") + shown(path);
    case Attribute::FolderImmutable:
        return QStringLiteral("保存位置的文件夹设置了“不可更改”属性（chattr +i），不能在其中保存文件：") + shown(path);
    case Attribute::FileAppendOnly:
        return QStringLiteral("文件设置了“只能追加”属性（chattr +a），不能被替换：") + shown(path);
    case Attribute::FileImmutable:
        break;
    }
    return QStringLiteral("文件设置了“不可更改”属性（chattr +i），不能被替换：") + shown(path);
}

QString link_end(const QString& path)
{
    QFileInfo info(path);
    // Each turn follows one link, dangling ones included, since isSymLink looks at the link
    // itself. The bound of 40 ends a cycle such as a -> b -> a, in which case the result is still
    // a link.
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.absoluteFilePath();
}

QString save_failure_through_link(int error_number, const QString& link, const QString& target)
{
    // Only a missing folder needs the link in its text, as the user chose a path whose own folder
    // exists; other errors are told of the target.
    if (error_number == ENOENT && !QFileInfo(folder_of(target)).isDir())
        return QStringLiteral("保存位置的文件夹不存在：") + folder_of(target) + QStringLiteral("（符号链接 ") +
               shown(link) + QStringLiteral(" 指向这里）");
    return save_failure(error_number, target);
}

namespace {

// What an error number means where the program makes or reads a file of its own: one text for
// both, or, where the two differ, the text for reading beside it.
struct Cause {
    int error_number;
    const char* text;
    // Null where `text` serves for reading too.
    const char* text_for_reading;
};

const Cause kCauses[] = {
    {EACCES, "没有写入权限", "没有读取该文件的权限"},
    {EPERM, "没有写入权限", "没有读取该文件的权限"},
    {ENOENT, "路径中的文件夹不存在", "文件不存在"},
    {EIO, "磁盘输入/输出错误", "读取磁盘时出现输入/输出错误"},
    {EISDIR, "该路径是一个文件夹，不是文件", nullptr},
    {EROFS, "位于只读的文件系统上", nullptr},
    {ENOSPC, "磁盘已满（没有剩余空间）", nullptr},
#ifdef EDQUOT
    {EDQUOT, "已超出磁盘配额", nullptr},
#endif
    {EFBIG, "文件太大，超出了系统允许的大小", nullptr},
    {ENOTDIR, "路径中有一段是文件，不是文件夹", nullptr},
    {EEXIST, "已有同名的文件", nullptr},
    {ENAMETOOLONG, "文件名或路径太长", nullptr},
    {ELOOP, "路径中的符号链接过多", nullptr},
    {EMFILE, "同时打开的文件过多", nullptr},
    {ENFILE, "同时打开的文件过多", nullptr},
    {ENOMEM, "内存不足", nullptr},
};

QString cause(int error_number, bool reading)
{
    // With `reading`, EIO gives its reading text, while ENOSPC has none and falls back to `text`.
    // A number outside the table gets the system's own wording.
    for (const Cause& c : kCauses)
        if (c.error_number == error_number)
            return QString::fromUtf8(reading && c.text_for_reading ? c.text_for_reading : c.text);
    return QStringLiteral("系统错误 %1：%2").arg(error_number).arg(QString::fromLocal8Bit(std::strerror(error_number)));
}

} // namespace

QString not_a_file_cause(unsigned mode)
{
    QString what;
    // The mask drops the permission bits: a pipe of mode 010644 leaves 010000, which is S_IFIFO.
    switch (mode & S_IFMT) {
    case S_IFIFO: what = QStringLiteral("命名管道"); break;
    case S_IFCHR: what = QStringLiteral("字符设备"); break;
    case S_IFBLK: what = QStringLiteral("块设备"); break;
    case S_IFSOCK: what = QStringLiteral("套接字"); break;
    default: what = QStringLiteral("特殊文件"); break;
    }
    return QStringLiteral("不是普通文件（是%1）").arg(what);
}

QString not_a_file_failure(unsigned mode, const QString& path)
{
    return QStringLiteral("保存位置") + not_a_file_cause(mode) + QStringLiteral("：") + shown(path);
}

QString not_a_folder_cause(const QString& path)
{
    struct stat st {};
    const QByteArray at = QFile::encodeName(path);
    // The order matters: lstat describes the link itself, and S_ISLNK must read that before stat
    // overwrites `st` with the target. A failing stat also leaves the errno used below, so no
    // other call may come between. A link that leads somewhere falls through to the EEXIST text.
    if (::lstat(at.constData(), &st) == 0 && S_ISLNK(st.st_mode) && ::stat(at.constData(), &st) != 0) {
        if (errno == ENOENT)
            return QStringLiteral("这是一个符号链接，它指向的位置不存在：") + QFileInfo(path).symLinkTarget();
        return cause(errno, false);
    }
    return cause(EEXIST, false);
}

QString link_cause(int error_number, const QString& link)
{
    const QString end = shown(link_end(link));
    if (error_number == ENOENT && !QFileInfo(folder_of(end)).isDir())
        return QStringLiteral("这是一个符号链接，指向 ") + end + QStringLiteral("，而文件夹 ") + folder_of(end) +
               QStringLiteral(" 不存在");
    return QStringLiteral("这是一个符号链接，指向 ") + end + QStringLiteral("：") + cause(error_number, false);
}

QString system_cause(int error_number)
{
    return cause(error_number, false);
}

// Differs from system_cause by the flag alone: ENOENT reads "文件不存在" here and "路径中的文件夹不存在" there.
QString read_cause(int error_number)
{
    return cause(error_number, true);
}

} // namespace core
