/*
 * Picks a drawing scale for a sheet, tests whether the column and its davit fit, words a warning
 * if they do not, and places and fills the sheet's frame. Lengths arrive at full size and become
 * sheet millimetres when divided by the scale factor. The fit test and the frame insertion take
 * the frame's position from the same function, so a change there moves both together. Filling the
 * frame takes the scale as given and does not repeat the test.
 */
#include "condition/title_block.h"

#include "condition/sheet_geometry.h"
#include "core/numbers.h"

#include <algorithm>
#include <stdexcept>

namespace condition {

namespace {

// These lengths are a little below the frame heights (821 against 841 for A1). They drive both the
// choice of scale and the figure quoted in the warning, so a change affects both.
double sheet_length(const QString& sheet_size)
{
    if (sheet_size == QLatin1String("A1"))
        return 821;
    if (sheet_size == QLatin1String("A2"))
        return 580;
    if (sheet_size == QLatin1String("A3"))
        return 410;
    throw std::invalid_argument("no sheet length for sheet size '" + sheet_size.toStdString() + "'");
}

QString whole(double v)
{
    return QString::number(core::to_int(v));
}

// Explodes every reference of block `name` in model space, then removes them all.
void dissolve_block_references(cad::Space ms, const QString& name)
{
    auto is_ref = [&](const cad::Entity& e) {
        return e.EntityName() == QLatin1String("AcDbBlockReference") && e.Name() == name;
    };
    // Exploding adds the block's parts to the drawing but leaves the reference in place, so a
    // second pass over a freshly read list deletes it.
    for (cad::Entity e : ms.Entities())
        if (is_ref(e))
            e.Explode();
    for (cad::Entity e : ms.Entities())
        if (is_ref(e))
            e.Delete();
}

} // namespace

// Takes the first factor, and so the largest drawing, at which the column covers 50 to 80 percent
// of the sheet length. A height of 20000 on A1 gives about 1.22 at 20, 0.81 at 30 and 0.61 at 40,
// so 40 is returned.
int choose_scfactor(const QString& sheet_size, double H_TOTAL)
{
    for (int i : {20, 30, 40, 50, 60, 70}) {
        const double ratio = (H_TOTAL / i) / sheet_length(sheet_size);
        if (ratio >= 0.5 && ratio <= 0.8)
            return i;
    }
    // Reached by columns too short as well as too tall: 5000 on A1 covers only 0.30 even at 20,
    // and 50000 still 0.87 at 70. Only the fit test tells the two apart.
    return 50;
}

namespace {

bool fits_at(const QString& sheet_size, double H_TOTAL, int SCfactor)
{
    // The share of the sheet length exactly as the scale rule computes it; a height that cannot
    // be measured is not called too tall.
    return !((H_TOTAL / SCfactor) / sheet_length(sheet_size) > 0.8);
}

} // namespace

namespace {

// How far (sheet mm) the davit with its dimension texts runs over the frame's inner border at
// `SCfactor`, upwards or to the left; not above 0 when it stays inside.
double davit_over_at(const QString& sheet_size, int SCfactor, double H_Cylinder, double Ha,
                     double H1, const DavitExtent& d)
{
    const sheet::Frame& f = sheet_size == QLatin1String("A1")   ? sheet::kA1
                            : sheet_size == QLatin1String("A2") ? sheet::kA2
                                                                : sheet::kA3;
    const double H_TOTAL = H_Cylinder + H1 + Ha;
    const cad::Point at = frame_insertion_point(sheet_size, SCfactor, H_Cylinder, Ha, H1, H_TOTAL);
    // The inner borders, in the coordinates of the scaled drawing. On A2 the left one lies at -104
    // + 0 + 25 = -79, so the davit has 79 mm to the left of the column axis.
    const double inner_top = at[1] + f.oy + f.height - f.margin;
    const double inner_left = at[0] + f.ox + f.binding;
    const double sc = SCfactor;
    const double h = sheet::dimension_text_height(SCfactor);
    // Texts by their cap height and a little room around the glyphs.
    const double text = sheet::kDimensionGap + 1.2 * h;
    // The highest of the davit itself, the extension line's tip and the dimension text. Davit
    // measures are divided by the scale; the gap, text height and extension are already sheet
    // millimetres. At 1:50 the text needs 1.5 + 1.2 * 3.0 = 5.1 mm.
    const double top = std::max({d.top / sc, d.reach_line_y / sc + sheet::kExtensionBeyond,
                                 d.reach_line_y / sc + text});
    const double left = std::min({d.left / sc, d.height_line_x / sc - sheet::kExtensionBeyond,
                                  d.height_line_x / sc - text});
    // One number covers both directions: the larger overrun counts, and it is positive as soon as
    // either border is crossed.
    return std::max(top - inner_top, inner_left - left);
}

SheetFit fit_on(const QString& sheet_size, double H_Cylinder, double Ha, double H1,
                const std::optional<DavitExtent>& davit)
{
    const double H_TOTAL = H_Cylinder + H1 + Ha;
    SheetFit fit;
    fit.sheet_size = sheet_size;
    fit.H_TOTAL = H_TOTAL;
    fit.SCfactor = choose_scfactor(sheet_size, H_TOTAL);
    fit.fits = fits_at(sheet_size, H_TOTAL, fit.SCfactor);
    // A column that is too tall is settled here, so davit_over is set only when the column itself
    // fits.
    if (!fit.fits || !davit)
        return fit;
    const double over = davit_over_at(sheet_size, fit.SCfactor, H_Cylinder, Ha, H1, *davit);
    // Written as a negation so that an overrun that cannot be measured (NaN) counts as fitting.
    if (!(over > 0))
        return fit;
    // A smaller scale draws the column shorter still: only the davit decides.
    for (int i : {20, 30, 40, 50, 60, 70}) {
        // Only smaller scales are worth trying: if 40 was chosen, the loop tests 50, 60 and 70.
        // The first that clears the davit wins, even if the column then covers less than half the
        // sheet.
        if (i <= fit.SCfactor)
            continue;
        if (!(davit_over_at(sheet_size, i, H_Cylinder, Ha, H1, *davit) > 0)) {
            fit.SCfactor = i;
            return fit;
        }
    }
    // The factor is still the one chosen first, and the overrun was measured at it, so the warning
    // quotes two figures that belong together.
    fit.fits = false;
    fit.davit_over = over;
    return fit;
}

} // namespace

SheetFit sheet_fit(const QString& sheet_size, double H_TOTAL)
{
    // The column alone: how its height splits into shell, head and skirt does not matter.
    return sheet_fit(sheet_size, H_TOTAL, 0, 0, std::nullopt);
}

SheetFit sheet_fit(const QString& sheet_size, double H_Cylinder, double Ha, double H1,
                   const std::optional<DavitExtent>& davit)
{
    SheetFit fit = fit_on(sheet_size, H_Cylinder, Ha, H1, davit);
    if (fit.fits)
        return fit;
    // Goes from the smallest sheet to the largest, so the suggestion is the smallest other sheet
    // that holds the drawing. If none does, holding_sheet stays empty and the warning says so. The
    // caller's own sheet and factor are kept.
    for (const QString& other : {QStringLiteral("A3"), QStringLiteral("A2"), QStringLiteral("A1")}) {
        if (other == sheet_size)
            continue;
        const SheetFit there = fit_on(other, H_Cylinder, Ha, H1, davit);
        if (there.fits) {
            fit.holding_sheet = other;
            fit.holding_factor = there.SCfactor;
            break;
        }
    }
    return fit;
}

QString sheet_fit_warning(const SheetFit& fit)
{
    if (fit.fits)
        return {};
    QString text;
    // A positive davit overrun means the column fits, so the text speaks of the davit alone.
    // Otherwise the column's height is the problem, and its drawn height is quoted beside the
    // sheet length.
    if (fit.davit_over > 0) {
        text = QStringLiteral("吊柱连同其尺寸标注超出%1图纸的图框：按1:%2绘制时超出图框%3mm；")
                   .arg(fit.sheet_size, QString::number(fit.SCfactor),
                        core::number_text(core::round_to(fit.davit_over, 1)));
    } else {
        const double drawn = core::round_to(fit.H_TOTAL / fit.SCfactor, 1);
        text = QStringLiteral("塔总高%1mm，%2图纸容纳不下：按1:%3绘制高%4mm，超出图纸长度%5mm；")
                   .arg(core::number_text(fit.H_TOTAL), fit.sheet_size, QString::number(fit.SCfactor),
                        core::number_text(drawn), QString::number(core::to_int(sheet_length(fit.sheet_size))));
    }
    if (fit.holding_sheet.isEmpty())
        text += QStringLiteral("没有能容纳它的图纸");
    else
        text += QStringLiteral("%1图纸可以容纳(比例1:%2)，请改选%1图纸")
                    .arg(fit.holding_sheet, QString::number(fit.holding_factor));
    return text;
}

QString dimension_style_name(int SCfactor)
{
    // The result must match a dimension style of the template by name: factor 50 gives "wq1-50".
    return QStringLiteral("wq1-") + QString::number(SCfactor);
}

cad::Point frame_insertion_point(const QString& sheet_size, int SCfactor, double H_Cylinder,
                                 double Ha, double H1, double H_TOTAL)
{
    const double sc = SCfactor;
    if (sheet_size == QLatin1String("A1"))
        return {675 / sc, ((-H_Cylinder - Ha + H1 + 150 + 300) / 2) / sc, 0.0};
    // Puts the middle of the column's height 290 above the frame's lower edge, half the sheet
    // length of 580; A3 does the same with 205 and 410. A total height of 20000 at 1:50 is 400 mm,
    // so the frame starts 290 - 200 = 90 below the skirt base.
    if (sheet_size == QLatin1String("A2"))
        return {-104.0, (-H_Cylinder / sc - Ha / sc) - (290 - H_TOTAL / sc / 2), 0.0};
    if (sheet_size == QLatin1String("A3"))
        return {-73.0, (-H_Cylinder / sc - Ha / sc) - (205 - H_TOTAL / sc / 2), 0.0};
    throw std::invalid_argument("no frame for sheet size '" + sheet_size.toStdString() + "'");
}

std::vector<std::pair<QString, QString>> title_block_texts(int SCfactor,
                                                           const QStringList& N_RENKONG,
                                                           const NozzleSize (&n)[5], double D)
{
    // Position i in each marker table belongs to nozzle i + 1. The markers are placeholder texts
    // looked up in the drawing, so they must match the template character for character.
    static const char* const kClassMarkers[5] = {"第二十五个", "第二十六个", "第二十七个",
                                                 "第二十八个", "第二十九个"};
    static const char* const kPipeMarkers[5] = {"第十九个", "第二十个", "第二十一个",
                                                "第二十二个", "第二十三个"};
    static const char* const kFlangeMarkers[5] = {"第三十个", "第三十一个", "第三十二个",
                                                  "第三十三个", "第三十四个"};
    std::vector<std::pair<QString, QString>> t;
    // One manhole entry, three groups of five nozzle entries, then head and scale: 1 + 15 + 2 =
    // 18.
    t.reserve(18);
    t.emplace_back(QStringLiteral("第三十五个"),
                   QStringLiteral("M1-") + QString::number(N_RENKONG.size() + 3));
    for (int i = 0; i < 5; ++i)
        t.emplace_back(QString::fromUtf8(kClassMarkers[i]),
                       QStringLiteral("Class150 DN") + whole(n[i].DN));
    for (int i = 0; i < 5; ++i)
        t.emplace_back(QString::fromUtf8(kPipeMarkers[i]), QStringLiteral("∅") +
                                                              core::number_text(n[i].DO) +
                                                              QStringLiteral("×") +
                                                              core::number_text(n[i].Th));
    for (int i = 0; i < 5; ++i)
        t.emplace_back(QString::fromUtf8(kFlangeMarkers[i]),
                       QStringLiteral("法兰PL") + whole(n[i].DN) + QStringLiteral("-150FF"));
    t.emplace_back(QStringLiteral("第二十四个"), QStringLiteral("椭圆封头DN") + whole(D));
    t.emplace_back(QStringLiteral("第四个"), QStringLiteral("1:") + QString::number(SCfactor));
    return t;
}

void set_tukuang_rep(int SCfactor, double H_Cylinder, double Ha, double H1, cad::Space model_space,
                     cad::Document doc, const QString& sheet_size, double H_TOTAL,
                     const QStringList& N_RENKONG, double N1_DO, double N1_Th, double N1_DN,
                     double N2_DO, double N2_Th, double N2_DN, double N3_DO, double N3_Th,
                     double N3_DN, double N4_DO, double N4_Th, double N4_DN, double N5_DO,
                     double N5_Th, double N5_DN, double D)
{
    const cad::Application acad = cad::Application::GetActiveObject();
    const cad::Point at =
        frame_insertion_point(sheet_size, SCfactor, H_Cylinder, Ha, H1, H_TOTAL);
    const QString tukuang = QStringLiteral("c") + sheet_size.right(1);
    // The frame goes in unscaled because its position is already in sheet millimetres; the column
    // must stand at 1/SCfactor size for the two to match. The block name takes the sheet's digit,
    // so "A2" selects "c2".
    model_space.InsertBlock(at, tukuang, 1.0, 1.0, 1.0, 0.0);
    doc.Regen(true);
    acad.Wait(0.5);

    // Has to precede the replacement: until the frame is exploded, its texts belong to the block
    // and are not separate entities in model space.
    dissolve_block_references(doc.ModelSpace(), tukuang);

    const NozzleSize nozzles[5] = {{N1_DO, N1_Th, N1_DN}, {N2_DO, N2_Th, N2_DN},
                                   {N3_DO, N3_Th, N3_DN}, {N4_DO, N4_Th, N4_DN},
                                   {N5_DO, N5_Th, N5_DN}};
    for (const auto& [marker, text] : title_block_texts(SCfactor, N_RENKONG, nozzles, D))
        cad::replace_text_in_cad(doc, marker, text);
    doc.Regen(true);
    acad.Wait(0.5);

    // A separate pass with a newly read entity list, so it also reaches references of this block
    // that came into model space when the frame was exploded.
    dissolve_block_references(doc.ModelSpace(), QStringLiteral("kvr"));
}

} // namespace condition
