/*
 * Adds one line or dimension per call to the model space it is given, and sets the layer on the
 * entity just created.
 */
#include "condition/annotations.h"

namespace condition {

void draw_centerline(cad::Space model_space, const cad::Point& start, const cad::Point& end)
{
    model_space.AddLine(start, end).setLayer(QStringLiteral("中心线"));
}

void draw_annotation(cad::Space model_space, const cad::Point& start, const cad::Point& end,
                     const cad::Point& text_pos)
{
    model_space.AddDimAligned(start, end, text_pos).setLayer(QStringLiteral("标注"));
}

void draw_dimrotatedannotation(cad::Space model_space, const cad::Point& start,
                               const cad::Point& end, const cad::Point& text_pos, double deg)
{
    // `deg` is not converted here, so a caller holding 90 degrees must pass π/2.
    model_space.AddDimRotated(start, end, text_pos, deg).setLayer(QStringLiteral("标注"));
}

} // namespace condition
