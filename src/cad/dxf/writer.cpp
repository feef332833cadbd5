/*
 * Writes a Drawing as a complete DXF file, from the header to the objects. A planning pass comes
 * first and hands out handles, encoded names and a picture block for each dimension, because early
 * sections point at things written much later. The writing methods only read that plan and append
 * groups to one shared writer, so the order of calls is the order in the file. A dimension is
 * written twice, as an entity with its measuring points and as a block with its lines, arrows and
 * text. Saving to a path turns a failed save into the CAD error type.
 */
#include "cad/dxf/dxf.h"

#include "cad/dxf/groupcodes.h"
#include "cad/error.h"
#include "cad/model/geometry.h"
#include "core/save_file.h"

#include <QDir>
#include <QFileInfo>
#include <array>
#include <cmath>

namespace cad::dxf {

using namespace model;

namespace {

constexpr double kDeg = 180.0 / 3.14159265358979323846;

// Brings the angle into one positive turn. fmod keeps the sign of its argument, so -90 stays -90
// and needs the 360 added to become 270; 450 becomes 90.
double degrees(double rad)
{
    double d = rad * kDeg;
    d = std::fmod(d, 360.0);
    if (d < 0) d += 360.0;
    return d;
}

// Multi-line text content with the format codes escaped.
QString mtext_escape(const QString& s)
{
    QString out;
    out.reserve(s.size() + 8);
    // The counterpart of mtext_plain(): what that would take for a code is escaped, so a{b goes
    // out as a\{b and comes back as a{b. Carriage returns are dropped, so that CR LF makes one
    // paragraph break.
    for (QChar ch : s) {
        if (ch == QLatin1Char('\\')) out += QLatin1String("\\\\");
        else if (ch == QLatin1Char('{')) out += QLatin1String("\\{");
        else if (ch == QLatin1Char('}')) out += QLatin1String("\\}");
        else if (ch == QLatin1Char('\n')) out += QLatin1String("\\P");
        else if (ch == QLatin1Char('\r')) continue;
        else out += ch;
    }
    return out;
}

// The handles of everything that is not an entity of the model, numbered from the drawing's
// next free handle on.
struct Handles {
    // The first handle not yet given out. After plan() it lies above all handles taken here, and
    // the header writes it as $HANDSEED.
    std::uint64_t next;
    std::uint64_t take() { return next++; }

    std::uint64_t t_vport, t_ltype, t_layer, t_style, t_view, t_ucs, t_appid, t_dimstyle, t_block_record;
    // appid_own stays 0 when no layer weight goes into extended data, and tables() uses it as the
    // switch for that.
    std::uint64_t vport_active, appid_acad, appid_own = 0;
    // Element i belongs to the linetype, layer or style at index i of the drawing.
    std::vector<std::uint64_t> ltypes, layers, styles, dimstyles;
    // Each block has three handles: its table record, its BLOCK and its ENDBLK. The record is the
    // owner of the other two and of the block's entities.
    std::vector<std::uint64_t> block_record, block_begin, block_end;
    // For the OBJECTS section. Those starting with d_ are the dictionaries that root lists.
    std::uint64_t root, d_color, d_group, d_layout, d_material, d_mlinestyle, d_plotsettings,
        d_plotstylename, d_scalelist, d_tablestyle, d_visualstyle, placeholder, layout_model,
        layout_paper, mat_byblock, mat_bylayer, mat_global, mlinestyle;
};

// Names and references as written, worked out once per save instead of once per entity.
struct Names {
    // Encoded and in the order of the drawing's lists, so the index an entity carries picks its
    // string directly.
    std::vector<std::string> layers, text_styles, dim_styles, blocks;
    std::vector<std::string> layer_linetypes;   // the linetype each layer names, or Continuous
    std::vector<int> dim_text_styles;           // text style of each dimension style
    // Whether a dimension style words its value as the current style does (see plan()).
    std::vector<bool> dim_value_as_current;
};

// A setting of a dimension style: the header variable of the current setting, its group code in
// a DIMSTYLE record and in the header, and its value. Reals go under 40 in the header, integers
// under 70. The record and the header write one list, so the two cannot drift apart.
struct DimVar {
    const char* name;
    int record_code;
    int header_code;
    // Integer settings travel as doubles too and are cast back when written; whole numbers of this
    // size survive that exactly.
    double value;
};

// The array size has to follow the list: with fewer entries than 19 the rest would be filled with
// null names, and more would not compile.
std::array<DimVar, 19> dim_vars(const DimStyle& s)
{
    // The text style is missing from the list because the header gives it by name and the record
    // by handle; both write it themselves.
    return {{
        {"$DIMSCALE", 40, 40, s.scale},
        {"$DIMASZ", 41, 40, s.arrow},
        {"$DIMEXO", 42, 40, s.ext_offset},
        {"$DIMDLI", 43, 40, 3.75},
        {"$DIMEXE", 44, 40, s.ext_beyond},
        {"$DIMTXT", 140, 40, s.text_height},
        {"$DIMCEN", 141, 40, 2.5},
        {"$DIMLFAC", 144, 40, s.linear_factor},
        {"$DIMGAP", 147, 40, s.gap},
        {"$DIMTAD", 77, 70, double(s.text_above)},
        {"$DIMZIN", 78, 70, double(s.zero_suppress)},
        {"$DIMTIH", 73, 70, 0},    // text aligned with the dimension line
        {"$DIMTOH", 74, 70, 0},
        {"$DIMCLRD", 176, 70, double(s.color_line)},
        {"$DIMCLRE", 177, 70, double(s.color_ext)},
        {"$DIMCLRT", 178, 70, double(s.color_text)},
        {"$DIMDEC", 271, 70, double(s.decimals)},
        {"$DIMLUNIT", 277, 70, 2},
        {"$DIMDSEP", 278, 70, 46},  // '.' as decimal separator
    }};
}

// The plan for one dimension's picture block. block and record find the dimension in the drawing,
// and the three handles are those of the block's table record, BLOCK and ENDBLK.
struct DimRef {
    int block;
    std::uint32_t record;
    std::uint64_t block_record, begin, end;
    std::uint64_t first_part;   // handles of the picture's entities follow this one
    QString name;
};

// Keeps a reference to the drawing, which must outlive the writer. It serves a single run(), since
// plan() appends to its lists and does not clear them.
class Writer {
public:
    Writer(const Drawing& dwg, QIODevice& out) : dwg_(dwg), w_(out) {}
    void run();

private:
    void plan();
    void header();
    void classes();
    void tables();
    void blocks();
    void entities();
    void objects();

