#pragma once
// The column's outline at full size: shell, 2:1 elliptical heads, skirt, the bottom outlet pipe
// and the anchor bolts. Every entity goes on "设备轮廓线".

#include "cad/cad.h"

namespace condition {

// The square root of a value that must not be negative. A negative (or NaN) value is an error, as
// a drawing must fail rather than carry NaN coordinates.
double real_sqrt(double v);

// Top tangent line, both shell walls, bottom tangent line.
void draw_cylinder(cad::Space model_space, double R, double H_Cylinder);
// Straight flanges and half-ellipses of the top head, then of the bottom head.
void draw_head(cad::Space model_space, double R, double h1, double H_Cylinder);
// Both skirt walls and the base line (drawn right to left).
void draw_skirt(cad::Space model_space, double R, double H_Cylinder, double Ha);

// The outlet pipe from the bottom head down the axis, through a quarter bend of radius R / 2 and
// out to the right skirt wall, where nozzle N1 sits. Fails before drawing when N1_DO / 2 > R.
void draw_bottom_circ_pipe(double N1_DO, cad::Space model_space, double R, double H_Cylinder,
                           double h1);
// The bolt outline at both sides of the skirt base: 300 high, 80 out at the top, 50 at the base.
void draw_anchor_bolt(cad::Space model_space, double R, double H_Cylinder, double Ha);

} // namespace condition
