#pragma once
// The drawing database: tables, block definitions and their entities. Plain values, no formats.
// Entities of a block are records (kind, handle, layer, colour) pointing into one array per
// kind, so a hundred thousand circles are a few flat arrays, not a hundred thousand allocations.

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace cad::model {

using Vec3 = std::array<double, 3>;

struct Linetype {
    QString name;
    QString description;
    std::vector<double> pattern;   // dash > 0, gap < 0, dot = 0, in drawing units
};

struct Layer {
    QString name;
    int color = 7;                 // ACI, positive
    QString linetype = QStringLiteral("Continuous");
    int lineweight = -3;           // 1/100 mm, -3 = default
    bool plot = true;
    bool off = false;
    bool frozen = false;
};

struct TextStyle {
    QString name;
    QString font = QStringLiteral("txt");   // font file
    QString bigfont;
    QString family;                         // TrueType family name, when known
    double height = 0;                      // 0 = not fixed
    double width_factor = 1;
};

struct DimStyle {
    QString name;
    double scale = 1;          // DIMSCALE
    double arrow = 2.5;        // DIMASZ
    double ext_offset = 0.625; // DIMEXO
    double ext_beyond = 1.25;  // DIMEXE
    double text_height = 2.5;  // DIMTXT
    double gap = 0.625;        // DIMGAP
    double linear_factor = 1;  // DIMLFAC
    int decimals = 4;          // DIMDEC
    int zero_suppress = 8;     // DIMZIN (8: trailing zeros)
    int text_above = 0;        // DIMTAD
    int color_line = 0;        // DIMCLRD, DIMCLRE, DIMCLRT (0 = by block)
    int color_ext = 0;
    int color_text = 0;
    QString text_style = QStringLiteral("Standard");
};

enum class Kind : std::uint8_t {
    Line, Circle, Arc, Ellipse, Polyline, Text, MText, DimAligned, DimRotated, Insert
};

struct LineData { Vec3 a, b; };
struct CircleData { Vec3 c; double r; };
struct ArcData { Vec3 c; double r, a0, a1; };                  // radians, counter-clockwise
struct EllipseData { Vec3 c, major; double ratio, t0, t1; };   // parameters in radians
struct PolylineData { std::vector<double> xy; double elevation = 0; bool closed = false; };
struct TextData {
    Vec3 p;                 // insertion (first alignment point)
    double height, rotation = 0, width_factor = 1;
    QString text;
    int style = 0;
    int halign = 0, valign = 0;
    Vec3 align{0, 0, 0};    // second alignment point, used when halign or valign is set
};
struct MTextData {
    Vec3 p;
    double height, width = 0, rotation = 0;
    int attachment = 1;     // 1 top left .. 9 bottom right
    QString text;           // plain text, lines separated by '\n'
    int style = 0;
};
struct DimData {
    Vec3 ext1, ext2, text;  // text: a point on the dimension line, where the text stands
    double rotation = 0;    // rotated dimensions only
    int style = 0;
};
struct InsertData { int block; Vec3 p; double sx = 1, sy = 1, sz = 1, rotation = 0; };

struct Record {
    std::uint64_t handle = 0;
    std::uint32_t slot = 0;    // index into the array of its kind
    std::int32_t layer = 0;
    std::int16_t color = 256;  // 256 by layer, 0 by block
    Kind kind = Kind::Line;
    bool alive = true;
};

// The entities of one block, in collection order.
class EntityList {
public:
    std::vector<Record> records;
    std::vector<LineData> lines;
    std::vector<CircleData> circles;
    std::vector<ArcData> arcs;
    std::vector<EllipseData> ellipses;
    std::vector<PolylineData> polylines;
    std::vector<TextData> texts;
    std::vector<MTextData> mtexts;
    std::vector<DimData> dims;
    std::vector<InsertData> inserts;
    std::size_t live = 0;
};

struct Block {
    QString name;
    Vec3 base{0, 0, 0};
    EntityList entities;
};

// Where an entity lives: block index and record index.
struct Locator { std::int32_t block = -1; std::uint32_t record = 0; };

struct Extents {
    Vec3 min{1e20, 1e20, 1e20}, max{-1e20, -1e20, -1e20};
    bool valid() const { return min[0] <= max[0] && min[1] <= max[1]; }
    void add(double x, double y) {
        if (x < min[0]) min[0] = x;
        if (y < min[1]) min[1] = y;
        if (x > max[0]) max[0] = x;
        if (y > max[1]) max[1] = y;
        min[2] = max[2] = 0;
    }
    void add(const Extents& e) { if (e.valid()) { add(e.min[0], e.min[1]); add(e.max[0], e.max[1]); } }
};

struct PlotSettings {
    QString config_name = QStringLiteral("DWG To PDF.pc3");
    QString style_sheet;
    bool with_lineweights = false;
    int rotation = 0;     // quarter turns
    int type = 1;         // 0 display, 1 extents, 2 limits, 3 view, 4 window, 5 layout
    bool center = true;
};

class Drawing {
public:
    // Layer "0", linetypes ByBlock/ByLayer/Continuous, text and dimension style "Standard",
    // model and paper space.
    Drawing();

    std::vector<Linetype> linetypes;
    std::vector<Layer> layers;
    std::vector<TextStyle> text_styles;
    std::vector<DimStyle> dim_styles;
    std::vector<Block> blocks;   // [0] model space, [1] paper space
    int active_dim_style = 0;
    int active_text_style = 0;
    Vec3 limits_min{0, 0, 0}, limits_max{420, 297, 0};
    Extents view;                // the saved view (zoom extents), when set
    PlotSettings plot;
    // What one drawing unit is ($INSUNITS): 4 millimetres, 0 unitless (a diagram in mole
    // fractions).
    int insunits = 4;

    static constexpr int kModel = 0;
    static constexpr int kPaper = 1;

    int find_layer(const QString& name) const;        // -1 when missing
    int find_linetype(const QString& name) const;
    int find_text_style(const QString& name) const;
    int find_dim_style(const QString& name) const;
    int find_block(const QString& name) const;

    int add_layer(const Layer& layer);                 // replaces one of the same name
    int add_linetype(const Linetype& lt);
    int add_text_style(const TextStyle& style);
    int add_dim_style(const DimStyle& style);
    int add_block(const QString& name, const Vec3& base = {0, 0, 0});

    // Entity creation in a block; returns the new handle. Layer and colour as given.
    std::uint64_t add(int block, const LineData& d, int layer = 0, int color = 256);
    std::uint64_t add(int block, const CircleData& d, int layer = 0, int color = 256);
    std::uint64_t add(int block, const ArcData& d, int layer = 0, int color = 256);
    std::uint64_t add(int block, const EllipseData& d, int layer = 0, int color = 256);
    std::uint64_t add(int block, PolylineData d, int layer = 0, int color = 256);
    std::uint64_t add(int block, TextData d, int layer = 0, int color = 256);
    std::uint64_t add(int block, MTextData d, int layer = 0, int color = 256);
    std::uint64_t add(int block, const DimData& d, bool aligned, int layer = 0, int color = 256);
    std::uint64_t add(int block, const InsertData& d, int layer = 0, int color = 256);

    std::optional<Locator> find(std::uint64_t handle) const;       // live entities only
    std::optional<Locator> find_any(std::uint64_t handle) const;   // deleted ones too
    Record& record(const Locator& at) { return blocks[at.block].entities.records[at.record]; }
    const Record& record(const Locator& at) const { return blocks[at.block].entities.records[at.record]; }
    void remove(const Locator& at);

    // Handles below this are taken; the writer numbers tables and objects from here on.
    std::uint64_t next_handle() const { return next_handle_; }

private:
    std::uint64_t new_handle(int block, std::uint32_t record_index);
    template <class T> std::uint64_t push(int block, Kind kind, std::vector<T>& (*pick)(EntityList&), T d, int layer, int color);
    std::uint64_t next_handle_ = 1;
    std::vector<Locator> by_handle_;   // indexed by handle
};

// Measured length of a dimension (before the style's linear factor).
double dimension_length(const DimData& d, bool aligned);

} // namespace cad::model
