// The arithmetic of the condition diagram that needs no drawing: shell length, manhole plate
// texts, the case of each plate, scale choice, frame placement, title-block texts, flanges.

#include "condition/column_layout.h"
#include "condition/nozzles.h"
#include "condition/title_block.h"

#include <QTest>

#include <cmath>
#include <limits>

using condition::ColumnParameters;
using condition::PlateCase;

namespace {

// Shared by shell_length and plate_cases. SR follows the length of the manhole list, so a
// duplicate entry counts too. The lengths all differ, so a sum that takes a wrong field comes out
// wrong.
ColumnParameters stack(int NP, int N_FEED, QStringList manholes)
{
    // The braces matter: a field that is not set below starts from its default, not from an
    // indeterminate value.
    ColumnParameters p{};
    p.D = 1000, p.HT = 450, p.HD = 1200, p.HW = 1500, p.NP = NP, p.SR = int(manholes.size());
    p.HF = 800, p.N_FEED = N_FEED, p.HR = 650, p.R_RENKONG = 225, p.Ha = 3000, p.H1 = 275;
    p.h1 = 25, p.N_RENKONG = manholes;
    return p;
}

} // namespace

// The plate table carries this enum through the meta-type system in addColumn and QTEST. The macro
// has to stand at global scope, outside the unnamed namespace, and before the type is used there.
Q_DECLARE_METATYPE(PlateCase::Space)

class TestDrawingRules : public QObject {
    Q_OBJECT
private slots:
    void shell_length();
    void plate_number_text_data();
    void plate_number_text();
    void plate_number_text_rejects_data();
    void plate_number_text_rejects();
    void plate_cases_data();
    void plate_cases();
    void scale_factor_data();
    void scale_factor();
    void scale_factor_needs_a_known_sheet();
    void column_on_its_sheet_data();
    void column_on_its_sheet();
    void frame_point_data();
    void frame_point();
    void title_block_texts();
    void title_block_needs_finite_sizes();
    void flanges_data();
    void flanges();
    void flange_without_row();
};

void TestDrawingRules::shell_length()
{
    // 16 normal spacings, the feed spacing, two manhole spacings, top and bottom space.
    const ColumnParameters p = stack(20, 10, {"3", "10", "17"});
    // Twenty plates leave 19 spacings. Plate 10 is both a manhole plate and the feed plate, and
    // its space counts once, as feed: 16 + 1 + 2 = 19. The sum is 7200 + 800 + 1300 + 1200 + 1500
    // = 12000.
    QCOMPARE(condition::cylinder_height(p), 16 * 450.0 + 800 + 2 * 650 + 1200 + 1500);
    // H1 and Ha are added to the shell length, giving 15275; h1 = 25 takes no part. The reference
    // column in scale_factor_data has this same height.
    QCOMPARE(condition::total_height(p), 12000.0 + 275 + 3000);
}

// The parser judges the text alone, not whether such a plate exists: 0 and -2 come back as they
// are, so a returned number still says nothing about its range.
void TestDrawingRules::plate_number_text_data()
{
    QTest::addColumn<QString>("text");
    // The values below carry LL because the type streamed into a row must match the type of its
    // column.
    QTest::addColumn<qlonglong>("value");
    QTest::newRow("plain") << "3" << 3LL;
    QTest::newRow("blanks") << " 10\t" << 10LL;
    QTest::newRow("ideographic blanks") << "\u300017\u3000" << 17LL;
    QTest::newRow("plus") << "+4" << 4LL;
    QTest::newRow("minus") << "-2" << -2LL;
    QTest::newRow("zero") << "0" << 0LL;
    QTest::newRow("full-width digits") << "\uFF11\uFF17" << 17LL;
    QTest::newRow("underscore") << "1_0" << 10LL;
    // The 23 digits do not fit 64 bits. The result stops at the largest value; it neither wraps
    // nor throws.
    QTest::newRow("huge saturates") << "99999999999999999999999" << std::numeric_limits<qlonglong>::max();
}

void TestDrawingRules::plate_number_text()
{
    QFETCH(QString, text);
    QFETCH(qlonglong, value);
    QCOMPARE(condition::parse_plate_number(text), value);
}

