/*
 * Moves, scales, flattens and draws the entities of a drawing in the plane. A 2D affine transform
 * built from an insert carries block coordinates outward; exploding uses it to write transformed
 * copies back into the drawing, and the walk chains one per nesting level and hands finished
 * shapes to a sink. Layer, colour and linetype are settled during the walk from the record, its
 * layer and what the enclosing insert passes down. Dimensions are stored only as points, so their
 * lines, arrows and text are worked out anew for each walk. Extents come from the same walk with a
 * sink that only grows a box, so they follow the same visibility rules as drawing.
 */
#include "cad/model/geometry.h"

#include "core/numbers.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace cad::model {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Placing a multi-line text and measuring its box both rely on this value, so a sink that stacks
// lines itself has to use the same spacing to match them.
constexpr double kLineSpacing = 5.0 / 3.0;   // multi-line text: baseline to baseline, in heights

// The base is the fixed point: with base 1 and factor 2, a coordinate of 3 becomes 1 + 2 * 2 = 5.
Vec3 scaled(const Vec3& p, const Vec3& base, double f)
{
    return {base[0] + (p[0] - base[0]) * f, base[1] + (p[1] - base[1]) * f, base[2] + (p[2] - base[2]) * f};
}

// fmod keeps the sign of its first argument, so a negative remainder is lifted by one turn: -pi/2
// becomes 3pi/2.
double norm_angle(double a)
{
    a = std::fmod(a, 2 * kPi);
    if (a < 0) a += 2 * kPi;
    return a;
}

// Counter-clockwise angle from a0 to a1, across zero if need be: 350 to 10 degrees gives 20. Equal
// ends, or ends a whole turn apart, mean a full turn and not an empty arc.
double sweep(double a0, double a1)
{
    double s = norm_angle(a1 - a0);
    if (s < 1e-12) s = 2 * kPi;
    return s;
}

} // namespace

// The columns (a, c) and (b, d) are the images of the x and y axes. Circles stay circles when
// these have equal length and are perpendicular. Scales 2 and -2 pass, since a mirror keeps the
// shape, while 2 and 1 do not. The tolerances are relative, so very small or large scales are
// judged alike.
bool Transform::similarity() const
{
    double sx = std::hypot(a, c), sy = std::hypot(b, d);
    return std::abs(sx - sy) <= 1e-9 * std::max(sx, sy) && std::abs(a * b + c * d) <= 1e-9 * sx * sy;
}

// Angle of the transformed x axis. The two scales below are lengths and carry no sign, so a mirror
// does not show in them; callers look at det() for that.
double Transform::rotation() const { return std::atan2(c, a); }
double Transform::scale_x() const { return std::hypot(a, c); }
double Transform::scale_y() const { return std::hypot(b, d); }

// Applies this transform first and o second, so the order matters: an inner block's transform goes
// on the left and the outer one is the argument.
Transform Transform::then(const Transform& o) const
{
    Transform r;
    r.a = o.a * a + o.b * c;
    r.b = o.a * b + o.b * d;
    r.c = o.c * a + o.d * c;
    r.d = o.c * b + o.d * d;
    r.e = o.a * e + o.b * f + o.e;
    r.f = o.c * e + o.d * f + o.f;
    return r;
}

// Scales, then rotates, then shifts so that the block's base point lands on the insertion point.
// With base (1, 0), insertion (10, 5), sx 2 and no rotation, e = 10 - 2 = 8 and f = 5, and the
// base maps to (2 + 8, 5) = (10, 5). Z plays no part.
Transform Transform::of_insert(const InsertData& ins, const Vec3& base)
{
    double cr = std::cos(ins.rotation), sr = std::sin(ins.rotation);
    Transform t;
    t.a = cr * ins.sx;
    t.b = -sr * ins.sy;
    t.c = sr * ins.sx;
    t.d = cr * ins.sy;
    t.e = ins.p[0] - (t.a * base[0] + t.b * base[1]);
    t.f = ins.p[1] - (t.c * base[0] + t.d * base[1]);
    return t;
}

