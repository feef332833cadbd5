#pragma once
// No error leaves a handler: what it throws goes, as text, to the tab's own report instead.

#include <QString>

#include <exception>
#include <utility>

class QPlainTextEdit;

namespace core {

template <class F, class Report>
void guarded(F&& handler, Report&& report) noexcept
{
    try {
        std::forward<F>(handler)();
    } catch (const std::exception& e) {
        report(QString::fromUtf8(e.what()));
    } catch (...) {
        report(QStringLiteral("未知错误"));
    }
}

// The tabs' report of a failed handler: "context: error" on the named logger and a stamped
// failure line on the board. Never throws.
void report_handler_failure(QPlainTextEdit* board, const QString& logger, const QString& context,
                            const QString& error) noexcept;

} // namespace core
