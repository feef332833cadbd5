#pragma once
// The pipe davit of the condition diagram, on the column's left side: 110 lines, arcs, centre
// lines and dimensions at full size, from one row of the davit size table.

#include "cad/cad.h"
#include "condition/davit_table.h"

namespace condition {

// Draws the davit anchored at (-R, -l) on the left shell line. `doc` is not used.
void draw_david(cad::Document doc, cad::Space model_space, double R, const DavitRow& david);

// Where the davit reaches at full size, in the diagram's coordinates: its highest and leftmost
// outline, the line of its reach dimension (above the arm, the text standing on it) and the line
// of its height dimension (the text on its left). Dimension texts are sized on the sheet, so
// they are not part of these numbers.
struct DavitExtent {
    double top;            // highest outline
    double left;           // leftmost outline
    double reach_line_y;   // the reach dimension's line
    double height_line_x;  // the height dimension's line
};
DavitExtent david_extent(double R, const DavitRow& david);

} // namespace condition
