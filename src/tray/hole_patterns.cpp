#include "tray/hole_patterns.h"

#include "core/numbers.h"
#include "tray/tray_geometry.h"

#include <cmath>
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
    if (n > std::numeric_limits<int>::max() || n < std::numeric_limits<int>::min())
        throw std::domain_error("count too large: " + core::number_text(v).toStdString());
    return int(n);
}

bool odd(int n)
{
    return n % 2 != 0;
}

// Raises the parity seed so that the start row has (A) or lacks (B) a hole at its middle.
int centre_rule(int fir_ord, int columns, const QString& hole_cat)
{
    if (hole_cat == QLatin1String("A") && odd(columns))
        fir_ord += 1;
    if (hole_cat == QLatin1String("B") && !odd(columns))
        fir_ord += 1;
    return fir_ord;
}

// The two passes shared by every pattern: `rows` rows up from the start row (y of `up_y(i)`),
// then `rows` rows down (y of `down_y(i)`); the counter starts at s and at s + 1, and an odd
// counter draws an offset row of columns - 1 holes shifted by `offset`.
template <typename UpY, typename DownY>
int draw_passes(cad::Space model_space, int rows, int columns, double yy, double jiange,
                int taban_kuaishu, double R_small, double r_hole, double D, double SCfactor,
                const cad::Point& start_point, int s, double offset, double spacing, UpY up_y,
                DownY down_y)
{
    const auto [x0, y0, z0] = start_point;
    int holes_num = 0;
    auto row = [&](int column, double y) {
        const bool offset_row = odd(column);
        holes_num += generate_single_column_holes(
            model_space, yy, jiange, taban_kuaishu, D, r_hole, R_small, SCfactor,
            {offset_row ? x0 + offset : x0, y, z0}, r_hole * 2, spacing,
            offset_row ? columns - 1 : columns, QStringLiteral("right"), true);
    };
    int column = s;
    for (int i = 1; i <= rows; ++i, ++column)
        row(column, up_y(y0, i));
    column = s + 1;
    for (int i = 1; i <= rows; ++i, ++column)
        row(column, down_y(y0, i));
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
    double dx = 0, dy = hole_spacing;
    if (direction == QLatin1String("right"))
        dx = hole_spacing, dy = 0;
    else if (direction == QLatin1String("down"))
        dy = -hole_spacing;
    else if (direction == QLatin1String("left"))
        dx = -hole_spacing, dy = 0;
    const double radius = hole_diameter / 2;
    const double factor = divide(1.0, SCfactor);
    int holes_created = 0;
    for (int i = 0; i < hole_count; ++i) {
        const cad::Point hole_center{x + i * dx, y + i * dy, z};
        if (circle_filter.has_value() &&
            is_circle_invalid(taban_kuaishu, D, r_hole, R_small, yy, jiange, hole_center))
            continue;
        cad::Entity hole = model_space.AddCircle(hole_center, radius);
        hole.ScaleEntity({0.0, 0.0, 0.0}, factor);
        ++holes_created;
    }
    return holes_created;
}

std::pair<int, double> max_circle_count(double rect_length, double circle_diameter, double spacing)
{
    if (rect_length < circle_diameter)
        return {0, 0.0};
    const int count = whole(std::floor(divide(rect_length - circle_diameter, spacing) + 1));
    const double leftover = (rect_length - (count - 1) * spacing) - circle_diameter;
    return {count, leftover};
}

int max_circle_rows(double rect_height, double circle_diameter, double row_spacing)
{
    const double t = row_spacing, d = circle_diameter, L = rect_height;
    if (L < t / 2 + d / 2)
        return 0;
    const double a = (L - t / 2) - d / 2;
    if (t == 0)
        throw std::domain_error("float modulo by zero");
    const double r = std::fmod(a, t);
    // Nearest whole number, an exact half going down.
    const double q = std::ceil(divide(a - r, t) - 0.5);
    return whole(q) + 1;
}

int draw_holes_regular_triangle(cad::Space model_space, int rows, int columns, double yy,
                                double jiange, int taban_kuaishu, double R_small, double r_hole,
                                double D, double hole_space, double SCfactor,
                                const cad::Point& start_point, int fir_ord,
                                const QString& hole_cat, int mode)
{
    pause_one_second();
    const int s = centre_rule(fir_ord, columns, hole_cat);
    const double t = hole_space;
    if (mode == 1)
        return draw_passes(
            model_space, rows, columns, yy, jiange, taban_kuaishu, R_small, r_hole, D, SCfactor,
            start_point, s, (t * kSqrt3) / 2, t * kSqrt3,
            [t](double y0, int i) { return y0 + ((i - 1) * t) / 2; },
            [t](double y0, int i) { return (y0 - t / 2) - ((i - 1) * t) / 2; });
    if (mode == 2)
        return draw_passes(
            model_space, rows, columns, yy, jiange, taban_kuaishu, R_small, r_hole, D, SCfactor,
            start_point, s, t / 2, t,
            [t](double y0, int i) { return y0 + (((i - 1) * t) * kSqrt3) / 2; },
            [t](double y0, int i) {
                return (y0 - (t * kSqrt3) / 2) - (((i - 1) * t) * kSqrt3) / 2;
            });
    return 0;
}

int draw_holes_isosceles_triangle(cad::Space model_space, int rows, int columns, double yy,
                                  double jiange, int taban_kuaishu, double R_small,
                                  double r_hole, double D, double row_space, double col_space,
                                  double SCfactor, const cad::Point& start_point, int fir_ord,
                                  const QString& hole_cat)
{
    pause_one_second();
    const int s = centre_rule(fir_ord, columns, hole_cat);
    const double tp = row_space, hp = col_space;
    return draw_passes(
        model_space, rows, columns, yy, jiange, taban_kuaishu, R_small, r_hole, D, SCfactor,
        start_point, s, hp, 2 * hp, [tp](double y0, int i) { return y0 + ((i - 1) * tp) / 2; },
        [tp](double y0, int i) { return (y0 - tp / 2) - ((i - 1) * tp) / 2; });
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
    const double active_length = ((v.D - 2 * v.Wd) - v.Ws1) - v.Ws2;
    std::tie(p.max_columns, p.remaining_len) =
        max_circle_count(active_length, v.hole_diameter, p.in_row_pitch);
    p.max_rows = max_circle_rows(R - v.Wc, v.hole_diameter, p.row_pitch);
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
    if (p->mode == 0)
        return draw_holes_isosceles_triangle(model_space, p->max_rows, p->max_columns, v.yy,
                                             v.jiange, v.taban_kuaishu, R_small, r_hole, v.D,
                                             v.row_space, v.col_space, v.SCfactor,
                                             p->start_point, 1, v.hole_cat);
    return draw_holes_regular_triangle(model_space, p->max_rows, p->max_columns, v.yy, v.jiange,
                                       v.taban_kuaishu, R_small, r_hole, v.D, v.hole_space,
                                       v.SCfactor, p->start_point, 1, v.hole_cat, p->mode);
}

} // namespace tray
