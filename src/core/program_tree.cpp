#include "core/program_tree.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "core/logging.h"
#include "core/save_path.h"

namespace core {

namespace {

// Left by the versions that copied the installed resources into the per-user tree: their
// fingerprint, then the files copied.
const QString kOldStamp = QStringLiteral(".installed-resources");

// What the user writes: never linked, replaced or removed.
bool is_users_own(const QString& relative)
{
    return relative == QLatin1String("Log") || relative.startsWith(QLatin1String("Log/")) ||
           relative == QLatin1String("LICENSE/agreement_accepted.txt");
}

// The agreement marker is written beside the EULA: that folder is a real one in the per-user tree
// (a link would send the marker into the installed, read-only tree) with its files linked.
bool is_written_into(const QString& relative)
{
    return relative == QLatin1String("LICENSE");
}

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// The cause of the system call that just failed, in the user's words.
QString cause_now()
{
    return system_cause(errno);
}

enum class Kind { None, Link, Folder, File };

// What is at the path itself, links not followed.
Kind kind_of(const QString& path)
{
    struct stat st;
    if (::lstat(native(path).constData(), &st) != 0)
        return Kind::None;
    if (S_ISLNK(st.st_mode))
        return Kind::Link;
    return S_ISDIR(st.st_mode) ? Kind::Folder : Kind::File;
}

QString link_target(const QString& path)
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(native(path).constData(), buffer, sizeof buffer);
    return n <= 0 ? QString() : QFile::decodeName(QByteArray(buffer, int(n)));
}

[[noreturn]] void fail(const QString& text)
{
    throw std::runtime_error(text.toStdString());
}

// Puts a link to `target` at `path`, over a file or link that is there: made beside and renamed
// over, so a second instance starting meanwhile finds the old entry or the new one.
void make_link(const QString& target, const QString& path)
{
    const QString part = path + QStringLiteral(".link-") + QString::number(::getpid());
    ::unlink(native(part).constData());
    if (::symlink(native(target).constData(), native(part).constData()) != 0)
        fail(QStringLiteral("无法建立链接 ") + path + QStringLiteral(": ") + cause_now());
    if (::rename(native(part).constData(), native(path).constData()) != 0) {
        const QString cause = cause_now();
        ::unlink(native(part).constData());
        fail(QStringLiteral("无法建立链接 ") + path + QStringLiteral(": ") + cause);
    }
}

void remove_entry(const QString& path)
{
    const bool removed = kind_of(path) == Kind::Folder ? QDir(path).removeRecursively()
                                                       : ::unlink(native(path).constData()) == 0;
    if (!removed)
        fail(QStringLiteral("无法删除 ") + path);
}

// Makes the folder and the folders above it that are missing, naming the system's cause.
void make_path(const QString& folder)
{
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    QString path;
    for (const QString& part : clean.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        if (::mkdir(native(path).constData(), 0777) == 0 || (errno == EEXIST && kind_of(path) == Kind::Folder))
            continue;
        // A link to a folder will do as well.
        if (errno == EEXIST && QFileInfo(path).isDir())
            continue;
        const int error = errno == EEXIST ? ENOTDIR : errno;
        fail(QStringLiteral("无法创建目录: ") + folder + QStringLiteral(": ") + system_cause(error));
    }
}

bool is_installed_link(const QString& path, const QString& installed)
{
    return kind_of(path) == Kind::Link && link_target(path).startsWith(installed + QLatin1Char('/'));
}

// Whether a real folder of the per-user tree holds anything but folders and links into the
// installed resources.
bool holds_users_things(const QString& folder, const QString& installed)
{
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const Kind kind = kind_of(path);
        if (kind != Kind::Folder && !(kind == Kind::Link && is_installed_link(path, installed)))
            return true;
    }
    return false;
}

