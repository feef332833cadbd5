#include "core/screen_fit.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <qpa/qplatformscreen.h>
#include <qpa/qplatformwindow.h>

namespace core {

namespace {

// The frame the window manager gave the last window it framed. A window manager frames a window
// only after it is first shown, so until then a window's own margins read zero; the frame of
// another window of this program is the best guess of the one it will get.
QMargins last_frame;

// How many of the window system's pixels one of this program's pixels is on a desktop scaled by
// Qt (QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS); 1 where Qt does not scale.
qreal scale_of(qreal device_pixel_ratio, qreal platform_ratio)
{
    return platform_ratio > 0 ? device_pixel_ratio / platform_ratio : 1;
}

// A hair of tolerance, so that 1200 / 1.5 comes out 800, not 799.9999.
constexpr qreal kHair = 1e-6;

// This program's pixels that lie wholly inside [from, to) of the window system's, on a screen
// whose origin `origin` the two share.
std::pair<int, int> pixels_inside(int from, int to, int origin, qreal scale)
{
    return {origin + int(std::ceil((from - origin) / scale - kHair)),
            origin + int(std::floor((to - origin) / scale + kHair))};
}

// The screen's available area as far as a frame may reach into it, in this program's pixels.
// Qt rounds the area the window system reports to the nearest of its pixels, which can reach a
// device pixel past the screen's edge: it is taken in the window system's pixels and rounded
// inward. On a desktop scaled by a fraction the window is also placed in whole device pixels,
// its position and size each rounded: a pixel kept from each edge keeps the frame's edges on the
// screen.
QRect usable_area(const QScreen* s)
{
    QRect area = s->availableGeometry();
    const qreal ratio = s->devicePixelRatio();
    if (const QPlatformScreen* native = s->handle()) {
        const qreal scale = scale_of(ratio, native->devicePixelRatio());
        const QRect a = native->availableGeometry();
        const QPoint origin = native->geometry().topLeft();
        const auto [left, right] = pixels_inside(a.left(), a.left() + a.width(), origin.x(), scale);
        const auto [top, bottom] = pixels_inside(a.top(), a.top() + a.height(), origin.y(), scale);
        if (!a.isEmpty() && right > left && bottom > top)
            area = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    }
    return ratio == qRound(ratio) ? area : area.adjusted(1, 1, -1, -1);
}

// The frame the window manager gave the window, in this program's pixels, each edge rounded up
// from the window system's: Qt rounds each to the nearest, and a border of one device pixel at
// 300 % would read none, leaving the frame that pixel past the screen's edges.
QMargins own_frame(const QWidget* window)
{
    const QWindow* w = window->windowHandle();
    if (!w)
        return QMargins();
    const QPlatformWindow* native = w->handle();
    if (!native)
        return w->frameMargins();
    const QMargins m = native->frameMargins();
    const qreal scale = scale_of(w->devicePixelRatio(), native->devicePixelRatio());
    const auto up = [scale](int pixels) { return int(std::ceil(pixels / scale - kHair)); };
    return QMargins(up(m.left()), up(m.top()), up(m.right()), up(m.bottom()));
}

// The window's own frame where the window manager has framed it, else the one it is likely to get.
QMargins frame_of(const QWidget* window)
{
    const QMargins own = own_frame(window);
    if (!own.isNull()) {
        last_frame = own;
        return own;
    }
    return last_frame;
}

// A top-level widget as the fit sees it. Its geometry is the part inside the frame; it is set as
// such, since Qt's own conversion of a move to the frame's position uses the frame as Qt last
// heard of it, which may be none while the window manager has framed the window already.
class WidgetView : public FitView {
public:
    explicit WidgetView(QWidget* window) : window_(window) {}

