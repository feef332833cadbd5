#pragma once
// The values the condition-diagram tab derives while the engineer types: head heights and total
// height, manhole plates and hole diameters, nozzle sizes, and the davit's load and reach. Each
// function reads the widgets afresh; writes into wired widgets run their handlers at once.

#include "condition/davit_table.h"
#include "condition/tab.h"

#include <QList>
#include <QString>

#include <map>
#include <utility>

namespace condition {

// Heads and total height.
void update_ft(Ui* ui);
void checkbox_sta_ft_on_clicked(Ui* ui, bool checked);
QString cal_total_h(Ui* ui); // the total height text, or "输入不完整"
void update_total_h(Ui* ui);

void combobox_d_on_textchanged(Ui* ui);
void spinbox_np_on_value_changed(Ui* ui);
void spinbox_nf_on_value_changed(Ui* ui);
void combobox_hf_on_value_changed(Ui* ui);
void lineedit_ht_on_text_changed(Ui* ui);
void lineedit_hd_on_text_changed(Ui* ui);
void lineedit_hb_on_text_changed(Ui* ui);
void lineedit_h2_on_text_changed(Ui* ui);
void lineedit_H1_on_text_changed(Ui* ui);
void lineedit_h1_on_text_changed(Ui* ui);
void spinbox_nr_on_value_changed(Ui* ui);
void combobox_hr_on_value_changed(Ui* ui);

// Manhole plates and hole diameters.
void update_dr(Ui* ui);
std::pair<int, QList<int>> cal_rk_num_fbu(Ui* ui);
void update_rk_num_fbu(Ui* ui);
void checkbox_rksk_numfbu_on_clicked(Ui* ui, bool checked);

// Nozzle sizes: DN -> outer diameter and wall thickness, as the texts written into the form.
struct TubeSize {
    QString outer_diameter;
    QString wall_thickness;
};
const std::map<double, TubeSize>& tube_size();

void update_tuben1_size(Ui* ui);
void update_tuben2_size(Ui* ui);
void update_tuben3_size(Ui* ui);
void update_tuben4_size(Ui* ui);
void update_tuben5_size(Ui* ui);
void combobox_tuben1_dn_on_value_changed(Ui* ui);
void combobox_tuben2_dn_on_value_changed(Ui* ui);
void combobox_tuben3_dn_on_value_changed(Ui* ui);
void combobox_tuben4_dn_on_value_changed(Ui* ui);
void combobox_tuben5_dn_on_value_changed(Ui* ui);

// Davit load and reach.
void checkbox_if_nodz_on_clicked(Ui* ui, bool checked);
void checkbox_if_autodz_on_toggled(Ui* ui, bool checked);
void combobox_dz_w_on_textchanged(Ui* ui);
void update_dz_s(Ui* ui);
void update_david(Ui* ui);

// The davit size row of the davit boxes' current load and reach; throws when the texts are no
// whole numbers or the table has no such pair.
DavitRow get_david_size(Ui* ui);

// The whole-number value of a text (blanks around it allowed); throws std::invalid_argument.
int integer_of(const QString& text);

} // namespace condition
