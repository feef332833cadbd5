// The engine's viewer window, offscreen: what it paints is the engine's picture of the drawing,
// zoom and pan keep the point under the cursor, the cache is redrawn while moving and rendered
// again once the view settles, several windows live side by side, and the toolbar's PDF and
// hand-over report on the status line.

#include "cad/cad.h"
#include "cad/render/render.h"
#include "cad/viewer/open_result_thread.h"
#include "cad/viewer/viewer.h"
#include "core/logging.h"
#include "support/save_dialog_driver.h"
#include "support/stub_desktop.h"
#include "support/viewer_probe.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>

using cad::viewer::DrawingView;
using cad::viewer::ViewerWindow;
using viewer_probe::ink_of;
using viewer_probe::Ink;
using viewer_probe::size_canvas;

namespace {

using Compose = std::function<void(cad::Space&)>;

// A small drawing made with the engine and saved as DXF; the drawing read back from that file.
std::shared_ptr<const cad::model::Drawing> make_drawing(const QString& path, const Compose& compose)
{
    // An engine made for this call alone and ended below, so no test inherits open documents from
    // the one before.
    cad::Application acad = cad::Application::Create();
    cad::Document doc = acad.Documents().Add();
    cad::Space ms = doc.ModelSpace();
    compose(ms);
    // Saved, closed and opened again, so the window shows what the file holds and not what was in
    // memory.
    doc.SaveAs(path);
    doc.Close();
    cad::Document back = acad.Documents().Open(path);
    // The drawing is given an object of its own before Quit, because windows go on using it after
    // the engine has ended.
    auto drawing = std::make_shared<const cad::model::Drawing>(back.Database());
    acad.Quit();
    return drawing;
}

// An A3 frame with a red and a blue cross, a circle and a Chinese text.
void frame_and_crosses(cad::Space& ms)
{
    // Coordinates run as x, y, z triples, and the first corner is repeated to close the frame. At
    // 420 by 297 it is an A3 sheet in millimetres, which the PDF test relies on.
    ms.AddPolyline({0, 0, 0, 420, 0, 0, 420, 297, 0, 0, 297, 0, 0, 0, 0});
    // This line and the next cross at (100, 150), the point the wheel test looks for in red.
    ms.AddLine({50, 150, 0}, {150, 150, 0}).setColor(1);
    ms.AddLine({100, 100, 0}, {100, 200, 0}).setColor(1);
    ms.AddLine({250, 50, 0}, {350, 50, 0}).setColor(5);
    ms.AddCircle({300, 200, 0}, 40).setColor(3);
    ms.AddText(QStringLiteral("塔板布置图"), {200, 260, 0}, 12);
}

// Fifteen times as high as it is wide, so fitting it is decided by the height, where the A3 frame
// is mostly decided by the width. The 19 cross lines stand at 750 to 14250.
void tall_column(cad::Space& ms)
{
    ms.AddPolyline({-500, 0, 0, 500, 0, 0, 500, 15000, 0, -500, 15000, 0, -500, 0, 0});
    for (int i = 1; i < 20; ++i) ms.AddLine({-500, i * 750.0, 0}, {500, i * 750.0, 0});
    ms.AddText(QStringLiteral("工艺条件图"), {-400, 7600, 0}, 200);
}

// Sends one wheel turn with the cursor at the given place. A delta of 120 is one notch. sendEvent
// delivers at once, so the view has already changed on return.
void wheel(QWidget* target, QPointF at, int delta)
{
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

// A move has no button of its own, only those held down, while a press or release names the left
// one. The buttons argument is the state after the event, so a release passes NoButton.
void mouse(QWidget* target, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, target->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Compares by distance and not by coordinate; the unit of the tolerance is that of the two points,
// drawing units or pixels.
bool near_point(QPointF a, QPointF b, double tolerance) { return std::hypot(a.x() - b.x(), a.y() - b.y()) <= tolerance; }

} // namespace

// Needed before addColumn<Compose>, and at global scope because it specialises a Qt template.
Q_DECLARE_METATYPE(Compose)

class TestViewer : public QObject {
    Q_OBJECT
private slots:
    // Some tests install services that capture their own locals by reference; resetting before
    // each row keeps a later test from calling one whose locals are gone.
    void init() { cad::viewer::reset_services(); }
    // Runs even when a check has failed and left the test early, so its windows do not show up in
    // the next test's count.
    void cleanup()
    {
        for (ViewerWindow* w : cad::viewer::windows()) delete w;
    }

    void paints_the_engine_picture_data();
    void paints_the_engine_picture();
    void wheel_keeps_the_point_under_the_cursor_data();
    void wheel_keeps_the_point_under_the_cursor();
    void drag_pans_and_fit_shows_the_whole_drawing();
    void moving_redraws_the_cache_and_settling_renders();
    void monochrome_has_no_colour();
    void texts_stay_drawn_when_zoomed_in();
    void windows_per_file_and_closing_one_leaves_the_others();
    void escape_closes_the_window();
    void show_from_a_worker_thread_opens_on_the_gui_thread();
    void pdf_export_plots_the_sheet();
    void pdf_export_failure_names_the_file();
    void pdf_export_asks_about_the_file_it_writes_data();
    void pdf_export_asks_about_the_file_it_writes();
    void other_program_reports_on_the_status_line_data();
    void other_program_reports_on_the_status_line();
    void closed_while_the_desktop_is_asked();
    // Last: once the event loop has ended it stays ended for this process.
    void worker_show_fails_when_the_gui_thread_does_not_take_it_data();
    void worker_show_fails_when_the_gui_thread_does_not_take_it();
    void corrupt_file_reaches_the_log_as_text_data();
    void corrupt_file_reaches_the_log_as_text();

private:
    // One folder for the whole class, so a test that writes the same file name again replaces what
    // an earlier row left there.
    QTemporaryDir dir_;
};

// The width is the size at which the window's picture and the engine's are compared.
void TestViewer::paints_the_engine_picture_data()
{
    QTest::addColumn<Compose>("compose");
    QTest::addColumn<int>("width");
    QTest::newRow("A3 frame, colours, Chinese text") << Compose(frame_and_crosses) << 900;
    QTest::newRow("tall column") << Compose(tall_column) << 500;
}

// Checks that a new window is visible and fitted, then compares its pixels with the engine's own
// rendering. The probe answers with an empty string when they agree, otherwise with the
// difference.
void TestViewer::paints_the_engine_picture()
{
    QFETCH(Compose, compose);
    QFETCH(int, width);
    const QString path = dir_.filePath(QStringLiteral("picture.dxf"));
    ViewerWindow* w = cad::viewer::show(path, make_drawing(path, compose));
    QVERIFY(w->isVisible());
    QVERIFY(w->view()->fitted());
    const QString difference = viewer_probe::differs_from_picture(w, width);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestViewer::wheel_keeps_the_point_under_the_cursor_data()
{
    QTest::addColumn<QPointF>("cursor");
    QTest::addColumn<int>("delta");
    // (-1, -1) stands for the red cross, whose place on the canvas is known only once the window
    // has its size.
    QTest::newRow("in at the red cross") << QPointF(-1, -1) << 120;
    QTest::newRow("in three notches off centre") << QPointF(80, 60) << 360;
    QTest::newRow("out at a corner") << QPointF(5, 5) << -240;
}

// Turns the wheel once and checks the factor, the fixed point in both directions, the pixels under
// the cursor where their colour is known, and the way back by the F key.
void TestViewer::wheel_keeps_the_point_under_the_cursor()
{
    QFETCH(QPointF, cursor);
    QFETCH(int, delta);
    const QString path = dir_.filePath(QStringLiteral("wheel.dxf"));
    ViewerWindow* w = cad::viewer::show(path, make_drawing(path, frame_and_crosses));
    DrawingView* view = w->view();
    // Comes before anything is measured, since the fitted scale depends on the size of the canvas.
    size_canvas(w, QSize(800, 600));
    if (cursor == QPointF(-1, -1)) cursor = view->to_canvas(QPointF(100, 150)); // the red cross
    // Read before the wheel turns: this drawing point has to be under the cursor afterwards.
    const QPointF under = view->to_drawing(cursor);
    const double scale = view->scale();

    wheel(view, cursor, delta);
    // Each notch multiplies by 1.2: one gives 1.2, three give 1.728, and two outwards give 1 /
    // 1.44, about 0.694.
    QVERIFY(std::abs(view->scale() / scale - std::pow(1.2, delta / 120.0)) < 1e-9);
    QVERIFY(!view->fitted());
    // The tolerance is relative to the frame's width of 420. The next line checks the opposite
    // mapping, in pixels.
    QVERIFY(near_point(view->to_drawing(cursor), under, 1e-9 * 420));
    QVERIFY(near_point(view->to_canvas(under), cursor, 1e-6));

    // Only the first row has the red cross under the cursor, so only there is the colour known.
    if (delta > 0 && cursor != QPointF(80, 60)) {
        // The red cross stays under the cursor: in the moved cache, and once rendered again.
        for (bool settled : {false, true}) {
            // The first pass looks at the moved cache, the second at the new rendering, since
            // settle is called at the end of each pass.
            QCOMPARE(view->stale(), !settled);
            const QImage img = view->grab().toImage();
            const QColor c = img.pixelColor(cursor.toPoint());
            // The limits leave room for a line blended with the white around it, while white, grey
            // and the other colours still fail.
            QVERIFY2(c.red() > 150 && c.green() < 150, qPrintable(c.name()));
            view->settle();
        }
    }

    // Fit brings back the whole drawing, whatever the zoom was.
    QTest::keyClick(view, Qt::Key_F);
    QVERIFY(view->fitted());
    // Fitting works from the drawing and the canvas alone, so it gives the first scale again
    // exactly, without a trace of the zoom.
    QCOMPARE(view->scale(), scale);
}

// Drags the drawing and checks that the grabbed point follows the hand, then that zoom and fit
// lead back to the first view and that fit holds when the window changes size.
void TestViewer::drag_pans_and_fit_shows_the_whole_drawing()
{
    const QString path = dir_.filePath(QStringLiteral("drag.dxf"));
    ViewerWindow* w = cad::viewer::show(path, make_drawing(path, frame_and_crosses));
    DrawingView* view = w->view();
    size_canvas(w, QSize(800, 600));
    const double fit_scale = view->scale();
    const QPointF centre = view->to_drawing(QPointF(400, 300));

    const QPointF from(200, 200), to(350, 120);
    const QPointF grabbed = view->to_drawing(from);
    mouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton);
    // Stopping halfway makes the pan add up over two moves, so an error in the steps would show at
    // the end point.
    mouse(view, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    mouse(view, QEvent::MouseMove, to, Qt::LeftButton);
    mouse(view, QEvent::MouseButtonRelease, to, Qt::NoButton);
    QVERIFY(near_point(view->to_drawing(to), grabbed, 1e-9 * 420));
    QCOMPARE(view->scale(), fit_scale);
    QVERIFY(!view->fitted());

    // The toolbar's zoom and fit: fit restores the first view, and keeps it on resizing.
    w->action("action_zoom_in")->trigger();
    QVERIFY(view->scale() > fit_scale);
    w->action("action_fit")->trigger();
    QVERIFY(view->fitted());
    QCOMPARE(view->scale(), fit_scale);
    QVERIFY(near_point(view->to_drawing(QPointF(400, 300)), centre, 1e-9));
    // At 800 by 600 the width is the limit, about 800 / 420 against 600 / 297, so halving the
    // width has to lower the scale if the view is still fitted.
    size_canvas(w, QSize(400, 600));
    QVERIFY(view->scale() < fit_scale);
    // Without it the grab could show the old cache stretched to the new size, and the margin would
    // be measured on that.
    view->settle();
    const Ink ink = ink_of(view->grab().toImage());
    QVERIFY(ink.box.left() >= 4 && ink.box.right() <= 400 - 4); // the whole frame, inside the margin
}

// Follows the number of renderings through wheel turns, a drag, the release and a pause, to show
// that moving costs none and settling costs one.
void TestViewer::moving_redraws_the_cache_and_settling_renders()
{
    const QString path = dir_.filePath(QStringLiteral("cache.dxf"));
    ViewerWindow* w = cad::viewer::show(path, make_drawing(path, frame_and_crosses));
    DrawingView* view = w->view();
    size_canvas(w, QSize(800, 600));
    // Brings the first picture up to date, so that a rendering still due from the resize does not
    // fall into the count.
    view->settle();
    const int renders = view->render_count();

    for (int i = 0; i < 5; ++i) {
        wheel(view, QPointF(300 + 10 * i, 300), 120);
        // repaint paints at once, where update would merge the requests. No event loop runs
        // between the turns, so a delayed settling cannot come in here.
        view->repaint();
    }
    mouse(view, QEvent::MouseButtonPress, QPointF(300, 300), Qt::LeftButton);
    mouse(view, QEvent::MouseMove, QPointF(320, 310), Qt::LeftButton);
    view->repaint();
    // Moving paints the cache; nothing was rendered for the views passed through.
    QCOMPARE(view->render_count(), renders);
    QVERIFY(view->stale());
    // Released ten pixels beyond the last move. The rendering happens within this call, since no
    // event is processed before the count is read.
    mouse(view, QEvent::MouseButtonRelease, QPointF(330, 310), Qt::NoButton);
    // Letting go renders the view once.
    QCOMPARE(view->render_count(), renders + 1);
    QVERIFY(!view->stale());

    wheel(view, QPointF(100, 100), -120);
    QVERIFY(view->stale());
    // A wheel has no release to end it, so here the view has to settle by itself; this wait runs
    // the event loop that lets it.
    QTRY_VERIFY_WITH_TIMEOUT(!view->stale(), 2000);
    QCOMPARE(view->render_count(), renders + 2);
}

// Compares the ink before and after the switch: the colour must go, and the drawing must stay
// where it is.
void TestViewer::monochrome_has_no_colour()
{
    const QString path = dir_.filePath(QStringLiteral("mono.dxf"));
    ViewerWindow* w = cad::viewer::show(path, make_drawing(path, frame_and_crosses));
    size_canvas(w, QSize(800, 600));
    const Ink colour = ink_of(w->view()->grab().toImage());
    // Without enough colour at the start, finding none later would prove nothing.
    QVERIFY(colour.coloured > 100);

    w->action("action_monochrome")->trigger();
    QVERIFY(w->view()->monochrome());
    const Ink mono = ink_of(w->view()->grab().toImage());
    QCOMPARE(mono.coloured, 0);
    QCOMPARE(mono.box, colour.box);
    // The amount of ink may change by a twentieth: with 2000 pixels before, up to 100 more or
    // fewer are accepted.
    QVERIFY(std::abs(mono.count - colour.count) <= colour.count / 20);
}

// Zooms onto one character of height 3 and measures how much of its surroundings is inked.
void TestViewer::texts_stay_drawn_when_zoomed_in()
{
    const QString path = dir_.filePath(QStringLiteral("text.dxf"));
    ViewerWindow* w = cad::viewer::show(path, make_drawing(path, [](cad::Space& ms) {
        ms.AddPolyline({0, 0, 0, 420, 0, 0, 420, 297, 0, 0, 297, 0, 0, 0, 0});
        ms.AddText(QStringLiteral("塔"), {200, 150, 0}, 3);
    }));
    DrawingView* view = w->view();
    size_canvas(w, QSize(800, 600));
    // From a small glyph to one filling the canvas.
    for (double factor : {4.0, 20.0, 100.0}) {
        // Fits again for each factor, so the zooms start from the same view and do not multiply.
        view->fit();
        // The middle of the character: its insertion point moved by half its height of 3 both
        // ways.
        const QPointF glyph = view->to_canvas(QPointF(201.5, 151.5));
        view->zoom_at(glyph, factor);
        view->settle();
        const double px = 3 * view->scale();
        // Top left and bottom right as the canvas sees them, since its y runs down while the
        // drawing's runs up. A little room is left around the character.
        const QPointF a = view->to_canvas(QPointF(200, 153.2)), b = view->to_canvas(QPointF(203.2, 149.8));
        // At factor 100 a unit can be about 190 pixels, so 3.4 units come to some 646, more than
        // the canvas is high; the part outside it cannot be grabbed.
        const QRect around = QRectF(a, b).toAlignedRect().intersected(view->rect());
        const QImage img = view->grab().toImage().copy(around);
        const Ink ink = ink_of(img);
        const double share = double(ink.count) / (img.width() * img.height());
        // Strokes, not a blot and not nothing.
        QVERIFY2(share > 0.05 && share < 0.7, qPrintable(QStringLiteral("%1 px high: %2").arg(px).arg(share)));
    }
}

// One window for each path: two files give two windows, the same path gives the old window with
// the new drawing, and closing one leaves the other working.
void TestViewer::windows_per_file_and_closing_one_leaves_the_others()
{
    const QString a = dir_.filePath(QStringLiteral("a.dxf")), b = dir_.filePath(QStringLiteral("b.dxf"));
    ViewerWindow* wa = cad::viewer::show(a, make_drawing(a, frame_and_crosses));
    ViewerWindow* wb = cad::viewer::show(b, make_drawing(b, tall_column));
    QVERIFY(wa != wb);
    QCOMPARE(cad::viewer::windows().size(), 2);
    QVERIFY(wa->isVisible() && wb->isVisible());
    QVERIFY(wa->windowTitle().contains("a.dxf") && wb->windowTitle().contains("b.dxf"));

    // The same file again, changed on disk: its own window, showing the file as it is now.
    const QPointer<ViewerWindow> first_b = wb;
    ViewerWindow* again = cad::viewer::show(b, make_drawing(b, frame_and_crosses));
    QCOMPARE(again, wb);
    QCOMPARE(cad::viewer::windows().size(), 2);
    QVERIFY(wb->view()->fitted());
    // The middle of a fitted view is the middle of its drawing. The frame's is (210, 148.5) and
    // the column's would be (0, 7500), so this shows that the new content was taken over and
    // fitted.
    const QPointF corner = wb->view()->to_drawing(QPointF(wb->view()->width() / 2.0, wb->view()->height() / 2.0));
    QVERIFY(near_point(corner, QPointF(210, 148.5), 1e-6));

    // Closing one touches nothing else.
    const QPointer<ViewerWindow> gone = wa;
    QVERIFY(wa->close());
    // The window may be deleted only once events are processed, so the test waits for it instead
    // of checking straight after close.
    QTRY_VERIFY(!gone);
    QCOMPARE(cad::viewer::windows(), QList<ViewerWindow*>({wb}));
    QVERIFY(first_b && wb->isVisible());
    // The window left over has to zoom, render and paint as before, not merely exist.
    wb->view()->zoom_in();
    wb->view()->settle();
    QVERIFY(ink_of(wb->view()->grab().toImage()).count > 100);
}

// Escape closes the window with the keyboard focus in it, and only that one.
void TestViewer::escape_closes_the_window()
{
    const QString a = dir_.filePath(QStringLiteral("a.dxf")), b = dir_.filePath(QStringLiteral("b.dxf"));
    const QPointer<ViewerWindow> wa = cad::viewer::show(a, make_drawing(a, frame_and_crosses));
    const QPointer<ViewerWindow> wb = cad::viewer::show(b, make_drawing(b, tall_column));
    // Keyboard focus belongs to the active window, so this one is made active, and waited for,
    // before its view asks for the focus.
    wa->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(wa));
    wa->view()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(wa->view()));
    // Sent to whatever holds the focus and not to the window, so the key takes the path it takes
    // for a user.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!wa);
    QVERIFY(wb && wb->isVisible());
    QCOMPARE(cad::viewer::windows(), QList<ViewerWindow*>({wb.data()}));
}

// A worker opens a drawing and shows it while this thread runs its event loop; the window has to
// belong to this thread and exist before Show returns.
void TestViewer::show_from_a_worker_thread_opens_on_the_gui_thread()
{
    const QString path = dir_.filePath(QStringLiteral("worker.dxf"));
    // Only the file is wanted here; the worker reads it with an engine of its own.
    make_drawing(path, tall_column);
    QString failure;
    bool returned_after_shown = false;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            cad::Application acad = cad::Application::Connect();
            acad.setVisible(true);
            acad.Documents().Open(path).Show();
            // By now the window exists: the call waits for the GUI thread.
            bool found = false;
            // Windows may be looked at only on the GUI thread, so the question is sent there and
            // the worker waits for the answer. Called from the GUI thread itself this would lock
            // up.
            QMetaObject::invokeMethod(qApp, [&] {
                for (ViewerWindow* w : cad::viewer::windows()) found = found || (w->path() == path && w->isVisible());
            }, Qt::BlockingQueuedConnection);
            returned_after_shown = found;
            acad.Quit();
        } catch (const std::exception& e) {
            // An exception must not leave a thread's function, so its text is carried out and
            // checked after the worker has ended.
            failure = QString::fromUtf8(e.what());
        }
    }));
    worker->start();
    // Waits by running the event loop. A plain wait would hold up this thread, and the worker's
    // Show, which needs it, could not finish.
    QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 20000);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(returned_after_shown);
    QCOMPARE(cad::viewer::windows().size(), 1);
    ViewerWindow* w = cad::viewer::windows().front();
    QCOMPARE(w->thread(), qApp->thread());
    QCOMPARE(w->statusText(), QDir::toNativeSeparators(path));

    // A drawing with no file behind it cannot be shown.
    cad::Application acad = cad::Application::Create();
    try {
        // A new document has no path until it is saved, and Show has to refuse it with an error
        // that begins with its own name.
        acad.Documents().Add().Show();
        QFAIL("shown without a file");
    } catch (const cad::Error& e) {
        QVERIFY(QString::fromUtf8(e.what()).startsWith("Show: "));
    }
    acad.Quit();
}

