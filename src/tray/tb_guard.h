#pragma once
// No error leaves a handler of the tray tab: it is logged with a Chinese context on "module_tb"
// and reported on the message board, and the handler ends there.

#include "tray/tb_ui.h"

#include <QString>

#include <exception>
#include <utility>

namespace tray {

// Logs "context: error" and appends a stamped failure line to the board.
void report_handler_failure(Ui* ui, const QString& context, const QString& error) noexcept;

template <class F>
void guarded(Ui* ui, const QString& context, F&& handler) noexcept
{
    try {
        std::forward<F>(handler)();
    } catch (const std::exception& e) {
        report_handler_failure(ui, context, QString::fromUtf8(e.what()));
    } catch (...) {
        report_handler_failure(ui, context, QStringLiteral("未知错误"));
    }
}

} // namespace tray
