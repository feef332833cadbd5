#pragma once
// The worker thread that draws one graphical solution: it opens "korpe/fig.dxf" (relative to the
// working directory) in an engine instance of its own, draws the equilibrium curve, the two
// operating lines and the staircase, saves the drawing at the path it was given, plots it to the
// PDF beside it when asked and reports only by its signals.

#include "graphical/vle_interpolation.h"

#include <QPointer>
#include <QString>
#include <QThread>

namespace graphical {

// What the drawing reads of a stepped solution, copied when the thread is built.
struct FigDrawingValues {
    double xd = 0, xw = 0;
    double xe = 0, ye = 0;
    EquilibriumData equil_data;
    EquilibriumData theoretical_steps;
};

// The PDF beside the drawing: the file name's own suffix (".dxf" in any case, or whatever it is)
// becomes ".pdf", or ".pdf" is appended (also to a drawing named ".pdf"); folder names stay as
// they are, so the name never is the drawing's. Where a link makes it the drawing all the same,
// the PDF is not plotted.
QString fig_pdf_path(const QString& fig_path);

class FigCADThread : public QThread {
    Q_OBJECT
public:
    // `pdf_path` is the drawing's output path (the PDF path derives from it); `if_print` asks for
    // the PDF as well.
    FigCADThread(FigDrawingValues fig_solution, QString pdf_path, bool if_print);

    // The road on the calling thread, without `fig_start`: true after a saved drawing. Never
    // throws; reports by the other four signals.
    bool fig_draw(const FigDrawingValues& fig_solution, const QString& fig_path = QString(),
                  bool if_print = false);

    const FigDrawingValues fig_solution;
    const QString pdf_path;
    const bool if_print;

    // Written by the road before it emits its last signal and read by the handlers after it, so
    // the queued signal orders the two: why the drawing failed (with `fig_failed`), and why the
    // PDF was not written (with `fig_successed`; empty when it was, or when none was asked).
    QString failure_cause;
    QString pdf_problem;

signals:
    void fig_start();
    void pdf_start();
    void pdf_timeout();
    void fig_successed();
    void fig_failed();

protected:
    void run() override;
};

// The latest thread started; a finished thread deletes itself later, which empties the holder.
extern QPointer<FigCADThread> figCADthread;

} // namespace graphical
