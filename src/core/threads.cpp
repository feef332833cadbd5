#include "core/threads.h"

#include <QThread>

namespace core {

void retire_thread(QObject* object)
{
    auto* thread = qobject_cast<QThread*>(object);
    if (!thread)
        return;
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // It may have ended before the connection was made; a second deleteLater is harmless.
    if (!thread->isRunning())
        thread->deleteLater();
}

} // namespace core
