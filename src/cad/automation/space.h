#pragma once
// The model space of an open drawing: walk its entities, add new ones.

#include "cad/automation/entity.h"

namespace cad {

class Space {
public:
    Space() = default;

    // Number of entities and the i-th of them (0-based, collection order; Item counts from the
    // start, so walk with Entities()).
    int Count() const;
    Entity Item(int index) const;
    // A snapshot of the entities in collection order: adding or deleting while walking it is
    // safe. `for (cad::Entity e : model_space)` walks one.
    std::vector<Entity> Entities() const;

    // Every Add* checks its numbers (finite; radius, ratio, height, scale > 0) and returns the new
    // entity on layer "0" with colour by layer.
    Entity AddLine(const Point& start, const Point& end);
    Entity AddCircle(const Point& center, double radius);
    // Counter-clockwise from `start_angle` to `end_angle`, radians.
    Entity AddArc(const Point& center, double radius, double start_angle, double end_angle);
    // `major_axis` is the vector from the centre to the end of the major axis; 0 < ratio <= 1.
    Entity AddEllipse(const Point& center, const Point& major_axis, double radius_ratio);
    // Vertices as a flat list of (x, y, z) triples, at least two; z of the first is the elevation.
    Entity AddPolyline(const PointList& vertices);
    // A single-line text (AutoCAD's order of arguments).
    Entity AddText(const QString& text, const Point& insertion, double height);
    // Width 0 means no wrapping. Height starts at the text style's height (2.5 when it has none).
    Entity AddMText(const Point& insertion, double width, const QString& text);
    // Dimensions in the document's active dimension style; the dimension line passes through
    // `text_position`, where the text stands.
    Entity AddDimAligned(const Point& ext_line1, const Point& ext_line2, const Point& text_position);
    // `rotation` in radians: 0 measures the x distance, π/2 the y distance.
    Entity AddDimRotated(const Point& ext_line1, const Point& ext_line2, const Point& text_position,
                         double rotation);
    // The block must be defined in the drawing; rotation in radians.
    Entity InsertBlock(const Point& insertion, const QString& name, double x_scale,
                       double y_scale, double z_scale, double rotation);

private:
    friend class Document;
    explicit Space(std::shared_ptr<detail::DocState> doc) : doc_(std::move(doc)) {}
    std::shared_ptr<detail::DocState> doc_;
};

} // namespace cad
