#pragma once
// The draw road of the condition-diagram tab: lock, data check, save path, drawing parameters,
// the drawing thread and its three end reports; and the tab's control lock.

#include "condition/tab.h"

namespace condition {

class CADThread;

// Mode 0 enables the check, open-result, draw and exit buttons and the sheet-size box; any other
// mode disables them. Every call sets the state outright.
void set_control_ifdisabled(Ui* ui, int mode);

void pushbutton_draw_on_clicked(Ui* ui);
bool check_before_draw(Ui* ui);
void choose_savepath(Ui* ui);
// Builds and starts the drawing thread; throws when a parameter cannot be read, before any thread
// exists. The thread it started, for the caller to know the controls stay locked.
CADThread* start_cad_thread(Ui* ui);

void on_cad_thread_start(Ui* ui);
// `sheet_warning` is the thread's account of a drawing that runs off its sheet (empty: it fits).
void on_cad_thread_draw_successed_signal(Ui* ui, const QString& sheet_warning = QString());
void on_cad_thread_draw_failed_signal(Ui* ui, const QString& cause);

} // namespace condition
