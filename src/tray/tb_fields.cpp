/*
 * Keeps the dependent fields of the form in step with the ones the user edits. Weir length lw and
 * width Wd determine each other through the diameter, and the two radio buttons decide which is
 * typed and which is computed. Since writing a field can run its own handler, update_wd and
 * update_lw each return at once unless their radio button is checked, which stops the two from
 * calling each other in circles. Changes to drawing inputs also empty the last hole count and,
 * through it, the open area.
 */
#include "tray/tb_fields.h"

#include "core/numbers.h"
#include "tray/tb_state.h"

#include <cmath>
#include <numbers>

namespace tray {

namespace {

bool is_equilateral(const QString& layout)
{
    return layout == QStringLiteral("正三角叉排") || layout == QStringLiteral("正三角顺排");
}

// The diameter combo holds whole numbers only.
double diameter(Ui* ui)
{
    return core::to_number(ui->tb_comboBox_D->currentText());
}

} // namespace

void on_if_auto_tbfk_clicked(Ui* ui)
{
    if (ui->tb_checkBox_IF_auto_tbfk->isChecked()) {
        ui->tb_comboBox_taban_fenkuai->setEnabled(false);
        update_tb_fenkuaishu(ui);
    } else {
        ui->tb_comboBox_taban_fenkuai->setEnabled(true);
    }
}

void update_tb_fenkuaishu(Ui* ui)
{
    const long long D = core::to_integer(ui->tb_comboBox_D->currentText());
    // Both limits belong to the lower step: 1200 gives 3 pieces, 1201 to 1600 give 4, and anything
    // larger gives 5.
    const char* pieces = D <= 1200 ? "3" : D <= 1600 ? "4" : "5";
    ui->tb_comboBox_taban_fenkuai->setCurrentText(QString::fromLatin1(pieces));
}

void on_taban_cat_changed(Ui* ui)
{
    // Only this tray type leaves the hole diameter to the user, starting from an empty field. Any
    // other type gets 39 and the staggered equilateral layout.
    if (ui->tb_comboBox_taban_cat->currentText() == QStringLiteral("筛板")) {
        ui->tb_lineEdit_hole_d0->clear();
        ui->tb_lineEdit_hole_d0->setEnabled(true);
    } else {
        ui->tb_lineEdit_hole_d0->setText(QStringLiteral("39"));
        ui->tb_comboBox_hole_layout->setCurrentText(QStringLiteral("正三角叉排"));
    }
}

void on_hole_layout_changed(Ui* ui)
{
    // Equilateral layouts need only the pitch t, the isosceles one only t' and h'. The unused
    // fields are emptied as well as disabled, because tb_read_drawing_inputs reads them all and
    // takes a blank as 0.
    if (is_equilateral(ui->tb_comboBox_hole_layout->currentText())) {
        ui->tb_lineEdit_dysjx_di->setEnabled(false);
        ui->tb_lineEdit_dysjx_h->setEnabled(false);
        ui->tb_lineEdit_dysjx_di->clear();
        ui->tb_lineEdit_dysjx_h->clear();
        ui->tb_lineEdit_hole_dstnce->setEnabled(true);
    } else {
        ui->tb_lineEdit_dysjx_di->setEnabled(true);
        ui->tb_lineEdit_dysjx_h->setEnabled(true);
        ui->tb_lineEdit_hole_dstnce->setEnabled(false);
        ui->tb_lineEdit_hole_dstnce->clear();
    }
}

void on_D_changed(Ui* ui)
{
    update_tb_fenkuaishu(ui);
    // This uses the lw present before the new diameter is applied. When Wd is the given value,
    // update_lw below writes another lw, and the ratio follows it only through on_lw_chanded.
    update_tb_lineEdit_lw_BI_D(ui);
    update_wd(ui);
    update_lw(ui);
}

void on_if_auto_ws_same_clicked(Ui* ui)
{
    if (ui->checkBox_IF_auto_ws_same->isChecked()) {
        ui->tb_lineEdit_jky_behd_Ws->setEnabled(false);
        ui->tb_lineEdit_jky_behd_Ws->setText(ui->tb_lineEdit_yly_frt_Ws->text());
    } else {
        ui->tb_lineEdit_jky_behd_Ws->setEnabled(true);
    }
}

void on_yly_frt_Ws_changed(Ui* ui)
{
    // Keeps the copy current while the two widths are tied; on_if_auto_ws_same_clicked makes only
    // the first copy.
    if (ui->checkBox_IF_auto_ws_same->isChecked())
        ui->tb_lineEdit_jky_behd_Ws->setText(ui->tb_lineEdit_yly_frt_Ws->text());
}

void update_tb_lineEdit_lw_BI_D(Ui* ui)
{
    const auto lw = core::parse_number(ui->tb_lineEdit_lw->text());
    // An lw of 1400 at D 2000 gives 0.7. The no-real-root text does not parse as a number, so it
    // empties the ratio.
    if (lw)
        ui->tb_lineEdit_lw_BI_D->setText(core::number_text(core::round_to(*lw / diameter(ui), 5)));
    else
        ui->tb_lineEdit_lw_BI_D->clear();
}

void on_lw_chanded(Ui* ui)
{
    update_tb_lineEdit_lw_BI_D(ui);
    update_wd(ui);
}

void on_wd_chanded(Ui* ui)
{
    update_lw(ui);
}

void on_base_lw_clicked(Ui* ui)
{
    if (!ui->tb_radioButton_base_lw->isChecked())
        return;
    // Pressed again while lw is already the given value: Wd follows it already, and emptying it on
    // the way would drop the drawn count that still belongs to the form.
    if (ui->tb_lineEdit_lw->isEnabled() && !ui->tb_lineEdit_Wd->isEnabled())
        return;
    ui->tb_lineEdit_lw->setEnabled(true);
    ui->tb_lineEdit_Wd->setEnabled(false);
    ui->tb_lineEdit_Wd->clear();
    update_wd(ui);
}

void on_base_wd_clicked(Ui* ui)
{
    if (!ui->tb_radioButton_base_wd->isChecked())
        return;
    ui->tb_lineEdit_lw->setEnabled(false);
    ui->tb_lineEdit_Wd->setEnabled(true);
    ui->tb_lineEdit_lw->clear();
    update_lw(ui);
    // The field may still hold the no-real-root text computed from lw. It is now the user's input,
    // so it starts empty instead.
    if (ui->tb_lineEdit_Wd->text() == kNoRealRoot)
        ui->tb_lineEdit_Wd->clear();
}

void update_wd(Ui* ui)
{
    if (!ui->tb_radioButton_base_lw->isChecked())
        return;
    const auto lw = core::parse_number(ui->tb_lineEdit_lw->text());
    if (!lw) {
        ui->tb_lineEdit_Wd->clear();
        return;
    }
    const double R = diameter(ui) / 2;
    // Half the weir, the distance from the centre to the weir and R form a right triangle. With D
    // 2000 and lw 1200 the root is sqrt(1000² - 600²) = 800, so Wd is 200. An lw of 2400 is longer
    // than the diameter and makes the term negative.
    const double under_root = R * R - (*lw / 2) * (*lw / 2);
    ui->tb_lineEdit_Wd->setText(under_root < 0 ? kNoRealRoot
                                               : core::number_text(core::round_to(R - std::sqrt(under_root), 3)));
}

void update_lw(Ui* ui)
{
    if (!ui->tb_radioButton_base_wd->isChecked())
        return;
    const auto Wd = core::parse_number(ui->tb_lineEdit_Wd->text());
    if (!Wd) {
        ui->tb_lineEdit_lw->clear();
        return;
    }
    const double R = diameter(ui) / 2;
    // The inverse of update_wd: D 2000 and Wd 200 give sqrt(1000² - 800²) = 600, so lw is 1200. A
    // Wd beyond the diameter makes the term negative.
    const double under_root = R * R - (R - *Wd) * (R - *Wd);
    ui->tb_lineEdit_lw->setText(under_root < 0 ? kNoRealRoot
                                               : core::number_text(core::round_to(2 * std::sqrt(under_root), 3)));
}

void update_real_kong_area(Ui* ui)
{
    const QString count = ui->tb_lineEdit_real_holes->text();
    if (count.isEmpty()) {
        ui->tb_lineEdit_real_kong_area->clear();
        return;
    }
    const auto d0 = core::parse_number(ui->tb_lineEdit_hole_d0->text());
    const auto n = core::parse_int(count);
    if (!d0 || !n)
        return;
    // 1000 holes with d0 39 give d = 0.039 and an area of 1000 × 0.001521 × π / 4, shown as
    // 1.1946.
    const double d = *d0 / 1000;
    ui->tb_lineEdit_real_kong_area->setText(
        core::number_text(core::round_to(double(*n) * (d * d) * std::numbers::pi / 4, 4)));
}

void tb_lineEdit_real_holes_on_changed(Ui* ui)
{
    update_real_kong_area(ui);
}

void on_drawing_input_changed(Ui* ui)
{
    // The counter tells a drawing already under way that its inputs have changed; clearing the
    // count alone would not, since its success report would fill the field again.
    ++tb_state().drawing_input_changes;
    ui->tb_lineEdit_real_holes->clear();
}

} // namespace tray
