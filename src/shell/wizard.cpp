#include "shell/wizard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QStringDecoder>
#include <QTextEdit>
#include <QVBoxLayout>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

#include "core/dialog_keys.h"
#include "core/logging.h"
#include "core/save_file.h"
#include "core/save_path.h"
#include "core/screen_fit.h"
#include "shell/startup.h"

namespace shell {

namespace {

// Strict UTF-8; throws with the cause in the user's words on a read or decoding failure. The
// system is asked itself, so the cause does not hang on Qt's translations being installed.
QString read_utf8(const QString& path)
{
    if (QFileInfo(path).isDir())
        throw std::runtime_error(core::read_cause(EISDIR).toStdString());
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error(core::read_cause(errno).toStdString());
    QByteArray bytes;
    char block[8192];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error_number = errno;
            ::close(fd);
            throw std::runtime_error(core::read_cause(error_number).toStdString());
        }
        if (n == 0)
            break;
        bytes.append(block, n);
    }
    ::close(fd);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw std::runtime_error("文件内容不是有效的UTF-8文本");
    return text;
}

} // namespace

QString load_text_file(const QString& file_path)
{
    if (!QFileInfo::exists(file_path))
        return QStringLiteral("[文件未找到: ") + file_path + QStringLiteral("]");
    try {
        QString text = read_utf8(file_path);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        return text;
    } catch (const std::exception& e) {
        return QStringLiteral("[读取文件错误: ") + QString::fromUtf8(e.what()) + QStringLiteral("]");
    }
}

bool check_first_run()
{
    if (!QFileInfo::exists(kAgreementMarker))
        return true;
    QString text;
    try {
        text = read_utf8(kAgreementMarker);
    } catch (const std::exception& e) {
        throw std::runtime_error((QStringLiteral("无法读取同意状态文件 ") +
                                  QDir::cleanPath(QFileInfo(kAgreementMarker).absoluteFilePath()) +
                                  QStringLiteral("：") + QString::fromUtf8(e.what()))
                                     .toStdString());
    }
    return text != QLatin1String("accepted");
}

WizardPage::WizardPage(const QString& title, const QString& text, const QString& agree_text,
                       std::function<void()> next_cb, std::function<void()> back_cb)
    : QWidget(nullptr), next_callback(std::move(next_cb)), back_callback(std::move(back_cb))
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(15);
    layout->setContentsMargins(20, 20, 20, 20);

    title_label = new QLabel(title);
    title_label->setStyleSheet(QStringLiteral("font-size: 16pt; font-weight: bold;"));
    layout->addWidget(title_label);

    text_area = new QTextEdit();
    text_area->setReadOnly(true);
    text_area->setText(text);
    text_area->setStyleSheet(QStringLiteral("font-size: 10pt;"));
    layout->addWidget(text_area, 1);

    agree_radio = new QRadioButton(agree_text);
    connect(agree_radio, &QRadioButton::toggled, this, [this] { update_next_button_state(); });
    layout->addWidget(agree_radio);

    button_layout = new QHBoxLayout();
    if (back_callback) {
        back_button = new QPushButton(QStringLiteral("上一步"));
        // As in a dialog: a button with the focus takes Enter itself.
        back_button->setAutoDefault(true);
        connect(back_button, &QPushButton::clicked, this, [this] { back(); });
        button_layout->addWidget(back_button);
    }
    button_layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding));
    if (next_callback) {
        next_button = new QPushButton(QStringLiteral("下一步"));
        // The page's default button: Enter presses it (the wizard's dialog keys).
        next_button->setAutoDefault(true);
        next_button->setDefault(true);
        connect(next_button, &QPushButton::clicked, this, [this] { next(); });
        next_button->setEnabled(false);
        button_layout->addWidget(next_button);
    }
    layout->addLayout(button_layout);
}

void WizardPage::next()
{
    if (next_callback && agree_radio->isChecked())
        next_callback();
}

void WizardPage::back()
{
    if (back_callback)
        back_callback();
}

void WizardPage::update_next_button_state()
{
    if (next_button)
        next_button->setEnabled(agree_radio->isChecked());
}

void WizardPage::set_next_button_text(const QString& text)
{
    if (next_button)
        next_button->setText(text);
}

FirstRunWizard::FirstRunWizard(const QString& eula_text, const QString& privacy_text,
                               std::function<void()> cb)
    : QWidget(nullptr), accepted_callback(std::move(cb))
{
    current_page = 0;
    setWindowTitle(QStringLiteral("欢迎使用 Tesmorak"));
    setFixedSize(700, 500);
    // Smaller where the screen is: the agreement text scrolls, the buttons stay in view.
    core::fit_on_screen_when_shown(this);
    layout = new QVBoxLayout(this);
    create_pages(eula_text, privacy_text);
    show_page(0);
    // Enter presses the forward button of the page on show while it is enabled, as a dialog
    // presses its default button; Escape dismisses the wizard as closing its window does.
    core::set_dialog_keys(
        this, [this] { return pages.value(current_page) ? pages.value(current_page)->next_button : nullptr; },
        [this] { close(); });
}

void FirstRunWizard::create_pages(const QString& eula_text, const QString& privacy_text)
{
    page_eula = new WizardPage(QStringLiteral("最终用户许可协议 (EULA)"), eula_text,
                               QStringLiteral("我已阅读并同意《Tesmorak最终用户许可协议》"),
                               [this] { show_page(1); });
    page_privacy = new WizardPage(QStringLiteral("隐私政策"), privacy_text,
                                  QStringLiteral("我已阅读并同意《Tesmorak隐私政策》"),
                                  [this] { accept_agreements(); }, [this] { show_page(0); });
    pages = {page_eula, page_privacy};
}

void FirstRunWizard::show_page(int page_index)
{
    // The keyboard's focus on a page that goes (上一步, 下一步 pressed) would stay on a hidden
    // button, which then takes Enter itself: it follows the page instead.
    QWidget* focus = focusWidget();
    bool focus_on_old_page = false;
    for (WizardPage* p : std::as_const(pages))
        focus_on_old_page = focus_on_old_page || (focus && p != pages.value(page_index) && p->isAncestorOf(focus));
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->hide();
        delete item;
    }
    WizardPage* page = pages.at(page_index);
    layout->addWidget(page);
    page->show();
    current_page = page_index;
    if (page_index == pages.size() - 1)
        page->set_next_button_text(QStringLiteral("开始使用"));
    if (focus_on_old_page) {
        if (page->next_button && page->next_button->isEnabled())
            page->next_button->setFocus(Qt::OtherFocusReason);
        else
            page->agree_radio->setFocus(Qt::OtherFocusReason);
    }
}

void FirstRunWizard::accept_agreements()
{
    save_agreement_status();
    if (accepted_callback)
        accepted_callback();
    close();
}

void FirstRunWizard::save_agreement_status()
{
    // The folder is not created: without it the acceptance is not kept, and the next start asks again.
    try {
        core::save_file(kAgreementMarker, QByteArrayLiteral("accepted"));
    } catch (const std::exception& e) {
        logger().error(QStringLiteral("无法保存同意状态: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace shell
