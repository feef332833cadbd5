#include "update/update_dialog.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFont>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <utility>

#include "core/logging.h"
#include "core/numbers.h"
#include "core/screen_fit.h"
#include "update/update_check.h"
#include "update/window_setup.h"

namespace update {

namespace {

QJsonValue member(const QJsonObject& object, const QString& key)
{
    if (!object.contains(key))
        throw ReplyError(("更新信息缺少字段: " + key).toStdString());
    return object.value(key);
}

QJsonObject latest_version(const QJsonObject& update_info)
{
    const QJsonValue latest = member(update_info, QStringLiteral("latest_version"));
    if (!latest.isObject())
        throw ReplyError("更新信息字段类型错误: latest_version");
    return latest.toObject();
}

QLabel* make_label(const QString& text, const QString& family, int points,
                   int weight = -1)
{
    auto* label = new QLabel(text);
    QFont font(family, points, weight);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QString button_style(const QString& normal_color, const QString& hover_color)
{
    return QStringLiteral("\n                QPushButton {\n                    background-color: ") +
           normal_color +
           QStringLiteral(";\n                    color: white;\n                    border: none;\n"
                          "                    border-radius: 5px;\n                    font-weight: bold;\n"
                          "                }\n                QPushButton:hover {\n"
                          "                    background-color: ") +
           hover_color + QStringLiteral(";\n                }\n            ");
}

} // namespace

QString plain_text(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QJsonValue::Double: {
        const QVariant v = value.toVariant();
        if (v.typeId() == QMetaType::LongLong)
            return QString::number(v.toLongLong());
        return core::number_text(value.toDouble());
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default: return QStringLiteral("None");
    }
}

bool is_forced_update(const QJsonObject& update_info)
{
    return counts_as_set(latest_version(update_info).value(QStringLiteral("force_update")));
}

UpdateDialog::UpdateDialog(const QJsonObject& info, QWidget* parent)
    : QDialog(parent), update_info(info)
{
    setup_fonts();
    init_ui();
}

// 初始化界面
void UpdateDialog::init_ui()
{
    setWindowTitle(QStringLiteral("Tesmorak 更新提示"));
    setFixedSize(500, 350);
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint);
    center_window();
    create_widgets();
    setup_layout();
    apply_styles();
    setAttribute(Qt::WA_DeleteOnClose, false);
    // On a screen lower than the dialog it takes the available area, frame and all.
    core::fit_on_screen_when_shown(this);
}

// 设置字体 - 与主程序保持一致
void UpdateDialog::setup_fonts()
{
    const FontFamilies f = resolve_font_families();
    regular_font_family = f.regular;
    bold_font_family = f.bold;
}

// 窗口居中
void UpdateDialog::center_window()
{
    center_on_primary_screen(this);
}

// 创建界面元素
void UpdateDialog::create_widgets()
{
    const QJsonObject latest = latest_version(update_info);
    const bool forced = is_forced_update(update_info);
    // Reply values are outside input: shown as plain text, never as markup, and in the order
    // they are written, whatever direction controls they carry.
    const QString current = core::neutralized(plain_text(member(update_info, QStringLiteral("current_version"))));
    const QString version = core::neutralized(plain_text(member(latest, QStringLiteral("version"))));
    const QString changelog = core::neutralized(plain_text(member(latest, QStringLiteral("changelog"))));

    title_label = make_label(QStringLiteral("检查到有可用更新"), bold_font_family, 16, QFont::Bold);
    // Versions are the server's words too, as long as it makes them: wrapped, never cut off.
    auto version_label = [this](const QString& text) {
        auto* label = new PlainWrapLabel(text);
        label->setFont(QFont(regular_font_family, 10));
        label->setAlignment(Qt::AlignCenter);
        return label;
    };
    current_version_label = version_label(QStringLiteral("当前版本: ") + current);
    latest_version_label = version_label(QStringLiteral("最新版本: ") + version);
    force_update_label = make_label(
        QStringLiteral("是否强制更新: ") + (forced ? QStringLiteral("是") : QStringLiteral("否")),
        bold_font_family, 11);
    // The notes go in once the lines around them and the styles are set: the scroll area asks
    // for their height at every width it passes through, and long notes take long to lay out.
    notes_text_ = QStringLiteral("更新说明: ") + changelog;
    auto* notes = new PlainWrapLabel(QString());
    notes->setFont(QFont(regular_font_family, 10));
    notes->setAlignment(Qt::AlignCenter);
    changelog_label = notes;
    changelog_scroll = plain_scrolling_text(notes);
    tip_label = make_label(QStringLiteral("请卸载本版本后前往官网下载最新版"), regular_font_family, 11);

    confirm_btn = new QPushButton(QStringLiteral("确认"));
    website_btn = new QPushButton(QStringLiteral("前往官网"));
    for (QPushButton* b : {confirm_btn, website_btn}) {
        b->setFont(QFont(regular_font_family, 10));
        b->setFixedSize(80, 35);
    }
    website_btn->setFixedSize(100, 35);
    connect(confirm_btn, &QPushButton::clicked, this, &UpdateDialog::on_confirm);
    connect(website_btn, &QPushButton::clicked, this, &UpdateDialog::on_website);
    if (forced)
        confirm_btn->hide();
}

// 设置布局
void UpdateDialog::setup_layout()
{
    // The six lines in a column of their own, which scrolls only where the screen is lower
    // than the lines need: the buttons below stay in view.
    auto* rows = new QWidget;
    auto* lines = new QVBoxLayout(rows);
    lines->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : std::initializer_list<QWidget*>{title_label, current_version_label,
                                                      latest_version_label, force_update_label,
                                                      changelog_scroll, tip_label})
        lines->addWidget(w);
    rows_scroll = scrolling_rows(rows);
    auto* layout = new QVBoxLayout;
    layout->addWidget(rows_scroll, 1);
    auto* button_layout = new QHBoxLayout;
    button_layout->addStretch();
    if (is_forced_update(update_info)) {
        button_layout->addWidget(website_btn);
        // Not placed in the row, yet owned by the dialog.
        confirm_btn->setParent(this);
        confirm_btn->hide();
        // Enter presses the one button shown, not the hidden one.
        confirm_btn->setAutoDefault(false);
        website_btn->setDefault(true);
    } else {
        button_layout->addWidget(confirm_btn);
        button_layout->addWidget(website_btn);
    }
    button_layout->addStretch();
    layout->addLayout(button_layout);
    setLayout(layout);
}

