/*
 * Pins down the plate-by-plate distillation model to the third decimal and to the wording of its
 * report. The constructor keeps the inputs unrounded and works out where the two operating lines
 * meet. cal() then steps down from xd, taking y from a line and x from the equilibrium curve, each
 * rounded before the next step uses it. It adds one point and one text per plate, so points,
 * report and stage counts have to agree. The later slots cover the edges: plates that land exactly
 * on xe or xw, a run that stalls, and zero divisors.
 */
#include <QRegularExpression>
#include <QtTest>
#include <cmath>
#include <limits>

#include "stages/column_model.h"

using stages::CalSolution;
using Values = QList<double>;
// Lets a QtTest data column hold a list of doubles. It has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Values)

namespace {

CalSolution make(const Values& v)
{
    // Reads indexes 0 to 7 without checking the length, so the list needs eight values in the
    // order given for kWorked.
    return CalSolution(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
}

// xf, xd, xw, alpha, distill k, distill b, strip k, strip b
const Values kWorked = {0.5, 0.95, 0.05, 2.5, 0.7, 0.285, 1.3, -0.015};

// The report cut into one text per plate; each begins with "\n第".
QStringList plate_texts(const QString& report)
{
    // The lookahead consumes nothing, so the newline and 第 stay at the head of their plate. The
    // closing count line begins with 故 and therefore stays in the last plate's text.
    static const QRegularExpression start(QStringLiteral("(?=\n第)"));
    // Skipping empty parts means that an empty report gives an empty list; otherwise the index is
    // the plate number minus 1.
    QStringList parts = report.split(start, Qt::SkipEmptyParts);
    return parts;
}

// Stricter than QCOMPARE, which allows doubles a small tolerance: here the values and the sign of
// a zero must match. NaN is unequal to itself under ==, so it is handled first and counts as equal
// to NaN.
bool same_double(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

} // namespace

class ColumnModelTest : public QObject {
    Q_OBJECT
private slots:
    void rounding_data();
    void rounding();
    void construction_keeps_inputs();
    void intersection_data();
    void intersection();
    void equal_slopes_give_no_object();
    void operations_data();
    void operations();
    void division_by_zero_in_equilibrium_data();
    void division_by_zero_in_equilibrium();
    void subscripts_data();
    void subscripts();
    void worked_example();
    void stepping_cases_data();
    void stepping_cases();
    void plate_reaching_xe_exactly_is_not_the_feed_plate();
    void plate_reaching_xw_exactly_is_followed_by_another();
    void first_plate_below_xe_has_no_feed_remark();
    void stripping_intercept_sign_data();
    void stripping_intercept_sign();
    void stall_hits_the_plate_limit();
    void failure_at_plate_one_leaves_nothing();
};

void ColumnModelTest::rounding_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");
    // These four values are exact in binary and so are true ties: 62.5 thousandths go to the even
    // 62, while 187.5 go to the even 188.
    QTest::newRow("exact half 0.0625 to even") << 0.0625 << 0.062;
    QTest::newRow("exact half 0.1875 to even") << 0.1875 << 0.188;
    QTest::newRow("exact half 0.3125 to even") << 0.3125 << 0.312;
    QTest::newRow("exact half 0.5625 to even") << 0.5625 << 0.562;
    // From here the stored double decides, not the decimal as typed. 0.4445 is held slightly above
    // the half and gives 0.445, where a tie on the decimal would go to the even 0.444.
    QTest::newRow("0.2345 lies below the half") << 0.2345 << 0.234;
    QTest::newRow("0.4445 lies above the half") << 0.4445 << 0.445;
    QTest::newRow("0.6665 lies below the half") << 0.6665 << 0.666;
    QTest::newRow("1.0005 lies below the half") << 1.0005 << 1.0;
    // The result is a zero that keeps its minus, which same_double() tells apart from 0.0.
    QTest::newRow("small negative keeps its sign") << -0.0001 << -0.0;
    QTest::newRow("negative value") << -0.0153 << -0.015;
    QTest::newRow("infinity unchanged") << std::numeric_limits<double>::infinity()
                                        << std::numeric_limits<double>::infinity();
    QTest::newRow("nan unchanged") << std::numeric_limits<double>::quiet_NaN()
                                   << std::numeric_limits<double>::quiet_NaN();
}

void ColumnModelTest::rounding()
{
    QFETCH(double, value);
    QFETCH(double, expected);
    const double got = stages::round3(value);
    QVERIFY2(same_double(got, expected), qPrintable(QString::number(got, 'g', 17)));
}

void ColumnModelTest::construction_keeps_inputs()
{
    // Inputs with four decimals show that nothing is rounded on entry: 0.0512 must not turn into
    // 0.051.
    const CalSolution s(0.45, 0.9995, 0.0512, 2.47, 0.75, 0.2375, 1.25, -0.0125);
    QCOMPARE(s.xf, 0.45);
    QCOMPARE(s.xd, 0.9995);
    QCOMPARE(s.xw, 0.0512);
    QCOMPARE(s.alpha, 2.47);
    QCOMPARE(s.distill_k, 0.75);
    QCOMPARE(s.distill_b, 0.2375);
    QCOMPARE(s.strip_k, 1.25);
    QCOMPARE(s.strip_b, -0.0125);
    // Stage counts, points and report stay empty until cal() runs.
    QCOMPARE(s.distill_stages, 0);
    QCOMPARE(s.strip_stages, 0);
    QVERIFY(s.theoretical_steps.empty());
    QVERIFY(s.cal_text.isEmpty());
}

void ColumnModelTest::intersection_data()
{
    QTest::addColumn<Values>("lines"); // distill k, distill b, strip k, strip b
    QTest::addColumn<double>("xe");
    QTest::addColumn<double>("ye");
    // On paper 0.75 × 0.5 + 0.2375 is 0.6125, a tie that would go to 0.612. The sum in doubles
    // lies just above it, hence 0.613.
    QTest::newRow("double sum just above 0.6125") << Values{0.75, 0.2375, 1.25, -0.0125} << 0.5
                                                  << 0.613;
    // 0.2 / 0.7 rounds to 0.286, and 0.6 × 0.286 + 0.19 = 0.3616 gives 0.362. The unrounded x
    // would give 0.3614 and so 0.361.
    QTest::newRow("ye from the rounded xe") << Values{0.6, 0.19, 1.3, -0.01} << 0.286 << 0.362;
    QTest::newRow("worked example") << Values{0.7, 0.285, 1.3, -0.015} << 0.5 << 0.635;
}

void ColumnModelTest::intersection()
{
    QFETCH(Values, lines);
    QFETCH(double, xe);
    QFETCH(double, ye);
    const CalSolution s(0.5, 0.95, 0.05, 2.5, lines[0], lines[1], lines[2], lines[3]);
    QCOMPARE(s.xe, xe);
    QCOMPARE(s.ye, ye);
    // Calling the method afterwards must give the same pair that the constructor stored.
    const auto [x, y] = s.cal_intersection();
    QCOMPARE(x, xe);
    QCOMPARE(y, ye);
}

void ColumnModelTest::equal_slopes_give_no_object()
{
    // The constructor already computes the meeting point, so equal slopes throw there and no
    // object comes into being.
    QVERIFY_THROWS_EXCEPTION(stages::DivisionByZero,
                             CalSolution(0.5, 0.95, 0.05, 2.5, 0.5, 0.3, 0.5, -0.01));
    // Zero of either sign divides by zero, whatever the dividend.
    QVERIFY_THROWS_EXCEPTION(stages::DivisionByZero,
                             stages::operating_lines_intersection(-0.0, 0.0, 0.0, 0.0));
}

void ColumnModelTest::operations_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<Values>("model"); // alpha, distill k, distill b, strip k, strip b
    QTest::addColumn<double>("argument");
    QTest::addColumn<double>("expected");
    const Values line = {2.5, 0.75, 0.2375, 1.25, -0.0125};
    QTest::newRow("rectifying sum just above 0.9125") << "distill" << line << 0.9 << 0.913;
    QTest::newRow("rectifying at 0.95") << "distill" << line << 0.95 << 0.95;
    // The stripping slope of 1 serves only to differ from the flat line's 0, since equal slopes
    // would throw in the constructor.
    QTest::newRow("flat line at an exact half") << "distill" << Values{2.5, 0, 0.0625, 1, 0} << 0.7
                                                << 0.062;
    QTest::newRow("flat line at 0.2345") << "distill" << Values{2.5, 0, 0.2345, 1, 0} << 0.3
                                         << 0.234;
    // 1.25 × 0.0099 - 0.0125 = -0.000125, which rounds to zero and keeps its minus.
    QTest::newRow("stripping gives negative zero") << "strip" << line << 0.0099 << -0.0;
    // The inverse curve is x = y / (alpha - (alpha - 1)y), here 0.9 / (2.5 - 1.35) = 0.7826.
    QTest::newRow("equilibrium x at 0.9") << "x" << line << 0.9 << 0.783;
    QTest::newRow("equilibrium x at 1") << "x" << line << 1.0 << 1.0;
    // The curve is y = alpha x / (1 + (alpha - 1)x), here 1.25 / 1.75 = 0.714.
    QTest::newRow("equilibrium y at 0.5") << "y" << line << 0.5 << 0.714;
    QTest::newRow("equilibrium y at 0") << "y" << line << 0.0 << 0.0;
    QTest::newRow("equilibrium y at 1") << "y" << line << 1.0 << 1.0;
    // With alpha 1 the divisor is 1, so x is simply y rounded.
    QTest::newRow("alpha 1 is the diagonal") << "x" << Values{1, 0.75, 0.2375, 1.25, -0.0125}
                                             << 0.4567 << 0.457;
    // A NaN alpha is not treated as a zero divisor; it comes out as NaN in both directions.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("nan alpha, x") << "x" << Values{nan, 0.75, 0.2375, 1.25, -0.0125} << 0.5 << nan;
    QTest::newRow("nan alpha, y") << "y" << Values{nan, 0.75, 0.2375, 1.25, -0.0125} << 0.5 << nan;
}

