/*
 * Runs the update check in a small window and leaves its outcome in update_result before closing.
 * The constructor starts a chain of timers and signals: a network check on one thread, then, if
 * that succeeds, the update check on a second one, whose answer leads to the dialog, the
 * up-to-date message or an error text. Each step gives up once the window is hidden, so the window
 * must be shown before the first timer fires, and closing it ends the chain. Threads still running
 * when the window is destroyed are left to finish and delete themselves.
 */
#include "update/checker_window.h"

#include <QFont>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

#include "core/logging.h"
#include "core/screen_fit.h"
#include "update/update_check.h"
#include "update/update_dialog.h"
#include "update/window_setup.h"
#include "update/workers.h"

namespace update {

namespace {

// Dynamic property that release sets on a running thread and the finished handler in adopt reads.
const char* const kOrphaned = "tesmorak_orphaned";

// A thread whose window went away deletes itself on the GUI thread once it has ended.
void adopt(QThread* thread)
{
    // The thread object is its own context and lives on the GUI thread, so the lambda is queued
    // there. It cannot overlap with release, which runs on the same thread.
    QObject::connect(thread, &QThread::finished, thread, [thread] {
        if (thread->property(kOrphaned).toBool()) {
            // finished is emitted shortly before the thread really ends; waiting closes that gap
            // before the object is deleted.
            thread->wait();
            thread->deleteLater();
        }
    });
}

// Accepts null, since a window closed early may not have created one or both checkers. Destroying
// a QThread that is still running aborts the program, so a running one is only marked and the
// handler from adopt deletes it later.
void release(QThread* thread)
{
    if (!thread)
        return;
    if (thread->isRunning())
        thread->setProperty(kOrphaned, true);
    else
        delete thread;
}

// Wraps the steps that Qt calls from timers and signals, where an exception must not escape.
// Standard exceptions are logged, others are dropped.
template <typename F>
void guarded(F&& step)
{
    try {
        step();
    } catch (const std::exception& e) {
        // Building the message or writing the log can throw as well, and that must not escape
        // either.
        try {
            logger().error(QStringLiteral("更新检查过程出错: ") + QString::fromUtf8(e.what()));
        } catch (...) {
        }
    } catch (...) {
    }
}

} // namespace

// The order matters: the widgets are created with the font families, and the start of the check
// already writes to the status label.
UpdateCheckerWindow::UpdateCheckerWindow(QWidget* parent) : QWidget(parent)
{
    setup_fonts();
    init_ui();
    start_update_check();
}

// A running checker is not waited for, so closing does not block the GUI. Its signals no longer
// reach this object, because Qt drops the connections with it.
UpdateCheckerWindow::~UpdateCheckerWindow()
{
    release(network_checker);
    release(update_checker);
}

// 初始化界面
void UpdateCheckerWindow::init_ui()
{
    setWindowTitle(QStringLiteral("Tesmorak 更新检查器"));
    setFixedSize(300, 200);
    // This replaces the whole flag set and would hide a visible window, so it belongs before the
    // first show.
    setWindowFlags(Qt::WindowStaysOnTopHint);
    center_window();
    create_widgets();
    setup_layout();
    apply_styles();
    // Framed by the window manager, it stands inside the screen's available area.
    core::fit_on_screen_when_shown(this);
}

// 设置字体 - 与主程序保持一致
void UpdateCheckerWindow::setup_fonts()
{
    const FontFamilies f = resolve_font_families();
    regular_font_family = f.regular;
    bold_font_family = f.bold;
}

// 创建界面元素
void UpdateCheckerWindow::create_widgets()
{
    // The widgets are created without a parent; setLayout in setup_layout later hands them to the
    // window.
    title_label = new QLabel(QStringLiteral("Tesmorak 更新检查器"));
    title_label->setFont(QFont(bold_font_family, 16, QFont::Bold));
    title_label->setAlignment(Qt::AlignCenter);
    // Error texts carry the server's words (its reason phrase, addresses), as long as they come.
    auto* status = new PlainWrapLabel(QStringLiteral("正在检查更新..."));
    status->setFont(QFont(regular_font_family, 10));
    status->setAlignment(Qt::AlignCenter);
    // Text and style changes go to the label, while the layout gets the scroll area around it.
    status_label = status;
    status_scroll = plain_scrolling_text(status);
    progress_bar = new QProgressBar;
    // A range of 0 to 0 shows a moving busy bar; the final states switch to 0 to 1 with value 1, a
    // full bar.
    progress_bar->setRange(0, 0);
}

// 设置布局
void UpdateCheckerWindow::setup_layout()
{
    auto* layout = new QVBoxLayout;
    layout->addWidget(title_label);
    layout->addWidget(status_scroll);
    layout->addWidget(progress_bar);
    setLayout(layout);
}

// 应用样式
void UpdateCheckerWindow::apply_styles()
{
    title_label->setStyleSheet(QStringLiteral("color: #2E86AB; margin: 20px;"));
    status_label->setStyleSheet(QStringLiteral("color: #666; margin: 10px;"));
    progress_bar->setStyleSheet(QStringLiteral(
        "\n            QProgressBar {\n                border: 2px solid #E0E0E0;\n"
        "                border-radius: 5px;\n                text-align: center;\n"
        "                margin: 20px;\n            }\n            QProgressBar::chunk {\n"
        "                background-color: #3498DB;\n                border-radius: 3px;\n"
        "            }\n        "));
    // A sheet set on the window also reaches its children, including the update dialog, which gets
    // this window as parent. It needs the family chosen in setup_fonts.
    setStyleSheet(QStringLiteral("\n            QWidget {\n                background-color: white;\n"
                                 "                font-family: \"") +
                  regular_font_family + QStringLiteral("\";\n            }\n        "));
    // Status and error texts are read in the seconds before the window closes: shown whole.
    show_text_whole(status_scroll, this);
}

// 窗口居中
void UpdateCheckerWindow::center_window()
{
    center_on_primary_screen(this);
}

// Callers set update_result first, so it is already valid if the user closes the window before the
// delay ends. With this as context, the timer does nothing once the window is gone.
void UpdateCheckerWindow::finish_after(int ms)
{
    QTimer::singleShot(ms, this, [this] { close(); });
}

// 开始检查更新
void UpdateCheckerWindow::start_update_check()
{
    status_label->setText(QStringLiteral("正在检查网络连接..."));
    progress_bar->setRange(0, 0);
    // The delay lets the constructor return and its caller show the window; a window still hidden
    // when the timer fires gets no check, and nothing tries again.
    QTimer::singleShot(50, this, &UpdateCheckerWindow::_start_network_check);
}

// 开始网络检查
void UpdateCheckerWindow::_start_network_check()
{
    guarded([this] {
        // The pointer test limits each window to one network check, however often the step is
        // called.
        if (isHidden() || network_checker)
            return;
        network_checker = new NetworkChecker;
        adopt(network_checker);
        // Connected before start, so even an immediate result is not lost. The signal comes from
        // the worker thread and is queued to the GUI thread.
        connect(network_checker, &NetworkChecker::network_result, this,
                &UpdateCheckerWindow::_on_network_check_complete);
        network_checker->start();
    });
}

// 网络检查完成回调
void UpdateCheckerWindow::_on_network_check_complete(bool network_ok)
{
    guarded([this, network_ok] {
        if (isHidden())
            return;
        if (network_ok) {
            status_label->setText(QStringLiteral("网络连接正常，正在检查更新..."));
            // The pause returns to the event loop, so the new text can be painted; the next step
            // tests again whether the window was closed meanwhile.
            QTimer::singleShot(100, this, &UpdateCheckerWindow::_start_actual_update_check);
            return;
        }
        // The site answered, with a certificate that failed verification: that is no network
        // failure, and the user learns which check it failed.
        const QString certificate = network_checker ? network_checker->certificate_problem : QString();
        if (certificate.isEmpty()) {
            status_label->setText(QStringLiteral("网络连接失败，无法检查更新，即将退出软件"));
        } else {
            // Both values go into one arg call, so a percent sign followed by a digit in the
            // certificate text is not taken for a placeholder. User name and password are cut from
            // the address, as the text is both logged and shown.
            const QString cause = QStringLiteral("官网证书未通过验证: %1: %2")
                                      .arg(certificate, WEBSITE_URL().toString(QUrl::RemoveUserInfo));
            logger().error(QStringLiteral("网络检查失败: ") + cause);
            status_label->setText(cause + QStringLiteral("，无法检查更新，即将退出软件"));
        }
        // Replaces the label's earlier sheet completely, which is why the margin is repeated.
        status_label->setStyleSheet(
            QStringLiteral("color: #E74C3C; margin: 10px; font-weight: bold;"));
        progress_bar->setRange(0, 1);
        progress_bar->setValue(1);
        update_result = QStringLiteral("network_error");
        finish_after(2000);
    });
}

// 实际开始更新检查
void UpdateCheckerWindow::_start_actual_update_check()
{
    guarded([this] {
        if (isHidden() || update_checker)
            return;
        status_label->setText(QStringLiteral("正在检查更新..."));
        update_checker = new UpdateChecker(APP_ID(), CURRENT_VERSION);
        adopt(update_checker);
        connect(update_checker, &UpdateChecker::update_found, this,
                &UpdateCheckerWindow::show_update_dialog);
        connect(update_checker, &UpdateChecker::no_update, this,
                &UpdateCheckerWindow::show_no_update);
        connect(update_checker, &UpdateChecker::error_occurred, this,
                &UpdateCheckerWindow::show_error);
        update_checker->start();
    });
}

// 停止更新检查器
void UpdateCheckerWindow::stop_update_checker()
{
    if (update_checker && update_checker->isRunning())
        update_checker->stop();
}

// 显示更新对话框
void UpdateCheckerWindow::show_update_dialog(const QJsonObject& update_info)
{
    guarded([this, &update_info] {
        if (isHidden())
            return;
        stop_update_checker();
        // Besides clearing the screen for the dialog, hiding makes any later result from the
        // checker stop at its isHidden test.
        hide();
        UpdateDialog* dialog = nullptr;
        try {
            // The dialog belongs to this window and is deleted with it, not when exec returns.
            dialog = new UpdateDialog(update_info, this);
        } catch (const std::exception& e) {
            // An incomplete reply: the window stays hidden without a result, like a close; the
            // log keeps what was missing.
            logger().error(QStringLiteral("更新信息不完整，未显示更新对话框: ") + QString::fromUtf8(e.what()));
            return;
        } catch (...) {
            logger().error(QStringLiteral("更新信息不完整，未显示更新对话框"));
            return;
        }
        dialog->setWindowModality(Qt::ApplicationModal);
        // Runs a nested event loop until the dialog closes. The window must stay alive through it,
        // since its members are used right after.
        dialog->exec();
        // The dialog's return value is not used: a forced update yields exit and any other
        // continue, whichever way the dialog was closed.
        update_result = is_forced_update(update_info) ? QStringLiteral("exit")
                                                      : QStringLiteral("continue");
        close();
    });
}

// 显示无更新提示
void UpdateCheckerWindow::show_no_update()
{
    guarded([this] {
        if (isHidden())
            return;
        stop_update_checker();
        status_label->setText(QStringLiteral("已是最新版本，正在进入软件"));
        progress_bar->setRange(0, 1);
        progress_bar->setValue(1);
        update_result = QStringLiteral("no_update");
        // Shorter than the 2000 ms after a failure, as this short message needs less reading time.
        finish_after(400);
    });
}

// 显示错误信息
void UpdateCheckerWindow::show_error(const QString& error_msg)
{
    guarded([this, &error_msg] {
        if (isHidden())
            return;
        // Only the log gets the text passed through logged; the label below shows the message as
        // received.
        logger().error(QStringLiteral("显示错误信息: ") + logged(error_msg));
        stop_update_checker();
        status_label->setText(QStringLiteral("检查更新失败: ") + error_msg);
        progress_bar->setRange(0, 1);
        progress_bar->setValue(1);
        update_result = QStringLiteral("error");
        finish_after(2000);
    });
}

} // namespace update
