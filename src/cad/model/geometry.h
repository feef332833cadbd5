#pragma once
// Geometry over the drawing database: scaling, exploding, dimension pictures, and a walk that
// flattens a block into world-space primitives (for extents and the renderer).

#include "cad/model/drawing.h"

namespace cad::model {

struct Vec2 { double x, y; };

// 2D affine map x' = a x + b y + e, y' = c x + d y + f (z is carried through unchanged).
struct Transform {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    Vec2 apply(double x, double y) const { return {a * x + b * y + e, c * x + d * y + f}; }
    Vec3 apply(const Vec3& p) const { Vec2 q = apply(p[0], p[1]); return {q.x, q.y, p[2]}; }
    Vec2 linear(double x, double y) const { return {a * x + b * y, c * x + d * y}; }
    double det() const { return a * d - b * c; }
    bool similarity() const;     // keeps circles circles
    double rotation() const;     // angle of the image of +x
    double scale_x() const;      // length of the image of a unit x
    double scale_y() const;
    Transform then(const Transform& outer) const;   // outer ∘ this
    // The map of a block reference: base → insertion, scaled, then rotated.
    static Transform of_insert(const InsertData& ins, const Vec3& base);
};

// Scales the entity about `base` by `f` (> 0).
void scale_entity(Drawing& dwg, const Locator& at, const Vec3& base, double f);

// Copies the entities of the referenced block into `target` transformed by the reference, and
// returns their handles. Like AutoCAD's Explode, the parts keep their own layer and colour.
std::vector<std::uint64_t> explode(Drawing& dwg, const Locator& insert, int target);

// Dimension picture in world coordinates.
struct DimPicture {
    Vec3 line1, line2;            // dimension line
    Vec3 ext1a, ext1b, ext2a, ext2b;
    bool ext1 = true, ext2 = true;
    std::array<Vec3, 3> arrow1, arrow2;
    Vec3 text_mid;
    double text_rotation = 0;     // radians, readable
    double text_height = 2.5;
    double value = 0;             // measured length × linear factor
    QString text;
};
DimPicture dimension_picture(const Drawing& dwg, const DimData& d, bool aligned);
// The text of a measured value in a style: rounded to its decimals, trailing zeros suppressed.
QString dimension_text(double value, const DimStyle& style);

// A primitive in world coordinates, with its resolved colour (ACI 1..255) and linetype index.
struct Pen { int color = 7; int linetype = 2; int layer = 0; };
class Sink {
public:
    virtual ~Sink() = default;
    virtual void polyline(const std::vector<Vec2>& pts, bool closed, const Pen& pen) = 0;
    virtual void circle(Vec2 c, double r, const Pen& pen) = 0;
    virtual void fill(const std::vector<Vec2>& pts, const Pen& pen) = 0;
    // Text box: `origin` the left end of the first line's baseline, `rotation` of the baseline,
    // `height` the cap height, lines separated by '\n'; `width_factor` stretches along the baseline.
    virtual void text(Vec2 origin, double rotation, double height, double width_factor,
                      const QString& text, int style, const Pen& pen) = 0;
};

// Walks the live entities of `block` through `xf`, skipping layers that are off or frozen.
void walk(const Drawing& dwg, int block, const Transform& xf, Sink& sink);

// Extents of what `walk` draws for the block (texts by an estimate of their width).
Extents extents(const Drawing& dwg, int block = Drawing::kModel);

// Estimated advance of a text line in text heights (CJK characters are square).
double text_advance(const QString& line);

} // namespace cad::model