// Copies an earlier version made, listed in its stamp: links take their place.
void remove_old_copies(const QString& user_dir)
{
    const QString stamp_path = user_dir + QLatin1Char('/') + kOldStamp;
    if (kind_of(stamp_path) != Kind::File)
        return;
    QFile stamp(stamp_path);
    if (!stamp.open(QIODevice::ReadOnly))
        fail(QStringLiteral("无法读取 ") + stamp_path + QStringLiteral(": ") + stamp.errorString());
    const QStringList lines = QString::fromUtf8(stamp.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    stamp.close();
    const QDir user(user_dir);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString& relative = lines[i];
        if (is_users_own(relative) || relative.contains(QLatin1String("..")) || relative.startsWith(QLatin1Char('/')))
            continue;
        const QString path = user_dir + QLatin1Char('/') + relative;
        if (kind_of(path) == Kind::File) {
            remove_entry(path);
            const QString folder = QFileInfo(relative).path();
            if (folder != QLatin1String("."))
                user.rmpath(folder); // only while empty
        }
    }
    remove_entry(stamp_path);
}

// Makes `relative` of the per-user tree show what is installed there: each installed entry is a
// link to it, except the user's own and the folders the program writes into, which are real and
// linked entry by entry. A real folder that holds something of the user's stays and is linked
// into the same way. Links to what is no longer installed go.
void link_installed(const QString& installed, const QString& user_dir, const QString& relative)
{
    const QString from = relative.isEmpty() ? installed : installed + QLatin1Char('/') + relative;
    const QString to = relative.isEmpty() ? user_dir : user_dir + QLatin1Char('/') + relative;
    const QStringList names =
        QDir(from).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        const QString r = relative.isEmpty() ? name : relative + QLatin1Char('/') + name;
        if (is_users_own(r))
            continue;
        const QString target = from + QLatin1Char('/') + name;
        const QString here = to + QLatin1Char('/') + name;
        const Kind kind = kind_of(here);
        if (is_written_into(r)) {
            if (kind != Kind::Folder) {
                if (kind != Kind::None)
                    remove_entry(here);
                if (::mkdir(native(here).constData(), 0777) != 0)
                    fail(QStringLiteral("无法创建目录: ") + here + QStringLiteral(": ") + cause_now());
            }
            link_installed(installed, user_dir, r);
            continue;
        }
        if (kind == Kind::Link && link_target(here) == target)
            continue;
        if (kind == Kind::Folder) {
            if (holds_users_things(here, installed)) {
                if (QFileInfo(target).isDir())
                    link_installed(installed, user_dir, r);
                continue;
            }
            remove_entry(here);
        }
        make_link(target, here);
    }
    const QStringList present =
        QDir(to).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : present) {
        const QString here = to + QLatin1Char('/') + name;
        if (is_installed_link(here, installed) && !QFileInfo::exists(here))
            remove_entry(here);
    }
}

bool same_folder(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// The tree the build assembles beside its programs: the developer's own, writable, to stay in.
QString built_tree_dir()
{
    return QDir::cleanPath(program_folder() + QStringLiteral("/../run"));
}

bool has_display()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

} // namespace

void show_error_box(const QString& text)
{
    // Without any display the application object cannot be made; the standard-error line stands.
    if (!QApplication::instance() && !has_display())
        return;
    std::unique_ptr<QApplication> own;
    static int argc = 1;
    static char arg0[] = "Tesmorak";
    static char* argv[] = {arg0, nullptr};
    if (!QApplication::instance()) {
        own = std::make_unique<QApplication>(argc, argv);
        load_qt_translations(*own);
    }
    QMessageBox::critical(nullptr, QStringLiteral("错误"), text);
}

namespace {

std::function<void(const QString&)>& tree_error_report()
{
    static std::function<void(const QString&)> report = show_error_box;
    return report;
}

} // namespace

QString program_folder()
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path();
}

