#pragma once
// The open-result road of the tray-layout tab: the condition tab's open-result worker, run on the
// tray tab's output path and reported on its board.

#include "condition/open_result.h"
#include "tray/tb_ui.h"

namespace tray {

class tbOPENDRAWPIC : public condition::OPENDRAWPIC {
    Q_OBJECT
public:
    using condition::OPENDRAWPIC::OPENDRAWPIC;
};

void tb_pushbutton_opendrawpic_on_clicked(Ui* ui);
// Builds the thread for the output path as it stands now, wires its four signals and starts it.
void tb_start_opendrawpic(Ui* ui);

void tb_on_open_drawpic_start(Ui* ui);
void tb_on_open_drawpic_open_drawpic_nofile(Ui* ui);
void tb_on_open_drawpic_sucessed(Ui* ui);
void tb_on_open_drawpic_failed(Ui* ui);

} // namespace tray
