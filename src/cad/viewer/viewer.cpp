/*
 * Shows drawings in windows that can be panned and zoomed, and lets a worker thread ask the GUI
 * thread to open one. DrawingView keeps a rendered image of its last settled position; while the
 * user moves, that image is shifted and stretched, and a timer triggers a sharp render once
 * movement stops. ViewerWindow adds the toolbar, PDF export and hand-over to another program. show
 * keeps one window per file and belongs to the GUI thread; show_from_any_thread queues it there
 * and waits, with a small state machine deciding whether the worker or the GUI thread acts first.
 */
#include "cad/viewer/viewer.h"

#include "cad/error.h"
#include "cad/model/geometry.h"
#include "cad/render/render.h"
#include "core/desktop.h"
#include "core/logging.h"
#include "core/save_folder.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QThread>
#include <QToolBar>
#include <QWheelEvent>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>

namespace cad::viewer {

namespace {

constexpr double kWheelStep = 1.2;   // one notch
constexpr double kButtonStep = 1.5;

std::string quoted(const QString& s) { return "\"" + s.toStdString() + "\""; }

// The margin of the engine's pictures (render::picture), so a fitted view and a picture of the
// same size match.
double margin_for(double width) { return std::max(4.0, std::floor(width / 50)); }

} // namespace

// ---- DrawingView ------------------------------------------------------------------------------

DrawingView::DrawingView(QWidget* parent) : QWidget(parent)
{
    // paintEvent covers the whole widget itself, so Qt need not clear the background first, which
    // avoids flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(200, 150);
    // Single shot, and restarted by every move, so it fires only after the view has been still for
    // the whole interval.
    settle_timer_.setSingleShot(true);
    settle_timer_.setInterval(kSettleMs);
    connect(&settle_timer_, &QTimer::timeout, this, &DrawingView::settle);
}

void DrawingView::setDrawing(std::shared_ptr<const model::Drawing> drawing)
{
    drawing_ = std::move(drawing);
    extents_ = drawing_ ? model::extents(*drawing_) : model::Extents{};
    // An empty or missing drawing gets a unit square, so the scale and centre computed from the
    // extents stay finite.
    if (!extents_.valid()) {
        extents_ = model::Extents{};
        extents_.add(0, 0);
        extents_.add(1, 1);
    }
    // Dropping the image makes the next paint render at once instead of stretching the previous
    // drawing.
    cache_ = QImage();
    fit();
}

// Pixels per drawing unit at which the extents fit inside the margin. A view of 1000 by 700 and a
// drawing of 420 by 297 give the smaller of 960 / 420 and 660 / 297, about 2.22. The result is
// kept above zero because other methods divide by it.
double DrawingView::fit_scale() const
{
    const double w = std::max(1, width()), h = std::max(1, height());
    const double m = margin_for(w);
    const double ew = std::max(extents_.max[0] - extents_.min[0], 1e-9);
    const double eh = std::max(extents_.max[1] - extents_.min[1], 1e-9);
    return std::max(std::min((w - 2 * m) / ew, (h - 2 * m) / eh), 1e-12);
}

void DrawingView::fit()
{
    // While this is set, a resize fits the drawing again; zooming or panning clears it.
    fitted_ = true;
    scale_ = fit_scale();
    cx_ = (extents_.min[0] + extents_.max[0]) / 2;
    cy_ = (extents_.min[1] + extents_.max[1]) / 2;
    moved();
}

void DrawingView::zoom_at(QPointF at, double factor)
{
    // Written as a negation so that NaN is turned away too.
    if (!(factor > 0) || !std::isfinite(factor)) return;
    const double fit = fit_scale();
    // The limits follow the fitted scale, so they suit small and large drawings alike: from a
    // hundredth of it to 100000 times.
    const double next = std::clamp(scale_ * factor, fit / 100, fit * 1e5);
    if (next == scale_) return;
    // Has to be taken before scale_ changes. With a width of 800, scale 2 and centre 100, pixel
    // 600 shows 200; at scale 4 the centre becomes 200 - 200 / 4 = 150, and pixel 600 still shows
    // 200.
    const QPointF fixed = to_drawing(at);
    scale_ = next;
    // The same drawing point under `at` again.
    cx_ = fixed.x() - (at.x() - width() / 2.0) / scale_;
    cy_ = fixed.y() + (at.y() - height() / 2.0) / scale_;
    fitted_ = false;
    moved();
}

void DrawingView::zoom_in() { zoom_at(QPointF(width() / 2.0, height() / 2.0), kButtonStep); }
void DrawingView::zoom_out() { zoom_at(QPointF(width() / 2.0, height() / 2.0), 1 / kButtonStep); }

void DrawingView::pan_by(QPointF pixels)
{
    if (pixels.isNull()) return;
    // The drawing follows the pointer, so the centre moves the opposite way; y has the other sign
    // because canvas y grows downwards.
    cx_ -= pixels.x() / scale_;
    cy_ += pixels.y() / scale_;
    fitted_ = false;
    moved();
}

void DrawingView::setMonochrome(bool on)
{
    if (on == monochrome_) return;
    monochrome_ = on;
    cache_ = QImage();   // a new look, not a move: render at the next paint
    update();
}

// Exact inverse of to_canvas; zoom_at and render_cache rely on the two using the same centre and
// the same flip of y.
QPointF DrawingView::to_drawing(QPointF canvas) const
{
    return {cx_ + (canvas.x() - width() / 2.0) / scale_, cy_ - (canvas.y() - height() / 2.0) / scale_};
}

QPointF DrawingView::to_canvas(QPointF drawing) const
{
    return {width() / 2.0 + (drawing.x() - cx_) * scale_, height() / 2.0 - (drawing.y() - cy_) * scale_};
}

// True when the image no longer matches the view. Comparing doubles exactly works because the
// cache values are plain copies of the view's, and the size is computed by the same expression as
// in render_cache.
bool DrawingView::stale() const
{
    const qreal dpr = devicePixelRatioF();
    return cache_.isNull() || cache_.size() != size() * dpr || cache_scale_ != scale_ || cache_cx_ != cx_ ||
           cache_cy_ != cy_ || cache_monochrome_ != monochrome_;
}

// Every change of position ends here: it puts off the sharp render, and the repaint makes do with
// the old image meanwhile.
void DrawingView::moved()
{
    settle_timer_.start();
    update();
    emit viewChanged();
}

void DrawingView::settle()
{
    // A mouse release calls this directly, so a timer still running would only fire a second time
    // for nothing.
    settle_timer_.stop();
    if (stale()) render_cache();
    update();
}

void DrawingView::render_cache()
{
    const qreal dpr = devicePixelRatioF();
    QImage image(size() * dpr, QImage::Format_RGB32);
    // With the ratio set, the painter works in logical pixels, which is why the target below is
    // width() by height() and not the image's size.
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    if (drawing_ && !image.isNull()) {
        model::Extents window;
        // The lower left and upper right corners of the canvas. The window has the proportions of
        // the view, so draw arrives at scale_ again without bands at the sides.
        const QPointF a = to_drawing(QPointF(0, height())), b = to_drawing(QPointF(width(), 0));
        window.add(a.x(), a.y());
        window.add(b.x(), b.y());
        // px_per_mm stays 0, so lines are hairlines and do not thicken as the view zooms in.
        render::Options options;
        options.monochrome = monochrome_;
        QPainter painter(&image);
        try {
            render::draw(*drawing_, painter, QRectF(0, 0, width(), height()), window, options);
        } catch (const std::exception& e) {
            // Runs from paint events and the settle timer: report, never throw.
            painter.end();
            // Wipes a picture that was cut short, so that part of a drawing does not pass for the
            // whole.
            image.fill(Qt::white);
            emit renderFailed(QString::fromUtf8(e.what()));
        }
    }
    // The position is stored after a failure too; the blank image then counts as current, and the
    // error is not raised again at every paint.
    cache_ = std::move(image);
    cache_scale_ = scale_;
    cache_cx_ = cx_;
    cache_cy_ = cy_;
    cache_monochrome_ = monochrome_;
    ++renders_;
}

void DrawingView::paintEvent(QPaintEvent*)
{
    // Nothing to move yet, or a new look: render now, so the first picture is the drawing.
    if (cache_.isNull() || cache_monochrome_ != monochrome_) render_cache();
    // Opened only after the render above, which uses a painter of its own on the image.
    QPainter painter(this);
    if (!stale()) {
        painter.drawImage(QPointF(0, 0), cache_);
        return;
    }
    painter.fillRect(rect(), Qt::white);
    // The cache as the current view shows it: scaled by k about the cached view's centre.
    const double k = scale_ / cache_scale_;
    // Logical size of the image, which can differ from the widget's until a resize has settled.
    const double cw = cache_.width() / cache_.devicePixelRatio(), ch = cache_.height() / cache_.devicePixelRatio();
    // With both scales 2, a width of 800, cached centre 100 and present centre 110, x0 is 400 - 20
    // - 400 = -20: the image slides 20 pixels to the left.
    const double x0 = width() / 2.0 + (cache_cx_ - cx_) * scale_ - cw / 2 * k;
    const double y0 = height() / 2.0 - (cache_cy_ - cy_) * scale_ - ch / 2 * k;
    // Smooths only when shrinking, where thin lines would otherwise drop out.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, k < 1);
    painter.drawImage(QRectF(x0, y0, cw * k, ch * k), cache_);
}

void DrawingView::resizeEvent(QResizeEvent*)
{
    // A fitted view stays fitted; one the user has moved keeps its centre and scale and shows more
    // or less around them.
    if (fitted_) {
        scale_ = fit_scale();
        cx_ = (extents_.min[0] + extents_.max[0]) / 2;
        cy_ = (extents_.min[1] + extents_.max[1]) / 2;
    }
    settle_timer_.start();
}

void DrawingView::wheelEvent(QWheelEvent* event)
{
    // One notch is 120 units. A finer step of 30 is a quarter notch and zooms by 1.2 to the power
    // 0.25, about 1.047, so four of them equal one full notch.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches != 0) zoom_at(event->position(), std::pow(kWheelStep, notches));
    event->accept();
}

void DrawingView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton) {
        dragging_ = true;
        drag_from_ = event->position();
        setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void DrawingView::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_) return QWidget::mouseMoveEvent(event);
    pan_by(event->position() - drag_from_);
    // Each move pans by the distance since the last event, so the starting point has to follow the
    // pointer.
    drag_from_ = event->position();
}

