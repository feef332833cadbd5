/*
 * Tests how the tab judges typed input: check_data returns a verdict, writes numbered problems to
 * the board and, on a pass, stores the curve. A table of cases feeds one test that types fields
 * and points into a new tab, then compares the verdict and the whole board text. The other tests
 * start from a board with earlier text or from a tab that has already passed once, to see what a
 * later check replaces and what it keeps.
 */
#include <QtTest>

#include <QPlainTextEdit>
#include <QTableWidget>

#include "graphical/fig_window.h"
#include "support_figui.h"

using graphical::FigMainWindow;

namespace {

// The lines meet where 0.7x + 0.285 = 1.3x - 0.015, so x = 0.3 / 0.6 = 0.5. Each also meets the
// diagonal at its own end: 0.7 * 0.95 + 0.285 = 0.95 and 1.3 * 0.05 - 0.015 = 0.05. Changing one
// value alone breaks this geometry.
const QStringList kFields{"0.95", "0.05", "0.7", "0.285", "1.3", "-0.015"}; // xe 0.5, ye 0.635
// Together with kY this puts the curve at 0.72 for x = 0.5, above the intersection's 0.635, so the
// default case passes.
const QStringList kX{"0.1", "0.3", "0.5", "0.8"};
const QStringList kY{"0.25", "0.55", "0.72", "0.9"};

// The list is taken by value, so the shared constants stay unchanged; i must be an existing index.
QStringList with(QStringList l, int i, const QString& s)
{
    l[i] = s;
    return l;
}

const char* kEmpty = "VLE数据为空白，请填入";
const char* kFew = "VLE数据：数据点过少";
const char* kNaN = "VLE数据中含有非数字(或空)，注：每一列数据之间不可以有空白列";
const char* kRange = "VLE中存在小于0或大于1的数据，注：0~1，不是百分比";
const char* kDup = "VLE数据：x或y数据行中含有重复值，请检查数据";

const QString kXdFraction = QStringLiteral("塔顶组成xd必须大于0且小于1（摩尔分数）");
const QString kXwFraction = QStringLiteral("塔底组成xw必须大于0且小于1（摩尔分数）");

QString not_finite(const QString& field)
{
    return field + QStringLiteral("必须是有限的数值(不能是inf或nan)");
}

} // namespace

// Qt Test calls rules once for each row that rules_data adds, pairing the two by the _data suffix.
// Every test run builds its own tab, so no input or stored curve carries over to the next.
class FigCheckTest : public QObject {
    Q_OBJECT
private slots:
    void rules_data();
    void rules();
    void report_format();
    void pass_keeps_board_and_stores_data();
    void failure_keeps_former_data();
};

