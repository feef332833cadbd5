#pragma once
// The tray base of the tray-layout drawing: tower circle, weirs, calming lines, active area,
// piece seams, centre lines and dimensions; the circle filter of the holes; the scale factor
// and the frame of the sheet.

#include "cad/cad.h"

#include <QString>

#include <utility>
#include <vector>

namespace tray {

// Layers of the tray template.
inline const QString kOutlineLayer = QStringLiteral("轮廓线");
inline const QString kThinLayer = QStringLiteral("细实线");
inline const QString kCentreLayer = QStringLiteral("点划线");
inline const QString kDimensionLayer = QStringLiteral("标注");

// The scale factors the tray drawing can choose, in the order they are tried.
inline constexpr int kScaleFactors[] = {2, 4, 5, 6, 8, 10, 15, 20, 30, 40, 50, 60, 70};

// Sheet height of the dimension texts (the template's styles "tb1-N") and the least room kept
// between two of them or between a text and an extension line, in sheet millimetres.
inline constexpr double kDimensionTextHeight = 3.5;
inline constexpr double kDimensionTextGap = 1.5;

// One dimension of a row that shares a dimension line: its two ends along the line, the width of
// its text and the side (-1 before x1, +1 after x2) its text takes when it does not fit between.
struct DimensionSpan {
    double x1, x2, width;
    int outside;
};

// Where along the line each text stands (its centre), for spans given in their order along the
// line: between its ends when it fits with `gap` on both sides, beside them otherwise, and no two
// texts closer than `gap`.
std::vector<double> place_dimension_texts(const std::vector<DimensionSpan>& spans, double gap);

// The first factor at which `l_total` fills 0.15 to 0.6 of the sheet length (A1 821, A2 580,
// A3 410, A4 280), else 50. Throws std::invalid_argument for another sheet size.
int tb_choose_scfactor(const QString& sheetsize, double l_total);

// "tb1-" followed by the scale factor.
QString tb_dimension_style_name(int SCfactor);

// The seam gap between tray pieces: 10 up to R 1500, 15 up to R 2500, else 20.
double seam_gap(double R);

// Draws the tray base at full size around `center_array` and returns (yy, jiange): the negated
// half-height of the active area at the inlet-side calming line and the seam gap. A weir or
// calming line that does not cut its circle is an error (std::domain_error), as is a failing
// CAD call.
std::pair<double, double> draw_tb_base(double D, double Wc, double Wd, cad::Space model_space,
                                       const cad::Point& center_array, cad::Document doc,
                                       int taban_kuaishu, double Ws1, double Ws2);

// The (yy, jiange) that `draw_tb_base` gives, without drawing; the same domain error when the
// inlet-side calming line misses the active circle.
std::pair<double, double> tb_base_values(double D, double Wc, double Wd, double Ws2);

// True when a hole of radius `r_hole` at `center` reaches the edge of the active circle or
// touches a piece seam (bounds inclusive). `D` is not used.
bool is_circle_invalid(int taban_kuaishu, double D, double r_hole, double R_small, double y,
                       double jiange, const cad::Point& center,
                       const cad::Point& target_point = {0.0, 0.0, 0.0});

// Inserts the frame "TBC" + last character of `sheetsize` at (-100 / SCfactor, 0, 0), scale 1,
// explodes and removes it and writes the scale "1:N" into every text holding "factor".
void tb_set_tukuang_rep(cad::Document doc, cad::Space model_space, const QString& sheetsize,
                        int SCfactor);

} // namespace tray
