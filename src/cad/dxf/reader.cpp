/*
 * Parses the groups of a DXF file into a Drawing. The sections are taken in file order, and their
 * methods all advance one shared group cursor, so a loop that has read one group too far must give
 * it back with unread() before it returns. Layers, styles, blocks and entities go straight into
 * the drawing. References to blocks and dimension styles are only noted on the way and bound at
 * the end, since their targets may come later in the file. Broken structure ends the read through
 * fail(), while entities the model cannot hold are dropped.
 */
#include "cad/dxf/dxf.h"

#include "cad/dxf/groupcodes.h"
#include "cad/error.h"
#include "core/logging.h"

#include <QFile>
#include <QHash>
#include <QFileInfo>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>

namespace cad::dxf {

using namespace model;

namespace {

// Angles in groups 50 and 51 are degrees in the file and radians in the model: 90 becomes about
// 1.5708. Ellipse parameters are radians already and are not multiplied.
constexpr double kRad = 3.14159265358979323846 / 180.0;

// Multi-line text format codes to plain text.
QString mtext_plain(const QString& s)
{
    QString out;
    // No step below emits more characters than it consumes, so this one reservation is enough.
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        QChar c = s[i];
        // Bare braces only group formatting and vanish; literal ones arrive escaped and are kept
        // by the switch.
        if (c == QLatin1Char('{') || c == QLatin1Char('}')) continue;
        // A backslash at the very end has nothing to escape and stays as text.
        if (c != QLatin1Char('\\') || i + 1 >= s.size()) {
            out += c;
            continue;
        }
        // i now stands on the code letter; the cases that take an argument move it on to the
        // closing semicolon.
        QChar n = s[++i];
        switch (n.toLatin1()) {
        case '\\': case '{': case '}': out += n; break;
        case 'P': case 'N': out += QLatin1Char('\n'); break;   // paragraph, column break
        case '~': out += QLatin1Char(' '); break;
        case 'L': case 'l': case 'O': case 'o': case 'K': case 'k': break;
        case 'S': {   // stacked text a^b or a/b: shown inline
            // With \S1#2; the argument is 1#2, which comes out as 1/2. Without a semicolon the
            // rest of the string is taken.
            qsizetype end = s.indexOf(QLatin1Char(';'), i);
            if (end < 0) end = s.size();
            QString part = s.mid(i + 1, end - i - 1);
            part.replace(QLatin1Char('^'), QLatin1Char('/')).replace(QLatin1Char('#'), QLatin1Char('/'));
            out += part;
            // i rests on the semicolon, and the loop's own increment steps past it.
            i = end;
            break;
        }
        case 'A': case 'C': case 'c': case 'F': case 'f': case 'H': case 'h': case 'Q': case 'q':
        case 'T': case 't': case 'W': case 'w': case 'p': {
            // The argument goes with its code: \H2.5;AB gives AB. If the semicolon is missing, the
            // rest of the text is dropped.
            qsizetype end = s.indexOf(QLatin1Char(';'), i);
            i = end < 0 ? s.size() : end;
            break;
        }
        // An unknown code loses its backslash and keeps its letter. Characters outside Latin-1
        // land here too, because toLatin1() turns them into 0.
        default: out += n; break;
        }
    }
    return out;
}

// Caret notation of text contents: "^ " is a caret, "^I", "^J", ... control characters.
QString caret_plain(const QString& s)
{
    if (!s.contains(QLatin1Char('^'))) return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('^') && i + 1 < s.size()) {
            const char16_t n = s[i + 1].unicode();
            if (n == u' ') { out += c; ++i; continue; }
            if (n >= u'@' && n <= u'_') { out += QChar(char16_t(n - 64)); ++i; continue; }
        }
        out += c;
    }
    return out;
}

// Special codes of single-line texts.
QString text_plain(QString s)
{
    s = caret_plain(s);
    if (!s.contains(QLatin1String("%%"))) return s;
    s.replace(QLatin1String("%%c"), QStringLiteral("\u2205"), Qt::CaseInsensitive);
    s.replace(QLatin1String("%%d"), QStringLiteral("\u00B0"), Qt::CaseInsensitive);
    s.replace(QLatin1String("%%p"), QStringLiteral("\u00B1"), Qt::CaseInsensitive);
    // The underline and overline switches are removed, so %%uAB gives AB.
    s.replace(QLatin1String("%%u"), QString(), Qt::CaseInsensitive);
    s.replace(QLatin1String("%%o"), QString(), Qt::CaseInsensitive);
    // Comes after the named codes, which start with the same two signs; 50%%% ends up as 50%.
    s.replace(QLatin1String("%%%"), QStringLiteral("%"));
    return s;
}

