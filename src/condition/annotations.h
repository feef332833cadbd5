#pragma once
// Centre lines and dimensions of the condition diagram, each on its fixed layer. Dimensions take
// the document's active dimension style.

#include "cad/cad.h"

namespace condition {

// A line from `start` to `end` on "中心线".
void draw_centerline(cad::Space model_space, const cad::Point& start, const cad::Point& end);

// An aligned dimension of `start` and `end` whose line passes through `text_pos`, on "标注".
void draw_annotation(cad::Space model_space, const cad::Point& start, const cad::Point& end,
                     const cad::Point& text_pos);

// A rotated dimension on "标注". `deg` is in radians despite its name and goes over unchanged:
// 0 measures the x distance, π/2 the y distance.
void draw_dimrotatedannotation(cad::Space model_space, const cad::Point& start,
                               const cad::Point& end, const cad::Point& text_pos, double deg);

} // namespace condition
