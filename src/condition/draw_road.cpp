/*
 * Takes a click on the draw button through to the finished drawing. The form is checked, a save
 * path is chosen, and the field values are copied into a new CADThread, whose signals come back to
 * the handlers at the end to report on the message board. The controls are locked at the click and
 * unlocked when the thread reports success or failure, or at once if none was started. The chosen
 * path and the current thread are kept in the shared tab state.
 */
#include "condition/draw_road.h"

#include "condition/cad_thread.h"
#include "condition/check.h"
#include "condition/derived.h"
#include "condition/handler_guard.h"
#include "condition/tab_state.h"
#include "core/board.h"
#include "core/logging.h"
#include "core/numbers.h"

#include <QFileInfo>
#include <QPointer>

#include <stdexcept>

namespace condition {

namespace {

void append(Ui* ui, const QString& text)
{
    core::board_append(ui->plainTextEdit_messageboard, text);
}

// A drawing parameter typed as text; the error names the field, as the check's messages do.
double number_of(const QString& text, const QString& field)
{
    const auto v = core::parse_number(text);
    if (!v)
        throw std::runtime_error((field + QStringLiteral("中含有非数字(或空)：“") + text +
                                  QStringLiteral("”")).toStdString());
    return *v;
}

DavitRow davit_of(Ui* ui)
{
    try {
        return get_david_size(ui);
    } catch (const std::exception&) {
        // Unreadable box texts and a pair missing from the table end in the same message, which
        // quotes both boxes as they stand.
        throw std::runtime_error((QStringLiteral("吊柱尺寸表中没有起吊质量W=") +
                                  ui->comboBox_DZ_W->currentText() + QStringLiteral("、悬臂长S=") +
                                  ui->comboBox_DZ_S->currentText() + QStringLiteral("的吊柱"))
                                     .toStdString());
    }
}

} // namespace

void set_control_ifdisabled(Ui* ui, int mode)
{
    // Only zero unlocks; any other mode disables all five controls.
    const bool disabled = mode != 0;
    ui->pushButton_check->setDisabled(disabled);
    ui->pushButton_opendrawpic->setDisabled(disabled);
    ui->pushButton_draw->setDisabled(disabled);
    ui->pushButton_exit->setDisabled(disabled);
    ui->comboBox_sheetsize->setDisabled(disabled);
}

void pushbutton_draw_on_clicked(Ui* ui)
{
    // The lock holds from the click to the thread's end signal, so no second road can start or
    // change the path of the running one; it is released here only when no thread started.
    core::board_begin(ui->plainTextEdit_messageboard);
    set_control_ifdisabled(ui, 2);
    // Becomes true only after start_cad_thread has returned a thread, so a refused check, a
    // cancelled dialog or an exception leaves it false for the test below.
    bool started = false;
    guarded(ui, QStringLiteral("无法开始绘制"), [&] {
        if (check_before_draw(ui))
            started = start_cad_thread(ui) != nullptr;
    });
    if (!started)
        set_control_ifdisabled(ui, 0);
}

bool check_before_draw(Ui* ui)
{
    // The verdict is read from the tab state, so the check has to run before is_data_right is
    // looked at. The save dialog opens only for data that passed.
    check_data(ui);
    if (!tab_state().is_data_right) {
        append(ui, core::stamped(core::status_text(core::kFailure, QStringLiteral("数据检查不通过，不可以绘制"))));
        return false;
    }
    choose_savepath(ui);
    if (tab_state().conditiondiagram_path.isEmpty()) {
        append(ui, core::status_text(core::kInfo, QStringLiteral("取消绘制")));
        return false;
    }
    append(ui, core::stamped(core::status_text(
                   core::kSuccess, QStringLiteral("数据检查通过，正在绘制工艺条件图（请勿进行其他操作）"))));
    // The save step has replaced the check's report, and with it its note on the sheet.
    if (const auto fit = form_sheet_fit(ui); fit && !fit->fits)
        append(ui, core::status_text(core::kWarning, sheet_fit_warning(*fit)));
    // A sheet that is too small only adds a warning; the drawing still goes ahead.
    return true;
}

void choose_savepath(Ui* ui)
{
    core::board_replace(ui->plainTextEdit_messageboard,
                        core::stamped(core::status_text(core::kInfo, QStringLiteral("选择保存位置"))));
    TabState& state = tab_state();
    // The file the dialog returns is the one the user confirmed: it adds the suffix itself.
    const QString path = state.choose_path(ui->centralwidget->window(), QStringLiteral("选择文件保存位置"),
                                           QStringLiteral("工艺条件图.dxf"), QStringLiteral("图形文件 (*.dxf)"));
    // An empty path from a cancelled dialog is stored too. It replaces the path of an earlier
    // drawing, and check_before_draw recognises the cancel by it.
    state.conditiondiagram_path = path;
    append(ui, path.isEmpty() ? core::status_text(core::kInfo, QStringLiteral("取消选择保存位置"))
                              : core::status_text(core::kSuccess, QStringLiteral("选择完成")));
}

CADThread* start_cad_thread(Ui* ui)
{
    // Every field is read before the thread object is created, so an unreadable one throws while
    // the previous thread is still in place. The new thread is handed plain values and no widgets.
    TabState& state = tab_state();
    // Read in the constructor's order, so the first unreadable field is the one reported.
    const double D = number_of(ui->comboBox_D->currentText(), QStringLiteral("塔径D"));
    const double HT = number_of(ui->lineEdit_HT->text(), QStringLiteral("塔板间距HT"));
    const double HD = number_of(ui->lineEdit_HD->text(), QStringLiteral("塔顶空间HD"));
    // Some local names differ from the form's: HW is read from lineEdit_HB, SR from spinBox_NR and
    // Ha from lineEdit_H2.
    const double HW = number_of(ui->lineEdit_HB->text(), QStringLiteral("塔底空间HB"));
    const int NP = ui->spinBox_NP->value();
    const int SR = ui->spinBox_NR->value();
    const double HF = number_of(ui->comboBox_HF->currentText(), QStringLiteral("进料口板间距HF"));
    const int N_FEED = ui->spinBox_NF->value();
    const double HR = number_of(ui->comboBox_HR->currentText(), QStringLiteral("人孔/手孔处板间距HR"));
    // The box holds a diameter and the thread takes a radius: 500 becomes 250.
    const double R_RENKONG = number_of(ui->comboBox_DR->currentText(), QStringLiteral("人孔/手孔直径")) / 2;
    const double Ha = number_of(ui->lineEdit_H2->text(), QStringLiteral("裙座高度H2"));
    const double H1 = number_of(ui->lineEdit_H1->text(), QStringLiteral("封头高度H1"));
    const double h1 = number_of(ui->lineEdit_h1->text(), QStringLiteral("封头直边高度h1"));
    // Full-width commas are turned into plain ones first, so "2,8，15" splits into three entries.
    // The replacement works on a copy and leaves the field as typed. An empty field gives a list
    // with one empty entry.
    const QStringList N_RENKONG =
        QString(ui->lineEdit_RK_FBU->text()).replace(QStringLiteral("，"), QStringLiteral(",")).split(QLatin1Char(','));
    double tubes[5][3];
    const QLineEdit* outer[] = {ui->lineEdit_tubeN1_DO, ui->lineEdit_tubeN2_DO, ui->lineEdit_tubeN3_DO,
                                ui->lineEdit_tubeN4_DO, ui->lineEdit_tubeN5_DO};
    const QLineEdit* wall[] = {ui->lineEdit_tubeN1_Th, ui->lineEdit_tubeN2_Th, ui->lineEdit_tubeN3_Th,
                               ui->lineEdit_tubeN4_Th, ui->lineEdit_tubeN5_Th};
    const QComboBox* dn[] = {ui->comboBox_tubeN1_DN, ui->comboBox_tubeN2_DN, ui->comboBox_tubeN3_DN,
                             ui->comboBox_tubeN4_DN, ui->comboBox_tubeN5_DN};
    // Columns are outer diameter, wall thickness and DN. The three widget arrays must keep the
    // order N1 to N5, since the index also makes the name used in error messages.
    for (int i = 0; i < 5; ++i) {
        const QString name = QStringLiteral("接管N%1").arg(i + 1);
        tubes[i][0] = number_of(outer[i]->text(), name + QStringLiteral("外径"));
        tubes[i][1] = number_of(wall[i]->text(), name + QStringLiteral("壁厚"));
        tubes[i][2] = number_of(dn[i]->currentText(), name + QStringLiteral("公称直径"));
    }
    const bool no_davit = ui->checkBox_IF_noDZ->isChecked();
    // Read even when no davit is wanted.
    DavitRow david_size = davit_of(ui);
    const QString sheet_size = ui->comboBox_sheetsize->currentText();

    // The arguments are matched by position and most are plain doubles, so the compiler will not
    // notice two that are swapped.
    auto* thread = new CADThread(D, HT, HD, HW, NP, SR, HF, N_FEED, HR, R_RENKONG, Ha, H1, h1, N_RENKONG,
                                 tubes[0][0], tubes[0][1], tubes[0][2], tubes[1][0], tubes[1][1], tubes[1][2],
                                 tubes[2][0], tubes[2][1], tubes[2][2], tubes[3][0], tubes[3][1], tubes[3][2],
                                 tubes[4][0], tubes[4][1], tubes[4][2], no_davit, std::move(david_size),
                                 sheet_size, state.conditiondiagram_path, {0.0, 0.0, 0.0});
    // The state holds a single thread pointer, so the old thread must be handed over before the
    // pointer is overwritten.
    retire_thread(state.cad_thread);
    state.cad_thread = thread;

    // With the central widget as context, Qt runs the slots in that widget's thread and drops the
    // connections when it is destroyed, so the captured `ui` is not used after that.
    QObject* context = ui->centralwidget;
    QObject::connect(thread, &CADThread::start_signal, context, [ui] {
        guarded(ui, QStringLiteral("绘制状态更新失败"), [ui] { on_cad_thread_start(ui); });
    });
    // What the report says is read from the thread that ended, which a later drawing may have
    // replaced as the tab's current one by the time the report arrives.
    const QPointer<CADThread> self = thread;
    QObject::connect(thread, &CADThread::draw_successed_signal, context, [ui, self] {
        guarded(ui, QStringLiteral("绘制状态更新失败"), [ui, self] {
            on_cad_thread_draw_successed_signal(ui, self ? self->sheet_warning() : QString());
        });
        // The handler unlocks as its last step, which an exception while writing the report would
        // skip. This second unlock stands outside the guarded call for that case.
        set_control_ifdisabled(ui, 0);
    });
    QObject::connect(thread, &CADThread::draw_failed_signal, context, [ui, self] {
        guarded(ui, QStringLiteral("绘制状态更新失败"), [ui, self] {
            on_cad_thread_draw_failed_signal(ui, self ? self->failure_cause() : QString());
        });
        set_control_ifdisabled(ui, 0);
    });
    // Started only after all connections are made, so that no signal is emitted before a slot is
    // there to receive it.
    thread->start();
    return thread;
}

void on_cad_thread_start(Ui* ui)
{
    core::board_begin(ui->plainTextEdit_messageboard);
    set_control_ifdisabled(ui, 2);
    append(ui, core::status_text(core::kProgress, QStringLiteral("正在绘制"), true));
}

void on_cad_thread_draw_successed_signal(Ui* ui, const QString& sheet_warning)
{
    core::board_begin(ui->plainTextEdit_messageboard);
    // An empty warning means plain success; otherwise the warning text is appended to the message
    // and the status drops to a warning.
    append(ui, core::stamped(sheet_warning.isEmpty()
                                 ? core::status_text(core::kSuccess, QStringLiteral("绘制完成"))
                                 : core::status_text(core::kWarning, QStringLiteral("绘制完成，但") + sheet_warning)));
    set_control_ifdisabled(ui, 0);
}

void on_cad_thread_draw_failed_signal(Ui* ui, const QString& cause)
{
    core::board_begin(ui->plainTextEdit_messageboard);
    // The cause is also empty when the thread object is already gone, so the board then points to
    // the log.
    const QString said = cause.isEmpty() ? QStringLiteral("原因不明，详见日志") : cause;
    append(ui, core::stamped(core::status_text(core::kFailure, QStringLiteral("绘制失败：") + said)));
    set_control_ifdisabled(ui, 0);
}

} // namespace condition