// An INSERT still waiting for its target. block is the block that holds the reference, at finds
// its record there, and name is the block it refers to.
struct Pending {
    int block;
    Locator at;
    QString name;
};

// Good for one read: run() uses up the cursor and moves the drawing out. The loops rely on fail()
// not returning, as they have no other way out at the end of the input.
class Reader {
public:
    Reader(const QByteArray& data, const QString& source) : g_(data, source) {}
    Drawing run();

private:
    void header();
    void tables();
    void table(const QString& name);
    void blocks();
    // A block of -1 reads the entities without keeping them.
    void entities(int block, bool until_endblk);
    void entity(int block);
    void skip_object();
    void resolve();

    int layer_index(const QString& name);

    GroupReader g_;
    Drawing dwg_;
    std::vector<Pending> inserts_;
    QHash<QString, int> layers_;   // layer names as entities spell them
    // From the handle of a STYLE record to its name. It is consulted only in resolve(), because a
    // DIMSTYLE may come before the style it points at.
    std::unordered_map<std::uint64_t, QString> style_handles_;
    std::vector<std::pair<int, std::uint64_t>> dimstyle_text_styles_;
    // Kept as names, since the header normally comes before the tables that define these styles.
    QString header_dimstyle_, header_textstyle_;
    std::vector<std::pair<int, std::pair<std::uint32_t, QString>>> dim_refs_;   // block, (slot, style)
};

Drawing Reader::run()
{
    bool any = false;
    while (g_.next()) {
        any = true;
        // Comment groups may stand between sections; otherwise only SECTION or EOF is accepted
        // here.
        if (g_.code() == 999) continue;
        if (g_.is(0, "EOF")) break;
        if (!g_.is(0, "SECTION")) g_.fail(QStringLiteral("expected SECTION"));
        if (!g_.next() || g_.code() != 2) g_.fail(QStringLiteral("a section without a name"));
        std::string name(g_.raw());
        if (name == "HEADER") header();
        else if (name == "TABLES") tables();
        else if (name == "BLOCKS") blocks();
        else if (name == "ENTITIES") entities(Drawing::kModel, false);
        else {
            // Sections not listed above are passed over up to their ENDSEC, and a file cut off
            // inside one is still an error.
            while (true) {
                if (!g_.next()) g_.fail(QStringLiteral("the section \"%1\" has no end").arg(core::quoted(name)));
                if (g_.is(0, "ENDSEC")) break;
            }
        }
    }
    if (!any) g_.fail(QStringLiteral("the file is empty"));
    resolve();
    // A member is not moved implicitly on return; without the move the drawing would be copied.
    return std::move(dwg_);
}

void Reader::header()
{
    // Stays in force until the next group 9, because one variable can have several value groups,
    // such as 10 and 20 for a point.
    QString var;
    while (true) {
        if (!g_.next()) g_.fail(QStringLiteral("the HEADER section has no end"));
        if (g_.is(0, "ENDSEC")) return;
        if (g_.code() == 9) {
            var = g_.text();
            continue;
        }
        if (var == QLatin1String("$ACADVER") && g_.code() == 1) {
            std::string v(g_.raw());
            // A plain text comparison orders these names of equal length: AC1024 is at or above
            // AC1021, AC1018 below it. It is applied at once, since names later in this same
            // section already have to be decoded.
            g_.set_utf8(v >= "AC1021");
        } else if (var == QLatin1String("$DWGCODEPAGE") && g_.code() == 3) {
            g_.set_codepage(g_.text());
        } else if (var == QLatin1String("$DIMSTYLE") && g_.code() == 2) {
            header_dimstyle_ = g_.text();
        } else if (var == QLatin1String("$TEXTSTYLE") && g_.code() == 7) {
            header_textstyle_ = g_.text();
        } else if (var == QLatin1String("$LIMMIN") && (g_.code() == 10 || g_.code() == 20)) {
            dwg_.limits_min[g_.code() == 10 ? 0 : 1] = g_.real();
        } else if (var == QLatin1String("$LIMMAX") && (g_.code() == 10 || g_.code() == 20)) {
            dwg_.limits_max[g_.code() == 10 ? 0 : 1] = g_.real();
        } else if (var == QLatin1String("$INSUNITS") && g_.code() == 70) {
            // 0 .. 24 name a unit; anything else keeps the default.
            if (const long long units = g_.integer(); units >= 0 && units <= 24)
                dwg_.insunits = int(units);
        }
    }
}

