/*
 * Reads a saved drawing on a worker thread and hands it to a viewer callback, and words any
 * failure for the board and the log. run emits the start signal and then exactly one of the
 * no-file, failed or succeeded signals. Before each step that can throw it stores the cause to
 * report, so the handlers at the end need only add the exception's text.
 */
#include "cad/viewer/open_result_thread.h"

#include "cad/automation/application.h"
#include "core/board.h"
#include "core/logging.h"

#include <QDir>
#include <QFileInfo>

namespace cad {

QString open_failure_text(const QString& cause)
{
    if (cause.isEmpty())
        return QStringLiteral("打开失败:可能有其他操作或文件不存在，请稍后或重启应用后再次绘制");
    return QStringLiteral("打开失败:") + cause;
}

void report_open_failure(QPlainTextEdit* board, const QString& logger, const QString& cause,
                         const QString& detail)
{
    core::get_logger(logger).error(QStringLiteral("打开绘图结果失败: ") + cause + QStringLiteral(" (") + detail +
                                   QStringLiteral(")"));
    core::board_append(board, core::stamped(core::status_text(core::kFailure, open_failure_text(cause))));
}

OpenResultThread::OpenResultThread(QString path_, ShowDrawing show_drawing)
    : QThread(nullptr), path(std::move(path_)), show_drawing_(std::move(show_drawing))
{
}

namespace {

// Nothing may escape: it runs while another exception is being handled, and that one must reach
// the caller unchanged.
void quit_quietly(Application& acad) noexcept
{
    try {
        acad.Quit();
    } catch (...) {
    }
}

} // namespace

void OpenResultThread::run()
{
    emit open_drawpic_start();
    if (!QFileInfo::exists(path)) {
        emit open_drawpic_nofile();
        return;
    }
    const QString full_path = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Set ahead of the attempt, so that a throw from Connect is already explained.
    failure_cause = QStringLiteral("无法启动绘图引擎");
    try {
        Application acad = Application::Connect();
        try {
            acad.setVisible(true);
            acad.Wait(6);
            // Reading it here: a file that is no drawing fails on this thread, not in the viewer.
            failure_cause = QStringLiteral("文件不是可读取的DXF图形：") + full_path;
            const Document doc = acad.Documents().Open(full_path);
            acad.Wait(3);
            failure_cause = QStringLiteral("无法打开查看窗口显示图形：") + full_path;
            show_drawing_(doc);
        } catch (...) {
            // `acad` is out of reach in the outer handlers, so the engine is quit here before the
            // exception travels on.
            quit_quietly(acad);
            throw;
        }
        // The viewer holds its own copy; this thread's engine instance has nothing left to do.
        quit_quietly(acad);
        // Cleared before the signal, so a handler of the success never sees the cause of the last
        // step.
        failure_cause.clear();
        emit open_drawpic_sucessed();
    } catch (const std::exception& e) {
        failure_detail = QString::fromUtf8(e.what());
        emit open_drawpic_failed();
    } catch (...) {
        failure_detail = QStringLiteral("未知错误");
        emit open_drawpic_failed();
    }
}

} // namespace cad
