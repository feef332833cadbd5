#pragma once
// One stage-by-stage calculation of a binary column with constant relative volatility: the
// entered values, the intersection of the operating lines and what the stepping leaves behind.

#include "core/numbers.h"

#include <QString>
#include <stdexcept>
#include <utility>
#include <vector>

namespace stages {

// A division whose divisor is zero (of either sign): the formula has no value.
class DivisionByZero : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The stepping reached a plate beyond the last one it can name.
class PlateLimitExceeded : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// The most plates one run steps.
inline constexpr int kMaxPlates = 61;

// Each composition the model computes is rounded to 3 places, ties to even on the exact value.
double round3(double v);

// The operating-line intersection (xe, ye), both rounded; ye comes from the rounded xe.
std::pair<double, double> operating_lines_intersection(double distill_k, double distill_b,
                                                       double strip_k, double strip_b);
// y of the vapour in equilibrium with liquid x, rounded.
double equilibrium_y(double alpha, double x);
// x of the liquid in equilibrium with vapour y, rounded.
double equilibrium_x(double alpha, double y);

using core::plate_subscript;

class CalSolution {
public:
    CalSolution(double xf, double xd, double xw, double alpha, double distill_k, double distill_b,
                double strip_k, double strip_b);

    // Steps from xd down past xw; returns the plates without the reboiler. Throws
    // PlateLimitExceeded or DivisionByZero, leaving the plates done so far in the object.
    int cal();
    // Draws, saves and opens the staircase picture; the result text is for the board. Throws
    // when the picture cannot be drawn or written.
    QString plot_curve(const QString& file_path) const;
    // Writes cal_text into a new .docx and opens it; never throws.
    QString write_to_docx(const QString& file_path) const;

    double cal_y_from_distill_eq(double current_x) const;
    double cal_y_from_strip_eq(double current_x) const;
    double cal_x_from_phase_equilibrium_curve(double current_y) const;
    double cal_y_from_phase_equilibrium_curve(double current_x) const;
    std::pair<double, double> cal_intersection() const;

    double xf, xd, xw, alpha, distill_k, distill_b, strip_k, strip_b;
    double xe = 0, ye = 0;
    int distill_stages = 0;
    int strip_stages = 0;
    std::vector<std::pair<double, double>> theoretical_steps;
    QString cal_text;

private:
    QString rectifying_part(int n, double x, double y) const;
    QString stripping_part(int n, double x, double y) const;
    QString equilibrium_part(int n, double v, double x_next) const;
};

} // namespace stages
