/*
 * Reads and edits single entities of a drawing through handles that hold only the drawing and an
 * object id. CAD_ENTITY opens each Entity method: it resolves the id again through
 * DocState::locate and binds the record and the entity list of its block, so an empty handle, a
 * closed drawing or a deleted entity throws before data is touched. A record holds the kind and a
 * slot, and the slot indexes the array of that kind, so the kind must be tested before the slot is
 * used. Setters mark the drawing as modified after the value and the kind have been accepted. The
 * argument checks at the top also serve the Add methods of Space.
 */
#include "cad/automation/entity.h"

#include "cad/automation/state.h"
#include "cad/error.h"
#include "cad/model/geometry.h"

#include "core/numbers.h"

#include <cmath>

namespace cad {

using namespace model;

namespace detail {

// A drawing that was never saved has an empty path, so the message then shows empty quotes.
void DocState::check_open() const
{
    if (closed) throw Error(QStringLiteral("the drawing \"%1\" is closed").arg(path).toStdString());
}

// Turns an id into the position of its record. The lookup also finds deleted records, which is why
// an id that never existed and a deleted entity get different messages. Positions are looked up
// anew for each call and not kept in the handle.
Locator DocState::locate(std::uint64_t id) const
{
    check_open();
    std::optional<Locator> at = dwg.find_any(id);
    if (!at) throw Error("no entity with the ObjectID " + std::to_string(id));
    if (!dwg.record(*at).alive) throw Error("the entity with the ObjectID " + std::to_string(id) + " has been deleted");
    return *at;
}

void AppState::check_running() const
{
    if (quit) throw Error("the CAD application has quit");
}

static std::string core_number(double v) { return core::number_text(v).toStdString(); }

static std::string point_text(const Point& p)
{
    return "(" + core_number(p[0]) + ", " + core_number(p[1]) + ", " + core_number(p[2]) + ")";
}

// Stops at the first NaN or infinite coordinate, but the message shows the whole point. The `call`
// name travels in the error as well, so a handler can tell which operation was refused without
// reading the text.
void check_finite(const Point& p, const char* call, const char* what)
{
    for (double v : p)
        if (!std::isfinite(v))
            throw Error(ErrorKind::NotFinite, QString::fromUtf8(call),
                        std::string(call) + ": the " + what + " " + point_text(p) + " is not finite");
}

void check_finite(double v, const char* call, const char* what)
{
    if (!std::isfinite(v))
        throw Error(ErrorKind::NotFinite, QString::fromUtf8(call),
                    std::string(call) + ": the " + what + " " + core_number(v) + " is not finite");
}

void check_positive(double v, const char* call, const char* what)
{
    // NaN and infinity are caught here and get the NotFinite kind; zero and negative values reach
    // the next line and get a plain error.
    check_finite(v, call, what);
    if (!(v > 0)) throw Error(std::string(call) + ": the " + what + " " + core_number(v) + " is not positive");
}

} // namespace detail

namespace {

// These strings are what EntityName() returns, so callers may compare against them; changing one
// changes the interface.
const char* kind_name(Kind k)
{
    switch (k) {
    case Kind::Line: return "AcDbLine";
    case Kind::Circle: return "AcDbCircle";
    case Kind::Arc: return "AcDbArc";
    case Kind::Ellipse: return "AcDbEllipse";
    case Kind::Polyline: return "AcDbPolyline";
    case Kind::Text: return "AcDbText";
    case Kind::MText: return "AcDbMText";
    case Kind::DimAligned: return "AcDbAlignedDimension";
    case Kind::DimRotated: return "AcDbRotatedDimension";
    case Kind::Insert: return "AcDbBlockReference";
    }
    // Reached only by a kind without a case above. With no default label in the switch, the
    // compiler can warn when a new Kind is left out.
    return "AcDbEntity";
}

// Being noreturn, it lets the getters below end with this call instead of a return value.
[[noreturn]] void not_a_property(Kind k, const char* property)
{
    throw Error(std::string(property) + " is not a property of " + kind_name(k));
}

} // namespace

// Small access helper: the entity's record and list, checked.
#define CAD_ENTITY(rec, list)                                                                   \
    if (!doc_) throw Error("the entity is empty");                                              \
    const Locator at_ = doc_->locate(id_);                                                      \
    Record& rec = doc_->dwg.record(at_);                                                        \
    EntityList& list = doc_->dwg.blocks[std::size_t(at_.block)].entities;                       \
    (void)rec, (void)list

QString Entity::EntityName() const
{
    CAD_ENTITY(r, l);
    return QString::fromLatin1(kind_name(r.kind));
}

std::uint64_t Entity::ObjectID() const
{
    CAD_ENTITY(r, l);
    // Goes through the full lookup, so asking a deleted entity for its id throws too.
    return r.handle;
}

QString Entity::Layer() const
{
    CAD_ENTITY(r, l);
    // The record stores an index into the layer table, not a name, so the name is read from the
    // table at each call.
    return doc_->dwg.layers[std::size_t(r.layer)].name;
}

void Entity::setLayer(const QString& name)
{
    CAD_ENTITY(r, l);
    int i = doc_->dwg.find_layer(name);
    // An unknown name is refused and the entity keeps its layer; no layer is created.
    if (i < 0)
        throw Error(ErrorKind::MissingLayer, name, QStringLiteral("unknown layer \"%1\"").arg(name).toStdString());
    r.layer = i;
    doc_->modified = true;
}

int Entity::Color() const
{
    CAD_ENTITY(r, l);
    return r.color;
}

void Entity::setColor(int index)
{
    CAD_ENTITY(r, l);
    // The range test must precede the narrowing to 16 bits: 65536 would otherwise wrap to 0 and
    // pass for a valid colour.
    if (index < 0 || index > 256) throw Error("Color: " + std::to_string(index) + " is not a colour index (0 to 256)");
    r.color = std::int16_t(index);
    doc_->modified = true;
}

QString Entity::Name() const
{
    CAD_ENTITY(r, l);
    // Only a block reference has a name here: that of the block it inserts, found through the
    // block index in its data.
    if (r.kind != Kind::Insert) not_a_property(r.kind, "Name");
    return doc_->dwg.blocks[std::size_t(l.inserts[r.slot].block)].name;
}

QString Entity::TextString() const
{
    CAD_ENTITY(r, l);
    if (r.kind == Kind::Text) return l.texts[r.slot].text;
    if (r.kind == Kind::MText) return l.mtexts[r.slot].text;
    not_a_property(r.kind, "TextString");
}

void Entity::setTextString(const QString& text)
{
    CAD_ENTITY(r, l);
    if (r.kind == Kind::Text) l.texts[r.slot].text = text;
    else if (r.kind == Kind::MText) l.mtexts[r.slot].text = text;
    else not_a_property(r.kind, "TextString");
    doc_->modified = true;
}

double Entity::Height() const
{
    CAD_ENTITY(r, l);
    if (r.kind == Kind::Text) return l.texts[r.slot].height;
    if (r.kind == Kind::MText) return l.mtexts[r.slot].height;
    not_a_property(r.kind, "Height");
}

void Entity::setHeight(double height)
{
    CAD_ENTITY(r, l);
    // The value is checked before the kind, so a height of -1 on a line is reported as not
    // positive rather than as a missing property.
    detail::check_positive(height, "Height", "height");
    if (r.kind == Kind::Text) l.texts[r.slot].height = height;
    else if (r.kind == Kind::MText) l.mtexts[r.slot].height = height;
    else not_a_property(r.kind, "Height");
    doc_->modified = true;
}

double Entity::StartAngle() const
{
    CAD_ENTITY(r, l);
    // For an ellipse this is the start parameter of its curve, which AddEllipse sets to 0; for an
    // arc it is the start angle.
    if (r.kind == Kind::Ellipse) return l.ellipses[r.slot].t0;
    if (r.kind == Kind::Arc) return l.arcs[r.slot].a0;
    not_a_property(r.kind, "StartAngle");
}

void Entity::setStartAngle(double radians)
{
    CAD_ENTITY(r, l);
    // Any finite value is stored as it is, with no reduction to one turn: 7.0 reads back as 7.0.
    detail::check_finite(radians, "StartAngle", "angle");
    if (r.kind == Kind::Ellipse) l.ellipses[r.slot].t0 = radians;
    else if (r.kind == Kind::Arc) l.arcs[r.slot].a0 = radians;
    else not_a_property(r.kind, "StartAngle");
    doc_->modified = true;
}

double Entity::EndAngle() const
{
    CAD_ENTITY(r, l);
    if (r.kind == Kind::Ellipse) return l.ellipses[r.slot].t1;
    if (r.kind == Kind::Arc) return l.arcs[r.slot].a1;
    not_a_property(r.kind, "EndAngle");
}

void Entity::setEndAngle(double radians)
{
    CAD_ENTITY(r, l);
    detail::check_finite(radians, "EndAngle", "angle");
    if (r.kind == Kind::Ellipse) l.ellipses[r.slot].t1 = radians;
    else if (r.kind == Kind::Arc) l.arcs[r.slot].a1 = radians;
    else not_a_property(r.kind, "EndAngle");
    doc_->modified = true;
}

Point Entity::StartPoint() const
{
    CAD_ENTITY(r, l);
    if (r.kind != Kind::Line) not_a_property(r.kind, "StartPoint");
    return l.lines[r.slot].a;
}

Point Entity::EndPoint() const
{
    CAD_ENTITY(r, l);
    if (r.kind != Kind::Line) not_a_property(r.kind, "EndPoint");
    return l.lines[r.slot].b;
}

Point Entity::Center() const
{
    CAD_ENTITY(r, l);
    if (r.kind == Kind::Circle) return l.circles[r.slot].c;
    if (r.kind == Kind::Arc) return l.arcs[r.slot].c;
    if (r.kind == Kind::Ellipse) return l.ellipses[r.slot].c;
    // Circle, arc and ellipse each keep a centre in their own array; Radius() covers only the
    // first two, as an ellipse is described by MajorAxis() and RadiusRatio().
    not_a_property(r.kind, "Center");
}

double Entity::Radius() const
{
    CAD_ENTITY(r, l);
    if (r.kind == Kind::Circle) return l.circles[r.slot].r;
    if (r.kind == Kind::Arc) return l.arcs[r.slot].r;
    not_a_property(r.kind, "Radius");
}

Point Entity::MajorAxis() const
{
    CAD_ENTITY(r, l);
    if (r.kind != Kind::Ellipse) not_a_property(r.kind, "MajorAxis");
    return l.ellipses[r.slot].major;
}

double Entity::RadiusRatio() const
{
    CAD_ENTITY(r, l);
    if (r.kind != Kind::Ellipse) not_a_property(r.kind, "RadiusRatio");
    return l.ellipses[r.slot].ratio;
}

// Rebuilds the x, y, z list that AddPolyline takes, with the common elevation as each z. Vertices
// (0, 0, 5) and (10, 0, 7) therefore come back as 0, 0, 5, 10, 0, 5.
PointList Entity::Coordinates() const
{
    CAD_ENTITY(r, l);
    if (r.kind != Kind::Polyline) not_a_property(r.kind, "Coordinates");
    const PolylineData& d = l.polylines[r.slot];
    PointList out;
    out.reserve(d.xy.size() / 2 * 3);
    // Testing i + 1 keeps the read of the pair inside the array and also holds for an empty list,
    // where size() - 1 would wrap round.
    for (std::size_t i = 0; i + 1 < d.xy.size(); i += 2) {
        out.push_back(d.xy[i]);
        out.push_back(d.xy[i + 1]);
        out.push_back(d.elevation);
    }
    return out;
}

Point Entity::InsertionPoint() const
{
    CAD_ENTITY(r, l);
    if (r.kind == Kind::Text) return l.texts[r.slot].p;
    if (r.kind == Kind::MText) return l.mtexts[r.slot].p;
    if (r.kind == Kind::Insert) return l.inserts[r.slot].p;
    not_a_property(r.kind, "InsertionPoint");
}

double Entity::Width() const
{
    CAD_ENTITY(r, l);
    if (r.kind != Kind::MText) not_a_property(r.kind, "Width");
    return l.mtexts[r.slot].width;
}

double Entity::XScaleFactor() const
{
    CAD_ENTITY(r, l);
    if (r.kind != Kind::Insert) not_a_property(r.kind, "XScaleFactor");
    return l.inserts[r.slot].sx;
}

double Entity::YScaleFactor() const
{
    CAD_ENTITY(r, l);
    if (r.kind != Kind::Insert) not_a_property(r.kind, "YScaleFactor");
    return l.inserts[r.slot].sy;
}

double Entity::ZScaleFactor() const
{
    CAD_ENTITY(r, l);
    if (r.kind != Kind::Insert) not_a_property(r.kind, "ZScaleFactor");
    return l.inserts[r.slot].sz;
}

double Entity::Rotation() const
{
    CAD_ENTITY(r, l);
    if (r.kind == Kind::Insert) return l.inserts[r.slot].rotation;
    if (r.kind == Kind::Text) return l.texts[r.slot].rotation;
    if (r.kind == Kind::MText) return l.mtexts[r.slot].rotation;
    // Aligned dimensions are left out although their data has the same field: AddDimAligned only
    // fills it with 0.
    if (r.kind == Kind::DimRotated) return l.dims[r.slot].rotation;
    not_a_property(r.kind, "Rotation");
}

Point Entity::ExtLine1Point() const
{
    CAD_ENTITY(r, l);
    // Both dimension kinds share the dims array, so either may use the slot.
    if (r.kind != Kind::DimAligned && r.kind != Kind::DimRotated) not_a_property(r.kind, "ExtLine1Point");
    return l.dims[r.slot].ext1;
}

Point Entity::ExtLine2Point() const
{
    CAD_ENTITY(r, l);
    if (r.kind != Kind::DimAligned && r.kind != Kind::DimRotated) not_a_property(r.kind, "ExtLine2Point");
    return l.dims[r.slot].ext2;
}

Point Entity::TextPosition() const
{
    CAD_ENTITY(r, l);
    if (r.kind != Kind::DimAligned && r.kind != Kind::DimRotated) not_a_property(r.kind, "TextPosition");
    return l.dims[r.slot].text;
}

QString Entity::StyleName() const
{
    CAD_ENTITY(r, l);
    const Drawing& d = doc_->dwg;
    // Dimension and text styles live in separate tables, so the same index means a different style
    // depending on the kind.
    if (r.kind == Kind::DimAligned || r.kind == Kind::DimRotated) return d.dim_styles[std::size_t(l.dims[r.slot].style)].name;
    if (r.kind == Kind::Text) return d.text_styles[std::size_t(l.texts[r.slot].style)].name;
    if (r.kind == Kind::MText) return d.text_styles[std::size_t(l.mtexts[r.slot].style)].name;
    not_a_property(r.kind, "StyleName");
}

// Worked out at each call from the points and the style, not stored. A length of 50 with a linear
// factor of 2 measures 100.
double Entity::Measurement() const
{
    CAD_ENTITY(r, l);
    if (r.kind != Kind::DimAligned && r.kind != Kind::DimRotated) not_a_property(r.kind, "Measurement");
    const DimData& d = l.dims[r.slot];
    // The flag tells the geometry code which of the two dimension kinds it is measuring, as the
    // data alone does not say.
    return dimension_length(d, r.kind == Kind::DimAligned) * doc_->dwg.dim_styles[std::size_t(d.style)].linear_factor;
}

void Entity::ScaleEntity(const Point& base, double factor)
{
    CAD_ENTITY(r, l);
    detail::check_finite(base, "ScaleEntity", "base point");
    // Zero would collapse the entity and a negative factor would mirror it; both are refused
    // before anything changes.
    detail::check_positive(factor, "ScaleEntity", "scale factor");
    scale_entity(doc_->dwg, at_, base, factor);
    doc_->modified = true;
}

std::vector<Entity> Entity::Explode()
{
    CAD_ENTITY(r, l);
    if (r.kind != Kind::Insert) throw Error(std::string("Explode: an ") + kind_name(r.kind) + " is not a block reference");
    // The pieces go into the block that holds the reference, not always model space. From here on
    // r and l are not used again, since adding entities can move the storage they refer to; the
    // results are named by id for the same reason.
    std::vector<std::uint64_t> ids = explode(doc_->dwg, at_, at_.block);
    doc_->modified = true;
    std::vector<Entity> out;
    out.reserve(ids.size());
    for (std::uint64_t id : ids) out.push_back(Entity(doc_, id));
    return out;
}

// Other handles to this entity stay valid objects, but their next call throws in locate, and so
// does a second Delete.
void Entity::Delete()
{
    CAD_ENTITY(r, l);
    doc_->dwg.remove(at_);
    doc_->modified = true;
}

} // namespace cad
