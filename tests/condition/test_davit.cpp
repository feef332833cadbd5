// The davit at full size: its 110 entities in drawing order, for the rows and radii the standard's
// worked examples use, and the same shape for every row of the table.

#include "support_drawing.h"

#include "cad/cad.h"
#include "condition/davit.h"

#include <QTest>

#include <numbers>

using support::Shot;

namespace {

// The counts further down build their keys from these names, as in "LINE/" plus the layer, so a
// renamed layer shows up there as a count of 0.
const QString kOutline = QStringLiteral("设备轮廓线");
const QString kDashed = QStringLiteral("虚线");
const QString kCentre = QStringLiteral("中心线");
constexpr double pi = std::numbers::pi;

// The numbers go in as start point, then end point. The moving test relies on this layout when it
// picks indices 0 and 2 as the x values.
Shot L(double x1, double y1, double x2, double y2, const QString& layer = kOutline)
{
    return {"LINE", layer, {x1, y1, x2, y2}, ""};
}

// Angles are in radians and run counter-clockwise from a0 to a1, so the order matters: pi to 0 is
// the lower half of a circle, 0 to pi the upper one.
Shot A(double cx, double cy, double r, double a0, double a1, const QString& layer = kOutline)
{
    return {"ARC", layer, {cx, cy, r, a0, a1}, ""};
}

// Numbers 0 to 5 are the two measured points and the text point, 6 is the angle and 7 the value
// shown. The last field holds the dimension style, which is why davit() makes "Standard" active
// before it draws.
Shot Dim(double x1, double y1, double x2, double y2, double tx, double ty, double angle,
         double shown)
{
    return {"DIMROTATED", QStringLiteral("标注"), {x1, y1, x2, y2, tx, ty, angle, shown},
            "Standard"};
}

// The davit of `row` drawn beside a shell of radius R on a fresh document from the template;
// dimensions in the style "Standard", so they show their plain length.
QList<Shot> davit(const condition::DavitRow& row, double R)
{
    cad::Application acad = cad::Application::Create();
    QList<Shot> out;
    try {
        cad::Document doc = acad.Documents().Open(support::built_template());
        doc.setActiveDimStyle(doc.DimStyles().Item(QStringLiteral("Standard")));
        cad::Space ms = doc.ModelSpace();
        // The template's own entities come first in model space. Their count, taken before
        // drawing, is the offset at which the davit's 110 entities start.
        const int before = ms.Count();
        condition::draw_david(doc, ms, R, row);
        // The shots are read while the document is still open. The document and space handles go
        // out of scope with the try block, before Quit on either path.
        out = support::shots(ms).mid(before);
    } catch (...) {
        // Quit must run on a failure too, or the application would stay open for the next data
        // row. The bare throw then passes on the original exception.
        acad.Quit();
        throw;
    }
    acad.Quit();
    return out;
}

// Entity number (1-based, in drawing order) and what it must be.
using Expected = QList<std::pair<int, Shot>>;

} // namespace

// The alias is needed because the comma in std::pair<int, Shot> would split the macro's argument.
// The macro itself has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Expected)

class TestDavit : public QObject {
    Q_OBJECT
private slots:
    void worked_examples_data();
    void worked_examples();
    void every_row_has_the_same_entities_on_the_same_layers();
    void every_row_moves_with_the_shell();
};

