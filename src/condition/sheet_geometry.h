#pragma once
// The sheet side of the condition diagram, in sheet millimetres: the frames of the template and
// the dimension styles' text. The template generator draws them from here, and the fit of a
// drawing on its sheet measures against the same numbers.

#include <array>

namespace condition::sheet {

// A portrait frame block: outer size, border margin, binding margin on the left, scale of its
// title block and tables, and its lower left corner relative to the block's base point.
struct Frame {
    double width, height, margin, binding, scale, ox, oy;
};
// "c1" (A1) is based near the column axis at mid-height, "c2" and "c3" at their corner.
inline constexpr Frame kA1{594, 841, 10, 25, 1.0, -150, -420.5};
inline constexpr Frame kA2{420, 594, 10, 25, 0.85, 0, 0};
inline constexpr Frame kA3{297, 420, 5, 20, 0.7, 0, 0};

// Text height of the dimension style "wq1-N": at the small scales a plate spacing of 450 leaves
// too little room for "450" at 3.5. The text stands `kDimensionGap` above its line.
struct DimensionText {
    int factor;
    double height;
};
inline constexpr std::array<DimensionText, 6> kDimensionTexts{
    {{20, 3.5}, {30, 3.5}, {40, 3.5}, {50, 3.0}, {60, 2.5}, {70, 2.2}}};
inline constexpr double kDimensionGap = 1.5;
// Extension lines reach this far beyond their dimension line.
inline constexpr double kExtensionBeyond = 2;

constexpr double dimension_text_height(int factor)
{
    for (const DimensionText& t : kDimensionTexts)
        if (t.factor == factor)
            return t.height;
    return 3.5;
}

} // namespace condition::sheet
