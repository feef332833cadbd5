#pragma once
// No error leaves a handler of the tray tab: it is logged with a Chinese context on "module_tb"
// and reported on the message board, and the handler ends there.

#include "tray/tb_ui.h"

#include "core/guard.h"

#include <QString>

#include <utility>

namespace tray {

// Logs "context: error" and appends a stamped failure line to the board.
void report_handler_failure(Ui* ui, const QString& context, const QString& error) noexcept;

template <class F>
void guarded(Ui* ui, const QString& context, F&& handler) noexcept
{
    core::guarded(std::forward<F>(handler),
                  [&](const QString& error) { report_handler_failure(ui, context, error); });
}

} // namespace tray
