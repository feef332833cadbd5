/*
 * Feeds eight field texts at a time to the calculation tab's check_data() and compares its verdict
 * and the report on the board. In rules() a row gives the fields and the expected problems in
 * report order; an empty list means that the check must pass and leave the board as it was. Rules
 * depend on one another, so a field that fails an early rule can keep a later one silent. The
 * other slots pin down the report's layout, its two time stamps, the window state after a failed
 * check, and is_number().
 */
#include <QtTest>

#include "stages/caltn_window.h"
#include "support_stages.h"

namespace {

const QString kXf = QStringLiteral("进料组成中含有非数字(或空)");
const QString kXd = QStringLiteral("塔顶组成中含有非数字(或空)");
const QString kXw = QStringLiteral("塔底组成中含有非数字(或空)");
const QString kAlpha = QStringLiteral("平均相对挥发度中含有非数字(或空)");
const QString kDk = QStringLiteral("精馏线斜率中含有非数字(或空)");
const QString kDb = QStringLiteral("精馏线截距中含有非数字(或空)");
const QString kSk = QStringLiteral("提馏线斜率中含有非数字(或空)");
const QString kSb = QStringLiteral("提馏线截距中含有非数字(或空)");
const QString kXfXw = QStringLiteral("轻组分xf不能小于等于xw");
const QString kXfXd = QStringLiteral("轻组分xf不能大于等于xd");
const QString kXwXd = QStringLiteral("轻组分xw不能大于等于xd");
const QString kPinch = QStringLiteral("操作线与相平衡线相交（R≤Rmin）");
const QString kEqualSlopes = QStringLiteral("精馏线与提馏线斜率相等，两操作线没有交点");
const QString kZeroAtXe = QStringLiteral("操作线交点处相平衡方程的分母为零，请检查相对挥发度");
const QString kOutside = QStringLiteral("操作线交点x坐标不在塔底组成xw与塔顶组成xd之间");
const QString kZeroInStepping =
    QStringLiteral("逐板计算时相平衡方程的分母为零，请检查组成与相对挥发度");
const QString kAlphaAboveOne = QStringLiteral("平均相对挥发度α必须大于1");
const QString kNoPlate = QStringLiteral(
    "逐板计算所得理论板数为0块，第1块板已低于塔底组成xw，请检查组成、相对挥发度与操作线");

QString not_finite(const char* name)
{
    return QString::fromUtf8(name) + QStringLiteral("必须是有限的数值(不能是inf或nan)");
}

QString not_a_fraction(const char* name)
{
    return QString::fromUtf8(name) + QStringLiteral("必须大于0且小于1（摩尔分数）");
}

// Compositions in order, xe 0.5 and ye 0.68; alpha 2.5 leaves the pinch rule silent.
QStringList valid(const QString& alpha = QStringLiteral("2.5"))
{
    // The lines meet where 0.6x + 0.38 = 1.4x - 0.02. At that x the equilibrium curve gives 1.25 /
    // 1.75 = 0.714, which is above 0.68.
    return {"0.5", "0.95", "0.05", alpha, "0.6", "0.38", "1.4", "-0.02"};
}

QStringList with(QStringList fields, int i, const QString& text)
{
    // The list is a copy, so calls can be nested: with(with(valid(), 3, ""), 0, "x") changes two
    // fields. The index must lie within the list.
    fields[i] = text;
    return fields;
}

} // namespace

class CheckTest : public QObject {
    Q_OBJECT
private slots:
    void rules_data();
    void rules();
    void all_empty_board();
    void failure_line_takes_its_own_stamp();
    void passing_check_keeps_the_board();
    void check_changes_no_state();
    void is_number_data();
    void is_number();
};