// Exports twice through the toolbar, first cancelled and then accepted, and lets pdfinfo measure
// the sheet.
void TestViewer::pdf_export_plots_the_sheet()
{
    const QString path = dir_.filePath(QStringLiteral("sheet.dxf"));
    ViewerWindow* w = cad::viewer::show(path, make_drawing(path, frame_and_crosses));
    QString proposed;
    int asked = 0;
    const QString target = dir_.filePath(QStringLiteral("sheet plot"));
    // Stands in for the file dialog. The first answer is empty, which means cancelled; the second
    // is a name without an ending, completed from the filter.
    cad::viewer::services().choose_pdf_path = [&](QWidget*, const QString&, const QString& name, const QString& filter) {
        ++asked;
        proposed = name;
        // Answered as the real dialog would answer the name typed.
        return asked == 1 ? QString() : save_dialog_driver::as_the_dialog_returns(target, filter);
    };
    w->action("action_export_pdf")->trigger(); // cancelled
    QVERIFY(!QFile::exists(target + ".pdf"));
    // A cancelled export leaves the status line as it was, still showing the drawing's path.
    QCOMPARE(w->statusText(), QDir::toNativeSeparators(path));
    // The proposal is the drawing's own path with the ending changed to .pdf.
    QCOMPARE(proposed, dir_.filePath(QStringLiteral("sheet.pdf")));

    w->action("action_export_pdf")->trigger();
    QCOMPARE(w->statusText(), "已导出PDF：" + QDir::toNativeSeparators(target + ".pdf"));
    QProcess info;
    // An outside program reads the page size, so the check does not rest on the code that wrote
    // the file.
    info.start("pdfinfo", {target + ".pdf"});
    QVERIFY(info.waitForFinished(20000));
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    // The 420 × 297 frame plots on an A3 sheet, landscape.
    QVERIFY2(out.contains(QRegularExpression("Page size:\\s+1191 x 842 pts")), qPrintable(out));
}

