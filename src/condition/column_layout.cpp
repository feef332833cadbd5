/*
 * Turns the column's dimensions into coordinates and draws the column from them, moving a running
 * plate position down by one space at a time. The plate loop and cylinder_height have to agree on
 * the spaces: the loop picks HT, HR or HF through plate_case, while the height is a closed sum
 * that takes the feed plate to be one of the SR manhole plates. sheet_fit_of uses the same heights
 * without drawing, which lets the data check call it before a drawing exists.
 */
#include "condition/column_layout.h"

#include "condition/annotations.h"
#include "condition/davit.h"
#include "condition/nozzles.h"
#include "condition/outline.h"
#include "core/numbers.h"

#include <QChar>
#include <QList>

#include <limits>
#include <stdexcept>

namespace condition {

namespace {

const QString kText = QStringLiteral("文本");

void add_text(cad::Space& ms, const cad::Point& at, const QString& text)
{
    cad::Entity t = ms.AddMText(at, 0, text);
    t.setHeight(kLabelHeight);
    t.setLayer(kText);
}

// Circle, horizontal centre line, diameter dimension and label of one manhole at height yc.
void draw_manhole(cad::Space& ms, double R_RENKONG, double yc, const QString& label,
                  bool reversed_centre_line = false)
{
    ms.AddCircle({0.0, yc, 0.0}, R_RENKONG).setLayer(QStringLiteral("设备轮廓线"));
    // Both branches give the same line on paper and differ in which end comes first; M1 is the one
    // that asks for right to left. The ends stay at 300 whatever the radius, so a radius of 225
    // leaves 75 of overhang on either side.
    if (reversed_centre_line)
        draw_centerline(ms, {300.0, yc, 0.0}, {-300.0, yc, 0.0});
    else
        draw_centerline(ms, {-300.0, yc, 0.0}, {300.0, yc, 0.0});
    draw_annotation(ms, {-R_RENKONG, yc, 0.0}, {R_RENKONG, yc, 0.0}, {0.0, yc, 0.0});
    add_text(ms, {50.0, yc, 0.0}, label);
}

// A nozzle pointing right or left with its centre line from 150 inside the shell to 300 out.
void draw_side_nozzle(cad::Space& ms, double do_t, double th, double dn, double x, double y,
                      const QString& direction, const QString& label)
{
    draw_tube_fl(ms, do_t, th, dn, {x, y, 0.0}, direction, label);
    // Any direction other than "right" gets the centre line of a left-pointing nozzle.
    if (direction == QLatin1String("right"))
        draw_centerline(ms, {x - 150, y, 0.0}, {x + 300, y, 0.0});
    else
        draw_centerline(ms, {x + 150, y, 0.0}, {x - 300, y, 0.0});
}

} // namespace

// NP plates leave NP - 1 spaces: one feed space, SR - 1 further manhole spaces and the rest
// normal. With NP = 20, SR = 3, HT = 450, HF = HR = 600, HD = 1000 and HW = 1500 this is 16 * 450
// + 600 + 2 * 600 + 1000 + 1500 = 11500.
double cylinder_height(const ColumnParameters& p)
{
    return double(p.NP - 1 - p.SR) * p.HT + p.HF + double(p.SR - 1) * p.HR + p.HD + p.HW;
}

// The bottom head adds nothing, because the skirt height Ha is measured from the lower tangent
// line and overlaps it.
double total_height(const ColumnParameters& p)
{
    return cylinder_height(p) + p.H1 + p.Ha;
}

// form_sheet_fit fills in just the fields read here and in cylinder_height and leaves the rest
// zero, so a further field used here must be set there too.
SheetFit sheet_fit_of(const ColumnParameters& p)
{
    std::optional<DavitExtent> davit;
    if (!p.checkBox_IF_noDZ_isChecked)
        davit = david_extent(p.D / 2, p.david_size);
    return sheet_fit(p.sheet_size, cylinder_height(p), p.Ha, p.H1, davit);
}

long long parse_plate_number(const QString& text)
{
    return core::to_integer(text);
}

// Plate 5 is stored as 4, since the space above plate 5 is the one below plate 4. Repeated numbers
// merge, and a text that is no whole number throws out of this function.
std::set<long long> manhole_plates_minus1(const QStringList& N_RENKONG)
{
    std::set<long long> out;
    for (const QString& t : N_RENKONG) {
        out.insert(parse_plate_number(t) - 1);
    }
    return out;
}

// Plates count from 1 at the top. With N_FEED = 10 and manhole plates 5, 10 and 15 the set is {4,
// 9, 14}: plate 4 gives HR, plate 9 gives HF although it is in the set, and plate 6 gives HT.
PlateCase plate_case(int N_NOW, const ColumnParameters& p,
                     const std::set<long long>& N_RENKONG_minus1)
{
    PlateCase c;
    c.even = N_NOW % 2 == 0;
    if (N_NOW == p.N_FEED - 1)
        c.space = PlateCase::Space::Feed;
    else if (N_RENKONG_minus1.count(N_NOW))
        c.space = PlateCase::Space::Manhole;
    else
        c.space = PlateCase::Space::Normal;
    c.block = c.even ? QStringLiteral("偶数板") : QStringLiteral("奇数板");
    c.side = c.even ? -1 : 1;
    c.spacing = c.space == PlateCase::Space::Feed      ? p.HF
                : c.space == PlateCase::Space::Manhole ? p.HR
                                                       : p.HT;
    c.dy = c.even && c.space == PlateCase::Space::Normal ? 150 : 165;
    return c;
}

void draw_column_layout(cad::Document doc, cad::Space ms, double R, double H_Cylinder,
                        double H_TOTAL, const ColumnParameters& p)
{
    draw_cylinder(ms, R, H_Cylinder);

    int N_NOW = 1;
    // The first plate lies HD below the top tangent line. With HD = 1000 and a normal space of
    // 450, plate 2 comes at y = -1450.
    double Y_N_NOW = -p.HD;
    const std::set<long long> N_RENKONG_minus1 = manhole_plates_minus1(p.N_RENKONG);

    draw_manhole(ms, p.R_RENKONG, -p.HD / 2, QStringLiteral("M1"), true);
    // M1 is already used by the top manhole. next_label advances the counter on every call, so it
    // is called once per manhole and the order of the calls is the numbering from top to bottom.
    int RK_bianhao = 2;
    auto next_label = [&] { return QStringLiteral("M") + QString::number(RK_bianhao++); };

    for (int k = 0; k < p.NP; ++k) {
        const PlateCase c = plate_case(N_NOW, p, N_RENKONG_minus1);
        const double Y = Y_N_NOW;
        const double s = c.spacing;
        // Block scales are whole numbers: a spacing of 455 gives the Y scale 45.
        ms.InsertBlock({c.side * R, Y, 0.0}, c.block, double(core::to_int(p.D / 10)),
                       double(core::to_int(s / 10)), 1.0, 0.0);
        add_text(ms, {20.0, Y + c.dy, 0.0}, QString::number(N_NOW));
        if (c.space != PlateCase::Space::Normal) {
            draw_manhole(ms, p.R_RENKONG, Y - s / 2, next_label());
            if (c.space == PlateCase::Space::Feed) {
                draw_tube_fl(ms, p.N2_DO, p.N2_Th, p.N2_DN, {R, Y - p.HF / 2, 0.0},
                             QStringLiteral("right"), QStringLiteral("N2"));
                draw_centerline(ms, {R - 150, Y - p.HF / 2, 0.0}, {R + 300, Y - p.HF / 2, 0.0});
            }
        }
        // Below the last plate there is no further plate to measure to; that distance is HW and
        // gets its dimension after the loop.
        if (N_NOW != p.NP)
            draw_annotation(ms, {R, Y, 0.0}, {R, Y - s, 0.0}, {R + 1000, Y - s / 2, 0.0});
        ++N_NOW;
        Y_N_NOW -= s;
    }

    // These two calls come after the loop to take the last labels: with three manhole spaces in
    // the stack, M2 to M4 are used there, the bottom space gets M5 and the skirt M6.
    draw_manhole(ms, p.R_RENKONG, -H_Cylinder + p.HW / 2, next_label());
    draw_manhole(ms, p.R_RENKONG, -H_Cylinder - p.Ha / 2, next_label());

    draw_head(ms, R, p.h1, H_Cylinder);
    draw_skirt(ms, R, H_Cylinder, p.Ha);

    const QString right = QStringLiteral("right");
    draw_side_nozzle(ms, p.N3_DO, p.N3_Th, p.N3_DN, R, -p.HD / 2, right, QStringLiteral("N3"));
    draw_side_nozzle(ms, p.N5_DO, p.N5_Th, p.N5_DN, -R, -H_Cylinder + p.HW / 2,
                     QStringLiteral("left"), QStringLiteral("N5"));
    // N4 stands where its outer wall meets the top head's half-ellipse.
    draw_tube_fl(ms, p.N4_DO, p.N4_Th, p.N4_DN,
                 {0.0, p.h1 + 0.5 * real_sqrt(R * R - (p.N4_DO / 2) * (p.N4_DO / 2)), 0.0},
                 QStringLiteral("up"), QStringLiteral("N4"));
    // T2, T1 and L1 have fixed sizes that do not come from the parameters; just their heights
    // follow HD and HW.
    draw_side_nozzle(ms, 18, 2, 10, R, -p.HD / 4, right, QStringLiteral("T2"));
    draw_side_nozzle(ms, 18, 2, 10, R, -H_Cylinder + 0.25 * p.HW, right, QStringLiteral("T1"));
    draw_side_nozzle(ms, 34, 4, 25, R, -H_Cylinder + 0.5 * p.HW, right, QStringLiteral("L1"));
    draw_bottom_circ_pipe(p.N1_DO, ms, R, H_Cylinder, p.h1);
    // The root is the depth at which the pipe's outer wall meets the bottom half-ellipse, and the
    // outlet lies R further down. With R = 500 and N1_DO = 280 it is 0.5 * 480 = 240, so y is
    // -H_Cylinder - h1 - 740.
    draw_side_nozzle(ms, p.N1_DO, p.N1_Th, p.N1_DN, R,
                     -H_Cylinder - p.h1 - 0.5 * real_sqrt(R * R - (p.N1_DO / 2) * (p.N1_DO / 2)) -
                         R,
                     right, QStringLiteral("N1"));

    draw_centerline(ms, {0.0, 1.4 * (p.H1 + 150), 0.0}, {0.0, -H_TOTAL, 0.0});

    const double xd = R + 1000;
    // xd is the same R + 1000 that the plate loop uses, which keeps these dimensions in one
    // vertical chain with the plate spacings. The overall height goes 350 further out to stay
    // clear of it.
    draw_annotation(ms, {0.0, p.H1, 0.0}, {0.0, 0.0, 0.0}, {xd, p.H1 / 2, 0.0});
    draw_annotation(ms, {R, 0.0, 0.0}, {R, -p.HD, 0.0}, {xd, -0.5 * p.HD, 0.0});
    draw_annotation(ms, {R, -H_Cylinder, 0.0}, {R, -H_Cylinder + p.HW, 0.0},
                    {xd, -H_Cylinder + p.HW / 2, 0.0});
    draw_annotation(ms, {0.0, -H_Cylinder, 0.0}, {0.0, -H_Cylinder - p.H1, 0.0},
                    {xd, -H_Cylinder - p.H1 / 2, 0.0});
    draw_annotation(ms, {0.0, -H_Cylinder, 0.0}, {0.0, -H_Cylinder - p.Ha, 0.0},
                    {xd, -H_Cylinder - p.Ha / 2, 0.0});
    draw_annotation(ms, {-R, -H_Cylinder - p.Ha, 0.0}, {R, -H_Cylinder - p.Ha, 0.0},
                    {0.0, -H_Cylinder - p.Ha - 200, 0.0});
    draw_annotation(ms, {0.0, p.H1, 0.0}, {0.0, -H_Cylinder - p.Ha, 0.0},
                    {R + 1350, p.H1 / 2, 0.0});

    draw_anchor_bolt(ms, R, H_Cylinder, p.Ha);

    if (!p.checkBox_IF_noDZ_isChecked)
        draw_david(doc, ms, R, p.david_size);
}

} // namespace condition