// Edits the stored data in place, so the handle and record stay as they are. Positions move
// relative to the base, while lengths are only multiplied; angles, ratios and text width factors
// do not change under a uniform scale.
void scale_entity(Drawing& dwg, const Locator& at, const Vec3& base, double f)
{
    Record& r = dwg.record(at);
    EntityList& l = dwg.blocks[at.block].entities;
    switch (r.kind) {
    case Kind::Line: {
        LineData& d = l.lines[r.slot];
        d.a = scaled(d.a, base, f);
        d.b = scaled(d.b, base, f);
        break;
    }
    case Kind::Circle: {
        CircleData& d = l.circles[r.slot];
        d.c = scaled(d.c, base, f);
        d.r *= f;
        break;
    }
    case Kind::Arc: {
        ArcData& d = l.arcs[r.slot];
        d.c = scaled(d.c, base, f);
        d.r *= f;
        break;
    }
    case Kind::Ellipse: {
        EllipseData& d = l.ellipses[r.slot];
        d.c = scaled(d.c, base, f);
        // The major axis is a vector from the centre, not a position, so the base must not enter
        // here.
        for (double& v : d.major) v *= f;
        break;
    }
    case Kind::Polyline: {
        PolylineData& d = l.polylines[r.slot];
        for (std::size_t i = 0; i + 1 < d.xy.size(); i += 2) {
            d.xy[i] = base[0] + (d.xy[i] - base[0]) * f;
            d.xy[i + 1] = base[1] + (d.xy[i + 1] - base[1]) * f;
        }
        d.elevation = base[2] + (d.elevation - base[2]) * f;
        break;
    }
    case Kind::Text: {
        TextData& d = l.texts[r.slot];
        d.p = scaled(d.p, base, f);
        d.align = scaled(d.align, base, f);
        d.height *= f;
        break;
    }
    case Kind::MText: {
        MTextData& d = l.mtexts[r.slot];
        d.p = scaled(d.p, base, f);
        d.height *= f;
        d.width *= f;
        break;
    }
    case Kind::DimAligned:
    case Kind::DimRotated: {
        // Only the three points move. Arrow and text sizes come from the dimension style and stay
        // the same, while the measured value follows the points.
        DimData& d = l.dims[r.slot];
        d.ext1 = scaled(d.ext1, base, f);
        d.ext2 = scaled(d.ext2, base, f);
        d.text = scaled(d.text, base, f);
        break;
    }
    case Kind::Insert: {
        InsertData& d = l.inserts[r.slot];
        d.p = scaled(d.p, base, f);
        d.sx *= f;
        d.sy *= f;
        d.sz *= f;
        break;
    }
    }
}

namespace {

// Parameter of the point q on the ellipse (c, major, ratio).
double ellipse_param(const Vec3& c, const Vec3& major, double ratio, Vec2 q)
{
    // Projects q on the major axis and on its perpendicular, each in units of that semi-axis, so
    // atan2 yields the parameter and not the plain polar angle. With major (2, 0), ratio 0.5 and q
    // (0, 1) from the centre, u = 0 and v = 2 / (4 * 0.5) = 1, giving pi/2. The major axis and the
    // ratio must not be zero.
    double ax = major[0], ay = major[1];
    double a2 = ax * ax + ay * ay;
    double u = ((q.x - c[0]) * ax + (q.y - c[1]) * ay) / a2;
    double v = ((q.x - c[0]) * -ay + (q.y - c[1]) * ax) / (a2 * ratio);
    return norm_angle(std::atan2(v, u));
}

EllipseData transformed_ellipse(const Transform& t, const Vec3& c, const Vec3& major, double ratio,
                                double t0, double t1)
{
    // Image of the two semi-axes; the longer becomes the new major axis.
    Vec2 m = t.linear(major[0], major[1]);
    Vec2 n = t.linear(-major[1] * ratio, major[0] * ratio);
    double lm = std::hypot(m.x, m.y), ln = std::hypot(n.x, n.y);
    EllipseData e;
    e.c = t.apply(c);
    // A unit circle scaled by 2 in x and 3 in y gives m = (2, 0) and n = (0, 3), so n becomes the
    // major axis with ratio 2/3. Taking the longer one keeps the ratio at or below 1.
    if (lm >= ln) {
        e.major = {m.x, m.y, 0};
        e.ratio = lm > 0 ? ln / lm : 1;
    } else {
        e.major = {n.x, n.y, 0};
        e.ratio = ln > 0 ? lm / ln : 1;
    }
    // The lower bound also keeps ellipse_param from dividing by a zero ratio when the shape is
    // squashed flat.
    e.ratio = std::clamp(e.ratio, 1e-6, 1.0);
    // A full ellipse returns early, because its two end points coincide and could not be told from
    // an empty arc after the mapping.
    bool full = std::abs(sweep(t0, t1) - 2 * kPi) < 1e-12;
    if (full) {
        e.t0 = 0;
        e.t1 = 2 * kPi;
        return e;
    }
    auto at = [&](double p) {
        double x = c[0] + std::cos(p) * major[0] - std::sin(p) * major[1] * ratio;
        double y = c[1] + std::cos(p) * major[1] + std::sin(p) * major[0] * ratio;
        return t.apply(x, y);
    };
    // The major axis may have changed, so the old parameters no longer fit. The end points are
    // mapped instead and their parameters read off the new ellipse.
    double p0 = ellipse_param(e.c, e.major, e.ratio, at(t0));
    double p1 = ellipse_param(e.c, e.major, e.ratio, at(t1));
    // Arcs run counter-clockwise. A mirror reverses the direction, so the ends trade places;
    // otherwise the complementary arc would result.
    if (t.det() < 0) std::swap(p0, p1);
    e.t0 = p0;
    e.t1 = p1;
    return e;
}

} // namespace

