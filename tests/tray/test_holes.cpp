// The hole patterns: fitting to the tray, the line of holes with its circle filter, the three
// patterns drawn into a fresh document, and the tray base's two results.

#include "tray/hole_patterns.h"
#include "tray/tray_geometry.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

// A data column's value where it is compared once.
template <typename T>
T fetched(const char* name)
{
    // qData returns an untyped pointer into the current data row. T must therefore be exactly the
    // type given to addColumn for that name: a column of int cannot be read as double.
    return *static_cast<T*>(QTest::qData(name, ::qMetaTypeId<T>()));
}

using Row = QList<double>;   // y, then the x of every hole from left to right
using Rows = QList<Row>;

// Makes the optional known to Qt's type system, so that line_filter can use it as a data column
// with three states: true, false and absent.
Q_DECLARE_METATYPE(std::optional<bool>)

class TestHoles : public QObject {
    Q_OBJECT

    cad::Application acad_ = cad::Application::Create();
    // The document behind the space last handed out. It is kept because draw_tb_base takes the
    // document as well as its model space.
    cad::Document doc_;

    // Closes whatever earlier tests left open and starts an empty document, so that entity counts
    // begin at zero. Spaces obtained before this call belong to closed documents and must not be
    // used afterwards.
    cad::Space fresh_space()
    {
        for (cad::Document d : acad_.Documents().Documents())
            d.Close(false);
        doc_ = acad_.Documents().Add();
        return doc_.ModelSpace();
    }

    static QList<cad::Entity> circles(cad::Space ms)
    {
        QList<cad::Entity> out;
        // Keeps the order in which the space lists its entities. rows_of and the line tests depend
        // on it, as they compare positions in sequence and do not sort.
        for (cad::Entity e : ms.Entities())
            if (e.EntityName() == QLatin1String("AcDbCircle"))
                out.append(e);
        return out;
    }

    // The circles in drawing order, cut into rows where y changes.
    static Rows rows_of(cad::Space ms)
    {
        Rows rows;
        for (const cad::Entity& c : circles(ms)) {
            const cad::Point p = c.Center();
            // The y values are compared exactly, which works because the holes of one row are
            // expected at the very same y. The empty check has to come first, since last() needs
            // an element. A row without holes leaves no trace here.
            if (rows.isEmpty() || rows.last().first() != p[1])
                rows.append(Row{p[1]});
            rows.last().append(p[0]);
        }
        return rows;
    }

private slots:
    void distance()
    {
        // sqrt(9 + 16 + 144) = 13, so z takes part in the distance. The second case differs in z
        // alone and crosses zero: 3 - (-4) = 7.
        QCOMPARE(tray::calculate_distance({0, 0, 0}, {3, 4, 12}), 13.0);
        QCOMPARE(tray::calculate_distance({1, 2, 3}, {1, 2, -4}), 7.0);
    }

    void circle_count_data()
    {
        QTest::addColumn<double>("length");
        QTest::addColumn<double>("diameter");
        QTest::addColumn<double>("spacing");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("leftover");
        // Nine pitches of 10 plus one hole of 5 take up 95 of the 100, so ten holes fit and 5 is
        // left. The last hole needs only its diameter, not a whole pitch.
        QTest::newRow("leftover 5") << 100.0 << 5.0 << 10.0 << 10 << 5.0;
        QTest::newRow("exact fit") << 100.0 << 10.0 << 10.0 << 10 << 0.0;
        QTest::newRow("length equals diameter") << 10.0 << 10.0 << 3.0 << 1 << 0.0;
        // With no hole at all the leftover is given as 0, not as the unused length of 4.
        QTest::newRow("shorter than a hole") << 4.0 << 5.0 << 1.0 << 0 << 0.0;
    }
    void circle_count()
    {
        QFETCH(double, length);
        QFETCH(double, diameter);
        QFETCH(double, spacing);
        const auto [count, leftover] = tray::max_circle_count(length, diameter, spacing);
        QCOMPARE(count, fetched<int>("count"));
        // QCOMPARE judges doubles by relative difference, which is useless when the expected value
        // is 0. Adding 1 to both sides gives a small rounding error something to be measured
        // against.
        QCOMPARE(leftover + 1.0, fetched<double>("leftover") + 1.0);
    }

    void circle_rows_data()
    {
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("diameter");
        QTest::addColumn<double>("spacing");
        QTest::addColumn<int>("rows");
        QTest::newRow("tenth row touches the top") << 100.0 << 10.0 << 10.0 << 10;
        // The expected counts fit a first row half a pitch up and half a diameter kept free below
        // the top: 10 - 15/2 - 5/2 = 0 leaves room for exactly that first row. With 9.99 - 5 - 5
        // two rows below, the result is negative and the count is 0.
        QTest::newRow("one row") << 10.0 << 5.0 << 15.0 << 1;
        QTest::newRow("exactly one row") << 10.0 << 10.0 << 10.0 << 1;
        QTest::newRow("below one row") << 9.99 << 10.0 << 10.0 << 0;
        // a = 1.0, t = 0.1: the floored quotient is 9, not ⌊1.0 / 0.1⌋ = 10.
        QTest::newRow("floored quotient") << 1.0 + 0.1 / 2 << 0.0 << 0.1 << 10;
    }
    void circle_rows()
    {
        QFETCH(double, height);
        QFETCH(double, diameter);
        QFETCH(double, spacing);
        QFETCH(int, rows);
        QCOMPARE(tray::max_circle_rows(height, diameter, spacing), rows);
    }