void CheckTest::rules_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("problems");
    QTest::newRow("valid") << valid() << QStringList{};
    // Each empty field gives its own problem, in field order, and the rules that need the missing
    // numbers stay silent.
    QTest::newRow("all empty") << QStringList(8, QString())
                               << QStringList{kXf, kXd, kXw, kAlpha, kDk, kDb, kSk, kSb};
    QTest::newRow("all blank") << QStringList(8, QStringLiteral("  "))
                               << QStringList{kXf, kXd, kXw, kAlpha, kDk, kDb, kSk, kSb};
    QTest::newRow("xf abc skips the composition rules") << with(valid(), 0, "abc") << QStringList{kXf};
    // Equality already breaks all three composition rules. The lines meet at x 0.5, away from 0.3,
    // but the range rule stays silent once the compositions have failed.
    QTest::newRow("three equal compositions")
        << QStringList{"0.3", "0.3", "0.3", "2.5", "0.6", "0.38", "1.4", "-0.02"}
        << QStringList{kXfXw, kXfXd, kXwXd};
    // The pinch rule needs only alpha and the two lines, so an empty xd does not silence it.
    QTest::newRow("xd empty and pinched") << with(valid("2"), 1, "") << QStringList{kXd, kPinch};
    // At x 0.5 and alpha 2 the curve gives 1 / 1.5 = 0.667, below the 0.68 of the lines.
    QTest::newRow("pinch at alpha 2") << valid("2") << QStringList{kPinch};
    // The lines meet at y 0.6 × 0.5 + 0.367 = 0.667, equal to the rounded curve value, so touching
    // the curve counts as crossing it.
    QTest::newRow("tie at 0.667 fires")
        << QStringList{"0.5", "0.95", "0.05", "2", "0.6", "0.367", "1.4", "-0.033"}
        << QStringList{kPinch};
    QTest::newRow("xf below xw only") << with(valid(), 0, "0.01") << QStringList{kXfXw};
    QTest::newRow("xw above xd") << QStringList{"0.5", "0.4", "0.6", "2.5", "0.6", "0.38", "1.4", "-0.02"}
                                 << QStringList{kXfXw, kXfXd, kXwXd};
    QTest::newRow("alpha empty skips the pinch rule") << with(with(valid(), 3, ""), 0, "x")
                                                      << QStringList{kXf, kAlpha};
    QTest::newRow("blanks, sign and exponent")
        << QStringList{" 5e-1 ", "+0.95", "5E-2", " 2.5", "0.6 ", "3.8e-1", "1.4", "-2e-2"}
        << QStringList{};
    // nan keeps the comparisons silent and inf passes the number rule; both are refused after.
    QTest::newRow("xf nan") << with(valid(), 0, "nan") << QStringList{not_finite("进料组成xf")};
    QTest::newRow("xd inf") << with(valid(), 1, "inf") << QStringList{not_finite("塔顶组成xd")};
    // Inputs on which the model has no value.
    QTest::newRow("equal slopes") << with(valid(), 6, "0.6") << QStringList{kEqualSlopes};
    // Equal slopes show from the lines alone, so the empty xw adds its own problem and does not
    // hide this one.
    QTest::newRow("equal slopes with an empty field")
        << with(with(valid(), 6, "0.6"), 2, "") << QStringList{kXw, kEqualSlopes};
    // The divisor 1 + (alpha - 1)x is 1 - 2 × 0.5 = 0 at xe 0.5.
    QTest::newRow("zero equilibrium divisor at xe") << valid("-1")
                                                    << QStringList{kZeroAtXe, kAlphaAboveOne};
    // 0.5x + 0.45 = 1.5x - 0.45 gives x 0.9, beyond xd 0.8.
    QTest::newRow("lines meet above xd")
        << QStringList{"0.5", "0.8", "0.1", "2.5", "0.5", "0.45", "1.5", "-0.45"}
        << QStringList{kOutside};
    // Here the lines meet at x 0.2, short of xw 0.3.
    QTest::newRow("lines meet below xw")
        << QStringList{"0.5", "0.95", "0.3", "2.5", "0.5", "0.1", "1.5", "-0.1"}
        << QStringList{kOutside};
    // The lines meet at x 0.9 again, now equal to xd: the range includes its upper end.
    QTest::newRow("lines meeting at xd are inside")
        << QStringList{"0.5", "0.9", "0.05", "2.5", "0.5", "0.45", "1.5", "-0.45"} << QStringList{};
    // The meeting point 0.9 is beyond xd 0.8 here too, yet only xf below xw is reported.
    QTest::newRow("outside range is not tested when compositions fail")
        << QStringList{"0.01", "0.8", "0.1", "2.5", "0.5", "0.45", "1.5", "-0.45"}
        << QStringList{kXfXw};
    // The rectifying line gives y 2.0 at xd, where alpha 2 has no x.
    QTest::newRow("zero divisor while stepping")
        << QStringList{"0.5", "0.9", "0.05", "2", "3.5", "-1.15", "1.2", "0"}
        << QStringList{kZeroInStepping};

    // Physically impossible inputs that the rules above let through.
    QTest::newRow("xd 12") << with(valid(), 1, "12") << QStringList{not_a_fraction("塔顶组成xd")};
    QTest::newRow("xd 1000") << with(valid(), 1, "1000") << QStringList{not_a_fraction("塔顶组成xd")};
    // The range for a mole fraction is open: 1 itself is refused, and so is 0 in the xw row
    // further down.
    QTest::newRow("xd exactly 1") << with(valid(), 1, "1") << QStringList{not_a_fraction("塔顶组成xd")};
    QTest::newRow("xd nan") << with(valid(), 1, "nan") << QStringList{not_finite("塔顶组成xd")};
    QTest::newRow("xd 1.2 and xw -0.1")
        << with(with(valid(), 1, "1.2"), 2, "-0.1")
        << QStringList{not_a_fraction("塔顶组成xd"), not_a_fraction("塔底组成xw")};
    QTest::newRow("xw exactly 0") << with(valid(), 2, "0") << QStringList{not_a_fraction("塔底组成xw")};
    QTest::newRow("xf at 1 with xd above") << with(with(valid(), 0, "1"), 1, "1.5")
                                           << QStringList{not_a_fraction("进料组成xf"),
                                                          not_a_fraction("塔顶组成xd")};
    QTest::newRow("alpha inf") << valid("inf") << QStringList{not_finite("平均相对挥发度α")};
    QTest::newRow("alpha nan") << valid("nan") << QStringList{not_finite("平均相对挥发度α")};
    // At xe the curve gives -225 / -224.5, about 1.002, so the pinch rule stays silent and only
    // the alpha rule reports.
    QTest::newRow("alpha -450") << valid("-450") << QStringList{kAlphaAboveOne};
    // With alpha 1 the curve is the diagonal, 0.5 at xe and so below 0.68; the pinch rule
    // therefore reports as well.
    QTest::newRow("alpha exactly 1") << valid("1") << QStringList{kPinch, kAlphaAboveOne};
    // NaN does not equal NaN, so the equal-slopes rule stays silent and each of the four values is
    // reported as not finite.
    QTest::newRow("slopes and intercepts nan")
        << QStringList{"0.5", "0.95", "0.05", "2.5", "nan", "nan", "nan", "nan"}
        << QStringList{not_finite("精馏线斜率"), not_finite("精馏线截距"), not_finite("提馏线斜率"),
                       not_finite("提馏线截距")};
    // An intercept of -inf pushes the meeting point to +inf, past xd, so the range rule reports
    // too.
    QTest::newRow("stripping intercept -inf") << with(valid(), 7, "-inf")
                                              << QStringList{not_finite("提馏线截距"), kOutside};
    // Plate 1 at alpha 100 already lies below xw 0.3: no plate before the reboiler.
    QTest::newRow("no plate at all") << with(with(valid("100"), 2, "0.3"), 0, "0.5")
                                     << QStringList{kNoPlate};
    // The plates settle at x 0.018 and never get down to xw 0.01. The check passes such input, and
    // cal() ends it with its plate limit.
    QTest::newRow("a stall is left to the calculation")
        << QStringList{"0.5", "0.95", "0.01", "2.5", "0.7", "0.285", "1.3", "0.02"} << QStringList{};
}

