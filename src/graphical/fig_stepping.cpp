#include "graphical/fig_stepping.h"

#include "core/numbers.h"

#include <algorithm>
#include <array>
#include <functional>
#include <limits>

namespace graphical {

namespace {

QStringList subscript_labels()
{
    QStringList labels;
    for (int i = 0; i <= 61; ++i)
        labels << plate_subscript(i);
    return labels;
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// What lies ahead of the staircase of one section, from `top` down to `bound`.
struct Outlook {
    // The x the steps run into and never pass, when there is one.
    std::optional<double> pinch;
    // Below this x nothing was learnt (the steps may jump past a crossing, or over a stretch
    // where the curve has no value): look again once the staircase gets there.
    double again_below = -kInfinity;
};

// The next plate's x is F(x) = X(L(x)): the operating line L (as the stepping rounds it), then
// the table's x at that y. Between the x where L meets one of the table's y, F is one straight
// piece. Where F(x) < x all the way from top to bound, every step falls at least by the smallest
// gap, and the staircase ends. Where F(x*) >= x* first, at x*, the line touches or crosses the
// curve: steps from above x* shrink towards x* and, while none lands below it, never pass it.
Outlook outlook(const EquilibriumData& data, double k, double b, double top, double bound)
{
    const auto line = [&](double x) { return round18(k * x + b); };
    const auto at = [&](double x) -> std::optional<double> {
        try {
            return x_from_equilibrium_curve(data, line(x));
        } catch (const CalculationError&) {
            return std::nullopt; // the step itself reports it, if one ever lands here
        }
    };
    // F at the two ends of the piece between lo and hi, as the piece's own straight line gives
    // it there; nothing where the curve has no value on the piece.
    const auto piece = [&](double lo, double hi) -> std::optional<std::pair<double, double>> {
        try {
            const std::optional<std::size_t> seg = segment_at_y(data, line(lo + (hi - lo) / 2));
            if (!seg)
                return std::nullopt;
            return std::pair{x_on_segment(data, *seg, line(lo)), x_on_segment(data, *seg, line(hi))};
        } catch (const CalculationError&) {
            return std::nullopt;
        }
    };

    std::vector<double> u{top, bound};
    if (k != 0)
        for (const auto& point : data) {
            const double t = (point.second - b) / k;
            if (t > bound && t < top)
                u.push_back(t);
        }
    std::sort(u.begin(), u.end(), std::greater<>());
    u.erase(std::unique(u.begin(), u.end()), u.end());

    // From the top down, the first x where F(x) >= x.
    std::optional<double> star;
    for (std::size_t j = 0; j < u.size() && !star; ++j) {
        if (const std::optional<double> f = at(u[j]); f && u[j] - *f <= 0) {
            star = u[j];
            break;
        }
        if (j + 1 == u.size())
            break;
        const double hi = u[j], lo = u[j + 1];
        const auto f = piece(lo, hi);
        if (!f)
            return {std::nullopt, lo};
        const double g_lo = lo - f->first, g_hi = hi - f->second;
        if (g_hi <= 0)
            star = hi;
        else if (g_lo == 0)
            star = lo;
        else if (g_lo < 0)
            star = std::clamp(hi - (hi - lo) * (g_hi / (g_hi - g_lo)), lo, hi);
    }
    if (!star)
        return {};

    // Trapped when no step from [x*, top] lands below x*. The piece ending at x* meets it only
    // up to rounding, hence the allowance, far below anything a table can mean.
    constexpr double kAllowance = 1e-9;
    const double floor = *star - kAllowance;
    for (std::size_t j = 0; j < u.size() && u[j] >= *star; ++j) {
        if (const std::optional<double> f = at(u[j]); f && *f < floor)
            return {std::nullopt, *star};
        if (j + 1 == u.size())
            break;
        const double hi = u[j], lo = std::max(u[j + 1], *star);
        if (!(lo < hi))
            break;
        const auto f = piece(lo, hi);
        if (!f || f->first < floor || f->second < floor)
            return {std::nullopt, *star};
    }
    return {star, -kInfinity};
}

} // namespace

QString composition_text(double x)
{
    return core::number_text(core::round_to(x, 4));
}

QString message_composition(double x, std::vector<double> apart)
{
    apart.push_back(0.0);
    apart.push_back(1.0);
    return core::distinct_text(x, 4, apart);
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
    // One section: steps on the line y = k·x + b while x is at least `bound` (named `target`),
    // `line` naming the operating line in the reports.
    auto section = [&](double k, double b, double bound, const QString& target, const QString& line) {
        const auto pinch = [&](double x) {
            return CalculationError(
                QStringLiteral("阶梯在x=%1处停滞，无法到达%2=%3：%4与相平衡线在此相切或相交（夹点）")
                    .arg(message_composition(x, {bound}), target, message_composition(bound, {x}), line)
                    .toStdString());
        };
        double look_below = kInfinity;
        double last_drop = 0;
        while (x_current >= bound) {
            if (x_current < look_below) {
                const Outlook ahead = outlook(equil_data, k, b, x_current, bound);
                if (ahead.pinch)
                    throw pinch(*ahead.pinch);
                look_below = ahead.again_below;
            }
            if (steps == kMaxSteps)
                throw CalculationError(
                    QStringLiteral("逐板图解已达上限%1块理论板，阶梯在x=%2处仍未到达%3=%4："
                                   "%5与相平衡线相距过近，每块板x只下降%6")
                        .arg(kMaxSteps)
                        .arg(message_composition(x_current, {bound}), target,
                             message_composition(bound, {x_current}), line,
                             core::distinct_text(last_drop, 4, std::array{0.0}))
                        .toStdString());
            const double y_current = round18(k * x_current + b);
            const std::optional<double> x_next =
                fig_cal_x_from_phase_equilibrium_curve(equil_data, y_current);
            if (!x_next) {
                std::vector<double> table_y;
                for (const auto& point : equil_data)
                    table_y.push_back(point.second);
                throw CalculationError(QStringLiteral("相平衡数据中没有包含y=%1的区间")
                                           .arg(message_composition(y_current, table_y))
                                           .toStdString());
            }
            // The line meets the curve here within the arithmetic's own rounding.
            if (!(*x_next < x_current))
                throw pinch(x_current);
            last_drop = x_current - *x_next;
            ++steps;
            x_current = *x_next;
            theoretical_steps.emplace_back(x_current, y_current);
        }
    };
    section(distill_k, distill_b, xe, QStringLiteral("操作线交点xe"), QStringLiteral("精馏线"));
    // Without a rectifying step the feed plate would be plate 0.
    if (steps == 0)
        throw CalculationError(QStringLiteral("操作线交点xe=%1不低于塔顶组成xd=%2")
                                   .arg(message_composition(xe, {xd}), message_composition(xd, {xe}))
                                   .toStdString());
    distill_stages = steps - 1;
    section(strip_k, strip_b, xw, QStringLiteral("塔底组成xw"), QStringLiteral("提馏线"));
    strip_stages = steps - distill_stages - 1;
    return distill_stages + strip_stages;
}

FigDrawingValues FigCalSolution::drawing_values() const
{
    return {xd, xw, xe, ye, equil_data, theoretical_steps};
}

} // namespace graphical
