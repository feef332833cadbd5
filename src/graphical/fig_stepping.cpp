#include "graphical/fig_stepping.h"

#include "core/numbers.h"

namespace graphical {

namespace {

QStringList subscript_labels()
{
    QStringList labels;
    for (int i = 0; i <= 61; ++i) {
        QString s;
        for (QChar c : QString::number(i))
            s += QChar(0x2080 + (c.unicode() - '0'));
        labels << s;
    }
    return labels;
}

} // namespace

FigCalSolution::FigCalSolution(const FigPar& fig_par)
    : xd(fig_par.xd), xw(fig_par.xw), equil_data(fig_par.equil_data),
      distill_k(fig_par.distill_k), distill_b(fig_par.distill_b), strip_k(fig_par.strip_k),
      strip_b(fig_par.strip_b), subscript(subscript_labels())
{
    std::tie(xe, ye) = fig_cal_intersection();
}

double FigCalSolution::fig_cal_y_from_distill_eq(double current_x) const
{
    return round18(distill_k * current_x + distill_b);
}

double FigCalSolution::fig_cal_y_from_strip_eq(double current_x) const
{
    return round18(strip_k * current_x + strip_b);
}

std::pair<double, double> FigCalSolution::fig_cal_intersection() const
{
    const double divisor = strip_k - distill_k;
    if (divisor == 0)
        throw CalculationError("float division by zero");
    const double x = round18((distill_b - strip_b) / divisor);
    return {x, round18(distill_k * x + distill_b)};
}

int FigCalSolution::fig_cal()
{
    double x_current = xd;
    int steps = 0;
    auto step = [&](double y_current) {
        if (steps == kMaxSteps)
            throw CalculationError(
                QStringLiteral("超过%1块理论板仍未到达塔底组成，操作线可能与相平衡线相切或相交")
                    .arg(kMaxSteps)
                    .toStdString());
        const std::optional<double> x_next =
            fig_cal_x_from_phase_equilibrium_curve(equil_data, y_current);
        if (!x_next)
            throw CalculationError(QStringLiteral("相平衡数据中没有包含y=%1的区间")
                                       .arg(core::number_text(y_current))
                                       .toStdString());
        ++steps;
        x_current = *x_next;
        theoretical_steps.emplace_back(x_current, y_current);
    };
    while (x_current >= xe)
        step(fig_cal_y_from_distill_eq(x_current));
    // Without a rectifying step the feed plate would be plate 0.
    if (steps == 0)
        throw CalculationError(QStringLiteral("操作线交点xe=%1不低于塔顶组成xd=%2")
                                   .arg(core::number_text(xe), core::number_text(xd))
                                   .toStdString());
    distill_stages = steps - 1;
    while (x_current >= xw)
        step(fig_cal_y_from_strip_eq(x_current));
    strip_stages = steps - distill_stages - 1;
    return distill_stages + strip_stages;
}

FigDrawingValues FigCalSolution::drawing_values() const
{
    return {xd, xw, xe, ye, equil_data, theoretical_steps};
}

} // namespace graphical
