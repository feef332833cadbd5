/*
 * Computes the davit's outline from one table row and draws it at the left side of the shell, with
 * x = -R as the shell wall and the post axis a distance e outside it. david_extent finds the
 * highest and leftmost reach and where the two dimension lines go; draw_david calls it for those
 * lines, and the sheet fit uses it without drawing. Both functions work out the arm, U-bolt and
 * bracket positions separately, so a change to a formula or a fixed length in one has to be made
 * in the other.
 */
#include "condition/davit.h"

#include "condition/annotations.h"
#include "condition/sheet_geometry.h"

#include <algorithm>
#include <numbers>

namespace condition {

namespace {

// Adds lines and arcs in drawing order, each on its layer before the next is made.
struct Pen {
    // Mutable lets the const line and arc methods add entities to the space.
    mutable cad::Space ms;
    void line(double x1, double y1, double x2, double y2, const QString& layer) const
    {
        ms.AddLine({x1, y1, 0.0}, {x2, y2, 0.0}).setLayer(layer);
    }
    // Angles are in radians and run counter-clockwise from the positive x axis, so pi/2 to pi is
    // the upper left quarter.
    void arc(const cad::Point& c, double r, double a1, double a2, const QString& layer) const
    {
        ms.AddArc(c, r, a1, a2).setLayer(layer);
    }
};

const QString kOutline = QStringLiteral("设备轮廓线");
const QString kDashed = QStringLiteral("虚线");
const QString kCentre = QStringLiteral("中心线");

} // namespace

// With l = 100, A3 = 50, H = 600 and L = 2000, y_upper is -150 and the arm axis comes at -150 +
// 1400 = 1250. That is L above the lower bearing level of draw_david, -150 - 600 = -750; A6
// cancels out of the sum.
DavitExtent david_extent(double R, const DavitRow& d)
{
    const double px = -R, py = -d.l, xa = px - d.e;
    const double y_upper = py - d.A3;
    const double y_arm = (y_upper + d.A6) + ((d.L - d.H) - d.A6);
    const double y_ubolt_ends = (y_arm - d.OD / 2 - d.A26) + d.A24;
    const double y_end_plate_top = ((y_arm - d.OD / 2) - d.A21) + d.A20;
    // Which part is highest depends on the row: the top of the arm pipe, the ends of the U-bolt
    // legs or the top edge of the plate at the arm's end.
    const double top = std::max({y_arm + d.OD / 2, y_ubolt_ends, y_end_plate_top});
    // Brackets, the sleeve plate, the handle, the lugs and the bent pipe's horizontal run.
    const double bx = xa - d.A5 / 2 - 30.0;
    // The bare 60 and 70 are left_len_daoxiangban and len_waishen of draw_david, and the 30 in bx
    // is repeated there as well. The lugs need no term of their own, because they end at the same
    // x as the sleeve plate, xa - A5/2 - 60. The last term is the free end of the bent pipe.
    const double left = std::min({px - d.A1, px - d.A13, px - d.A17, px - d.A18,
                                  xa - d.A5 / 2 - 60, xa - d.OD / 2 - d.A11, xa - d.A7 / 2,
                                  xa - d.OD / 2 - 70, bx - d.A33 / 2, bx - d.A35});
    // The height's line by the standard's rule, x = (Cx - e) - 7 OD, unless its text, standing
    // on the line's left, could reach the davit's outline or the shell at some scale: the line
    // then runs left of the whole davit.
    const double rule_x = (xa + d.S - d.e) - 7 * d.OD;
    // The largest text (that of the first factor) at the smallest scale (the last factor).
    const double text_reach = (sheet::kDimensionGap + sheet::kDimensionTexts.front().height) *
                              sheet::kDimensionTexts.back().factor;
    // With left = -900, px = -500 and a text reach of 300, a line between -900 and -200 is in the
    // way. One at -1000 is already left of the davit, and one at -100 keeps its text right of the
    // shell wall.
    const bool in_the_way = rule_x > left && rule_x < px + text_reach;
    // Half a pipe diameter separates the reach's line from the highest part, and the moved height
    // line from the leftmost part.
    return {top, left, top + d.OD / 2, in_the_way ? left - d.OD / 2 : rule_x};
}

// The expressions follow the davit standard's dimensioning term by term, left to right; keep
// their grouping, since the coordinates must come out exactly as the standard's sums.
void draw_david(cad::Document, cad::Space model_space, double R, const DavitRow& d)
{
    const double pi = std::numbers::pi;
    const Pen p{model_space};
    const QString& O = kOutline;

    const double left_len_daoxiangban = 60;
    const double px = -R;
    const double py = -d.l;
    const double xa = px - d.e;
    const double Rb = d.Rb;

    // Brackets and the lower post.
    const double y_upper = py - d.A3;
    // The upper bracket plate is A4 thick, from y_upper down to y_under.
    const double y_under = y_upper - d.A4;
    // The sleeve is 50 long in total, measured from A6 above the plate. With A6 = 10 and A4 = 12
    // it ends 28 below the plate's underside: 10 + 12 + 28 = 50.
    const double y_sleeve = y_under - ((50 - d.A6) - d.A4);
    const double y_lower = y_upper - d.H;
    const double y_post_end = y_lower + d.A10;
    const double x_plate_end = xa - d.A5 / 2 - left_len_daoxiangban;
    // The post's lower end widens from OD to A7 between y_post_end and y_flare, then runs straight
    // for A9, which makes A8 in total.
    const double y_flare = y_post_end - (d.A8 - d.A9);

    p.line(px, py, px - d.A1, py, O);
    p.line(px, py - d.A2, px - d.A1, py - d.A2, O);
    p.line(px - d.A1, py, px - d.A1, py - d.A2, O);
    // Sloping edge from the sleeve's lower corner on the shell side back to the bracket, meeting
    // it A12 above the bracket's lower edge.
    p.line(xa + d.A5 / 2, y_sleeve, px - d.A1, py - d.A2 + d.A12, O);
    p.line(px - d.A1, y_upper, x_plate_end, y_upper, O);
    p.line(px - d.A1, y_under, x_plate_end, y_under, O);
    p.line(x_plate_end, y_upper, x_plate_end, y_under, O);
    p.line(xa + d.A5 / 2, y_upper, xa + d.A5 / 2, y_upper + d.A6, O);
    p.line(xa - d.A5 / 2, y_upper, xa - d.A5 / 2, y_upper + d.A6, O);
    p.line(xa + d.A5 / 2, y_upper + d.A6, xa - d.A5 / 2, y_upper + d.A6, O);
    p.line(xa + d.A5 / 2, y_under, xa + d.A5 / 2, y_sleeve, O);
    p.line(xa - d.A5 / 2, y_under, xa - d.A5 / 2, y_sleeve, O);
    p.line(xa + d.A5 / 2, y_sleeve, xa - d.A5 / 2, y_sleeve, O);
    p.line(xa + d.OD / 2, y_sleeve, xa + d.OD / 2, y_post_end, O);
    p.line(xa - d.OD / 2, y_sleeve, xa - d.OD / 2, y_post_end, O);
    // Two small blocks, 15 wide and 10 high, sit on either side of the post 10 below the sleeve.
    p.line(xa + d.OD / 2, y_sleeve - 10, xa + d.OD / 2 + 15, y_sleeve - 10, O);
    p.line(xa + d.OD / 2, y_sleeve - 10 - 10, xa + d.OD / 2 + 15, y_sleeve - 10 - 10, O);
    p.line(xa + d.OD / 2 + 15, y_sleeve - 10, xa + d.OD / 2 + 15, y_sleeve - 10 - 10, O);
    p.line(xa - d.OD / 2, y_sleeve - 10, xa - d.OD / 2 - 15, y_sleeve - 10, O);
    p.line(xa - d.OD / 2, y_sleeve - 10 - 10, xa - d.OD / 2 - 15, y_sleeve - 10 - 10, O);
    p.line(xa - d.OD / 2 - 15, y_sleeve - 10, xa - d.OD / 2 - 15, y_sleeve - 10 - 10, O);
    p.line(xa - d.OD / 2, y_post_end, xa + d.OD / 2, y_post_end, O);
    p.line(xa - d.OD / 2, y_post_end, xa - d.A7 / 2, y_flare, O);
    p.line(xa + d.OD / 2, y_post_end, xa + d.A7 / 2, y_flare, O);
    p.line(xa - d.A7 / 2, y_flare, xa + d.A7 / 2, y_flare, O);
    p.line(xa - d.A7 / 2, y_flare, xa - d.A7 / 2, y_post_end - d.A8, O);
    p.line(xa + d.A7 / 2, y_flare, xa + d.A7 / 2, y_post_end - d.A8, O);
    p.line(xa - d.A7 / 2, y_post_end - d.A8, xa + d.A7 / 2, y_post_end - d.A8, O);
    p.line(xa - d.OD / 2 - d.A11, y_post_end - d.A8, xa - d.OD / 2 - d.A11, y_lower, O);
    p.line(xa + d.OD / 2 + d.A11, y_post_end - d.A8, xa + d.OD / 2 + d.A11, y_lower, O);
    p.line(px, y_lower + d.A15, px - d.A13, y_lower + d.A15, O);
    p.line(px, y_lower + d.A15 - d.A14, px - d.A13, y_lower + d.A15 - d.A14, O);
    p.line(px - d.A13, y_lower + d.A15, px - d.A13, y_lower + d.A15 - d.A14, O);
    p.line(px - d.A13, y_lower, px - d.A17, y_lower, O);
    p.line(px - d.A13, y_lower - d.A16, px - d.A17, y_lower - d.A16, O);
    p.line(px - d.A17, y_lower, px - d.A17, y_lower - d.A16, O);

    // Bottom plate, post, bend and arm.
    const double h_xiadianban = (d.A14 - d.A15) - d.A19;
    // The bend's centre lies Rb below the arm axis and Rb to the column side of the post axis, so
    // the quarter circle runs into both without a kink.
    const double y_bend = (y_upper + d.A6) + (((d.L - d.H) - d.A6) - Rb);
    const double x_bend = (px + Rb) - d.e;
    const double y_arm = (y_upper + d.A6) + ((d.L - d.H) - d.A6);
    // The arm goes on for l past the U-bolt's axis, which stands S from the post.
    const double x_arm_end = (xa + d.S) + d.l;
    const double y_end_plate = (y_arm - d.OD / 2) - d.A21;
    // This comes out A19 above the lower edge of the lower bracket. With A14 = 200, A15 = 60 and
    // A19 = 20 that edge is 140 below y_lower and the plate's lower face 120 below.
    const double y_bottom = y_lower - h_xiadianban;

    p.line(px - d.A13, y_bottom + d.A16, px - d.A18, y_bottom + d.A16, O);
    p.line(px - d.A13, y_bottom, px - d.A18, y_bottom, O);
    p.line(px - d.A18, y_bottom + d.A16, px - d.A18, y_bottom, O);
    // The link from the lower bearing plate drops 50 straight down, then slopes to the outer top
    // corner of the bottom plate.
    p.line(px - d.A17, y_lower - d.A16, px - d.A17, (y_lower - d.A16) - 50, O);
    p.line(px - d.A17, (y_lower - d.A16) - 50, px - d.A18, y_bottom + d.A16, O);
    p.line(xa + d.OD / 2, y_upper + d.A6, xa + d.OD / 2, y_bend, O);
    p.line(xa - d.OD / 2, y_upper + d.A6, xa - d.OD / 2, y_bend, O);
    draw_centerline(model_space, {xa, y_bend, 0.0}, {xa, (py - d.H) - 60, 0.0});
    cad::Point center_variant = {x_bend, y_bend, 0.0};
    p.arc(center_variant, Rb - d.OD / 2, pi / 2, pi, O);
    p.arc(center_variant, Rb + d.OD / 2, pi / 2, pi, O);
    p.arc(center_variant, Rb, pi / 2, pi, kCentre);
    p.line(x_bend, y_arm + d.OD / 2, x_arm_end, y_arm + d.OD / 2, O);
    p.line(x_bend, y_arm - d.OD / 2, x_arm_end, y_arm - d.OD / 2, O);
    p.line(x_arm_end, y_end_plate, x_arm_end, y_end_plate + d.A20, O);
    p.line(x_arm_end + d.A22, y_end_plate, x_arm_end + d.A22, y_end_plate + d.A20, O);
    p.line(x_arm_end + d.A22, y_end_plate, x_arm_end, y_end_plate, O);
    p.line(x_arm_end, y_end_plate + d.A20, x_arm_end + d.A22, y_end_plate + d.A20, O);

    // U-bolt under the arm, the two dimensions, the post loop.
    {
        const double Cx = xa + d.S;
        // The half circle's centre lies A26 below the underside of the arm, so adding A26 and then
        // OD gives the two levels where the legs pass the pipe.
        const double Cy = (y_upper + d.A6) + ((((d.L - d.H) - d.A6) - d.OD / 2) - d.A26);
        center_variant = {Cx, Cy, 0.0};
        // The legs stand A23 from the axis and are A25 thick; the arcs use the same A23 plus or
        // minus A25/2 and so end exactly on the leg lines.
        const double xl_o = (Cx - d.A23) - d.A25 / 2, xl_i = (Cx - d.A23) + d.A25 / 2;
        const double xr_o = (Cx + d.A23) + d.A25 / 2, xr_i = (Cx + d.A23) - d.A25 / 2;
        const double y_arm_low = Cy + d.A26, y_arm_top = (Cy + d.A26) + d.OD;
        const double y_ends = Cy + d.A24;

        p.arc(center_variant, d.A23 + d.A25 / 2, pi, 2 * pi, O);
        p.arc(center_variant, d.A23 - d.A25 / 2, pi, 2 * pi, O);
        // The legs are split at the arm: solid below, dashed where the pipe hides them, solid
        // again up to their ends. With Cy = 1000, A26 = 40, OD = 100 and A24 = 180 the dashed part
        // is 1040 to 1140 and the leg ends at 1180.
        p.line(xl_o, Cy, xl_o, y_arm_low, O);
        p.line(xl_i, Cy, xl_i, y_arm_low, O);
        p.line(xr_o, Cy, xr_o, y_arm_low, O);
        p.line(xr_i, Cy, xr_i, y_arm_low, O);
        p.line(xl_o, y_arm_low, xl_o, y_arm_top, kDashed);
        p.line(xl_i, y_arm_low, xl_i, y_arm_top, kDashed);
        p.line(xl_o, y_arm_top, xl_o, y_ends, O);
        p.line(xl_i, y_arm_top, xl_i, y_ends, O);
        p.line(xl_o, y_ends, xl_i, y_ends, O);
        p.line(xr_o, y_arm_low, xr_o, y_arm_top, kDashed);
        p.line(xr_i, y_arm_low, xr_i, y_arm_top, kDashed);
        p.line(xr_o, y_arm_top, xr_o, y_ends, O);
        p.line(xr_i, y_arm_top, xr_i, y_ends, O);
        p.line(xr_o, y_ends, xr_i, y_ends, O);
        draw_centerline(model_space, {Cx, Cy - 80, 0.0}, {Cx, Cy + d.A24, 0.0});

        // Each text stands where it crosses no line: the reach above the arm and the U-bolt,
        // midway; the height halfway up its line.
        const double y_axis = (Cy + d.A26) + d.OD / 2;
        const DavitExtent ext = david_extent(R, d);
        // Rotation 0 measures the horizontal distance, S, although the two points differ in
        // height. The next call uses pi/2 and gets the vertical distance, L, in the same way.
        draw_dimrotatedannotation(model_space, {Cx, y_axis, 0.0}, {xa, y_bend, 0.0},
                                  {xa + d.S / 2, ext.reach_line_y, 0.0}, 0);
        draw_dimrotatedannotation(model_space, {xa, y_lower, 0.0}, {Cx, y_axis, 0.0},
                                  {ext.height_line_x, y_lower + d.L / 2, 0.0}, pi / 2);
    }
    {
        const double Cx = (xa + d.OD / 2) + d.A28;
        // This is A29 below the centre of the bend, so the loop sits on the straight part of the
        // post.
        const double Cy = ((y_lower + d.L) - Rb) - d.A29;
        center_variant = {Cx, Cy, 0.0};
        // From 1.5 pi to 0.5 pi the arc passes through angle 0 and gives the right half. The
        // straight lines that follow lead its ends back over A28 to the post's surface.
        p.arc(center_variant, d.A27 + d.A30 / 2, 1.5 * pi, 0.5 * pi, O);
        p.arc(center_variant, d.A27 - d.A30 / 2, 1.5 * pi, 0.5 * pi, O);
        p.line(Cx, (Cy + d.A27) + d.A30 / 2, Cx - d.A28, (Cy + d.A27) + d.A30 / 2, O);
        p.line(Cx, (Cy + d.A27) - d.A30 / 2, Cx - d.A28, (Cy + d.A27) - d.A30 / 2, O);
        p.line(Cx, (Cy - d.A27) + d.A30 / 2, Cx - d.A28, (Cy - d.A27) + d.A30 / 2, O);
        p.line(Cx, (Cy - d.A27) - d.A30 / 2, Cx - d.A28, (Cy - d.A27) - d.A30 / 2, O);
    }

    // Handle, lugs and the bent pipe beside the post.
    const double h_shouba = 800, len_waishen = 70, R_shangwantou = 40, R_xiawantou = 10;
    const double th_erban = 10, len2 = 50, len3 = 90;
    {
        const double bx = xa, by = py + h_shouba;
        for (const double s : {1.0, -1.0}) {
            // s = 1: the column side; s = -1: the outer side.
            const double x0 = s > 0 ? bx + d.OD / 2 : bx - d.OD / 2;
            const double x1 = s > 0 ? bx + d.OD / 2 + len_waishen : bx - d.OD / 2 - len_waishen;
            // The handle is two bars of thickness A31, the second A32 below the first, starting at
            // the post's surface.
            p.line(x0, by + d.A31 / 2, x1, by + d.A31 / 2, O);
            p.line(x0, by - d.A31 / 2, x1, by - d.A31 / 2, O);
            p.line(x1, by + d.A31 / 2, x1, by - d.A31 / 2, O);
            p.line(x0, by + d.A31 / 2 - d.A32, x1, by + d.A31 / 2 - d.A32, O);
            p.line(x0, by - d.A31 / 2 - d.A32, x1, by - d.A31 / 2 - d.A32, O);
            p.line(x1, by + d.A31 / 2 - d.A32, x1, by - d.A31 / 2 - d.A32, O);
        }
    }
    // Measured from the post's surface, so that the lugs line up with the end of the sleeve plate:
    // with A5 = 160 and OD = 100 the length is 90, and 50 + 90 equals 80 + 60.
    const double len_erban = 60 + d.A5 / 2 - d.OD / 2;
    // A34 is the height from by to the axis of the horizontal run. The 200 is what the pieces
    // below len4 take up: 40 up to the top of the bracket plate, 50 to the first lug, 90 between
    // the lugs and 20 for their two thicknesses. Changing any of those lengths changes the 200.
    const double len4 = d.A34 - 200 - R_shangwantou;
    // A4 cancels out, so by is always 40 below y_upper: with A4 = 12, len1 is 28 and 12 + 28 = 40.
    const double len1 = 100 - d.A4 - len2 - R_xiawantou;
    const double len_shuipingguan = d.A35 - R_shangwantou;

    const double bx = xa - d.A5 / 2 - 30.0;
    const double by = py - d.A3 - d.A4 - len1;
    const double xo = bx - d.A33 / 2, xi = bx + d.A33 / 2;
    center_variant = {bx, by, 0.0};
    p.arc(center_variant, R_xiawantou, pi, 2 * pi, O);
    // The pipe walls are drawn in pieces with gaps of A4 at the bracket plate and th_erban at the
    // lugs, so that no pipe line crosses those parts.
    p.line(xo, by, xo, by + len1, O);
    p.line(xi, by, xi, by + len1, O);
    p.line(xo, by + len1 + d.A4, xo, by + len1 + len2 + d.A4, O);
    p.line(xi, by + len1 + d.A4, xi, by + len1 + len2 + d.A4, O);

    auto lug = [&](double bpx, double bpy) {
        p.line(bpx, bpy, bpx - len_erban, bpy, O);
        p.line(bpx, bpy + th_erban, bpx - len_erban, bpy + th_erban, O);
        p.line(bpx - len_erban, bpy, bpx - len_erban, bpy + th_erban, O);
    };
    lug(xa - d.OD / 2, by + len1 + d.A4 + len2);
    const double y3 = by + len1 + len2 + d.A4 + th_erban;
    p.line(xo, y3, xo, y3 + len3, O);
    p.line(xi, y3, xi, y3 + len3, O);
    lug(xa - d.OD / 2, by + len1 + d.A4 + len2 + th_erban + len3);
    // The 20 is both lug thicknesses together and has to follow th_erban; the centre C below
    // repeats it.
    const double y4 = by + len1 + len2 + d.A4 + 20 + len3;
    p.line(xo, y4, xo, y4 + len4, O);
    p.line(xi, y4, xi, y4 + len4, O);

    // Centre of the upper bend, 40 to the left of the pipe axis, so the quarter from 0 to pi/2
    // turns the upright pipe into the run going outwards.
    const cad::Point C = {bx - R_shangwantou, by + len1 + len2 + d.A4 + 20 + len3 + len4, 0.0};
    center_variant = C;
    p.arc(center_variant, R_shangwantou + d.A33 / 2, 0, 0.5 * pi, O);
    p.arc(center_variant, R_shangwantou - d.A33 / 2, 0, 0.5 * pi, O);
    const double CCx = C[0], CCy = C[1] + R_shangwantou;
    // The run starts at bx - 40 and is A35 - 40 long, so it ends at bx - A35, the value
    // david_extent counts as a leftmost point.
    p.line(CCx, CCy + d.A33 / 2, CCx - len_shuipingguan, CCy + d.A33 / 2, O);
    p.line(CCx, CCy - d.A33 / 2, CCx - len_shuipingguan, CCy - d.A33 / 2, O);
    p.line(CCx - len_shuipingguan, CCy + d.A33 / 2, CCx - len_shuipingguan, CCy - d.A33 / 2, O);
}

} // namespace condition
