/*
 * Recomputes the dependent fields of the tab whenever one of their inputs changes. The handlers
 * near the widgets are thin and pass on to update functions, which read the widgets, calculate and
 * write the result back. Those writes can set off further handlers, so the order of writes
 * matters: heads and manhole count come before the total height, and the davit's load before its
 * reach. The automatic parts act only while their check box is ticked, and typed values stay
 * otherwise.
 */
#include "condition/derived.h"

#include "core/numbers.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace condition {

int integer_of(const QString& text)
{
    // Parsed as long long first, so a value beyond the range of int raises an error instead of
    // being cut down by the cast.
    const long long v = core::to_integer(text);
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw core::NumberError(text, true);
    return int(v);
}

// ---- Heads and total height ----------------------------------------------------------------

namespace {

// The standard 2:1 ellipsoidal head of the current diameter. The four writes stay in this order:
// each one that changes a field re-derives the total height through that field's handler.
void write_standard_heads(Ui* ui)
{
    const int D = integer_of(ui->comboBox_D->currentText());
    // Clearing first makes the next setText a real change even when the value stays the same, so
    // the field's textChanged signal is emitted.
    ui->lineEdit_h1->clear();
    // The limit belongs to the lower case: D = 2000 gives 25, D = 2001 gives 40.
    ui->lineEdit_h1->setText(D <= 2000 ? QStringLiteral("25") : QStringLiteral("40"));
    const long long h1 = integer_of(ui->lineEdit_h1->text());
    // A quarter of the diameter is the depth of a 2:1 head. D = 2400 gives 600, and with h1 = 40
    // the field H1 becomes 640, so H1 already contains the straight flange.
    const long long q = core::to_int(D / 4.0);
    ui->lineEdit_H1->clear();
    ui->lineEdit_H1->setText(QString::number(h1 + q));
}

} // namespace

void update_ft(Ui* ui)
{
    // With the box unticked the head heights belong to the user and must survive a change of
    // diameter.
    if (!ui->checkBox_sta_FT->isChecked())
        return;
    write_standard_heads(ui);
}

void checkbox_sta_ft_on_clicked(Ui* ui, bool checked)
{
    if (checked) {
        // Disabling blocks typing only; setText still works on the locked fields. Unticking
        // unlocks them and leaves the last computed values as a starting point.
        ui->lineEdit_H1->setEnabled(false);
        ui->lineEdit_h1->setEnabled(false);
        write_standard_heads(ui);
    } else {
        ui->lineEdit_H1->setEnabled(true);
        ui->lineEdit_h1->setEnabled(true);
    }
}

QString cal_total_h(Ui* ui)
{
    // h1 takes part in the test although the sum does not use it.
    for (const QLineEdit* field : {ui->lineEdit_HT, ui->lineEdit_HD, ui->lineEdit_HB,
                                   ui->lineEdit_H2, ui->lineEdit_H1, ui->lineEdit_h1}) {
        if (!core::is_number(field->text()))
            return QStringLiteral("输入不完整");
    }
    const double HT = core::to_number(ui->lineEdit_HT->text());
    const double HD = core::to_number(ui->lineEdit_HD->text());
    const double HB = core::to_number(ui->lineEdit_HB->text());
    const double H2 = core::to_number(ui->lineEdit_H2->text());
    const double H1 = core::to_number(ui->lineEdit_H1->text());
    const double HF = core::to_number(ui->comboBox_HF->currentText());
    const double HR = core::to_number(ui->comboBox_HR->currentText());
    const double NP = ui->spinBox_NP->value();
    const double NR = ui->spinBox_NR->value();

    // This order of operations fixes the rounding of fractional inputs.
    const double a = NP - 1;
    // NP plates have NP - 1 gaps: one is HF, NR - 1 are HR, and the remaining NP - 1 - NR are HT.
    // With NP 20, NR 3, HT 450, HF 600, HR 600, H1 475, HD 1200, HB 1800 and H2 3000 the sum is
    // 7200 + 600 + 475 + 1200 + 1200 + 1800 + 3000 = 15475.
    const double b = a - NR;
    const double c = b * HT;
    const double d = c + HF;
    const double e = d + H1;
    const double f = NR - 1;
    const double g = f * HR;
    double k = e + g;
    k = k + HD;
    k = k + HB;
    k = k + H2;
    return core::number_text(k);
}

