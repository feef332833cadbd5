#pragma once
#include <QString>

namespace update {

// The start-up update check. Answers false exactly when the program must stop (the network probe
// failed, or a forced update was announced). Without an update service address (the setting
// "update/service_url" or the environment variable TESMORAK_UPDATE_URL) there is nothing to ask,
// and the answer is true.
bool check_for_updates_simple();

// The configured address of the update service, or empty.
QString update_service_url();

} // namespace update