void Reader::tables()
{
    while (true) {
        if (!g_.next()) g_.fail(QStringLiteral("the TABLES section has no end"));
        if (g_.is(0, "ENDSEC")) return;
        if (g_.is(0, "TABLE")) {
            if (!g_.next() || g_.code() != 2) g_.fail(QStringLiteral("a table without a name"));
            // table() returns with the cursor on ENDTAB, so the next read gives the following
            // TABLE or the ENDSEC.
            table(g_.text());
        }
    }
}

void Reader::table(const QString& name)
{
    // Skip the table's own groups up to its first record.
    while (true) {
        if (!g_.next()) g_.fail(QStringLiteral("the table \"%1\" has no end").arg(core::quoted(name)));
        if (g_.code() == 0) break;
    }
    // Each turn starts on the group 0 that names the record and ends on the next group 0, another
    // record or ENDTAB, so nothing has to be given back.
    while (!g_.is(0, "ENDTAB")) {
        const std::string type(g_.raw());
        // New for each record, so that a group the record leaves out keeps the default and not the
        // value of the record before.
        Layer layer;
        Linetype lt;
        TextStyle ts;
        DimStyle ds;
        std::uint64_t handle = 0, text_style = 0;
        bool has_text_style = false;
        bool own_xdata = false;   // inside our application's extended data
        // Taken from the first 1070 after our own 1001; a 1001 of another application ends that
        // stretch. Empty means none was found, which a plain number could not say, as 0 is a
        // weight too.
        std::optional<int> own_weight;
        while (true) {
            if (!g_.next()) g_.fail(QStringLiteral("the table \"%1\" has no end").arg(core::quoted(name)));
            const int c = g_.code();
            if (c == 0) break;
            if (type == "LAYER") {
                if (c == 2) layer.name = g_.text();
                else if (c == 62) {
                    long long v = g_.integer();
                    // The sign is the on/off switch: -7 is colour 7 on a layer that is off. The
                    // clamp then turns 0 into 1 and 256 into 255.
                    layer.off = v < 0;
                    layer.color = int(std::clamp<long long>(std::llabs(v), 1, 255));
                } else if (c == 6) layer.linetype = g_.text();
                else if (c == 70) layer.frozen = (g_.integer() & 1) != 0;
                else if (c == 370) layer.lineweight = int(g_.integer());
                else if (c == 290) layer.plot = g_.integer() != 0;
                else if (c == 1001) own_xdata = g_.raw() == kOwnApp;
                else if (c == 1070 && own_xdata && !own_weight) own_weight = int(g_.integer());
            } else if (type == "LTYPE") {
                if (c == 2) lt.name = g_.text();
                else if (c == 3) lt.description = g_.text();
                else if (c == 49) lt.pattern.push_back(g_.real());
            } else if (type == "STYLE") {
                if (c == 2) ts.name = g_.text();
                else if (c == 3) ts.font = g_.text();
                else if (c == 4) ts.bigfont = g_.text();
                else if (c == 40) ts.height = g_.real();
                else if (c == 41) ts.width_factor = g_.real();
                else if (c == 5) handle = g_.hex();
                else if (c == 1000) ts.family = g_.text();
            } else if (type == "DIMSTYLE") {
                // The codes match the record codes in dim_vars() of the writer. Those it writes
                // with fixed values, such as 43 and 141, are not read.
                switch (c) {
                case 2: ds.name = g_.text(); break;
                case 40: ds.scale = g_.real(); break;
                case 41: ds.arrow = g_.real(); break;
                case 42: ds.ext_offset = g_.real(); break;
                case 44: ds.ext_beyond = g_.real(); break;
                case 140: ds.text_height = g_.real(); break;
                case 147: ds.gap = g_.real(); break;
                case 144: ds.linear_factor = g_.real(); break;
                case 271: ds.decimals = int(g_.integer()); break;
                case 78: ds.zero_suppress = int(g_.integer()); break;
                case 77: ds.text_above = int(g_.integer()); break;
                case 176: ds.color_line = int(g_.integer()); break;
                case 177: ds.color_ext = int(g_.integer()); break;
                case 178: ds.color_text = int(g_.integer()); break;
                case 340:
                    // LibreCAD writes the text style's name where the handle belongs.
                    if (std::optional<std::uint64_t> h = g_.handle()) {
                        // Only noted here; resolve() turns the handle into a name.
                        text_style = *h;
                        has_text_style = true;
                    } else {
                        ds.text_style = g_.text();
                    }
                    break;
                default: break;
                }
            }
        }
        // Records without a name are dropped, and so are those of other tables, such as VPORT or
        // APPID.
        if (type == "LAYER" && !layer.name.isEmpty()) {
            // Our own weight wins over group 370, where the writer puts -3 for such a layer.
            if (own_weight) layer.lineweight = *own_weight;
            dwg_.add_layer(layer);
        } else if (type == "LTYPE" && !lt.name.isEmpty()) {
            dwg_.add_linetype(lt);
        } else if (type == "STYLE" && !ts.name.isEmpty()) {
            dwg_.add_text_style(ts);
            if (handle) style_handles_[handle] = ts.name;
        } else if (type == "DIMSTYLE" && !ds.name.isEmpty()) {
            // Negated so that not-a-number, which fails every comparison, becomes 1 just as zero
            // and negative scales do.
            if (!(ds.scale > 0)) ds.scale = 1;
            if (ds.linear_factor == 0) ds.linear_factor = 1;
            int i = dwg_.add_dim_style(ds);
            if (has_text_style) dimstyle_text_styles_.push_back({i, text_style});
        }
    }
}

