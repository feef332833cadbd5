#pragma once
// An entity of an open drawing, as the drawing code sees it: a small handle (document + object
// id) that is cheap to copy. Properties are read and set one by one, in the CAD vocabulary.

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace cad {

// A point or vector in drawing units (x, y, z).
using Point = std::array<double, 3>;
// Points one after the other: x1, y1, z1, x2, y2, z2, ...
using PointList = std::vector<double>;

namespace detail { struct DocState; }

class Entity {
public:
    Entity() = default;

    // Class name of the entity: "AcDbLine", "AcDbCircle", "AcDbArc", "AcDbEllipse",
    // "AcDbPolyline", "AcDbText", "AcDbMText", "AcDbAlignedDimension", "AcDbRotatedDimension",
    // "AcDbBlockReference".
    QString EntityName() const;
    // Non-zero and unique within its drawing; it is also the DXF handle.
    std::uint64_t ObjectID() const;

    QString Layer() const;
    void setLayer(const QString& name);   // the layer must exist in the drawing
    // ACI colour index; 256 = by layer (the default), 0 = by block, 1..255 a colour.
    int Color() const;
    void setColor(int index);

    // Block name of a block reference.
    QString Name() const;
    // Content of a text or multi-line text.
    QString TextString() const;
    void setTextString(const QString& text);
    // Text height of a text or multi-line text.
    double Height() const;
    void setHeight(double height);

    // Ellipse parameters in radians, counter-clockwise from the major axis. A new ellipse is full
    // (0 to 2π).
    double StartAngle() const;   // also of an arc
    void setStartAngle(double radians);
    double EndAngle() const;     // also of an arc
    void setEndAngle(double radians);

    // Read-only geometry, for the kinds that have it (an error otherwise).
    Point StartPoint() const;      // line
    Point EndPoint() const;        // line
    Point Center() const;          // circle, arc, ellipse
    double Radius() const;         // circle, arc
    Point MajorAxis() const;       // ellipse
    double RadiusRatio() const;    // ellipse
    PointList Coordinates() const; // polyline vertices (x, y, z each)
    Point InsertionPoint() const;  // text, multi-line text, block reference
    double Width() const;          // multi-line text
    double XScaleFactor() const;   // block reference
    double YScaleFactor() const;
    double ZScaleFactor() const;
    double Rotation() const;       // block reference, text, rotated dimension (radians)
    Point ExtLine1Point() const;   // dimensions
    Point ExtLine2Point() const;
    Point TextPosition() const;    // dimensions: the point the dimension line passes through
    QString StyleName() const;     // dimensions: the dimension style; texts: the text style
    // Dimensions: the measured length times the style's linear factor, i.e. the value shown.
    double Measurement() const;

    // Scales the geometry about `base` by `factor` (> 0): points, radii, text heights, block
    // reference scales, dimension definition points (a dimension keeps its style's sheet sizes).
    void ScaleEntity(const Point& base, double factor);
    // Block reference only: adds the block's entities to the space, transformed by the
    // reference, and returns them. The reference itself stays.
    std::vector<Entity> Explode();
    // Removes the entity; any later use of this handle (or a copy) is an error.
    void Delete();

    bool operator==(const Entity& other) const = default;

private:
    friend class Space;
    friend struct detail::DocState;
    Entity(std::shared_ptr<detail::DocState> doc, std::uint64_t id) : doc_(std::move(doc)), id_(id) {}
    std::shared_ptr<detail::DocState> doc_;
    std::uint64_t id_ = 0;
};

} // namespace cad
