#pragma once
// The open-result road of the tray-layout tab: the shared open-result worker on the tab's output
// path, reported on the tab's board.

#include "cad/viewer/open_result_thread.h"
#include "tray/tb_ui.h"

namespace tray {

class tbOPENDRAWPIC : public cad::OpenResultThread {
    Q_OBJECT
public:
    using cad::OpenResultThread::OpenResultThread;
};

void tb_pushbutton_opendrawpic_on_clicked(Ui* ui);
// Builds the thread for the output path as it stands now, wires its four signals and starts it.
void tb_start_opendrawpic(Ui* ui);

void tb_on_open_drawpic_start(Ui* ui);
void tb_on_open_drawpic_open_drawpic_nofile(Ui* ui);
void tb_on_open_drawpic_sucessed(Ui* ui);
// `cause` is the worker's text for the user, `detail` the engine's message for the log.
void tb_on_open_drawpic_failed(Ui* ui, const QString& cause, const QString& detail);

} // namespace tray
