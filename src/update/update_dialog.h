#pragma once
#include <QDialog>
#include <QJsonObject>
#include <QString>
#include <stdexcept>

class QLabel;
class QPushButton;
class QScrollArea;

namespace update {

// The update reply lacks a member that the dialog shows, or holds it in the wrong kind.
class ReplyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text a reply value is shown as: a string unchanged, anything else in its plain form
// (True, False, None, numbers, compact JSON).
QString plain_text(const QJsonValue& value);

// True when the reply's latest_version marks the update as compulsory.
bool is_forced_update(const QJsonObject& update_info);

// 更新提示对话框. Construction throws ReplyError for an incomplete reply, before anything shows.
class UpdateDialog : public QDialog {
    Q_OBJECT
public:
    explicit UpdateDialog(const QJsonObject& update_info, QWidget* parent = nullptr);

    const QJsonObject update_info;
    // Empty until the user acts, then "confirm" or "website".
    QString result_action;
    QString regular_font_family;
    QString bold_font_family;

    QLabel* title_label = nullptr;
    QLabel* current_version_label = nullptr;
    QLabel* latest_version_label = nullptr;
    QLabel* force_update_label = nullptr;
    QLabel* changelog_label = nullptr;
    QScrollArea* changelog_scroll = nullptr;   // holds changelog_label
    QLabel* tip_label = nullptr;
    QScrollArea* rows_scroll = nullptr;        // holds the six lines above the buttons
    QPushButton* confirm_btn = nullptr;
    QPushButton* website_btn = nullptr;

    void on_confirm();
    void on_website();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void init_ui();
    void setup_fonts();
    void create_widgets();
    void setup_layout();
    void apply_styles();
    void center_window();

    QString notes_text_;
};

} // namespace update