void DrawingView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragging_) return QWidget::mouseReleaseEvent(event);
    // Adds the distance since the last move event, then renders sharply at once instead of waiting
    // for the timer.
    pan_by(event->position() - drag_from_);
    dragging_ = false;
    unsetCursor();
    settle();
}

void DrawingView::keyPressEvent(QKeyEvent* event)
{
    // Lets the view answer F by itself when the key reaches it, without the window's action.
    if (event->key() == Qt::Key_F && event->modifiers() == Qt::NoModifier) {
        fit();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- ViewerWindow -----------------------------------------------------------------------------

ViewerWindow::ViewerWindow(const QString& path, std::shared_ptr<const model::Drawing> drawing)
    : QMainWindow(nullptr), path_(path), view_(new DrawingView(this))
{
    // Closing deletes the window, so code that keeps one across events must hold a QPointer, as
    // the registry does.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QFileInfo(path_).fileName() + QStringLiteral(" - 图纸查看"));
    setCentralWidget(view_);
    // The view reports render failures by signal because they arise in paint and timer events,
    // where an exception has no caller to catch it.
    connect(view_, &DrawingView::renderFailed, this, [this](const QString& cause) {
        const QString text = QStringLiteral("无法显示图纸：") + cause;
        core::root_logger().error(text + QStringLiteral(": ") + path_);
        say(text);
    });

    QToolBar* bar = addToolBar(QStringLiteral("查看"));
    bar->setObjectName(QStringLiteral("toolBar_viewer"));
    bar->setMovable(false);
    auto add = [&](const char* name, const QString& text, const QString& tip) {
        QAction* a = bar->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(tip);
        return a;
    };
    QAction* fit = add("action_fit", QStringLiteral("适合窗口"), QStringLiteral("显示整张图 (F)"));
    fit->setShortcut(QKeySequence(Qt::Key_F));
    connect(fit, &QAction::triggered, view_, &DrawingView::fit);
    QAction* in = add("action_zoom_in", QStringLiteral("放大"), QStringLiteral("放大 (滚轮向前)"));
    in->setShortcut(QKeySequence::ZoomIn);
    connect(in, &QAction::triggered, view_, &DrawingView::zoom_in);
    QAction* out = add("action_zoom_out", QStringLiteral("缩小"), QStringLiteral("缩小 (滚轮向后)"));
    out->setShortcut(QKeySequence::ZoomOut);
    connect(out, &QAction::triggered, view_, &DrawingView::zoom_out);
    QAction* mono = add("action_monochrome", QStringLiteral("单色"), QStringLiteral("全部以黑色显示，如单色打印样式"));
    mono->setCheckable(true);
    // toggled carries the new state, which setMonochrome takes directly.
    connect(mono, &QAction::toggled, view_, &DrawingView::setMonochrome);
    bar->addSeparator();
    QAction* pdf = add("action_export_pdf", QStringLiteral("导出PDF…"), QStringLiteral("按打印设置输出PDF"));
    connect(pdf, &QAction::triggered, this, &ViewerWindow::export_pdf);
    QAction* other = add("action_open_other", QStringLiteral("用其他程序打开"),
                         QStringLiteral("交给系统中打开 .dxf 文件的程序"));
    connect(other, &QAction::triggered, this, &ViewerWindow::open_with_other_program);

    // Escape closes the viewer, as it does a picture viewer's window.
    connect(new QShortcut(QKeySequence::Cancel, this), &QShortcut::activated, this, &QWidget::close);

    // At most nine tenths of the free screen area, so the window also fits on small screens.
    QSize size(1200, 820);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableSize() * 0.9);
    resize(size);
    setDrawing(std::move(drawing));
}

void ViewerWindow::setDrawing(std::shared_ptr<const model::Drawing> drawing)
{
    // The view returns to the fitted position, and the path replaces whatever message an earlier
    // action left.
    view_->setDrawing(std::move(drawing));
    say(QDir::toNativeSeparators(path_));
}

QString ViewerWindow::statusText() const { return statusBar()->currentMessage(); }

QAction* ViewerWindow::action(const QString& object_name) const
{
    return findChild<QAction*>(object_name);
}

void ViewerWindow::say(const QString& text) { statusBar()->showMessage(text); }

// Asks for a target and plots the drawing held in memory, not the file on disk. The outcome ends
// up in the status bar, and a failure in the log as well.
void ViewerWindow::export_pdf()
{
    const QFileInfo dxf(path_);
    // Only the last suffix is replaced: plan.v2.dxf proposes plan.v2.pdf in the same folder.
    const QString proposed = dxf.absoluteDir().filePath(dxf.completeBaseName() + QStringLiteral(".pdf"));
    // The dialog adds ".pdf" itself, before it asks about replacing a file.
    const QString target = services().choose_pdf_path(this, QStringLiteral("导出PDF"), proposed,
                                                      QStringLiteral("PDF 文件 (*.pdf)"));
    // An empty answer ends the export without a message.
    if (target.isEmpty()) return;
    const QString shown = QDir::toNativeSeparators(target);
    QString text;
    try {
        if (!view_->drawing()) throw Error("no drawing to plot");
        render::plot_pdf(*view_->drawing(), QFileInfo(target).absoluteFilePath());
        say(QStringLiteral("已导出PDF：") + shown);
        return;
    } catch (const std::exception& e) {
        const QString cause = user_cause(e);
        // Without a cause in the user's words the exception's own text goes to the log, and the
        // status bar gets a general line.
        if (cause.isEmpty()) {
            core::root_logger().error(QStringLiteral("导出PDF失败: ") + shown + QStringLiteral(": ") +
                                      QString::fromUtf8(e.what()));
            text = QStringLiteral("导出PDF失败：无法写入文件 ") + shown;
        } else {
            text = QStringLiteral("导出PDF失败：") + cause;
        }
    }
    core::root_logger().error(text);
    say(text);
}

void ViewerWindow::open_with_other_program()
{
    const QString shown = QDir::toNativeSeparators(path_);
    // Checked first because the other program reads the file, which may have been removed while
    // the window still shows its own copy.
    if (!QFileInfo::exists(path_)) {
        const QString text = QStringLiteral("无法用其他程序打开：文件已不存在 ") + shown;
        core::root_logger().error(text);
        say(text);
        return;
    }
    QString text;
    // The hand-over waits a moment for the desktop, and the window may be closed (deleted) meanwhile.
    const QPointer<ViewerWindow> self(this);
    try {
        // Passes a copy, because path_ is destroyed with the window if it closes during the call.
        core::hand_to_desktop(QString(path_));
        text = QStringLiteral("已交给其他程序打开：") + shown;
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what()) + QStringLiteral("，无法打开 ") + shown;
        core::root_logger().warning(text);
    }
    // After the hand-over only locals may be used until this check has passed.
    if (self)
        say(text);
}

