#include "core/program_tree.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTranslator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>

#include "core/logging.h"
#include "core/save_file.h"

namespace core {

namespace {

// Written last when the per-user tree is made: the fingerprint of the installed resources it was
// made from, then the files copied from them.
const QString kTreeStamp = QStringLiteral(".installed-resources");

// The parts of the per-user tree that belong to the user: never copied over, never removed.
bool is_users_own(const QString& relative)
{
    return relative == QLatin1String("Log") || relative.startsWith(QLatin1String("Log/")) ||
           relative == QLatin1String("LICENSE/agreement_accepted.txt") || relative == kTreeStamp;
}

QStringList installed_files(const QString& root)
{
    QStringList files;
    const QDir base(root);
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = base.relativeFilePath(it.next());
        if (!is_users_own(relative))
            files << relative;
    }
    files.sort();
    return files;
}

QString fingerprint(const QString& root, const QStringList& files)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& relative : files) {
        const QFileInfo info(root + QLatin1Char('/') + relative);
        hash.addData((relative + QLatin1Char('\t') + QString::number(info.size()) + QLatin1Char('\t') +
                      QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char('\n'))
                         .toUtf8());
    }
    return QString::fromLatin1(hash.result().toHex());
}

QStringList read_stamp(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

[[noreturn]] void fail(const QString& text)
{
    throw std::runtime_error(text.toStdString());
}

bool same_folder(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

QString program_folder()
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path();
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

void show_tree_error(const QString& text)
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

std::function<void(const QString&)>& tree_error_report()
{
    static std::function<void(const QString&)> report = show_tree_error;
    return report;
}

} // namespace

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
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QString() : data + QStringLiteral("/Tesmorak");
}

void prepare_user_tree(const QString& installed_dir, const QString& user_dir)
{
    if (!is_complete_tree(installed_dir))
        fail(QStringLiteral("安装的程序资源不完整或不存在（缺少图纸模板或字体）: ") + installed_dir);
    const QStringList files = installed_files(installed_dir);
    const QString print = fingerprint(installed_dir, files);
    const QString stamp_path = user_dir + QLatin1Char('/') + kTreeStamp;
    const QStringList stamp = read_stamp(stamp_path);
    if (!stamp.isEmpty() && stamp.first() == print && is_complete_tree(user_dir))
        return;

    if (!QDir().mkpath(user_dir) || !QFileInfo(user_dir).isDir())
        fail(QStringLiteral("无法创建目录: ") + user_dir);
    for (const QString& relative : files) {
        const QString target = user_dir + QLatin1Char('/') + relative;
        if (!QDir().mkpath(QFileInfo(target).path()))
            fail(QStringLiteral("无法创建目录: ") + QFileInfo(target).path());
        // Copied beside and renamed over, so a second instance never reads half a file.
        const QString part = target + QStringLiteral(".part");
        QFile::remove(part);
        QFile source(installed_dir + QLatin1Char('/') + relative);
        if (!source.copy(part))
            fail(QStringLiteral("无法复制 ") + relative + QStringLiteral(" 到 ") + user_dir +
                 QStringLiteral(": ") + source.errorString());
        if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) {
            QFile::remove(part);
            fail(QStringLiteral("无法写入 ") + target + QStringLiteral(": ") +
                 QString::fromLocal8Bit(std::strerror(errno)));
        }
    }
    // Files an earlier version brought and this one no longer has.
    for (qsizetype i = 1; i < stamp.size(); ++i)
        if (!is_users_own(stamp[i]) && !stamp[i].contains(QLatin1String("..")) && !files.contains(stamp[i]))
            QFile::remove(user_dir + QLatin1Char('/') + stamp[i]);

    const QByteArray text = (QStringList{print} + files).join(QLatin1Char('\n')).toUtf8() + '\n';
    try {
        save_file(stamp_path, text);
    } catch (const SaveError& e) {
        fail(QStringLiteral("无法写入 ") + stamp_path + QStringLiteral(": ") + e.cause());
    }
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
    std::fprintf(stderr, "Tesmorak: %s\n", text.toUtf8().constData());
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
