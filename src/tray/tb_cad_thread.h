#pragma once
// The worker thread that draws one tray layout: it opens the template "korpe/c-tb.dxf" (relative to
// the working directory) in an engine instance of its own, draws the tray base, scales it onto the
// sheet, fills the frame, draws and counts the hole pattern and saves the drawing at the output
// path it was given when it was built. It reports only by its signals; the number of holes drawn
// stays on the object (`holes_total`).

#include <QMap>
#include <QMutex>
#include <QString>
#include <QThread>

#include <array>
#include <atomic>
#include <utility>

namespace tray {

using Point3 = std::array<double, 3>;

// The tray record: lengths in millimetres as read from the form.
struct TrayRecord {
    double D = 0;
    double Wc = 0;
    double Wd = 0;
    double Ws1 = 0;   // calming zone before the outlet weir (negative x)
    double Ws2 = 0;   // calming zone behind the inlet weir (positive x)
    int taban_kuaishu = 1;   // 1 for a one-piece tray, else 3, 4 or 5
};

// One entry of the hole record. The equilateral layouts use hole_space, the isosceles one
// row_space (base t') and col_space (height h'); unused fields stay 0.
struct HoleSettings {
    double hole_space = 0;
    double hole_diameter = 0;
    double row_space = 0;
    double col_space = 0;
    QString hole_cat;   // "A" or "B"
};

// The hole record: the chosen layout and one entry per layout, keyed by the layout names
// "正三角叉排", "正三角顺排" and "等腰三角叉排". The drawing reads the entry "正三角叉排" on every
// run and then the entry of the chosen layout; a missing entry fails the drawing.
struct HoleRecord {
    QString arrangement;
    QMap<QString, HoleSettings> entries;
};

struct HoleStepValues;

// The values the hole step works from, taken from the two records (the entry "正三角叉排" first,
// then the chosen layout's); yy and jiange stay 0. A missing entry throws std::out_of_range.
HoleStepValues hole_step_values(const TrayRecord& taban, const HoleRecord& holes);

class tbCADThread : public QThread {
    Q_OBJECT
public:
    // `taban_path` is where the drawing is saved (a relative path resolves against the working
    // directory). No CAD work happens here.
    tbCADThread(TrayRecord taban, HoleRecord holes, QString sheetsize, Point3 center,
                QString taban_path);

    // The whole road on the calling thread: emits `start_signal`, draws and saves. (true, holes)
    // when the drawing was saved and the engine quit; (false, holes drawn so far) after any
    // failure, which is logged on "module_tb". Never throws.
    std::pair<bool, int> draw_taban();

    // Set before the thread starts: with an expected count above 0 the run reports its progress
    // (`progress_signal` at every tenth of it, `saving_signal` before the file is written).
    void report_progress(long long expected_holes) { expected_holes_ = expected_holes; }

    // Empty until a run has failed; then what went wrong, in Chinese, for the message board.
    // Written before the failure signal is emitted.
    QString failure_cause() const;

    // 0 until a run has ended; then the number of holes that run drew (also after a failure).
    // Written before the result signal is emitted.
    int holes_total() const { return holes_total_.load(); }

    const TrayRecord taban;
    const HoleRecord holes;
    const QString sheetsize;
    const Point3 center;
    const QString taban_path;

signals:
    void start_signal();
    void draw_successed_signal();
    void draw_failed_signal();
    void progress_signal(int holes_drawn);
    void saving_signal();

protected:
    void run() override;

private:
    std::atomic<int> holes_total_{0};
    long long expected_holes_ = 0;
    QString failure_cause_;
    mutable QMutex cause_mutex_;
};

} // namespace tray
