// The primitives of the condition diagram at full size, on a document opened from the template:
// the entities each one adds, in order, with their layers, for the worked examples.

#include "support_drawing.h"

#include "cad/cad.h"
#include "condition/annotations.h"
#include "condition/nozzles.h"
#include "condition/outline.h"
#include "condition/title_block.h"

#include <QTest>

#include <numbers>
#include <optional>

using support::Shot;

namespace {

const QString kOutline = QStringLiteral("设备轮廓线");
constexpr double pi = std::numbers::pi;

Shot L(double x1, double y1, double x2, double y2, const QString& layer = kOutline)
{
    return {"LINE", layer, {x1, y1, x2, y2}, ""};
}

// There is no layer argument because the arcs expected in these tests all lie on the outline
// layer.
Shot A(double cx, double cy, double r, double a0, double a1)
{
    return {"ARC", kOutline, {cx, cy, r, a0, a1}, ""};
}

// The expected height comes from the production constant, so a changed label height does not break
// these tests, while a label drawn at another height does.
Shot T(double x, double y, const QString& text)
{
    return {"MTEXT", QStringLiteral("文本"), {x, y, condition::kLabelHeight}, text};
}

} // namespace

// A fresh document from the template; `added()` is what the test drew into it.
class Sheet {
public:
    // The entity count is taken right after opening, before a test can draw. Everything added()
    // returns depends on that offset.
    Sheet() : acad_(cad::Application::Create())
    {
        doc_ = acad_.Documents().Open(support::built_template());
        ms = doc_.ModelSpace();
        before_ = ms.Count();
    }
    // A failed QVERIFY or QCOMPARE returns early from the test, so closing in the destructor
    // covers those exits as well as exceptions.
    ~Sheet() { acad_.Quit(); }
    // The space is read again on each call, so the result grows as the test draws. It holds only
    // while the template's own entities stay in place at the front; a test that dissolves some of
    // them has to count over the whole space.
    QList<Shot> added() const { return support::shots(ms).mid(before_); }
    cad::Document doc() const { return doc_; }
    cad::Space ms;

private:
    cad::Application acad_;
    cad::Document doc_;
    int before_ = 0;
};

// This is a macro because QCOMPARE and QVERIFY2 return from the function they stand in; inside a
// helper they would leave only the helper and the test would go on. Both arguments are evaluated
// once into locals, and sizes are compared before indexing. A braced list needs its own
// parentheses around it, or its commas would split the argument.
#define COMPARE_SHOTS(actual, expected)                                                         \
    do {                                                                                        \
        const QList<Shot> a_ = (actual), e_ = (expected);                                       \
        QCOMPARE(a_.size(), e_.size());                                                         \
        for (qsizetype i_ = 0; i_ < a_.size(); ++i_)                                            \
            QVERIFY2(support::same(a_[i_], e_[i_]),                                             \
                     qPrintable(QString("#%1: %2, expected %3")                                 \
                                    .arg(i_ + 1)                                                \
                                    .arg(support::describe(a_[i_]), support::describe(e_[i_])))); \
    } while (0)

// Each test draws on a Sheet of its own, so nothing carries over between them. Most compare the
// added entities in order; the failure tests check that an exception comes before the first
// entity, and the last test counts over the whole model space.
class TestDrawingParts : public QObject {
    Q_OBJECT
private slots:
    void shell_heads_and_skirt();
    void zero_heights_still_draw_every_entity();
    void nozzle_data();
    void nozzle();
    void nozzle_with_unknown_direction_draws_nothing();
    void nozzle_without_flange_row_draws_nothing();
    void bottom_pipe_and_anchor_bolts();
    void bottom_pipe_wider_than_column_fails_first();
    void centre_lines_and_dimensions();
    void every_frame_and_kvr_reference_is_dissolved();
};