void CheckTest::rules()
{
    QFETCH(QStringList, fields);
    QFETCH(QStringList, problems);
    stages::caltnMainWindow tab;
    support::fill(tab, fields);
    // A known text shows what happened to the board: a pass keeps it, while a failure replaces it
    // as a whole.
    tab.ui->plainTextEdit_display->setPlainText(QStringLiteral("before"));
    const bool passed = tab.check_data();
    QCOMPARE(passed, problems.isEmpty());
    if (passed) {
        QCOMPARE(tab.ui->plainTextEdit_display->toPlainText(), QStringLiteral("before"));
        return;
    }
    // Problems are numbered by their place in this report and not by rule, so a pinch problem on
    // its own is number 1.
    QString lines;
    for (int i = 0; i < problems.size(); ++i)
        lines += QStringLiteral("    ❌%1.%2\n").arg(i + 1).arg(problems[i]);
    QCOMPARE(support::unstamp(tab.ui->plainTextEdit_display->toPlainText()),
             QStringLiteral("<stamp>\nℹ️数据检查完成，存在以下问题：\n") + lines +
                 QStringLiteral("\n<stamp>\n......❌数据检查不通过，无法计算......"));
}

void CheckTest::all_empty_board()
{
    stages::caltnMainWindow tab;
    QVERIFY(!tab.check_data());
    const QStringList lines =
        support::unstamp(tab.ui->plainTextEdit_display->toPlainText()).split(QLatin1Char('\n'));
    // failure_line_takes_its_own_stamp() relies on this layout: thirteen lines, with the stamps at
    // indexes 0 and 11.
    const QStringList expected = {
        "<stamp>",
        "ℹ️数据检查完成，存在以下问题：",
        "    ❌1.进料组成中含有非数字(或空)",
        "    ❌2.塔顶组成中含有非数字(或空)",
        "    ❌3.塔底组成中含有非数字(或空)",
        "    ❌4.平均相对挥发度中含有非数字(或空)",
        "    ❌5.精馏线斜率中含有非数字(或空)",
        "    ❌6.精馏线截距中含有非数字(或空)",
        "    ❌7.提馏线斜率中含有非数字(或空)",
        "    ❌8.提馏线截距中含有非数字(或空)",
        "",
        "<stamp>",
        "......❌数据检查不通过，无法计算......",
    };
    QCOMPARE(lines, expected);
    // The header's information mark is U+2139 U+FE0F.
    QVERIFY(tab.ui->plainTextEdit_display->toPlainText().contains(QString::fromUtf8("\n\u2139\uFE0F数据")));
}