// Each row gives the table pair, the shell radius and a selection of numbered entities. Numbers
// left out of a list are not compared, so a change to one of those can pass here.
void TestDavit::worked_examples_data()
{
    QTest::addColumn<int>("W");
    QTest::addColumn<int>("S");
    QTest::addColumn<double>("R");
    QTest::addColumn<Expected>("expected");

    QTest::newRow("first line") << 500 << 900 << 500.0
                                << Expected{{1, L(-500, -110, -520, -110)}};

    // The post's axis lies at x = -(800 + 250) = -1050 and its pipe is 168 across, which puts the
    // edges at -1050 + 84 = -966 and -1050 - 84 = -1134. Entities 14 and 23 start on these two
    // edges.
    QTest::newRow("brackets and lower post") << 500 << 800 << 800.0 << Expected{
        {4, L(-955, -170, -820, -275)},    {7, L(-1205, -135, -1205, -153)},
        {10, L(-955, -120, -1145, -120)},  {14, L(-966, -170, -966, -885)},
        {18, L(-951, -180, -951, -190)},   {23, L(-1134, -885, -1172, -915)},
        {28, L(-1172, -965, -928, -965)},  {30, L(-956, -965, -956, -1035)},
        {33, L(-820, -1010, -820, -1260)}, {36, L(-1200, -1035, -1200, -1053)}};

    // The bend's centre is one bend radius right of the post's axis, -1050 + 740 = -310. Radii 740
    // - 84 = 656 and 740 + 84 = 824 make it meet the post at x = -966 and -1134, and the arm at y
    // = 1375 + 656 = 2031 and 1375 + 824 = 2199.
    QTest::newRow("bottom plate, post, bend and arm") << 500 << 800 << 800.0 << Expected{
        {37, L(-820, -1217, -1050, -1217)}, {38, L(-820, -1235, -1050, -1235)},
        {39, L(-1050, -1217, -1050, -1235)}, {40, L(-1200, -1053, -1200, -1103)},
        {41, L(-1200, -1103, -1050, -1217)}, {42, L(-966, -120, -966, 1375)},
        {43, L(-1134, -120, -1134, 1375)},   {44, L(-1050, 1375, -1050, -1070, kCentre)},
        {45, A(-310, 1375, 656, pi / 2, pi)}, {46, A(-310, 1375, 824, pi / 2, pi)},
        {47, A(-310, 1375, 740, pi / 2, pi, kCentre)},
        {48, L(-310, 2199, -140, 2199)},     {49, L(-310, 2031, -140, 2031)},
        {50, L(-140, 2015, -140, 2310)},     {51, L(-130, 2015, -130, 2310)},
        {52, L(-130, 2015, -140, 2015)},     {53, L(-140, 2310, -130, 2310)}};

    // The U-bolt hangs at the reach, -1050 + 800 = -250. Each dimension measures along its own
    // angle only: 800 at angle 0, although its points also differ in y, and 2115 + 1035 = 3150 at
    // pi / 2.
    QTest::newRow("U-bolt, dimensions and post loop") << 500 << 800 << 800.0 << Expected{
        {54, A(-250, 1981, 55, pi, 0)},      {55, A(-250, 1981, 35, pi, 0)},
        {56, L(-305, 1981, -305, 2031)},     {57, L(-285, 1981, -285, 2031)},
        {58, L(-195, 1981, -195, 2031)},     {59, L(-215, 1981, -215, 2031)},
        {60, L(-305, 2031, -305, 2199, kDashed)}, {61, L(-285, 2031, -285, 2199, kDashed)},
        {62, L(-305, 2199, -305, 2221)},     {63, L(-285, 2199, -285, 2221)},
        {64, L(-305, 2221, -285, 2221)},     {65, L(-195, 2031, -195, 2199, kDashed)},
        {66, L(-215, 2031, -215, 2199, kDashed)}, {67, L(-195, 2199, -195, 2221)},
        {68, L(-215, 2199, -215, 2221)},     {69, L(-195, 2221, -215, 2221)},
        {70, L(-250, 1901, -250, 2221, kCentre)},
        // The reach's text midway, its line OD/2 above the arm's highest part (the end plate,
        // 2310); the height's text halfway up its line.
        {71, Dim(-250, 2115, -1050, 1375, -650, 2394, 0, 800)},
        {72, Dim(-1050, -1035, -250, 2115, -1676, 540, pi / 2, 3150)},
        // The right half: from 1.5π counter-clockwise through 0 to 0.5π.
        {73, A(-921, 1275, 55, 1.5 * pi, 0.5 * pi)}, {74, A(-921, 1275, 35, 1.5 * pi, 0.5 * pi)},
        {75, L(-921, 1330, -966, 1330)},     {76, L(-921, 1310, -966, 1310)},
        {77, L(-921, 1240, -966, 1240)},     {78, L(-921, 1220, -966, 1220)}};

    // The shell radius is 1000 here, so the post's axis moves to -1250 and its edges to -1166 and
    // -1334, where entities 79, 96 and 101 begin. The bent pipe's arcs of 50 and 30 about y = 75
    // end at 125 and 105, the two ends of entity 110.
    QTest::newRow("handle, lugs and bent pipe") << 500 << 800 << 1000.0 << Expected{
        {79, L(-1166, 709, -1096, 709)},     {90, L(-1404, 609, -1404, 571)},
        {91, A(-1375, -175, 10, pi, 0)},     {92, L(-1385, -175, -1385, -153)},
        {94, L(-1385, -135, -1385, -85)},    {96, L(-1334, -85, -1405, -85)},
        {98, L(-1405, -85, -1405, -75)},     {101, L(-1334, 15, -1405, 15)},
        {106, A(-1415, 75, 50, 0, pi / 2)},  {107, A(-1415, 75, 30, 0, pi / 2)},
        {110, L(-1495, 125, -1495, 105)}};
}