// The real save dialog, typed into: ".pdf" is added in the dialog, before it looks for the file,
// so an old plot of that name is replaced only after its question, and a No writes nothing.
void TestViewer::pdf_export_asks_about_the_file_it_writes_data()
{
    QTest::addColumn<bool>("present");   // an old "plot.pdf" stands first
    QTest::addColumn<bool>("replace");   // the answer to the dialog's question
    QTest::newRow("new plot") << false << false;
    QTest::newRow("old plot kept") << true << false;
    QTest::newRow("old plot replaced") << true << true;
}

// Exports through the real dialog and then checks what it asked, what stands in the file and what
// the status line says.
void TestViewer::pdf_export_asks_about_the_file_it_writes()
{
    QFETCH(bool, present);
    QFETCH(bool, replace);
    const QString path = dir_.filePath(QStringLiteral("asked.dxf"));
    ViewerWindow* w = cad::viewer::show(path, make_drawing(path, frame_and_crosses));
    // A new folder for each row, so the plot of one row is not found as the old plot of the next.
    QTemporaryDir out;
    const QString plot = out.filePath(QStringLiteral("plot.pdf"));
    // The file is closed at the end of this block, before the dialog looks at it.
    if (present) {
        QFile f(plot);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old plot");
    }
    // Set up before the action is triggered, because trigger returns only when the dialog is done.
    // It types "plot" without an ending.
    save_dialog_driver::SaveDialogDriver driver(out.filePath(QStringLiteral("plot")), replace);
    w->action("action_export_pdf")->trigger();
    const save_dialog_driver::Seen& seen = driver.seen();
    QCOMPARE(seen.parent, w);
    QCOMPARE(seen.title, "导出PDF");
    QCOMPARE(seen.proposed, "asked.pdf");
    // An existing file brings exactly one question, and a new name brings none.
    QCOMPARE(seen.questions.size(), present ? 1 : 0);
    if (present)
        QVERIFY2(seen.questions[0].startsWith("plot.pdf "), qPrintable(seen.questions[0]));
    QFile f(plot);
    QVERIFY(f.open(QIODevice::ReadOnly));
    if (present && !replace) {
        // A No counts as a cancelled export: the old bytes stay and the status line does not
        // change.
        QCOMPARE(f.readAll(), "old plot");
        QCOMPARE(w->statusText(), QDir::toNativeSeparators(path));
    } else {
        QVERIFY(f.readAll().startsWith("%PDF"));
        QCOMPARE(w->statusText(), "已导出PDF：" + QDir::toNativeSeparators(plot));
    }
    // Nothing may be written under the name as it was typed, without its ending.
    QVERIFY(!QFile::exists(out.filePath(QStringLiteral("plot"))));
}