void TestDrawingRules::plate_number_text_rejects_data()
{
    QTest::addColumn<QString>("text");
    // An empty entry is what a trailing comma leaves.
    QTest::newRow("empty") << "";
    QTest::newRow("blank") << "  ";
    // This and the next row have whole values, 3 and 10, and are refused all the same: the
    // notation counts, not the value.
    QTest::newRow("decimal point") << "3.0";
    QTest::newRow("exponent") << "1e1";
    // An underscore passes between two digits, as in 1_0 above. These three rows put it at the
    // start, at the end and twice in a row.
    QTest::newRow("leading underscore") << "_1";
    QTest::newRow("trailing underscore") << "1_";
    QTest::newRow("double underscore") << "1__0";
    QTest::newRow("sign and blank") << "- 3";
    QTest::newRow("sign only") << "-";
    QTest::newRow("hex") << "0x10";
}

void TestDrawingRules::plate_number_text_rejects()
{
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, condition::parse_plate_number(text));
    // The bad text stands behind a valid 3, so one unreadable entry must fail the whole list
    // instead of being skipped.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             condition::manhole_plates_minus1({QStringLiteral("3"), text}));
}

// Manhole plate n marks the space between plates n - 1 and n: manhole 3 widens the space of plate
// 2 to 650, while plate 17 itself is back at 450. Odd plates get side 1, even ones -1. In these
// rows dy is 150 for the even plate with normal spacing and 165 for the others.
void TestDrawingRules::plate_cases_data()
{
    QTest::addColumn<QStringList>("manholes");
    QTest::addColumn<int>("plate");
    QTest::addColumn<PlateCase::Space>("space");
    QTest::addColumn<QString>("block");
    QTest::addColumn<int>("side");
    QTest::addColumn<double>("spacing");
    QTest::addColumn<double>("dy");

    const QStringList m{"3", "10", "17"};
    using S = PlateCase::Space;
    QTest::newRow("1 odd normal") << m << 1 << S::Normal << "奇数板" << 1 << 450.0 << 165.0;
    QTest::newRow("2 even manhole") << m << 2 << S::Manhole << "偶数板" << -1 << 650.0 << 165.0;
    QTest::newRow("4 even normal") << m << 4 << S::Normal << "偶数板" << -1 << 450.0 << 150.0;
    // Plate 10 is in the manhole list and is the feed plate, so this space qualifies twice. Feed
    // wins: 800, not 650.
    QTest::newRow("9 odd feed") << m << 9 << S::Feed << "奇数板" << 1 << 800.0 << 165.0;
    QTest::newRow("16 even manhole") << m << 16 << S::Manhole << "偶数板" << -1 << 650.0 << 165.0;
    QTest::newRow("17 odd normal") << m << 17 << S::Normal << "奇数板" << 1 << 450.0 << 165.0;
    // The feed space is the feed space also when the list leaves the feed plate out.
    QTest::newRow("feed not in list") << QStringList{"3"} << 9 << S::Feed << "奇数板" << 1
                                      << 800.0 << 165.0;
    QTest::newRow("odd manhole") << QStringList{"4"} << 3 << S::Manhole << "奇数板" << 1 << 650.0
                                 << 165.0;
    // Plate 1 has no space above it: manhole plate 1 matches plate 0, which does not exist.
    QTest::newRow("manhole plate 1") << QStringList{"1"} << 1 << S::Normal << "奇数板" << 1
                                     << 450.0 << 165.0;
    // Unsorted, with a blank and a repeated 3: plate 2 must still match 3 - 1.
    QTest::newRow("order and duplicates") << QStringList{"17", " 3", "3"} << 2 << S::Manhole
                                          << "偶数板" << -1 << 650.0 << 165.0;
}

void TestDrawingRules::plate_cases()
{
    QFETCH(QStringList, manholes);
    QFETCH(int, plate);
    const ColumnParameters p = stack(20, 10, manholes);
    const PlateCase c = condition::plate_case(plate, p, condition::manhole_plates_minus1(manholes));
    // QTEST looks up the expected value by column name in the current row, so these names must
    // stay equal to those in plate_cases_data.
    QTEST(c.space, "space");
    QTEST(c.block, "block");
    QTEST(c.side, "side");
    QTEST(c.spacing, "spacing");
    QTEST(c.dy, "dy");
}

