#pragma once
// Nozzles of the condition diagram: a pipe stub with its flange, 150 from the base point to the
// flange's outer face, and the nozzle's label.

#include "cad/cad.h"

#include <QString>

namespace condition {

struct FlangeSize {
    double outer_diameter;
    double thickness;
};

// The flange of nominal diameter `dn` (DN 10 to 1000, 24 sizes); throws std::out_of_range for any
// other value. There is no nearest-size rule.
FlangeSize falan_sheet(double dn);

// Draws the eight outline lines of a nozzle projecting from `pos` ("right", "left" or "up"; any
// other text draws nothing) and its label `tube_num`. The flange is looked up first, so an unknown
// DN fails before anything of the nozzle is drawn.
void draw_tube_fl(cad::Space model_space, double do_t, double thickness_t, double dn_f,
                  const cad::Point& pos, const QString& direction, const QString& tube_num);

} // namespace condition
