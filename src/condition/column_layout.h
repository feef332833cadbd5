#pragma once
// The composition of the condition diagram at full size: shell, plate stack with numbers,
// manholes, heads, skirt, nozzles, bottom pipe, axis, dimension chain, anchor bolts and davit.
// Origin on the column axis at the top tangent line, y upwards.

#include "cad/cad.h"
#include "condition/davit_table.h"
#include "condition/title_block.h"

#include <QString>
#include <QStringList>

#include <set>

namespace condition {

// The drawing parameters as the tab hands them to the drawing thread.
struct ColumnParameters {
    double D, HT, HD, HW;
    int NP, SR;
    double HF;
    int N_FEED;
    double HR, R_RENKONG, Ha, H1, h1;
    QStringList N_RENKONG;
    double N1_DO, N1_Th, N1_DN, N2_DO, N2_Th, N2_DN, N3_DO, N3_Th, N3_DN;
    double N4_DO, N4_Th, N4_DN, N5_DO, N5_Th, N5_DN;
    bool checkBox_IF_noDZ_isChecked;
    DavitRow david_size;
    QString sheet_size;
};

// Shell length between the tangent lines: (NP - 1 - SR) HT + HF + (SR - 1) HR + HD + HW.
double cylinder_height(const ColumnParameters& p);
// From the top of the top head to the skirt base: H_Cylinder + H1 + Ha.
double total_height(const ColumnParameters& p);
// The column on its sheet (`sheet_size`), by its total height and the davit when one is drawn:
// the factor the drawing scales by, and whether the drawing then fits, which the data check
// tells before drawing.
SheetFit sheet_fit_of(const ColumnParameters& p);

// A whole decimal number as a manhole plate text holds it: blanks around it, a sign, any Unicode
// decimal digits, single underscores between digits. Throws std::invalid_argument otherwise.
// A value beyond the range of long long saturates (it matches no plate either way).
long long parse_plate_number(const QString& text);

// The plates that a manhole space follows: each manhole plate number minus 1.
std::set<long long> manhole_plates_minus1(const QStringList& N_RENKONG);

// What follows a plate: the kind of space below it and how the plate is drawn.
struct PlateCase {
    enum class Space { Normal, Manhole, Feed } space;
    bool even;
    QString block;  // "偶数板" or "奇数板"
    int side;       // -1: the block stands at x = -R, +1: at x = R
    double spacing; // HT, HR or HF
    double dy;      // height of the plate number above the plate line
};
// The feed test comes first: a space that is both the feed space and a manhole space is the feed
// space.
PlateCase plate_case(int N_NOW, const ColumnParameters& p,
                     const std::set<long long>& N_RENKONG_minus1);

void draw_column_layout(cad::Document doc, cad::Space model_space, double R, double H_Cylinder,
                        double H_TOTAL, const ColumnParameters& p);

} // namespace condition