    void counting_failures_data()
    {
        QTest::addColumn<bool>("rows");
        QTest::addColumn<double>("length");
        QTest::addColumn<double>("spacing");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("count: zero pitch") << false << 100.0 << 0.0;
        QTest::newRow("count: infinite length") << false << inf << 10.0;
        // (100 - 5) / 1e-300 is a finite double of about 1e302, yet far beyond the range of int.
        // The count has to be refused before it is converted.
        QTest::newRow("count: tiny pitch overflows") << false << 100.0 << 1e-300;
        QTest::newRow("rows: zero pitch") << true << 100.0 << 0.0;
        QTest::newRow("rows: infinite height") << true << inf << 10.0;
        // Comparisons with NaN are false, so a test for a pitch of zero or less would let it pass.
        // This row requires an exception for it as well.
        QTest::newRow("rows: not a number") << true << 100.0 << nan;
    }
    void counting_failures()
    {
        QFETCH(bool, rows);
        // For the row cases this column is passed as the height. The diameter stays at 5
        // throughout, so only length and pitch can cause the failure.
        QFETCH(double, length);
        QFETCH(double, spacing);
        if (rows)
            QVERIFY_THROWS_EXCEPTION(std::domain_error, tray::max_circle_rows(length, 5, spacing));
        else
            QVERIFY_THROWS_EXCEPTION(std::domain_error, tray::max_circle_count(length, 5, spacing));
    }

    // D 1000, Wc 50, Wd 120, Ws 70 + 70, d0 5, t 15, t' 20, h' 12.
    void plan_data()
    {
        QTest::addColumn<QString>("arrangement");
        QTest::addColumn<double>("in_row");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("remaining");
        QTest::addColumn<double>("row_pitch");
        QTest::addColumn<int>("rows");
        QTest::addColumn<double>("x0");
        QTest::addColumn<int>("mode");
        // The active length is 1000 - 2 * 120 - 70 - 70 = 620. Holes in a row are 15 * sqrt(3) =
        // 25.98 apart, so 615 / 25.98 = 23.67 gives 24 columns and leaves 17.44. Half of that goes
        // to each side: -310 + 8.72 + 2.5 = -298.78 is the first centre. Rows are t / 2 apart.
        QTest::newRow("staggered") << tray::kStaggered << 25.980762113533157 << 24
                                   << 17.44247138873743 << 7.5 << 60 << -298.7787643056313 << 1;
        // Here t itself is the pitch in the row: 615 / 15 = 41 exactly, hence 42 columns, no
        // leftover and a start at -310 + 2.5. The rows are 15 * sqrt(3) / 2 = 12.99 apart.
        QTest::newRow("in line") << tray::kInLine << 15.0 << 42 << 0.0 << 12.990381056766578 << 34
                                 << -307.5 << 2;
        // The pitch in the row is twice the height h', 24, and the row pitch is half the base t',
        // 10. 615 / 24 gives 25 whole pitches, so 26 columns and 15 left over, and the start is
        // -310 + 7.5 + 2.5 = -300.
        QTest::newRow("isosceles") << tray::kIsosceles << 24.0 << 26 << 15.0 << 10.0 << 45
                                   << -300.0 << 0;
    }
    void plan()
    {
        QFETCH(QString, arrangement);
        tray::HoleStepValues v;
        v.D = 1000, v.Wc = 50, v.Wd = 120, v.Ws1 = 70, v.Ws2 = 70;
        v.arrangement = arrangement;
        // All pitches are set for every arrangement. Each plan has to pick its own: hole_space is
        // t, row_space is t' and col_space is h', so mixing them up changes the expected numbers.
        v.hole_diameter = 5, v.hole_space = 15, v.row_space = 20, v.col_space = 12;
        const std::optional<tray::HolePlan> p = tray::plan_holes(v);
        QVERIFY(p);
        QCOMPARE(p->in_row_pitch, fetched<double>("in_row"));
        QCOMPARE(p->max_columns, fetched<int>("columns"));
        QCOMPARE(p->remaining_len + 1.0, fetched<double>("remaining") + 1.0);
        QCOMPARE(p->row_pitch, fetched<double>("row_pitch"));
        QCOMPARE(p->max_rows, fetched<int>("rows"));
        QCOMPARE(p->start_point[0], fetched<double>("x0"));
        QCOMPARE(p->start_point[1], 0.0);
        QCOMPARE(p->start_point[2], 0.0);
        QCOMPARE(p->mode, fetched<int>("mode"));
    }