// An export into a missing folder leaves the window open and gives the cause on the status line,
// naming the folder that is not there.
void TestViewer::pdf_export_failure_names_the_file()
{
    const QString path = dir_.filePath(QStringLiteral("fails.dxf"));
    ViewerWindow* w = cad::viewer::show(path, make_drawing(path, frame_and_crosses));
    const QString target = dir_.filePath(QStringLiteral("no such folder/fails.pdf"));
    cad::viewer::services().choose_pdf_path = [&](QWidget*, const QString&, const QString&, const QString&) {
        return target;
    };
    w->export_pdf();
    QCOMPARE(w->statusText(), "导出PDF失败：保存位置的文件夹不存在：" + dir_.filePath(QStringLiteral("no such folder")));
    QVERIFY(w->isVisible());
}

void TestViewer::other_program_reports_on_the_status_line_data()
{
    QTest::addColumn<bool>("program");
    QTest::addColumn<QString>("status");
    // The status is only the beginning of the line; the test puts the drawing's path after it.
    QTest::newRow("no program for .dxf") << false << QStringLiteral("未安装可打开 .dxf 文件的程序，无法打开 ");
    QTest::newRow("a program took it") << true << QStringLiteral("已交给其他程序打开：");
}

void TestViewer::other_program_reports_on_the_status_line()
{
    QFETCH(bool, program);
    QFETCH(QString, status);
    const QString path = dir_.filePath(QStringLiteral("other.dxf"));
    ViewerWindow* w = cad::viewer::show(path, make_drawing(path, frame_and_crosses));
    // Takes the place of the real desktop while it is in scope, so no program is started on the
    // machine running the tests.
    stub_desktop::StubDesktop desktop;
    if (program)
        desktop.add_program(stub_desktop::StubDesktop::type_of(path));
    w->action("action_open_other")->trigger();
    QCOMPARE(w->statusText(), status + QDir::toNativeSeparators(path));
    QVERIFY(w->isVisible());
    // The status line is ready when trigger returns, but the program starts in its own time, so
    // the record of opened files is waited for.
    if (program)
        QTRY_COMPARE_WITH_TIMEOUT(desktop.opened(), QStringList{path}, 20000);
    else
        QCOMPARE(desktop.opened(), QStringList());
}

