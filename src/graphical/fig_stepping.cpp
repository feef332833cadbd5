#include "graphical/fig_stepping.h"

#include "core/numbers.h"

#include <algorithm>
#include <array>
#include <cmath>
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

// Steps a section takes before the first look at what lies ahead; columns shorter than this are
// stepped as they stand. Later looks come at twice the steps of the one before.
constexpr int kFirstLook = 64;

// Where a pair meets a fixed point only up to rounding: far below anything a table can mean.
constexpr double kAllowance = 1e-9;

// The next plate's x on one operating line, F(x) = X(L(x)): the line L (as the stepping rounds
// it), then the table's x at that y. Between the x where L meets one of the table's y (its
// breaks) F is one straight piece.
class StepMap {
public:
    StepMap(const XFromYIndex& index, const EquilibriumData& data, double k, double b)
        : index_(index), data_(data), k_(k), b_(b)
    {
        if (k_ != 0 && !index_.rising()) {
            for (const auto& point : data_)
                if (const double t = (point.second - b_) / k_; !std::isnan(t))
                    sorted_.push_back(t);
            std::sort(sorted_.begin(), sorted_.end());
            sorted_.erase(std::unique(sorted_.begin(), sorted_.end()), sorted_.end());
        }
    }

    std::optional<double> at(double x) const
    {
        try {
            return index_.x_at(line(x));
        } catch (const CalculationError&) {
            return std::nullopt; // the step itself reports it, if one ever lands here
        }
    }

    // F at the two ends of the piece between lo and hi, as the piece's own straight line gives
    // it there; nothing where the curve has no value on the piece.
    std::optional<std::pair<double, double>> piece(double lo, double hi) const
    {
        try {
            const std::optional<std::size_t> seg = index_.segment(line(lo + (hi - lo) / 2));
            if (!seg)
                return std::nullopt;
            return std::pair{x_on_segment(data_, *seg, line(lo)), x_on_segment(data_, *seg, line(hi))};
        } catch (const CalculationError&) {
            return std::nullopt;
        }
    }

    bool level() const { return k_ == 0; }

    // The breaks, ascending; on a table whose y never falls read off it in order, repeats and all.
    std::size_t breaks() const { return k_ == 0 ? 0 : index_.rising() ? data_.size() : sorted_.size(); }
    double break_at(std::size_t i) const
    {
        if (!index_.rising())
            return sorted_[i];
        return (data_[k_ > 0 ? i : data_.size() - 1 - i].second - b_) / k_;
    }
    // The first break above x, and the first not below it.
    std::size_t rank_above(double x) const
    {
        return first_break([x](double t) { return t > x; });
    }
    std::size_t rank_from(double x) const
    {
        return first_break([x](double t) { return t >= x; });
    }

private:
    double line(double x) const { return round18(k_ * x + b_); }

    template <class Pred>
    std::size_t first_break(Pred pred) const
    {
        std::size_t lo = 0, hi = breaks();
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (pred(break_at(mid)))
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    }

    const XFromYIndex& index_;
    const EquilibriumData& data_;
    const double k_;
    const double b_;
    std::vector<double> sorted_;
};

// What lies below the staircase of one section, from `top` down to `bound`.
struct Outlook {
    // The x the steps run into and never pass, when there is one.
    std::optional<double> pinch;
    // The staircase is sure to end: F(x) < x all the way down.
    bool ends = false;
};

// Where F(x) < x all the way from top to bound, every step falls at least by the smallest gap,
// and the staircase ends. Where F(x*) >= x* first, at x*, the line touches or crosses the curve:
// steps from above x* shrink towards x* and, while none lands below it, never pass it.
Outlook outlook(const StepMap& map, double top, double bound)
{
    const std::size_t upper = map.rank_from(top), lower = map.rank_above(bound);
    const std::size_t inner = top > bound && upper > lower ? upper - lower : 0;
    const std::size_t count = top > bound ? inner + 2 : 1;
    const auto u = [&](std::size_t j) { return j == 0 ? top : j <= inner ? map.break_at(upper - j) : bound; };

    std::optional<double> star;
    for (std::size_t j = 0; j < count && !star; ++j) {
        if (const std::optional<double> f = map.at(u(j)); f && u(j) - *f <= 0) {
            star = u(j);
            break;
        }
        if (j + 1 == count)
            break;
        const double hi = u(j), lo = u(j + 1);
        if (!(lo < hi))
            continue;
        const auto f = map.piece(lo, hi);
        if (!f)
            return {}; // the steps may jump over a stretch without a value: look again later
        const double g_lo = lo - f->first, g_hi = hi - f->second;
        if (g_hi <= 0)
            star = hi;
        else if (g_lo == 0)
            star = lo;
        else if (g_lo < 0)
            star = std::clamp(hi - (hi - lo) * (g_hi / (g_hi - g_lo)), lo, hi);
    }
    if (!star)
        return {std::nullopt, true};

    // Trapped when no step from [x*, top] lands below x*.
    const double floor = *star - kAllowance;
    for (std::size_t j = 0; j < count && u(j) >= *star; ++j) {
        if (const std::optional<double> f = map.at(u(j)); f && *f < floor)
            return {};
        if (j + 1 == count)
            break;
        if (u(j + 1) == u(j))
            continue;
        const double hi = u(j), lo = std::max(u(j + 1), *star);
        if (!(lo < hi))
            break;
        const auto f = map.piece(lo, hi);
        if (!f || f->first < floor || f->second < floor)
            return {};
    }
    return {star};
}

