#pragma once
// The draw road of the tray-layout tab: lock, data check, save path, the drawing thread and its
// reports; the guard before huge trays; the check button; and the tab's control lock.

#include "tray/tb_cad_thread.h"
#include "tray/tb_ui.h"

#include <optional>

namespace tray {

// Above this many holes the tab asks before drawing and shows progress while it draws.
inline constexpr long long kHugeTrayHoles = 1'000'000;
// Bytes a hole adds to the saved file and the file around the holes, as the writer gives them.
inline constexpr double kBytesPerHole = 140;
inline constexpr double kBytesBesideHoles = 40'000;

// What one drawing is built from, read from the form; throws naming the first field it cannot
// read.
struct DrawingInputs {
    TrayRecord taban;
    HoleRecord holes;
    QString sheetsize;
};
DrawingInputs tb_read_drawing_inputs(Ui* ui);

// The holes the drawing of these inputs would have, or nothing when they cannot be laid out.
std::optional<long long> tb_estimate_holes(const DrawingInputs& in);

// Mode 0 enables the check, open-result, draw and exit buttons and the sheet-size box; any other
// mode disables them. Locks are not counted.
void tb_set_control_ifdisabled(Ui* ui, int mode);

void tb_pushbutton_draw_on_clicked(Ui* ui);
void tb_pushbutton_check_on_clicked(Ui* ui);
bool tb_check_before_draw(Ui* ui);
// Above `kHugeTrayHoles` expected holes, asks whether to go on (estimated count and file size);
// true when there is nothing to ask or the user goes on.
bool tb_confirm_huge_drawing(Ui* ui);
void tb_choose_savepath(Ui* ui);
// Reads the form, builds and starts the drawing thread and returns it; throws when a field
// cannot be read, before any thread exists.
tbCADThread* tb_start_cad_thread(Ui* ui);

void tb_on_cad_thread_start(Ui* ui);
// `form_unchanged`: no input of the count changed while it was drawn; only then does the count
// go into its field (the board reports it either way).
void tb_on_cad_thread_draw_successed_signal(Ui* ui, int holes, bool form_unchanged = true);
// `cause` is the thread's own account of the failure.
void tb_on_cad_thread_draw_failed_signal(Ui* ui, const QString& cause = QString());
void tb_on_cad_thread_progress(Ui* ui, int holes_drawn, long long expected);
void tb_on_cad_thread_saving(Ui* ui);

} // namespace tray