// The desktop takes its time to answer; the window still paints and may be closed meanwhile, and
// the answer then goes nowhere.
void TestViewer::closed_while_the_desktop_is_asked()
{
    const QString path = dir_.filePath(QStringLiteral("other.dxf"));
    const QPointer<ViewerWindow> w = cad::viewer::show(path, make_drawing(path, frame_and_crosses));
    stub_desktop::StubDesktop desktop;
    // The tool that is asked would take a minute, far longer than the window is left open.
    desktop.stub_tool(QStringLiteral("xdg-mime"), QStringLiteral("sleep 60"));
    desktop.stub_opener();
    // Started before the action, so that it fires while the desktop is still being asked. With the
    // window as its context it is dropped if the window has gone already.
    QTimer::singleShot(300, w.data(), [&w] { w->close(); });
    w->action("action_open_other")->trigger();
    QTRY_VERIFY(!w);
    // The window was closed before an answer came, so no program may have been started.
    QCOMPARE(desktop.launched(), QStringList());
}

void TestViewer::worker_show_fails_when_the_gui_thread_does_not_take_it_data()
{
    QTest::addColumn<bool>("loop_ended");
    QTest::addColumn<int>("wait_ms");
    QTest::addColumn<QString>("detail");
    // The GUI thread waits for the worker instead of running its loop, as on closing a window.
    QTest::newRow("gui thread busy") << false << 300 << QStringLiteral("in time");
    // The program's event loop has ended: no bound is needed to give up.
    QTest::newRow("event loop ended") << true << 3600 * 1000 << QStringLiteral("closing");
}