// Writes transformed copies of the block's live entities into target and returns their handles.
// The locator must name an insert, whose slot then indexes the insert array. The insert itself is
// left in place. Layer and colour are copied as stored, so "by block" stays "by block".
std::vector<std::uint64_t> explode(Drawing& dwg, const Locator& at, int target)
{
    // Copied, not referenced: when target is the block holding the insert, adding entities can
    // reallocate these arrays.
    const Record ref = dwg.record(at);
    const InsertData ins = dwg.blocks[at.block].entities.inserts[ref.slot];
    const int src = ins.block;
    const Transform t = Transform::of_insert(ins, dwg.blocks[src].base);
    const double rot = t.rotation();
    const double sx = t.scale_x(), sy = t.scale_y();
    std::vector<std::uint64_t> out;
    // Counted before the loop, so entities added along the way are not visited even if target is
    // the source block.
    const std::size_t n = dwg.blocks[src].entities.records.size();
    for (std::size_t i = 0; i < n; ++i) {
        const EntityList& l = dwg.blocks[src].entities;   // re-read: target may be the same vector of blocks
        const Record r = l.records[i];
        if (!r.alive) continue;
        const int layer = r.layer, color = r.color;
        switch (r.kind) {
        case Kind::Line: {
            LineData d = l.lines[r.slot];
            out.push_back(dwg.add(target, LineData{t.apply(d.a), t.apply(d.b)}, layer, color));
            break;
        }
        case Kind::Circle: {
            CircleData d = l.circles[r.slot];
            if (t.similarity())
                out.push_back(dwg.add(target, CircleData{t.apply(d.c), d.r * sx}, layer, color));
            else
                out.push_back(dwg.add(target, transformed_ellipse(t, d.c, {d.r, 0, 0}, 1, 0, 2 * kPi), layer, color));
            break;
        }
        case Kind::Arc: {
            ArcData d = l.arcs[r.slot];
            if (t.similarity()) {
                // The angles are read from the mapped end points, which covers rotation and
                // mirroring alike. Mirrored in x, an arc from 0 to 90 degrees has its ends at 180
                // and 90; the swap makes it 90 to 180, still counter-clockwise.
                Vec2 p0 = t.apply(d.c[0] + d.r * std::cos(d.a0), d.c[1] + d.r * std::sin(d.a0));
                Vec2 p1 = t.apply(d.c[0] + d.r * std::cos(d.a1), d.c[1] + d.r * std::sin(d.a1));
                Vec3 c = t.apply(d.c);
                double a0 = norm_angle(std::atan2(p0.y - c[1], p0.x - c[0]));
                double a1 = norm_angle(std::atan2(p1.y - c[1], p1.x - c[0]));
                if (t.det() < 0) std::swap(a0, a1);
                out.push_back(dwg.add(target, ArcData{c, d.r * sx, a0, a1}, layer, color));
            } else {
                out.push_back(dwg.add(target, transformed_ellipse(t, d.c, {d.r, 0, 0}, 1, d.a0, d.a1), layer, color));
            }
            break;
        }
        case Kind::Ellipse: {
            EllipseData d = l.ellipses[r.slot];
            out.push_back(dwg.add(target, transformed_ellipse(t, d.c, d.major, d.ratio, d.t0, d.t1), layer, color));
            break;
        }
        case Kind::Polyline: {
            PolylineData d = l.polylines[r.slot];
            for (std::size_t k = 0; k + 1 < d.xy.size(); k += 2) {
                Vec2 q = t.apply(d.xy[k], d.xy[k + 1]);
                d.xy[k] = q.x;
                d.xy[k + 1] = q.y;
            }
            out.push_back(dwg.add(target, std::move(d), layer, color));
            break;
        }
        case Kind::Text: {
            TextData d = l.texts[r.slot];
            d.p = t.apply(d.p);
            d.align = t.apply(d.align);
            // Height follows the y scale and the width factor takes up the rest. With sx 3 and sy
            // 2 the height doubles and the factor grows by 1.5, so the text becomes three times as
            // wide.
            d.height *= sy;
            if (sy > 0) d.width_factor *= sx / sy;
            d.rotation += rot;
            out.push_back(dwg.add(target, std::move(d), layer, color));
            break;
        }
        case Kind::MText: {
            MTextData d = l.mtexts[r.slot];
            d.p = t.apply(d.p);
            d.height *= sy;
            d.width *= sx;
            d.rotation += rot;
            out.push_back(dwg.add(target, std::move(d), layer, color));
            break;
        }
        case Kind::DimAligned:
        case Kind::DimRotated: {
            DimData d = l.dims[r.slot];
            d.ext1 = t.apply(d.ext1);
            d.ext2 = t.apply(d.ext2);
            d.text = t.apply(d.text);
            d.rotation += rot;
            out.push_back(dwg.add(target, d, r.kind == Kind::DimAligned, layer, color));
            break;
        }
        case Kind::Insert: {
            InsertData d = l.inserts[r.slot];
            d.p = t.apply(d.p);
            d.sx *= ins.sx;
            d.sy *= ins.sy;
            d.sz *= ins.sz;
            d.rotation += ins.rotation;
            out.push_back(dwg.add(target, d, layer, color));
            break;
        }
        }
    }
    return out;
}