void TestDrawingParts::shell_heads_and_skirt()
{
    Sheet s;
    // The shell's top edge is at y = 0 and the height runs downwards, so 10000 ends at y = -10000.
    condition::draw_cylinder(s.ms, 500, 10000);
    // The head call draws both heads, six entities in all. An ellipse shot holds centre, major
    // axis vector, axis ratio, then start and end angle; the ratio 0.5 makes each head 250 deep
    // beyond its 25 straight part.
    condition::draw_head(s.ms, 500, 25, 10000);
    // The skirt starts at the shell's lower edge, -10000, not at the end of the head's straight
    // part, and reaches -10000 - 3000 = -13000.
    condition::draw_skirt(s.ms, 500, 10000, 3000);
    COMPARE_SHOTS(s.added(), (QList<Shot>{
        L(-500, 0, 500, 0), L(-500, 0, -500, -10000), L(500, 0, 500, -10000),
        L(-500, -10000, 500, -10000),
        L(-500, 0, -500, 25), L(500, 0, 500, 25),
        // Upper half from (R, h1) over the apex (0, 275); lower half from π to 2π.
        Shot{"ELLIPSE", kOutline, {0, 25, 500, 0, 0.5, 0, pi}, ""},
        L(-500, -10000, -500, -10025), L(500, -10000, 500, -10025),
        Shot{"ELLIPSE", kOutline, {0, -10025, 500, 0, 0.5, pi, 0}, ""},
        L(-500, -10000, -500, -13000), L(500, -10000, 500, -13000),
        L(500, -13000, -500, -13000)}));
}

// A height of 0 gives lines of no length instead of leaving them out, so the count stays at 6 + 3
// = 9 and positions do not shift. Index 0 is the upper head's first side line, index 8 the skirt's
// base line.
void TestDrawingParts::zero_heights_still_draw_every_entity()
{
    Sheet s;
    condition::draw_head(s.ms, 500, 0, 10000);
    condition::draw_skirt(s.ms, 500, 10000, 0);
    const QList<Shot> got = s.added();
    QCOMPARE(got.size(), 9);
    QVERIFY(support::same(got[0], L(-500, 0, -500, 0)));
    QVERIFY(support::same(got[8], L(500, -10000, -500, -10000)));
}

// For the base point (500, -200), the pipe's edges lie at -200 ± 57 and its bore at -200 ± 51. The
// flange's outer face is 150 out, at 650, its back face 18 less, at 632, and its rim at -200 ±
// 105. The label stands 300 from the base point.
void TestDrawingParts::nozzle_data()
{
    QTest::addColumn<double>("dn");
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QList<Shot>>("expected");

    // DO 114, wall 6 (bore 102), DN 100: flange 210 across, 18 thick, stub 132.
    QTest::newRow("right") << 100.0 << "right" << QList<Shot>{
        L(500, -143, 632, -143), L(500, -257, 632, -257), L(500, -149, 632, -149),
        L(500, -251, 632, -251), L(632, -95, 632, -305), L(650, -95, 650, -305),
        L(632, -95, 650, -95), L(632, -305, 650, -305), T(800, -200, "N3")};
    // This mirrors the first case about x = 500: the flange lies between 500 - 132 = 368 and 500 -
    // 150 = 350, and the label at 500 - 300 = 200.
    QTest::newRow("left") << 100.0 << "left" << QList<Shot>{
        L(500, -143, 368, -143), L(500, -257, 368, -257), L(500, -149, 368, -149),
        L(500, -251, 368, -251), L(368, -95, 368, -305), L(350, -95, 350, -305),
        L(368, -95, 350, -95), L(368, -305, 350, -305), T(200, -200, "N3")};
    // Here the distances run along y: back face at -200 + 132 = -68, outer face at -50, label at
    // -200 + 300 = 100. The label also moves 50 sideways, to x = 550.
    QTest::newRow("up") << 100.0 << "up" << QList<Shot>{
        L(443, -200, 443, -68), L(557, -200, 557, -68), L(449, -200, 449, -68),
        L(551, -200, 551, -68), L(605, -68, 395, -68), L(605, -50, 395, -50),
        L(605, -68, 605, -50), L(395, -68, 395, -50), T(550, 100, "N3")};
    // DN 1000: flange 1175 across and 42 thick; the outer face still stands at 150.
    QTest::newRow("DN 1000") << 1000.0 << "right" << QList<Shot>{
        L(500, -143, 608, -143), L(500, -257, 608, -257), L(500, -149, 608, -149),
        L(500, -251, 608, -251), L(608, 387.5, 608, -787.5), L(650, 387.5, 650, -787.5),
        L(608, 387.5, 650, 387.5), L(608, -787.5, 650, -787.5), T(800, -200, "N3")};
}