void Reader::blocks()
{
    while (true) {
        if (!g_.next()) g_.fail(QStringLiteral("the BLOCKS section has no end"));
        if (g_.is(0, "ENDSEC")) return;
        if (!g_.is(0, "BLOCK")) continue;
        QString name;
        // Groups 10, 20 and 30 fill it through code / 10 - 1, so 20 lands in slot 1, the y. A
        // missing one stays 0.
        Vec3 base{0, 0, 0};
        // Only the bit of value 4 is looked at; it marks an external reference.
        int flags = 0;
        while (true) {
            if (!g_.next()) g_.fail(QStringLiteral("a block has no end"));
            if (g_.code() == 0) break;
            if (g_.code() == 2) name = g_.text();
            else if (g_.code() == 70) flags = int(g_.integer());
            else if (g_.code() >= 10 && g_.code() <= 30 && g_.code() % 10 == 0) base[std::size_t(g_.code() / 10 - 1)] = g_.real();
        }
        // The group 0 that ended the loop is the block's first entity or its ENDBLK, and
        // entities() has to see it.
        g_.unread();
        const QString upper = name.toUpper();
        // Layout blocks hold nothing we read here, dimension pictures are drawn anew from the
        // dimensions, and external references are not ours to load.
        bool skip = name.isEmpty() || upper.startsWith(QLatin1String("*MODEL_SPACE"))
                    || upper.startsWith(QLatin1String("*PAPER_SPACE")) || upper.startsWith(QLatin1String("$MODEL_SPACE"))
                    || upper.startsWith(QLatin1String("$PAPER_SPACE")) || upper.startsWith(QLatin1String("*D"))
                    || (flags & 4) != 0;
        // With -1 the contents are still read up to ENDBLK, so the cursor ends up in the same
        // place for skipped and kept blocks.
        int b = skip ? -1 : dwg_.add_block(name, base);
        if (b >= 0) dwg_.blocks[std::size_t(b)].base = base;
        entities(b, true);
    }
}

