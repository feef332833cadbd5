#include "core/screen_fit.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace core {

namespace {

class FitWhenShown : public QObject {
public:
    explicit FitWhenShown(QWidget* window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched == parent())
            fit_on_screen(static_cast<QWidget*>(watched));
        return false;
    }
};

} // namespace

QSize room_on_screen(const QWidget* window)
{
    const QScreen* s = window->screen();
    if (!s)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QMargins frame = window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
    return s->availableGeometry().size().shrunkBy(frame);
}

void keep_on_screen(QWidget* window)
{
    const QScreen* s = window->screen();
    if (!s)
        return;
    const QRect area = s->availableGeometry();
    const QRect frame = window->frameGeometry();
    if (area.contains(frame))
        return;
    const int x = std::clamp(frame.x(), area.left(), std::max(area.left(), area.right() + 1 - frame.width()));
    const int y = std::clamp(frame.y(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height()));
    window->move(x, y);
}

void fit_on_screen(QWidget* window)
{
    const QSize room = room_on_screen(window);
    if (window->minimumSize().boundedTo(room) != window->minimumSize() ||
        window->size().boundedTo(room) != window->size()) {
        window->setMinimumSize(window->minimumSize().boundedTo(room));
        window->resize(window->size().boundedTo(room));
    }
    keep_on_screen(window);
}

void fit_on_screen_when_shown(QWidget* window)
{
    new FitWhenShown(window);
}

} // namespace core