QString dimension_text(double value, const DimStyle& style)
{
    // The clamp bounds the number of decimals whatever the style holds. The sign is dropped, and a
    // whole number loses its ".0", so "12.0" reads "12".
    double v = core::round_to(std::abs(value), std::clamp(style.decimals, 0, 8));
    QString s = core::number_text(v);
    if (s.endsWith(QStringLiteral(".0"))) s.chop(2);
    return s;
}

// Computes the picture in the coordinates of the dimension's own block; the walk transforms it
// afterwards. There must be at least one dimension style, as an index out of range is clamped to
// the nearest one. A style scale of zero or less counts as 1.
DimPicture dimension_picture(const Drawing& dwg, const DimData& d, bool aligned)
{
    const DimStyle& st = dwg.dim_styles[std::clamp(d.style, 0, int(dwg.dim_styles.size()) - 1)];
    const double k = st.scale > 0 ? st.scale : 1;
    DimPicture pic;
    double ux, uy;
    if (aligned) {
        double dx = d.ext2[0] - d.ext1[0], dy = d.ext2[1] - d.ext1[1], len = std::hypot(dx, dy);
        ux = len > 0 ? dx / len : 1;
        uy = len > 0 ? dy / len : 0;
    } else {
        ux = std::cos(d.rotation);
        uy = std::sin(d.rotation);
    }
    const double nx = -uy, ny = ux;
    // Slides a point along the normal until it meets the line through the text point in direction
    // u. With measured points (0, 0) and (10, 0) and text at (5, 3), s is 3 for both, so the
    // dimension line runs from (0, 3) to (10, 3).
    auto onto_line = [&](const Vec3& e) {
        double s = (d.text[0] - e[0]) * nx + (d.text[1] - e[1]) * ny;
        return Vec3{e[0] + nx * s, e[1] + ny * s, 0};
    };
    pic.line1 = onto_line(d.ext1);
    pic.line2 = onto_line(d.ext2);
    // Starts a little off the measured point and runs past the dimension line. At a distance of 3
    // with offset 0.625 and overshoot 1.25, it spans 0.625 to 4.25. When the point is no farther
    // away than the offset, there is nothing to draw: it returns false and leaves a and b
    // untouched.
    auto ext = [&](const Vec3& e, const Vec3& on, Vec3& a, Vec3& b) {
        double dx = on[0] - e[0], dy = on[1] - e[1], len = std::hypot(dx, dy);
        if (len <= st.ext_offset * k) return false;
        a = {e[0] + dx / len * st.ext_offset * k, e[1] + dy / len * st.ext_offset * k, 0};
        b = {on[0] + dx / len * st.ext_beyond * k, on[1] + dy / len * st.ext_beyond * k, 0};
        return true;
    };
    pic.ext1 = ext(d.ext1, pic.line1, pic.ext1a, pic.ext1b);
    pic.ext2 = ext(d.ext2, pic.line2, pic.ext2a, pic.ext2b);

    const double asz = st.arrow * k;
    auto arrow = [&](const Vec3& tip, double wx, double wy) {
        // wx, wy: unit vector from the tip into the dimension line.
        double bx = tip[0] + wx * asz, by = tip[1] + wy * asz;
        // Half the base is a sixth of the length, so an arrow is three times as long as it is
        // wide.
        double hx = -wy * asz / 6, hy = wx * asz / 6;
        return std::array<Vec3, 3>{tip, Vec3{bx + hx, by + hy, 0}, Vec3{bx - hx, by - hy, 0}};
    };
    // The direction is taken from the two feet and not from u, because in a rotated dimension the
    // second point can lie behind the first along u, which would turn both arrows outward. u
    // serves only when the feet coincide.
    double lx = pic.line2[0] - pic.line1[0], ly = pic.line2[1] - pic.line1[1];
    double ll = std::hypot(lx, ly);
    double wx = ll > 0 ? lx / ll : ux, wy = ll > 0 ? ly / ll : uy;
    pic.arrow1 = arrow(pic.line1, wx, wy);
    pic.arrow2 = arrow(pic.line2, -wx, -wy);

    pic.value = dimension_length(d, aligned) * st.linear_factor;
    pic.text = dimension_text(pic.value, st);
    pic.text_height = st.text_height * k;
    // Folds the angle into the range above -90 up to 90 degrees so the text is not upside down:
    // 180 becomes 0, 120 becomes -60 and -90 becomes 90. The small tolerance keeps vertical text
    // from flipping on rounding noise.
    double a = std::atan2(uy, ux);
    if (a > kPi / 2 + 1e-9) a -= kPi;
    if (a <= -kPi / 2 + 1e-9) a += kPi;
    pic.text_rotation = a;
    Vec3 on = onto_line(d.text);
    if (st.text_above) {
        // Lifts the centre of the text by the gap plus half its height, so its lower edge clears
        // the line by the gap: 0.625 + 1.25 = 1.875 for a gap of 0.625 and a height of 2.5.
        double off = st.gap * k + pic.text_height / 2;
        pic.text_mid = {on[0] - std::sin(a) * off, on[1] + std::cos(a) * off, 0};
    } else {
        pic.text_mid = on;
    }
    return pic;
}

