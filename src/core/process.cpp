/*
 * Ends the program, and prepares WebEngine's environment variable when running as root.
 */
#include "core/process.h"

#include <QByteArray>
#include <QCoreApplication>
#include <cstdlib>
#include <unistd.h>

namespace core {

void end_process(int status)
{
    // A failure status exits at once even while an application exists; only status 0 leaves
    // through the event loop.
    if (status == 0 && QCoreApplication::instance())
        QCoreApplication::exit(0);
    else
        std::exit(status);
}

void allow_webengine_as_root()
{
    if (::geteuid() != 0)
        return;
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--no-sandbox")) {
        flags += flags.isEmpty() ? "--no-sandbox" : " --no-sandbox";
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    }
}

} // namespace core
