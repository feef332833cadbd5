#pragma once
// The engine's own viewer: the window the visible CAD application stood for. It shows a drawing
// through the same renderer as the plots, on white paper, with zoom, pan, fit, a monochrome view,
// the PDF plot and a hand-over to the desktop's program for DXF. Windows live on the GUI thread;
// other threads hand over a drawing (a plain value), never a widget.

#include "cad/model/drawing.h"

#include <QImage>
#include <QMainWindow>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

class QAction;

namespace cad::viewer {

// The drawing on a canvas. The view is a scale (pixels per drawing unit) and the drawing point at
// the canvas centre. The renderer draws into a cache once per settled view; while the view moves
// the cache is redrawn moved and scaled, and rendered afresh once the view has been still for a
// moment.
class DrawingView : public QWidget {
    Q_OBJECT
public:
    explicit DrawingView(QWidget* parent = nullptr);

    void setDrawing(std::shared_ptr<const model::Drawing> drawing);
    const model::Drawing* drawing() const { return drawing_.get(); }

    // The whole drawing, with the margin of the engine's pictures; kept fitted on resizing until
    // the user zooms or pans.
    void fit();
    bool fitted() const { return fitted_; }
    // Zooms by `factor` keeping the drawing point under `at` (canvas pixels) where it is.
    void zoom_at(QPointF at, double factor);
    void zoom_in();
    void zoom_out();
    void pan_by(QPointF pixels);

    void setMonochrome(bool on);
    bool monochrome() const { return monochrome_; }

    double scale() const { return scale_; }
    QPointF to_drawing(QPointF canvas) const;
    QPointF to_canvas(QPointF drawing) const;

    // Renders the cache for the current view now, as a settled view would.
    void settle();
    // The cache as last rendered, and how many times it was.
    const QImage& cache() const { return cache_; }
    int render_count() const { return renders_; }
    // True while the cache shows another view than the current one.
    bool stale() const;

    // How long the view must be still before the cache is rendered again.
    static constexpr int kSettleMs = 150;

signals:
    void viewChanged();
    // The renderer failed; the canvas stays white.
    void renderFailed(const QString& cause);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void render_cache();
    void moved();
    double fit_scale() const;

    std::shared_ptr<const model::Drawing> drawing_;
    model::Extents extents_;
    double scale_ = 1, cx_ = 0, cy_ = 0;
    bool fitted_ = true;
    bool monochrome_ = false;

    QImage cache_;
    double cache_scale_ = 0, cache_cx_ = 0, cache_cy_ = 0;
    bool cache_monochrome_ = false;
    int renders_ = 0;
    QTimer settle_timer_;

    bool dragging_ = false;
    QPointF drag_from_;
};

// One drawing file in a window of its own: the canvas, a toolbar and a status line.
class ViewerWindow : public QMainWindow {
    Q_OBJECT
public:
    ViewerWindow(const QString& path, std::shared_ptr<const model::Drawing> drawing);

    const QString& path() const { return path_; }
    DrawingView* view() const { return view_; }
    // Shows this content of the file (read again), fitted.
    void setDrawing(std::shared_ptr<const model::Drawing> drawing);

    QString statusText() const;
    QAction* action(const QString& object_name) const;

    // The toolbar's two file actions.
    void export_pdf();
    void open_with_other_program();

private:
    void say(const QString& text);

    QString path_;
    DrawingView* view_ = nullptr;
};

// GUI thread only: shows the drawing read from `path` in its window (the one already showing that
// file, now with this content, or a new one), raised, and returns it. cad::Error when there is no
// window system or the window could not be shown.
ViewerWindow* show(const QString& path, std::shared_ptr<const model::Drawing> drawing);

// Any thread: the same, handed to the GUI thread; returns once the window is shown there.
// cad::Error, and no window, when the GUI thread does not take the call within
// services().show_wait, drops it, or the program is closing.
void show_from_any_thread(const QString& path, std::shared_ptr<const model::Drawing> drawing);

// The viewer windows open now.
QList<ViewerWindow*> windows();

// What a test replaces: the save dialog of the PDF export (the path, or empty when cancelled) and
// how long a worker waits for the GUI thread to show its drawing. The hand-over to the desktop's
// program is core::hand_to_desktop, as on every tab.
struct Services {
    std::function<QString(QWidget* parent, const QString& title, const QString& proposed,
                          const QString& filter)>
        choose_pdf_path;
    std::chrono::milliseconds show_wait{30000};
};
Services& services();
void reset_services();

} // namespace cad::viewer