    QRect area() const override
    {
        const QScreen* s = window_->screen();
        return s ? usable_area(s) : QRect();
    }
    QMargins frame() const override { return own_frame(window_); }
    QRect geometry() const override { return window_->geometry(); }
    QSize minimum_size() const override { return window_->minimumSize(); }
    void request(const QRect& geometry, const QSize& minimum_size) override
    {
        if (minimum_size != window_->minimumSize())
            window_->setMinimumSize(minimum_size);
        if (window_->testAttribute(Qt::WA_WState_Created)) {
            window_->setGeometry(geometry);
        } else {
            // Not yet made: a move places the frame, whatever it turns out to be.
            const QMargins m = frame_of(window_);
            window_->resize(geometry.size());
            window_->move(geometry.topLeft() - QPoint(m.left(), m.top()));
        }
    }

private:
    QWidget* window_;
};

// The fit of a widget from its show on: the window system's reports reach it as events.
class WindowFit : public ShownFit {
public:
    explicit WindowFit(QWidget* window)
        : ShownFit(std::make_unique<WidgetView>(window), window), window_(window)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == handle_ && event->type() == QEvent::Show && show_pending_) {
            show_pending_ = false;
            // Offscreen no window is ever framed.
            shown(QGuiApplication::platformName() != QLatin1String("offscreen"));
            return false;
        }
        if (watched != window_)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            // The widget's own show comes first (a dialog takes its size and stands over its
            // parent there); the fit follows it as the window system is asked to show the window.
            if (QWindow* handle = window_->windowHandle()) {
                if (handle != handle_) {
                    handle->installEventFilter(this);
                    handle_ = handle;
                }
                show_pending_ = true;
            } else {
                shown(QGuiApplication::platformName() != QLatin1String("offscreen"));
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Expose:
        case QEvent::WindowStateChange:
            changed();
            break;
        case QEvent::Hide:
            show_pending_ = false;
            hidden();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QWidget* window_;
    QPointer<QWindow> handle_;
    bool show_pending_ = false;
};

WindowFit* fit_of(const QWidget* window)
{
    for (QObject* child : window->children())
        if (auto* fit = dynamic_cast<WindowFit*>(child))
            return fit;
    return nullptr;
}

// The window of `geometry` inside a frame of `frame`, moved no further than it must be for the
// whole frame to stand in `area` where it can; its size stays.
QRect placed_inside(const QRect& geometry, const QMargins& frame, const QRect& area)
{
    const QRect outer = geometry.marginsAdded(frame);
    const int x = std::clamp(outer.x(), area.left(), std::max(area.left(), area.right() + 1 - outer.width()));
    const int y = std::clamp(outer.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height()));
    return QRect(QPoint(x + frame.left(), y + frame.top()), geometry.size());
}

// Asks the view for the fitted place where it is not there yet; answers whether it asked.
bool request_fitted(FitView& view, const QMargins& frame)
{
    const QRect area = view.area();
    if (area.isEmpty())
        return false;
    const QRect now = view.geometry();
    const QSize minimum = view.minimum_size();
    const Fitted f = fitted(now, minimum, frame, area);
    if (f.geometry == now && f.minimum_size == minimum)
        return false;
    view.request(f.geometry, f.minimum_size);
    return true;
}

} // namespace

int overhang(const QRect& frame, const QRect& area)
{
    return std::max(0, area.left() - frame.left()) + std::max(0, frame.right() - area.right()) +
           std::max(0, area.top() - frame.top()) + std::max(0, frame.bottom() - area.bottom());
}

Fitted fitted(const QRect& geometry, const QSize& minimum_size, const QMargins& frame, const QRect& area)
{
    const QSize room = area.size().shrunkBy(frame);
    return {placed_inside(QRect(geometry.topLeft(), geometry.size().boundedTo(room)), frame, area),
            minimum_size.boundedTo(room)};
}

ShownFit::ShownFit(std::unique_ptr<FitView> view, QObject* parent)
    : ShownFit(std::move(view), parent, Limits())
{
}

ShownFit::ShownFit(std::unique_ptr<FitView> view, QObject* parent, Limits limits)
    : QObject(parent), view_(std::move(view)), limits_(limits)
{
    timer_.setInterval(limits_.timer_interval_ms);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    soon_.setSingleShot(true);
    soon_.setInterval(0);
    connect(&soon_, &QTimer::timeout, this, [this] { look(); });
}

void ShownFit::shown(bool watch)
{
    stop();
    framed_ = false;
    requests_ = 0;
    // A window shown again is framed again; until then its old frame is the best guess.
    start(watch);
}

void ShownFit::refit()
{
    start(timer_.isActive() || framed_);
}

