/*
 * Opens the last saved drawing in a worker thread and reports the outcome on the board. The click
 * builds, wires and starts the worker; its start signal locks the controls, and each of the three
 * end signals writes one result and unlocks them. The path comes from tb_state(), where the draw
 * road put it.
 */
#include "tray/tb_open_result.h"

#include "core/board.h"
#include "core/threads.h"
#include "tray/tb_draw_road.h"
#include "tray/tb_guard.h"
#include "tray/tb_state.h"

#include <QPointer>

namespace tray {

void tb_pushbutton_opendrawpic_on_clicked(Ui* ui)
{
    // The thread's start report takes the lock.
    core::board_begin(ui->tb_plainTextEdit_messageboard);
    bool started = false;
    guarded(ui, QStringLiteral("打开失败"), [&] {
        tb_start_opendrawpic(ui);
        started = true;
    });
    // Reached when building or wiring the worker threw: no end signal will come, so the controls
    // are enabled here.
    if (!started)
        tb_set_control_ifdisabled(ui, 0);
}

void tb_start_opendrawpic(Ui* ui)
{
    TbState& state = tb_state();
    // Built before the old worker is retired, so a throwing constructor leaves the state pointing
    // at the previous one.
    auto* thread = new tbOPENDRAWPIC(state.taban_path, state.show_drawing);
    core::retire_thread(state.tb_opendrawpic);
    state.tb_opendrawpic = thread;

    QObject* context = ui->centralwidget;
    const QString failure = QStringLiteral("打开状态更新失败");
    // Each end report unlocks, even when writing its line failed.
    auto end_report = [ui, failure](void (*report)(Ui*)) {
        return [ui, failure, report] {
            guarded(ui, failure, [ui, report] { report(ui); });
            tb_set_control_ifdisabled(ui, 0);
        };
    };
    QObject::connect(thread, &tbOPENDRAWPIC::open_drawpic_start, context,
                     [ui, failure] { guarded(ui, failure, [ui] { tb_on_open_drawpic_start(ui); }); });
    QObject::connect(thread, &tbOPENDRAWPIC::open_drawpic_nofile, context,
                     end_report(tb_on_open_drawpic_open_drawpic_nofile));
    QObject::connect(thread, &tbOPENDRAWPIC::open_drawpic_sucessed, context, end_report(tb_on_open_drawpic_sucessed));
    // Not built with end_report, because this report also needs the worker's two texts. The
    // QPointer yields empty texts if the worker has been deleted by then.
    QObject::connect(thread, &tbOPENDRAWPIC::open_drawpic_failed, context,
                     [ui, failure, worker = QPointer<tbOPENDRAWPIC>(thread)] {
        guarded(ui, failure, [ui, &worker] {
            tb_on_open_drawpic_failed(ui, worker ? worker->failure_cause : QString(),
                                      worker ? worker->failure_detail : QString());
        });
        tb_set_control_ifdisabled(ui, 0);
    });
    // Last, so that every connection exists before the worker can emit.
    thread->start();
}

void tb_on_open_drawpic_start(Ui* ui)
{
    // Locked before the board is written, so a failing board write cannot leave the buttons usable
    // while the worker runs.
    tb_set_control_ifdisabled(ui, 2);
    core::board_replace(ui->tb_plainTextEdit_messageboard,
                        core::stamped(core::status_text(core::kProgress,
                                                        QStringLiteral("正在打开绘图结果(请勿进行其他操作)"))));
}

void tb_on_open_drawpic_open_drawpic_nofile(Ui* ui)
{
    core::board_begin(ui->tb_plainTextEdit_messageboard);
    core::board_append(ui->tb_plainTextEdit_messageboard,
                       core::stamped(core::status_text(core::kFailure, QStringLiteral("打开失败:未找到该文件"))));
    // Repeats the unlock of the wrapping slot, so the function also leaves the controls enabled
    // when called directly.
    tb_set_control_ifdisabled(ui, 0);
}

void tb_on_open_drawpic_sucessed(Ui* ui)
{
    core::board_begin(ui->tb_plainTextEdit_messageboard);
    core::board_append(ui->tb_plainTextEdit_messageboard,
                       core::stamped(core::status_text(core::kSuccess, QStringLiteral("打开成功"))));
    tb_set_control_ifdisabled(ui, 0);
}

void tb_on_open_drawpic_failed(Ui* ui, const QString& cause, const QString& detail)
{
    core::board_begin(ui->tb_plainTextEdit_messageboard);
    // Shares the failure report with the viewer code: the board and this tab's log name go in with
    // both texts.
    cad::report_open_failure(ui->tb_plainTextEdit_messageboard, QStringLiteral("module_tb"), cause, detail);
    tb_set_control_ifdisabled(ui, 0);
}

} // namespace tray
