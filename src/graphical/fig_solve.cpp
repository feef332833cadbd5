// The solve road, the drawing thread's reports, the solution report and the document road.
#include <QCheckBox>
#include <QLineEdit>
#include <exception>

#include "core/board.h"
#include "core/logging.h"
#include "core/numbers.h"
#include "graphical/fig_cad_thread.h"
#include "graphical/fig_stepping.h"
#include "graphical/fig_window.h"

namespace graphical {

namespace {

const QString kCaption = QStringLiteral("选择文件保存位置");

QString status(const QString& marker, const char* message)
{
    return core::status_text(marker, QString::fromUtf8(message));
}

} // namespace

// Checks the input, asks for the path, steps the solution and hands it to the drawing. Every early
// return and the catch set the buttons back to 0. After a successful start they stay at 2 until
// on_figcad_success or on_figcad_failed resets them.
void FigMainWindow::on_cal_start()
{
    core::board_begin(ui->fig_plainTextEdit_display);
    set_btn_is_disable(2);
    // Must come before the stepping: besides reporting bad input on the board, check_data fills
    // equalibru_data, which the parameters below take as the curve.
    if (!check_data()) {
        set_btn_is_disable(0);
        return;
    }
    append(core::stamped(status(core::kSuccess, "数据检查通过")));
    // The tick decides whether a PDF is written beside the drawing: read once, before the
    // dialog asks about the files to be replaced, so that the PDF written is the one asked about.
    const bool if_print = ui->fig_checkBox_output_pdf->isChecked();
    choose_fig_save_path(if_print);
    if (!fig_path || fig_path->isEmpty()) {
        append(status(core::kInfo, "取消绘制"));
        set_btn_is_disable(0);
        return;
    }
    try {
        FigPar fig_par;
        fig_par.xd = core::to_number(ui->fig_lineEdit_XD_LK->text());
        fig_par.xw = core::to_number(ui->fig_lineEdit_XW_LK->text());
        fig_par.equil_data = equalibru_data.value_or(EquilibriumData{});
        fig_par.distill_k = core::to_number(ui->fig_lineEdit_distill_k->text());
        fig_par.distill_b = core::to_number(ui->fig_lineEdit_distill_b->text());
        fig_par.strip_k = core::to_number(ui->fig_lineEdit_stripping_k->text());
        fig_par.strip_b = core::to_number(ui->fig_lineEdit_stripping_b->text());
        // The result is the last stepping that finished: a failed one leaves none behind, so
        // neither the drawing nor the document can take an earlier one for it.
        calsloution.reset();
        // The constructor already computes the intersection of the operating lines, so equal
        // slopes throw here, before any step is taken.
        auto solution = std::make_shared<FigCalSolution>(fig_par);
        solution->fig_cal();
        calsloution = solution;
        // A starter that has been set takes the place of the usual thread start and gets the same
        // path and PDF choice.
        if (drawing_starter)
            drawing_starter(this, calsloution, *fig_path, if_print);
        else
            calsloution->start_figcadthread(this, *fig_path, if_print);
    } catch (const std::exception& e) {
        const QString why = QString::fromUtf8(e.what());
        core::get_logger(QStringLiteral("moudule_fig")).error(QStringLiteral("图解计算出错: ") + why);
        append(core::stamped(core::status_text(core::kFailure, QStringLiteral("图解计算失败：") + why)));
        set_btn_is_disable(0);
    }
}

void FigMainWindow::choose_fig_save_path(bool with_pdf)
{
    // The drawing is a DXF file; the dialog adds the suffix itself, before it asks about
    // replacing, so the files it asks about are the ones written: the drawing and its PDF.
    core::WrittenBeside beside;
    // The drawing thread derives its PDF name with fig_pdf_path too, so both sides arrive at the
    // same file. Without a PDF, `beside` stays empty.
    if (with_pdf)
        beside = [](const QString& chosen) { return QStringList{fig_pdf_path(chosen)}; };
    const QString path = save_path_chooser(ui->centralwidget->window(), kCaption,
                                           QStringLiteral("图解理论板数.dxf"),
                                           QStringLiteral("图形文件(*.dxf)"), beside);
    // An empty path is stored as well, so a cancelled dialog replaces an earlier choice and
    // on_cal_start stops instead of drawing to the old file.
    fig_path = path;
    append(status(core::kInfo, path.isEmpty() ? "取消选择保存位置" : "选择完成"));
}

void FigMainWindow::on_fig_start()
{
    core::board_begin(ui->fig_plainTextEdit_display);
    append(core::stamped(status(core::kInfo, "开始图解，请勿进行其他操作")));
}

void FigMainWindow::on_pdf_start()
{
    core::board_begin(ui->fig_plainTextEdit_display);
    append(status(core::kInfo, "开始输出PDF，请勿进行其他操作"));
}

// Not the end of the run: the thread goes on to close the drawing and then reports success or
// failure, so the buttons are left alone here.
void FigMainWindow::on_pdf_timeout()
{
    core::board_begin(ui->fig_plainTextEdit_display);
    append(status(core::kInfo, "PDF输出超时，可能未成功生成，请稍后再试"));
}

// An empty distribution means this solution has not been reported yet. Reporting it here also
// fills the distribution, so on_savedocx can still write the result although the drawing failed.
void FigMainWindow::on_figcad_failed(const QString& cause)
{
    core::board_begin(ui->fig_plainTextEdit_display);
    append(QStringLiteral("......") + core::kFailure + QStringLiteral("图解失败：") +
           (cause.isEmpty() ? QStringLiteral("图形未能保存") : cause) + QStringLiteral("......"));
    // The stepping finished; only its drawing is lost.
    if (calsloution && calsloution->distribution.isEmpty() && !calsloution->theoretical_steps.empty())
        report_solution(core::status_text(core::kInfo, QStringLiteral("图形未保存，计算结果如下"), true), {});
    set_btn_is_disable(0);
}

void FigMainWindow::on_figcad_success(const QString& pdf_problem)
{
    core::board_begin(ui->fig_plainTextEdit_display);
    if (!calsloution) { // only a drawing of a stepped solution reports success
        set_btn_is_disable(0);
        return;
    }
    // The drawing itself is saved by now, so a PDF problem is added as a warning under the success
    // line.
    QStringList warnings;
    if (!pdf_problem.isEmpty())
        warnings << core::status_text(core::kWarning, QStringLiteral("PDF未输出：") + pdf_problem);
    report_solution(core::status_text(core::kSuccess, QStringLiteral("图解完成！"), true), warnings);
    set_btn_is_disable(0);
}

// Needs a non-null calsloution, and should run once per solution: the plate list is appended to
// s.distribution, so a second call would list the plates twice.
void FigMainWindow::report_solution(const QString& head, const QStringList& warnings)
{
    FigCalSolution& s = *calsloution;
    const int d = s.distill_stages;
    const int st = s.strip_stages;
    // The last step is the reboiler and is not counted. With 5 rectifying and 4 stripping steps,
    // fig_cal gives d = 4 and st = 4: 8 plates, the feed on plate 5, and step 9 as the reboiler.
    append(core::stamped(head +
                         QStringLiteral("理论板数(不包括再沸器)：%1块,其中精馏段：%2块,"
                                        "提馏段(包括进料板、不包括再沸器)：%3块;进料板在第%4块")
                             .arg(d + st)
                             .arg(d)
                             .arg(st)
                             .arg(d + 1)));
    for (const QString& w : warnings)
        append(w);
    // The rectifying steps end below xe, which here is already below xw, so the stripping loop
    // takes no step and st is 0.
    if (s.xe < s.xw && !s.theoretical_steps.empty())
        append(core::status_text(
            core::kWarning, QStringLiteral("操作线交点xe=%1低于塔底组成xw=%2：提馏段没有理论板，进料板即再沸器")
                                .arg(message_composition(s.xe, {s.xw}), typed_composition(s.xw))));
    append(QStringLiteral("\n塔板分布如下：\n"));
    const int n = int(s.theoretical_steps.size());
    for (int c = 1; c <= n; ++c) {
        // The prepared labels run from 0 to 61; from plate 62 on the label is made on the spot.
        const QString sub = c < s.subscript.size() ? s.subscript[c] : plate_subscript(c);
        const auto& [x, y] = s.theoretical_steps[c - 1];
        // One arg() call with three strings fills both %1 places with the same subscript.
        const QString point = QStringLiteral(",(x%1,y%1)=(%2,%3)\n")
                                  .arg(sub, composition_text(x), composition_text(y));
        // The reboiler test comes first because the last step can also be the feed step: with d =
        // 3 and no stripping step, n = 4 and d + 1 = 4, and the line must name the reboiler.
        if (c == n)
            s.distribution += QStringLiteral("再沸器出口") + point;
        else if (c == d + 1)
            s.distribution += QStringLiteral("理论塔板%1(进料板)").arg(c) + point;
        else
            s.distribution += QStringLiteral("理论塔板%1").arg(c) + point;
    }
    append(s.distribution);
}

void FigMainWindow::choose_docx_save_path()
{
    docx_path = save_path_chooser(ui->centralwidget->window(), kCaption,
                                  QStringLiteral("塔板组成分布.docx"),
                                  QStringLiteral("WORD文档 (*.docx)"), {});
    append(status(core::kInfo, docx_path->isEmpty() ? "取消选择保存位置" : "选择完成"));
}

void FigMainWindow::on_savedocx()
{
    core::board_begin(ui->fig_plainTextEdit_display);
    choose_docx_save_path();
    if (!docx_path || docx_path->isEmpty())
        return;
    // The distribution is filled only by report_solution, so a solution whose drawing is still
    // running counts as having nothing to save.
    if (calsloution && !calsloution->distribution.isEmpty()) {
        const QString message = calsloution->fig_write_to_docx(*docx_path);
        docx_path.reset();
        append(core::status_text(core::kInfo, message));
    } else {
        append(status(core::kInfo, "无计算结果可以保存"));
    }
}

} // namespace graphical
