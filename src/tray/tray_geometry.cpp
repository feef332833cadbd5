#include "tray/tray_geometry.h"

#include "tray/hole_patterns.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace tray {

namespace {

double sheet_length(const QString& sheetsize)
{
    if (sheetsize == QLatin1String("A1"))
        return 821;
    if (sheetsize == QLatin1String("A2"))
        return 580;
    if (sheetsize == QLatin1String("A3"))
        return 410;
    if (sheetsize == QLatin1String("A4"))
        return 280;
    throw std::invalid_argument("no sheet length for sheet size '" + sheetsize.toStdString() + "'");
}

// Half the chord of a circle of radius r at distance x from its centre; a line that misses
// the circle has no chord and fails the drawing, as a square root of a negative would.
double half_chord(double r, double x, const char* what)
{
    const double v = r * r - x * x;
    if (v < 0)
        throw std::domain_error(std::string("math domain error: the ") + what +
                                " does not cut its circle");
    return std::sqrt(v);
}

cad::Point at(const cad::Point& c, double x, double y)
{
    return {c[0] + x, c[1] + y, c[2]};
}

void line(cad::Space ms, const cad::Point& c, double x1, double y1, double x2, double y2,
          const QString& layer)
{
    ms.AddLine(at(c, x1, y1), at(c, x2, y2)).setLayer(layer);
}

// The y bands of the seams as (lower, upper) edges, y0 > 0 being the active half-height.
std::vector<std::pair<double, double>> seam_strips(int pieces, double y0, double gap)
{
    std::vector<std::pair<double, double>> strips;
    auto pair_at = [&](double f) {
        strips.push_back({f * y0, f * y0 + gap});
        strips.push_back({-f * y0 - gap, -f * y0});
    };
    if (pieces == 3) {
        pair_at(0.5);
    } else if (pieces == 4) {
        pair_at(0.8);
        strips.push_back({-gap / 2, gap / 2});
    } else if (pieces == 5) {
        pair_at(0.8);
        pair_at(0.4);
    }
    return strips;
}

void horizontal_dimension(cad::Space ms, const cad::Point& c, double x1, double y1, double x2,
                          double y2, double y_line, double x_text)
{
    ms.AddDimRotated(at(c, x1, y1), at(c, x2, y2), at(c, x_text, y_line), 0.0)
        .setLayer(kDimensionLayer);
}

// The scale factor N of the active style "tb1-N": the sheet sizes of the dimension texts are
// N times larger in the full-size drawing.
double active_scale(const cad::Document& doc)
{
    const QString name = doc.ActiveDimStyle().Name();
    bool ok = false;
    const int n = name.mid(name.lastIndexOf(QLatin1Char('-')) + 1).toInt(&ok);
    return ok && n > 0 ? n : 1;
}

} // namespace

std::vector<double> place_dimension_texts(const std::vector<DimensionSpan>& spans, double gap)
{
    struct Box {
        double want, w;
    };
    std::vector<Box> boxes;
    for (const DimensionSpan& s : spans) {
        const double mid = (s.x1 + s.x2) / 2, span = std::abs(s.x2 - s.x1);
        double want = mid;
        // A text that does not fit between its extension lines stands beside them.
        if (s.width + 2 * gap > span) {
            const double lo = std::min(s.x1, s.x2), hi = std::max(s.x1, s.x2);
            want = s.outside < 0 ? lo - gap - s.width / 2 : hi + gap + s.width / 2;
        }
        boxes.push_back({want, s.width});
    }
    // Texts still too close are pushed apart as little as possible, in the order of their
    // dimensions along the line, so each text stays over its own side: a group
    // of touching texts is laid side by side around the mean of the places its texts want.
    struct Group {
        std::vector<std::size_t> members;
        std::vector<double> offsets;   // centre of each member from the group's left end
        double width = 0, sum = 0;     // sum of (want - offset) over the members
        double left() const { return sum / double(members.size()); }
    };
    std::vector<Group> groups;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        Group g;
        g.members = {i};
        g.offsets = {boxes[i].w / 2};
        g.width = boxes[i].w;
        g.sum = boxes[i].want - boxes[i].w / 2;
        groups.push_back(g);
        while (groups.size() > 1) {
            Group& b = groups.back();
            Group& a = groups[groups.size() - 2];
            if (a.left() + a.width + gap <= b.left())
                break;
            const double shift = a.width + gap;
            for (std::size_t k = 0; k < b.members.size(); ++k) {
                a.members.push_back(b.members[k]);
                a.offsets.push_back(b.offsets[k] + shift);
                a.sum += boxes[b.members[k]].want - (b.offsets[k] + shift);
            }
            a.width += gap + b.width;
            groups.pop_back();
        }
    }
    std::vector<double> centres(boxes.size());
    for (const Group& g : groups)
        for (std::size_t k = 0; k < g.members.size(); ++k)
            centres[g.members[k]] = g.left() + g.offsets[k];
    return centres;
}

