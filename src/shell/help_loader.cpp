#include "shell/help_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QOpenGLContext>
#include <stdexcept>

#include "core/logging.h"
#include "core/program_tree.h"
#include "shell/startup.h"

// Exported by Qt GUI, declared in its private headers: the context that every GL user shares.
void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace shell {

namespace {

// The web engine draws through a GL context shared with the widgets. The program does not ask Qt
// for one at start, which would load the GL driver before anyone needs it; it is made here, just
// before the web engine comes in, wherever the platform offers GL.
void provide_share_context()
{
    if (QOpenGLContext::globalShareContext())
        return;
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    if (!context->create()) {
        delete context; // no GL here: the web engine then draws without it
        return;
    }
    qt_gl_set_global_share_context(context);
}

QStringList& candidates_override()
{
    static QStringList files;
    return files;
}

// Loaded once and kept: a window of the module may outlive any single request.
help::CreateWindowFunction& loaded_entry()
{
    static help::CreateWindowFunction entry = nullptr;
    return entry;
}

[[noreturn]] void fail(const QString& message)
{
    logger().error(message);
    throw std::runtime_error(message.toStdString());
}

help::CreateWindowFunction load_entry()
{
    const QStringList files = help_module_candidates();
    QString file;
    for (const QString& f : files)
        if (QFileInfo(f).isFile()) {
            file = f;
            break;
        }
    if (file.isEmpty())
        fail(QStringLiteral("未找到帮助模块，已查找: ") + files.join(QStringLiteral("、")) +
             (core::program_removed() ? QStringLiteral("；") + core::reinstall_advice() : QString()));
    provide_share_context();
    // Not unloaded: help windows and the web engine's threads live in it until the program ends.
    auto* library = new QLibrary(file);
    library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library->load()) {
        const QString why = library->errorString();
        delete library;
        fail(QStringLiteral("无法加载帮助模块 ") + file + QStringLiteral(": ") + why);
    }
    auto entry = reinterpret_cast<help::CreateWindowFunction>(library->resolve(help::CREATE_WINDOW_SYMBOL));
    if (!entry)
        fail(QStringLiteral("帮助模块 ") + file + QStringLiteral(" 缺少入口 ") +
             QString::fromLatin1(help::CREATE_WINDOW_SYMBOL));
    logger().info(QStringLiteral("已加载帮助模块: ") + file);
    return entry;
}

} // namespace

QStringList help_module_candidates()
{
    if (!candidates_override().isEmpty())
        return candidates_override();
    const QString name = QStringLiteral(TESMORAK_HELP_MODULE_NAME);
    return {QDir::cleanPath(core::program_folder() + QStringLiteral("/../lib/tesmorak/") + name)};
}

void set_help_module_candidates(const QStringList& files)
{
    candidates_override() = files;
    loaded_entry() = nullptr;
}

help::HelpWindowInterface* create_help_window()
{
    if (!loaded_entry())
        loaded_entry() = load_entry();
    return loaded_entry()();
}

} // namespace shell