// ---- Windows and hand-over --------------------------------------------------------------------

namespace {

// Each access first drops the entries whose windows were deleted, so callers get live pointers. No
// lock guards the list; it is for the GUI thread alone.
QList<QPointer<ViewerWindow>>& registry()
{
    static QList<QPointer<ViewerWindow>> open;
    open.removeAll(nullptr);
    return open;
}

} // namespace

QList<ViewerWindow*> windows()
{
    QList<ViewerWindow*> out;
    for (const QPointer<ViewerWindow>& w : registry()) out << w.data();
    return out;
}

// Opens the drawing in the window already showing that file, or in a new one, and brings it to the
// front. It throws rather than return null. The thread check comes before any widget is touched.
ViewerWindow* show(const QString& path, std::shared_ptr<const model::Drawing> drawing)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) throw Error("no window system to show " + quoted(path) + " on");
    if (QThread::currentThread() != app->thread()) throw Error("the viewer of " + quoted(path) + " belongs to the GUI thread");
    if (!drawing) throw Error("no drawing to show for " + quoted(path));
    // Different spellings of one path must give the same key: work/../a.dxf and a.dxf find the
    // same window.
    const QString key = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    ViewerWindow* window = nullptr;
    for (ViewerWindow* w : windows())
        if (w->path() == key) window = w;
    if (window) {
        window->setDrawing(std::move(drawing));
    } else {
        window = new ViewerWindow(key, std::move(drawing));
        registry() << window;
    }
    // Only the minimised bit is cleared, so a maximised window stays maximised when it is brought
    // back.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    if (!window->isVisible()) throw Error("the viewer window of " + quoted(path) + " could not be shown");
    return window;
}