// A factor fits when height / factor is 0.5 to 0.8 of the sheet length, both ends included. The
// rows agree with lengths of 821 for A1, 580 for A2 and 410 for A3: 5800 / 20 = 290 is half of
// 580. If nothing from 20 to 70 fits, the result is 50, so 50 can be a fit or the fallback.
void TestDrawingRules::scale_factor_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("factor");
    QTest::newRow("A2 ratio exactly 0.5") << "A2" << 5800.0 << 20;
    QTest::newRow("A3 lowest fit") << "A3" << 4100.0 << 20;
    // 4099 / 20 = 204.95 is just under half of 410, and larger factors make the column smaller
    // still.
    QTest::newRow("A3 below every window") << "A3" << 4099.0 << 50;
    QTest::newRow("A3 ratio exactly 0.8 at 70") << "A3" << 22960.0 << 70;
    QTest::newRow("A3 above every window") << "A3" << 22961.0 << 50;
    // 20000 / 30 = 666.7 exceeds 0.8 * 821 = 656.8; 20000 / 40 = 500 fits.
    QTest::newRow("A1 30 too full") << "A1" << 20000.0 << 40;
    QTest::newRow("A1 too low") << "A1" << 3000.0 << 50;
    QTest::newRow("A1 reference column") << "A1" << 15275.0 << 30;
    QTest::newRow("NaN fits nothing") << "A1" << std::nan("") << 50;
}

void TestDrawingRules::scale_factor()
{
    QFETCH(QString, sheet);
    QFETCH(double, height);
    QFETCH(int, factor);
    QCOMPARE(condition::choose_scfactor(sheet, height), factor);
    QCOMPARE(condition::dimension_style_name(factor), QStringLiteral("wq1-%1").arg(factor));
}

void TestDrawingRules::scale_factor_needs_a_known_sheet()
{
    // No fallback to 50: the size has no sheet length at all.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, condition::choose_scfactor("A4", 10000));
    // Sheet names are matched with their case.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, condition::choose_scfactor("a1", 10000));
}

void TestDrawingRules::column_on_its_sheet_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("factor");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<QString>("holding"); // the sheet suggested instead, with its factor
    QTest::addColumn<int>("holding_factor");
    QTest::newRow("A2 at 0.8 at 70 fits") << "A2" << 32480.0 << 70 << true << "" << 0;
    // At the fallback 1:50 the column is 649.6 long, more than the 580 of A2. On A1 both 1:50
    // (0.791) and 1:60 (0.659) fit; the smaller factor is taken.
    QTest::newRow("A2 one more millimetre: A1 at 1:50") << "A2" << 32481.0 << 50 << false << "A1" << 50;
    QTest::newRow("A2 34225: A1 at 1:60") << "A2" << 34225.0 << 50 << false << "A1" << 60;
    QTest::newRow("A3 too tall: the next sheet, A2") << "A3" << 23000.0 << 50 << false << "A2" << 50;
    QTest::newRow("A3 too tall for A2 as well: A1") << "A3" << 33000.0 << 50 << false << "A1" << 60;
    // 56 * 821 = 45976. The quotient 656.8 is not exact in binary, so the order of the arithmetic
    // can decide whether this upper end still counts as inside.
    QTest::newRow("A1 at 56 sheet lengths fits") << "A1" << 45976.0 << 70 << true << "" << 0;
    QTest::newRow("A1 beyond: no sheet holds it") << "A1" << 49490.0 << 50 << false << "" << 0;
    // This is the fallback 50 as well, but 3000 / 50 = 60 lies well within the sheet. The fits
    // flag is what tells a short column from one that is too tall.
    QTest::newRow("A1 short column at 1:50 fits") << "A1" << 3000.0 << 50 << true << "" << 0;
    QTest::newRow("NaN is not called too tall") << "A1" << std::nan("") << 50 << true << "" << 0;
}

void TestDrawingRules::column_on_its_sheet()
{
    QFETCH(QString, sheet);
    QFETCH(double, height);
    QFETCH(int, factor);
    QFETCH(bool, fits);
    QFETCH(QString, holding);
    QFETCH(int, holding_factor);
    const condition::SheetFit fit = condition::sheet_fit(sheet, height);
    QCOMPARE(fit.SCfactor, condition::choose_scfactor(sheet, height));
    QCOMPARE(fit.SCfactor, factor);
    QCOMPARE(fit.fits, fits);
    QCOMPARE(fit.holding_sheet, holding);
    QCOMPARE(fit.holding_factor, holding_factor);
    QCOMPARE(condition::sheet_fit_warning(fit).isEmpty(), fits);
}

void TestDrawingRules::frame_point_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::newRow("A1") << "A1" << 16.875 << -273.125;
    QTest::newRow("A2") << "A2" << -104.0 << -568.75;
    QTest::newRow("A3") << "A3" << -73.0 << -483.75;
}