void CheckTest::failure_line_takes_its_own_stamp()
{
    stages::caltnMainWindow tab;
    QPlainTextEdit* board = tab.ui->plainTextEdit_display;
    // Let the clock reach the next second once the report has replaced the text.
    bool waited = false;
    // The slot runs inside check_data(), at the moment the board changes, so the pause falls
    // between the report's stamp and the one for the closing line. The flag is set before the
    // wait, so later changes return at once and there is only one pause.
    QObject::connect(board, &QPlainTextEdit::textChanged, [&] {
        if (waited)
            return;
        waited = true;
        const int second = QTime::currentTime().second();
        // Polls in steps of 10 ms, for about a second at most.
        while (QTime::currentTime().second() == second)
            QTest::qSleep(10);
    });
    QVERIFY(!tab.check_data());
    const QStringList lines = board->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 13);
    QCOMPARE(support::unstamp(lines[0]), QStringLiteral("<stamp>"));
    QCOMPARE(support::unstamp(lines[11]), QStringLiteral("<stamp>"));
    // Equal stamps would mean that the closing line had reused the time of the report.
    QVERIFY2(lines[0] != lines[11], qPrintable(lines[0] + " / " + lines[11]));
}

void CheckTest::passing_check_keeps_the_board()
{
    stages::caltnMainWindow tab;
    support::fill(tab, support::worked_example());
    QVERIFY(tab.check_data());
    QVERIFY(tab.ui->plainTextEdit_display->toPlainText().isEmpty());
}

void CheckTest::check_changes_no_state()
{
    stages::caltnMainWindow tab;
    support::fill(tab, with(valid(), 0, "abc"));
    // Both buttons are locked beforehand, so a check that unlocked them would show in the last two
    // lines.
    tab.set_btn_is_disable(2);
    QVERIFY(!tab.check_data());
    // A failed check leaves no solution object and no output paths behind.
    QVERIFY(!tab.calsloution);
    QVERIFY(!tab.docx_path && !tab.jieti_path);
    // The check neither locks nor unlocks.
    QVERIFY(!tab.ui->pushButton_cal->isEnabled());
    QVERIFY(!tab.ui->pushButton_exit->isEnabled());
}

void CheckTest::is_number_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("number");
    QTest::newRow("plain") << "0.95" << true;
    QTest::newRow("blanks around") << "  -1.5e3 " << true;
    // inf and nan count as numbers at this level; check_data() refuses them with its separate
    // message about finite values.
    QTest::newRow("inf") << "inf" << true;
    QTest::newRow("nan") << "NaN" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("comma decimal") << "0,5" << false;
    // Blanks are accepted around a number but not inside the text.
    QTest::newRow("two numbers") << "0.5 0.6" << false;
}

void CheckTest::is_number()
{
    QFETCH(QString, text);
    QFETCH(bool, number);
    QCOMPARE(stages::caltnMainWindow::is_number(text), number);
}

// QTEST_MAIN creates the QApplication that the tab's widgets need.
QTEST_MAIN(CheckTest)
#include "test_check.moc"
