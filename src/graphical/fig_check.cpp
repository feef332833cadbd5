// The graphical tab's data check: fields, table, then the intersection against the curve.
#include <QLineEdit>
#include <QPlainTextEdit>

#include <cmath>
#include <utility>

#include "core/board.h"
#include "core/numbers.h"
#include "graphical/fig_stepping.h"
#include "graphical/fig_window.h"

namespace graphical {

bool FigMainWindow::check_data()
{
    QStringList problems;
    auto fire = [&](const char* message) { problems << QString::fromUtf8(message); };
    auto number = [](const QLineEdit* edit) { return core::parse_number(edit->text()); };

    const auto xd = number(ui->fig_lineEdit_XD_LK);
    const auto xw = number(ui->fig_lineEdit_XW_LK);
    const auto k_d = number(ui->fig_lineEdit_distill_k);
    const auto b_d = number(ui->fig_lineEdit_distill_b);
    const auto k_s = number(ui->fig_lineEdit_stripping_k);
    const auto b_s = number(ui->fig_lineEdit_stripping_b);

    if (!xd)
        fire("塔顶组成xd中含有非数字(或空)");
    if (xd && *xd == 1.0)
        fire("塔顶组成xd不能等于1");
    if (xw && *xw == 0.0)
        fire("塔底组成xw不能等于0");
    if (!xw)
        fire("塔底组成xw中含有非数字(或空)");
    if (!k_d)
        fire("精馏线斜率中含有非数字(或空)");
    if (!b_d)
        fire("精馏线截距中含有非数字(或空)");
    if (!k_s)
        fire("提馏线斜率中含有非数字(或空)");
    if (!b_s)
        fire("提馏线截距中含有非数字(或空)");
    if (k_d && k_s && *k_d == *k_s)
        fire("操作线斜率不能相等");

    TextMatrix vle_data_processed = process_table_data(get_table_raw_data());
    if (vle_data_processed.empty())
        fire("VLE数据为空白，请填入");
    for (const QStringList& row : vle_data_processed) {
        if (row.size() <= 2)
            fire("VLE数据：数据点过少");
        for (const QString& text : row) {
            const auto v = core::parse_number(text);
            if (!v)
                fire("VLE数据中含有非数字(或空)，注：每一列数据之间不可以有空白列");
            else if (!(*v >= 0.0 && *v <= 1.0))
                fire("VLE中存在小于0或大于1的数据，注：0~1，不是百分比");
        }
        if (has_duplicates_except(row))
            fire("VLE数据：x或y数据行中含有重复值，请检查数据");
    }
    if (xd && xw && *xw >= *xd)
        fire("轻组分xw不能大于等于xd");

    if (k_d && b_d && k_s && b_s && problems.isEmpty()) {
        const double xe = core::round_to((*b_d - *b_s) / (*k_s - *k_d), 3);
        const double ye = core::round_to(*k_d * xe + *b_d, 3);
        equalibru_data = convert_to_equilibrium_format(standard_process(vle_data_processed));
        std::optional<double> y_at_xe;
        bool zero_width = false;
        try {
            y_at_xe = FigCalSolution::fig_cal_y_from_phase_equilibrium_curve(*equalibru_data, xe);
        } catch (const CalculationError&) {
            zero_width = true;
        }
        if (zero_width)
            // The lookup would divide by zero: two neighbouring points share the x of xe.
            fire("操作线交点处VLE数据有两个相邻点的x相同，无法插值，请检查数据");
        else if (!y_at_xe)
            fire("操作线数据或VLE数据有误，请核验");
        else if (ye >= core::round_to(*y_at_xe, 3))
            fire("操作线与相平衡线相交（R≤Rmin）");
        // Neighbours of equal y pass (a repeated text is refused above): the curve is flat
        // there, and only a step that meets that y fails, naming it.
    }

    // Our own rules, numbered on after those above: values the stepping can go through.
    const std::pair<const char*, std::optional<double>> fields[] = {
        {"塔顶组成xd", xd}, {"塔底组成xw", xw}, {"精馏线斜率", k_d},
        {"精馏线截距", b_d}, {"提馏线斜率", k_s}, {"提馏线截距", b_s}};
    for (const auto& [name, v] : fields)
        if (v && !std::isfinite(*v))
            problems << QString::fromUtf8(name) + QStringLiteral("必须是有限的数值(不能是inf或nan)");
    // Mole fractions; xd 1 and xw 0 have their own texts above.
    if (xd && std::isfinite(*xd) && *xd != 1.0 && !(*xd > 0.0 && *xd < 1.0))
        fire("塔顶组成xd必须大于0且小于1（摩尔分数）");
    if (xw && std::isfinite(*xw) && *xw != 0.0 && !(*xw > 0.0 && *xw < 1.0))
        fire("塔底组成xw必须大于0且小于1（摩尔分数）");

    if (problems.isEmpty())
        return true;
    core::board_calc_check_report(ui->fig_plainTextEdit_display, problems);
    return false;
}

} // namespace graphical
