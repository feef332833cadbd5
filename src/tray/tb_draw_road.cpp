/*
 * Carries a draw click through the data check, the question about huge trays, the save path and
 * the worker thread, then turns the thread's signals into board lines. The form is read into one
 * DrawingInputs, which feeds both the hole estimate and the drawing. The control lock is taken at
 * the click and given back by whichever end comes first: a refusal, an error before the start, or
 * the success or failure signal. The save path, the data-check flag, the current thread and the
 * input-change counter live in tb_state().
 */
#include "tray/tb_draw_road.h"

#include "core/threads.h"
#include "core/board.h"
#include "core/numbers.h"
#include "tray/hole_patterns.h"
#include "tray/tb_cad_thread.h"
#include "tray/tb_check.h"
#include "tray/tb_guard.h"
#include "tray/tb_state.h"
#include "tray/tray_geometry.h"

#include <QFileInfo>
#include <QPointer>

#include <algorithm>

#include <stdexcept>

namespace tray {

namespace {

void append(Ui* ui, const QString& text)
{
    core::board_append(ui->tb_plainTextEdit_messageboard, text);
}

// A drawing length typed as text; the error names the field, as the check's messages do.
double number_of(const QString& text, const QString& field)
{
    // An empty or non-numeric field throws here, and the message quotes the text as typed. The
    // handlers run inside guarded(), which puts that message on the board.
    const auto v = core::parse_number(text);
    if (!v)
        throw std::runtime_error(
            (field + QStringLiteral("中含有非数字(或空)：“") + text + QStringLiteral("”")).toStdString());
    return *v;
}

// A pitch field of a layout that is not chosen is empty and counts as 0.
double pitch_of(const QString& text, const QString& field)
{
    // Only blank text becomes 0. Something like "abc" still throws through number_of, even in a
    // field of a layout that is not chosen.
    return text.trimmed().isEmpty() ? 0.0 : number_of(text, field);
}

} // namespace

void tb_set_control_ifdisabled(Ui* ui, int mode)
{
    // The click and the start report both pass 2, and a single call with 0 releases both.
    const bool disabled = mode != 0;
    ui->tb_pushButton_check->setDisabled(disabled);
    ui->tb_pushButton_opendrawpic->setDisabled(disabled);
    ui->tb_pushButton_draw->setDisabled(disabled);
    ui->tb_pushButton_exit->setDisabled(disabled);
    ui->tb_comboBox_sheetsize->setDisabled(disabled);
}

void tb_pushbutton_draw_on_clicked(Ui* ui)
{
    // The lock holds from the click to the thread's end signal, so no second road can start or
    // change the path of the running one; it is released here only when no thread started.
    core::board_begin(ui->tb_plainTextEdit_messageboard);
    tb_set_control_ifdisabled(ui, 2);
    bool started = false;
    // guarded() swallows an exception, so `started` stays false after an error just as after a
    // refused check or a cancelled dialog. All of these therefore reach the unlock below.
    guarded(ui, QStringLiteral("无法开始绘制"), [&] {
        if (tb_check_before_draw(ui))
            started = tb_start_cad_thread(ui) != nullptr;
    });
    if (!started)
        tb_set_control_ifdisabled(ui, 0);
}

void tb_pushbutton_check_on_clicked(Ui* ui)
{
    tb_check_data(ui);
}

bool tb_check_before_draw(Ui* ui)
{
    // The check runs first because it sets the flag tested next; a flag left from an earlier check
    // would describe an older form.
    tb_check_data(ui);
    if (!tb_state().tb_is_data_right) {
        append(ui, core::stamped(core::status_text(core::kFailure, QStringLiteral("数据检查不通过，不可以绘制"))));
        return false;
    }
    // The question comes before the save dialog, so a user who declines a huge drawing is not
    // asked for a file first.
    if (!tb_confirm_huge_drawing(ui)) {
        append(ui, core::status_text(core::kInfo, QStringLiteral("取消绘制")));
        return false;
    }
    tb_choose_savepath(ui);
    // An empty path is the sign that the save dialog was cancelled, as tb_choose_savepath stores
    // whatever the dialog returned.
    if (tb_state().taban_path.isEmpty()) {
        append(ui, core::status_text(core::kInfo, QStringLiteral("取消绘制")));
        return false;
    }
    append(ui, core::stamped(core::status_text(
                   core::kSuccess, QStringLiteral("数据检查通过，正在绘制塔板布置图（请勿进行其他操作）"))));
    return true;
}

bool tb_confirm_huge_drawing(Ui* ui)
{
    std::optional<long long> holes;
    try {
        holes = tb_estimate_holes(tb_read_drawing_inputs(ui));
    } catch (const std::exception&) {
        // An unreadable field is reported where the drawing is started.
        return true;
    }
    // Without an estimate there is no size to ask about, so the drawing goes on. Exactly 1,000,000
    // holes do not ask; 1,000,001 do.
    if (!holes || *holes <= kHugeTrayHoles)
        return true;
    // For 2,000,000 holes this gives 40,000 + 280,000,000 bytes, shown as 267.1 MB. For 10,000,000
    // holes it is about 1335 MB, which passes 1024 and is shown as 1.3 GB.
    const double bytes = kBytesBesideHoles + kBytesPerHole * double(*holes);
    const double mib = bytes / (1024.0 * 1024.0);
    const QString size = mib >= 1024 ? core::number_text(core::round_to(mib / 1024, 1)) + QStringLiteral(" GB")
                                     : core::number_text(core::round_to(mib, 1)) + QStringLiteral(" MB");
    return tb_state().ask_question(
        ui->centralwidget->window(), QStringLiteral("开孔数量很多"),
        QStringLiteral("按当前参数预计绘制约%1个孔，图形文件约%2，绘制和保存需要较长时间。\n\n是否继续绘制？")
            .arg(QString::number(*holes), size));
}

void tb_choose_savepath(Ui* ui)
{
    core::board_replace(ui->tb_plainTextEdit_messageboard,
                        core::stamped(core::status_text(core::kInfo, QStringLiteral("选择保存位置"))));
    TbState& state = tb_state();
    // The file the dialog returns is the one the user confirmed: it adds the suffix itself.
    const QString path = state.choose_path(ui->centralwidget->window(), QStringLiteral("选择文件保存位置"),
                                           QStringLiteral("塔板布置图.dxf"), QStringLiteral("图形文件 (*.dxf)"));
    // Stored even when empty, replacing the path of the previous drawing. The open-result button
    // reads this same field.
    state.taban_path = path;
    append(ui, path.isEmpty() ? core::status_text(core::kInfo, QStringLiteral("取消选择保存位置"))
                              : core::status_text(core::kSuccess, QStringLiteral("选择完成")));
}

DrawingInputs tb_read_drawing_inputs(Ui* ui)
{
    // Everything is read before anything is built, in the records' order, so the first
    // unreadable field is the one reported.
    DrawingInputs in;
    TrayRecord& taban = in.taban;
    taban.D = number_of(ui->tb_comboBox_D->currentText(), QStringLiteral("塔径D"));
    taban.Wc = number_of(ui->tb_lineEdit_Wc->text(), QStringLiteral("无效区宽度Wc"));
    taban.Wd = number_of(ui->tb_lineEdit_Wd->text(), QStringLiteral("降液宽度Wd"));
    taban.Ws1 = number_of(ui->tb_lineEdit_yly_frt_Ws->text(), QStringLiteral("溢流堰前安定区宽度Ws"));
    taban.Ws2 = number_of(ui->tb_lineEdit_jky_behd_Ws->text(), QStringLiteral("进口堰后安定区宽度Ws'"));
    const QString pieces = ui->tb_comboBox_taban_fenkuai->currentText();
    // The one-piece entry is a word, so it is mapped to 1 by hand; the other entries are read as
    // numbers.
    taban.taban_kuaishu = pieces == QStringLiteral("整块式") ? 1 : int(core::to_integer(pieces));

    HoleRecord& holes = in.holes;
    holes.arrangement = ui->tb_comboBox_hole_layout->currentText();
    // Entries are filled for all three layouts whichever is chosen, and `arrangement` carries the
    // choice. The two equilateral layouts share the pitch t; the isosceles one takes its row and
    // column spacing from t' and h'. The fields of the unused kind are emptied by
    // on_hole_layout_changed, so they arrive as 0.
    for (const QString layout : {QStringLiteral("正三角叉排"), QStringLiteral("正三角顺排")}) {
        HoleSettings entry;
        entry.hole_space = pitch_of(ui->tb_lineEdit_hole_dstnce->text(), QStringLiteral("孔中心距t"));
        entry.hole_diameter = number_of(ui->tb_lineEdit_hole_d0->text(), QStringLiteral("孔径d0"));
        entry.hole_cat = ui->tb_comboBox_yxckp_ab->currentText();
        holes.entries.insert(layout, entry);
    }
    HoleSettings isosceles;
    isosceles.hole_diameter = number_of(ui->tb_lineEdit_hole_d0->text(), QStringLiteral("孔径d0"));
    isosceles.row_space = pitch_of(ui->tb_lineEdit_dysjx_di->text(), QStringLiteral("等腰三角形底边长t'"));
    isosceles.col_space = pitch_of(ui->tb_lineEdit_dysjx_h->text(), QStringLiteral("等腰三角形高h'"));
    isosceles.hole_cat = ui->tb_comboBox_yxckp_ab->currentText();
    holes.entries.insert(QStringLiteral("等腰三角叉排"), isosceles);
    in.sheetsize = ui->tb_comboBox_sheetsize->currentText();
    return in;
}

std::optional<long long> tb_estimate_holes(const DrawingInputs& in)
{
    try {
        HoleStepValues v = hole_step_values(in.taban, in.holes);
        // The base values need D, Wc, Wd and Ws2 from `v`, and the estimate needs the two results
        // in `v`, so these three steps cannot change places.
        std::tie(v.yy, v.jiange) = tb_base_values(v.D, v.Wc, v.Wd, v.Ws2);
        return estimate_hole_count(v);
    } catch (const std::exception&) {
        // The drawing then fails on the same values and names the cause itself.
        return std::nullopt;
    }
}

tbCADThread* tb_start_cad_thread(Ui* ui)
{
    TbState& state = tb_state();
    DrawingInputs in = tb_read_drawing_inputs(ui);
    // Must be computed before the next statement, which moves the tray and hole records out of
    // `in`.
    const std::optional<long long> expected = tb_estimate_holes(in);
    auto* thread = new tbCADThread(std::move(in.taban), std::move(in.holes), in.sheetsize, {0.0, 0.0, 0.0},
                                   state.taban_path);
    // Progress reporting is switched on before the thread starts, and only above the huge-tray
    // limit; the estimate goes along as the expected total.
    if (expected && *expected > kHugeTrayHoles)
        thread->report_progress(*expected);
    // The previous thread is retired while the state still points to it; the next line overwrites
    // that pointer. As the new thread is built first, a throw up to that point leaves the state as
    // it was.
    core::retire_thread(state.tb_cad_thread);
    state.tb_cad_thread = thread;

    QObject* context = ui->centralwidget;
    const QString failure = QStringLiteral("绘制状态更新失败");
    // With the central widget as context, Qt runs each lambda in the widget's thread although the
    // worker emits the signal, and drops the connection when the widget is destroyed. That is what
    // lets the reports touch widgets.
    QObject::connect(thread, &tbCADThread::start_signal, context,
                     [ui, failure] { guarded(ui, failure, [ui] { tb_on_cad_thread_start(ui); }); });
    // Inputs changed while it draws leave the count to the board alone: the fields show results
    // of the form as it stands.
    const unsigned long long changes = state.drawing_input_changes;
    // `changes` is the counter at the start of the drawing. If it was 7 and the user edits Wc
    // meanwhile, it is 8 when this runs, and the count is reported on the board but not written to
    // its field.
    QObject::connect(thread, &tbCADThread::draw_successed_signal, context, [ui, failure, changes] {
        guarded(ui, failure, [ui, changes] {
            // The count is read from the thread held now, as the report arrives.
            const tbCADThread* current = tb_state().tb_cad_thread;
            tb_on_cad_thread_draw_successed_signal(ui, current ? current->holes_total() : 0,
                                                   tb_state().drawing_input_changes == changes);
        });
        // Outside guarded(), so the controls come back even when the report threw before reaching
        // its own unlock.
        tb_set_control_ifdisabled(ui, 0);
    });
    // The QPointer turns null if the thread object is deleted before its failure report is
    // handled. The report then gets an empty cause instead of reading freed memory.
    const QPointer<tbCADThread> self = thread;
    QObject::connect(thread, &tbCADThread::draw_failed_signal, context, [ui, failure, self] {
        guarded(ui, failure, [ui, self] { tb_on_cad_thread_draw_failed_signal(ui, self ? self->failure_cause() : QString()); });
        tb_set_control_ifdisabled(ui, 0);
    });
    // 0 stands for "no estimate" and makes the progress line leave out the percentage.
    const long long total = expected.value_or(0);
    QObject::connect(thread, &tbCADThread::progress_signal, context, [ui, failure, total](int drawn) {
        guarded(ui, failure, [&] { tb_on_cad_thread_progress(ui, drawn, total); });
    });
    QObject::connect(thread, &tbCADThread::saving_signal, context, [ui, failure] {
        guarded(ui, failure, [ui] { tb_on_cad_thread_saving(ui); });
    });
    // Started only after all signals are connected, so that not even the start signal can be
    // missed.
    thread->start();
    return thread;
}

void tb_on_cad_thread_start(Ui* ui)
{
    core::board_begin(ui->tb_plainTextEdit_messageboard);
    tb_set_control_ifdisabled(ui, 2);
    append(ui, core::status_text(core::kProgress, QStringLiteral("正在绘制"), true));
}

void tb_on_cad_thread_draw_successed_signal(Ui* ui, int holes, bool form_unchanged)
{
    core::board_begin(ui->tb_plainTextEdit_messageboard);
    const QString count = QString::number(holes);
    // Filling the count also brings the open area up to date through that field's change handler,
    // so it must not happen for a form that has since changed.
    if (form_unchanged)
        ui->tb_lineEdit_real_holes->setText(count);
    append(ui, core::stamped(core::status_text(core::kSuccess,
                                               QStringLiteral("绘制完成，实际孔数为") + count + QStringLiteral("个"))));
    tb_set_control_ifdisabled(ui, 0);
}

void tb_on_cad_thread_draw_failed_signal(Ui* ui, const QString& cause)
{
    core::board_begin(ui->tb_plainTextEdit_messageboard);
    // An empty cause, as when the thread is already gone, is replaced by a line that points to the
    // log.
    const QString said = cause.isEmpty() ? QStringLiteral("原因不明，详见日志") : cause;
    append(ui, core::stamped(core::status_text(core::kFailure, QStringLiteral("绘制失败：") + said)));
    tb_set_control_ifdisabled(ui, 0);
}

void tb_on_cad_thread_progress(Ui* ui, int holes_drawn, long long expected)
{
    core::board_begin(ui->tb_plainTextEdit_messageboard);
    QString text = QStringLiteral("正在绘制开孔：已绘制") + QString::number(holes_drawn) + QStringLiteral("个");
    if (expected > 0) {
        // An estimate can fall short of the count drawn; the share stays below the whole.
        const long long share = std::min<long long>(99, holes_drawn * 100LL / expected);
        text += QStringLiteral("，约") + QString::number(share) + QStringLiteral("%");
    }
    append(ui, core::status_text(core::kProgress, text));
}

// Leaves the controls locked, because the drawing ends only with the success or failure signal
// that follows the saving.
void tb_on_cad_thread_saving(Ui* ui)
{
    core::board_begin(ui->tb_plainTextEdit_messageboard);
    append(ui, core::status_text(core::kProgress, QStringLiteral("开孔已绘制完成，正在保存图形文件")));
}

} // namespace tray
