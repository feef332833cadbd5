/*
 * Makes plain Enter and Escape work as in a dialog, through an event filter on the window object.
 * set_dialog_keys creates the filter as a child of the window, so Qt deletes both together and the
 * pointer it keeps stays good while it runs.
 */
#include "core/dialog_keys.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>
#include <exception>

#include "core/logging.h"

namespace core {

namespace {

// Sees the keys that reach the window itself: those no widget inside it took.
class DialogKeys : public QObject {
public:
    DialogKeys(QWidget* window, std::function<QPushButton*()> default_button, std::function<void()> cancel)
        : QObject(window), window_(window), default_button_(std::move(default_button)), cancel_(std::move(cancel))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_ || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the number pad carries KeypadModifier; left in, it would count as a modified
        // key and be passed over.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (modifiers != Qt::NoModifier)
            return false;
        try {
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                QPushButton* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
                // A focused button of another window must not be pressed from here, so the default
                // button is asked for instead.
                if (!button || button->window() != window_)
                    button = default_button_ ? default_button_() : nullptr;
                if (button && button->isEnabled() && button->isVisible())
                    button->click();
                // Enter counts as handled even when no button could be pressed.
                return true;
            }
            if (key->key() == Qt::Key_Escape && cancel_) {
                cancel_();
                return true;
            }
        } catch (const std::exception& e) {
            // Qt does not support exceptions leaving an event handler, so a failing click or
            // cancel ends in the log.
            get_logger(QStringLiteral("module")).error(QStringLiteral("按键处理出错: ") + QString::fromUtf8(e.what()));
            return true;
        }
        return false;
    }

private:
    QWidget* window_;
    std::function<QPushButton*()> default_button_;
    std::function<void()> cancel_;
};

} // namespace

void set_dialog_keys(QWidget* window, std::function<QPushButton*()> default_button, std::function<void()> cancel)
{
    new DialogKeys(window, std::move(default_button), std::move(cancel));
}

} // namespace core