void Reader::entities(int block, bool until_endblk)
{
    while (true) {
        if (!g_.next()) g_.fail(until_endblk ? QStringLiteral("a block has no ENDBLK") : QStringLiteral("the ENTITIES section has no end"));
        if (g_.code() != 0) continue;
        if (until_endblk && g_.is(0, "ENDBLK")) {
            // ENDBLK has groups of its own, such as a handle and a layer, which must be passed as
            // well.
            skip_object();
            return;
        }
        if (g_.is(0, "ENDSEC")) {
            // blocks() needs the ENDSEC to end its own loop, so it is given back. For the ENTITIES
            // section run() expects it to be consumed.
            if (until_endblk) g_.unread();
            return;
        }
        g_.unread();
        entity(block);
    }
}

// Stops just before the next group 0. At the end of the input it simply returns, and the caller's
// next read reports the missing end.
void Reader::skip_object()
{
    while (g_.next())
        if (g_.code() == 0) {
            g_.unread();
            return;
        }
}

int Reader::layer_index(const QString& name)
{
    // An entity that names no layer goes on the layer at index 0.
    if (name.isEmpty()) return 0;
    // Keyed by the exact spelling, so find_layer() runs once per spelling and not once per entity.
    if (auto it = layers_.constFind(name); it != layers_.cend()) return *it;
    int i = dwg_.find_layer(name);
    // A layer the tables did not define is created with default settings, so that its entities are
    // kept.
    if (i < 0) {
        Layer l;
        l.name = name;
        i = dwg_.add_layer(l);
    }
    layers_.insert(name, i);
    return i;
}

