/*
 * Draws the parts of the column as independent lines, arcs and half-ellipses around a common
 * origin: x = 0 is the axis and y = 0 the top tangent line, with y pointing up. The shell
 * therefore ends at -H_Cylinder and everything below it is measured from there. The functions
 * share no state, so each repeats these coordinates and a moved origin must be changed in all of
 * them.
 */
#include "condition/outline.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace condition {

namespace {

const QString kOutline = QStringLiteral("设备轮廓线");

void line(cad::Space& ms, double x1, double y1, double x2, double y2)
{
    ms.AddLine({x1, y1, 0.0}, {x2, y2, 0.0}).setLayer(kOutline);
}

} // namespace

double real_sqrt(double v)
{
    // The negated test also catches NaN, for which v < 0 would be false.
    if (!(v >= 0.0))
        throw std::domain_error("math domain error: square root of " + std::to_string(v));
    return std::sqrt(v);
}

void draw_cylinder(cad::Space ms, double R, double H_Cylinder)
{
    line(ms, -R, 0, R, 0);
    line(ms, -R, 0, -R, -H_Cylinder);
    line(ms, R, 0, R, -H_Cylinder);
    line(ms, -R, -H_Cylinder, R, -H_Cylinder);
}

void draw_head(cad::Space ms, double R, double h1, double H_Cylinder)
{
    const double pi = std::numbers::pi;
    auto half_ellipse = [&](double cy, double start, double end) {
        // The major half-axis is R along x and the ratio 0.5 gives the height: R = 500 makes a
        // head 250 deep. Angles 0 to pi give the upper half, pi to 2 pi the lower.
        cad::Entity e = ms.AddEllipse({0.0, cy, 0.0}, {R, 0.0, 0.0}, 0.5);
        e.setStartAngle(start);
        e.setEndAngle(end);
        e.setLayer(kOutline);
    };
    line(ms, -R, 0, -R, h1);
    line(ms, R, 0, R, h1);
    half_ellipse(h1, 0, pi);
    line(ms, -R, -H_Cylinder, -R, -H_Cylinder - h1);
    line(ms, R, -H_Cylinder, R, -H_Cylinder - h1);
    half_ellipse(-H_Cylinder - h1, pi, 2 * pi);
}

void draw_skirt(cad::Space ms, double R, double H_Cylinder, double Ha)
{
    line(ms, -R, -H_Cylinder, -R, -H_Cylinder - Ha);
    line(ms, R, -H_Cylinder, R, -H_Cylinder - Ha);
    line(ms, R, -H_Cylinder - Ha, -R, -H_Cylinder - Ha);
}

void draw_bottom_circ_pipe(double N1_DO, cad::Space ms, double R, double H_Cylinder, double h1)
{
    const double pi = std::numbers::pi;
    const double down_len = R / 2;
    const double do_t = N1_DO;
    // Where the pipe walls meet the bottom head's half-ellipse.
    const double x0 = 0.0;
    // With R = 500 and N1_DO = 600 the root is 400, so the walls start 200 below the head's
    // straight flange.
    const double y0 = -H_Cylinder - h1 - 0.5 * real_sqrt(R * R - (N1_DO / 2) * (N1_DO / 2));

    line(ms, x0 - do_t / 2, y0, x0 - do_t / 2, y0 - down_len);
    line(ms, x0 + do_t / 2, y0, x0 + do_t / 2, y0 - down_len);

    // The centre lies level with the lower ends of the vertical walls, so both arcs continue them
    // without a gap. With R = 500 and a pipe of 100 the radii are 200 and 300, and the arcs end at
    // y0 - 450 and y0 - 550, where the horizontal lines begin.
    const cad::Point cc = {R / 2, y0 - R / 2, 0.0};
    ms.AddArc(cc, R / 2 - do_t / 2, pi, pi * 6 / 4).setLayer(kOutline);
    ms.AddArc(cc, R / 2 + do_t / 2, pi, pi * 6 / 4).setLayer(kOutline);

    line(ms, x0 + R / 2, y0 - (R - do_t / 2), x0 + R, y0 - (R - do_t / 2));
    line(ms, x0 + R / 2, y0 - (R - do_t / 2) - do_t, x0 + R, y0 - (R - do_t / 2) - do_t);
}

void draw_anchor_bolt(cad::Space ms, double R, double H_Cylinder, double Ha)
{
    const double yb = -H_Cylinder - Ha;
    line(ms, R, yb + 300, R + 80, yb + 300);
    line(ms, R, yb, R + 50, yb);
    line(ms, R + 80, yb + 300, R + 50, yb);
    line(ms, -R, yb + 300, -R - 80, yb + 300);
    line(ms, -R, yb, -R - 50, yb);
    line(ms, -R - 80, yb + 300, -R - 50, yb);
}

} // namespace condition