// The column names and types must match the QFETCH calls in rules. The problems column lists the
// messages in board order, and an empty list means the check must pass.
void FigCheckTest::rules_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("x");
    QTest::addColumn<QStringList>("y");
    QTest::addColumn<QStringList>("problems");
    QTest::newRow("sound") << kFields << kX << kY << QStringList{};
    QTest::newRow("empty table") << kFields << QStringList{} << QStringList{} << QStringList{kEmpty};
    // The message is expected twice, once for the x row and once for the y row; a completely empty
    // table gives its message once.
    QTest::newRow("two columns") << kFields << QStringList{"0.2", "0.5"} << QStringList{"0.4", "0.7"}
                                 << QStringList{kFew, kFew};
    QTest::newRow("gap column") << kFields << QStringList{"0.1", "", "0.5", "0.8"}
                                << QStringList{"0.25", "", "0.72", "0.9"} << QStringList{kNaN, kNaN};
    // Only x repeats a value here, so one message is expected, not two.
    QTest::newRow("repeated text") << kFields << QStringList{"0.1", "0.5", "0.5", "0.8"} << kY
                                   << QStringList{kDup};
    QTest::newRow("0.5 and 0.50 differ") << kFields << QStringList{"0.1", "0.5", "0.50", "0.8"}
                                         << QStringList{"0.25", "0.7", "0.72", "0.9"} << QStringList{};
    QTest::newRow("percentage") << kFields << with(kX, 1, "50") << kY << QStringList{kRange};
    // The range is inclusive for table values, although xd and xw must lie strictly between 0 and
    // 1.
    QTest::newRow("0 and 1 allowed") << kFields << QStringList{"0", "0.5", "1"}
                                     << QStringList{"0", "0.72", "1"} << QStringList{};
    // Exactly 1 has its own message; values beyond it, such as 1.5 below, get the fraction message
    // instead.
    QTest::newRow("xd 1.0") << with(kFields, 0, "1.0") << kX << kY << QStringList{"塔顶组成xd不能等于1"};
    // Impossible columns that the rules above let through: our own rules come after them.
    QTest::newRow("xd 1.5") << with(kFields, 0, "1.5") << kX << kY << QStringList{kXdFraction};
    QTest::newRow("xd 12") << with(kFields, 0, "12") << kX << kY << QStringList{kXdFraction};
    QTest::newRow("xd inf") << with(kFields, 0, "inf") << kX << kY
                            << QStringList{not_finite("塔顶组成xd")};
    // Stepped, a nan xw ended "successfully" with no stripping section.
    QTest::newRow("xw nan") << with(kFields, 1, "nan") << kX << kY << QStringList{not_finite("塔底组成xw")};
    QTest::newRow("xd 1.2 and xw -0.1") << with(with(kFields, 0, "1.2"), 1, "-0.1") << kX << kY
                                        << QStringList{kXdFraction, kXwFraction};
    // The general data message comes first, then one message per field in field order. The
    // equal-slopes message is not expected, as nan compares unequal even to itself.
    QTest::newRow("slopes and intercepts nan")
        << QStringList{"0.95", "0.05", "nan", "nan", "nan", "nan"} << kX << kY
        << QStringList{"操作线数据或VLE数据有误，请核验", not_finite("精馏线斜率"), not_finite("精馏线截距"),
                       not_finite("提馏线斜率"), not_finite("提馏线截距")};
    // Negative zero compares equal to 0, so it gets the message for zero and not the fraction
    // message for values below it.
    QTest::newRow("xw 0") << with(kFields, 1, "-0") << kX << kY << QStringList{"塔底组成xw不能等于0"};
    // A fraction such as "1/2" and a decimal comma count as non-numbers, just like blank text. No
    // message that depends on the fields' values follows.
    QTest::newRow("fields not numbers")
        << QStringList{"a", "", "k", " ", "1/2", "0,5"} << kX << kY
        << QStringList{"塔顶组成xd中含有非数字(或空)", "塔底组成xw中含有非数字(或空)",
                       "精馏线斜率中含有非数字(或空)", "精馏线截距中含有非数字(或空)",
                       "提馏线斜率中含有非数字(或空)", "提馏线截距中含有非数字(或空)"};
    // Slopes are compared as numbers, so "2" and "2.0" are equal, whereas repeats in the table are
    // compared as text.
    QTest::newRow("equal slopes") << with(with(kFields, 2, "2"), 4, "2.0") << kX << kY
                                  << QStringList{"操作线斜率不能相等"};
    QTest::newRow("xw equals xd") << with(kFields, 1, "0.95") << kX << kY
                                  << QStringList{"轻组分xw不能大于等于xd"};
    // 0.5x + 0.6 = 2x - 1.2 gives x = 1.8 / 1.5 = 1.2 and y = 1.2, outside the 0 to 1 square.
    QTest::newRow("intersection outside")
        << QStringList{"0.95", "0.05", "0.5", "0.6", "2", "-1.2"} << kX << kY
        << QStringList{"操作线数据或VLE数据有误，请核验"};
    // The default points in reverse order: each value is valid and unique, so only the ordering
    // can cause the rejection.
    QTest::newRow("falling table") << kFields << QStringList{"0.8", "0.5", "0.3", "0.1"}
                                   << QStringList{"0.9", "0.72", "0.55", "0.25"}
                                   << QStringList{"操作线数据或VLE数据有误，请核验"};
    // The middle point is exactly the intersection (0.5, 0.635), so merely touching the curve
    // already counts as crossing it.
    QTest::newRow("on the curve") << kFields << QStringList{"0.1", "0.5", "0.8"}
                                  << QStringList{"0.25", "0.635", "0.9"}
                                  << QStringList{"操作线与相平衡线相交（R≤Rmin）"};
    // Both intercepts are 0, so the lines meet at x = 0, right where "0" and "0.0" form a segment
    // of no width. Interpolating there would divide by 0 - 0.
    QTest::newRow("zero-width segment at xe")
        << QStringList{"0.95", "0.05", "0.7", "0", "1.3", "0"} << QStringList{"0", "0.0", "0.5"}
        << QStringList{"0.1", "0.2", "0.7"}
        << QStringList{"操作线交点处VLE数据有两个相邻点的x相同，无法插值，请检查数据"};
    // Equal neighbouring y typed as different texts: the curve is flat there, and the stepping,
    // not the check, fails where a step meets that y.
    QTest::newRow("equal y as different texts") << kFields << kX << QStringList{"0.25", "0.72", "0.720", "0.9"}
                                                << QStringList{};
    // The lines meet at x = 0.41 / 0.9, about 0.456, and y about 0.633. That x falls in the flat
    // segment from 0.4 to 0.5, where the curve is 0.67 and still above the lines.
    QTest::newRow("equal y (0.67, 0.670) on the worked example's lines")
        << QStringList{"0.9", "0.1", "0.6", "0.36", "1.5", "-0.05"} << QStringList{"0.1", "0.2", "0.4", "0.5", "0.6", "0.8"}
        << QStringList{"0.25", "0.43", "0.67", "0.670", "0.82", "0.92"} << QStringList{};
    QTest::newRow("equal y as the same text") << kFields << kX << QStringList{"0.25", "0.72", "0.72", "0.9"}
                                              << QStringList{kDup};
    // The repeat comes with the end point the tab adds: not the user's, and the lookup never
    // divides on it.
    QTest::newRow("ends (0.98, 1.0)") << kFields << QStringList{"0.1", "0.3", "0.5", "0.8", "0.98"}
                                      << QStringList{"0.25", "0.55", "0.72", "0.9", "1.0"} << QStringList{};
    QTest::newRow("starts (0.02, 0.0)") << kFields << QStringList{"0.02", "0.1", "0.3", "0.5", "0.8"}
                                        << QStringList{"0.0", "0.25", "0.55", "0.72", "0.9"} << QStringList{};
    QTest::newRow("starts (0.0, 0.05)") << kFields << QStringList{"0.0", "0.1", "0.3", "0.5", "0.8"}
                                        << QStringList{"0.05", "0.25", "0.55", "0.72", "0.9"} << QStringList{};
    QTest::newRow("equal y as different texts beside an added end")
        << kFields << QStringList{"0.1", "0.3", "0.5", "0.8", "0.9"} << QStringList{"0.25", "0.55", "0.72", "0.9", "0.90"}
        << QStringList{};
}