// Expects the entity's group 0 as the next group and stops before a later group 0, whether the
// entity was kept or dropped. Types without a branch below add nothing.
void Reader::entity(int block)
{
    g_.next();
    const std::string type(g_.raw());
    // Gather the entity's groups with their lines, for messages.
    struct Group { int code; std::string value; int line; };
    std::vector<Group> groups;
    while (g_.next()) {
        if (g_.code() == 0) {
            g_.unread();
            break;
        }
        groups.push_back({g_.code(), std::string(g_.raw()), g_.line()});
    }
    // In a skipped block the groups are consumed but not parsed, so a bad number there raises no
    // error.
    if (block < 0) return;

    QString layer_name;
    int color = 256;
    bool paper = false;
    // One value per code, and a repeated code overwrites the earlier value. That is why LWPOLYLINE
    // vertices and MTEXT pieces are collected separately.
    std::map<int, double> real;
    std::map<int, long long> ints;
    std::map<int, std::string> texts;
    std::string long_text;
    std::vector<double> xs, ys;
    // Quoted only for a message: the read of every entity must not pay for it.
    const auto what = [&type] { return core::quoted(type); };
    // The error names the group's own line, as the cursor has already moved past the entity.
    auto as_real = [&](const Group& g) {
        double d = 0;
        if (!GroupReader::parse_real(g.value, d))
            g_.fail_at(g.line, QStringLiteral("%1: group code %2: \"%3\" is not a number").arg(what(), QString::number(g.code), core::quoted(g.value)));
        return d;
    };
    auto as_int = [&](const Group& g) {
        long long i = 0;
        if (!GroupReader::parse_integer(g.value, i))
            g_.fail_at(g.line, QStringLiteral("%1: group code %2: \"%3\" is not a whole number").arg(what(), QString::number(g.code), core::quoted(g.value)));
        return i;
    };
    for (const Group& g : groups) {
        const int c = g.code;
        if (c >= 1000 || c == 101) break;   // extended data, embedded objects: not ours
        // The marks around an application's group hold nothing of use; handles between them, such
        // as 330, fall in none of the ranges below.
        if (c == 102) continue;
        // 62 and 67, and 10 and 20 of an LWPOLYLINE, also lie in the general ranges further down,
        // so they have to be tested first.
        if (c == 8) layer_name = g_.decode(g.value);
        else if (c == 62) color = int(as_int(g));
        else if (c == 67) paper = as_int(g) != 0;
        else if (type == "LWPOLYLINE" && c == 10) xs.push_back(as_real(g));
        else if (type == "LWPOLYLINE" && c == 20) ys.push_back(as_real(g));
        else if (c == 3 && type == "MTEXT") long_text += g.value;
        else if ((c >= 10 && c <= 59) || (c >= 110 && c <= 149) || (c >= 210 && c <= 239)) real[c] = as_real(g);
        else if ((c >= 60 && c <= 99) || (c >= 170 && c <= 179) || (c >= 270 && c <= 289) || (c >= 370 && c <= 389)) ints[c] = as_int(g);
        else if (c == 1 || c == 2 || c == 3 || c == 7) texts[c] = g.value;
    }
    // Tested after the loop, because 67 may stand anywhere in the entity, and before
    // layer_index(), so that a dropped entity creates no layer.
    if (paper) return;
    auto g_decode = [&](const std::string& raw) { return g_.decode(raw); };
    const int layer = layer_index(layer_name);
    // 256 is colour by layer, the value used when group 62 is missing or out of range.
    if (color < 0 || color > 256) color = 256;
    // x is under code c, y under c + 10 and z under c + 20: P(11) reads 11, 21 and 31. Missing
    // parts are 0.
    auto P = [&](int c) { return Vec3{real.count(c) ? real[c] : 0.0, real.count(c + 10) ? real[c + 10] : 0.0, real.count(c + 20) ? real[c + 20] : 0.0}; };
    auto R = [&](int c, double def) { return real.count(c) ? real[c] : def; };
    auto I = [&](int c, long long def) { return ints.count(c) ? ints[c] : def; };
    auto finite = [](const Vec3& p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); };

    // Entities in object coordinates lie in the plane their extrusion sets. The model is the x-y
    // plane: an extrusion of -Z (what mirroring writes) mirrors x, a tilted plane is not modelled.
    const bool planar = type == "ARC" || type == "CIRCLE" || type == "ELLIPSE" || type == "TEXT"
                        || type == "INSERT" || type == "LWPOLYLINE" || type == "POLYLINE";
    bool mirrored = false;
    if (planar) {
        const double nx = R(210, 0), ny = R(220, 0), nz = R(230, 1);
        const double tilt = std::hypot(nx, ny);
        // Measured against nz, so the extrusion need not have length 1: 0, 0, -5 mirrors like 0,
        // 0, -1. The extra test catches an all-zero vector, whose tilt of 0 would pass.
        if (tilt > 1e-9 * std::abs(nz) || nz == 0) return;
        mirrored = nz < 0;
    }
    auto M = [&](Vec3 p) { if (mirrored) p[0] = -p[0]; return p; };
    constexpr double kPi = 3.14159265358979323846;

    if (type == "LINE") {
        dwg_.add(block, LineData{P(10), P(11)}, layer, color);
    } else if (type == "CIRCLE") {
        double r = R(40, 0);
        if (r > 0) dwg_.add(block, CircleData{M(P(10)), r}, layer, color);
    } else if (type == "ARC") {
        double r = R(40, 0), a0 = R(50, 0) * kRad, a1 = R(51, 360) * kRad;
        // Mirroring x turns an angle a into pi - a and reverses the sense, so the ends swap to
        // stay counterclockwise: 0 to 90 degrees becomes 90 to 180.
        if (mirrored) std::tie(a0, a1) = std::pair{kPi - a1, kPi - a0};
        if (r > 0) dwg_.add(block, ArcData{M(P(10)), r, a0, a1}, layer, color);
    } else if (type == "ELLIPSE") {
        double ratio = R(40, 1), t0 = R(41, 0), t1 = R(42, 2 * kPi);
        // Centre and axis are in world coordinates and stay as read, but with the normal turned
        // over the parameter runs the other way: 0 to pi/2 becomes 3pi/2 to 2pi.
        if (mirrored) std::tie(t0, t1) = std::pair{2 * kPi - t1, 2 * kPi - t0};
        Vec3 m = P(11);
        if (ratio > 0 && ratio <= 1 && (m[0] != 0 || m[1] != 0))
            dwg_.add(block, EllipseData{P(10), m, ratio, t0, t1}, layer, color);
    } else if (type == "LWPOLYLINE") {
        PolylineData p;
        // Pairing stops at the shorter list, so an x without a y makes no vertex.
        for (std::size_t i = 0; i < xs.size() && i < ys.size(); ++i) {
            p.xy.push_back(mirrored ? -xs[i] : xs[i]);
            p.xy.push_back(ys[i]);
        }
        p.elevation = R(38, 0);
        p.closed = (I(70, 0) & 1) != 0;
        // Two numbers make a vertex, so 4 means at least two vertices.
        if (p.xy.size() >= 4) dwg_.add(block, std::move(p), layer, color);
    } else if (type == "TEXT") {
        TextData t;
        t.p = M(P(10));
        t.height = R(40, 2.5);
        t.text = text_plain(g_decode(texts[1]));
        t.rotation = R(50, 0) * kRad;
        if (mirrored) t.rotation = kPi - t.rotation;   // the baseline's direction; glyphs stay unmirrored
        t.width_factor = R(41, 1);
        t.halign = int(I(72, 0));
        t.valign = int(I(73, 0));
        t.align = real.count(11) ? M(P(11)) : t.p;
        // Looked up at once, unlike dimension styles, so the STYLE table has to come before the
        // text. An unknown name gives style 0.
        int s = dwg_.find_text_style(g_decode(texts[7]));
        t.style = s < 0 ? 0 : s;
        if (t.height > 0) dwg_.add(block, std::move(t), layer, color);
    } else if (type == "MTEXT") {
        MTextData t;
        t.p = P(10);
        t.height = R(40, 2.5);
        t.width = std::max(0.0, R(41, 0));
        t.attachment = int(std::clamp<long long>(I(71, 1), 1, 9));
        // Group 1 holds the last piece. The pieces are joined as raw bytes and decoded once, so a
        // character cut between two of them comes out whole.
        t.text = mtext_plain(caret_plain(g_decode(long_text + texts[1])));
        // An angle in group 50 wins over the direction vector in 11 and 21; the vector 0, 1 gives
        // a quarter turn.
        if (real.count(50)) t.rotation = R(50, 0) * kRad;
        else if (real.count(11)) t.rotation = std::atan2(R(21, 0), R(11, 1));
        int s = dwg_.find_text_style(g_decode(texts[7]));
        t.style = s < 0 ? 0 : s;
        if (t.height > 0) dwg_.add(block, std::move(t), layer, color);
    } else if (type == "DIMENSION") {
        // The low three bits are the type, and the writer's flags lie above them: 161 & 7 is 1, an
        // aligned dimension.
        int kind = int(I(70, 0) & 7);
        if (kind != 0 && kind != 1) return;   // only linear and aligned dimensions are modelled
        DimData d;
        d.ext1 = P(13);
        d.ext2 = P(14);
        Vec3 line = P(10), text = real.count(11) ? P(11) : line;
        double ux, uy;
        // ux, uy is the unit vector along the dimension line. If both points coincide, the x axis
        // stands in, as there is no length to divide by.
        if (kind == 1) {
            double dx = d.ext2[0] - d.ext1[0], dy = d.ext2[1] - d.ext1[1], len = std::hypot(dx, dy);
            ux = len > 0 ? dx / len : 1;
            uy = len > 0 ? dy / len : 0;
        } else {
            d.rotation = R(50, 0) * kRad;
            ux = std::cos(d.rotation);
            uy = std::sin(d.rotation);
        }
        // Our text point lies on the dimension line: the text's position along the line.
        double t = (text[0] - line[0]) * ux + (text[1] - line[1]) * uy;
        // For a line through (0, 10) along x and a text at (30, 14), t is 30 and the point kept is
        // (30, 10).
        d.text = {line[0] + ux * t, line[1] + uy * t, 0};
        if (!finite(d.ext1) || !finite(d.ext2) || !finite(d.text)) return;
        std::uint64_t h = dwg_.add(block, d, kind == 1, layer, color);
        std::optional<Locator> at = dwg_.find(h);
        // The slot is kept because it indexes the block's list of dimensions directly when
        // resolve() sets the style.
        dim_refs_.push_back({block, {dwg_.record(*at).slot, g_decode(texts[3])}});
    } else if (type == "INSERT") {
        InsertData ins;
        // resolve() replaces this with the block's index or removes the reference.
        ins.block = -1;
        ins.p = M(P(10));
        // Mirroring x after a turn by a equals a turn by -a with the x scale negated, so the flip
        // goes into sx and the angle changes sign.
        ins.sx = mirrored ? -R(41, 1) : R(41, 1);
        ins.sy = R(42, 1);
        ins.sz = R(43, 1);
        ins.rotation = (mirrored ? -1 : 1) * R(50, 0) * kRad;
        if (I(70, 1) > 1 || I(71, 1) > 1) return;   // arrays of references are not modelled
        if (ins.sx == 0 || ins.sy == 0) return;
        std::uint64_t h = dwg_.add(block, ins, layer, color);
        inserts_.push_back({block, *dwg_.find(h), g_decode(texts[2])});
        // Attributes that follow the reference are skipped with it.
        if (I(66, 0) == 1) {
            // Each attribute is an entity of its own, so the loop must run to SEQEND and not just
            // to the next group 0.
            while (g_.next()) {
                if (g_.is(0, "SEQEND")) {
                    skip_object();
                    break;
                }
            }
        }
    } else if (type == "POLYLINE") {
        // Old-style polyline: its vertices follow as entities of their own.
        long long flags = I(70, 0);
        PolylineData p;
        p.elevation = R(30, 0);
        p.closed = (flags & 1) != 0;
        while (g_.next()) {
            if (g_.code() != 0) continue;
            if (g_.is(0, "SEQEND")) {
                skip_object();
                break;
            }
            if (!g_.is(0, "VERTEX")) {
                // Any other entity ends the polyline as well; it is given back for entities() to
                // read.
                g_.unread();
                break;
            }
            double x = 0, y = 0;
            long long vflags = 0;
            while (g_.next()) {
                if (g_.code() == 0) {
                    g_.unread();
                    break;
                }
                if (g_.code() == 10) x = g_.real();
                else if (g_.code() == 20) y = g_.real();
                else if (g_.code() == 70) vflags = g_.integer();
            }
            // Spline frame points and mesh vertices are not points of the drawn line.
            if ((vflags & (16 | 64 | 128)) == 0) {
                p.xy.push_back(mirrored ? -x : x);
                p.xy.push_back(y);
            }
        }
        // 3D polylines and meshes are dropped only here, after their vertices have been consumed.
        if ((flags & (8 | 16 | 64)) == 0 && p.xy.size() >= 4) dwg_.add(block, std::move(p), layer, color);
    }
    return;
}

