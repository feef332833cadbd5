#pragma once
// Pieces that every drawing template is made of: layers and linetypes, the CJK text style,
// the dimension styles of a family of scales, and portrait sheet frames with their texts.

#include "cad/model/drawing.h"

#include <QString>
#include <vector>

namespace templates {

using cad::model::Drawing;
using cad::model::Vec3;

// The text style every template text and dimension uses; its font is the program's CJK face.
inline const QString kTextStyle = QStringLiteral("CJK");

// Linetypes in sheet millimetres (the drawings are scaled to the sheet before they are saved).
void add_linetypes(Drawing& dwg);
void add_text_style(Drawing& dwg);

// A layer with its colour, linetype and line weight (hundredths of a millimetre).
void add_layer(Drawing& dwg, const QString& name, int color, const char* linetype, int lineweight);

// One dimension style per scale factor N, named prefix + N, with linear factor N so that a
// drawing made at 1:1 and scaled by 1/N shows its true millimetres; sizes in sheet millimetres.
void add_scale_styles(Drawing& dwg, const QString& prefix, const std::vector<int>& factors);

// Drawing into a block in that block's units.
struct Pen {
    Drawing& dwg;
    int block;
    int layer = 0;
    void line(double x1, double y1, double x2, double y2) const;
    void rect(double x, double y, double w, double h) const;
    // A single-line text, `x, y` the left end of its baseline.
    void text(double x, double y, double height, const QString& s) const;
    void mtext(double x, double y, double height, const QString& s) const;
};

// Column widths and texts of a table drawn downwards from its top left corner.
struct Table {
    std::vector<double> widths;
    std::vector<std::vector<QString>> rows;   // first row: headings
    double row_height = 7;
    double text_height = 3;
    double height() const { return row_height * double(rows.size()); }
};
void draw_table(const Pen& pen, double x, double y, const Table& table);

// A portrait sheet frame: trimmed edge, drawing border (binding margin on the left) and, in the
// lower right corner, the title block. `origin` is where the sheet's lower left corner lies in
// block coordinates. Returns the top of the title block, in block coordinates, and its left edge.
struct Sheet { double width, height, margin, binding, scale; };
struct TitleBlock { double left, right, top; };
TitleBlock draw_frame(const Pen& pen, int border_layer, const Sheet& sheet, double ox, double oy,
                      const std::vector<std::pair<QString, QString>>& title_cells);

} // namespace templates