void FigCheckTest::rules()
{
    QFETCH(QStringList, fields);
    QFETCH(QStringList, x);
    QFETCH(QStringList, y);
    QFETCH(QStringList, problems);
    FigMainWindow tab;
    figui::fill_fields(tab, fields);
    figui::fill_table(tab, x, y);
    const bool ok = tab.check_data();
    // A failed comparison leaves the test function at once, so the board is compared only when the
    // verdict is as expected.
    QCOMPARE(ok, problems.isEmpty());
    const QString board = tab.ui->fig_plainTextEdit_display->toPlainText();
    QString lines;
    // Numbering starts at 1. Each entry ends with a newline, so the newline that opens the closing
    // part below leaves a blank line.
    for (int i = 0; i < problems.size(); ++i)
        lines += QStringLiteral("    ❌%1.%2\n").arg(i + 1).arg(problems[i]);
    if (ok)
        QVERIFY(board.isEmpty());
    else
        QCOMPARE(figui::unstamp(board),
                 QStringLiteral("<stamp>\nℹ️数据检查完成，存在以下问题：\n") + lines +
                     QStringLiteral("\n<stamp>\n......❌数据检查不通过，无法计算......"));
}

void FigCheckTest::report_format()
{
    FigMainWindow tab;
    tab.ui->fig_plainTextEdit_display->setPlainText(QStringLiteral("earlier"));
    // The table stays unfilled on purpose: the report must list the field problem before the table
    // problem, and the earlier board text must be gone.
    figui::fill_fields(tab, with(kFields, 0, "x"));
    QVERIFY(!tab.check_data());
    QCOMPARE(figui::unstamp(tab.ui->fig_plainTextEdit_display->toPlainText()),
             QStringLiteral("<stamp>\nℹ️数据检查完成，存在以下问题：\n"
                            "    ❌1.塔顶组成xd中含有非数字(或空)\n    ❌2.VLE数据为空白，请填入\n\n"
                            "<stamp>\n......❌数据检查不通过，无法计算......"));
}

void FigCheckTest::pass_keeps_board_and_stores_data()
{
    FigMainWindow tab;
    tab.ui->fig_plainTextEdit_display->setPlainText(QStringLiteral("earlier"));
    figui::fill_fields(tab, kFields);
    figui::fill_table(tab, kX, kY);
    QVERIFY(tab.check_data());
    QCOMPARE(tab.ui->fig_plainTextEdit_display->toPlainText(), QStringLiteral("earlier"));
    QVERIFY(tab.equalibru_data);
    // The four typed points gain (0, 0) in front and (1, 1) at the end, making six.
    const graphical::EquilibriumData expected{{0, 0}, {0.1, 0.25}, {0.3, 0.55}, {0.5, 0.72}, {0.8, 0.9}, {1, 1}};
    QVERIFY(*tab.equalibru_data == expected);
}

void FigCheckTest::failure_keeps_former_data()
{
    FigMainWindow tab;
    figui::fill_fields(tab, kFields);
    figui::fill_table(tab, kX, kY);
    QVERIFY(tab.check_data());
    // This copies the object, so the later comparison doesn't depend on what the tab's own data
    // becomes.
    const auto before = *tab.equalibru_data;
    // The x row now reads 0.3, 0.3, 0.5, 0.8.
    tab.ui->tableWidget->setItem(0, 0, new QTableWidgetItem(QStringLiteral("0.3")));
    QVERIFY(!tab.check_data()); // a repeated text
    QVERIFY(*tab.equalibru_data == before);
}

// The tests create widgets, which need the application object this macro sets up. The moc file
// must be included because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(FigCheckTest)
#include "test_fig_check.moc"
