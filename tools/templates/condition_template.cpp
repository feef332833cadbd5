// The condition-diagram template "korpe/c - COPY.dxf": what the condition diagram draws on.

#include "template_kit.h"

#include "condition/sheet_geometry.h"

namespace templates {

using namespace cad::model;

namespace {

const QString kOutline = QStringLiteral("设备轮廓线");
const QString kCentre = QStringLiteral("中心线");
const QString kDimension = QStringLiteral("标注");
const QString kText = QStringLiteral("文本");
const QString kDashed = QStringLiteral("虚线");

void add_layers(Drawing& dwg)
{
    auto layer = [&](const QString& name, int color, const char* linetype, int lineweight) {
        add_layer(dwg, name, color, linetype, lineweight);
    };
    layer(kOutline, 7, "Continuous", 50);
    layer(kCentre, 1, "CENTER", 18);
    layer(kDimension, 3, "Continuous", 18);
    layer(kText, 7, "Continuous", 25);
    layer(kDashed, 5, "DASHED", 25);
}

// A plate is 10 units across (X scale ⌊D/10⌋) and a spacing is 10 units high (Y scale ⌊s/10⌋).
// The even plate is inserted on the left shell wall and reaches right, the odd one mirrors it;
// each has its downcomer at the free end, rising above the tray as the outlet weir.
void add_plates(Drawing& dwg)
{
    for (auto [name, dir] : {std::pair{QStringLiteral("偶数板"), 1.0}, std::pair{QStringLiteral("奇数板"), -1.0}}) {
        Pen pen{dwg, dwg.add_block(name), dwg.find_layer(kOutline)};
        pen.line(0, 0, 8 * dir, 0);
        pen.line(8 * dir, 1, 8 * dir, -8.8);
    }
}

// The frame of a sheet with its title block and nozzle table; the 18 marker texts are filled
// in by the drawing after the frame has been exploded.
void add_frame(Drawing& dwg, const QString& name, const Sheet& sheet, double ox, double oy)
{
    Pen pen{dwg, dwg.add_block(name), dwg.find_layer(kText)};
    const int border = dwg.find_layer(kOutline);
    const TitleBlock tb = draw_frame(pen, border, sheet, ox, oy,
                                     {{QStringLiteral("图名"), QStringLiteral("工艺条件图")},
                                      {QStringLiteral("比例"), QStringLiteral("第四个")},
                                      {QStringLiteral("封头"), QStringLiteral("第二十四个")},
                                      {QStringLiteral("图号"), QString()},
                                      {QStringLiteral("设计"), QString()},
                                      {QStringLiteral("日期"), QString()},
                                      {QStringLiteral("审核"), QString()},
                                      {QStringLiteral("单位"), QStringLiteral("Tesmorak")}});
    const double k = sheet.scale;
    Table t;
    t.widths = {18 * k, 40 * k, 32 * k, 50 * k, 40 * k};
    t.row_height = 7 * k;
    t.text_height = 3 * k;
    t.rows = {
        {QStringLiteral("符号"), QStringLiteral("公称尺寸"), QStringLiteral("管子规格"), QStringLiteral("连接标准"), QStringLiteral("用途")},
        {QStringLiteral("N1"), QStringLiteral("第二十五个"), QStringLiteral("第十九个"), QStringLiteral("第三十个"), QStringLiteral("塔釜出料口")},
        {QStringLiteral("N2"), QStringLiteral("第二十六个"), QStringLiteral("第二十个"), QStringLiteral("第三十一个"), QStringLiteral("进料口")},
        {QStringLiteral("N3"), QStringLiteral("第二十七个"), QStringLiteral("第二十一个"), QStringLiteral("第三十二个"), QStringLiteral("回流口")},
        {QStringLiteral("N4"), QStringLiteral("第二十八个"), QStringLiteral("第二十二个"), QStringLiteral("第三十三个"), QStringLiteral("塔顶气相出口")},
        {QStringLiteral("N5"), QStringLiteral("第二十九个"), QStringLiteral("第二十三个"), QStringLiteral("第三十四个"), QStringLiteral("再沸器返回口")},
        {QStringLiteral("T1"), QStringLiteral("Class150 DN10"), QStringLiteral("∅18×2"), QStringLiteral("法兰PL10-150FF"), QStringLiteral("温度计口")},
        {QStringLiteral("T2"), QStringLiteral("Class150 DN10"), QStringLiteral("∅18×2"), QStringLiteral("法兰PL10-150FF"), QStringLiteral("压力计口")},
        {QStringLiteral("L1"), QStringLiteral("Class150 DN25"), QStringLiteral("∅34×4"), QStringLiteral("法兰PL25-150FF"), QStringLiteral("液位计口")},
        {QStringLiteral("第三十五个"), QString(), QString(), QString(), QStringLiteral("人孔")},
    };
    const double gap = 10 * k;
    pen.text(tb.left, tb.top + gap + t.height() + 2 * k, 5 * k, QStringLiteral("管口表"));
    draw_table(pen, tb.left, tb.top + gap + t.height(), t);
}

} // namespace

Drawing condition_template()
{
    Drawing dwg;
    add_linetypes(dwg);
    add_text_style(dwg);
    add_layers(dwg);
    // At the small scales a plate spacing of 450 leaves too little room for "450" at 3.5: the
    // texts would run together along the dimension chain. A manhole's size stands above its
    // centre line and its label hangs below it: the wider gap keeps the two apart.
    std::vector<int> factors;
    for (const auto& t : condition::sheet::kDimensionTexts)
        factors.push_back(t.factor);
    add_scale_styles(dwg, QStringLiteral("wq1-"), factors);
    for (const auto& t : condition::sheet::kDimensionTexts) {
        const int i = dwg.find_dim_style(QStringLiteral("wq1-%1").arg(t.factor));
        DimStyle& style = dwg.dim_styles[std::size_t(i)];
        style.text_height = t.height;
        style.gap = condition::sheet::kDimensionGap;
        style.ext_beyond = condition::sheet::kExtensionBeyond;
    }
    dwg.active_dim_style = dwg.find_dim_style(QStringLiteral("wq1-50"));
    add_plates(dwg);

    // Base points as the frame is inserted: on A1 near the column axis at mid-height of the
    // sheet, on A2 and A3 the sheet's lower left corner, 104 and 73 left of the axis.
    auto frame = [&](const char* name, const condition::sheet::Frame& f) {
        add_frame(dwg, QString::fromLatin1(name), {f.width, f.height, f.margin, f.binding, f.scale}, f.ox, f.oy);
    };
    frame("c1", condition::sheet::kA1);
    frame("c2", condition::sheet::kA2);
    frame("c3", condition::sheet::kA3);

    // "kvr": the drawing's note, placed at full size beside the top head and scaled with the
    // drawing; the drawing dissolves it at the end.
    Pen note{dwg, dwg.add_block(QStringLiteral("kvr")), dwg.find_layer(kText)};
    note.mtext(600, 1100, 130, QStringLiteral("注：图中尺寸均以毫米计"));
    dwg.add(Drawing::kModel, InsertData{dwg.find_block(QStringLiteral("kvr")), {0, 0, 0}});
    return dwg;
}

} // namespace templates
