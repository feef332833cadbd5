/*
 * Builds and queries a drawing held as tables of named items, where each block owns its entities.
 * An entity is split in two: its geometry goes into a vector for its data type, and a record holds
 * the slot in that vector plus layer, color and kind. Adding one issues a handle, and lookups
 * follow that handle through by_handle_ to a block and record index. Because these links are plain
 * positions, removal marks a record dead instead of erasing it.
 */
#include "cad/model/drawing.h"

#include <cmath>

namespace cad::model {

// The push order fixes the indexes: layer 0 is "0", block 0 is "*Model_Space" and block 1 is
// "*Paper_Space".
Drawing::Drawing()
{
    linetypes.push_back({QStringLiteral("ByBlock"), QString(), {}});
    linetypes.push_back({QStringLiteral("ByLayer"), QString(), {}});
    linetypes.push_back({QStringLiteral("Continuous"), QStringLiteral("Solid line"), {}});
    Layer zero;
    zero.name = QStringLiteral("0");
    layers.push_back(zero);
    TextStyle standard;
    standard.name = QStringLiteral("Standard");
    text_styles.push_back(standard);
    DimStyle dim;
    dim.name = QStringLiteral("Standard");
    dim_styles.push_back(dim);
    blocks.push_back({QStringLiteral("*Model_Space"), {0, 0, 0}, {}});
    blocks.push_back({QStringLiteral("*Paper_Space"), {0, 0, 0}, {}});
}

// Linear scan ignoring case; returns the first match, or -1 if there is none.
template <class T>
static int find_named(const std::vector<T>& v, const QString& name)
{
    for (std::size_t i = 0; i < v.size(); ++i)
        if (v[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

int Drawing::find_layer(const QString& name) const { return find_named(layers, name); }
int Drawing::find_linetype(const QString& name) const { return find_named(linetypes, name); }
int Drawing::find_text_style(const QString& name) const { return find_named(text_styles, name); }
int Drawing::find_dim_style(const QString& name) const { return find_named(dim_styles, name); }
int Drawing::find_block(const QString& name) const { return find_named(blocks, name); }

template <class T>
static int add_named(std::vector<T>& v, const T& item)
{
    int i = find_named(v, item.name);
    if (i >= 0) {
        // Overwriting in place keeps the index valid for whatever refers to it. Adding a dimension
        // style "STANDARD" to a new drawing returns 0 and also replaces the stored spelling.
        v[i] = item;
        return i;
    }
    v.push_back(item);
    return int(v.size() - 1);
}

int Drawing::add_layer(const Layer& layer) { return add_named(layers, layer); }
int Drawing::add_linetype(const Linetype& lt) { return add_named(linetypes, lt); }
int Drawing::add_text_style(const TextStyle& style) { return add_named(text_styles, style); }
int Drawing::add_dim_style(const DimStyle& style) { return add_named(dim_styles, style); }

int Drawing::add_block(const QString& name, const Vec3& base)
{
    int i = find_block(name);
    // Unlike the other tables, an existing block is left as it is: its entities survive and the
    // given base is ignored.
    if (i >= 0) return i;
    blocks.push_back({name, base, {}});
    return int(blocks.size() - 1);
}

std::uint64_t Drawing::new_handle(int block, std::uint32_t record_index)
{
    std::uint64_t h = next_handle_++;
    // The handle is itself the index, so the table must reach h. Doubling keeps regrowth rare: at
    // size 8, handle 8 gives max(9, 16) = 16 entries.
    if (by_handle_.size() <= h) by_handle_.resize(std::max<std::size_t>(h + 1, by_handle_.size() * 2));
    by_handle_[h] = Locator{block, record_index};
    return h;
}

// The block index is not checked here, so callers must pass a valid one.
template <class T>
std::uint64_t Drawing::push(int block, Kind kind, std::vector<T>& (*pick)(EntityList&), T d, int layer, int color)
{
    EntityList& list = blocks[block].entities;
    std::vector<T>& store = pick(list);
    Record r;
    // Taken before the push_back below, so the size is the index the data will get.
    r.slot = std::uint32_t(store.size());
    r.layer = layer;
    r.color = std::int16_t(color);
    r.kind = kind;
    store.push_back(std::move(d));
    // Must run before the record is appended, as the current record count is the index stored for
    // the handle.
    r.handle = new_handle(block, std::uint32_t(list.records.size()));
    list.records.push_back(r);
    ++list.live;
    return r.handle;
}

std::uint64_t Drawing::add(int block, const LineData& d, int layer, int color)
{ return push<LineData>(block, Kind::Line, [](EntityList& l) -> auto& { return l.lines; }, d, layer, color); }
std::uint64_t Drawing::add(int block, const CircleData& d, int layer, int color)
{ return push<CircleData>(block, Kind::Circle, [](EntityList& l) -> auto& { return l.circles; }, d, layer, color); }
std::uint64_t Drawing::add(int block, const ArcData& d, int layer, int color)
{ return push<ArcData>(block, Kind::Arc, [](EntityList& l) -> auto& { return l.arcs; }, d, layer, color); }
std::uint64_t Drawing::add(int block, const EllipseData& d, int layer, int color)
{ return push<EllipseData>(block, Kind::Ellipse, [](EntityList& l) -> auto& { return l.ellipses; }, d, layer, color); }
std::uint64_t Drawing::add(int block, PolylineData d, int layer, int color)
{ return push<PolylineData>(block, Kind::Polyline, [](EntityList& l) -> auto& { return l.polylines; }, std::move(d), layer, color); }
std::uint64_t Drawing::add(int block, TextData d, int layer, int color)
{ return push<TextData>(block, Kind::Text, [](EntityList& l) -> auto& { return l.texts; }, std::move(d), layer, color); }
std::uint64_t Drawing::add(int block, MTextData d, int layer, int color)
{ return push<MTextData>(block, Kind::MText, [](EntityList& l) -> auto& { return l.mtexts; }, std::move(d), layer, color); }
// Both dimension kinds share the dims vector; only the record's kind tells them apart.
std::uint64_t Drawing::add(int block, const DimData& d, bool aligned, int layer, int color)
{ return push<DimData>(block, aligned ? Kind::DimAligned : Kind::DimRotated, [](EntityList& l) -> auto& { return l.dims; }, d, layer, color); }
std::uint64_t Drawing::add(int block, const InsertData& d, int layer, int color)
{ return push<InsertData>(block, Kind::Insert, [](EntityList& l) -> auto& { return l.inserts; }, d, layer, color); }

std::optional<Locator> Drawing::find(std::uint64_t handle) const
{
    std::optional<Locator> at = find_any(handle);
    if (at && !record(*at).alive) return std::nullopt;
    return at;
}

// Also returns removed entities, which find filters out.
std::optional<Locator> Drawing::find_any(std::uint64_t handle) const
{
    if (handle == 0 || handle >= by_handle_.size()) return std::nullopt;
    const Locator& at = by_handle_[handle];
    if (at.block < 0 || at.block >= int(blocks.size())) return std::nullopt;
    const EntityList& list = blocks[at.block].entities;
    if (at.record >= list.records.size()) return std::nullopt;
    const Record& r = list.records[at.record];
    // Table entries beyond the last issued handle hold a default Locator, which could point at
    // another entity's record; comparing handles rejects it.
    if (r.handle != handle) return std::nullopt;
    return at;
}

void Drawing::remove(const Locator& at)
{
    Record& r = record(at);
    // A second removal must not lower the live count again.
    if (!r.alive) return;
    r.alive = false;
    --blocks[at.block].entities.live;
}

// Measures in the XY plane, ignoring z. From (0,0) to (3,4), aligned gives 5; otherwise the span
// is projected on the direction at `rotation` radians, giving 3 at rotation 0.
double dimension_length(const DimData& d, bool aligned)
{
    double dx = d.ext2[0] - d.ext1[0], dy = d.ext2[1] - d.ext1[1];
    if (aligned) return std::hypot(dx, dy);
    return std::abs(dx * std::cos(d.rotation) + dy * std::sin(d.rotation));
}

} // namespace cad::model
