#pragma once
// The open-result road of the condition-diagram tab: the shared open-result worker on the tab's
// output path, reported on the tab's board.

#include "cad/viewer/open_result_thread.h"
#include "condition/tab.h"

namespace condition {

class OPENDRAWPIC : public cad::OpenResultThread {
    Q_OBJECT
public:
    using cad::OpenResultThread::OpenResultThread;
};

void pushbutton_opendrawpic_on_clicked(Ui* ui);
void start_opendrawpic(Ui* ui);

void on_open_drawpic_start(Ui* ui);
void on_open_drawpic_open_drawpic_nofile(Ui* ui);
void on_open_drawpic_sucessed(Ui* ui);
// `cause` is the worker's text for the user, `detail` the engine's message for the log.
void on_open_drawpic_failed(Ui* ui, const QString& cause, const QString& detail);

} // namespace condition