namespace {

// Set once the GUI thread's event loop has ended: a call handed to it after that is never taken,
// and a worker waiting for it would wait while the program waits for the worker.
std::atomic<bool> g_loop_ended{false};

void watch_the_event_loop()
{
    // The flag is set without waking anyone; a waiting worker notices it at its next timed check.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { g_loop_ended = true; });
}

// One drawing handed to the GUI thread, and what became of it.
struct HandOver {
    // Waiting may become Taken, Dropped or GivenUp, and Taken becomes Done. Since each way out of
    // Waiting is taken under the mutex, either the GUI thread shows the drawing or the worker
    // gives up, not both. The mutex guards `shown` and `failure` too.
    enum class Step { Waiting, Taken, Done, Dropped, GivenUp };
    std::mutex mutex;
    std::condition_variable changed;
    Step step = Step::Waiting;
    bool shown = false;
    std::string failure;
};

// Destroyed with the queued call: a call destroyed before it ran was dropped by the GUI thread.
struct DropWatch {
    std::shared_ptr<HandOver> h;
    ~DropWatch()
    {
        std::lock_guard lock(h->mutex);
        // A call that ran or was given up has already left Waiting, and its step must not be
        // overwritten.
        if (h->step == HandOver::Step::Waiting) h->step = HandOver::Step::Dropped;
        h->changed.notify_all();
    }
};

} // namespace