void Reader::resolve()
{
    // Block references by name; a reference to a block the file lacks is dropped.
    QHash<QString, int> blocks;   // names compare case-insensitively
    // Runs backwards because insert() replaces: of names that differ only in case, the lowest
    // index is left.
    for (int i = int(dwg_.blocks.size()) - 1; i >= 0; --i) blocks.insert(dwg_.blocks[std::size_t(i)].name.toCaseFolded(), i);
    for (const Pending& p : inserts_) {
        const int b = blocks.value(p.name.toCaseFolded(), -1);
        // The model and the paper share the list with the real blocks but cannot be inserted.
        if (b < 0 || b == Drawing::kModel || b == Drawing::kPaper) {
            dwg_.remove(p.at);
            continue;
        }
        dwg_.blocks[std::size_t(p.block)].entities.inserts[dwg_.record(p.at).slot].block = b;
    }
    for (const auto& [block, ref] : dim_refs_) {
        // An unknown dimension style becomes style 0.
        int s = dwg_.find_dim_style(ref.second);
        dwg_.blocks[std::size_t(block)].entities.dims[ref.first].style = s < 0 ? 0 : s;
    }
    for (const auto& [i, h] : dimstyle_text_styles_) {
        auto it = style_handles_.find(h);
        // A handle that matches no STYLE record leaves the name as it was.
        if (it != style_handles_.end()) dwg_.dim_styles[std::size_t(i)].text_style = it->second;
    }
    int ds = dwg_.find_dim_style(header_dimstyle_);
    if (ds >= 0) dwg_.active_dim_style = ds;
    int ts = dwg_.find_text_style(header_textstyle_);
    if (ts >= 0) dwg_.active_text_style = ts;
}

} // namespace

Drawing read_dxf(const QByteArray& data, const QString& source)
{
    return Reader(data, source).run();
}

Drawing load_dxf(const QString& path)
{
    QFile file(path);
    // isFile() also turns away directories, which get the same message.
    if (!QFileInfo(path).isFile()) throw Error(QStringLiteral("cannot open \"%1\": no such file").arg(path).toStdString());
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("cannot open \"%1\": %2").arg(path, file.errorString()).toStdString());
    return read_dxf(file.readAll(), path);
}

} // namespace cad::dxf