void ColumnModelTest::operations()
{
    QFETCH(QString, operation);
    QFETCH(Values, model);
    QFETCH(double, argument);
    QFETCH(double, expected);
    const CalSolution s(0.5, 0.95, 0.05, model[0], model[1], model[2], model[3], model[4]);
    double got = 0;
    // A name other than the three tested ends in the last branch, so a misspelt row would run the
    // y calculation without notice.
    if (operation == "distill")
        got = s.cal_y_from_distill_eq(argument);
    else if (operation == "strip")
        got = s.cal_y_from_strip_eq(argument);
    else if (operation == "x")
        got = s.cal_x_from_phase_equilibrium_curve(argument);
    else
        got = s.cal_y_from_phase_equilibrium_curve(argument);
    QVERIFY2(same_double(got, expected), qPrintable(QString::number(got, 'g', 17)));
}

void ColumnModelTest::division_by_zero_in_equilibrium_data()
{
    QTest::addColumn<double>("alpha");
    QTest::addColumn<bool>("inverse");
    QTest::addColumn<double>("argument");
    // The divisor is 2 - (2 - 1) × 2 = 0.
    QTest::newRow("x at y = alpha / (alpha - 1)") << 2.0 << true << 2.0;
    // The divisor is 1 + (-1 - 1) × 0.5 = 0.
    QTest::newRow("y where 1 + (alpha - 1) x is zero") << -1.0 << false << 0.5;
    // Dividend and divisor are both 0 here, and the method still throws instead of returning NaN.
    QTest::newRow("alpha 0 at y 0") << 0.0 << true << 0.0;
}

