/*
 * Registers the styles and layers of a template and turns tables and sheet frames into plain lines
 * and texts. Everything drawn goes through Pen, which adds entities to one block and layer of the
 * Drawing it refers to. The text style must be registered before text is drawn, because Pen looks
 * it up by name for each text.
 */
#include "template_kit.h"

#include "core/fonts.h"

namespace templates {

using namespace cad::model;

void add_linetypes(Drawing& dwg)
{
    // Positive lengths are dashes and negative ones gaps, so CENTER repeats every 12 + 3 + 2 + 3 =
    // 20 units.
    dwg.add_linetype({QStringLiteral("CENTER"), QStringLiteral("Center ____ _ ____ _ ____"), {12, -3, 2, -3}});
    dwg.add_linetype({QStringLiteral("DASHED"), QStringLiteral("Dashed __ __ __ __ __"), {4, -1.5}});
}

void add_layer(Drawing& dwg, const QString& name, int color, const char* linetype, int lineweight)
{
    Layer l;
    l.name = name;
    l.color = color;
    l.linetype = QString::fromLatin1(linetype);
    l.lineweight = lineweight;
    dwg.add_layer(l);
}

void add_text_style(Drawing& dwg)
{
    TextStyle s;
    s.name = kTextStyle;
    s.font = QStringLiteral("SourceHanSansSC-Regular.otf");
    s.family = core::kFormFamily;
    dwg.active_text_style = dwg.add_text_style(s);
}

void add_scale_styles(Drawing& dwg, const QString& prefix, const std::vector<int>& factors)
{
    for (int n : factors) {
        DimStyle s;
        s.name = prefix + QString::number(n);
        s.scale = 1;
        // With factor 10, a 1000 mm length drawn 100 mm long is labelled 1000.
        s.linear_factor = n;
        s.text_height = 3.5;
        s.arrow = 3;
        s.ext_offset = 1;
        s.ext_beyond = 2;
        s.gap = 1;
        s.decimals = 0;
        s.text_above = 1;
        s.text_style = kTextStyle;
        dwg.add_dim_style(s);
    }
}

void Pen::line(double x1, double y1, double x2, double y2) const
{
    dwg.add(block, LineData{{x1, y1, 0}, {x2, y2, 0}}, layer);
}

void Pen::rect(double x, double y, double w, double h) const
{
    line(x, y, x + w, y);
    line(x + w, y, x + w, y + h);
    line(x + w, y + h, x, y + h);
    line(x, y + h, x, y);
}

void Pen::text(double x, double y, double height, const QString& s) const
{
    TextData t;
    t.p = {x, y, 0};
    t.height = height;
    t.text = s;
    t.style = dwg.find_text_style(kTextStyle);
    dwg.add(block, std::move(t), layer);
}

void Pen::mtext(double x, double y, double height, const QString& s) const
{
    MTextData t;
    t.p = {x, y, 0};
    t.height = height;
    t.text = s;
    t.style = dwg.find_text_style(kTextStyle);
    dwg.add(block, std::move(t), layer);
}

void draw_table(const Pen& pen, double x, double y, const Table& table)
{
    double width = 0;
    for (double w : table.widths) width += w;
    const double h = table.row_height;
    for (std::size_t r = 0; r <= table.rows.size(); ++r) pen.line(x, y - h * double(r), x + width, y - h * double(r));
    double cx = x;
    // Runs one past the last column to draw the right edge; the check below keeps that extra pass
    // from reading a width.
    for (std::size_t c = 0; c <= table.widths.size(); ++c) {
        pen.line(cx, y, cx, y - table.height());
        if (c < table.widths.size()) cx += table.widths[c];
    }
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        cx = x;
        // A row shorter than the widths leaves its remaining cells blank, and texts beyond the
        // last column are dropped.
        for (std::size_t c = 0; c < table.widths.size() && c < table.rows[r].size(); ++c) {
            if (!table.rows[r][c].isEmpty())
                pen.text(cx + 1, y - h * double(r + 1) + (h - table.text_height) / 2, table.text_height, table.rows[r][c]);
            cx += table.widths[c];
        }
    }
}

TitleBlock draw_frame(const Pen& pen, int border_layer, const Sheet& s, double ox, double oy,
                      const std::vector<std::pair<QString, QString>>& title_cells)
{
    pen.rect(ox, oy, s.width, s.height);
    // The copy refers to the same drawing and block, so changing its layer leaves the caller's pen
    // alone.
    Pen border = pen;
    border.layer = border_layer;
    const double left = ox + s.binding, bottom = oy + s.margin;
    const double right = ox + s.width - s.margin, top = oy + s.height - s.margin;
    border.rect(left, bottom, right - left, top - bottom);

    // Title block: label and value pairs in two columns of pairs.
    const double k = s.scale;
    const double w = 180 * k, row = 8 * k, th = 3.5 * k;
    // Rounds up, so 7 cells take 4 rows and the last right-hand pair stays blank.
    const std::size_t rows = (title_cells.size() + 1) / 2;
    const double x0 = right - w, y0 = bottom + row * double(rows);
    border.rect(x0, bottom, w, y0 - bottom);
    const double col[4] = {0, 25 * k, 90 * k, 115 * k};
    for (std::size_t r = 1; r < rows; ++r) pen.line(x0, bottom + row * double(r), right, bottom + row * double(r));
    for (double c : {col[1], col[2], col[3]}) pen.line(x0 + c, bottom, x0 + c, y0);
    for (std::size_t i = 0; i < title_cells.size(); ++i) {
        // Pairs fill each row left to right from the top: i = 3 gives row 1, side 1, with its
        // label at 90 * k and its value at 115 * k.
        std::size_t r = i / 2, side = i % 2;
        // Centres the text height in the row: at scale 1 the baseline lies (8 - 3.5) / 2 = 2.25
        // above the row's lower line.
        double y = y0 - row * double(r + 1) + (row - th) / 2;
        pen.text(x0 + col[side * 2] + 1.5 * k, y, th, title_cells[i].first);
        if (!title_cells[i].second.isEmpty()) pen.text(x0 + col[side * 2 + 1] + 1.5 * k, y, th, title_cells[i].second);
    }
    return {x0, right, y0};
}

} // namespace templates