void update_total_h(Ui* ui)
{
    ui->lineEdit_H->setText(cal_total_h(ui));
}

void combobox_d_on_textchanged(Ui* ui)
{
    // Heads go first because the total reads H1. A diameter that is no whole number throws, at the
    // latest in update_david, which parses it even when the automatic choice is off.
    update_ft(ui);
    update_total_h(ui);
    update_david(ui);
}

void spinbox_np_on_value_changed(Ui* ui)
{
    // The plate list comes first: it may write a new NR, which the total then reads.
    update_rk_num_fbu(ui);
    update_total_h(ui);
}

void spinbox_nf_on_value_changed(Ui* ui)
{
    // NF is no term of the total height; it acts on it only through the manhole count NR.
    update_rk_num_fbu(ui);
    update_total_h(ui);
}

void combobox_hf_on_value_changed(Ui* ui) { update_total_h(ui); }
void lineedit_ht_on_text_changed(Ui* ui) { update_total_h(ui); }
void lineedit_hd_on_text_changed(Ui* ui) { update_total_h(ui); }
void lineedit_hb_on_text_changed(Ui* ui) { update_total_h(ui); }
void lineedit_h2_on_text_changed(Ui* ui) { update_total_h(ui); }
void lineedit_H1_on_text_changed(Ui* ui) { update_total_h(ui); }
// h1 is not summed, but it is part of the completeness test, so editing it can switch the result
// between a number and the incomplete text.
void lineedit_h1_on_text_changed(Ui* ui) { update_total_h(ui); }
void spinbox_nr_on_value_changed(Ui* ui) { update_total_h(ui); }
void combobox_hr_on_value_changed(Ui* ui) { update_total_h(ui); }

// ---- Manhole plates and hole diameters -----------------------------------------------------

void update_dr(Ui* ui)
{
    // The list is rebuilt on every call, so an earlier choice of diameter is not kept.
    ui->comboBox_DR->clear();
    if (ui->radioButton_RK->isChecked())
        ui->comboBox_DR->addItems({QStringLiteral("450"), QStringLiteral("500"), QStringLiteral("600")});
    else
        ui->comboBox_DR->addItems({QStringLiteral("100"), QStringLiteral("150"), QStringLiteral("200"),
                                   QStringLiteral("250")});
}

std::pair<int, QList<int>> cal_rk_num_fbu(Ui* ui)
{
    // Manholes sit on the feed plate and every seventh plate from it in both directions. NP 30 and
    // NF 15 give 15, 8, 1 downwards and 22, 29 upwards; sorted and with plate 1 moved, the result
    // is 5 and 2, 8, 15, 22, 29.
    const int NP = ui->spinBox_NP->value();
    const int NF = ui->spinBox_NF->value();
    QList<int> plates;
    for (int p = NF; p >= 1; p -= 7)
        plates.append(p);
    // Starts one step above NF, which the first loop has already added.
    for (int p = NF + 7; p <= NP; p += 7)
        plates.append(p);
    std::sort(plates.begin(), plates.end());
    // No manhole on plate 1; the next entry is at least 8, so the list stays ascending.
    const qsizetype one = plates.indexOf(1);
    if (one >= 0)
        plates[one] = 2;
    return {int(plates.size()), plates};
}

