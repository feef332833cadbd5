#pragma once
// The sieve holes of the tray drawing: fitting a pattern to the tray, the three patterns and the
// one routine that draws a straight line of holes through the circle filter.

#include "cad/cad.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace tray {

// √3 as the patterns write it.
inline constexpr double kSqrt3 = 1.7320508075688772;

// The layout names, as the form shows them.
inline const QString kStaggered = QStringLiteral("正三角叉排");
inline const QString kInLine = QStringLiteral("正三角顺排");
inline const QString kIsosceles = QStringLiteral("等腰三角叉排");

// Distance of two points, all three coordinates taking part.
double calculate_distance(const cad::Point& point1, const cad::Point& point2);

// Draws up to `hole_count` holes from `start_point`, `hole_spacing` apart in `direction` ("up",
// "right", "down", "left"; any other text runs as "up"). Each position is first offered to
// `is_circle_invalid` unless `circle_filter` is empty; every drawn circle is scaled by
// 1 / SCfactor about the origin at once. Returns the number drawn.
int generate_single_column_holes(cad::Space model_space, double yy, double jiange,
                                 int taban_kuaishu, double D, double r_hole, double R_small,
                                 double SCfactor, const cad::Point& start_point = {0.0, 0.0, 0.0},
                                 double hole_diameter = 5, double hole_spacing = 10.0,
                                 int hole_count = 10, const QString& direction = QStringLiteral("down"),
                                 std::optional<bool> circle_filter = true);

// How many circles of `circle_diameter`, centres `spacing` apart, fit along `rect_length`, and
// the length a full line leaves free (0 with a count of 0). A zero spacing or a count that is not
// finite throws std::domain_error.
std::pair<int, double> max_circle_count(double rect_length, double circle_diameter, double spacing);

// How many rows `row_spacing` apart fit into `rect_height`, the first half a spacing above the
// base. A zero spacing or a value that is not finite throws std::domain_error.
int max_circle_rows(double rect_height, double circle_diameter, double row_spacing);

// Told the running hole count after each row the patterns draw (for progress on huge trays).
using RowReport = std::function<void(int holes_drawn)>;

// The equilateral patterns: `mode` 1 staggered, 2 in line; another mode draws nothing. Pauses
// the thread one second first (through this thread's CAD application).
int draw_holes_regular_triangle(cad::Space model_space, int rows, int columns, double yy,
                                double jiange, int taban_kuaishu, double R_small, double r_hole,
                                double D, double hole_space, double SCfactor,
                                const cad::Point& start_point = {0.0, 0.0, 0.0}, int fir_ord = 1,
                                const QString& hole_cat = QStringLiteral("A"), int mode = 1,
                                const RowReport& after_row = {});

// The isosceles staggered pattern of base `row_space` (t') and height `col_space` (h').
int draw_holes_isosceles_triangle(cad::Space model_space, int rows, int columns, double yy,
                                  double jiange, int taban_kuaishu, double R_small,
                                  double r_hole, double D, double row_space, double col_space,
                                  double SCfactor, const cad::Point& start_point = {0.0, 0.0, 0.0},
                                  int fir_ord = 1, const QString& hole_cat = QStringLiteral("A"),
                                  const RowReport& after_row = {});

// What the tray gives one of the three layouts, before anything is drawn.
struct HolePlan {
    double in_row_pitch = 0;
    double row_pitch = 0;
    int max_columns = 0;
    double remaining_len = 0;
    int max_rows = 0;
    cad::Point start_point{0.0, 0.0, 0.0};
    int mode = 0;   // 1 or 2 for the equilateral routine, 0 for the isosceles one
};

// The tray and pitch values the hole step works from.
struct HoleStepValues {
    double D = 0, Wc = 0, Wd = 0, Ws1 = 0, Ws2 = 0;
    int taban_kuaishu = 1;
    QString arrangement;
    double hole_space = 0, hole_diameter = 0, row_space = 0, col_space = 0;
    QString hole_cat;
    int SCfactor = 1;
    double yy = 0, jiange = 0;
    RowReport after_row;   // may be empty
};

// The plan of the arrangement, or nothing for a text other than the three layout names.
std::optional<HolePlan> plan_holes(const HoleStepValues& v);

// The number of holes `draw_hole_step` would draw, counted row by row from the pattern without
// drawing (yy and jiange as the tray base gives them); 0 for an unknown arrangement, nothing when
// the values cannot be laid out.
std::optional<long long> estimate_hole_count(const HoleStepValues& v);

// The hole step: fits the arrangement to the tray, draws it and returns the holes drawn (0 for an
// unknown arrangement, which draws nothing).
int draw_hole_step(cad::Space model_space, const HoleStepValues& v);

} // namespace tray