namespace {

// Estimated width of a dimension text of `value` millimetres, `height` high, with room for the
// drawn font, which runs somewhat wider than the engine's estimate.
double dimension_text_width(double value, double height)
{
    const QString text = QString::number(std::llround(std::abs(value)));
    return 0.8 * height * double(text.size()) + 0.5 * height;
}

} // namespace

int tb_choose_scfactor(const QString& sheetsize, double l_total)
{
    const double length = sheet_length(sheetsize);
    for (int i : kScaleFactors) {
        const double fill = l_total / i / length;
        if (0.15 <= fill && fill <= 0.6)
            return i;
    }
    return 50;
}

QString tb_dimension_style_name(int SCfactor)
{
    return QStringLiteral("tb1-") + QString::number(SCfactor);
}

double seam_gap(double R)
{
    if (R <= 1500)
        return 10;
    if (R <= 2500)
        return 15;
    return 20;
}

// The dimensions take the active style of `doc`; its scale decides how wide their texts are.
std::pair<double, double> draw_tb_base(double D, double Wc, double Wd, cad::Space model_space,
                                       const cad::Point& center_array, cad::Document doc,
                                       int taban_kuaishu, double Ws1, double Ws2)
{
    const cad::Point& c = center_array;
    const double R = D / 2;
    const double R_small = R - Wc;
    const double x_weir = R - Wd;                 // inlet weir; the outlet weir mirrors it
    const double x_in = R - Wd - Ws2;             // inlet-side calming line
    const double x_out = Wd - R + Ws1;            // outlet-side calming line
    const double y_weir = half_chord(R, x_weir, "weir");
    const double y0 = half_chord(R_small, x_in, "inlet-side calming line");
    const double y_out = half_chord(R_small, x_out, "outlet-side calming line");
    const double jiange = seam_gap(R);

    model_space.AddCircle(c, R).setLayer(kOutlineLayer);
    line(model_space, c, x_weir, -y_weir, x_weir, y_weir, kOutlineLayer);
    line(model_space, c, -x_weir, -y_weir, -x_weir, y_weir, kOutlineLayer);
    line(model_space, c, x_in, -y0, x_in, y0, kThinLayer);
    line(model_space, c, x_out, -y_out, x_out, y_out, kThinLayer);

    // The active circle between the calming lines: the upper arc from the inlet line over to
    // the outlet line, the lower one back.
    const double a_in = std::atan2(y0, x_in), a_out = std::atan2(y_out, x_out);
    model_space.AddArc(c, R_small, a_in, a_out).setLayer(kThinLayer);
    model_space.AddArc(c, R_small, 2 * std::numbers::pi - a_out, 2 * std::numbers::pi - a_in)
        .setLayer(kThinLayer);

    // Seam edges run across the tray deck between the weirs, inside the tower circle.
    for (const auto& [lo, hi] : seam_strips(taban_kuaishu, y0, jiange)) {
        for (double y : {lo, hi}) {
            const double half = half_chord(R, y, "seam");
            line(model_space, c, std::max(-x_weir, -half), y, std::min(x_weir, half), y,
                 kThinLayer);
        }
    }

    const double over = 0.05 * D + 20;
    line(model_space, c, -R - over, 0, R + over, 0, kCentreLayer);
    line(model_space, c, 0, -R - over, 0, R + over, kCentreLayer);

    // Diameter below the tower; downcomers and calming zones above it.
    const double step = 0.08 * D + 30;
    horizontal_dimension(model_space, c, -R, 0, R, 0, -R - step, 0);
    // The four narrow zones share one dimension line: a downcomer's text that does not fit goes
    // outward, a calming zone's towards the middle, where the tray leaves room.
    const double N = active_scale(doc);
    const double h = kDimensionTextHeight * N;
    auto span = [&](double x1, double x2, int outside) {
        return DimensionSpan{x1, x2, dimension_text_width(x2 - x1, h), outside};
    };
    const std::vector<double> x_text = place_dimension_texts(
        {span(-R, -x_weir, -1), span(-x_weir, x_out, 1), span(x_in, x_weir, -1), span(x_weir, R, 1)},
        kDimensionTextGap * N);
    const double top = R + step;
    horizontal_dimension(model_space, c, -R, 0, -x_weir, y_weir, top, x_text[0]);
    horizontal_dimension(model_space, c, -x_weir, y_weir, x_out, y_out, top, x_text[1]);
    horizontal_dimension(model_space, c, x_in, y0, x_weir, y_weir, top, x_text[2]);
    horizontal_dimension(model_space, c, x_weir, y_weir, R, 0, top, x_text[3]);
    return {-y0, jiange};
}