    void unknown_arrangement_draws_nothing()
    {
        tray::HoleStepValues v;
        v.D = 1000, v.Wc = 50, v.Wd = 120, v.Ws1 = 70, v.Ws2 = 70, v.hole_diameter = 5;
        v.hole_space = 15, v.arrangement = QStringLiteral("正方形");
        // An arrangement that is not known yields no plan, and draw_hole_step turns that into a
        // count of 0 without throwing.
        QVERIFY(!tray::plan_holes(v));
        cad::Space ms = fresh_space();
        QCOMPARE(tray::draw_hole_step(ms, v), 0);
        QCOMPARE(ms.Count(), 0);
    }

    void too_small_tray_draws_nothing()
    {
        // The active length (300 - 200 - 100 = 0) is shorter than a hole.
        tray::HoleStepValues v;
        v.D = 300, v.Wc = 20, v.Wd = 100, v.Ws1 = 50, v.Ws2 = 50, v.hole_diameter = 5;
        v.hole_space = 15, v.arrangement = tray::kStaggered, v.hole_cat = QStringLiteral("A");
        // Unlike the unknown arrangement, this case does yield a plan, only with no columns. The
        // two ways of drawing nothing are kept apart.
        QCOMPARE(tray::plan_holes(v)->max_columns, 0);
        cad::Space ms = fresh_space();
        QCOMPARE(tray::draw_hole_step(ms, v), 0);
        QCOMPARE(ms.Count(), 0);
    }

