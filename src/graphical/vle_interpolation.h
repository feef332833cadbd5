#pragma once
// Straight-line reading between neighbouring points of tabulated equilibrium data.

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace graphical {

// (x, y) mole fractions of the light component, in the table's order; never sorted.
using EquilibriumData = std::vector<std::pair<double, double>>;

// Arithmetic of the graphical solution that has no result (a division by zero, a value that is
// not finite): the calculation stops instead of carrying NaN or infinity on.
class CalculationError : public std::domain_error {
public:
    using std::domain_error::domain_error;
};

// `v` rounded to 18 decimal places (half to even on the exact value); throws CalculationError
// when `v` is not finite.
double round18(double v);

// The liquid x in equilibrium with `current_y`, from the first neighbouring pair (in list order)
// with y0 <= current_y <= y1; nothing when no pair brackets it. Throws CalculationError when
// that pair has y0 == y1.
std::optional<double> x_from_equilibrium_curve(const EquilibriumData& equil_data, double current_y);

// The pair (i, i + 1) that x_from_equilibrium_curve reads at `current_y`: the first in list order
// with y_i <= current_y <= y_i+1, or nothing.
std::optional<std::size_t> segment_at_y(const EquilibriumData& equil_data, double current_y);

// x on the line through pairs i and i + 1 at `current_y`, by the lookup's own arithmetic (also
// beyond the pair's ends). Throws CalculationError when y_i == y_i+1.
double x_on_segment(const EquilibriumData& equil_data, std::size_t i, double current_y);

// The vapour y in equilibrium with `current_x`, the same walk with x and y exchanged.
std::optional<double> y_from_equilibrium_curve(const EquilibriumData& equil_data, double current_x);

} // namespace graphical