// A worker asks for a window that the GUI thread does not open; it has to give up with a cause for
// the user and a detail for the log, and the window must not appear later.
void TestViewer::worker_show_fails_when_the_gui_thread_does_not_take_it()
{
    QFETCH(bool, loop_ended);
    QFETCH(int, wait_ms);
    QFETCH(QString, detail);
    if (loop_ended) {
        // Queued before exec, because a quit called while no loop is running has no effect.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        qApp->exec();
    }
    // Set before the worker starts, since the worker is the one that reads it.
    cad::viewer::services().show_wait = std::chrono::milliseconds(wait_ms);
    const QString path = dir_.filePath(QStringLiteral("untaken.dxf"));
    make_drawing(path, frame_and_crosses);

    cad::OpenResultThread worker(path, [](const cad::Document& doc) { doc.Show(); });
    bool failed = false, succeeded = false;
    // The flags are set directly on the emitting thread. A queued connection would need this
    // thread's event loop, which does not run while it waits.
    QObject::connect(&worker, &cad::OpenResultThread::open_drawpic_failed, &worker, [&] { failed = true; },
                     Qt::DirectConnection);
    QObject::connect(&worker, &cad::OpenResultThread::open_drawpic_sucessed, &worker, [&] { succeeded = true; },
                     Qt::DirectConnection);
    worker.start();
    // Blocking here, without the event loop: a worker that waits for ever never ends.
    QVERIFY2(worker.wait(20000), "the worker still waits for the GUI thread");
    // Read only after wait has returned, so the worker is no longer writing to them.
    QVERIFY(failed && !succeeded);
    const QString full = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The cause is the user's sentence with the full path; the reason for giving up is in the
    // detail.
    QCOMPARE(worker.failure_cause, QStringLiteral("无法打开查看窗口显示图形：") + full);
    QVERIFY2(worker.failure_detail.contains(detail), qPrintable(worker.failure_detail));

    // The call the worker gave up on shows nothing when the GUI thread comes to it late.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QVERIFY(cad::viewer::windows().isEmpty());
}

