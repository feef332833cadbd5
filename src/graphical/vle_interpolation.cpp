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

// a0 + (a1 - a0)·(t - t0)/(t1 - t0) at the first pair with t0 <= t <= t1, where `by` picks the
// bracketing coordinate and `other` the answer.
template <class By, class Other>
std::optional<double> walk(const EquilibriumData& data, double t, By by, Other other)
{
    for (std::size_t i = 0; i + 1 < data.size(); ++i) {
        const double t0 = by(data[i]), t1 = by(data[i + 1]);
        if (t0 <= t && t <= t1) {
            const double a0 = other(data[i]), a1 = other(data[i + 1]);
            const double product = (a1 - a0) * (t - t0);
            const double divisor = t1 - t0;
            if (divisor == 0)
                throw CalculationError("float division by zero");
            return round18(a0 + product / divisor);
        }
    }
    return std::nullopt;
}

double first(const std::pair<double, double>& p) { return p.first; }
double second(const std::pair<double, double>& p) { return p.second; }

} // namespace

std::optional<double> x_from_equilibrium_curve(const EquilibriumData& equil_data, double current_y)
{
    return walk(equil_data, current_y, second, first);
}

std::optional<double> y_from_equilibrium_curve(const EquilibriumData& equil_data, double current_x)
{
    return walk(equil_data, current_x, first, second);
}

} // namespace graphical