void update_rk_num_fbu(Ui* ui)
{
    if (!ui->checkBox_RKSK_NUMFBU->isChecked())
        return;
    ui->spinBox_NR->clear();
    ui->lineEdit_RK_FBU->clear();
    const auto [count, plates] = cal_rk_num_fbu(ui);
    ui->spinBox_NR->setValue(count);
    QStringList texts;
    for (int p : plates)
        texts << QString::number(p);
    // The drawing step splits this text at the same comma to get the plates back.
    ui->lineEdit_RK_FBU->setText(texts.join(QLatin1Char(',')));
}

void checkbox_rksk_numfbu_on_clicked(Ui* ui, bool checked)
{
    if (checked) {
        ui->spinBox_NR->setEnabled(false);
        ui->lineEdit_RK_FBU->setEnabled(false);
        update_rk_num_fbu(ui);
    } else {
        ui->spinBox_NR->setEnabled(true);
        ui->lineEdit_RK_FBU->setEnabled(true);
    }
}

// ---- Nozzle sizes --------------------------------------------------------------------------

const std::map<double, TubeSize>& tube_size()
{
    static const std::map<double, TubeSize> table = {
        {10, {"17", "2.5"}},    {15, {"21", "2.5"}},    {20, {"27", "2.5"}},
        {25, {"34", "4"}},      {32, {"42", "4"}},      {40, {"48", "4"}},
        {50, {"60", "4"}},      {65, {"76", "4"}},      {80, {"89", "6"}},
        {100, {"114", "6"}},    {125, {"140", "6"}},    {150, {"168", "6"}},
        {200, {"219", "8"}},    {250, {"273", "10"}},   {300, {"325", "10"}},
        {350, {"356", "10"}},   {400, {"406", "10"}},   {450, {"457", "10"}},
        {500, {"508", "12"}},   {600, {"610", "12"}},   {700, {"711", "12"}},
        {800, {"813", "12"}},   {900, {"914", "12"}},   {1000, {"1016", "12"}},
        {1200, {"1220", "15"}}, {1400, {"1422", "15"}}, {1600, {"1626", "15"}},
        {1800, {"1829", "16"}}, {2000, {"2032", "16"}},
    };
    return table;
}

namespace {

const TubeSize& tube_row(const QComboBox* dn_box)
{
    // The lookup is exact, with no nearest size: DN 100 gives 114 and 6, DN 110 throws.
    const double dn = core::to_number(dn_box->currentText());
    // A NaN key would compare equivalent to the first row.
    const auto it = std::isfinite(dn) ? tube_size().find(dn) : tube_size().end();
    if (it == tube_size().end())
        throw std::out_of_range("no nozzle size for DN " + dn_box->currentText().toStdString());
    return it->second;
}

void fill_tube(const QComboBox* dn_box, QLineEdit* outer, QLineEdit* wall)
{
    // The lookup runs before setText is entered, so an unknown DN throws with both fields still
    // unchanged.
    outer->setText(tube_row(dn_box).outer_diameter);
    wall->setText(tube_row(dn_box).wall_thickness);
}

} // namespace

void update_tuben1_size(Ui* ui) { fill_tube(ui->comboBox_tubeN1_DN, ui->lineEdit_tubeN1_DO, ui->lineEdit_tubeN1_Th); }
void update_tuben2_size(Ui* ui) { fill_tube(ui->comboBox_tubeN2_DN, ui->lineEdit_tubeN2_DO, ui->lineEdit_tubeN2_Th); }
void update_tuben3_size(Ui* ui) { fill_tube(ui->comboBox_tubeN3_DN, ui->lineEdit_tubeN3_DO, ui->lineEdit_tubeN3_Th); }
void update_tuben4_size(Ui* ui) { fill_tube(ui->comboBox_tubeN4_DN, ui->lineEdit_tubeN4_DO, ui->lineEdit_tubeN4_Th); }
void update_tuben5_size(Ui* ui) { fill_tube(ui->comboBox_tubeN5_DN, ui->lineEdit_tubeN5_DO, ui->lineEdit_tubeN5_Th); }
void combobox_tuben1_dn_on_value_changed(Ui* ui) { update_tuben1_size(ui); }
void combobox_tuben2_dn_on_value_changed(Ui* ui) { update_tuben2_size(ui); }
void combobox_tuben3_dn_on_value_changed(Ui* ui) { update_tuben3_size(ui); }
void combobox_tuben4_dn_on_value_changed(Ui* ui) { update_tuben4_size(ui); }
void combobox_tuben5_dn_on_value_changed(Ui* ui) { update_tuben5_size(ui); }