// Each row is a broken file and the part of the error that quotes it. Control characters and
// invalid bytes have to appear as written-out escapes.
void TestViewer::corrupt_file_reaches_the_log_as_text_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason"); // a piece of the engine's reason, quoted
    // The text stands where a group code, a number, is due, so the reader quotes it.
    QTest::newRow("terminal escapes in a group code")
        << QByteArray("0\nSECTION\n\x1b[2J\x1b]0;owned\x07\n") << QStringLiteral("found \"\\x1B[2J\\x1B]0;owned\\x07\"");
    QTest::newRow("bytes that are no UTF-8")
        << QByteArray("\xff\xfe\x01\xc0\x80 drawing\n") << QStringLiteral("found \"\\xFF\\xFE\\x01\\xC0\\x80 drawing\"");
    // 2 × 1024 × 1024 = 2097152 bytes on one line; the message gives the length instead of the
    // whole content.
    QTest::newRow("a line of two megabytes")
        << QByteArray(2 * 1024 * 1024, 'A') << QStringLiteral("…(共 2097152 字节)");
    // The coordinate holds a carriage return and the three UTF-8 bytes of U+2028, both of which
    // could break a log line if they were copied as they are.
    QTest::newRow("a number that is a line break in disguise")
        << QByteArray("0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n1\r\xe2\x80\xa8x\n0\nENDSEC\n0\nEOF\n")
        << QStringLiteral("\"1\\r\\u2028x\" is not a number");
    QTest::newRow("a section name with control characters")
        << QByteArray("0\nSECTION\n2\nPAY\x1bLOAD\x7f\n") << QStringLiteral("the section \"PAY\\x1BLOAD\\x7F\" has no end");
}

