/*
 * Lays out rows of holes on a round plate, draws them as circles in a CAD model space and can
 * estimate their number without drawing. draw_hole_step() and estimate_hole_count() both take
 * counts and start point from plan_holes(), pitch and offset from pattern_rows() and the walk from
 * for_each_row(), so they visit the same rows. One pass goes up from the start row, the other down
 * from the row below it. The pitches are written in both plan_holes() and pattern_rows(), so a
 * change to one needs the same change in the other.
 */
#include "tray/hole_patterns.h"

#include "core/numbers.h"
#include "tray/tray_geometry.h"

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

namespace tray {

namespace {

// Real division that fails on a zero divisor instead of giving an infinity.
double divide(double a, double b)
{
    if (b == 0)
        throw std::domain_error("float division by zero");
    return a / b;
}

int whole(double v)
{
    const long long n = core::to_int(v);
    // The range is checked on the 64-bit value, so a huge count throws instead of being cut short
    // by the cast.
    if (n > std::numeric_limits<int>::max() || n < std::numeric_limits<int>::min())
        throw std::domain_error("count too large: " + core::number_text(v).toStdString());
    return int(n);
}

bool odd(int n)
{
    // Compared with 0 and not with 1, because the remainder of a negative odd number is -1 in C++.
    return n % 2 != 0;
}

// Raises the parity seed so that the start row has (A) or lacks (B) a hole at its middle.
int centre_rule(int fir_ord, int columns, const QString& hole_cat)
{
    // From seed 1, category A with 7 columns gives 2, an even counter and so a full row of 7; with
    // 6 columns it stays 1, an offset row of 5. Both have a middle hole. Category B turns this
    // round: 7 columns start with 6 holes, and 6 columns also with 6. Any other category leaves
    // the seed alone.
    if (hole_cat == QLatin1String("A") && odd(columns))
        fir_ord += 1;
    if (hole_cat == QLatin1String("B") && !odd(columns))
        fir_ord += 1;
    return fir_ord;
}

// The rows of a pattern: the counter seed s after the centre rule, the shift and pitch of the
// holes in a row, and the y of the i-th row of the upward and of the downward pass.
struct PatternRows {
    int s = 1;
    double offset = 0, spacing = 0;
    std::function<double(double y0, int i)> up_y, down_y;
};

// Mode 1 staggered, 2 in line (pitch t), 0 isosceles (base tp, height hp); nothing for another mode.
std::optional<PatternRows> pattern_rows(int mode, int columns, const QString& hole_cat, int fir_ord,
                                        double t, double tp, double hp)
{
    PatternRows p;
    p.s = centre_rule(fir_ord, columns, hole_cat);
    // For t = 30 the holes in a row are 51.96 apart, rows are 15 apart and every other row shifts
    // by 25.98. The nearest hole in the next row is then √(25.98² + 15²) = 30 away, so t is the
    // true hole distance.
    if (mode == 1) {
        p.offset = (t * kSqrt3) / 2;
        p.spacing = t * kSqrt3;
        // The pitch is captured by value because these functions are returned in PatternRows and
        // outlive this call.
        p.up_y = [t](double y0, int i) { return y0 + ((i - 1) * t) / 2; };
        p.down_y = [t](double y0, int i) { return (y0 - t / 2) - ((i - 1) * t) / 2; };
    } else if (mode == 2) {
        // The same triangle turned by 90 degrees: for t = 30, holes are 30 apart in a row, rows
        // 25.98 apart and the shift is 15.
        p.offset = t / 2;
        p.spacing = t;
        p.up_y = [t](double y0, int i) { return y0 + (((i - 1) * t) * kSqrt3) / 2; };
        p.down_y = [t](double y0, int i) {
            return (y0 - (t * kSqrt3) / 2) - (((i - 1) * t) * kSqrt3) / 2;
        };
    } else if (mode == 0) {
        // The shift is half the in-row pitch here too. With tp = 30 and hp = 40, rows are 15
        // apart, holes in a row 80 apart, and offset rows start 40 further right.
        p.offset = hp;
        p.spacing = 2 * hp;
        p.up_y = [tp](double y0, int i) { return y0 + ((i - 1) * tp) / 2; };
        p.down_y = [tp](double y0, int i) { return (y0 - tp / 2) - ((i - 1) * tp) / 2; };
    } else {
        return std::nullopt;
    }
    return p;
}

// Calls `row(x, y, count)` for every row of the two passes: `rows` rows up from the start row,
// then `rows` rows down; the counter starts at s and at s + 1, and an odd counter gives an
// offset row of columns - 1 holes.
template <typename RowFn>
void for_each_row(const PatternRows& p, int rows, int columns, const cad::Point& start_point, RowFn row)
{
    const double x0 = start_point[0], y0 = start_point[1];
    auto one = [&](int column, double y) {
        // An offset row starts half a pitch further in, so one hole fewer keeps it between the
        // ends of a full row.
        const bool offset_row = odd(column);
        row(offset_row ? x0 + p.offset : x0, y, offset_row ? columns - 1 : columns);
    };
    int column = p.s;
    for (int i = 1; i <= rows; ++i, ++column)
        one(column, p.up_y(y0, i));
    // The downward pass starts one row below the start row, so its counter starts one later to
    // keep full and offset rows alternating. With s = 2 and 3 rows, the counters are 2, 3, 4
    // upwards and 3, 4, 5 downwards.
    column = p.s + 1;
    for (int i = 1; i <= rows; ++i, ++column)
        one(column, p.down_y(y0, i));
}

int draw_passes(cad::Space model_space, int rows, int columns, double yy, double jiange,
                int taban_kuaishu, double R_small, double r_hole, double D, double SCfactor,
                const cad::Point& start_point, const PatternRows& p, const RowReport& after_row)
{
    int holes_num = 0;
    for_each_row(p, rows, columns, start_point, [&](double x, double y, int count) {
        holes_num += generate_single_column_holes(model_space, yy, jiange, taban_kuaishu, D, r_hole,
                                                  R_small, SCfactor, {x, y, start_point[2]},
                                                  r_hole * 2, p.spacing, count,
                                                  QStringLiteral("right"), true);
        // The callback is optional and gets the running total of holes drawn, not the count of
        // this row.
        if (after_row)
            after_row(holes_num);
    });
    return holes_num;
}

void pause_one_second()
{
    cad::Application::GetActiveObject().Wait(1);
}

} // namespace

double calculate_distance(const cad::Point& point1, const cad::Point& point2)
{
    const double dx = point1[0] - point2[0], dy = point1[1] - point2[1],
                 dz = point1[2] - point2[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

int generate_single_column_holes(cad::Space model_space, double yy, double jiange,
                                 int taban_kuaishu, double D, double r_hole, double R_small,
                                 double SCfactor, const cad::Point& start_point,
                                 double hole_diameter, double hole_spacing, int hole_count,
                                 const QString& direction, std::optional<bool> circle_filter)
{
    const auto [x, y, z] = start_point;
    // The step defaults to upwards; a direction other than right, down or left keeps it.
    double dx = 0, dy = hole_spacing;
    if (direction == QLatin1String("right"))
        dx = hole_spacing, dy = 0;
    else if (direction == QLatin1String("down"))
        dy = -hole_spacing;
    else if (direction == QLatin1String("left"))
        dx = -hole_spacing, dy = 0;
    const double radius = hole_diameter / 2;
    // Divided before the loop, so a zero SCfactor throws before any circle is added.
    const double factor = divide(1.0, SCfactor);
    int holes_created = 0;
    for (int i = 0; i < hole_count; ++i) {
        const cad::Point hole_center{x + i * dx, y + i * dy, z};
        // The test runs as soon as circle_filter holds a value; without one, every position is
        // drawn. It uses the unscaled centre, so the plate dimensions must be unscaled too.
        if (circle_filter.has_value() &&
            is_circle_invalid(taban_kuaishu, D, r_hole, R_small, yy, jiange, hole_center))
            continue;
        cad::Entity hole = model_space.AddCircle(hole_center, radius);
        // Scaling about the origin shrinks position and radius together: with SCfactor 10, a
        // circle of radius 5 at (100, 50) ends at (10, 5) with radius 0.5.
        hole.ScaleEntity({0.0, 0.0, 0.0}, factor);
        ++holes_created;
    }
    return holes_created;
}

std::pair<int, double> max_circle_count(double rect_length, double circle_diameter, double spacing)
{
    if (rect_length < circle_diameter)
        return {0, 0.0};
    // n circles need (n - 1) × spacing + diameter. For length 100, diameter 10 and spacing 20, 90
    // / 20 + 1 = 5.5 gives 5 circles, and 100 - 80 - 10 = 10 is left over. A zero spacing throws
    // in divide().
    const int count = whole(std::floor(divide(rect_length - circle_diameter, spacing) + 1));
    const double leftover = (rect_length - (count - 1) * spacing) - circle_diameter;
    return {count, leftover};
}

int max_circle_rows(double rect_height, double circle_diameter, double row_spacing)
{
    const double t = row_spacing, d = circle_diameter, L = rect_height;
    if (L < t / 2 + d / 2)
        return 0;
    // Half a row spacing and half a diameter are set aside first. With height 100, diameter 10 and
    // spacing 20, a is 85, the remainder 5, and 80 / 20 = 4 gives 5 rows.
    const double a = (L - t / 2) - d / 2;
    if (t == 0)
        throw std::domain_error("float modulo by zero");
    // Taking the remainder off first leaves a near-whole quotient, so the rounding below only has
    // to absorb floating-point error.
    const double r = std::fmod(a, t);
    // Nearest whole number, an exact half going down.
    const double q = std::ceil(divide(a - r, t) - 0.5);
    return whole(q) + 1;
}

int draw_holes_regular_triangle(cad::Space model_space, int rows, int columns, double yy,
                                double jiange, int taban_kuaishu, double R_small, double r_hole,
                                double D, double hole_space, double SCfactor,
                                const cad::Point& start_point, int fir_ord,
                                const QString& hole_cat, int mode, const RowReport& after_row)
{
    pause_one_second();
    // pattern_rows() has a value for modes 1 and 2, so this check is what makes the dereference
    // below valid.
    if (mode != 1 && mode != 2)
        return 0;
    const PatternRows p = *pattern_rows(mode, columns, hole_cat, fir_ord, hole_space, 0, 0);
    return draw_passes(model_space, rows, columns, yy, jiange, taban_kuaishu, R_small, r_hole, D,
                       SCfactor, start_point, p, after_row);
}

int draw_holes_isosceles_triangle(cad::Space model_space, int rows, int columns, double yy,
                                  double jiange, int taban_kuaishu, double R_small,
                                  double r_hole, double D, double row_space, double col_space,
                                  double SCfactor, const cad::Point& start_point, int fir_ord,
                                  const QString& hole_cat, const RowReport& after_row)
{
    pause_one_second();
    // Mode 0 always yields a pattern. row_space goes in as the base tp and col_space as the height
    // hp; swapping them would turn the triangles.
    const PatternRows p = *pattern_rows(0, columns, hole_cat, fir_ord, 0, row_space, col_space);
    return draw_passes(model_space, rows, columns, yy, jiange, taban_kuaishu, R_small, r_hole, D,
                       SCfactor, start_point, p, after_row);
}

std::optional<HolePlan> plan_holes(const HoleStepValues& v)
{
    HolePlan p;
    if (v.arrangement == kStaggered) {
        p.in_row_pitch = v.hole_space * kSqrt3;
        p.row_pitch = v.hole_space / 2;
        p.mode = 1;
    } else if (v.arrangement == kInLine) {
        p.in_row_pitch = v.hole_space;
        p.row_pitch = (v.hole_space * kSqrt3) / 2;
        p.mode = 2;
    } else if (v.arrangement == kIsosceles) {
        p.in_row_pitch = 2 * v.col_space;
        p.row_pitch = v.row_space / 2;
        p.mode = 0;
    } else {
        return std::nullopt;
    }
    const double R = v.D / 2;
    const double r_hole = v.hole_diameter / 2;
    // The usable length across the plate: the diameter less Wd on both sides and the widths Ws1
    // and Ws2.
    const double active_length = ((v.D - 2 * v.Wd) - v.Ws1) - v.Ws2;
    std::tie(p.max_columns, p.remaining_len) =
        max_circle_count(active_length, v.hole_diameter, p.in_row_pitch);
    // Rows are counted for one half of the plate only, because the drawing makes an upward and a
    // downward pass of this many rows each.
    p.max_rows = max_circle_rows(R - v.Wc, v.hole_diameter, p.row_pitch);
    // Half the leftover goes before the first hole, which centres the row. With D 1000, Wd 100,
    // Ws1 and Ws2 50, diameter 10 and pitch 50, 14 holes leave 40 over, so x starts at -500 + 100
    // + 50 + 20 + 5 = -325 and ends at 325.
    p.start_point = {(((-R + v.Wd) + v.Ws1) + p.remaining_len / 2) + r_hole, 0.0, 0.0};
    return p;
}

int draw_hole_step(cad::Space model_space, const HoleStepValues& v)
{
    const std::optional<HolePlan> p = plan_holes(v);
    if (!p)
        return 0;
    const double R_small = v.D / 2 - v.Wc;
    const double r_hole = v.hole_diameter / 2;
    // Both calls pass 1 as the parity seed, and so does estimate_hole_count(); a different seed in
    // one place would make the estimate count other rows than those drawn.
    if (p->mode == 0)
        return draw_holes_isosceles_triangle(model_space, p->max_rows, p->max_columns, v.yy,
                                             v.jiange, v.taban_kuaishu, R_small, r_hole, v.D,
                                             v.row_space, v.col_space, v.SCfactor,
                                             p->start_point, 1, v.hole_cat, v.after_row);
    return draw_holes_regular_triangle(model_space, p->max_rows, p->max_columns, v.yy, v.jiange,
                                       v.taban_kuaishu, R_small, r_hole, v.D, v.hole_space,
                                       v.SCfactor, p->start_point, 1, v.hole_cat, p->mode,
                                       v.after_row);
}

std::optional<long long> estimate_hole_count(const HoleStepValues& v)
{
    // An unknown arrangement counts as 0 holes, as in draw_hole_step(). Exceptions, such as those
    // for a zero pitch or an oversized count, become an empty result instead.
    try {
        const std::optional<HolePlan> plan = plan_holes(v);
        if (!plan)
            return 0;
        const std::optional<PatternRows> p =
            pattern_rows(plan->mode, plan->max_columns, v.hole_cat, 1, v.hole_space, v.row_space,
                         v.col_space);
        const double r = v.hole_diameter / 2, R_small = v.D / 2 - v.Wc;
        // Written as a negated "greater than", so a NaN spacing is refused along with zero and
        // negative ones.
        if (!p || !(p->spacing > 0) || !std::isfinite(r) || !std::isfinite(R_small))
            return std::nullopt;
        long long total = 0;
        // Per row: no hole when the row lies in a seam or outside the active circle, else the
        // positions strictly inside the chord the hole centres may use.
        for_each_row(*p, plan->max_rows, plan->max_columns, plan->start_point,
                     [&](double x, double y, int count) {
                         if (count <= 0 ||
                             is_circle_invalid(v.taban_kuaishu, v.D, r, R_small, v.yy, v.jiange, {0.0, y, 0.0}))
                             return;
                         // Half the chord open to hole centres at height y. With R_small 100, r 5
                         // and y 57 it is √(9025 - 3249) = 76.
                         const double half = std::sqrt((R_small - r) * (R_small - r) - y * y);
                         // Floor plus one, and ceiling minus one below, leave out a centre exactly
                         // on the chord's end. For half 76, x = -100, spacing 20 and 11 positions,
                         // first is 2 and last is 8: 7 holes, from -60 to 60.
                         const double first = std::max(0.0, std::floor((-half - x) / p->spacing) + 1);
                         const double last = std::min(double(count - 1), std::ceil((half - x) / p->spacing) - 1);
                         // When no position falls inside the chord, last is below first and the
                         // row adds nothing.
                         if (last >= first)
                             total += static_cast<long long>(last - first) + 1;
                     });
        return total;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace tray