void ColumnModelTest::division_by_zero_in_equilibrium()
{
    QFETCH(double, alpha);
    QFETCH(bool, inverse);
    QFETCH(double, argument);
    // Built outside the macro, so the constructor has to accept these alphas; the throw must come
    // from the curve method.
    const CalSolution s(0.5, 0.95, 0.05, alpha, 0.7, 0.285, 1.3, -0.015);
    if (inverse)
        QVERIFY_THROWS_EXCEPTION(stages::DivisionByZero, s.cal_x_from_phase_equilibrium_curve(argument));
    else
        QVERIFY_THROWS_EXCEPTION(stages::DivisionByZero, s.cal_y_from_phase_equilibrium_curve(argument));
}

void ColumnModelTest::subscripts_data()
{
    QTest::addColumn<int>("i");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "₀";
    QTest::newRow("9") << 9 << "₉";
    // Each digit gets its own subscript character, so two-digit plates need two.
    QTest::newRow("10") << 10 << "₁₀";
    QTest::newRow("18") << 18 << "₁₈";
    // 61 is the highest plate number a run writes, as stall_hits_the_plate_limit() shows.
    QTest::newRow("61, the last") << 61 << "₆₁";
}

void ColumnModelTest::subscripts()
{
    QFETCH(int, i);
    QFETCH(QString, text);
    QCOMPARE(stages::plate_subscript(i), text);
}