    // Unitless drawings keep their layers' plot weights in extended data only.
    bool weights_as_xdata() const
    {
        // Asked only by plan(); later code looks at h_.appid_own, so the layer records and the
        // APPID table follow one decision.
        if (dwg_.insunits != 0) return false;
        for (const Layer& l : dwg_.layers)
            if (l.lineweight >= 0) return true;
        return false;
    }
    void table_head(const char* name, std::uint64_t h, int count);
    void entity_head(const char* type, std::uint64_t h, std::uint64_t owner, int layer, int color);
    void entity(const Record& r, const EntityList& l, std::uint64_t owner, const DimRef* dim);
    void dimension_block(const DimRef& ref);
    void dictionary(std::uint64_t h, std::uint64_t owner,
                    std::initializer_list<std::pair<const char*, std::uint64_t>> items);
    void layout(std::uint64_t h, const char* name, int tab, std::uint64_t block_record, bool model);
    void material(std::uint64_t h, const char* name);

    const Drawing& dwg_;
    GroupWriter w_;
    Handles h_{};
    Names names_;
    std::vector<DimRef> dims_;
    std::vector<std::vector<std::int32_t>> dim_index_;   // per block, per record: index in dims_ or -1
    // Extents of the model, used for the header and, when no view was saved, for the viewport.
    Extents ext_;
};

void Writer::run()
{
    // Has to come first: the header already needs the next free handle, and the tables need the
    // dimension blocks.
    plan();
    w_.text(0, "SECTION");
    w_.text(2, "HEADER");
    header();
    w_.text(0, "ENDSEC");
    w_.text(0, "SECTION");
    w_.text(2, "CLASSES");
    classes();
    w_.text(0, "ENDSEC");
    w_.text(0, "SECTION");
    w_.text(2, "TABLES");
    tables();
    w_.text(0, "ENDSEC");
    w_.text(0, "SECTION");
    w_.text(2, "BLOCKS");
    blocks();
    w_.text(0, "ENDSEC");
    w_.text(0, "SECTION");
    w_.text(2, "ENTITIES");
    entities();
    w_.text(0, "ENDSEC");
    w_.text(0, "SECTION");
    w_.text(2, "OBJECTS");
    objects();
    w_.text(0, "ENDSEC");
    w_.text(0, "EOF");
    w_.flush();
}

void Writer::plan()
{
    // Entities are written with the handles they already carry; only everything else is numbered
    // here.
    h_.next = dwg_.next_handle();
    auto t = [&] { return h_.take(); };
    h_.t_vport = t(); h_.t_ltype = t(); h_.t_layer = t(); h_.t_style = t(); h_.t_view = t();
    h_.t_ucs = t(); h_.t_appid = t(); h_.t_dimstyle = t(); h_.t_block_record = t();
    h_.vport_active = t();
    h_.appid_acad = t();
    for (std::size_t i = 0; i < dwg_.linetypes.size(); ++i) h_.ltypes.push_back(t());
    for (std::size_t i = 0; i < dwg_.layers.size(); ++i) h_.layers.push_back(t());
    for (std::size_t i = 0; i < dwg_.text_styles.size(); ++i) h_.styles.push_back(t());
    for (std::size_t i = 0; i < dwg_.dim_styles.size(); ++i) h_.dimstyles.push_back(t());
    for (std::size_t i = 0; i < dwg_.blocks.size(); ++i) {
        h_.block_record.push_back(t());
        h_.block_begin.push_back(t());
        h_.block_end.push_back(t());
    }
    h_.root = t(); h_.d_color = t(); h_.d_group = t(); h_.d_layout = t(); h_.d_material = t();
    h_.d_mlinestyle = t(); h_.d_plotsettings = t(); h_.d_plotstylename = t(); h_.d_scalelist = t();
    h_.d_tablestyle = t(); h_.d_visualstyle = t(); h_.placeholder = t(); h_.layout_model = t();
    h_.layout_paper = t(); h_.mat_byblock = t(); h_.mat_bylayer = t(); h_.mat_global = t();
    h_.mlinestyle = t();
    if (weights_as_xdata()) h_.appid_own = t();

    // One picture block per dimension.
    dim_index_.resize(dwg_.blocks.size());
    for (std::size_t b = 0; b < dwg_.blocks.size(); ++b) {
        const EntityList& l = dwg_.blocks[b].entities;
        bool any = false;
        for (const Record& r : l.records)
            if (r.alive && (r.kind == Kind::DimAligned || r.kind == Kind::DimRotated)) any = true;
        // A block without dimensions keeps an empty index list, which the callers of entity() test
        // for before they look into it.
        if (!any) continue;
        // One place per record, dead ones included, so that a record's index fits. -1 means it has
        // no picture.
        dim_index_[b].assign(l.records.size(), -1);
        for (std::size_t i = 0; i < l.records.size(); ++i) {
            const Record& r = l.records[i];
            if (!r.alive || (r.kind != Kind::DimAligned && r.kind != Kind::DimRotated)) continue;
            DimRef ref;
            ref.block = int(b);
            ref.record = std::uint32_t(i);
            ref.block_record = t();
            ref.begin = t();
            ref.end = t();
            ref.first_part = h_.next;
            // All six are set aside even if an extension line is not drawn. With next at 100 the
            // parts get 100 to 105, and the next object starts at 106. dimension_block() must
            // count in this same order.
            h_.next += 6;   // dimension line, two extension lines, two arrows, text
            // Numbered from *D1 across all blocks. Our reader skips blocks whose names start with
            // *D, so the pictures do not come back as blocks.
            ref.name = QStringLiteral("*D%1").arg(dims_.size() + 1);
            // Set before the push_back, while the size is still the index the new entry will get.
            dim_index_[b][i] = std::int32_t(dims_.size());
            dims_.push_back(ref);
        }
    }
    ext_ = extents(dwg_, Drawing::kModel);

    auto encode = [](auto const& list, std::vector<std::string>& out) {
        out.reserve(list.size());
        for (const auto& item : list) out.push_back(GroupWriter::encoded(item.name));
    };
    encode(dwg_.layers, names_.layers);
    encode(dwg_.text_styles, names_.text_styles);
    encode(dwg_.dim_styles, names_.dim_styles);
    encode(dwg_.blocks, names_.blocks);
    for (const Layer& l : dwg_.layers) {
        // A layer that names an unknown linetype gets Continuous; otherwise the name is written in
        // the spelling of the linetype table.
        const int lt = dwg_.find_linetype(l.linetype);
        names_.layer_linetypes.push_back(
            GroupWriter::encoded(lt >= 0 ? dwg_.linetypes[std::size_t(lt)].name : QStringLiteral("Continuous")));
    }
    // Some readers (LibreCAD) measure every dimension with the header's current settings and
    // none of its own style's. A dimension whose style words its value otherwise (another linear
    // factor, other decimals) carries its value as its text, so that those readers too show what
    // its style gives; the others keep measuring themselves when a user edits them.
    const DimStyle& current = dwg_.dim_styles[std::size_t(dwg_.active_dim_style)];
    for (const DimStyle& st : dwg_.dim_styles) {
        // An unknown text style becomes style 0, so that the index can be used without a further
        // test.
        const int ts = dwg_.find_text_style(st.text_style);
        names_.dim_text_styles.push_back(ts < 0 ? 0 : ts);
        // These three settings decide the wording; sizes such as the arrow length do not. With a
        // single style every dimension is left to measure itself.
        names_.dim_value_as_current.push_back(st.linear_factor == current.linear_factor
                                              && st.decimals == current.decimals
                                              && st.zero_suppress == current.zero_suppress);
    }
}

void Writer::header()
{
    auto var = [&](const char* name) { w_.text(9, name); };
    // Our reader takes this as its sign for UTF-8, since AC1024 sorts above AC1021. The version
    // and the encoding of the strings therefore have to change together.
    var("$ACADVER"); w_.text(1, "AC1024");
    var("$ACADMAINTVER"); w_.integer(70, 6);
    var("$DWGCODEPAGE"); w_.text(3, "ANSI_936");
    var("$INSBASE"); w_.point(10, {0, 0, 0});
    // An empty model has no valid extents, and zeros are written in their place.
    Vec3 mn = ext_.valid() ? ext_.min : Vec3{0, 0, 0}, mx = ext_.valid() ? ext_.max : Vec3{0, 0, 0};
    var("$EXTMIN"); w_.point(10, mn);
    var("$EXTMAX"); w_.point(10, mx);
    var("$LIMMIN"); w_.point2(10, dwg_.limits_min[0], dwg_.limits_min[1]);
    var("$LIMMAX"); w_.point2(10, dwg_.limits_max[0], dwg_.limits_max[1]);
    var("$LTSCALE"); w_.real(40, 1.0);
    var("$TEXTSTYLE"); w_.text(7, dwg_.text_styles[std::size_t(dwg_.active_text_style)].name);
    // Layer, linetype and colour for what a user draws next; colour 256 means by layer.
    var("$CLAYER"); w_.text(8, "0");
    var("$CELTYPE"); w_.text(6, "ByLayer");
    var("$CECOLOR"); w_.integer(62, 256);
    // The current dimension settings are those of the current style, as a CAD program saves
    // them; readers that take them for every dimension then show full-size values.
    const std::size_t current = std::size_t(dwg_.active_dim_style);
    var("$DIMSTYLE"); w_.text(2, dwg_.dim_styles[current].name);
    // The header code decides the type: the arrow size goes out as a real under 40, the number of
    // decimals as an integer under 70.
    for (const DimVar& v : dim_vars(dwg_.dim_styles[current])) {
        var(v.name);
        if (v.header_code == 40) w_.real(40, v.value);
        else w_.integer(70, static_cast<long long>(v.value));
    }
    var("$DIMTXSTY"); w_.text(7, names_.text_styles[std::size_t(names_.dim_text_styles[current])]);
    var("$LUNITS"); w_.integer(70, 2);
    var("$LUPREC"); w_.integer(70, 4);
    // Must lie above every handle in the file, or a program that adds objects would give out one
    // twice. This is why plan() takes all of them before the header is written.
    var("$HANDSEED"); w_.handle(5, h_.next);
    var("$TILEMODE"); w_.integer(70, 1);
    var("$PSLTSCALE"); w_.integer(70, 1);
    var("$MEASUREMENT"); w_.integer(70, 1);
    var("$LWDISPLAY"); w_.integer(290, 0);
    var("$INSUNITS"); w_.integer(70, dwg_.insunits);
}

void Writer::classes()
{
    struct C { const char* dxf; const char* cpp; const char* app; int flags; };
    // objects() writes four of these types: ACDBDICTIONARYWDFLT, MATERIAL, LAYOUT and
    // ACDBPLACEHOLDER. The entry ties the name used there to its class.
    static const C list[] = {
        {"ACDBDICTIONARYWDFLT", "AcDbDictionaryWithDefault", "ObjectDBX Classes", 0},
        {"MATERIAL", "AcDbMaterial", "ObjectDBX Classes", 1153},
        {"MLEADERSTYLE", "AcDbMLeaderStyle", "ACDB_MLEADERSTYLE_CLASS", 4095},
        {"LAYOUT", "AcDbLayout", "ObjectDBX Classes", 0},
        {"ACDBPLACEHOLDER", "AcDbPlaceHolder", "ObjectDBX Classes", 0},
    };
    for (const C& c : list) {
        w_.text(0, "CLASS");
        w_.text(1, c.dxf);
        w_.text(2, c.cpp);
        w_.text(3, c.app);
        w_.integer(90, c.flags);
        w_.integer(91, 0);
        w_.integer(280, 0);
        w_.integer(281, 0);
    }
}

// Opens a table. The caller has to write the number of records given as count and close the table
// with ENDTAB.
void Writer::table_head(const char* name, std::uint64_t h, int count)
{
    w_.text(0, "TABLE");
    w_.text(2, name);
    w_.handle(5, h);
    w_.text(330, "0");
    w_.text(100, "AcDbSymbolTable");
    w_.integer(70, count);
}

void Writer::tables()
{
    // VPORT: the active viewport shows the saved view, else the extents.
    table_head("VPORT", h_.t_vport, 1);
    {
        Extents v = dwg_.view.valid() ? dwg_.view : ext_;
        // Shown when there is neither a saved view nor anything drawn. 297 times 1.414 is about
        // 420, the sheet size that layout() writes.
        double cx = 0, cy = 0, height = 297, aspect = 1.414;
        if (v.valid()) {
            cx = (v.min[0] + v.max[0]) / 2;
            cy = (v.min[1] + v.max[1]) / 2;
            // The lower bound keeps a single point or a straight line from giving a view without
            // height.
            double wdt = std::max(v.max[0] - v.min[0], 1e-6), hgt = std::max(v.max[1] - v.min[1], 1e-6);
            // Only the height is stored, so a wide view needs enough of it for its width to fit.
            // 1414 by 500 gives max(500, 1000) * 1.05 = 1050, with the 5 percent as margin.
            height = std::max(hgt, wdt / aspect) * 1.05;
        }
        w_.text(0, "VPORT");
        w_.handle(5, h_.vport_active);
        w_.handle(330, h_.t_vport);
        w_.text(100, "AcDbSymbolTableRecord");
        w_.text(100, "AcDbViewportTableRecord");
        w_.text(2, "*Active");
        w_.integer(70, 0);
        w_.point2(10, 0, 0);
        w_.point2(11, 1, 1);
        w_.point2(12, cx, cy);
        w_.point2(13, 0, 0);
        w_.point2(14, 0.5, 0.5);
        w_.point2(15, 0.5, 0.5);
        w_.point(16, {0, 0, 1});
        w_.point(17, {0, 0, 0});
        w_.real(40, height);
        w_.real(41, aspect);
        w_.real(42, 50);
        w_.real(43, 0);
        w_.real(44, 0);
        w_.real(50, 0);
        w_.real(51, 0);
        w_.integer(71, 0);
        w_.integer(72, 1000);
        w_.integer(73, 1);
        w_.integer(74, 3);
        w_.integer(75, 0);
        w_.integer(76, 0);
        w_.integer(77, 0);
        w_.integer(78, 0);
        w_.integer(281, 0);
        w_.integer(65, 1);
        w_.real(146, 0);
    }
    w_.text(0, "ENDTAB");

    table_head("LTYPE", h_.t_ltype, int(dwg_.linetypes.size()));
    for (std::size_t i = 0; i < dwg_.linetypes.size(); ++i) {
        const Linetype& lt = dwg_.linetypes[i];
        w_.text(0, "LTYPE");
        w_.handle(5, h_.ltypes[i]);
        w_.handle(330, h_.t_ltype);
        w_.text(100, "AcDbSymbolTableRecord");
        w_.text(100, "AcDbLinetypeTableRecord");
        w_.text(2, lt.name);
        w_.integer(70, 0);
        w_.text(3, lt.description);
        w_.integer(72, 65);
        // Announces how many groups 49 follow, so it has to agree with the loop below.
        w_.integer(73, int(lt.pattern.size()));
        double total = 0;
        // Gaps are negative, and the full length of the pattern needs their size: 12 and -3 add up
        // to 15.
        for (double d : lt.pattern) total += std::abs(d);
        w_.real(40, total);
        for (double d : lt.pattern) {
            w_.real(49, d);
            w_.integer(74, 0);
        }
    }
    w_.text(0, "ENDTAB");

    table_head("LAYER", h_.t_layer, int(dwg_.layers.size()));
    for (std::size_t i = 0; i < dwg_.layers.size(); ++i) {
        const Layer& l = dwg_.layers[i];
        w_.text(0, "LAYER");
        w_.handle(5, h_.layers[i]);
        w_.handle(330, h_.t_layer);
        w_.text(100, "AcDbSymbolTableRecord");
        w_.text(100, "AcDbLayerTableRecord");
        w_.text(2, l.name);
        w_.integer(70, l.frozen ? 1 : 0);
        // The sign says whether the layer is on: colour 7 goes out as -7 when it is off. abs()
        // makes sure that only the off flag sets the sign.
        w_.integer(62, l.off ? -std::abs(l.color) : std::abs(l.color));
        w_.text(6, names_.layer_linetypes[i]);
        // Written only for layers that do not plot; without the group a layer plots.
        if (!l.plot) w_.integer(290, 0);
        const bool own_weight = h_.appid_own && l.lineweight >= 0;
        // -3 stands for the default weight. In a unitless drawing a weight of 25 goes out as -3
        // here and as 25 in the extended data below, from where our reader puts it back.
        w_.integer(370, own_weight ? -3 : l.lineweight);
        // Points at the placeholder object that the plot style dictionary in objects() lists as
        // Normal.
        w_.handle(390, h_.placeholder);
        w_.handle(347, h_.mat_global);
        if (own_weight) {
            // 1001 names the application that the following data belongs to, so it must come
            // before the value. The same name is registered in the APPID table.
            w_.text(1001, kOwnApp);
            w_.integer(1070, l.lineweight);
        }
    }
    w_.text(0, "ENDTAB");

    table_head("STYLE", h_.t_style, int(dwg_.text_styles.size()));
    for (std::size_t i = 0; i < dwg_.text_styles.size(); ++i) {
        const TextStyle& s = dwg_.text_styles[i];
        w_.text(0, "STYLE");
        w_.handle(5, h_.styles[i]);
        w_.handle(330, h_.t_style);
        w_.text(100, "AcDbSymbolTableRecord");
        w_.text(100, "AcDbTextStyleTableRecord");
        w_.text(2, s.name);
        w_.integer(70, 0);
        w_.real(40, s.height);
        w_.real(41, s.width_factor);
        w_.real(50, 0);
        w_.integer(71, 0);
        // The last height used. A style height of 0 leaves the height open, so a usable value is
        // needed here.
        w_.real(42, s.height > 0 ? s.height : 2.5);
        w_.text(3, s.font);
        w_.text(4, s.bigfont);
        if (!s.family.isEmpty()) {
            // The font family travels as extended data of ACAD; our reader finds it again by its
            // group 1000.
            w_.text(1001, "ACAD");
            w_.text(1000, s.family);
            w_.integer(1071, 0);
        }
    }
    w_.text(0, "ENDTAB");

    table_head("VIEW", h_.t_view, 0);
    w_.text(0, "ENDTAB");
    table_head("UCS", h_.t_ucs, 0);
    w_.text(0, "ENDTAB");

    // The count has to follow the same condition as the second record below.
    table_head("APPID", h_.t_appid, h_.appid_own ? 2 : 1);
    auto appid = [&](std::uint64_t handle, const char* name) {
        w_.text(0, "APPID");
        w_.handle(5, handle);
        w_.handle(330, h_.t_appid);
        w_.text(100, "AcDbSymbolTableRecord");
        w_.text(100, "AcDbRegAppTableRecord");
        w_.text(2, name);
        w_.integer(70, 0);
    };
    // Registered because the text styles put their font family under this name.
    appid(h_.appid_acad, "ACAD");
    if (h_.appid_own) appid(h_.appid_own, kOwnApp);
    w_.text(0, "ENDTAB");

    table_head("DIMSTYLE", h_.t_dimstyle, int(dwg_.dim_styles.size()));
    w_.text(100, "AcDbDimStyleTable");
    for (std::size_t i = 0; i < dwg_.dim_styles.size(); ++i) {
        const DimStyle& s = dwg_.dim_styles[i];
        w_.text(0, "DIMSTYLE");
        // Records of this table carry their handle under 105 instead of 5.
        w_.handle(105, h_.dimstyles[i]);
        w_.handle(330, h_.t_dimstyle);
        w_.text(100, "AcDbSymbolTableRecord");
        w_.text(100, "AcDbDimStyleTableRecord");
        w_.text(2, s.name);
        w_.integer(70, 0);
        for (const DimVar& v : dim_vars(s)) {
            if (v.header_code == 40) w_.real(v.record_code, v.value);
            else w_.integer(v.record_code, static_cast<long long>(v.value));
        }
        // Points at the text style by handle, while the header names it in $DIMTXSTY.
        w_.handle(340, h_.styles[std::size_t(names_.dim_text_styles[i])]);
    }
    w_.text(0, "ENDTAB");

    // The pictures of the dimensions are blocks as well, so they need records and count here.
    table_head("BLOCK_RECORD", h_.t_block_record, int(dwg_.blocks.size() + dims_.size()));
    auto record = [&](std::uint64_t h, const QString& name, std::uint64_t layout) {
        w_.text(0, "BLOCK_RECORD");
        w_.handle(5, h);
        w_.handle(330, h_.t_block_record);
        w_.text(100, "AcDbSymbolTableRecord");
        w_.text(100, "AcDbBlockTableRecord");
        w_.text(2, name);
        w_.handle(340, layout);
        w_.integer(70, 0);
        w_.integer(280, 1);
        w_.integer(281, 0);
    };
    // The first two blocks are the model and the paper. Their records point at the LAYOUT objects,
    // which in turn point back at the records; other blocks get 0.
    for (std::size_t i = 0; i < dwg_.blocks.size(); ++i)
        record(h_.block_record[i], dwg_.blocks[i].name,
               i == 0 ? h_.layout_model : (i == 1 ? h_.layout_paper : 0));
    for (const DimRef& d : dims_) record(d.block_record, d.name, 0);
    w_.text(0, "ENDTAB");
}

void Writer::blocks()
{
    auto begin = [&](std::uint64_t h, std::uint64_t owner, const QString& name, int flags, const Vec3& base) {
        w_.text(0, "BLOCK");
        w_.handle(5, h);
        w_.handle(330, owner);
        w_.text(100, "AcDbEntity");
        w_.text(8, "0");
        w_.text(100, "AcDbBlockBegin");
        w_.text(2, name);
        w_.integer(70, flags);
        w_.point(10, base);
        w_.text(3, name);
        w_.text(1, "");
    };
    auto end = [&](std::uint64_t h, std::uint64_t owner) {
        w_.text(0, "ENDBLK");
        w_.handle(5, h);
        w_.handle(330, owner);
        w_.text(100, "AcDbEntity");
        w_.text(8, "0");
        w_.text(100, "AcDbBlockEnd");
    };
    for (std::size_t i = 0; i < dwg_.blocks.size(); ++i) {
        const Block& b = dwg_.blocks[i];
        begin(h_.block_begin[i], h_.block_record[i], b.name, 0, b.base);
        // The model's entities go to the ENTITIES section, so its block is written here as an
        // empty shell, and so is the paper's.
        if (i != std::size_t(Drawing::kModel) && i != std::size_t(Drawing::kPaper)) {
            const EntityList& l = b.entities;
            for (std::size_t k = 0; k < l.records.size(); ++k) {
                const Record& r = l.records[k];
                // Dead records are still in the list and must not be written. dim_index_ counts
                // them too, so k fits both lists.
                if (!r.alive) continue;
                // The empty list has to be tested first, as a block without dimensions has no
                // places to look into.
                const DimRef* d = dim_index_[i].empty() || dim_index_[i][k] < 0 ? nullptr : &dims_[std::size_t(dim_index_[i][k])];
                entity(r, l, h_.block_record[i], d);
            }
        }
        end(h_.block_end[i], h_.block_record[i]);
    }
    for (const DimRef& d : dims_) {
        // Flag 1 marks the block as anonymous, made by a program and not by a user.
        begin(d.begin, d.block_record, d.name, 1, {0, 0, 0});
        dimension_block(d);
        end(d.end, d.block_record);
    }
}

void Writer::entities()
{
    const std::size_t m = std::size_t(Drawing::kModel);
    const EntityList& l = dwg_.blocks[m].entities;
    for (std::size_t k = 0; k < l.records.size(); ++k) {
        const Record& r = l.records[k];
        if (!r.alive) continue;
        const DimRef* d = dim_index_[m].empty() || dim_index_[m][k] < 0 ? nullptr : &dims_[std::size_t(dim_index_[m][k])];
        // The owner is the model's block record, although the entities stand outside its BLOCK.
        entity(r, l, h_.block_record[m], d);
    }
}

// Writes the groups that all entities share. The caller goes on with the marker of the entity's
// own class and its values.
void Writer::entity_head(const char* type, std::uint64_t h, std::uint64_t owner, int layer, int color)
{
    w_.text(0, type);
    w_.handle(5, h);
    w_.handle(330, owner);
    w_.text(100, "AcDbEntity");
    w_.text(8, names_.layers[std::size_t(layer)]);
    // A missing colour means by layer, and our reader then fills in 256 again.
    if (color != 256) w_.integer(62, color);
}

// r.slot indexes the list of the record's own kind, so r and l must come from the same block. dim
// is used for dimensions only and is null for other records.
void Writer::entity(const Record& r, const EntityList& l, std::uint64_t owner, const DimRef* dim)
{
    switch (r.kind) {
    case Kind::Line: {
        const LineData& d = l.lines[r.slot];
        entity_head("LINE", r.handle, owner, r.layer, r.color);
        w_.text(100, "AcDbLine");
        w_.point(10, d.a);
        w_.point(11, d.b);
        break;
    }
    case Kind::Circle: {
        const CircleData& d = l.circles[r.slot];
        entity_head("CIRCLE", r.handle, owner, r.layer, r.color);
        w_.text(100, "AcDbCircle");
        w_.point(10, d.c);
        w_.real(40, d.r);
        break;
    }
    case Kind::Arc: {
        const ArcData& d = l.arcs[r.slot];
        entity_head("ARC", r.handle, owner, r.layer, r.color);
        // An arc is written as a circle with a range: centre and radius belong to the circle part,
        // the two angles to the part after the second marker.
        w_.text(100, "AcDbCircle");
        w_.point(10, d.c);
        w_.real(40, d.r);
        w_.text(100, "AcDbArc");
        w_.real(50, degrees(d.a0));
        w_.real(51, degrees(d.a1));
        break;
    }
    case Kind::Ellipse: {
        const EllipseData& d = l.ellipses[r.slot];
        entity_head("ELLIPSE", r.handle, owner, r.layer, r.color);
        w_.text(100, "AcDbEllipse");
        w_.point(10, d.c);
        w_.point(11, d.major);
        w_.real(40, d.ratio);
        // Parameters stay in radians, unlike the angles of an arc.
        w_.real(41, d.t0);
        w_.real(42, d.t1);
        break;
    }
    case Kind::Polyline: {
        const PolylineData& d = l.polylines[r.slot];
        entity_head("LWPOLYLINE", r.handle, owner, r.layer, r.color);
        w_.text(100, "AcDbPolyline");
        // x and y alternate, so 6 numbers are 3 vertices. The count has to agree with the points
        // written below.
        w_.integer(90, int(d.xy.size() / 2));
        w_.integer(70, d.closed ? 1 : 0);
        if (d.elevation != 0) w_.real(38, d.elevation);
        for (std::size_t i = 0; i + 1 < d.xy.size(); i += 2) w_.point2(10, d.xy[i], d.xy[i + 1]);
        break;
    }
    case Kind::Text: {
        const TextData& d = l.texts[r.slot];
        entity_head("TEXT", r.handle, owner, r.layer, r.color);
        w_.text(100, "AcDbText");
        w_.point(10, d.p);
        w_.real(40, d.height);
        w_.content(1, d.text);
        if (d.rotation != 0) w_.real(50, degrees(d.rotation));
        if (d.width_factor != 1) w_.real(41, d.width_factor);
        w_.text(7, names_.text_styles[std::size_t(d.style)]);
        if (d.halign) w_.integer(72, d.halign);
        // Once either alignment is set, readers place the text by this second point and no longer
        // by group 10.
        if (d.halign || d.valign) w_.point(11, d.align);
        // The marker comes twice because the vertical alignment belongs to a second part of the
        // entity.
        w_.text(100, "AcDbText");
        if (d.valign) w_.integer(73, d.valign);
        break;
    }
    case Kind::MText: {
        const MTextData& d = l.mtexts[r.slot];
        entity_head("MTEXT", r.handle, owner, r.layer, r.color);
        w_.text(100, "AcDbMText");
        w_.point(10, d.p);
        w_.real(40, d.height);
        w_.real(41, d.width);
        w_.integer(71, d.attachment);
        w_.integer(72, 1);
        // Escaped before it is cut, so that the limit applies to what is really written. Our
        // reader joins the pieces before it looks for codes.
        QString s = mtext_escape(d.text);
        // Long contents go in pieces of 250 characters, the last under code 1.
        while (s.size() > 250) {
            qsizetype cut = 250;
            // Moves the cut back by one if it would split a surrogate pair, whose halves mean
            // nothing on their own.
            if (s[cut - 1].isHighSurrogate()) --cut;
            w_.content(3, s.left(cut));
            s.remove(0, cut);
        }
        // Reached with 0 to 250 characters left, so group 1 is there even for an empty text. 600
        // plain characters give two groups 3 and a last piece of 100.
        w_.content(1, s);
        w_.text(7, names_.text_styles[std::size_t(d.style)]);
        if (d.rotation != 0) w_.real(50, degrees(d.rotation));
        break;
    }
    case Kind::DimAligned:
    case Kind::DimRotated: {
        const DimData& d = l.dims[r.slot];
        const bool aligned = r.kind == Kind::DimAligned;
        // The entity and its block both take their geometry from this function, so the two agree.
        const DimPicture pic = dimension_picture(dwg_, d, aligned);
        entity_head("DIMENSION", r.handle, owner, r.layer, r.color);
        w_.text(100, "AcDbDimension");
        w_.integer(280, 0);
        // Ties the entity to its picture block, which blocks() writes under the same name.
        w_.text(2, dim ? dim->name : QString());
        w_.point(10, pic.line2);
        w_.point(11, pic.text_mid);
        // The low bits are the type, the rest are flags: 32 says that the block serves this
        // dimension alone, 128 that the text was placed by hand. An aligned dimension gives 161.
        w_.integer(70, (aligned ? 1 : 0) | 32 | 128);
        // Attachment 5 is the middle centre, which fits text_mid in group 11.
        w_.integer(71, 5);
        w_.real(42, dimension_length(d, aligned));
        // An empty text asks the reading program to show the value it measures.
        if (names_.dim_value_as_current[std::size_t(d.style)]) w_.text(1, "");
        else w_.text(1, pic.text);
        w_.text(3, names_.dim_styles[std::size_t(d.style)]);
        w_.text(100, "AcDbAlignedDimension");
        w_.point(13, d.ext1);
        w_.point(14, d.ext2);
        // Readers measure along this angle, aligned dimensions included.
        w_.real(50, aligned ? degrees(std::atan2(d.ext2[1] - d.ext1[1], d.ext2[0] - d.ext1[0])) : degrees(d.rotation));
        // A rotated dimension is an aligned one with this further marker, so both kinds share the
        // groups above.
        if (!aligned) w_.text(100, "AcDbRotatedDimension");
        break;
    }
    case Kind::Insert: {
        const InsertData& d = l.inserts[r.slot];
        entity_head("INSERT", r.handle, owner, r.layer, r.color);
        w_.text(100, "AcDbBlockReference");
        // Needs a bound reference: the -1 a new INSERT starts with in the reader must have been
        // replaced or its record removed.
        w_.text(2, names_.blocks[std::size_t(d.block)]);
        w_.point(10, d.p);
        // Scales of 1 and an angle of 0 are what our reader assumes when the groups are missing,
        // so they are left out.
        if (d.sx != 1) w_.real(41, d.sx);
        if (d.sy != 1) w_.real(42, d.sy);
        if (d.sz != 1) w_.real(43, d.sz);
        if (d.rotation != 0) w_.real(50, degrees(d.rotation));
        break;
    }
    }
}

void Writer::dimension_block(const DimRef& ref)
{
    const Record& r = dwg_.blocks[std::size_t(ref.block)].entities.records[ref.record];
    const DimData& d = dwg_.blocks[std::size_t(ref.block)].entities.dims[r.slot];
    const DimPicture pic = dimension_picture(dwg_, d, r.kind == Kind::DimAligned);
    const DimStyle& st = dwg_.dim_styles[std::size_t(d.style)];
    // Counts through the six handles that plan() set aside, without touching the shared counter.
    std::uint64_t h = ref.first_part;
    // Anything outside 1 to 255 becomes 0, colour by block, so that the part takes the colour of
    // the dimension that shows it.
    auto color = [](int c) { return c > 0 && c < 256 ? c : 0; };
    auto line = [&](const Vec3& a, const Vec3& b, int c) {
        // On layer 0 the parts of a block follow the layer of the entity that shows the block.
        entity_head("LINE", h++, ref.block_record, 0, color(c));
        w_.text(100, "AcDbLine");
        w_.point(10, a);
        w_.point(11, b);
    };
    line(pic.line1, pic.line2, st.color_line);
    // An extension line that is not drawn still uses up its handle. With the first part at 100 the
    // arrows are always 103 and 104 and the text 105.
    if (pic.ext1) line(pic.ext1a, pic.ext1b, st.color_ext); else ++h;
    if (pic.ext2) line(pic.ext2a, pic.ext2b, st.color_ext); else ++h;
    for (const auto& tri : {pic.arrow1, pic.arrow2}) {
        entity_head("SOLID", h++, ref.block_record, 0, color(st.color_line));
        w_.text(100, "AcDbTrace");
        w_.point(10, tri[0]);
        w_.point(11, tri[1]);
        w_.point(12, tri[2]);
        // A SOLID has four corners; giving the third one twice makes it a triangle.
        w_.point(13, tri[2]);
    }
    entity_head("MTEXT", h++, ref.block_record, 0, color(st.color_text));
    w_.text(100, "AcDbMText");
    w_.point(10, pic.text_mid);
    w_.real(40, pic.text_height);
    w_.integer(71, 5);
    w_.content(1, mtext_escape(pic.text));
    // Goes through the dimension style to its text style, as the dimension itself names none.
    w_.text(7, names_.text_styles[std::size_t(names_.dim_text_styles[std::size_t(d.style)])]);
    if (pic.text_rotation != 0) w_.real(50, degrees(pic.text_rotation));
}

// Writes the entries only. The object behind each handle has to be written separately in the same
// section.
void Writer::dictionary(std::uint64_t h, std::uint64_t owner,
                        std::initializer_list<std::pair<const char*, std::uint64_t>> items)
{
    w_.text(0, "DICTIONARY");
    w_.handle(5, h);
    w_.handle(330, owner);
    w_.text(100, "AcDbDictionary");
    w_.integer(281, 1);
    for (const auto& [name, handle] : items) {
        w_.text(3, name);
        w_.handle(350, handle);
    }
}

// Writes the plot settings and then the layout proper as one object. Only the model takes the
// drawing's own plot settings; the paper sheet gets fixed values.
void Writer::layout(std::uint64_t h, const char* name, int tab, std::uint64_t block_record, bool model)
{
    const PlotSettings& p = dwg_.plot;
    w_.text(0, "LAYOUT");
    w_.handle(5, h);
    w_.handle(330, h_.d_layout);
    w_.text(100, "AcDbPlotSettings");
    w_.text(1, "");
    w_.text(2, model ? p.config_name : QStringLiteral("DWG To PDF.pc3"));
    w_.text(4, "ISO_A3_(420.00_x_297.00_MM)");
    w_.text(6, "");
    w_.real(40, 7.5); w_.real(41, 20); w_.real(42, 7.5); w_.real(43, 20);
    w_.real(44, 420); w_.real(45, 297);
    w_.real(46, 0); w_.real(47, 0); w_.real(48, 0); w_.real(49, 0);
    w_.real(140, 0); w_.real(141, 0); w_.real(142, 1); w_.real(143, 1);
    // The flags add up: a centred model with lineweights gives 1024 + 4 + 128 = 1156.
    int flags = model ? 1024 : 0;
    if (model && p.center) flags |= 4;
    if (model && p.with_lineweights) flags |= 128;
    w_.integer(70, flags);
    w_.integer(72, 1);
    w_.integer(73, model ? p.rotation : 0);
    w_.integer(74, model ? p.type : 5);
    w_.text(7, model ? p.style_sheet : QString());
    w_.integer(75, 16);
    w_.integer(76, 0);
    w_.integer(77, 2);
    w_.integer(78, 300);
    w_.real(147, 1); w_.real(148, 0); w_.real(149, 0);
    // From here on codes such as 1, 70 and 76 come a second time with other meanings. Only this
    // marker tells them apart, so groups must not move across it.
    w_.text(100, "AcDbLayout");
    w_.text(1, name);
    w_.integer(70, 1);
    w_.integer(71, tab);
    w_.point2(10, 0, 0);
    w_.point2(11, 420, 297);
    w_.point(12, {0, 0, 0});
    // The minimum lies above the maximum, which marks the extents as empty.
    w_.point(14, {1e20, 1e20, 1e20});
    w_.point(15, {-1e20, -1e20, -1e20});
    w_.real(146, 0);
    w_.point(13, {0, 0, 0});
    w_.point(16, {1, 0, 0});
    w_.point(17, {0, 1, 0});
    w_.integer(76, 1);
    // The second 330 of the object: the first names its owner, this one the block record the
    // layout shows.
    w_.handle(330, block_record);
}

void Writer::material(std::uint64_t h, const char* name)
{
    w_.text(0, "MATERIAL");
    w_.handle(5, h);
    // The braces enclose the reactor list. The 330 inside belongs to that list, while the one
    // after it names the owner.
    w_.text(102, "{ACAD_REACTORS");
    w_.handle(330, h_.d_material);
    w_.text(102, "}");
    w_.handle(330, h_.d_material);
    w_.text(100, "AcDbMaterial");
    w_.text(1, name);
    // The default material settings, as AutoCAD writes them.
    static const std::pair<int, const char*> defaults[] = {
        {2, ""}, {70, "0"}, {40, "1.0"}, {71, "1"}, {41, "1.0"}, {91, "-1023410177"},
        {42, "1.0"}, {72, "1"}, {3, ""}, {73, "1"}, {74, "1"}, {75, "1"},
        {44, "0.5"}, {73, "0"}, {45, "1.0"}, {46, "1.0"}, {77, "1"}, {4, ""},
        {78, "1"}, {79, "1"}, {170, "1"}, {48, "1.0"}, {171, "1"}, {6, ""},
        {172, "1"}, {173, "1"}, {174, "1"}, {140, "1.0"}, {141, "1.0"}, {175, "1"},
        {7, ""}, {176, "1"}, {177, "1"}, {178, "1"}, {143, "1.0"}, {179, "1"},
        {8, ""}, {270, "1"}, {271, "1"}, {272, "1"}, {145, "1.0"}, {146, "1.0"},
        {273, "1"}, {9, ""}, {274, "1"}, {275, "1"}, {276, "1"}, {42, "1.0"},
        {72, "1"}, {3, ""}, {73, "1"}, {74, "1"}, {75, "1"}, {94, "63"},
    };
    // Codes such as 42, 72 and 73 occur more than once and get their meaning from their place, so
    // the order of the list is part of the data.
    for (const auto& [code, value] : defaults) w_.text(code, value);
}

void Writer::objects()
{
    // The root dictionary must be the first object of the section. It has no owner, hence the 0,
    // and the other dictionaries are reached through it.
    dictionary(h_.root, 0, {{"ACAD_COLOR", h_.d_color}, {"ACAD_GROUP", h_.d_group},
                            {"ACAD_LAYOUT", h_.d_layout}, {"ACAD_MATERIAL", h_.d_material},
                            {"ACAD_MLINESTYLE", h_.d_mlinestyle}, {"ACAD_PLOTSETTINGS", h_.d_plotsettings},
                            {"ACAD_PLOTSTYLENAME", h_.d_plotstylename}, {"ACAD_SCALELIST", h_.d_scalelist},
                            {"ACAD_TABLESTYLE", h_.d_tablestyle}, {"ACAD_VISUALSTYLE", h_.d_visualstyle}});
    dictionary(h_.d_color, h_.root, {});
    dictionary(h_.d_group, h_.root, {});
    dictionary(h_.d_layout, h_.root, {{"Model", h_.layout_model}, {"Layout1", h_.layout_paper}});
    dictionary(h_.d_material, h_.root, {{"ByBlock", h_.mat_byblock}, {"ByLayer", h_.mat_bylayer}, {"Global", h_.mat_global}});
    dictionary(h_.d_mlinestyle, h_.root, {{"Standard", h_.mlinestyle}});
    dictionary(h_.d_plotsettings, h_.root, {});
    // Written out by hand because it has a default entry in group 340, which dictionary() does not
    // provide for.
    w_.text(0, "ACDBDICTIONARYWDFLT");
    w_.handle(5, h_.d_plotstylename);
    w_.handle(330, h_.root);
    w_.text(100, "AcDbDictionary");
    w_.integer(281, 1);
    w_.text(3, "Normal");
    w_.handle(350, h_.placeholder);
    w_.text(100, "AcDbDictionaryWithDefault");
    w_.handle(340, h_.placeholder);
    // The object behind the entry Normal, which the layer records point at as well.
    w_.text(0, "ACDBPLACEHOLDER");
    w_.handle(5, h_.placeholder);
    w_.handle(330, h_.d_plotstylename);
    dictionary(h_.d_scalelist, h_.root, {});
    dictionary(h_.d_tablestyle, h_.root, {});
    dictionary(h_.d_visualstyle, h_.root, {});
    // Names and handles have to match the entries of the layout dictionary above; the tab numbers
    // set the order, with the model first.
    layout(h_.layout_model, "Model", 0, h_.block_record[std::size_t(Drawing::kModel)], true);
    layout(h_.layout_paper, "Layout1", 1, h_.block_record[std::size_t(Drawing::kPaper)], false);
    material(h_.mat_byblock, "ByBlock");
    material(h_.mat_bylayer, "ByLayer");
    material(h_.mat_global, "Global");
    w_.text(0, "MLINESTYLE");
    w_.handle(5, h_.mlinestyle);
    w_.text(102, "{ACAD_REACTORS");
    w_.handle(330, h_.d_mlinestyle);
    w_.text(102, "}");
    w_.handle(330, h_.d_mlinestyle);
    w_.text(100, "AcDbMlineStyle");
    w_.text(2, "Standard");
    w_.integer(70, 0);
    w_.text(3, "");
    w_.integer(62, 256);
    w_.real(51, 90);
    w_.real(52, 90);
    // Two elements follow, each made of a 49, a 62 and a 6: lines at offsets 0.5 and -0.5. The
    // count has to change with them.
    w_.integer(71, 2);
    w_.real(49, 0.5);
    w_.integer(62, 256);
    w_.text(6, "BYLAYER");
    w_.real(49, -0.5);
    w_.integer(62, 256);
    w_.text(6, "BYLAYER");
}

} // namespace

void write_dxf(const Drawing& dwg, QIODevice& out)
{
    Writer(dwg, out).run();
}

void save_dxf(const Drawing& dwg, const QString& path)
{
    try {
        // The callback receives the device to fill and refers to the caller's drawing, so it must
        // not be kept beyond this call.
        core::save_file(path, [&dwg](QIODevice& out) { write_dxf(dwg, out); });
    } catch (const core::SaveError& e) {
        // Only a failed save is translated, with the path added; other exceptions pass through
        // unchanged.
        throw Error(ErrorKind::Save, path, e.what());
    }
}

} // namespace cad::dxf
