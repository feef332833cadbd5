#pragma once
#include <QJsonObject>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QProgressBar;
class QScrollArea;

namespace update {

class NetworkChecker;
class UpdateChecker;

// 更新检查器窗口 - 作为子窗口使用. Runs the check once from its construction: probe, query,
// update dialog or closing notice; it writes update_result and closes itself.
class UpdateCheckerWindow : public QWidget {
    Q_OBJECT
public:
    explicit UpdateCheckerWindow(QWidget* parent = nullptr);
    // Threads still running are left to delete themselves once they have ended.
    ~UpdateCheckerWindow() override;

    std::optional<QString> update_result;
    QString regular_font_family;
    QString bold_font_family;
    QLabel* title_label = nullptr;
    QLabel* status_label = nullptr;
    QScrollArea* status_scroll = nullptr;   // holds status_label
    QProgressBar* progress_bar = nullptr;
    // Owned by the window, made without a Qt parent, at most once each.
    NetworkChecker* network_checker = nullptr;
    UpdateChecker* update_checker = nullptr;

    // The steps of the sequence. Reports and timers that arrive after the window was closed
    // are dropped, so a closed window starts nothing and shows nothing.
    void start_update_check();
    void _start_network_check();
    void _on_network_check_complete(bool network_ok);
    void _start_actual_update_check();
    void stop_update_checker();
    void show_update_dialog(const QJsonObject& update_info);
    void show_no_update();
    void show_error(const QString& error_msg);

private:
    void init_ui();
    void setup_fonts();
    void create_widgets();
    void setup_layout();
    void apply_styles();
    void center_window();
    void finish_after(int ms);
};

} // namespace update
