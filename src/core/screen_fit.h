#pragma once
// Windows on screens smaller than the sizes they were drawn for (a laptop, a desktop scaled to
// 150 % or 200 %): a window keeps its own size where the screen holds it and otherwise takes the
// screen's available area, frame included, and stands inside it.

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <memory>

class QWidget;

namespace core {

// The largest window whose frame fits the available area of the window's screen.
QSize room_on_screen(const QWidget* window);

// Moves the window's frame into the available area where it hangs over its edge.
void keep_on_screen(QWidget* window);

// Bounds the window's size and minimum size by the room on its screen, then keeps it there. A
// shown window that is fitted when shown (below) watches the window manager's answer again.
void fit_on_screen(QWidget* window);

// From now on `window` is fitted each time it is shown, and again once its frame is known.
void fit_on_screen_when_shown(QWidget* window);

// From now on every dialog the program shows, its own and those Qt opens for it (the file
// dialogs, the message boxes, a file dialog's question whether to replace a file), is fitted as
// above from its first show. Called once, after the application is made.
void fit_dialogs_when_shown();

// True unless a fit of `window` still waits for the window manager's answer.
bool fit_settled(const QWidget* window);

// What a fit sees of one window and asks of it. The window system answers a request some time
// later, or never, and may place the window elsewhere than asked: a fit asks, then looks again.
class FitView {
public:
    virtual ~FitView() = default;
    // Where the whole frame may stand; empty when the window has no screen.
    virtual QRect area() const = 0;
    // The frame the window manager gave the window; none until it is known.
    virtual QMargins frame() const = 0;
    // The window inside its frame, as last reported.
    virtual QRect geometry() const = 0;
    virtual QSize minimum_size() const = 0;
    virtual void request(const QRect& geometry, const QSize& minimum_size) = 0;
};

// Where a window of `geometry` (inside a frame of `frame`) and `minimum_size` stands fitted into
// `area`: no larger than the area leaves it, moved no further than it must be.
struct Fitted {
    QRect geometry;
    QSize minimum_size;
};
Fitted fitted(const QRect& geometry, const QSize& minimum_size, const QMargins& frame, const QRect& area);

// How far a frame reaches out of the area, in pixels summed over its four edges; 0 inside.
int overhang(const QRect& frame, const QRect& area);

// One window's fit from its show on. It fits at once with the frame the window is likely to get,
// then waits for the window manager's frame and fits again with it until the frame stands inside
// the area: a few tries at most, whatever the window manager answers, and where they fail the
// window goes back to the best place it had. It never fits from inside its own requests: what
// the window system reports meanwhile is looked at on the next turn of the event loop.
class ShownFit : public QObject {
public:
    // A window manager that frames the window at all does so within `polls_for_frame` turns of
    // `timer_interval_ms`; the fit ends after `polls_after_frame` turns in which the window system
    // reported nothing, and after `polls_at_most` turns whatever it reports.
    struct Limits {
        int tries = 4;
        int timer_interval_ms = 50;
        int polls_for_frame = 200;
        int polls_after_frame = 20;
        int polls_at_most = 600;
    };
    ShownFit(std::unique_ptr<FitView> view, QObject* parent, Limits limits);
    ShownFit(std::unique_ptr<FitView> view, QObject* parent);

    // The window is being shown: fits it now and watches what the window manager makes of it.
    // `watch` is false where no window manager frames a window (offscreen).
    void shown(bool watch = true);
    // The window is fitted anew while shown (a new size asked for): fits it and watches again.
    void refit();
    // The window system reported a move, a resize or the like: look again soon.
    void changed();
    void hidden();
    bool watching() const { return timer_.isActive() || soon_.isActive(); }
    // Requests made since the show.
    int requests() const { return requests_; }

private:
    void start(bool watch);
    void tick();
    void look();
    void finish();
    void fit_now(const QMargins& frame);
    void stop();

    std::unique_ptr<FitView> view_;
    Limits limits_;
    QTimer timer_;
    QTimer soon_;
    bool looking_ = false;
    bool framed_ = false;
    int polls_left_ = 0;
    int polls_at_most_ = 0;
    int tries_left_ = 0;
    int requests_ = 0;
    bool have_best_ = false;
    int best_overhang_ = 0;
    QRect best_geometry_;
    QSize best_minimum_;
};

} // namespace core