void TestDavit::worked_examples()
{
    QFETCH(int, W);
    QFETCH(int, S);
    QFETCH(double, R);
    QFETCH(Expected, expected);
    const QList<Shot> got = davit(condition::david_size_row(W, S), R);
    // This has to come first: a failed QCOMPARE leaves the function, so the indexing below cannot
    // run past a short list.
    QCOMPARE(got.size(), 110);
    for (const auto& [number, shot] : expected)
        QVERIFY2(support::same(got[number - 1], shot),
                 qPrintable(QString("#%1: %2, expected %3")
                                .arg(number)
                                .arg(support::describe(got[number - 1]), support::describe(shot))));
}

// The first table row sets the sequence of kinds and layers, and each later row must repeat it.
// The shell radius stays at 700, so only the table row varies.
void TestDavit::every_row_has_the_same_entities_on_the_same_layers()
{
    QStringList first;
    for (const auto& entry : condition::david_sta_size()) {
        const QList<Shot> got = davit(entry.row, 700);
        QStringList kinds;
        QMap<QString, int> count;
        for (const Shot& s : got) {
            kinds << s.kind + "/" + s.layer;
            ++count[s.kind + "/" + s.layer];
        }
        if (first.isEmpty())
            first = kinds;
        QVERIFY2(kinds == first, qPrintable(entry.key)); // same order for every row
        // The six counts add up to 92 + 9 + 4 + 1 + 2 + 2 = 110, the full size, which leaves no
        // room for an entity of another kind or layer.
        QCOMPARE(count.value("LINE/" + kOutline), 92);
        QCOMPARE(count.value("ARC/" + kOutline), 9);
        QCOMPARE(count.value("LINE/" + kDashed), 4);
        QCOMPARE(count.value("ARC/" + kCentre), 1);
        QCOMPARE(count.value("LINE/" + kCentre), 2);
        QCOMPARE(count.value(QStringLiteral("DIMROTATED/标注")), 2);
        QCOMPARE(got.size(), 110);
        // The two dimensions show the reach and the height of the arm.
        QCOMPARE(got[70].numbers.last(), entry.row.S);
        QCOMPARE(got[71].numbers.last(), entry.row.L);
    }
}

// The davit stands on the negative x side, so a shell 200 larger in radius must shift each x by
// -200 and change nothing else: y values, radii, angles and shown lengths stay as they are.
void TestDavit::every_row_moves_with_the_shell()
{
    for (const auto& entry : condition::david_sta_size()) {
        const QList<Shot> a = davit(entry.row, 800);
        const QList<Shot> b = davit(entry.row, 1000);
        QCOMPARE(a.size(), b.size());
        for (qsizetype i = 0; i < a.size(); ++i) {
            // A copy is shifted and compared with the entity at the same position, which works
            // because the drawing order does not depend on the radius. A new kind of entity with
            // more than one x needs its own case below, since the default shifts index 0 alone.
            Shot moved = a[i];
            // x of each point: lines x1, x2; arcs the centre; dimensions all three points.
            QList<int> xs{0};
            if (moved.kind == "LINE")
                xs = {0, 2};
            else if (moved.kind.startsWith("DIM"))
                xs = {0, 2, 4};
            for (int k : xs)
                moved.numbers[k] -= 200;
            QVERIFY2(support::same(moved, b[i]),
                     qPrintable(entry.key + QString(" #%1: ").arg(i + 1) + support::describe(b[i])));
        }
    }
}

// The main function runs the private slots in order on a core application without a GUI. A slot
// named with "_data" is not a test but fills the rows for its namesake, which then runs once per
// row.
QTEST_GUILESS_MAIN(TestDavit)
#include "test_davit.moc"
