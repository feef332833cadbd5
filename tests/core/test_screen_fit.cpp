// The fit of a shown window against window managers of every temper: one that does what it is
// asked, one that frames the window late, one that never frames it, one that keeps the window
// where it put it and one that puts it somewhere worse each time it is asked. Whatever it answers,
// the fit never asks from inside its own request, ends after a few tries, and leaves the window
// no worse placed than the window manager first showed it.

#include <QtTest>
#include <functional>

#include "core/screen_fit.h"

namespace {

enum class Temper { honours, frames_late, never_frames, ignores_moves, places_worse };

// The window system of one window. Like Qt's, it reports a change of the window's geometry
// at once, from inside the request that made it.
class FakeWindowSystem : public core::FitView {
public:
    Temper temper = Temper::honours;
    QRect area_{0, 0, 800, 600};
    QMargins given{1, 20, 1, 5};
    int framed_from = 2;                 // the query of the frame from which on it is known
    QRect geometry_;
    QSize minimum_;
    std::function<void()> report;
    int depth = 0, deepest = 0, requests = 0;
    bool framed = false;
    int overhang_when_framed = -1;

    QRect area() const override { return area_; }
    QMargins frame() const override
    {
        auto* self = const_cast<FakeWindowSystem*>(this);
        if (!framed && framed_from > 0 && ++self->frame_queries >= framed_from) {
            // Mapped and framed: the window manager puts the window at the area's corner with its
            // title bar above the screen.
            self->framed = true;
            self->geometry_.moveTopLeft(area_.topLeft());
            self->overhang_when_framed = core::overhang(geometry_.marginsAdded(given), area_);
            self->had << geometry_.topLeft();
        }
        return framed ? given : QMargins();
    }
    QRect geometry() const override { return geometry_; }
    QSize minimum_size() const override { return minimum_; }
    void request(const QRect& g, const QSize& minimum) override
    {
        deepest = std::max(deepest, ++depth);
        ++requests;
        minimum_ = minimum;
        if (!framed || temper == Temper::honours || temper == Temper::frames_late)
            geometry_ = g;
        else if (temper == Temper::ignores_moves)
            geometry_.setSize(g.size());
        else if (had.contains(g.topLeft()))
            geometry_ = g;   // back to a place it had: that much it allows
        else
            geometry_ = QRect(geometry_.topLeft() - QPoint(7, 9), g.size());
        had << geometry_.topLeft();
        if (report)
            report();
        --depth;
    }

private:
    int frame_queries = 0;
    QList<QPoint> had;
};

} // namespace

class ScreenFitTest : public QObject {
    Q_OBJECT
private slots:
    void fitted_data();
    void fitted();
    void window_manager_data();
    void window_manager();
};

void ScreenFitTest::fitted_data()
{
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QRect>("expected");
    QTest::addColumn<QSize>("expected_minimum");
    // Area 0,0 800x600 at an offset of 100,50; frame 1, 20, 1, 5.
    QTest::newRow("inside stays") << QRect(200, 150, 300, 200) << QSize(100, 100) << QRect(200, 150, 300, 200)
                                  << QSize(100, 100);
    // The window manager's corner: the window at the area's top-left, its title bar above it.
    QTest::newRow("title bar above the area") << QRect(100, 50, 300, 200) << QSize(100, 100)
                                              << QRect(101, 70, 300, 200) << QSize(100, 100);
    QTest::newRow("past the right and bottom edges") << QRect(700, 500, 300, 200) << QSize(100, 100)
                                                     << QRect(599, 445, 300, 200) << QSize(100, 100);
    QTest::newRow("larger than the area") << QRect(150, 100, 1000, 700) << QSize(900, 650)
                                          << QRect(101, 70, 798, 575) << QSize(798, 575);
}

