// The graphical-solution template "korpe/fig.dxf": a McCabe-Thiele diagram without its data.
// The drawing adds the curve, the operating lines and the staircase on layer "0" in mole
// fractions, so the template works in the same units: the unit square with its axes, ticks and
// numbers every 0.1, a light grid, the diagonal y = x, the axis titles, and around them a
// landscape sheet frame with its title block.

#include "template_kit.h"

#include "core/numbers.h"

namespace templates {

using namespace cad::model;

namespace {

const QString kAxes = QStringLiteral("坐标轴");
const QString kGrid = QStringLiteral("网格");
const QString kDiagonal = QStringLiteral("对角线");
const QString kText = QStringLiteral("文本");
const QString kBorder = QStringLiteral("图框");

// An A4 landscape sheet at 140 mm per unit of mole fraction, its lower left corner placed so
// that the square has room for its numbers and titles on the left and below.
constexpr double kUnitMm = 140;
const Sheet kSheet{297 / kUnitMm, 210 / kUnitMm, 5 / kUnitMm, 10 / kUnitMm, 1 / 250.0};
constexpr double kSheetX = -0.3, kSheetY = -0.25;

constexpr double kTick = 0.015;
constexpr double kNumberHeight = 0.025;
constexpr double kTitleHeight = 0.03;
constexpr double kPi = 3.14159265358979323846;

// A text whose alignment point is `x, y`: halign 1 centre, 2 right; valign 2 middle.
void aligned_text(Drawing& dwg, int layer, double x, double y, double height, const QString& s,
                  int halign, int valign, double rotation = 0)
{
    TextData t;
    t.p = {x, y, 0};
    t.align = {x, y, 0};
    t.height = height;
    t.text = s;
    t.halign = halign;
    t.valign = valign;
    t.rotation = rotation;
    t.style = dwg.find_text_style(kTextStyle);
    dwg.add(Drawing::kModel, std::move(t), layer);
}

} // namespace

Drawing fig_template()
{
    Drawing dwg;
    // Drawing units, not sheet millimetres: a short dash of the light grid.
    dwg.add_linetype({QStringLiteral("GRID"), QStringLiteral("Grid . . . . . ."), {0.006, -0.006}});
    add_text_style(dwg);
    // The drawing's own lines (curve, operating lines, staircase) stand out from the grid.
    dwg.layers[std::size_t(dwg.find_layer(QStringLiteral("0")))].lineweight = 30;
    add_layer(dwg, kAxes, 7, "Continuous", 35);
    add_layer(dwg, kGrid, 8, "GRID", 9);
    add_layer(dwg, kDiagonal, 7, "Continuous", 25);
    add_layer(dwg, kText, 7, "Continuous", 18);
    add_layer(dwg, kBorder, 7, "Continuous", 50);

    const int axes = dwg.find_layer(kAxes), text = dwg.find_layer(kText);
    const Pen square{dwg, Drawing::kModel, axes};
    const Pen grid{dwg, Drawing::kModel, dwg.find_layer(kGrid)};
    square.rect(0, 0, 1, 1);
    for (int i = 0; i <= 10; ++i) {
        const double t = i / 10.0;
        if (i > 0 && i < 10) {
            grid.line(t, 0, t, 1);
            grid.line(0, t, 1, t);
        }
        square.line(t, 0, t, -kTick);
        square.line(0, t, -kTick, t);
        const QString number = core::number_text(core::round_to(t, 1));
        aligned_text(dwg, text, t, -kTick - 0.01 - kNumberHeight, kNumberHeight, number, 1, 0);
        aligned_text(dwg, text, -kTick - 0.01, t, kNumberHeight, number, 2, 2);
    }
    Pen{dwg, Drawing::kModel, dwg.find_layer(kDiagonal)}.line(0, 0, 1, 1);

    aligned_text(dwg, text, 0.5, -0.12, kTitleHeight, QStringLiteral("x（液相中轻组分摩尔分率）"), 1, 0);
    aligned_text(dwg, text, -0.135, 0.5, kTitleHeight, QStringLiteral("y（气相中轻组分摩尔分率）"), 1, 2,
                 kPi / 2);
    aligned_text(dwg, text, 0.5, 1.06, 0.04, QStringLiteral("图解法求理论板数"), 1, 0);

    draw_frame(Pen{dwg, Drawing::kModel, text}, dwg.find_layer(kBorder), kSheet, kSheetX, kSheetY,
               {{QStringLiteral("图名"), QStringLiteral("图解理论板数")},
                {QStringLiteral("图号"), QString()},
                {QStringLiteral("设计"), QString()},
                {QStringLiteral("日期"), QString()},
                {QStringLiteral("审核"), QString()},
                {QStringLiteral("单位"), QStringLiteral("Tesmorak")}});

    // One drawing unit is a mole fraction, not a length.
    dwg.insunits = 0;
    // A plot of the limits shows the whole sheet, as one of the extents does.
    dwg.limits_min = {kSheetX, kSheetY, 0};
    dwg.limits_max = {kSheetX + kSheet.width, kSheetY + kSheet.height, 0};
    return dwg;
}

} // namespace templates