// ---- Davit load and reach ------------------------------------------------------------------

namespace {

void set_davit_boxes_enabled(Ui* ui, bool on)
{
    ui->comboBox_DZ_useT->setEnabled(on);
    ui->comboBox_DZ_W->setEnabled(on);
    ui->comboBox_DZ_S->setEnabled(on);
}

// The reaches the table offers for a load, as plain whole-number texts in table order.
QStringList reaches_of(double W)
{
    QStringList out;
    for (const DavitTableEntry& entry : david_sta_size()) {
        if (entry.row.W == W)
            out << QString::number(core::to_int(entry.row.S));
    }
    return out;
}

} // namespace

void checkbox_if_nodz_on_clicked(Ui* ui, bool checked)
{
    if (checked) {
        ui->checkBox_IF_autoDZ->setChecked(false); // unlocks the boxes through its handler
        ui->checkBox_IF_autoDZ->setEnabled(false);
        // Must follow the untick above, whose handler enables these boxes.
        set_davit_boxes_enabled(ui, false);
    } else {
        ui->checkBox_IF_autoDZ->setEnabled(true);
        ui->checkBox_IF_autoDZ->setChecked(true); // picks the davit through its handler
    }
}

void checkbox_if_autodz_on_toggled(Ui* ui, bool checked)
{
    if (checked) {
        set_davit_boxes_enabled(ui, false);
        // The box already counts as ticked when toggled arrives, so the check inside update_david
        // passes.
        update_david(ui);
    } else {
        set_davit_boxes_enabled(ui, true);
    }
}

void combobox_dz_w_on_textchanged(Ui* ui)
{
    update_dz_s(ui);
}

void update_dz_s(Ui* ui)
{
    ui->comboBox_DZ_S->clear();
    // Any text other than exactly "500" lists the reaches for 1000 kg.
    const bool light = ui->comboBox_DZ_W->currentText() == QStringLiteral("500");
    ui->comboBox_DZ_S->addItems(reaches_of(light ? 500 : 1000));
}

void update_david(Ui* ui)
{
    const int D = integer_of(ui->comboBox_D->currentText());
    long long tag_S = 0;
    if (!ui->checkBox_IF_autoDZ->isChecked())
        return;
    const int tag_W = D >= 1800 ? 1000 : 500;
    // No early exit: the last matching row, the largest reach of the load, wins.
    for (const DavitTableEntry& entry : david_sta_size()) {
        const DavitRow& r = entry.row;
        // The arm must lie between 0.3 and 0.7 of the diameter. D = 2000 takes load 1000 and
        // allows 600 to 1400: S 1600 with e 300 gives 1300 and fits, S 1800 gives 1500 and does
        // not, so 1600 is chosen. D = 600 allows 180 to 420, which no row meets, and tag_S stays
        // 0.
        const double arm = r.S - r.e;
        if (r.W == tag_W && 0.3 * D <= arm && arm <= 0.7 * D)
            tag_S = core::to_int(r.S);
    }
    // The load goes first: its change handler refills the reach list and would discard a reach
    // selected earlier.
    ui->comboBox_DZ_W->setCurrentText(QString::number(tag_W));
    // "0" when nothing matched: no item has it, so the reach stays as it is.
    ui->comboBox_DZ_S->setCurrentText(QString::number(tag_S));
}

DavitRow get_david_size(Ui* ui)
{
    const int W = integer_of(ui->comboBox_DZ_W->currentText());
    const int S = integer_of(ui->comboBox_DZ_S->currentText());
    return david_size_row(W, S);
}

} // namespace condition
