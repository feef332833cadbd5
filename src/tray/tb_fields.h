#pragma once
// The derived values of the tray-layout tab: each handler reads the widgets itself and writes the
// fields that follow from them; a write to a wired field runs that field's handler in turn.

#include "tray/tb_ui.h"

#include <QString>

namespace tray {

// What a weir field shows when the other one has no weir (the root of a negative number).
inline const QString kNoRealRoot = QStringLiteral("无实数解");

void on_if_auto_tbfk_clicked(Ui* ui);
void update_tb_fenkuaishu(Ui* ui);
void on_taban_cat_changed(Ui* ui);
void on_hole_layout_changed(Ui* ui);
void on_D_changed(Ui* ui);
void on_if_auto_ws_same_clicked(Ui* ui);
void on_yly_frt_Ws_changed(Ui* ui);
void update_tb_lineEdit_lw_BI_D(Ui* ui);
void on_lw_chanded(Ui* ui);
void on_wd_chanded(Ui* ui);
void on_base_lw_clicked(Ui* ui);
void on_base_wd_clicked(Ui* ui);
void update_wd(Ui* ui);
void update_lw(Ui* ui);
// An empty count empties the area; a hole diameter that is no number leaves the area as it is.
void update_real_kong_area(Ui* ui);
void tb_lineEdit_real_holes_on_changed(Ui* ui);
// An input of the hole count changed (D, Wc, Wd, Ws, Ws', the pieces, the layout, t, d0, t', h',
// the centre pattern): the count and open area of the last drawing no longer belong to the form
// and are emptied (the area follows the count).
void on_drawing_input_changed(Ui* ui);

} // namespace tray