bool is_complete_tree(const QString& dir)
{
    static const char* const needed[] = {"korpe/c - COPY.dxf", "korpe/c-tb.dxf", "korpe/fig.dxf",
                                         "fonts/SourceHanSansSC-Regular.otf",
                                         "fonts/SourceHanSansSC-Bold.otf"};
    for (const char* relative : needed)
        if (!QFileInfo(dir + QLatin1Char('/') + QString::fromUtf8(relative)).isFile())
            return false;
    return true;
}

QString installed_resources_dir()
{
    const QString installed = QDir::cleanPath(program_folder() + QStringLiteral("/../share/tesmorak"));
    // A program started from the build tree takes the tree the build assembled.
    const QString built = built_tree_dir();
    return !is_complete_tree(installed) && is_complete_tree(built) ? built : installed;
}

QString user_tree_dir()
{
    // As the XDG rules have it: XDG_DATA_HOME where it is an absolute path (a relative one does
    // not count), else ~/.local/share. Without a home Qt would answer the root folder, and the
    // tree would be made there.
    const QString data_home = qEnvironmentVariable("XDG_DATA_HOME");
    if (QDir::isAbsolutePath(data_home))
        return QDir::cleanPath(data_home) + QStringLiteral("/Tesmorak");
    const QString home = qEnvironmentVariable("HOME");
    return home.isEmpty() ? QString() : QDir::cleanPath(home) + QStringLiteral("/.local/share/Tesmorak");
}

void prepare_user_tree(const QString& installed_dir, const QString& user_dir)
{
    if (!is_complete_tree(installed_dir))
        fail(QStringLiteral("安装的程序资源不完整或不存在（缺少图纸模板或字体）: ") + installed_dir);
    // Links name the installed folder by its real path, the same whichever way it was reached.
    const QString installed = QFileInfo(installed_dir).canonicalFilePath();
    make_path(user_dir);
    remove_old_copies(user_dir);
    link_installed(installed, user_dir, QString());
}

bool enter_program_tree(const QString& installed_dir)
{
    const QString here = QDir::currentPath();
    const QString user_dir = user_tree_dir();
    // Started in the per-user tree itself, it is brought up to date like any other start; the
    // installed resources are read-only, the build's own tree is not.
    if (is_complete_tree(here) && !same_folder(here, user_dir) &&
        (!same_folder(here, installed_dir) || same_folder(here, built_tree_dir())))
        return true;
    QString text;
    try {
        if (user_dir.isEmpty())
            fail(QStringLiteral("找不到用户的数据目录（HOME 未设置）"));
        prepare_user_tree(installed_dir, user_dir);
        if (!QDir::setCurrent(user_dir))
            fail(QStringLiteral("无法进入目录: ") + user_dir);
        return true;
    } catch (const std::exception& e) {
        text = QStringLiteral("无法建立程序的用户目录: ") + QString::fromUtf8(e.what());
    }
    // The line names the program that was started: the main program or the stand-alone help.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), -1);
    std::fprintf(stderr, "%s: %s\n", program.isEmpty() ? "Tesmorak" : program.toUtf8().constData(),
                 text.toUtf8().constData());
    std::fflush(stderr);
    try {
        if (tree_error_report())
            tree_error_report()(text);
    } catch (...) {
    }
    return false;
}

void set_tree_error_report(std::function<void(const QString&)> report)
{
    tree_error_report() = std::move(report);
}

bool load_qt_translations(QCoreApplication& app)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(&app);
    // qt_zh_CN gathers the modules' catalogues; qtbase_zh_CN alone still covers the dialogs.
    if (translator->load(QStringLiteral("qt_zh_CN"), folder) ||
        translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
        app.installTranslator(translator);
        return true;
    }
    delete translator;
    get_logger(QStringLiteral("module")).warning(QStringLiteral("无法加载 Qt 的中文翻译: ") + folder + QStringLiteral("/qt_zh_CN.qm"));
    return false;
}

} // namespace core
