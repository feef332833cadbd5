#pragma once
// The tray-layout tab's form object, as every handler of the tab takes it.

#include "tray/ui_MAIN_DRAW_TB.h"

namespace tray {

using Ui = MAIN_DRAW_TB::Ui_MainWindow;

} // namespace tray