std::pair<double, double> tb_base_values(double D, double Wc, double Wd, double Ws2)
{
    const double R = D / 2;
    const double y0 = half_chord(R - Wc, R - Wd - Ws2, "inlet-side calming line");
    return {-y0, seam_gap(R)};
}

bool is_circle_invalid(int taban_kuaishu, double D, double r_hole, double R_small, double y,
                       double jiange, const cad::Point& center, const cad::Point& target_point)
{
    if (calculate_distance(center, target_point) + r_hole >= R_small)
        return true;
    const double cy = center[1];
    auto outer_pair = [&](double f) {
        return (-f * y - r_hole <= cy && cy <= -f * y + jiange + r_hole) ||
               (f * y - jiange - r_hole <= cy && cy <= f * y + r_hole);
    };
    switch (taban_kuaishu) {
    case 3:
        return outer_pair(0.5);
    case 4:
        return outer_pair(0.8) || (-jiange / 2 - r_hole <= cy && cy <= jiange / 2 + r_hole);
    case 5:
        return outer_pair(0.8) || outer_pair(0.4);
    default:
        return false;
    }
}

void tb_set_tukuang_rep(cad::Document doc, cad::Space model_space, const QString& sheetsize,
                        int SCfactor)
{
    const cad::Application acad = cad::Application::GetActiveObject();
    const QString tukuang = QStringLiteral("TBC") + sheetsize.right(1);
    model_space.InsertBlock({-100.0 / SCfactor, 0.0, 0.0}, tukuang, 1.0, 1.0, 1.0, 0.0);
    doc.Regen(true);
    acad.Wait(0.5);

    auto is_frame = [&](const cad::Entity& e) {
        return e.EntityName() == QLatin1String("AcDbBlockReference") && e.Name() == tukuang;
    };
    for (cad::Entity e : model_space.Entities())
        if (is_frame(e))
            e.Explode();
    for (cad::Entity e : model_space.Entities())
        if (is_frame(e))
            e.Delete();

    cad::replace_text_in_cad(doc, QStringLiteral("factor"),
                             QStringLiteral("1:") + QString::number(SCfactor));
    doc.Regen(true);
    acad.Wait(0.5);
}

} // namespace tray
