#pragma once
// The condition-diagram tab: its form is built by the main window on a plain main window; these
// functions put it in its start state and wire its signals.

#include "condition/ui_MAIN_DRAW.h"

namespace condition {

using Ui = MAIN_DRAW::Ui_MainWindow;

// Locks the derived fields, picks the starting items and derives every value once, before any
// handler is wired. A failure is logged ("错误: ...") and ends the process with status 1.
void init_main_ui(Ui* ui);
// Wires the form's widgets to the tab's handlers, once.
void bind_control(Ui* ui);

void pushbutton_check_on_clicked(Ui* ui);
// Opens the help at the manhole section through the top-level window, or says help is missing.
void pushbutton_how_set_kfbb_on_clicked(Ui* ui);

} // namespace condition
