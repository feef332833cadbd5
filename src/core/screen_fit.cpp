#include "core/screen_fit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace core {

namespace {

// The frame the window manager gave the last window it framed. A window manager frames a window
// only after it is first shown, so until then a window's own margins read zero; the frame of
// another window of this program is the best guess of the one it will get.
QMargins last_frame;

// The screen's available area as far as a frame may reach into it. On a desktop scaled by a
// fraction the area and the frame's margins are rounded to this program's pixels, up to half of
// one each, and the window is placed in whole device pixels: a pixel kept from each edge keeps
// the frame's edges on the screen.
QRect usable_area(const QScreen* s)
{
    const QRect area = s->availableGeometry();
    const qreal ratio = s->devicePixelRatio();
    return ratio == qRound(ratio) ? area : area.adjusted(1, 1, -1, -1);
}

QMargins frame_of(const QWidget* window)
{
    const QMargins own = window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
    if (!own.isNull()) {
        last_frame = own;
        return own;
    }
    return last_frame;
}

// The window's frame on the screen: its own where the window manager has framed it, else the
// window with the frame it is likely to get.
QRect frame_rect(const QWidget* window)
{
    const QMargins own = window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
    if (!own.isNull() || !window->isVisible())
        return window->geometry().marginsAdded(frame_of(window));
    return window->frameGeometry();
}

// Fits the window when it is shown, and again once its frame is known: the window manager
// reports the frame some time after the window is mapped, and a window fitted without it stands
// a title bar too tall or too high.
class FitWhenShown : public QObject {
public:
    explicit FitWhenShown(QWidget* window) : QObject(window), window_(window)
    {
        window->installEventFilter(this);
        poll_.setInterval(50);
        connect(&poll_, &QTimer::timeout, this, [this] {
            // Two seconds more once the frame is known, for the window manager's last word; on a
            // busy machine the frame can come seconds after the show.
            const bool framed = window_->windowHandle() && !window_->windowHandle()->frameMargins().isNull();
            if (framed && framed_polls_left_ > 40)
                framed_polls_left_ = 40;
            if (--framed_polls_left_ <= 0)
                poll_.stop();
            refit_if_framed();
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            fit_on_screen(window_);
            // The frame comes with one of the next events; the poll is for a window manager that
            // sends none this program sees. Offscreen no window is ever framed.
            if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
                framed_polls_left_ = 200;
                poll_.start();
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Expose:
        case QEvent::WindowStateChange:
            if (poll_.isActive())
                refit_if_framed();
            break;
        case QEvent::Hide:
            poll_.stop();
            break;
        default:
            break;
        }
        return false;
    }

private:
    // Until the poll ends the window manager may still answer the first map with the size the
    // window asked for before it knew its frame; each time it leaves the window off the screen
    // the window is fitted again.
    void refit_if_framed()
    {
        const QScreen* s = window_->screen();
        if (!s)
            return;
        const QSize room = room_on_screen(window_);
        const bool fits = window_->width() <= room.width() && window_->height() <= room.height() &&
                          usable_area(s).contains(frame_rect(window_));
        if (fits)
            return;
        const QSize before = window_->size();
        fit_on_screen(window_);
        // A window manager that places the window again while it maps it may keep the size it
        // had and say only where it stands: the size the window already has is asked for again,
        // by way of another one, since asking for the same size sends nothing.
        if (window_->size() == before) {
            window_->resize(before + QSize(0, 1));
            window_->resize(before);
        }
    }

    QWidget* window_;
    QTimer poll_;
    int framed_polls_left_ = 0;
};

} // namespace

QSize room_on_screen(const QWidget* window)
{
    const QScreen* s = window->screen();
    if (!s)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return usable_area(s).size().shrunkBy(frame_of(window));
}

void keep_on_screen(QWidget* window)
{
    const QScreen* s = window->screen();
    if (!s)
        return;
    const QRect area = usable_area(s);
    const QRect frame = frame_rect(window);
    if (area.contains(frame))
        return;
    const int x = std::clamp(frame.x(), area.left(), std::max(area.left(), area.right() + 1 - frame.width()));
    const int y = std::clamp(frame.y(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height()));
    // A top-level window's position is that of its frame, framed yet or not.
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
