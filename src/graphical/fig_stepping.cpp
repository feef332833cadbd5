#include "graphical/fig_stepping.h"

#include "core/numbers.h"

namespace graphical {

namespace {

QStringList subscript_labels()
{
    QStringList labels;
    for (int i = 0; i <= 61; ++i)
        labels << plate_subscript(i);
    return labels;
}

} // namespace

QString composition_text(double x)
{
    return core::number_text(core::round_to(x, 4));
}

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
    // `line` names the operating line of the section for the pinch report.
    auto step = [&](double y_current, const QString& line, const QString& bound) {
        if (steps == kMaxSteps)
            throw CalculationError(
                QStringLiteral("逐板图解超过%1块理论板仍未到达%2，阶梯停滞在x=%3附近：%4可能与相平衡线相切或相交（夹点）")
                    .arg(kMaxSteps)
                    .arg(bound, composition_text(x_current), line)
                    .toStdString());
        const std::optional<double> x_next =
            fig_cal_x_from_phase_equilibrium_curve(equil_data, y_current);
        if (!x_next)
            throw CalculationError(QStringLiteral("相平衡数据中没有包含y=%1的区间")
                                       .arg(core::number_text(y_current))
                                       .toStdString());
        // A staircase that no longer falls, or falls by less than the report can show, runs
        // into a pinch: it would never reach the end of its section.
        if (!(x_current - *x_next >= kCreep))
            throw CalculationError(
                QStringLiteral("阶梯在x=%1处停滞，无法到达%2：%3与相平衡线在此相切或相交（夹点）")
                    .arg(composition_text(x_current), bound, line)
                    .toStdString());
        ++steps;
        x_current = *x_next;
        theoretical_steps.emplace_back(x_current, y_current);
    };
    const QString rectifying = QStringLiteral("精馏线");
    const QString stripping = QStringLiteral("提馏线");
    const QString to_xe = QStringLiteral("操作线交点xe=%1").arg(composition_text(xe));
    const QString to_xw = QStringLiteral("塔底组成xw=%1").arg(composition_text(xw));
    while (x_current >= xe)
        step(fig_cal_y_from_distill_eq(x_current), rectifying, to_xe);
    // Without a rectifying step the feed plate would be plate 0.
    if (steps == 0)
        throw CalculationError(QStringLiteral("操作线交点xe=%1不低于塔顶组成xd=%2")
                                   .arg(core::number_text(xe), core::number_text(xd))
                                   .toStdString());
    distill_stages = steps - 1;
    while (x_current >= xw)
        step(fig_cal_y_from_strip_eq(x_current), stripping, to_xw);
    strip_stages = steps - distill_stages - 1;
    return distill_stages + strip_stages;
}

FigDrawingValues FigCalSolution::drawing_values() const
{
    return {xd, xw, xe, ye, equil_data, theoretical_steps};
}

} // namespace graphical
