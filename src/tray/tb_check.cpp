#include "tray/tb_check.h"

#include "core/board.h"
#include "core/numbers.h"
#include "tray/tb_fields.h"
#include "tray/tb_state.h"

#include <QStringList>

#include <cmath>

namespace tray {

void tb_check_data(Ui* ui)
{
    QStringList problems;
    auto rule = [&problems](bool fires, const QString& message) {
        if (fires)
            problems << message;
    };
    // Only called for texts that passed `is_number`.
    auto value = [](const QString& text) { return *core::parse_number(text); };

    const QString d0 = ui->tb_lineEdit_hole_d0->text();
    const QString t = ui->tb_lineEdit_hole_dstnce->text();
    const QString t2 = ui->tb_lineEdit_dysjx_di->text();
    const QString h2 = ui->tb_lineEdit_dysjx_h->text();
    const QString layout = ui->tb_comboBox_hole_layout->currentText();
    const QString Wc = ui->tb_lineEdit_Wc->text();
    const QString Ws = ui->tb_lineEdit_yly_frt_Ws->text();
    const QString Ws2 = ui->tb_lineEdit_jky_behd_Ws->text();
    const QString lw = ui->tb_lineEdit_lw->text();
    const QString Wd = ui->tb_lineEdit_Wd->text();
    const bool equilateral = layout == QStringLiteral("正三角顺排") || layout == QStringLiteral("正三角叉排");
    const bool isosceles = layout == QStringLiteral("等腰三角叉排");

    const bool d0_ok = core::is_number(d0), t_ok = core::is_number(t), t2_ok = core::is_number(t2),
               h2_ok = core::is_number(h2), wc_ok = core::is_number(Wc), ws_ok = core::is_number(Ws),
               ws2_ok = core::is_number(Ws2), lw_ok = core::is_number(lw), wd_ok = core::is_number(Wd);
    const QString too_small = QStringLiteral("过小，注：软件中长度单位均为mm");

    rule(!d0_ok, QStringLiteral("孔径d0中含有非数字(或空)"));
    rule(!t_ok && equilateral, QStringLiteral("孔心距t中含有非数字(或空)"));
    rule(!t2_ok && isosceles, QStringLiteral("等腰三角形底边长t'中含有非数字(或空)"));
    rule(!h2_ok && isosceles, QStringLiteral("等腰三角形高h'中含有非数字(或空)"));
    rule(!wc_ok, QStringLiteral("无效区宽度Wc中含有非数字(或空)"));
    rule(!ws_ok, QStringLiteral("溢流堰前安定区宽度Ws中含有非数字(或空)"));
    // A field the tab fills from another one (Wd from lw or lw from Wd, by the radio buttons; Ws'
    // from Ws while the box is ticked) repeats that field's faults. A rule of the filled field
    // stays silent when the same rule has fired for the field it follows: one message, about the
    // field the user typed.
    const bool lw_follows = ui->tb_radioButton_base_wd->isChecked();
    const bool wd_follows = ui->tb_radioButton_base_lw->isChecked();
    const bool ws2_follows = ui->checkBox_IF_auto_ws_same->isChecked();

    rule(!ws2_ok && !(ws2_follows && !ws_ok), QStringLiteral("进口堰后安定区宽度Ws'中含有非数字(或空)"));
    // The weir field the user did not type holds "无实数解" when the typed one has no weir: the
    // problem is named after the typed field.
    const bool lw_no_root = lw_follows && lw == kNoRealRoot;
    const bool wd_no_root = wd_follows && Wd == kNoRealRoot;
    rule(!lw_ok && !(lw_follows && !wd_ok), lw_no_root ? QStringLiteral("降液宽度Wd必须在0到塔径D之间，否则求不出堰长lw")
                                                        : QStringLiteral("堰长lw中含有非数字(或空)"));
    rule(!wd_ok && !(wd_follows && !lw_ok), wd_no_root ? QStringLiteral("堰长lw不能大于塔径D，否则求不出降液宽度Wd")
                                                        : QStringLiteral("降液管宽度Wd中含有非数字(或空)"));
    rule(d0_ok && t_ok && value(d0) >= value(t), QStringLiteral("孔中心距t不能小于等于孔直径d0"));
    rule(d0_ok && t2_ok && value(d0) >= value(t2), QStringLiteral("等腰三角形底边长t'不能小于等于孔直径d0"));
    rule(wc_ok && value(Wc) <= 1, QStringLiteral("无效区宽度Wc") + too_small);
    rule(ws_ok && value(Ws) <= 1, QStringLiteral("安定区宽度Ws") + too_small);
    const bool lw_small = lw_ok && value(lw) <= 1, wd_small = wd_ok && value(Wd) <= 1;
    rule(lw_small && !(lw_follows && wd_small), QStringLiteral("堰长lw") + too_small);
    rule(wd_small && !(wd_follows && lw_small), QStringLiteral("降液宽度Wd") + too_small);
    rule(h2_ok && value(h2) <= 1, QStringLiteral("等腰三角形高h'") + too_small);
    rule(t2_ok && value(t2) <= 1, QStringLiteral("等腰三角形底边长t'") + too_small);
    rule(t_ok && value(t) <= 1, QStringLiteral("孔中心距t") + too_small);
    rule(d0_ok && value(d0) <= 0.1, QStringLiteral("孔径d0") + too_small);

    // Inputs the rules above let through but the drawing cannot use or would draw wrong.
    auto infinite = [&](bool ok, const QString& text) { return ok && !std::isfinite(value(text)); };
    // True when the field holds a finite number; `echo`: the field it follows has had this rule.
    auto finite = [&](bool ok, const QString& text, const QString& field, bool echo = false) {
        rule(infinite(ok, text) && !echo, field + QStringLiteral("必须是有限的数值(不能是inf或nan)"));
        return ok && !infinite(ok, text);
    };
    const bool d0_f = finite(d0_ok, d0, QStringLiteral("孔径d0"));
    finite(t_ok, t, QStringLiteral("孔中心距t"));
    const bool t2_f = finite(t2_ok, t2, QStringLiteral("等腰三角形底边长t'"));
    const bool h2_f = finite(h2_ok, h2, QStringLiteral("等腰三角形高h'"));
    const bool wc_f = finite(wc_ok, Wc, QStringLiteral("无效区宽度Wc"));
    const bool ws_f = finite(ws_ok, Ws, QStringLiteral("溢流堰前安定区宽度Ws"));
    const bool ws2_f = finite(ws2_ok, Ws2, QStringLiteral("进口堰后安定区宽度Ws'"), ws2_follows && infinite(ws_ok, Ws));
    finite(lw_ok, lw, QStringLiteral("堰长lw"), lw_follows && infinite(wd_ok, Wd));
    const bool wd_f = finite(wd_ok, Wd, QStringLiteral("降液宽度Wd"), wd_follows && infinite(lw_ok, lw));

    const double D = value(ui->tb_comboBox_D->currentText());
    rule(wc_f && value(Wc) >= D / 2, QStringLiteral("无效区宽度Wc必须小于塔半径D/2"));
    // Equality leaves an active area of no width: a tray without holes, which can be drawn.
    rule(wd_f && ws_f && ws2_f && 2 * value(Wd) + value(Ws) + value(Ws2) > D,
         QStringLiteral("两侧降液宽度与安定区宽度之和(2Wd+Ws+Ws')不能大于塔径D"));
    // Each calming line must cut the active circle of radius D/2 − Wc, or the tray base has no
    // end for it; one beyond the far side is already caught as crossing lines.
    if (wd_f && wc_f && value(Wc) < D / 2) {
        const bool ws_inside = ws_f && value(Wd) + value(Ws) < value(Wc);
        rule(ws_inside, QStringLiteral("降液宽度Wd与安定区宽度Ws之和不能小于无效区宽度Wc"));
        rule(ws2_f && value(Wd) + value(Ws2) < value(Wc) && !(ws2_follows && ws_inside),
             QStringLiteral("降液宽度Wd与安定区宽度Ws'之和不能小于无效区宽度Wc"));
    }
    if (isosceles && d0_f && t2_f && h2_f) {
        const double side = std::hypot(value(h2), value(t2) / 2);
        rule(side <= value(d0), QStringLiteral("等腰三角形腰长不能小于等于孔直径d0"));
        rule(2 * value(h2) <= value(d0), QStringLiteral("等腰三角形高h'的2倍(同排孔中心距)不能小于等于孔直径d0"));
    }

    tb_state().tb_is_data_right = problems.isEmpty();
    // The counts of an earlier drawing would read as the result of these refused inputs.
    if (!problems.isEmpty())
        ui->tb_lineEdit_real_holes->clear();
    core::board_replace(ui->tb_plainTextEdit_messageboard, core::drawing_check_report(problems));
}

} // namespace tray
