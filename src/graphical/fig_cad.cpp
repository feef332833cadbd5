/*
 * Converts figure coordinates into the number lists and points the CAD layer takes, and adds
 * polylines and lines to a drawing. Both drawing functions take the same path: fetch the model
 * space, convert the coordinates, add the entity, then colour it.
 */
#include "graphical/fig_cad.h"

#include "core/logging.h"

namespace graphical {

cad::PointList fig_to_point_variant(const std::vector<double>& pt)
{
    return pt;
}

// The points (0.2, 0.4) and (0.5, 0.7) with z = 0 give 0.2, 0.4, 0, 0.5, 0.7, 0; no points give an
// empty list.
cad::PointList fig_to_points_variant(const std::vector<FigPoint>& points, double z)
{
    cad::PointList values;
    values.reserve(points.size() * 3);
    for (const auto& [x, y] : points) {
        values.push_back(x);
        values.push_back(y);
        values.push_back(z);
    }
    return values;
}

namespace {

// Needs at least three values, since at() throws on a shorter list; values after the third are
// ignored.
cad::Point as_point(const cad::PointList& v)
{
    return {v.at(0), v.at(1), v.at(2)};
}

void apply_color(cad::Entity& e, std::optional<int> color)
{
    if (color && *color != 0)
        e.setColor(*color);
}

} // namespace

cad::Entity fig_draw_polyline(const cad::Document& doc, const std::vector<FigPoint>& points,
                              std::optional<int> color)
{
    cad::Space model_space = doc.ModelSpace();
    cad::Entity polyline = model_space.AddPolyline(fig_to_points_variant(points));
    apply_color(polyline, color);
    return polyline;
}

cad::Entity fig_draw_line(const cad::Document& doc, const FigPoint& pt1, const FigPoint& pt2,
                          std::optional<int> color)
{
    cad::Space model_space = doc.ModelSpace();
    const cad::Point start = as_point(fig_to_point_variant({pt1.first, pt1.second, 0}));
    const cad::Point end = as_point(fig_to_point_variant({pt2.first, pt2.second, 0}));
    cad::Entity line = model_space.AddLine(start, end);
    apply_color(line, color);
    return line;
}

void setup_fig_logging()
{
    core::setup_logging();
}

} // namespace graphical
