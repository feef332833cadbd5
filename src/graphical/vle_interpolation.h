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

// The lookup above for many y on one table: the same pair and the same arithmetic. On a table
// whose y never falls a binary search finds the pair; on any other the walk, or, once prepare()
// was called, a binary search in the first pair of every stretch between the table's y.
// Keeps a reference to `equil_data`.
class XFromYIndex {
public:
    explicit XFromYIndex(const EquilibriumData& equil_data);
    // y never falls from one pair to the next.
    bool rising() const { return rising_; }
    // Makes every lookup a binary search: n log n once.
    void prepare();
    // As segment_at_y and x_from_equilibrium_curve on the table.
    std::optional<std::size_t> segment(double current_y) const;
    std::optional<double> x_at(double current_y) const;

private:
    const EquilibriumData& data_;
    bool rising_ = true;
    // The table's distinct y, ascending. Cell 2j is the value j itself, cell 2j + 1 the open
    // stretch between values j and j + 1; each holds the first pair that brackets it.
    std::vector<double> values_;
    std::vector<std::size_t> first_;
    bool prepared_ = false;
};

// The vapour y in equilibrium with `current_x`, the same walk with x and y exchanged.
std::optional<double> y_from_equilibrium_curve(const EquilibriumData& equil_data, double current_x);

} // namespace graphical
