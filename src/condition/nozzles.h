#pragma once
// Nozzles of the condition diagram: a pipe stub with its flange, 150 from the base point to the
// flange's outer face, and the nozzle's label.

#include "cad/cad.h"

#include <QString>

namespace condition {

// Height of the diagram's own texts (plate numbers, manhole and nozzle labels) at full size. A
// manhole's label hangs below its centre line and the number of the plate below stands 165 above
// that plate: in a 650 manhole space both fit, with room between, only up to this height.
inline constexpr double kLabelHeight = 100;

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