void ScreenFitTest::fitted()
{
    QFETCH(QRect, geometry);
    QFETCH(QSize, minimum);
    const core::Fitted f = core::fitted(geometry, minimum, QMargins(1, 20, 1, 5), QRect(100, 50, 800, 600));
    QTEST(f.geometry, "expected");
    QTEST(f.minimum_size, "expected_minimum");
    QCOMPARE(core::overhang(f.geometry.marginsAdded(QMargins(1, 20, 1, 5)), QRect(100, 50, 800, 600)), 0);
}

void ScreenFitTest::window_manager_data()
{
    QTest::addColumn<int>("temper");
    QTest::addColumn<int>("framed_from"); // 0: never
    QTest::addColumn<QRect>("shown");     // the window as the program shows it
    QTest::addColumn<bool>("ends_inside");
    QTest::newRow("honours, window larger than the screen")
        << int(Temper::honours) << 2 << QRect(30, 40, 1000, 700) << true;
    QTest::newRow("honours, window that fits") << int(Temper::honours) << 2 << QRect(30, 40, 400, 300) << true;
    // A busy machine: the frame comes many turns after the show.
    QTest::newRow("frames late") << int(Temper::frames_late) << 40 << QRect(30, 40, 1000, 700) << true;
    // No window manager at all: nothing to wait for beyond the first turns.
    QTest::newRow("never frames") << int(Temper::never_frames) << 0 << QRect(30, 40, 1000, 700) << false;
    // The frame stays above the screen whatever the window asks.
    QTest::newRow("ignores moves") << int(Temper::ignores_moves) << 2 << QRect(30, 40, 1000, 700) << false;
    // Each new place it is asked for turns out worse; only a place the window had is kept.
    QTest::newRow("places it worse each time") << int(Temper::places_worse) << 2 << QRect(30, 40, 400, 300) << false;
}

void ScreenFitTest::window_manager()
{
    QFETCH(int, temper);
    QFETCH(int, framed_from);
    QFETCH(QRect, shown);
    QFETCH(bool, ends_inside);
    auto owned = std::make_unique<FakeWindowSystem>();
    FakeWindowSystem& ws = *owned;
    ws.temper = Temper(temper);
    ws.framed_from = framed_from;
    ws.geometry_ = shown;
    ws.minimum_ = shown.size() - QSize(50, 50);
    core::ShownFit::Limits limits;
    limits.tries = 4;
    limits.timer_interval_ms = 1;
    limits.polls_for_frame = 60;
    limits.polls_after_frame = 8;
    limits.polls_at_most = 400;
    core::ShownFit fit(std::move(owned), nullptr, limits);
    ws.report = [&fit] { fit.changed(); };

    fit.shown();
    QTRY_VERIFY_WITH_TIMEOUT(!fit.watching(), 120000);

    // Never from inside its own request, and a bounded number of them: the show's, the tries and
    // at most one more back to the best place seen.
    QCOMPARE(ws.deepest, 1);
    QVERIFY2(ws.requests <= 1 + limits.tries + 1, qPrintable(QString::number(ws.requests)));
    QCOMPARE(fit.requests(), ws.requests);
    if (!ws.framed) {
        QVERIFY(framed_from == 0);
        return;
    }
    const QRect frame = ws.geometry_.marginsAdded(ws.given);
    const int off = core::overhang(frame, ws.area_);
    QVERIFY2(off <= ws.overhang_when_framed, qPrintable(QStringLiteral("%1 past the area, %2 when first framed")
                                                            .arg(off).arg(ws.overhang_when_framed)));
    if (ends_inside) {
        QCOMPARE(off, 0);
        QVERIFY(ws.minimum_.width() <= ws.geometry_.width() && ws.minimum_.height() <= ws.geometry_.height());
        QCOMPARE(ws.geometry_.size(), shown.size().boundedTo(ws.area_.size().shrunkBy(ws.given)));
    }
    // Once ended, a report of the window system changes nothing.
    const int asked = ws.requests;
    fit.changed();
    QCoreApplication::processEvents();
    QCOMPARE(ws.requests, asked);
}

QTEST_MAIN(ScreenFitTest)
#include "test_screen_fit.moc"