void TestDrawingParts::nozzle()
{
    QFETCH(double, dn);
    QFETCH(QString, direction);
    QFETCH(QList<Shot>, expected);
    Sheet s;
    // A z other than 0 in the base point changes nothing.
    condition::draw_tube_fl(s.ms, 114, 6, dn, {500, -200, 7}, direction, "N3");
    COMPARE_SHOTS(s.added(), expected);
}

// The direction is matched exactly, case included. An unknown one returns without drawing and
// without an exception, unlike a missing flange size.
void TestDrawingParts::nozzle_with_unknown_direction_draws_nothing()
{
    Sheet s;
    for (const char* d : {"Right", "", "down"})
        condition::draw_tube_fl(s.ms, 114, 6, 100, {0, 0, 0}, d, "N3");
    QCOMPARE(s.added().size(), 0);
    // The flange is looked up before the direction is read.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range,
                             condition::draw_tube_fl(s.ms, 114, 6, 1200, {0, 0, 0}, "Right", "N3"));
}

// DN 1200 has no flange row, and the look-up must fail before the first line is added, so that no
// half nozzle is left in the drawing.
void TestDrawingParts::nozzle_without_flange_row_draws_nothing()
{
    Sheet s;
    QVERIFY_THROWS_EXCEPTION(std::out_of_range,
                             condition::draw_tube_fl(s.ms, 1219, 12, 1200, {0, 0, 0}, "right", "N1"));
    QCOMPARE(s.added().size(), 0);
    // The integer 25 and the double 25.0 find the same row (L1 passes the integer).
    condition::draw_tube_fl(s.ms, 34, 4, 25, {0, 0, 0}, "right", "L1");
    // Index 4 is the flange's back face. It lies at 150 - 14 = 136 and spans 100, which shows that
    // the row for 25 was found.
    QVERIFY(support::same(s.added().at(4), L(136, 50, 136, -50)));
}

void TestDrawingParts::bottom_pipe_and_anchor_bolts()
{
    Sheet s;
    // The pipe starts on the lower head's curve: at x = 140 the ellipse is 250 * sqrt(1 - 0.28²) =
    // 240 deep, giving y = -(10025 + 240) = -10265. It drops 250, then turns on a centre line
    // radius of 250, so the arcs have radii 250 - 140 = 110 and 250 + 140 = 390.
    condition::draw_bottom_circ_pipe(280, s.ms, 500, 10000, 25);
    // The bolt seats rise 300 from the skirt's base, from -13000 to -12700. They stick out 80 at
    // the top and 50 at the base, and the left one mirrors the right.
    condition::draw_anchor_bolt(s.ms, 500, 10000, 3000);
    COMPARE_SHOTS(s.added(), (QList<Shot>{
        L(-140, -10265, -140, -10515), L(140, -10265, 140, -10515),
        A(250, -10515, 110, pi, 1.5 * pi), A(250, -10515, 390, pi, 1.5 * pi),
        L(250, -10625, 500, -10625), L(250, -10905, 500, -10905),
        L(500, -12700, 580, -12700), L(500, -13000, 550, -13000), L(580, -12700, 550, -13000),
        L(-500, -12700, -580, -12700), L(-500, -13000, -550, -13000),
        L(-580, -12700, -550, -13000)}));
}

