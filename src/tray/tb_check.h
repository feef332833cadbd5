#pragma once
// The data check of the tray-layout tab: every rule in a fixed order, one numbered problem per
// rule that fires, the report on the message board and the data-check flag.

#include "tray/tb_ui.h"

namespace tray {

// Runs every rule, sets `tb_is_data_right` and replaces the board with the report.
void tb_check_data(Ui* ui);

} // namespace tray
