#pragma once
// The graphical solution's CAD primitives (coordinates are unscaled mole fractions, z = 0) and
// the tab's log set-up.

#include "cad/automation/document.h"

#include <optional>
#include <utility>
#include <vector>

namespace graphical {

using FigPoint = std::pair<double, double>;

// The values of `pt` in their order.
cad::PointList fig_to_point_variant(const std::vector<double>& pt);
// x, y, z for each point in order.
cad::PointList fig_to_points_variant(const std::vector<FigPoint>& points, double z = 0);

// Add a polyline / line to the document's model space (fetched anew on every call). The colour
// is set only when given and not 0. Errors reach the caller.
cad::Entity fig_draw_polyline(const cad::Document& doc, const std::vector<FigPoint>& points,
                              std::optional<int> color = std::nullopt);
cad::Entity fig_draw_line(const cad::Document& doc, const FigPoint& pt1, const FigPoint& pt2,
                          std::optional<int> color = std::nullopt);

// The process-wide log set-up under the tab's name; changes nothing once start-up has run it.
void setup_fig_logging();

} // namespace graphical
