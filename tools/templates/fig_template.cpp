// The graphical-solution template "korpe/fig.dxf": the drawing draws in mole fractions on layer
// "0", so the template holds the standard tables and, for a plot of the limits, the unit square.

#include "template_kit.h"

namespace templates {

Drawing fig_template()
{
    Drawing dwg;
    dwg.limits_min = {0, 0, 0};
    dwg.limits_max = {1, 1, 0};
    return dwg;
}

} // namespace templates
