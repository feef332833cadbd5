/*
 * Reads x from y, or y from x, off a table of points by finding the first neighbouring pair that
 * brackets the value and running a straight line between its ends. The plain lookups scan the list
 * and differ only in which coordinate they search and which they answer with. The index class
 * finds the same pair, usually without a scan, and hands it to the same line arithmetic, so both
 * routes give identical results. It is constructed, optionally prepared, then queried.
 */
#include "graphical/vle_interpolation.h"

#include "core/numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

namespace graphical {

double round18(double v)
{
    // Tested first because infinity would pass the magnitude test below and be returned as a
    // result.
    if (!std::isfinite(v))
        throw CalculationError(("计算中出现了非有限的数值：" + core::number_text(v)).toStdString());
    // From 2^-7 up a double's spacing exceeds 1e-18: the rounding gives the same double back.
    if (std::abs(v) >= 0.0078125)
        return v;
    return core::round_to(v, 18);
}

namespace {

// The first pair (i, i + 1) with t_i <= t <= t_i+1, where `by` picks the bracketing coordinate.
template <class By>
std::optional<std::size_t> bracket(const EquilibriumData& data, double t, By by)
{
    // A falling pair cannot meet both conditions, so it is passed over. A value on the point
    // shared by two rising pairs goes to the earlier one.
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
    // Caught before dividing, so the message names the division; otherwise 0/0 would reach round18
    // as NaN.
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

namespace {
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
}

// The table must outlive the index and keep its contents, since the flag and the cells are worked
// out once.
XFromYIndex::XFromYIndex(const EquilibriumData& equil_data) : data_(equil_data)
{
    // A NaN y fails the comparison and clears the flag, so the binary search over the points never
    // meets one.
    for (std::size_t i = 0; i + 1 < data_.size() && rising_; ++i)
        rising_ = data_[i].second <= data_[i + 1].second;
}

void XFromYIndex::prepare()
{
    if (rising_ || prepared_)
        return;
    prepared_ = true;
    // NaN would break the ordering that sorting and searching rely on; pairs touching one fail the
    // comparison further down and paint nothing.
    for (const auto& point : data_)
        if (!std::isnan(point.second))
            values_.push_back(point.second);
    std::sort(values_.begin(), values_.end());
    values_.erase(std::unique(values_.begin(), values_.end()), values_.end());
    if (values_.empty())
        return;
    // For y 0, 0.4, 0.3, 0.8 the distinct values are 0, 0.3, 0.4, 0.8, which makes seven cells, 0
    // to 6.
    const std::size_t cells = 2 * values_.size() - 1;
    first_.assign(cells, kNone);
    // Pairs in list order paint the cells they bracket that no earlier pair took; `next` skips
    // painted cells, so each cell is painted once.
    std::vector<std::size_t> next(cells + 1);
    // The extra slot past the last cell keeps pointing to itself, so a search beyond the final
    // painted cell still ends.
    std::iota(next.begin(), next.end(), std::size_t(0));
    const auto free_from = [&](std::size_t c) {
        std::size_t r = c;
        while (next[r] != r)
            r = next[r];
        // Points each slot passed on the way straight at the free one, which keeps later searches
        // short.
        while (next[c] != r)
            c = std::exchange(next[c], r);
        return r;
    };
    const auto rank = [&](double y) {
        return std::size_t(std::lower_bound(values_.begin(), values_.end(), y) - values_.begin());
    };
    // In the example pair 0 paints cells 0 to 4, pair 1 falls and is skipped, and pair 2 spans 2
    // to 6 but gets only 5 and 6.
    for (std::size_t i = 0; i + 1 < data_.size(); ++i) {
        const double y0 = data_[i].second, y1 = data_[i + 1].second;
        if (!(y0 <= y1))
            continue;
        const std::size_t last = 2 * rank(y1);
        for (std::size_t c = free_from(2 * rank(y0)); c <= last; c = free_from(c + 1)) {
            first_[c] = i;
            next[c] = c + 1;
        }
    }
}

std::optional<std::size_t> XFromYIndex::segment(double current_y) const
{
    if (data_.size() < 2)
        return std::nullopt;
    if (rising_) {
        // The first y not below current_y ends the first pair that brackets it.
        const auto it = std::lower_bound(data_.begin(), data_.end(), current_y,
                                         [](const auto& p, double y) { return p.second < y; });
        if (it == data_.end())
            return std::nullopt;
        // No pair ends at the first point, so only an exact match counts, in pair 0. A NaN query
        // also lands here and finds nothing.
        if (it == data_.begin())
            return current_y == it->second ? std::optional<std::size_t>(0) : std::nullopt;
        return std::size_t(it - data_.begin()) - 1;
    }
    if (!prepared_)
        return segment_at_y(data_, current_y);
    // In the example 0.35 stops at 0.4, j = 2, so cell 3 gives pair 0; 0.5 stops at 0.8, j = 3, so
    // cell 5 gives pair 2.
    const auto it = std::lower_bound(values_.begin(), values_.end(), current_y);
    const std::size_t j = std::size_t(it - values_.begin());
    std::size_t cell = 0;
    if (it != values_.end() && *it == current_y)
        cell = 2 * j;
    else if (j == 0 || it == values_.end()) // outside every pair, or not a number
        return std::nullopt;
    else
        cell = 2 * j - 1;
    if (first_[cell] == kNone)
        return std::nullopt;
    return first_[cell];
}

std::optional<double> XFromYIndex::x_at(double current_y) const
{
    const std::optional<std::size_t> i = segment(current_y);
    if (!i)
        return std::nullopt;
    return x_on_segment(data_, *i, current_y);
}

std::optional<double> y_from_equilibrium_curve(const EquilibriumData& equil_data, double current_x)
{
    return walk(equil_data, current_x, first, second);
}

} // namespace graphical
