#pragma once
// The first-run agreement wizard: one page per agreement; accepting both writes the marker file.

#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QTextEdit;
class QRadioButton;
class QPushButton;
class QHBoxLayout;
class QVBoxLayout;

namespace shell {

inline const QString kAgreementMarker = QStringLiteral("LICENSE//agreement_accepted.txt");

// The file's text, or "[文件未找到: path]" / "[读取文件错误: reason]"; never fails.
QString load_text_file(const QString& file_path);

// True when the wizard is to be shown. Throws std::runtime_error, naming the file and the cause,
// when the marker file exists but cannot be read (a folder in its place, no permission) or is not
// valid UTF-8.
bool check_first_run();

class WizardPage : public QWidget {
    Q_OBJECT
public:
    WizardPage(const QString& title, const QString& text, const QString& agree_text,
               std::function<void()> next_callback = {}, std::function<void()> back_callback = {});

    void next();
    void back();
    void update_next_button_state();
    void set_next_button_text(const QString& text);

    std::function<void()> next_callback;
    std::function<void()> back_callback;
    QLabel* title_label = nullptr;
    QTextEdit* text_area = nullptr;
    QRadioButton* agree_radio = nullptr;
    QHBoxLayout* button_layout = nullptr;
    QPushButton* back_button = nullptr;
    QPushButton* next_button = nullptr;
};

class FirstRunWizard : public QWidget {
    Q_OBJECT
public:
    FirstRunWizard(const QString& eula_text, const QString& privacy_text,
                   std::function<void()> accepted_callback);

    void create_pages(const QString& eula_text, const QString& privacy_text);
    void show_page(int page_index);
    void accept_agreements();
    void save_agreement_status();

    std::function<void()> accepted_callback;
    int current_page = 0;
    QVBoxLayout* layout = nullptr;
    WizardPage* page_eula = nullptr;
    WizardPage* page_privacy = nullptr;
    QList<WizardPage*> pages;
};

} // namespace shell