void ShownFit::start(bool watch)
{
    stop();
    // A new size asked for: the places an older one had are no measure for it.
    have_best_ = false;
    fit_now(view_->frame().isNull() ? last_frame : view_->frame());
    if (!watch)
        return;
    tries_left_ = limits_.tries;
    polls_left_ = framed_ ? limits_.polls_after_frame : limits_.polls_for_frame;
    polls_at_most_ = limits_.polls_at_most;
    timer_.start();
}

void ShownFit::changed()
{
    if (!timer_.isActive())
        return;
    // The window system is still answering: the quiet the fit waits for begins anew.
    if (framed_)
        polls_left_ = std::max(polls_left_, limits_.polls_after_frame);
    if (!soon_.isActive())
        soon_.start();
}

void ShownFit::hidden()
{
    stop();
}

void ShownFit::stop()
{
    timer_.stop();
    soon_.stop();
}

void ShownFit::fit_now(const QMargins& frame)
{
    if (request_fitted(*view_, frame))
        ++requests_;
}

void ShownFit::tick()
{
    --polls_left_;
    --polls_at_most_;
    look();
    if (watching() && (polls_left_ <= 0 || polls_at_most_ <= 0))
        finish();
}

void ShownFit::finish()
{
    stop();
    if (!framed_ || !have_best_ || view_->frame().isNull() || view_->area().isEmpty())
        return;
    // The window manager kept the window where it wanted: it goes back to the best place it had.
    if (overhang(view_->geometry().marginsAdded(view_->frame()), view_->area()) > best_overhang_) {
        ++requests_;
        view_->request(best_geometry_, best_minimum_);
    }
}

void ShownFit::look()
{
    // What the window system reports while the fit asks is looked at on a later turn.
    if (looking_)
        return;
    looking_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{looking_};

    const QRect area = view_->area();
    const QMargins own = view_->frame();
    if (area.isEmpty()) {
        stop();
        return;
    }
    // Not framed yet, or the margins read zero for a moment while the window system asks for
    // them again: wait for them.
    if (own.isNull())
        return;
    last_frame = own;
    if (!framed_) {
        framed_ = true;
        polls_left_ = limits_.polls_after_frame;
    }
    const QRect now = view_->geometry();
    const int off = overhang(now.marginsAdded(own), area);
    if (!have_best_ || off < best_overhang_) {
        have_best_ = true;
        best_overhang_ = off;
        best_geometry_ = now;
        best_minimum_ = view_->minimum_size();
    }
    if (off == 0)
        return;
    if (tries_left_ <= 0) {
        finish();
        return;
    }
    --tries_left_;
    fit_now(own);
    // The answer to this request comes after it.
    polls_left_ = limits_.polls_after_frame;
}

QSize room_on_screen(const QWidget* window)
{
    const QScreen* s = window->screen();
    if (!s)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return usable_area(s).size().shrunkBy(frame_of(window));
}

void keep_on_screen(QWidget* window)
{
    WidgetView view(window);
    const QRect area = view.area();
    if (area.isEmpty())
        return;
    const QRect now = view.geometry();
    // Moved only: the size stays as it is.
    const QRect placed = placed_inside(now, frame_of(window), area);
    if (placed != now)
        view.request(placed, view.minimum_size());
}

void fit_on_screen(QWidget* window)
{
    if (WindowFit* fit = fit_of(window); fit && window->isVisible()) {
        fit->refit();
        return;
    }
    WidgetView view(window);
    request_fitted(view, frame_of(window));
}

void fit_on_screen_when_shown(QWidget* window)
{
    if (!fit_of(window))
        new WindowFit(window);
}

namespace {

// Gives each dialog a fit as it is first shown. It looks at the show before the dialog does, so
// the fit it adds sees that same show.
class DialogFits : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow() && qobject_cast<QDialog*>(w))
                fit_on_screen_when_shown(w);
        }
        return false;
    }
};

} // namespace

void fit_dialogs_when_shown()
{
    // One for the application's life; a test's second application gets its own.
    static QPointer<DialogFits> fits;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || fits)
        return;
    fits = new DialogFits(app);
    app->installEventFilter(fits);
}

bool fit_settled(const QWidget* window)
{
    const WindowFit* fit = fit_of(window);
    return !fit || !fit->watching();
}

} // namespace core
