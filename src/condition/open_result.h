#pragma once
// The open-result road of the condition-diagram tab: a worker thread reads the saved drawing with
// its own engine instance and hands it to the desktop's viewer; four signals report how it went.

#include "condition/tab.h"

#include <QString>
#include <QThread>

#include <functional>

namespace cad {
class Document;
}

namespace condition {

class OPENDRAWPIC : public QThread {
    Q_OBJECT
public:
    // `path` is the tab's output path at the click; `show_drawing` hands the opened drawing to
    // the viewer on this thread and throws when it cannot.
    OPENDRAWPIC(QString path, std::function<void(const cad::Document&)> show_drawing);

    const QString path;

signals:
    void open_drawpic_start();
    void open_drawpic_nofile();
    void open_drawpic_failed();
    void open_drawpic_sucessed();

protected:
    void run() override;

private:
    std::function<void(const cad::Document&)> show_drawing_;
};

void pushbutton_opendrawpic_on_clicked(Ui* ui);
void start_opendrawpic(Ui* ui);

void on_open_drawpic_start(Ui* ui);
void on_open_drawpic_open_drawpic_nofile(Ui* ui);
void on_open_drawpic_sucessed(Ui* ui);
void on_open_drawpic_failed(Ui* ui);

} // namespace condition