// 1001 is just over the column's diameter of 1000. Half of it, 500.5, lies outside the head's
// curve, so there is no starting height for the pipe, and the error must come before anything is
// drawn.
void TestDrawingParts::bottom_pipe_wider_than_column_fails_first()
{
    Sheet s;
    QVERIFY_THROWS_EXCEPTION(std::domain_error,
                             condition::draw_bottom_circ_pipe(1001, s.ms, 500, 10000, 25));
    QCOMPARE(s.added().size(), 0);
}

void TestDrawingParts::centre_lines_and_dimensions()
{
    Sheet s;
    condition::draw_centerline(s.ms, {300, -50, 0}, {-300, -50, 0});
    condition::draw_annotation(s.ms, {-225, -50, 0}, {225, -50, 0}, {0, -50, 0});
    // The angle goes over unconverted: 90 is 90 radians.
    condition::draw_dimrotatedannotation(s.ms, {0, 0, 0}, {0, 700, 0}, {-400, 0, 0}, 90);
    const QList<Shot> got = s.added();
    QCOMPARE(got.size(), 3);
    QVERIFY(support::same(got[0], L(300, -50, -300, -50, QStringLiteral("中心线"))));
    // Only kind and layer are compared for the two dimensions; the rotation is checked separately
    // below.
    QCOMPARE(got[1].kind, QStringLiteral("DIMALIGNED"));
    QCOMPARE(got[1].layer, QStringLiteral("标注"));
    QCOMPARE(got[2].kind, QStringLiteral("DIMROTATED"));
    QCOMPARE(got[2].layer, QStringLiteral("标注"));
    // Item counts from 0, so the newest entity is at Count() - 1 and the first of the three drawn
    // here at Count() - 3.
    const cad::Entity rotated = s.ms.Item(s.ms.Count() - 1);
    QCOMPARE(rotated.Rotation(), 90.0);
    const cad::Entity line = s.ms.Item(s.ms.Count() - 3);
    QCOMPARE(line.Color(), 256); // by layer: nothing of its own
}

void TestDrawingParts::every_frame_and_kvr_reference_is_dissolved()
{
    Sheet s;
    // For a block reference the shot's text is the block's name, so a name narrows the count to
    // one block. The space is read again on each call, which makes counts before and after the
    // call comparable.
    auto count = [&](const QString& kind, const QString& name = {}) {
        int n = 0;
        for (const Shot& e : support::shots(s.ms))
            n += e.kind == kind && (name.isEmpty() || e.text == name);
        return n;
    };
    // The template must already hold a "kvr" of its own; with the one inserted next, the call has
    // to handle several references, not just one.
    const int kvr = count("INSERT", "kvr");
    QVERIFY(kvr >= 1);
    s.ms.InsertBlock({5000, 0, 0}, "kvr", 1, 1, 1, 0);
    s.ms.InsertBlock({0, -5000, 0}, "c2", 1, 1, 1, 0);
    // Taken after the inserts but before the call: texts still inside a block reference are not
    // entities of model space, so dissolving the references must raise this number.
    const int texts = count("MTEXT") + count("TEXT");
    condition::set_tukuang_rep(40, 20000, 3000, 700, s.ms, s.doc(), "A2", 23700, {"3"}, 57, 3.5, 50, 57, 3.5, 50, 57, 3.5, 50, 57,
                               3.5, 50, 57, 3.5, 50, 1000);
    QCOMPARE(count("INSERT", "c2"), 0);
    QCOMPARE(count("INSERT", "kvr"), 0);
    // Both frames and every "kvr" left their texts in model space.
    QVERIFY(count("MTEXT") + count("TEXT") > texts);
    // The scale argument 40 must appear as the exact text "1:40" twice, once for each of the two
    // frames, so filling in only one of them fails here.
    int scale_texts = 0;
    for (const Shot& e : support::shots(s.ms))
        scale_texts += e.text == "1:40";
    QCOMPARE(scale_texts, 2);
}

QTEST_GUILESS_MAIN(TestDrawingParts)
#include "test_drawing_parts.moc"
