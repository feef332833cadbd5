#include "update/update_check.h"

#include <QSettings>

namespace update {

QString update_service_url()
{
    const QString env = qEnvironmentVariable("TESMORAK_UPDATE_URL");
    if (!env.isEmpty())
        return env;
    return QSettings(QStringLiteral("Tesmorak"), QStringLiteral("Tesmorak"))
        .value(QStringLiteral("update/service_url"))
        .toString();
}

bool check_for_updates_simple()
{
    if (update_service_url().isEmpty())
        return true;
    // The network check itself comes with the update client; until then nothing stops start-up.
    return true;
}

} // namespace update
