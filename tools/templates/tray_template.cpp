// The tray-layout template "korpe/c-tb.dxf": what the tray drawing draws on.

#include "template_kit.h"

namespace templates {

using namespace cad::model;

namespace {

const QString kOutline = QStringLiteral("轮廓线");
const QString kThin = QStringLiteral("细实线");
const QString kCentre = QStringLiteral("点划线");
const QString kDimension = QStringLiteral("标注");
const QString kText = QStringLiteral("文本");

void add_layers(Drawing& dwg)
{
    auto layer = [&](const QString& name, int color, const char* linetype, int lineweight) {
        add_layer(dwg, name, color, linetype, lineweight);
    };
    layer(kOutline, 7, "Continuous", 50);
    layer(kThin, 4, "Continuous", 18);
    layer(kCentre, 1, "CENTER", 18);
    layer(kDimension, 3, "Continuous", 18);
    layer(kText, 7, "Continuous", 25);
}

// A landscape sheet centred on the block's base point, where the tray's centre lands; the scale
// cell holds "factor", which the drawing replaces with "1:N".
void add_frame(Drawing& dwg, const QString& name, const Sheet& sheet)
{
    Pen pen{dwg, dwg.add_block(name), dwg.find_layer(kText)};
    draw_frame(pen, dwg.find_layer(kOutline), sheet, -sheet.width / 2, -sheet.height / 2,
               {{QStringLiteral("图名"), QStringLiteral("塔板布置图")},
                {QStringLiteral("比例"), QStringLiteral("factor")},
                {QStringLiteral("图号"), QString()},
                {QStringLiteral("设计"), QString()},
                {QStringLiteral("日期"), QString()},
                {QStringLiteral("审核"), QString()},
                {QStringLiteral("单位"), QStringLiteral("Tesmorak")},
                {QStringLiteral("张数"), QStringLiteral("1")}});
}

} // namespace

Drawing tray_template()
{
    Drawing dwg;
    // Only the centre lines have a pattern.
    dwg.add_linetype({QStringLiteral("CENTER"), QStringLiteral("Center ____ _ ____ _ ____"), {12, -3, 2, -3}});
    add_text_style(dwg);
    add_layers(dwg);
    add_scale_styles(dwg, QStringLiteral("tb1-"), {2, 4, 5, 6, 8, 10, 15, 20, 30, 40, 50, 60, 70});
    dwg.active_dim_style = dwg.find_dim_style(QStringLiteral("tb1-10"));

    add_frame(dwg, QStringLiteral("TBC1"), {841, 594, 10, 25, 1.0});
    add_frame(dwg, QStringLiteral("TBC2"), {594, 420, 10, 25, 0.85});
    add_frame(dwg, QStringLiteral("TBC3"), {420, 297, 5, 20, 0.7});
    add_frame(dwg, QStringLiteral("TBC4"), {297, 210, 5, 20, 0.5});
    return dwg;
}

} // namespace templates
