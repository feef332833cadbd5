#pragma once
// The open-result road's worker, shared by the drawing tabs: it reads the saved drawing with its
// own engine instance (a file that is no drawing fails here) and hands it to the viewer through
// `show_drawing`; four signals without arguments report how it went.

#include "cad/automation/document.h"

#include <QString>
#include <QThread>

#include <functional>

class QPlainTextEdit;

namespace cad {

class OpenResultThread : public QThread {
    Q_OBJECT
public:
    // Runs on this thread and throws when the drawing could not be shown; the real one is
    // Document::Show, which returns once the viewer window is shown on the GUI thread and fails
    // when the GUI thread does not take it (the program closing, or no answer in time).
    using ShowDrawing = std::function<void(const Document&)>;

    // `path` is the tab's output path at the click.
    OpenResultThread(QString path, ShowDrawing show_drawing);

    const QString path;

    // After open_drawpic_failed: what went wrong, in the user's words, and the engine's own
    // message for the log. Written on this thread before the signal, read by its handler.
    QString failure_cause;
    QString failure_detail;

signals:
    void open_drawpic_start();
    void open_drawpic_nofile();
    void open_drawpic_failed();
    void open_drawpic_sucessed();

protected:
    void run() override;

private:
    ShowDrawing show_drawing_;
};

// The board's failure line of the open-result road: the worker's cause where it knows one.
QString open_failure_text(const QString& cause);

// That line, stamped, on `board`; the cause with the engine's words in the log `logger`.
void report_open_failure(QPlainTextEdit* board, const QString& logger, const QString& cause,
                         const QString& detail);

} // namespace cad