void TestDrawingRules::frame_point()
{
    QFETCH(QString, sheet);
    QFETCH(double, x);
    QFETCH(double, y);
    const cad::Point at = condition::frame_insertion_point(sheet, 40, 20000, 3000, 700, 23700);
    QCOMPARE(at[0], x);
    QCOMPARE(at[1], y);
    // QCOMPARE on doubles allows a relative error, which is nothing at zero, so this coordinate
    // must be exactly 0.
    QCOMPARE(at[2], 0.0);
}

void TestDrawingRules::title_block_texts()
{
    const condition::NozzleSize nozzles[5] = {
        {57, 3.5, 50}, {89, 4, 80}, {108, 4, 100.9}, {219, 6, 200}, {1e16, 0.0001, 25}};
    const auto texts = condition::title_block_texts(40, {"3", "17"}, nozzles, 1200);
    // The order is part of the result, since the loop compares by index. Diameter and wall print
    // with at least one decimal (57 as 57.0) and turn to an exponent when very large (1e16 as
    // 1e+16). DN and the head diameter print as whole numbers.
    const std::vector<std::pair<QString, QString>> expected{
        {"第三十五个", "M1-5"},
        {"第二十五个", "Class150 DN50"},
        {"第二十六个", "Class150 DN80"},
        {"第二十七个", "Class150 DN100"}, // the integer part, not rounded
        {"第二十八个", "Class150 DN200"},
        {"第二十九个", "Class150 DN25"},
        {"第十九个", "∅57.0×3.5"},
        {"第二十个", "∅89.0×4.0"},
        {"第二十一个", "∅108.0×4.0"},
        {"第二十二个", "∅219.0×6.0"},
        {"第二十三个", "∅1e+16×0.0001"},
        {"第三十个", "法兰PL50-150FF"},
        {"第三十一个", "法兰PL80-150FF"},
        {"第三十二个", "法兰PL100-150FF"},
        {"第三十三个", "法兰PL200-150FF"},
        {"第三十四个", "法兰PL25-150FF"},
        {"第二十四个", "椭圆封头DN1200"},
        {"第四个", "1:40"},
    };
    // A failed QCOMPARE leaves the function, so the loop cannot index past a shorter result.
    QCOMPARE(texts.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        QCOMPARE(texts[i].first, expected[i].first);
        QCOMPARE(texts[i].second, expected[i].second);
    }
}

// The head diameter and DN are printed as integers, and NaN or infinity has no integer part to
// print.
void TestDrawingRules::title_block_needs_finite_sizes()
{
    condition::NozzleSize nozzles[5] = {
        {57, 3.5, 50}, {57, 3.5, 50}, {57, 3.5, 50}, {57, 3.5, 50}, {57, 3.5, 50}};
    QVERIFY_THROWS_EXCEPTION(std::domain_error,
                             condition::title_block_texts(40, {}, nozzles, std::nan("")));
    // The diameter passed below is finite, so the exception has to come from this DN, in the
    // fourth nozzle rather than the first.
    nozzles[3].DN = std::numeric_limits<double>::infinity();
    QVERIFY_THROWS_EXCEPTION(std::domain_error,
                             condition::title_block_texts(40, {}, nozzles, 1000));
}

void TestDrawingRules::flanges_data()
{
    QTest::addColumn<double>("dn");
    QTest::addColumn<double>("outer");
    QTest::addColumn<double>("thickness");
    QTest::newRow("DN 10") << 10.0 << 75.0 << 12.0;
    QTest::newRow("DN 25") << 25.0 << 100.0 << 14.0;
    QTest::newRow("DN 100") << 100.0 << 210.0 << 18.0;
    QTest::newRow("DN 450") << 450.0 << 595.0 << 30.0;
    QTest::newRow("DN 1000") << 1000.0 << 1175.0 << 42.0;
}

void TestDrawingRules::flanges()
{
    QFETCH(double, dn);
    const condition::FlangeSize f = condition::falan_sheet(dn);
    QTEST(f.outer_diameter, "outer");
    QTEST(f.thickness, "thickness");
}

// 24 and 25.5 lie next to the existing row for 25: the lookup wants the exact size and neither
// rounds nor takes the nearest row. The first value that does not throw ends the loop, so later
// ones then go unchecked.
void TestDrawingRules::flange_without_row()
{
    // The form's nozzle lists go on to DN 2000; the flange table stops at 1000.
    for (double dn : {1200.0, 2000.0, 24.0, 25.5, 0.0, std::nan("")})
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, condition::falan_sheet(dn));
}

// Runs with a QCoreApplication only; a test that needs widgets or fonts cannot be added under this
// main.
QTEST_GUILESS_MAIN(TestDrawingRules)
#include "test_drawing_rules.moc"
