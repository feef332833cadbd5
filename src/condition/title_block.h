#pragma once
// Fitting the full-size drawing onto its sheet: the scale factor, the frame of the sheet size and
// the title block's placeholder texts.

#include "cad/cad.h"
#include "condition/davit.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace condition {

// The first of 20, 30, 40, 50, 60, 70 at which the column fills 0.5 to 0.8 of the sheet length
// (A1 821, A2 580, A3 410), else 50. Throws std::invalid_argument for another sheet size.
int choose_scfactor(const QString& sheet_size, double H_TOTAL);

// How the column lies on its sheet at the factor `choose_scfactor` gives. It fits while it fills
// no more than the 0.8 of the sheet length that the scale rule allows; only a column taller than
// every factor allows falls back to 1:50 and then runs off the sheet. `holding_sheet` is then
// the smallest other sheet size that would hold it (with its factor), or empty when none does.
// Throws std::invalid_argument for an unknown sheet size, as `choose_scfactor` does.
struct SheetFit {
    QString sheet_size;
    double H_TOTAL = 0;
    int SCfactor = 50;
    bool fits = true;
    QString holding_sheet;
    int holding_factor = 0;
    // A davit that would leave the frame at every factor the column allows: how far (sheet mm)
    // it runs over the inner border at `SCfactor`, upwards or to the left. 0 when it stays in.
    double davit_over = 0;
};
SheetFit sheet_fit(const QString& sheet_size, double H_TOTAL);

// The same with a davit on the column's shoulder: the frame holds the column as above and the
// davit with its dimensions inside its inner border. When the factor of the scale rule lets the
// davit run out of the frame, the next larger factor at which it stays in is taken, as a column
// too tall for one factor takes the next; when there is none, the rule's factor stays, the
// drawing does not fit and `davit_over` says by how much.
SheetFit sheet_fit(const QString& sheet_size, double H_Cylinder, double Ha, double H1,
                   const std::optional<DavitExtent>& davit);

// What the user reads about a column that does not fit its sheet; empty when it fits.
QString sheet_fit_warning(const SheetFit& fit);

// "wq1-" followed by the scale factor.
QString dimension_style_name(int SCfactor);

// Where the frame block "c1", "c2" or "c3" goes, in sheet millimetres.
cad::Point frame_insertion_point(const QString& sheet_size, int SCfactor, double H_Cylinder,
                                 double Ha, double H1, double H_TOTAL);

struct NozzleSize {
    double DO, Th, DN;
};

// The 18 markers of the title block and their replacements, in the order they are applied.
// Throws std::domain_error when a DN or D has no whole-number part (not finite).
std::vector<std::pair<QString, QString>> title_block_texts(int SCfactor,
                                                           const QStringList& N_RENKONG,
                                                           const NozzleSize (&nozzles)[5],
                                                           double D);

// Inserts and explodes the frame of the sheet size, fills its placeholders and dissolves the
// template's block "kvr". Runs after the drawing has been scaled.
void set_tukuang_rep(int SCfactor, double H_Cylinder, double Ha, double H1, cad::Space model_space,
                     cad::Document doc, const QString& sheet_size, double H_TOTAL,
                     const QStringList& N_RENKONG, double N1_DO, double N1_Th, double N1_DN,
                     double N2_DO, double N2_Th, double N2_DN, double N3_DO, double N3_Th,
                     double N3_DN, double N4_DO, double N4_Th, double N4_DN, double N5_DO,
                     double N5_Th, double N5_DN, double D);

} // namespace condition