// Lets a worker fail on the file, writes its failure to a log of its own, and reads that log back
// as bytes.
void TestViewer::corrupt_file_reaches_the_log_as_text()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const QString path = dir_.filePath(QStringLiteral("corrupt.dxf"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
    // Closed first, so that all bytes are on disk when the worker opens the file.
    f.close();
    cad::OpenResultThread worker(path, [](const cad::Document& doc) { doc.Show(); });
    worker.start();
    // A plain wait is enough here: opening fails before Show, so the worker needs nothing from
    // this thread.
    QVERIFY(worker.wait(20000));
    QVERIFY2(worker.failure_detail.contains(reason), qPrintable(worker.failure_detail));

    const QString log_path = dir_.filePath(QStringLiteral("open.log"));
    // The rows share a folder, and a line left by the row before would spoil the count of line
    // breaks.
    QFile::remove(log_path);
    core::Logger& log = core::get_logger(QStringLiteral("viewer_test"));
    // A logger is found by its name and keeps its outputs between rows, so old ones are removed
    // first. Not propagating keeps the line out of the other logs.
    log.remove_outputs();
    log.add_file_output(log_path);
    log.set_propagate(false);
    QPlainTextEdit board;
    cad::report_open_failure(&board, QStringLiteral("viewer_test"), worker.failure_cause, worker.failure_detail);
    // Takes the file away from the logger before it is read back.
    log.remove_outputs();
    QFile logged(log_path);
    QVERIFY(logged.open(QIODevice::ReadOnly));
    const QByteArray line = logged.readAll();
    // One line of UTF-8 text, short, whatever the file held.
    QVERIFY(line.endsWith('\n'));
    // Together with the check before it: exactly one line break, and it is the last byte.
    QCOMPARE(line.count('\n'), 1);
    // The bound also holds for the two-megabyte line, so the length of a log line does not follow
    // the size of the file.
    QVERIFY2(line.size() < 1000, qPrintable(QString::number(line.size())));
    // Decoding notes invalid bytes, so hasError shows whether the log is proper UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(line);
    QVERIFY(!utf8.hasError());
    // The final line break is left off because it is a control character itself; none may stand
    // before it.
    for (const QChar c : text.chopped(1))
        QVERIFY2(c.category() != QChar::Other_Control && c != QChar::LineSeparator && c != QChar::ReplacementCharacter,
                 qPrintable(QString::number(c.unicode(), 16)));
    // The escaped reason has to reach the log too, so the line is harmless and still says what was
    // wrong.
    QVERIFY(text.contains(reason));
}

// The windows need the application object this creates before the first test runs.
QTEST_MAIN(TestViewer)
#include "test_viewer.moc"
