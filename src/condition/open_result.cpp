/*
 * Opens the tab's drawing on a worker thread and turns the worker's signals into board messages
 * and control states. A click clears the way on the board and starts the worker; the start signal
 * locks the controls, and the end signals report the outcome and release them. The current worker
 * and the path come from the shared tab state.
 */
#include "condition/open_result.h"

#include "condition/draw_road.h"
#include "condition/handler_guard.h"
#include "condition/tab_state.h"
#include "core/board.h"

#include <QPointer>


namespace condition {

void pushbutton_opendrawpic_on_clicked(Ui* ui)
{
    // The thread's start report takes the lock; the thread holds its path from here on.
    core::board_begin(ui->plainTextEdit_messageboard);
    bool started = false;
    guarded(ui, QStringLiteral("打开失败"), [&] {
        start_opendrawpic(ui);
        started = true;
    });
    // Reached only when the start threw. After a successful start the end reports release the
    // controls, and enabling them here could do so while the worker runs.
    if (!started)
        set_control_ifdisabled(ui, 0);
}

void start_opendrawpic(Ui* ui)
{
    TabState& state = tab_state();
    auto* thread = new OPENDRAWPIC(state.conditiondiagram_path, state.show_drawing);
    // The previous worker is retired before the pointer is overwritten, because afterwards the tab
    // state no longer refers to it.
    retire_thread(state.opendrawpic);
    state.opendrawpic = thread;

    // With this widget as context, the lambdas run on its thread and the connections end when it
    // is destroyed. They are made before start() so that no early signal is lost.
    QObject* context = ui->centralwidget;
    const QString failure = QStringLiteral("打开状态更新失败");
    QObject::connect(thread, &OPENDRAWPIC::open_drawpic_start, context,
                     [ui, failure] { guarded(ui, failure, [ui] { on_open_drawpic_start(ui); }); });
    QObject::connect(thread, &OPENDRAWPIC::open_drawpic_nofile, context, [ui, failure] {
        guarded(ui, failure, [ui] { on_open_drawpic_open_drawpic_nofile(ui); });
        // Repeats the handler's last step outside the guard: if writing to the board throws, the
        // handler never reaches its own unlock.
        set_control_ifdisabled(ui, 0);
    });
    QObject::connect(thread, &OPENDRAWPIC::open_drawpic_sucessed, context, [ui, failure] {
        guarded(ui, failure, [ui] { on_open_drawpic_sucessed(ui); });
        set_control_ifdisabled(ui, 0);
    });
    QObject::connect(thread, &OPENDRAWPIC::open_drawpic_failed, context,
                     [ui, failure, worker = QPointer<OPENDRAWPIC>(thread)] {
        guarded(ui, failure, [ui, &worker] {
            on_open_drawpic_failed(ui, worker ? worker->failure_cause : QString(),
                                   worker ? worker->failure_detail : QString());
        });
        set_control_ifdisabled(ui, 0);
    });
    thread->start();
}

void on_open_drawpic_start(Ui* ui)
{
    set_control_ifdisabled(ui, 2);
    core::board_replace(ui->plainTextEdit_messageboard,
                        core::stamped(core::status_text(core::kProgress,
                                                        QStringLiteral("正在打开绘图结果(请勿进行其他操作)"))));
}

void on_open_drawpic_open_drawpic_nofile(Ui* ui)
{
    core::board_begin(ui->plainTextEdit_messageboard);
    core::board_append(ui->plainTextEdit_messageboard,
                       core::stamped(core::status_text(core::kFailure, QStringLiteral("打开失败:未找到该文件"))));
    set_control_ifdisabled(ui, 0);
}

void on_open_drawpic_sucessed(Ui* ui)
{
    core::board_begin(ui->plainTextEdit_messageboard);
    core::board_append(ui->plainTextEdit_messageboard,
                       core::stamped(core::status_text(core::kSuccess, QStringLiteral("打开成功"))));
    set_control_ifdisabled(ui, 0);
}

void on_open_drawpic_failed(Ui* ui, const QString& cause, const QString& detail)
{
    core::board_begin(ui->plainTextEdit_messageboard);
    cad::report_open_failure(ui->plainTextEdit_messageboard, QStringLiteral("module"), cause, detail);
    set_control_ifdisabled(ui, 0);
}

} // namespace condition