void ColumnModelTest::worked_example()
{
    CalSolution s = make(kWorked);
    QCOMPARE(s.xe, 0.5);
    // Ten plates are recorded but nine are returned: plate 10, which falls below xw, stands for
    // the reboiler and is not counted.
    QCOMPARE(s.cal(), 9);
    // Plates 1 to 4 lie above xe 0.5. Plates 5 to 9, beginning with the feed plate, make up the
    // five stripping stages.
    QCOMPARE(s.distill_stages, 4);
    QCOMPARE(s.strip_stages, 5);

    // Each pair is (x, y). Plate 1 gives x = 0.95 / (2.5 - 1.5 × 0.95) = 0.884, and plate 2 starts
    // from that rounded value: 0.7 × 0.884 + 0.285 = 0.904.
    const std::vector<std::pair<double, double>> points = {
        {0.884, 0.95},  {0.79, 0.904},  {0.674, 0.838}, {0.555, 0.757}, {0.452, 0.673},
        {0.349, 0.573}, {0.238, 0.439}, {0.143, 0.294}, {0.076, 0.171}, {0.035, 0.084}};
    QCOMPARE(s.theoretical_steps, points);

    const QStringList plates = plate_texts(s.cal_text);
    QCOMPARE(plates.size(), 10);
    QCOMPARE(plates[0], QStringLiteral("\n第1块板，y₁=xd=0.95;代入相平衡方程求x₁:0.95=2.5x₁/"
                                       "(1+(2.5-1)x₁)⇒x₁=0.884。\n"));
    QCOMPARE(plates[1], QStringLiteral("\n第2块板，带入精馏线，y₂=0.7x₁+0.285=0.7×0.884+0.285=0.904;"
                                       "代入相平衡方程求x₂:0.904=2.5x₂/(1+(2.5-1)x₂)⇒x₂=0.79。\n"));
    // The feed plate still takes its y from the rectifying line. The switch to the stripping line
    // comes one plate later, once x has fallen below xe.
    QCOMPARE(plates[4], QStringLiteral("\n第5块板，带入精馏线，y₅=0.7x₄+0.285=0.7×0.555+0.285=0.673;"
                                       "代入相平衡方程求x₅:0.673=2.5x₅/(1+(2.5-1)x₅)⇒x₅=0.452<0.5"
                                       "(操作线交点x坐标)，该板为进料板。\n"));
    QCOMPARE(plates[5], QStringLiteral("\n第6块板，带入提馏线，y₆=1.3x₅-0.015=1.3×0.452-0.015=0.573;"
                                       "代入相平衡方程求x₆:0.573=2.5x₆/(1+(2.5-1)x₆)⇒x₆=0.349。\n"));
    QCOMPARE(plates[9], QStringLiteral("\n第10块板，带入提馏线，y₁₀=1.3x₉-0.015=1.3×0.076-0.015=0.084;"
                                       "代入相平衡方程求x₁₀:0.084=2.5x₁₀/(1+(2.5-1)x₁₀)⇒x₁₀=0.035"
                                       "<=0.05。\n\n故理论板数为9块（不包括再沸器）。\n"));
    QCOMPARE(s.cal_text.count(QStringLiteral("进料板")), 1);
    QCOMPARE(s.cal_text.count(QStringLiteral("故理论板数为")), 1);
}

void ColumnModelTest::stepping_cases_data()
{
    QTest::addColumn<Values>("inputs");
    QTest::addColumn<int>("returned");
    QTest::addColumn<int>("distill");
    QTest::addColumn<int>("strip");
    QTest::addColumn<int>("plates");
    QTest::addColumn<bool>("count_line");
    QTest::newRow("worked example") << kWorked << 9 << 4 << 5 << 10 << true;
    // The lines meet at 0.286 / 0.32 = 0.894, above plate 1's x of 0.884, so no rectifying stage
    // is counted.
    QTest::newRow("plate 1 below xe") << Values{0.5, 0.95, 0.05, 2.5, 0.7, 0.285, 1.02, -0.001}
                                      << 6 << 0 << 6 << 7 << true;
    QTest::newRow("plate reaching xe exactly")
        << Values{0.5, 0.95, 0.05, 2.0, 0.6, 0.38, 1.0749, -0.0037} << 11 << 3 << 8 << 12 << true;
    QTest::newRow("plate reaching xw exactly")
        << Values{0.5, 0.95, 0.06, 2.6, 0.75, 0.2375, 1.2557, -0.0153} << 8 << 3 << 5 << 9 << true;
    // xe is 1.485 / 3.3 = 0.45. Plate 5 at x 0.452 is still above it, and plate 6 drops to 0.376,
    // below both xe and xw 0.4. The run ends on the feed plate with five rectifying stages, no
    // stripping stage and no count line.
    QTest::newRow("feed plate already below xw")
        << Values{0.5, 0.95, 0.4, 2.5, 0.7, 0.285, 4, -1.2} << 5 << 5 << 0 << 6 << false;
}

