#include "graphical/vle_interpolation.h"

#include "core/numbers.h"

#include <cmath>

namespace graphical {

double round18(double v)
{
    if (!std::isfinite(v))
        throw CalculationError(("计算中出现了非有限的数值：" + core::number_text(v)).toStdString());
    return core::round_to(v, 18);
}

namespace {

// The first pair (i, i + 1) with t_i <= t <= t_i+1, where `by` picks the bracketing coordinate.
template <class By>
std::optional<std::size_t> bracket(const EquilibriumData& data, double t, By by)
{
    for (std::size_t i = 0; i + 1 < data.size(); ++i)
        if (by(data[i]) <= t && t <= by(data[i + 1]))
            return i;
    return std::nullopt;
}

// a_i + (a_i+1 - a_i)·(t - t_i)/(t_i+1 - t_i), where `other` picks the answer.
template <class By, class Other>
double interpolate(const EquilibriumData& data, std::size_t i, double t, By by, Other other)
{
    const double t0 = by(data[i]), t1 = by(data[i + 1]);
    const double a0 = other(data[i]), a1 = other(data[i + 1]);
    const double product = (a1 - a0) * (t - t0);
    const double divisor = t1 - t0;
    if (divisor == 0)
        throw CalculationError("float division by zero");
    return round18(a0 + product / divisor);
}

template <class By, class Other>
std::optional<double> walk(const EquilibriumData& data, double t, By by, Other other)
{
    const std::optional<std::size_t> i = bracket(data, t, by);
    if (!i)
        return std::nullopt;
    return interpolate(data, *i, t, by, other);
}

double first(const std::pair<double, double>& p) { return p.first; }
double second(const std::pair<double, double>& p) { return p.second; }

} // namespace

std::optional<double> x_from_equilibrium_curve(const EquilibriumData& equil_data, double current_y)
{
    return walk(equil_data, current_y, second, first);
}

std::optional<std::size_t> segment_at_y(const EquilibriumData& equil_data, double current_y)
{
    return bracket(equil_data, current_y, second);
}

double x_on_segment(const EquilibriumData& equil_data, std::size_t i, double current_y)
{
    return interpolate(equil_data, i, current_y, second, first);
}

std::optional<double> y_from_equilibrium_curve(const EquilibriumData& equil_data, double current_x)
{
    return walk(equil_data, current_x, first, second);
}

} // namespace graphical
