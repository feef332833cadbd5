#pragma once
// One graphical solution: the McCabe-Thiele staircase stepped on tabulated equilibrium data
// between two straight operating lines.

#include "core/numbers.h"
#include "graphical/fig_cad_thread.h"
#include "graphical/vle_interpolation.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace graphical {

// The parameter set of one solution, as the tab parses it from its fields.
struct FigPar {
    double xd = 0;
    double xw = 0;
    EquilibriumData equil_data;
    double distill_k = 0;
    double distill_b = 0;
    double strip_k = 0;
    double strip_b = 0;
};

class FigCalSolution {
public:
    // The last guard of the stepping, far above the plates of any real column; reaching it means
    // line and curve run too close, not that they meet: a pinch is told from their geometry.
    static constexpr int kMaxSteps = 100000;

    // Throws CalculationError when the slopes are equal (no intersection).
    explicit FigCalSolution(const FigPar& fig_par);

    // Steps off the plates; returns distill_stages + strip_stages. Throws CalculationError when a
    // lookup finds no value or meets two neighbouring points of equal y, when the staircase of a
    // section cannot end because its operating line touches or crosses the curve (a pinch: the
    // message names the line and the x the steps run into, from above or from below; the
    // section's steps are dropped), or after kMaxSteps steps (the message names the line of the
    // section where the staircase stands, or the rectifying line where a stripping section has
    // only begun with larger steps, or, where the steps still climb now and then, the x they
    // swing between); the counts of the section in progress then stay 0.
    int fig_cal();

    // Writes `distribution` to a .docx at `file_path` and opens it; returns the result line.
    QString fig_write_to_docx(const QString& file_path) const;

    double fig_cal_y_from_distill_eq(double current_x) const;
    double fig_cal_y_from_strip_eq(double current_x) const;
    static std::optional<double> fig_cal_x_from_phase_equilibrium_curve(
        const EquilibriumData& equil_data, double current_y)
    {
        return x_from_equilibrium_curve(equil_data, current_y);
    }
    static std::optional<double> fig_cal_y_from_phase_equilibrium_curve(
        const EquilibriumData& equil_data, double current_x)
    {
        return y_from_equilibrium_curve(equil_data, current_x);
    }
    std::pair<double, double> fig_cal_intersection() const;

    // What the drawing thread reads.
    FigDrawingValues drawing_values() const;

    // Builds a FigCADThread with this solution's values, keeps it in `figCADthread`, connects its
    // signals to the public handlers on_fig_start, on_pdf_start, on_pdf_timeout,
    // on_figcad_success(pdf_problem) and on_figcad_failed(failure_cause) of `fig_mw` (run on
    // fig_mw's thread) and starts it.
    template <class Tab>
    void start_figcadthread(Tab* fig_mw, const QString& pdf_path = QString(),
                            bool if_print = false) const
    {
        auto* t = new FigCADThread(drawing_values(), pdf_path, if_print);
        figCADthread = t;
        // The thread deletes itself only after its last signal has been delivered.
        const QPointer<FigCADThread> from(t);
        QObject::connect(t, &FigCADThread::fig_start, fig_mw, [fig_mw] { fig_mw->on_fig_start(); });
        QObject::connect(t, &FigCADThread::pdf_start, fig_mw, [fig_mw] { fig_mw->on_pdf_start(); });
        QObject::connect(t, &FigCADThread::pdf_timeout, fig_mw,
                         [fig_mw] { fig_mw->on_pdf_timeout(); });
        QObject::connect(t, &FigCADThread::fig_successed, fig_mw, [fig_mw, from] {
            fig_mw->on_figcad_success(from ? from->pdf_problem : QString());
        });
        QObject::connect(t, &FigCADThread::fig_failed, fig_mw, [fig_mw, from] {
            fig_mw->on_figcad_failed(from ? from->failure_cause : QString());
        });
        QObject::connect(t, &QThread::finished, t, &QObject::deleteLater);
        t->start();
    }

    const double xd;
    const double xw;
    const EquilibriumData equil_data;
    const double distill_k;
    const double distill_b;
    const double strip_k;
    const double strip_b;
    double xe = 0;
    double ye = 0;
    int distill_stages = 0;
    int strip_stages = 0;
    EquilibriumData theoretical_steps;
    // Filled by the tab's success report, one line per step.
    QString distribution;
    // "₀" .. "₆₁": the plate numbers in subscript digits; plate_subscript covers any number.
    const QStringList subscript;
};

using core::plate_subscript;

// A rounded composition as the report and the board write it: "0.95", "0.1235", "0.0".
QString composition_text(double x);

// A composition in a message: to the report's four places, and to more where four would make it
// read as 0, as 1 or as one of the values it is named beside ("1e-06", "0.9999995").
QString message_composition(double x, std::vector<double> apart = {});

// A composition the user typed (xd, xw) in a message: the shortest text that reads back as it,
// so 1.2e-05 never reads as "1e-05".
QString typed_composition(double x);

} // namespace graphical