// From `top`, where F(top) > top (the step climbs): the first x above it where F(x) <= x, when
// no step from below it lands above it. The staircase then climbs towards that x and never
// comes down again.
std::optional<double> climb(const StepMap& map, double top)
{
    const std::size_t first = map.rank_above(top);
    const std::size_t count = 1 + map.breaks() - first;
    const auto w = [&](std::size_t j) { return j == 0 ? top : map.break_at(first + j - 1); };

    std::optional<double> star;
    for (std::size_t j = 0; j < count && !star; ++j) {
        if (j > 0)
            if (const std::optional<double> f = map.at(w(j)); f && *f - w(j) <= 0) {
                star = w(j);
                break;
            }
        if (j + 1 == count) {
            // Past the last break the line leaves the table, unless it is level: then every
            // step lands on the same x.
            if (map.level())
                star = map.at(top);
            break;
        }
        const double lo = w(j), hi = w(j + 1);
        if (!(lo < hi))
            continue;
        const auto f = map.piece(lo, hi);
        if (!f)
            return std::nullopt;
        const double g_lo = f->first - lo, g_hi = f->second - hi;
        if (g_lo <= 0)
            star = lo;
        else if (g_hi == 0)
            star = hi;
        else if (g_hi < 0)
            star = std::clamp(lo + (hi - lo) * (g_lo / (g_lo - g_hi)), lo, hi);
    }
    if (!star)
        return std::nullopt;

    const double ceiling = *star + kAllowance;
    for (std::size_t j = 0; j < count && w(j) <= *star; ++j) {
        if (const std::optional<double> f = map.at(w(j)); f && *f > ceiling)
            return std::nullopt;
        if (j + 1 == count)
            break;
        if (w(j + 1) == w(j))
            continue;
        const double lo = w(j), hi = std::min(w(j + 1), *star);
        if (!(lo < hi))
            break;
        const auto f = map.piece(lo, hi);
        if (!f || f->first > ceiling || f->second > ceiling)
            return std::nullopt;
    }
    return star;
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

QString typed_composition(double x)
{
    return core::number_text(x);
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
    XFromYIndex index(equil_data);
    double x_current = xd;
    int steps = 0;
    // What the guard names: the section where the staircase stands, and the least its steps fell.
    struct Run {
        QString line;
        int steps = 0;
        double least_drop = kInfinity;
        int last_rise = -1; // the step count when a step last climbed
    };
    Run runs[2] = {{QStringLiteral("精馏线")}, {QStringLiteral("提馏线")}};
    // One section: steps on the line y = k·x + b while x is at least `bound` (named `target`, and
    // written by `bound_text` beside an x). It is stepped as it stands; after kFirstLook steps,
    // and wherever a step does not fall, it looks whether the staircase can end at all.
    auto section = [&](Run& run, double k, double b, double bound, const QString& target,
                       const std::function<QString(double)>& bound_text) {
        const std::size_t start = theoretical_steps.size();
        const auto pinch = [&](double x) {
            // A section that cannot end has no plates to show.
            theoretical_steps.resize(start);
            steps = int(start);
            return CalculationError(
                QStringLiteral("阶梯在x=%1处停滞，无法到达%2=%3：%4与相平衡线在此相切或相交（夹点）")
                    .arg(message_composition(x, {bound}), target, bound_text(x), run.line)
                    .toStdString());
        };
        std::optional<StepMap> map;
        int next_look = kFirstLook;
        bool climbed = false;
        while (x_current >= bound) {
            if (climbed || run.steps == next_look) {
                if (run.steps == next_look)
                    next_look = next_look > kMaxSteps / 2 ? kMaxSteps : 2 * next_look;
                if (!map) {
                    index.prepare();
                    map.emplace(index, equil_data, k, b);
                }
                const std::optional<double> f = map->at(x_current);
                if (f && *f == x_current)
                    throw pinch(x_current);
                if (f && *f > x_current) {
                    if (const std::optional<double> to = climb(*map, x_current))
                        throw pinch(*to);
                } else {
                    const Outlook ahead = outlook(*map, x_current, bound);
                    if (ahead.pinch)
                        throw pinch(*ahead.pinch);
                    if (ahead.ends)
                        next_look = -1;
                }
            }
            if (steps == kMaxSteps) {
                // A staircase that still climbs now and then goes back and forth rather than
                // creeping down: the range of its last steps says where.
                if (run.last_rise >= 0 && run.steps - run.last_rise <= kFirstLook) {
                    const auto last = theoretical_steps.end() - std::min<std::ptrdiff_t>(kFirstLook, run.steps);
                    const auto [lo, hi] = std::minmax_element(last, theoretical_steps.end());
                    throw CalculationError(
                        QStringLiteral("逐板图解已达上限%1块理论板，阶梯在x=%2处仍未到达%3=%4："
                                       "%5上的阶梯时升时降，在x=%6至%7之间往复")
                            .arg(kMaxSteps)
                            .arg(message_composition(x_current, {bound}), target, bound_text(x_current),
                                 run.line,
                                 message_composition(lo->first, {hi->first}),
                                 message_composition(hi->first, {lo->first}))
                            .toStdString());
                }
                // The section where the staircase stands is named, unless it is a stripping
                // section that has only begun, with steps larger than the rectifying ones: the
                // rectifying steps used up the guard then.
                const bool begun_only = &run == &runs[1] && run.steps < kFirstLook &&
                                        !(run.least_drop <= runs[0].least_drop);
                const Run& close = begun_only ? runs[0] : run;
                throw CalculationError(
                    QStringLiteral("逐板图解已达上限%1块理论板，阶梯在x=%2处仍未到达%3=%4："
                                   "%5与相平衡线相距过近，每块板x只下降%6")
                        .arg(kMaxSteps)
                        .arg(message_composition(x_current, {bound}), target, bound_text(x_current),
                             close.line,
                             core::distinct_text(std::isfinite(close.least_drop) ? close.least_drop : 0.0,
                                                 4, std::array{0.0}))
                        .toStdString());
            }
            const double y_current = round18(k * x_current + b);
            const std::optional<std::size_t> seg = index.segment(y_current);
            if (!seg) {
                std::vector<double> table_y;
                for (const auto& point : equil_data)
                    table_y.push_back(point.second);
                throw CalculationError(QStringLiteral("相平衡数据中没有包含y=%1的区间")
                                           .arg(message_composition(y_current, table_y))
                                           .toStdString());
            }
            if (equil_data[*seg].second == equil_data[*seg + 1].second)
                throw CalculationError(
                    QStringLiteral("VLE数据中有两个相邻点的y同为%1，阶梯在x=%2处无法由y求x，请检查数据")
                        .arg(core::number_text(y_current), message_composition(x_current))
                        .toStdString());
            const double x_next = x_on_segment(equil_data, *seg, y_current);
            climbed = !(x_next < x_current);
            if (climbed)
                run.last_rise = run.steps;
            else
                run.least_drop = std::min(run.least_drop, x_current - x_next);
            ++steps;
            ++run.steps;
            x_current = x_next;
            theoretical_steps.emplace_back(x_current, y_current);
        }
    };
    // xe is computed and reads to the places that tell it from the x beside it; xd and xw read
    // as the user typed them.
    section(runs[0], distill_k, distill_b, xe, QStringLiteral("操作线交点xe"),
            [this](double x) { return message_composition(xe, {x}); });
    // Without a rectifying step the feed plate would be plate 0.
    if (steps == 0)
        throw CalculationError(QStringLiteral("操作线交点xe=%1不低于塔顶组成xd=%2")
                                   .arg(message_composition(xe, {xd}), typed_composition(xd))
                                   .toStdString());
    distill_stages = steps - 1;
    section(runs[1], strip_k, strip_b, xw, QStringLiteral("塔底组成xw"),
            [this](double) { return typed_composition(xw); });
    strip_stages = steps - distill_stages - 1;
    return distill_stages + strip_stages;
}

FigDrawingValues FigCalSolution::drawing_values() const
{
    return {xd, xw, xe, ye, equil_data, theoretical_steps};
}

} // namespace graphical