// Estimates the width in text heights without any font: "A 1" gives 0.7 + 0.5 + 0.7 = 1.9.
// Alignment and extents both build on it, so changing the weights shifts both.
double text_advance(const QString& line)
{
    double w = 0;
    for (QChar ch : line) w += ch.unicode() >= 0x2E80 ? 1.0 : (ch.isSpace() ? 0.5 : 0.7);
    return w;
}

namespace {

// What the contents of a block inherit from the insert that places it. A negative layer means
// there is no insert to inherit from.
struct Context {
    int layer;   // for entities on layer "0"
    int color;   // for colour by block
    const std::vector<int>* linetypes;   // linetype index of each layer, looked up once per walk
};

// An entity on layer index 0 takes the insert's layer, and colour 0 takes the insert's colour.
// Inside an insert on layer 3 with colour 1, such an entity is drawn on layer 3 in colour 1. The
// drawing needs at least one layer, and the linetype table one entry per layer.
Pen pen_of(const Drawing& dwg, const Record& r, const Context& ctx)
{
    Pen p;
    int layer = (r.layer == 0 && ctx.layer >= 0) ? ctx.layer : r.layer;
    layer = std::clamp(layer, 0, int(dwg.layers.size()) - 1);
    p.layer = layer;
    const Layer& lay = dwg.layers[layer];
    if (r.color == 256) p.color = std::abs(lay.color);
    else if (r.color == 0) p.color = ctx.color;
    else p.color = r.color;
    p.linetype = (*ctx.linetypes)[std::size_t(layer)];
    return p;
}

// Uses the same layer substitution as pen_of, so an entity on layer 0 vanishes with the layer of
// its insert. A layer index out of range counts as visible.
bool hidden(const Drawing& dwg, const Record& r, const Context& ctx)
{
    int layer = (r.layer == 0 && ctx.layer >= 0) ? ctx.layer : r.layer;
    if (layer < 0 || layer >= int(dwg.layers.size())) return false;
    const Layer& lay = dwg.layers[layer];
    return lay.off || lay.frozen;
}

// Samples c + cos(p) u + sin(p) v in block coordinates and transforms each point, so uneven scales
// and mirrors need no special case. A full turn has 96 segments and a quarter 24, but never fewer
// than 8. Both ends are included, hence n + 1 points.
void arc_points(const Transform& t, Vec2 c, Vec2 u, Vec2 v, double t0, double span, std::vector<Vec2>& out)
{
    int n = std::max(8, int(std::ceil(span / (2 * kPi) * 96)));
    out.clear();
    out.reserve(n + 1);
    for (int i = 0; i <= n; ++i) {
        double p = t0 + span * i / n;
        double x = c.x + std::cos(p) * u.x + std::sin(p) * v.x;
        double y = c.y + std::cos(p) * u.y + std::sin(p) * v.y;
        out.push_back(t.apply(x, y));
    }
}

void walk_block(const Drawing& dwg, int block, const Transform& t, const Context& ctx, Sink& sink, int depth)
{
    // Ends the recursion for blocks that contain themselves, directly or through others.
    if (depth > 16) return;
    const EntityList& l = dwg.blocks[block].entities;
    // One buffer is reused for successive shapes, so a sink that wants to keep the points has to
    // copy them.
    std::vector<Vec2> pts;
    const double rot = t.rotation(), sy = t.scale_y();
    for (const Record& r : l.records) {
        // Skipping a hidden insert also skips its contents, whatever layers they are on.
        if (!r.alive || hidden(dwg, r, ctx)) continue;
        const Pen pen = pen_of(dwg, r, ctx);
        switch (r.kind) {
        case Kind::Line: {
            const LineData& d = l.lines[r.slot];
            pts = {t.apply(d.a[0], d.a[1]), t.apply(d.b[0], d.b[1])};
            sink.polyline(pts, false, pen);
            break;
        }
        case Kind::Circle: {
            const CircleData& d = l.circles[r.slot];
            if (t.similarity()) {
                sink.circle(t.apply(d.c[0], d.c[1]), d.r * t.scale_x(), pen);
            } else {
                arc_points(t, {d.c[0], d.c[1]}, {d.r, 0}, {0, d.r}, 0, 2 * kPi, pts);
                sink.polyline(pts, true, pen);
            }
            break;
        }
        case Kind::Arc: {
            const ArcData& d = l.arcs[r.slot];
            arc_points(t, {d.c[0], d.c[1]}, {d.r, 0}, {0, d.r}, d.a0, sweep(d.a0, d.a1), pts);
            sink.polyline(pts, false, pen);
            break;
        }
        case Kind::Ellipse: {
            const EllipseData& d = l.ellipses[r.slot];
            Vec2 u{d.major[0], d.major[1]}, v{-d.major[1] * d.ratio, d.major[0] * d.ratio};
            double span = sweep(d.t0, d.t1);
            arc_points(t, {d.c[0], d.c[1]}, u, v, d.t0, span, pts);
            sink.polyline(pts, span >= 2 * kPi - 1e-12, pen);
            break;
        }
        case Kind::Polyline: {
            const PolylineData& d = l.polylines[r.slot];
            pts.clear();
            for (std::size_t i = 0; i + 1 < d.xy.size(); i += 2) pts.push_back(t.apply(d.xy[i], d.xy[i + 1]));
            sink.polyline(pts, d.closed, pen);
            break;
        }
        case Kind::Text: {
            const TextData& d = l.texts[r.slot];
            double w = text_advance(d.text) * d.height * d.width_factor;
            double cr = std::cos(d.rotation), sr = std::sin(d.rotation);
            Vec2 o{d.p[0], d.p[1]};
            // The sink expects the left end of the baseline, so an aligned text is shifted back
            // from its second point, along its own rotated axes. "ABCD" at height 10 is 28 wide;
            // centred with halign 1 and valign 2, it moves by -14 and -5. For halign 3 and 5 the
            // first point is used instead.
            if (d.halign != 0 || d.valign != 0) {
                o = {d.align[0], d.align[1]};
                double dx = 0, dy = 0;
                if (d.halign == 1 || d.halign == 4) dx = -w / 2;
                else if (d.halign == 2) dx = -w;
                else if (d.halign == 3 || d.halign == 5) { o = {d.p[0], d.p[1]}; }
                if (d.halign == 4 || d.valign == 2) dy = -d.height / 2;
                else if (d.valign == 3) dy = -d.height;
                else if (d.valign == 1) dy = 0;
                o = {o.x + dx * cr - dy * sr, o.y + dx * sr + dy * cr};
            }
            sink.text(t.apply(o.x, o.y), d.rotation + rot, d.height * sy, d.width_factor * (sy > 0 ? t.scale_x() / sy : 1),
                      d.text, d.style, pen);
            break;
        }
        case Kind::MText: {
            const MTextData& d = l.mtexts[r.slot];
            const QStringList lines = d.text.split(QLatin1Char('\n'));
            double w = 0;
            for (const QString& s : lines) w = std::max(w, text_advance(s) * d.height);
            // Height of the whole stack, from the first baseline plus one height down to the last
            // baseline. Three lines of height 3 give 3 + 2 * 5 = 13. Lines break only at '\n'; the
            // stored width is not used here.
            double total = d.height + (lines.size() - 1) * kLineSpacing * d.height;
            int att = std::clamp(d.attachment, 1, 9);
            int row = (att - 1) / 3, col = (att - 1) % 3;
            double dx = col == 0 ? 0 : (col == 1 ? -w / 2 : -w);
            // Yields the baseline of the first line. For the stack of 13 with height 3, dy is -3
            // at the top, 3.5 in the middle and 10 at the bottom, where the last baseline, 10
            // lower, meets the insertion point.
            double dy = row == 0 ? -d.height : (row == 1 ? total / 2 - d.height : total - d.height);
            double cr = std::cos(d.rotation), sr = std::sin(d.rotation);
            Vec2 o{d.p[0] + dx * cr - dy * sr, d.p[1] + dx * sr + dy * cr};
            sink.text(t.apply(o.x, o.y), d.rotation + rot, d.height * sy, 1, d.text, d.style, pen);
            break;
        }
        case Kind::DimAligned:
        case Kind::DimRotated: {
            const DimData& d = l.dims[r.slot];
            const DimPicture pic = dimension_picture(dwg, d, r.kind == Kind::DimAligned);
            const DimStyle& st = dwg.dim_styles[std::clamp(d.style, 0, int(dwg.dim_styles.size()) - 1)];
            // Style colours 1 to 255 override the pen; 0 and 256 leave the colour already resolved
            // for the dimension.
            auto part = [&](int c) { Pen p = pen; if (c > 0 && c < 256) p.color = c; p.linetype = 2; return p; };
            Pen line = part(st.color_line), extp = part(st.color_ext), textp = part(st.color_text);
            auto seg = [&](const Vec3& a, const Vec3& b, const Pen& p) {
                pts = {t.apply(a[0], a[1]), t.apply(b[0], b[1])};
                sink.polyline(pts, false, p);
            };
            seg(pic.line1, pic.line2, line);
            if (pic.ext1) seg(pic.ext1a, pic.ext1b, extp);
            if (pic.ext2) seg(pic.ext2a, pic.ext2b, extp);
            for (const auto& tri : {pic.arrow1, pic.arrow2}) {
                pts = {t.apply(tri[0][0], tri[0][1]), t.apply(tri[1][0], tri[1][1]), t.apply(tri[2][0], tri[2][1])};
                sink.fill(pts, line);
            }
            double h = pic.text_height, w = text_advance(pic.text) * h;
            double cr = std::cos(pic.text_rotation), sr = std::sin(pic.text_rotation);
            // Steps from the centre of the text to its lower left corner: half the width back
            // along the baseline, half the height down across it.
            Vec2 o{pic.text_mid[0] - w / 2 * cr + h / 2 * sr, pic.text_mid[1] - w / 2 * sr - h / 2 * cr};
            int style = dwg.find_text_style(st.text_style);
            sink.text(t.apply(o.x, o.y), pic.text_rotation + rot, h * sy, 1, pic.text, std::max(style, 0), textp);
            break;
        }
        case Kind::Insert: {
            const InsertData& d = l.inserts[r.slot];
            if (d.block < 0 || d.block >= int(dwg.blocks.size())) break;
            // Maps the inner block into this one first, then onward through t.
            Transform inner = Transform::of_insert(d, dwg.blocks[d.block].base).then(t);
            // Passes on the resolved layer and colour, so inheritance carries through several
            // levels of nesting.
            walk_block(dwg, d.block, inner, Context{pen.layer, pen.color, ctx.linetypes}, sink, depth + 1);
            break;
        }
        }
    }
}

class ExtentsSink : public Sink {
public:
    Extents ext;
    void polyline(const std::vector<Vec2>& pts, bool, const Pen&) override { for (Vec2 p : pts) ext.add(p.x, p.y); }
    void circle(Vec2 c, double r, const Pen&) override { ext.add(c.x - r, c.y - r); ext.add(c.x + r, c.y + r); }
    void fill(const std::vector<Vec2>& pts, const Pen&) override { for (Vec2 p : pts) ext.add(p.x, p.y); }
    void text(Vec2 o, double rot, double h, double wf, const QString& s, int, const Pen&) override
    {
        const QStringList lines = s.split(QLatin1Char('\n'));
        double w = 0;
        for (const QString& line : lines) w = std::max(w, text_advance(line) * h * wf);
        // Lines after the first hang below the origin, and 0.3 of a height is left under the last
        // baseline. A single line thus reaches from -0.3 h to h. Rotating the four corners below
        // then gives the box of slanted text.
        double top = h, bottom = -(lines.size() - 1) * kLineSpacing * h - 0.3 * h;
        double cr = std::cos(rot), sr = std::sin(rot);
        for (double x : {0.0, w})
            for (double y : {bottom, top}) ext.add(o.x + x * cr - y * sr, o.y + x * sr + y * cr);
    }
};

} // namespace

void walk(const Drawing& dwg, int block, const Transform& xf, Sink& sink)
{
    std::vector<int> linetypes;
    linetypes.reserve(dwg.layers.size());
    for (const Layer& l : dwg.layers) {
        const int lt = dwg.find_linetype(l.linetype);
        // A layer naming an unknown linetype falls back to index 2, the same one dimension parts
        // use.
        linetypes.push_back(lt < 0 ? 2 : lt);
    }
    // At the top level there is no insert, so layer 0 stays layer 0 and "by block" resolves to
    // colour 7.
    walk_block(dwg, block, xf, Context{-1, 7, &linetypes}, sink, 0);
}

// Covers visible entities only. If nothing is drawn, the result keeps its inverted start values,
// so callers need to check valid() first.
Extents extents(const Drawing& dwg, int block)
{
    ExtentsSink sink;
    walk(dwg, block, Transform{}, sink);
    return sink.ext;
}

} // namespace cad::model