void ColumnModelTest::stepping_cases()
{
    QFETCH(Values, inputs);
    QFETCH(int, returned);
    QFETCH(int, distill);
    QFETCH(int, strip);
    QFETCH(int, plates);
    QFETCH(bool, count_line);
    CalSolution s = make(inputs);
    QCOMPARE(s.cal(), returned);
    QCOMPARE(s.distill_stages, distill);
    QCOMPARE(s.strip_stages, strip);
    QCOMPARE(int(s.theoretical_steps.size()), plates);
    QCOMPARE(plate_texts(s.cal_text).size(), plates);
    QCOMPARE(s.cal_text.count(QStringLiteral("故理论板数为")), count_line ? 1 : 0);
    if (count_line)
        QVERIFY(s.cal_text.endsWith(QStringLiteral("故理论板数为%1块（不包括再沸器）。\n").arg(returned)));
    // The feed plate is the first plate below xe and carries the remark, unless it is plate 1.
    const QString feed = plate_texts(s.cal_text).value(distill);
    // Index distill is the plate after the last rectifying stage: with 4 stages in the worked
    // example it is plate 5.
    QCOMPARE(feed.contains(QStringLiteral("该板为进料板")), distill > 0);
}

void ColumnModelTest::plate_reaching_xe_exactly_is_not_the_feed_plate()
{
    CalSolution s = make({0.5, 0.95, 0.05, 2.0, 0.6, 0.38, 1.0749, -0.0037});
    QCOMPARE(s.xe, 0.808);
    s.cal();
    // Plate 3 lands on xe itself. Only an x strictly below xe makes a feed plate, so plate 4 uses
    // the rectifying line once more and becomes the feed plate at 0.762.
    QCOMPARE(s.theoretical_steps[2].first, 0.808);
    QCOMPARE(s.theoretical_steps[3].first, 0.762);
    const QStringList plates = plate_texts(s.cal_text);
    QVERIFY(plates[2].endsWith(QStringLiteral("⇒x₃=0.808。\n")));
    QVERIFY(plates[3].startsWith(QStringLiteral("\n第4块板，带入精馏线，y₄=0.6x₃+0.38=0.6×0.808+0.38=")));
    QVERIFY(plates[3].endsWith(QStringLiteral("⇒x₄=0.762<0.808(操作线交点x坐标)，该板为进料板。\n")));
    // alpha 2 is written as a float.
    QVERIFY(plates[0].contains(QStringLiteral("=2.0x₁/(1+(2.0-1)x₁)")));
}

void ColumnModelTest::plate_reaching_xw_exactly_is_followed_by_another()
{
    CalSolution s = make({0.5, 0.95, 0.06, 2.6, 0.75, 0.2375, 1.2557, -0.0153});
    QCOMPARE(s.cal(), 8);
    const QStringList plates = plate_texts(s.cal_text);
    // Plate 8 equals xw and does not end the run; plate 9 at 0.024 does. Plate 8 is therefore
    // still counted, which makes the result 8.
    QCOMPARE(s.theoretical_steps[7].first, 0.06);
    QVERIFY(plates[7].endsWith(QStringLiteral("⇒x₈=0.06。\n")));
    QVERIFY(plates[8].endsWith(QStringLiteral("⇒x₉=0.024<=0.06。\n\n故理论板数为8块（不包括再沸器）。\n")));
}

void ColumnModelTest::first_plate_below_xe_has_no_feed_remark()
{
    CalSolution s = make({0.5, 0.95, 0.05, 2.5, 0.7, 0.285, 1.02, -0.001});
    QCOMPARE(s.xe, 0.894);
    s.cal();
    const QStringList plates = plate_texts(s.cal_text);
    // Its x of 0.884 is already below xe 0.894, yet plate 1 keeps the plain wording, and plate 2
    // goes straight to the stripping line.
    QCOMPARE(plates[0], QStringLiteral("\n第1块板，y₁=xd=0.95;代入相平衡方程求x₁:0.95=2.5x₁/"
                                       "(1+(2.5-1)x₁)⇒x₁=0.884。\n"));
    QVERIFY(plates[1].startsWith(QStringLiteral("\n第2块板，带入提馏线，y₂=1.02x₁-0.001=1.02×0.884-0.001=")));
    QVERIFY(!s.cal_text.contains(QStringLiteral("进料板")));
}