// 应用样式
void UpdateDialog::apply_styles()
{
    title_label->setStyleSheet(QStringLiteral("color: #2E86AB; margin: 20px;"));
    current_version_label->setStyleSheet(QStringLiteral("color: #666; margin: 5px;"));
    latest_version_label->setStyleSheet(QStringLiteral("color: #666; margin: 5px;"));
    force_update_label->setStyleSheet(
        is_forced_update(update_info)
            ? QStringLiteral("color: #E74C3C; margin: 5px; font-weight: bold; background-color: "
                             "#FFEBEE; padding: 8px; border-radius: 5px;")
            : QStringLiteral("color: #27AE60; margin: 5px; font-weight: bold; background-color: "
                             "#E8F5E8; padding: 8px; border-radius: 5px;"));
    changelog_label->setStyleSheet(QStringLiteral("color: #666; margin: 5px;"));
    tip_label->setStyleSheet(QStringLiteral("color: #E74C3C; margin: 15px; font-weight: bold;"));

    const std::pair<QPushButton*, std::pair<QString, QString>> button_styles[] = {
        {confirm_btn, {QStringLiteral("#27AE60"), QStringLiteral("#229954")}},
        {website_btn, {QStringLiteral("#3498DB"), QStringLiteral("#2980B9")}},
    };
    for (const auto& [button, colors] : button_styles)
        button->setStyleSheet(button_style(colors.first, colors.second));

    setStyleSheet(QStringLiteral("\n            QDialog {\n                background-color: white;\n"
                                 "                font-family: \"") +
                  regular_font_family + QStringLiteral("\";\n            }\n        "));
    changelog_label->setText(notes_text_);
    // The notes are the reason for the dialog: shown whole.
    show_text_whole(changelog_scroll, this);
}

// 确认更新
void UpdateDialog::on_confirm()
{
    result_action = QStringLiteral("confirm");
    accept();
}

// 前往官网
void UpdateDialog::on_website()
{
    try {
        const QUrl url = WEBSITE_URL();
        // Only a web page, and only in the browser.
        if (!is_web_url(url))
            throw std::runtime_error("没有可用的官网地址");
        // The opener's answer says little: desktops answer true before a browser has started, and
        // some answer false although one did. Only a failure to hand the address over counts.
        QDesktopServices::openUrl(url);
        result_action = QStringLiteral("website");
        accept();
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        try {
            logger().error(QStringLiteral("打开官网失败: ") + text);
        } catch (...) {
        }
        QMessageBox box(QMessageBox::Warning, QStringLiteral("错误"),
                        QStringLiteral("无法打开官网: ") + text, QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
}

// 窗口关闭事件
void UpdateDialog::closeEvent(QCloseEvent* event)
{
    if (result_action.isEmpty())
        result_action = QStringLiteral("confirm");
    accept();
    event->accept();
}

} // namespace update
