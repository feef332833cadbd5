#pragma once
// The pipe davit of the condition diagram, on the column's left side: 110 lines, arcs, centre
// lines and dimensions at full size, from one row of the davit size table.

#include "cad/cad.h"
#include "condition/davit_table.h"

namespace condition {

// Draws the davit anchored at (-R, -l) on the left shell line. `doc` is not used.
void draw_david(cad::Document doc, cad::Space model_space, double R, const DavitRow& david);

} // namespace condition