    // Patterns with nothing filtered (one piece, an active circle far beyond the holes).
    void patterns_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("fir_ord");
        QTest::addColumn<QString>("cat");
        QTest::addColumn<int>("count");
        QTest::addColumn<Rows>("expected");
        // For a pitch of 10 these are 10 * sqrt(3) and twice that, the holes of a full row. h1 and
        // h2 on the next line are the midpoints between them, where the shifted rows sit.
        const double a = 17.32050807568877, b = 34.64101615137754;
        const double h1 = 8.660254037844386, h2 = 25.980762113533157;
        // rows = 2 stands for two rows upwards, starting at y 0, and two downwards, starting one
        // row pitch below, so four are drawn. Full and shifted rows alternate across y 0: 3 + 2 +
        // 2 + 3 = 10 holes.
        QTest::newRow("staggered A") << "staggered" << 2 << 3 << 1 << "A" << 10
            << Rows{{0, 0, a, b}, {5, h1, h2}, {-5, h1, h2}, {-10, 0, a, b}};
        QTest::newRow("staggered B") << "staggered" << 2 << 3 << 1 << "B" << 10
            << Rows{{0, h1, h2}, {5, 0, a, b}, {-5, 0, a, b}, {-10, h1, h2}};
        const double r1 = 8.660254037844386, r2 = 17.32050807568877;
        // In this pattern the holes of a row are 10 apart and the rows 8.66. Shifted rows start at
        // 5 and have one hole fewer, which gives 5 + 4 + 4 + 5 = 18.
        QTest::newRow("in line A") << "in line" << 2 << 5 << 1 << "A" << 18
            << Rows{{0, 0, 10, 20, 30, 40}, {r1, 5, 15, 25, 35}, {-r1, 5, 15, 25, 35},
                    {-r2, 0, 10, 20, 30, 40}};
        QTest::newRow("in line B") << "in line" << 2 << 5 << 1 << "B" << 18
            << Rows{{0, 5, 15, 25, 35}, {r1, 0, 10, 20, 30, 40}, {-r1, 0, 10, 20, 30, 40},
                    {-r2, 5, 15, 25, 35}};
        // Base 100 and height 40 put the rows 50 apart and the holes of a row 80 apart, with the
        // shifted rows offset by 40.
        QTest::newRow("isosceles A") << "isosceles" << 2 << 3 << 1 << "A" << 10
            << Rows{{0, 0, 80, 160}, {50, 40, 120}, {-50, 40, 120}, {-100, 0, 80, 160}};
        QTest::newRow("isosceles B") << "isosceles" << 2 << 3 << 1 << "B" << 10
            << Rows{{0, 40, 120}, {50, 0, 80, 160}, {-50, 0, 80, 160}, {-100, 40, 120}};
        // With four columns the middle of the full row, x 120, lies between two holes. The row at
        // y 0 is therefore the shifted one, which does have a hole at 120, so pattern A still has
        // its hole on the centre.
        QTest::newRow("isosceles A, even columns") << "isosceles" << 1 << 4 << 1 << "A" << 7
            << Rows{{0, 40, 120, 200}, {-50, 0, 80, 160, 240}};
        // Raising fir_ord from 1 to 2 swaps full and shifted rows: with three columns and pattern
        // A the row at y 0 would otherwise be the full one.
        QTest::newRow("isosceles A, fir_ord 2") << "isosceles" << 1 << 3 << 2 << "A" << 5
            << Rows{{0, 40, 120}, {-50, 0, 80, 160}};
        // Any pattern name other than A is laid out like B here: the row at y 0 is the shifted
        // one.
        QTest::newRow("other centre pattern") << "staggered" << 1 << 3 << 1 << "C" << 5
            << Rows{{0, h1, h2}, {-5, 0, a, b}};
        // A shifted row has one hole fewer than a full one, so with a single column it is empty.
        // Only the rows at 0 and -r2 remain visible.
        QTest::newRow("one column") << "in line" << 2 << 1 << 1 << "A" << 2
            << Rows{{0, 0}, {-r2, 0}};
        QTest::newRow("no column") << "staggered" << 2 << 0 << 1 << "A" << 0 << Rows{};
        QTest::newRow("no row") << "isosceles" << 0 << 3 << 1 << "A" << 0 << Rows{};
        QTest::newRow("mode 3") << "mode 3" << 2 << 3 << 1 << "A" << 0 << Rows{};
    }
    void patterns()
    {
        QFETCH(QString, pattern);
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(int, fir_ord);
        QFETCH(QString, cat);
        cad::Space ms = fresh_space();
        // An active circle this large rejects no hole, and a tray in one piece has no seams. What
        // comes out is the bare pattern, without the filter.
        const double big = 1e9;
        int n = 0;
        if (pattern == QLatin1String("isosceles"))
            n = tray::draw_holes_isosceles_triangle(ms, rows, columns, -100, 10, 1, big, 1, 1000,
                                                    100, 40, 1, {0, 0, 0}, fir_ord, cat);
        else
            n = tray::draw_holes_regular_triangle(
                ms, rows, columns, -100, 10, 1, big, 1, 1000, 10, 1, {0, 0, 0}, fir_ord, cat,
                pattern == QLatin1String("staggered") ? 1 : pattern == QLatin1String("in line") ? 2 : 3);
        QCOMPARE(n, fetched<int>("count"));
        // Nested lists are compared element by element with ==, without tolerance. That is why the
        // expected values carry all their digits, and why reordering the arithmetic in the drawing
        // code can make this fail in the last bit.
        QCOMPARE(rows_of(ms), fetched<Rows>("expected"));
        for (const cad::Entity& c : circles(ms))
            QCOMPARE(c.Radius(), 1.0);
    }

    void line_directions_data()
    {
        QTest::addColumn<QString>("direction");
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dy");
        QTest::newRow("up") << "up" << 0.0 << 7.0;
        QTest::newRow("right") << "right" << 7.0 << 0.0;
        QTest::newRow("down") << "down" << 0.0 << -7.0;
        QTest::newRow("left") << "left" << -7.0 << 0.0;
        // Direction names are case-sensitive, and whatever is not recognised runs upwards, the
        // empty text included. No error is raised for a misspelt name.
        QTest::newRow("Right runs up") << "Right" << 0.0 << 7.0;
        QTest::newRow("vertical runs up") << "vertical" << 0.0 << 7.0;
        QTest::newRow("empty runs up") << "" << 0.0 << 7.0;
    }
    void line_directions()
    {
        QFETCH(QString, direction);
        QFETCH(double, dx);
        QFETCH(double, dy);
        cad::Space ms = fresh_space();
        QCOMPARE(tray::generate_single_column_holes(ms, -100, 10, 1, 1000, 1, 1e9, 1, {1, 2, 3},
                                                    2, 7, 3, direction, true),
                 3);
        const QList<cad::Entity> c = circles(ms);
        QCOMPARE(c.size(), 3);
        // Hole i lies i pitches from the start, so the first one is on the start point itself. To
        // the right the centres are (1, 2), (8, 2) and (15, 2), while z stays at 3.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(c[i].Center(), (cad::Point{1 + i * dx, 2 + i * dy, 3}));
    }

    void line_counts_data()
    {
        QTest::addColumn<int>("hole_count");
        QTest::addColumn<double>("spacing");
        QTest::addColumn<QList<double>>("xs");
        QTest::newRow("none") << 0 << 10.0 << QList<double>{};
        // A negative count is treated like zero: nothing is drawn and 0 is returned.
        QTest::newRow("negative") << -3 << 10.0 << QList<double>{};
        QTest::newRow("one, at the start") << 1 << 10.0 << QList<double>{5};
        QTest::newRow("negative spacing runs back") << 3 << -10.0 << QList<double>{5, -5, -15};
        // Holes in the same place are not merged. Three circles are drawn and counted.
        QTest::newRow("zero spacing stacks") << 3 << 0.0 << QList<double>{5, 5, 5};
    }
    void line_counts()
    {
        QFETCH(int, hole_count);
        QFETCH(double, spacing);
        QFETCH(QList<double>, xs);
        cad::Space ms = fresh_space();
        QCOMPARE(tray::generate_single_column_holes(ms, -100, 10, 1, 1000, 1, 1e9, 1, {5, 0, 0}, 2,
                                                    spacing, hole_count, QStringLiteral("right"),
                                                    true),
                 int(xs.size()));
        QList<double> got;
        for (const cad::Entity& c : circles(ms))
            got.append(c.Center()[0]);
        QCOMPARE(got, xs);
    }

    // Three pieces with yy -100 and seam gap 10: holes of radius 1 may not touch
    // y in [-61, -49] or [49, 61]. Going up from -55 by 52.5: -55 and 50 lie on seams.
    void line_filter_data()
    {
        // An optional instead of a bool, because the filter depends on whether a value is present
        // and not on which one. Passing false still filters; only the empty optional switches it
        // off.
        QTest::addColumn<std::optional<bool>>("filter");
        QTest::addColumn<QList<double>>("ys");
        QTest::newRow("on") << std::optional<bool>(true) << QList<double>{-2.5, 102.5};
        QTest::newRow("false still filters") << std::optional<bool>(false) << QList<double>{-2.5, 102.5};
        QTest::newRow("off") << std::optional<bool>() << QList<double>{-55, -2.5, 50, 102.5};
    }
    void line_filter()
    {
        QFETCH(std::optional<bool>, filter);
        QFETCH(QList<double>, ys);
        cad::Space ms = fresh_space();
        // Four steps from -55 give -55, -2.5, 50 and 102.5. The returned count covers the holes
        // actually drawn, so it is 2 with the filter and 4 without.
        QCOMPARE(tray::generate_single_column_holes(ms, -100, 10, 3, 1000, 1, 1000, 1, {0, -55, 0},
                                                    2, 52.5, 4, QStringLiteral("up"), filter),
                 int(ys.size()));
        QList<double> got;
        for (const cad::Entity& c : circles(ms))
            got.append(c.Center()[1]);
        QCOMPARE(got, ys);
    }

    void line_filter_rejects_all()
    {
        cad::Space ms = fresh_space();
        // The centres run from x 20 to x 35, while the active circle has a radius of just 10. Each
        // hole is rejected, and the count must be 0 with nothing left in the space.
        QCOMPARE(tray::generate_single_column_holes(ms, -100, 10, 1, 1000, 1, 10, 1, {20, 0, 0}, 2,
                                                    5, 4, QStringLiteral("right"), true),
                 0);
        QCOMPARE(ms.Count(), 0);
    }

    void hole_is_scaled_with_the_drawing()
    {
        cad::Space ms = fresh_space();
        // At a factor of 20 the centre (200, -100) lands on (10, -5). The argument 5 is a
        // diameter, so the drawn radius is 5 / 2 / 20 = 0.125.
        QCOMPARE(tray::generate_single_column_holes(ms, -100, 10, 1, 1000, 2.5, 1000, 20,
                                                    {200, -100, 0}, 5, 10, 1,
                                                    QStringLiteral("down"), true),
                 1);
        const cad::Entity c = circles(ms).first();
        QCOMPARE(c.Center(), (cad::Point{10, -5, 0}));
        QCOMPARE(c.Radius(), 0.125);
    }

    // R_small 450, r 2.5; seams from yy -300 and gap 10.
    void filter_data()
    {
        QTest::addColumn<int>("pieces");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<bool>("invalid");
        QTest::newRow("centre") << 1 << 0.0 << 0.0 << false;
        // 447.5 + 2.5 equals the radius of 450 exactly, and touching the edge already counts as
        // invalid. At 447.4 the hole is still allowed.
        QTest::newRow("touches the edge") << 1 << 447.5 << 0.0 << true;
        QTest::newRow("just inside the edge") << 1 << 447.4 << 0.0 << false;
        QTest::newRow("one piece has no seams") << 1 << 0.0 << 150.0 << false;
        // 3 pieces: seams [150, 160] and [-160, -150], widened by 2.5.
        QTest::newRow("3: upper seam, lower bound") << 3 << 0.0 << 147.5 << true;
        QTest::newRow("3: below upper seam") << 3 << 0.0 << 147.4 << false;
        QTest::newRow("3: upper seam, upper bound") << 3 << 0.0 << 162.5 << true;
        QTest::newRow("3: above upper seam") << 3 << 0.0 << 162.6 << false;
        QTest::newRow("3: lower seam") << 3 << 0.0 << -162.5 << true;
        QTest::newRow("3: x is not tested") << 3 << 300.0 << 155.0 << true;
        QTest::newRow("3: no middle seam") << 3 << 0.0 << 0.0 << false;
        // 4 pieces: seams at 240 and -240 and the middle one [-5, 5].
        QTest::newRow("4: middle seam bound") << 4 << 0.0 << 7.5 << true;
        QTest::newRow("4: beside middle seam") << 4 << 0.0 << -7.6 << false;
        QTest::newRow("4: outer seam") << 4 << 0.0 << 245.0 << true;
        QTest::newRow("4: where 3 pieces seam") << 4 << 0.0 << 155.0 << false;
        // 5 pieces: seams at ±240 and ±120.
        QTest::newRow("5: inner seam") << 5 << 0.0 << -125.0 << true;
        QTest::newRow("5: outer seam") << 5 << 0.0 << 250.0 << true;
        QTest::newRow("5: no middle seam") << 5 << 0.0 << 0.0 << false;
    }
    void filter()
    {
        QFETCH(int, pieces);
        QFETCH(double, x);
        QFETCH(double, y);
        QCOMPARE(tray::is_circle_invalid(pieces, 1000, 2.5, 450, -300, 10, {x, y, 0}),
                 fetched<bool>("invalid"));
    }

    void filter_measures_from_the_target()
    {
        // The centre is 100 away from the origin but only 5 from the given target, and 5 + 1 stays
        // below the radius of 10.
        QVERIFY(!tray::is_circle_invalid(1, 0, 1, 10, -5, 1, {100, 0, 0}, {95, 0, 0}));
        // Without a target the distance is taken from the origin, and z counts: 9 + 1 reaches the
        // radius of 10, so the hole is invalid.
        QVERIFY(tray::is_circle_invalid(1, 0, 1, 10, -5, 1, {0, 0, 9}));
    }

    void scale_factor_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<double>("length");
        QTest::addColumn<int>("factor");
        // The length passed in is 1.25 times the diameter named in the row, so D 1000 comes in as
        // 1250. Smaller sheets need larger factors for the same tray: 4 on A1, 6 on A3 and 8 on
        // A4.
        QTest::newRow("A1, D 1000") << "A1" << 1250.0 << 4;
        QTest::newRow("A1, D 4000") << "A1" << 5000.0 << 15;
        QTest::newRow("A3, D 1000") << "A3" << 1250.0 << 6;
        QTest::newRow("A4, D 1000") << "A4" << 1250.0 << 8;
        QTest::newRow("A4, D 4000") << "A4" << 5000.0 << 30;
        QTest::newRow("A1, D 300") << "A1" << 375.0 << 2;
        // 50 is the fallback for lengths that no factor suits, at both ends of the range. A result
        // of 50 therefore does not by itself mean a large tray.
        QTest::newRow("too small for every factor") << "A1" << 100.0 << 50;
        QTest::newRow("too large for every factor") << "A4" << 1e6 << 50;
    }
    void scale_factor()
    {
        QFETCH(QString, sheet);
        QFETCH(double, length);
        QCOMPARE(tray::tb_choose_scfactor(sheet, length), fetched<int>("factor"));
    }

    void scale_factor_of_unknown_sheet()
    {
        // An unknown sheet size is an error, in contrast to an unsuitable length, which quietly
        // gets the fallback factor.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, tray::tb_choose_scfactor("A0", 1250));
        QCOMPARE(tray::tb_dimension_style_name(20), QStringLiteral("tb1-20"));
    }

    void tray_base_data()
    {
        QTest::addColumn<double>("D");
        QTest::addColumn<int>("pieces");
        QTest::addColumn<double>("yy");
        QTest::addColumn<double>("gap");
        QTest::addColumn<int>("seam_lines");
        // The active circle has the radius 500 - 50 = 450, and the calming line lies at x = 500 -
        // 120 - 70 = 310. They meet at y = 326.19, and yy is the lower of the two points, hence
        // the minus sign in the rows.
        const double y0 = std::sqrt(450.0 * 450.0 - 310.0 * 310.0);
        QTest::newRow("one piece") << 1000.0 << 1 << -y0 << 10.0 << 0;
        // Three pieces have two seams, and each is drawn as two parallel lines. The same rule
        // gives 6 lines for four pieces and 8 for five.
        QTest::newRow("3 pieces") << 1000.0 << 3 << -y0 << 10.0 << 4;
        QTest::newRow("4 pieces") << 1000.0 << 4 << -y0 << 10.0 << 6;
        QTest::newRow("5 pieces") << 1000.0 << 5 << -y0 << 10.0 << 8;
        const auto y = [](double D) { return -std::sqrt((D / 2 - 50) * (D / 2 - 50) - (D / 2 - 190) * (D / 2 - 190)); };
        // These rows pin down how the gap grows with the tower radius R: 10 at 1500, 15 from 1600
        // to 2500 and 20 at 2600. One piece is enough, since the gap is returned even when no seam
        // is drawn.
        QTest::newRow("R 1500") << 3000.0 << 1 << y(3000) << 10.0 << 0;
        QTest::newRow("R 1600") << 3200.0 << 1 << y(3200) << 15.0 << 0;
        QTest::newRow("R 2500") << 5000.0 << 1 << y(5000) << 15.0 << 0;
        QTest::newRow("R 2600") << 5200.0 << 1 << y(5200) << 20.0 << 0;
    }
    void tray_base()
    {
        QFETCH(double, D);
        QFETCH(int, pieces);
        cad::Space ms = fresh_space();
        // The template's layers; a fresh document has only "0".
        for (cad::Document d : acad_.Documents().Documents())
            d.Close(false);
        doc_ = acad_.Documents().Open(QStringLiteral(TESMORAK_RUN_DIR "/korpe/c-tb.dxf"));
        // The space has to be taken again, because the one from fresh_space belongs to a document
        // that was just closed.
        ms = doc_.ModelSpace();
        const auto [yy, gap] = tray::draw_tb_base(D, 50, 120, ms, {0, 0, 0}, doc_, pieces, 70, 70);
        QCOMPARE(yy, fetched<double>("yy"));
        QCOMPARE(gap, fetched<double>("gap"));
        // The same two values without drawing, as the estimate before drawing takes them.
        QCOMPARE(tray::tb_base_values(D, 50, 120, 70), std::make_pair(yy, gap));
        int seams = 0, centre = 0;
        for (cad::Entity e : ms.Entities()) {
            if (e.EntityName() != QLatin1String("AcDbLine"))
                continue;
            if (e.Layer() == tray::kCentreLayer)
                ++centre;
            // A seam line is recognised by its layer and by being horizontal, with both ends at
            // the same y. Slanted or vertical thin lines are not counted.
            if (e.Layer() == tray::kThinLayer && e.StartPoint()[1] == e.EndPoint()[1])
                ++seams;
        }
        QCOMPARE(seams, fetched<int>("seam_lines"));
        QCOMPARE(centre, 2);
    }

    // Texts of one dimension line: between the ends when they fit, beside them when not, and
    // pushed apart, in order, where that still leaves them closer than the gap.
    void dimension_texts_data()
    {
        QTest::addColumn<QList<double>>("spans");   // x1, x2, width, side for each text
        QTest::addColumn<QList<double>>("centres");
        QTest::newRow("fits between") << QList<double>{0, 20, 10, -1} << QList<double>{10};
        // Between the ends a text needs its width plus the gap on both sides, 10 + 2 = 12, and
        // there is only 11. Side -1 puts it before the first end: 0 - 1 - 5 = -6. On the other
        // side, as in the next row, it would be end + 1 + 5.
        QTest::newRow("no room with the gap") << QList<double>{0, 11, 10, -1} << QList<double>{-6};
        QTest::newRow("beside, after") << QList<double>{0, 4, 10, 1} << QList<double>{10};
        QTest::newRow("two beside, far apart")
            << QList<double>{0, 4, 10, -1, 4, 8, 10, 1} << QList<double>{-6, 14};
        // Both want the middle of a gap of 4: laid side by side around it, the gap between.
        QTest::newRow("two meeting in the middle")
            << QList<double>{-4, -2, 6, 1, 2, 4, 6, -1} << QList<double>{-3.5, 3.5};
    }
    void dimension_texts()
    {
        QFETCH(QList<double>, spans);
        QFETCH(QList<double>, centres);
        std::vector<tray::DimensionSpan> in;
        // The flat list is read in groups of four, so its length must be a multiple of four. The
        // side is stored as a double there and turned back into an int.
        for (int i = 0; i < spans.size(); i += 4)
            in.push_back({spans[i], spans[i + 1], spans[i + 2], int(spans[i + 3])});
        const std::vector<double> out = tray::place_dimension_texts(in, 1);
        QCOMPARE(QList<double>(out.begin(), out.end()), centres);
    }

    void tray_base_failures_data()
    {
        QTest::addColumn<double>("Wc");
        QTest::addColumn<double>("Wd");
        QTest::addColumn<double>("Ws");
        // The active circle shrinks to a radius of 100, while the calming line lies at 500 - 20 -
        // 10 = 470. They do not meet, and the square root for the intersection would be of a
        // negative number.
        QTest::newRow("calming line outside the active circle") << 400.0 << 20.0 << 10.0;
        // The weir would lie at 500 - 1200 = -700, beyond the tower radius of 500 on the far side.
        QTest::newRow("weir outside the tower") << 50.0 << 1200.0 << 10.0;
        // A negative width moves the calming line outwards: 500 - 100 + 500 = 900 lies outside the
        // active radius of 450.
        QTest::newRow("outlet calming line beyond the active circle") << 50.0 << 100.0 << -500.0;
    }
    void tray_base_failures()
    {
        QFETCH(double, Wc);
        QFETCH(double, Wd);
        QFETCH(double, Ws);
        cad::Space ms = fresh_space();
        QVERIFY_THROWS_EXCEPTION(std::domain_error,
                                 tray::draw_tb_base(1000, Wc, Wd, ms, {0, 0, 0}, doc_, 1, Ws, 70));
    }

    // The estimate made before drawing, against the holes the pattern then draws.
    void estimate_before_drawing_data()
    {
        QTest::addColumn<double>("D");
        QTest::addColumn<double>("Wc");
        QTest::addColumn<double>("Wd");
        QTest::addColumn<double>("Ws1");
        QTest::addColumn<double>("Ws2");
        QTest::addColumn<int>("pieces");
        QTest::addColumn<QString>("arrangement");
        QTest::addColumn<QString>("cat");
        QTest::addColumn<double>("d0");
        QTest::addColumn<double>("t");    // pitch t, or base t' of the isosceles pattern
        QTest::addColumn<double>("h");    // height h' of the isosceles pattern
        const QString st = tray::kStaggered, il = tray::kInLine, iso = tray::kIsosceles;
        QTest::newRow("reference, staggered A") << 1000.0 << 50.0 << 120.0 << 70.0 << 70.0 << 1 << st << "A" << 5.0 << 15.0 << 0.0;
        QTest::newRow("reference, in line B, 3 pieces") << 1000.0 << 50.0 << 120.0 << 70.0 << 70.0 << 3 << il << "B" << 5.0 << 15.0 << 0.0;
        QTest::newRow("isosceles A, 4 pieces") << 1000.0 << 50.0 << 120.0 << 70.0 << 70.0 << 4 << iso << "A" << 5.0 << 20.0 << 12.0;
        QTest::newRow("isosceles B, 5 pieces") << 1600.0 << 60.0 << 200.0 << 80.0 << 50.0 << 5 << iso << "B" << 6.0 << 16.0 << 10.0;
        QTest::newRow("unequal calming zones, 5 pieces") << 2400.0 << 70.0 << 300.0 << 60.0 << 150.0 << 5 << st << "B" << 8.0 << 25.0 << 0.0;
        QTest::newRow("small tray, wide pitch") << 400.0 << 30.0 << 60.0 << 40.0 << 40.0 << 1 << il << "A" << 10.0 << 40.0 << 0.0;
        QTest::newRow("seams of a wide tower") << 4000.0 << 80.0 << 500.0 << 100.0 << 100.0 << 5 << il << "A" << 12.0 << 36.0 << 0.0;
        QTest::newRow("many small holes") << 3000.0 << 50.0 << 400.0 << 70.0 << 70.0 << 4 << st << "A" << 2.0 << 6.0 << 0.0;
        // 300 - 2 * 100 - 50 - 50 leaves an active length of 0, so both the estimate and the
        // drawing must come to 0.
        QTest::newRow("no width left") << 300.0 << 20.0 << 100.0 << 50.0 << 50.0 << 1 << st << "A" << 5.0 << 15.0 << 0.0;
    }
    void estimate_before_drawing()
    {
        tray::HoleStepValues v;
        QFETCH(double, D);
        v.D = D;
        v.Wc = fetched<double>("Wc"), v.Wd = fetched<double>("Wd");
        v.Ws1 = fetched<double>("Ws1"), v.Ws2 = fetched<double>("Ws2");
        v.taban_kuaishu = fetched<int>("pieces");
        v.arrangement = fetched<QString>("arrangement");
        v.hole_cat = fetched<QString>("cat");
        v.hole_diameter = fetched<double>("d0");
        // The column t has two meanings: the base t' for the isosceles pattern, which also needs
        // the height h', and the pitch t for the other two.
        if (v.arrangement == tray::kIsosceles)
            v.row_space = fetched<double>("t"), v.col_space = fetched<double>("h");
        else
            v.hole_space = fetched<double>("t");
        cad::Space ms = fresh_space();
        // The seam position and gap must be in v before the estimate and the drawing, because
        // holes on seams are left out according to them. They depend on D, Wc, Wd and Ws2, so
        // those have to be set first.
        std::tie(v.yy, v.jiange) = tray::tb_base_values(v.D, v.Wc, v.Wd, v.Ws2);

        const std::optional<long long> estimate = tray::estimate_hole_count(v);
        const int drawn = tray::draw_hole_step(ms, v);
        QVERIFY(estimate);
        // The tolerance is a tenth of the drawn count: with 1000 holes drawn, 900 to 1100 is
        // accepted. If nothing was drawn the tolerance is 0, and the estimate must be 0 too.
        QVERIFY2(std::abs(double(*estimate - drawn)) <= 0.1 * drawn,
                 qPrintable(QStringLiteral("estimate %1, drawn %2").arg(*estimate).arg(drawn)));
        QCOMPARE(*estimate == 0, drawn == 0);
    }

    void estimate_of_what_cannot_be_laid_out()
    {
        tray::HoleStepValues v;
        v.D = 1000, v.Wc = 50, v.Wd = 120, v.Ws1 = 70, v.Ws2 = 70, v.hole_diameter = 5;
        v.arrangement = tray::kInLine, v.hole_cat = QStringLiteral("A");
        v.hole_space = 0;   // the drawing fails on it
        // No value means that the layout cannot be computed, here because of a zero pitch. That
        // differs from the 0 below, where the arrangement is unknown and drawing simply produces
        // nothing.
        QVERIFY(!tray::estimate_hole_count(v));
        v.hole_space = 15, v.arrangement = QStringLiteral("正方形");
        QCOMPARE(tray::estimate_hole_count(v), 0);
    }

    // Drawing reports its running count after each row, ending at the count drawn.
    void rows_report_the_running_count()
    {
        tray::HoleStepValues v;
        v.D = 1000, v.Wc = 50, v.Wd = 120, v.Ws1 = 70, v.Ws2 = 70, v.hole_diameter = 5;
        v.hole_space = 15, v.arrangement = tray::kStaggered, v.hole_cat = QStringLiteral("A");
        QList<int> seen;
        // The callback keeps a reference to seen, which has to outlive the drawing. Here it does,
        // because draw_hole_step makes its calls before it returns.
        v.after_row = [&seen](int drawn) { seen.append(drawn); };
        const int drawn = tray::draw_hole_step(fresh_space(), v);
        // One report comes for each row, upwards and downwards: the plan has 60 rows each way, so
        // 120. Rows whose holes are all rejected report too and repeat the previous count, which
        // is why the next check asks for a sorted list and not a strictly rising one.
        QCOMPARE(seen.size(), 2 * tray::plan_holes(v)->max_rows);
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));
        QCOMPARE(seen.last(), drawn);
    }
};

// The tests work on documents without any widgets, so a QCoreApplication is enough and no display
// is needed.
QTEST_GUILESS_MAIN(TestHoles)
#include "test_holes.moc"
