#pragma once
// The condition-diagram tab: its form is built by the main window on a plain main window; these
// functions put it in its start state and wire its signals.

#include "condition/ui_MAIN_DRAW.h"

namespace condition {

using Ui = MAIN_DRAW::Ui_MainWindow;

void init_main_ui(Ui* ui);
void bind_control(Ui* ui);

} // namespace condition
