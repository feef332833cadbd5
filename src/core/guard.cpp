#include "core/guard.h"

#include "core/board.h"
#include "core/logging.h"

namespace core {

void report_handler_failure(QPlainTextEdit* board, const QString& logger, const QString& context,
                            const QString& error) noexcept
{
    try {
        get_logger(logger).error(context + QStringLiteral(": ") + error);
        // A failure heads the view, however long the output before it.
        board_begin(board);
        board_append(board, stamped(status_text(kFailure, context + QStringLiteral("：") + error)));
    } catch (...) {
    }
}

} // namespace core
