#pragma once
// The draw road of the tray-layout tab: lock, data check, save path, the drawing thread and its
// three reports; the check button; and the tab's control lock.

#include "tray/tb_ui.h"

namespace tray {

class tbCADThread;

// Mode 0 enables the check, open-result, draw and exit buttons and the sheet-size box; any other
// mode disables them. Locks are not counted.
void tb_set_control_ifdisabled(Ui* ui, int mode);

void tb_pushbutton_draw_on_clicked(Ui* ui);
void tb_pushbutton_check_on_clicked(Ui* ui);
bool tb_check_before_draw(Ui* ui);
void tb_choose_savepath(Ui* ui);
// Reads the form, builds and starts the drawing thread and returns it; throws when a field
// cannot be read, before any thread exists.
tbCADThread* tb_start_cad_thread(Ui* ui);

void tb_on_cad_thread_start(Ui* ui);
void tb_on_cad_thread_draw_successed_signal(Ui* ui, int holes);
void tb_on_cad_thread_draw_failed_signal(Ui* ui);

} // namespace tray