void ColumnModelTest::stripping_intercept_sign_data()
{
    QTest::addColumn<double>("strip_k");
    QTest::addColumn<double>("strip_b");
    QTest::addColumn<QString>("line");
    // Slopes chosen so the lines meet inside xw..xd and the run completes.
    QTest::newRow("zero intercept takes the plus form") << 1.27 << 0.0 << "=1.27x₅+0.0=1.27×";
    QTest::newRow("negative intercept carries its minus") << 1.3 << -0.015 << "=1.3x₅-0.015=1.3×";
    QTest::newRow("positive intercept") << 1.23 << 0.02 << "=1.23x₅+0.02=1.23×";
}

void ColumnModelTest::stripping_intercept_sign()
{
    QFETCH(double, strip_k);
    QFETCH(double, strip_b);
    QFETCH(QString, line);
    // In each row the lines meet at x 0.5, for instance 0.285 / 0.57 in the first. Plate 5 is
    // therefore the feed plate and plate 6 the first one that writes out the stripping line.
    CalSolution s(0.5, 0.95, 0.05, 2.5, 0.7, 0.285, strip_k, strip_b);
    try {
        s.cal();
    } catch (const stages::PlateLimitExceeded&) {
        // Only the text of plate 6 matters here.
    }
    const QStringList plates = plate_texts(s.cal_text);
    // Guards the read of plates[5], which is plate 6.
    QVERIFY(plates.size() > 5);
    QVERIFY2(plates[5].startsWith(QStringLiteral("\n第6块板，带入提馏线，y₆") + line), qPrintable(plates[5]));
    // The rectifying part writes "+" whatever the sign.
    CalSolution neg(0.5, 0.95, 0.05, 2.5, 0.7, -0.01, 1.3, -0.015);
    try {
        // These lines meet near x 0.008, far below xw 0.05, so the way the run ends is left open.
        // Plate 2 is on the rectifying line whatever follows, and its text outlives a throw.
        neg.cal();
    } catch (const std::exception&) {
    }
    // value(1) gives an empty text if plate 2 is absent, so the test fails instead of reading out
    // of range.
    QVERIFY(plate_texts(neg.cal_text).value(1).contains(QStringLiteral("=0.7x₁+-0.01=0.7×")));
}

void ColumnModelTest::stall_hits_the_plate_limit()
{
    CalSolution s = make({0.5, 0.95, 0.01, 2.5, 0.7, 0.285, 1.3, 0.02});
    QCOMPARE(s.xe, 0.442);
    // At x 0.018 the stripping line gives 1.3 × 0.018 + 0.02, rounded to 0.043, and the curve
    // turns that back into 0.018. The rounded values repeat above xw 0.01, so only the plate limit
    // can end the run.
    QVERIFY_THROWS_EXCEPTION(stages::PlateLimitExceeded, s.cal());
    QCOMPARE(int(s.theoretical_steps.size()), 61);
    QCOMPARE(plate_texts(s.cal_text).size(), 61);
    // Five plates lie above xe 0.442, and that count survives the throw. The stripping count is
    // still 0 although 56 further plates were recorded.
    QCOMPARE(s.distill_stages, 5);
    QCOMPARE(s.strip_stages, 0);
    QCOMPARE(s.theoretical_steps[17].first, 0.018);
    QCOMPARE(s.theoretical_steps[60].first, 0.018);
    QVERIFY(plate_texts(s.cal_text).last().startsWith(QStringLiteral("\n第61块板，带入提馏线，y₆₁=")));
    QVERIFY(!s.cal_text.contains(QStringLiteral("第62块板")));
}

void ColumnModelTest::failure_at_plate_one_leaves_nothing()
{
    // The rectifying line y = x gives y 2 at xd 2, where alpha 2 inverts with a zero divisor.
    CalSolution s(1.0, 2.0, 0.5, 2.0, 1.0, 0.0, 2.0, -0.8);
    // The throw comes before the plate's point or text is stored, so a plate that fails leaves no
    // partial entry.
    QVERIFY_THROWS_EXCEPTION(stages::DivisionByZero, s.cal());
    QVERIFY(s.cal_text.isEmpty());
    QVERIFY(s.theoretical_steps.empty());
    QCOMPARE(s.distill_stages, 0);
}

// No application object is created, because the model works without one, unlike the tests that
// open windows.
QTEST_APPLESS_MAIN(ColumnModelTest)
#include "test_column_model.moc"