// Qt runs this as the application object is constructed, so the connection exists before any
// worker can ask for a viewer.
Q_COREAPP_STARTUP_FUNCTION(watch_the_event_loop)

void show_from_any_thread(const QString& path, std::shared_ptr<const model::Drawing> drawing)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) throw Error("no window system to show " + quoted(path) + " on");
    // Already on the GUI thread: queuing and then waiting would block the very loop that has to
    // run the call.
    if (QThread::currentThread() == app->thread()) {
        show(path, std::move(drawing));
        return;
    }
    using Step = HandOver::Step;
    // Bounds only the time until the GUI thread takes the call, not the time it needs to show the
    // window.
    const auto deadline = std::chrono::steady_clock::now() + services().show_wait;
    auto h = std::make_shared<HandOver>();
    auto watch = std::make_shared<DropWatch>();
    watch->h = h;
    // The application object as context makes the call run on its thread. The lambda holds copies
    // of everything, so it stays valid after the worker has given up and returned.
    QMetaObject::invokeMethod(
        app,
        [h, watch, path, drawing] {
            {
                std::lock_guard lock(h->mutex);
                if (h->step != Step::Waiting) return;   // the worker has given up: show nothing late
                h->step = Step::Taken;
            }
            // show runs without the mutex, so the worker's checks are not held up while the window
            // is built.
            bool shown = false;
            std::string failure;
            try {
                show(path, drawing);
                shown = true;
            } catch (const std::exception& e) {
                failure = e.what();
            } catch (...) {
                failure = "the viewer of " + quoted(path) + " failed";
            }
            // The result and the step change under one lock, so a worker that sees Done also sees
            // the matching `shown` and `failure`.
            std::lock_guard lock(h->mutex);
            h->step = Step::Done;
            h->shown = shown;
            h->failure = failure;
            h->changed.notify_all();
        },
        Qt::QueuedConnection);
    // If this reference stayed, discarding the queued call would not destroy the DropWatch, and
    // the worker would not learn of the drop.
    watch.reset();   // the queued call holds the only one now

    std::unique_lock lock(h->mutex);
    // Once the GUI thread has taken the call it is running and answers; until then the wait ends
    // with the program or the bound.
    while (h->step == Step::Waiting || h->step == Step::Taken) {
        if (h->step == Step::Waiting) {
            if (g_loop_ended || QCoreApplication::closingDown()) {
                // Set before throwing: should the call still be delivered later, it finds this
                // step and returns without opening a window.
                h->step = Step::GivenUp;
                throw Error("the program is closing; the viewer did not show " + quoted(path));
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                h->step = Step::GivenUp;
                throw Error("the GUI thread did not take the viewer of " + quoted(path) + " in time");
            }
        }
        // Wakes at least every 50 ms, since neither the end of the event loop nor the deadline
        // notifies the condition.
        h->changed.wait_for(lock, std::chrono::milliseconds(50));
    }
    if (h->step == Step::Dropped) throw Error("the GUI thread dropped the viewer of " + quoted(path));
    if (!h->shown) throw Error(h->failure);
}

// ---- Services ---------------------------------------------------------------------------------

namespace {

// Serves both the first use and the reset, so the two cannot drift apart.
void install_real(Services& s)
{
    s.choose_pdf_path = [](QWidget* parent, const QString& title, const QString& proposed, const QString& filter) {
        return core::ask_save_path(parent, title, proposed, filter);
    };
    s.show_wait = std::chrono::seconds(30);
}

} // namespace

// The replaceable outside parts of the viewer: the save dialog and the waiting time. The object is
// created on first use and not deleted, so it can still be used while the program shuts down.
Services& services()
{
    static Services* s = [] {
        auto* made = new Services;
        install_real(*made);
        return made;
    }();
    return *s;
}

// Overwrites the members in place, so references obtained from services() stay valid.
void reset_services() { install_real(services()); }

} // namespace cad::viewer
