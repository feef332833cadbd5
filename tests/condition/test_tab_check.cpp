// The data check of the condition-diagram tab, as the check button shows it: which problems, in
// which order and with which words, the note on default nozzle sizes, and the data-check flag.

#include "support_tab_fixture.h"

using namespace tabtest;

namespace {

// The first line of the board is a time stamp that differs on each run. The comparisons go through
// unstamped(), which has to yield "<T>" in its place.
const QString kHeader = QStringLiteral("<T>\nℹ️数据检查完成,结果如下：\n");
const QString kPass = QStringLiteral("       ✅数据合理\n");
// Ends without a line break, unlike the other lines, because the note closes the board.
const QString kNote = QStringLiteral("    ⚠️提示：接管的公称直径均为默认值,请确认");

// Builds the board a check should leave. One problem "x" gives the header and "    ❌1.x"; an empty
// list gives the header and the pass line. The note, if wanted, comes last in either case.
QString report(const QStringList& problems, bool note = false)
{
    QString text = kHeader;
    // Numbers start at 1 and are not padded, so the tenth entry is simply one character wider.
    for (int i = 0; i < problems.size(); ++i)
        text += QStringLiteral("    ❌%1.%2\n").arg(i + 1).arg(problems[i]);
    if (problems.isEmpty())
        text += kPass;
    return note ? text + kNote : text;
}

} // namespace

// Each test makes its own Tab, but condition::tab_state() is reached without one and is shared by
// them all. A test that looks at the flag therefore depends on the check having written it anew.
class TabCheckTest : public QObject {
    Q_OBJECT
private slots:
    void report_data();
    void report();
    void numbers_run_on_past_nine();
    void note_follows_problems();
    void column_taller_than_its_sheet_data();
    void column_taller_than_its_sheet();
    void check_replaces_earlier_board_and_keeps_path_and_controls();
};

// Each edit has the form "widget=value" and changes one input of a valid set. The rows show what
// that set contains: D 1000, 20 plates, feed plate 10 and three hole plates. Problems are listed
// in the order the board shows them, so a rule moved within the check breaks rows with more than
// one.
void TabCheckTest::report_data()
{
    QTest::addColumn<QStringList>("edits"); // applied to the valid inputs, in order
    QTest::addColumn<QStringList>("problems");

    QTest::newRow("valid") << QStringList{} << QStringList{};
    QTest::newRow("HT empty skips its value rules") << QStringList{"lineEdit_HT="}
                                                     << QStringList{"塔板间距HT中含有非数字(或空)"};
    // The limit itself is refused: 90 is too small and 90.5 passes. HD behaves the same at 100 and
    // 100.01.
    QTest::newRow("HT 90 too small") << QStringList{"lineEdit_HT=90"}
                                     << QStringList{"塔板间距HT过小，注：软件中长度单位均为mm"};
    QTest::newRow("HT 90.5") << QStringList{"lineEdit_HT=90.5"} << QStringList{};
    QTest::newRow("HD 100") << QStringList{"lineEdit_HD=100"}
                            << QStringList{"塔顶空间HD过小，注：软件中长度单位均为mm"};
    QTest::newRow("HD 100.01") << QStringList{"lineEdit_HD=100.01"} << QStringList{};
    QTest::newRow("HB 100") << QStringList{"lineEdit_HB=100"}
                            << QStringList{"塔底空间HB过小，注：软件中长度单位均为mm"};
    QTest::newRow("H2 100") << QStringList{"lineEdit_H2=100"}
                            << QStringList{"裙座高度H2过小，注：软件中长度单位均为mm"};
    // Blanks around a number are ignored, while one between its digits makes it no number.
    QTest::newRow("HT blanks around") << QStringList{"lineEdit_HT= 450 "} << QStringList{};
    QTest::newRow("HT blank inside") << QStringList{"lineEdit_HT=4 50"}
                                     << QStringList{"塔板间距HT中含有非数字(或空)"};
    QTest::newRow("HT full-width digits") << QStringList{"lineEdit_HT=４５０"} << QStringList{};
    QTest::newRow("HT above HF and HR")
        << QStringList{"lineEdit_HT=900"}
        << QStringList{"进料口板间距HF不能小于塔板间距HT", "设置人孔/手孔处板间距HR不能小于塔板间距HT"};
    // Equal spacings are allowed, only a smaller HF or HR is a problem. HR is set to 800 as well
    // so that it does not fall below HT.
    QTest::newRow("HT equal to HF") << QStringList{"comboBox_HR=800", "lineEdit_HT=800"} << QStringList{};
    // "inf" is read as a number, so it first fails both comparisons as a value larger than HF and
    // HR. The rule on finite values reports after them.
    QTest::newRow("HT inf") << QStringList{"lineEdit_HT=inf"}
                            << QStringList{"进料口板间距HF不能小于塔板间距HT",
                                           "设置人孔/手孔处板间距HR不能小于塔板间距HT",
                                           "塔板间距HT必须是有限的数值(不能是inf或nan)"};
    // Any comparison with nan is false, so no size rule objects and only the rule on finite values
    // catches it.
    QTest::newRow("HT nan passes every comparison")
        << QStringList{"lineEdit_HT=nan"} << QStringList{"塔板间距HT必须是有限的数值(不能是inf或nan)"};
    QTest::newRow("H2 -inf") << QStringList{"lineEdit_H2=-inf"}
                             << QStringList{"裙座高度H2过小，注：软件中长度单位均为mm",
                                            "裙座高度H2必须是有限的数值(不能是inf或nan)"};

    QTest::newRow("plates with full-width commas") << QStringList{"lineEdit_RK_FBU=3，10，17"} << QStringList{};
    // The plate list is stricter than a length field: a blank that HT would tolerate makes an item
    // invalid here.
    QTest::newRow("plates with a blank after a comma")
        << QStringList{"lineEdit_RK_FBU=3, 10,17"} << QStringList{"人孔/手孔分布中含有除','的非数字(或空)"};
    QTest::newRow("plates empty") << QStringList{"lineEdit_RK_FBU="}
                                  << QStringList{"人孔/手孔分布中含有除','的非数字(或空)"};
    // The trailing comma opens a fourth, empty item. That gives four against an NR of 3, and the
    // empty one is shown as "(空)" among the plates out of range.
    QTest::newRow("plates with a trailing comma")
        << QStringList{"lineEdit_RK_FBU=3,10,17,"}
        << QStringList{"人孔/手孔分布的塔板序号数与人孔/手孔数NR不一致",
                       "人孔/手孔分布的塔板序号须为2到实际塔板数NP之间的整数，不符合的有：(空)"};
    // Three different plates within range, so the missing feed plate 10 is the only thing left to
    // report.
    QTest::newRow("plates without the feed plate")
        << QStringList{"lineEdit_RK_FBU=2,11,18"}
        << QStringList{"进料板处必须开人孔/手孔，孔的塔板分布序号需包括进料板序号NF"};
    // Plate 1 has a message of its own and is not also listed as out of range.
    QTest::newRow("plates on plate 1") << QStringList{"lineEdit_RK_FBU=1,10,17"}
                                       << QStringList{"第1块板通常不设人孔，孔的塔板分布序号不能包含：1，建议修改到：2"};
    // The feed plate moves to 8 to keep it in the list, which leaves plate 1 as the only problem
    // and shows that its place in the list does not matter.
    QTest::newRow("plate 1 last") << QStringList{"spinBox_NF=8", "lineEdit_RK_FBU=8,15,1"}
                                  << QStringList{"第1块板通常不设人孔，孔的塔板分布序号不能包含：1，建议修改到：2"};
    // The repeated item still counts, so three entries satisfy NR = 3 and only the repetition is
    // reported. With a fourth entry both messages appear.
    QTest::newRow("plates twice") << QStringList{"lineEdit_RK_FBU=3,10,10"}
                                  << QStringList{"人孔/手孔分布的塔板序号数中含有重复值"};
    QTest::newRow("plates twice and too many")
        << QStringList{"lineEdit_RK_FBU=3,10,10,17"}
        << QStringList{"人孔/手孔分布的塔板序号数与人孔/手孔数NR不一致", "人孔/手孔分布的塔板序号数中含有重复值"};
    // Plate numbers are read as the drawing reads them: by value, full-width digits included.
    QTest::newRow("03 is plate 3") << QStringList{"lineEdit_RK_FBU=03,10,17"} << QStringList{};
    QTest::newRow("03 is the feed plate 3") << QStringList{"spinBox_NF=3", "lineEdit_RK_FBU=03,10,17"}
                                            << QStringList{};
    QTest::newRow("full-width feed plate") << QStringList{"lineEdit_RK_FBU=3,１０,17"} << QStringList{};
    QTest::newRow("full-width last plate") << QStringList{"lineEdit_RK_FBU=3,10,１７"} << QStringList{};
    QTest::newRow("full-width plate twice")
        << QStringList{"lineEdit_RK_FBU=3,１０,10"} << QStringList{"人孔/手孔分布的塔板序号数中含有重复值"};
    QTest::newRow("3 and 03 twice")
        << QStringList{"lineEdit_RK_FBU=3,03,10"} << QStringList{"人孔/手孔分布的塔板序号数中含有重复值"};
    QTest::newRow("01 is plate 1") << QStringList{"lineEdit_RK_FBU=01,10,17"}
                                   << QStringList{"第1块板通常不设人孔，孔的塔板分布序号不能包含：1，建议修改到：2"};
    // The number is judged by value, 21 against 20 plates, but quoted in the message just as it
    // was typed.
    QTest::newRow("full-width plate above NP")
        << QStringList{"lineEdit_RK_FBU=3,10,２１"}
        << QStringList{"人孔/手孔分布的塔板序号须为2到实际塔板数NP之间的整数，不符合的有：２１"};
    QTest::newRow("plate above NP") << QStringList{"lineEdit_RK_FBU=3,10,21"}
                                    << QStringList{"人孔/手孔分布的塔板序号须为2到实际塔板数NP之间的整数，不符合的有：21"};
    // A sign opening an item reads the same wherever the item stands.
    QTest::newRow("negative plate inside the list")
        << QStringList{"lineEdit_RK_FBU=3,10,-17"}
        << QStringList{"人孔/手孔分布的塔板序号须为2到实际塔板数NP之间的整数，不符合的有：-17"};
    // One entry breaks three rules at once: the count is 1 and not 3, plate 10 is missing, and
    // -450 is out of range.
    QTest::newRow("negative plate alone")
        << QStringList{"lineEdit_RK_FBU=-450"}
        << QStringList{"人孔/手孔分布的塔板序号数与人孔/手孔数NR不一致",
                       "进料板处必须开人孔/手孔，孔的塔板分布序号需包括进料板序号NF",
                       "人孔/手孔分布的塔板序号须为2到实际塔板数NP之间的整数，不符合的有：-450"};
    // "+10" counts as plate 10, so it also satisfies the rule on the feed plate.
    QTest::newRow("plus sign inside the list") << QStringList{"lineEdit_RK_FBU=3,+10,17"} << QStringList{};
    QTest::newRow("two signs inside the list")
        << QStringList{"lineEdit_RK_FBU=3,10,--17"} << QStringList{"人孔/手孔分布中含有除','的非数字(或空)"};
    // Plates that break the range rule are gathered into one message, joined by "、" in the order
    // typed.
    QTest::newRow("plates that are no whole numbers")
        << QStringList{"lineEdit_RK_FBU=3.5,10,0"}
        << QStringList{"人孔/手孔分布的塔板序号须为2到实际塔板数NP之间的整数，不符合的有：3.5、0"};
    QTest::newRow("plate NP itself") << QStringList{"lineEdit_RK_FBU=3,10,20"} << QStringList{};
    // Plate 21 is in the list, so the feed plate rule is content. The value is still above NP = 20
    // and is reported once as NF and once as a hole plate.
    QTest::newRow("feed plate above NP")
        << QStringList{"spinBox_NF=21", "lineEdit_RK_FBU=3,21,17"}
        << QStringList{"进料板的位置NF不能大于实际塔板数NP",
                       "人孔/手孔分布的塔板序号须为2到实际塔板数NP之间的整数，不符合的有：21"};
    QTest::newRow("feed plate equal to NP") << QStringList{"spinBox_NF=20", "lineEdit_RK_FBU=3,10,20"}
                                            << QStringList{};

    // A wall of the whole outer radius leaves no bore to draw.
    QTest::newRow("wall exactly half the outer diameter")
        << QStringList{"lineEdit_tubeN1_DO=25", "lineEdit_tubeN1_Th=12.5"}
        << QStringList{"接管N1的壁厚不能等于外半径(管子没有内孔)"};
    QTest::newRow("N2 17 with wall 8.5")
        << QStringList{"lineEdit_tubeN2_DO=17", "lineEdit_tubeN2_Th=8.5"}
        << QStringList{"接管N2的壁厚不能等于外半径(管子没有内孔)"};
    // Half of 17 is 8.5, so 8.49 still leaves a bore and passes, while 8.5 and above do not.
    QTest::newRow("wall just below half the outer diameter")
        << QStringList{"lineEdit_tubeN2_DO=17", "lineEdit_tubeN2_Th=8.49"} << QStringList{};
    // A wall of 0 equals half of 0, yet the message about a missing bore does not appear; only the
    // two rules on positive values report.
    QTest::newRow("outer diameter and wall 0")
        << QStringList{"lineEdit_tubeN4_DO=0", "lineEdit_tubeN4_Th=0"}
        << QStringList{"接管N4外径必须大于0", "接管N4壁厚必须大于0"};
    QTest::newRow("wall above half the outer diameter")
        << QStringList{"lineEdit_tubeN1_DO=25", "lineEdit_tubeN1_Th=12.6"}
        << QStringList{"接管N1的壁厚不能大于外半径"};
    QTest::newRow("wall no number skips its comparison")
        << QStringList{"lineEdit_tubeN5_Th=abc"} << QStringList{"接管N5壁厚中含有非数字(或空)"};
    QTest::newRow("outer diameter no number")
        << QStringList{"lineEdit_tubeN3_DO="} << QStringList{"接管N3外径中含有非数字(或空)"};
    QTest::newRow("wall inf") << QStringList{"lineEdit_tubeN2_Th=inf"}
                              << QStringList{"接管N2的壁厚不能大于外半径", "接管N2壁厚必须是有限的数值(不能是inf或nan)"};
    QTest::newRow("outer diameter nan") << QStringList{"lineEdit_tubeN4_DO=nan"}
                                        << QStringList{"接管N4外径必须是有限的数值(不能是inf或nan)"};
    // D goes up to 2000 first because choosing a DN also changes the nozzle's outer diameter. On
    // the usual 1000 the nozzle would be wider than the column too, as the DN 1400 row shows.
    QTest::newRow("DN without a flange")
        << QStringList{"comboBox_D=2000", "comboBox_tubeN2_DN=1200"}
        << QStringList{"接管N2的公称直径DN1200没有对应的法兰尺寸，无法绘制"};
    QTest::newRow("DN 1000 has a flange") << QStringList{"comboBox_D=2000", "comboBox_tubeN2_DN=1000"}
                                          << QStringList{};
    QTest::newRow("nozzle wider than the column")
        << QStringList{"lineEdit_tubeN4_DO=1000.5"} << QStringList{"接管N4外径不能大于塔径D"};
    QTest::newRow("nozzle as wide as the column") << QStringList{"lineEdit_tubeN4_DO=1000"} << QStringList{};

    // N1 turns through a bend of inner radius (D/2 - N1)/2 below the bottom head.
    QTest::newRow("N1 at the column radius")
        << QStringList{"lineEdit_tubeN1_DO=500"} << QStringList{"接管N1(塔底出料管)外径须小于塔半径D/2，否则无法绘制其弯头"};
    QTest::newRow("N1 as wide as the column")
        << QStringList{"lineEdit_tubeN1_DO=1000"} << QStringList{"接管N1(塔底出料管)外径须小于塔半径D/2，否则无法绘制其弯头"};
    // Above D only the general width rule reports. The bend rule speaks for N1 from D/2 up to D
    // itself, here from 500 to 1000.
    QTest::newRow("N1 wider than the column")
        << QStringList{"lineEdit_tubeN1_DO=1000.5"} << QStringList{"接管N1外径不能大于塔径D"};
    // The bend radius is (500 - 499.9)/2 = 0.05, small but still above zero. At 500 it would be 0.
    QTest::newRow("N1 just below the column radius") << QStringList{"lineEdit_tubeN1_DO=499.9"} << QStringList{};
    QTest::newRow("N1 radius on a wider column")
        << QStringList{"comboBox_D=1600", "lineEdit_tubeN1_DO=800"}
        << QStringList{"接管N1(塔底出料管)外径须小于塔半径D/2，否则无法绘制其弯头"};
    // The bend belongs to N1 alone, so the same 500 is fine for N2.
    QTest::newRow("N2 at the column radius") << QStringList{"lineEdit_tubeN2_DO=500"} << QStringList{};

    // Half of -450 is -225, and a positive wall is larger than that. The wall comparison therefore
    // reports first and the sign of the diameter second.
    QTest::newRow("outer diameter -450")
        << QStringList{"lineEdit_tubeN3_DO=-450"}
        << QStringList{"接管N3的壁厚不能大于外半径", "接管N3外径必须大于0"};
    QTest::newRow("outer diameter 0") << QStringList{"lineEdit_tubeN1_DO=0"}
                                      << QStringList{"接管N1的壁厚不能大于外半径", "接管N1外径必须大于0"};
    QTest::newRow("wall -450") << QStringList{"lineEdit_tubeN5_Th=-450"} << QStringList{"接管N5壁厚必须大于0"};
    QTest::newRow("wall 0") << QStringList{"lineEdit_tubeN2_Th=0"} << QStringList{"接管N2壁厚必须大于0"};
    // Negative zero compares equal to zero, so it fails "greater than 0" like a plain 0.
    QTest::newRow("wall -0") << QStringList{"lineEdit_tubeN2_Th=-0"} << QStringList{"接管N2壁厚必须大于0"};
    QTest::newRow("large DN on a small column")
        << QStringList{"comboBox_D=1000", "comboBox_tubeN5_DN=1400"}
        << QStringList{"接管N5的公称直径DN1400没有对应的法兰尺寸，无法绘制", "接管N5外径不能大于塔径D"};
}

void TabCheckTest::report()
{
    QFETCH(QStringList, edits);
    QFETCH(QStringList, problems);
    Tab tab;
    fill_valid(tab);
    for (const QString& e : edits)
        apply(tab, e);
    // The flag starts as the opposite of the expected result, so a check that forgot to write it
    // would fail in the last line.
    condition::tab_state().is_data_right = problems.isEmpty() ? false : true; // must be rewritten
    click(tab.ui.pushButton_check);
    // The leading :: is needed because the slot report() hides the function of the same name that
    // builds the expected board.
    QCOMPARE(unstamped(tab.board()), ::report(problems));
    QCOMPARE(condition::tab_state().is_data_right, problems.isEmpty());
}

void TabCheckTest::numbers_run_on_past_nine()
{
    Tab tab; // as it starts: every length empty
    // The nozzle fields are emptied one by one so that each of the ten adds its own problem.
    for (QLineEdit* e : {tab.ui.lineEdit_tubeN1_DO, tab.ui.lineEdit_tubeN1_Th, tab.ui.lineEdit_tubeN2_DO,
                         tab.ui.lineEdit_tubeN2_Th, tab.ui.lineEdit_tubeN3_DO, tab.ui.lineEdit_tubeN3_Th,
                         tab.ui.lineEdit_tubeN4_DO, tab.ui.lineEdit_tubeN4_Th, tab.ui.lineEdit_tubeN5_DO,
                         tab.ui.lineEdit_tubeN5_Th})
        type(e, "");
    // One above the starting plate number of 20, which adds a problem after all the missing
    // numbers.
    tab.ui.spinBox_NF->setValue(21);
    click(tab.ui.pushButton_check);
    // Five lengths and lists, ten nozzle fields and the feed plate make 16 problems, enough to
    // carry the numbering into two digits.
    const QStringList expected = {
        "塔板间距HT中含有非数字(或空)", "塔顶空间HD中含有非数字(或空)", "塔底空间HB中含有非数字(或空)",
        "裙座高度H2中含有非数字(或空)", "人孔/手孔分布中含有除','的非数字(或空)",
        "接管N1外径中含有非数字(或空)", "接管N1壁厚中含有非数字(或空)", "接管N2外径中含有非数字(或空)",
        "接管N2壁厚中含有非数字(或空)", "接管N3外径中含有非数字(或空)", "接管N3壁厚中含有非数字(或空)",
        "接管N4外径中含有非数字(或空)", "接管N4壁厚中含有非数字(或空)", "接管N5外径中含有非数字(或空)",
        "接管N5壁厚中含有非数字(或空)", "进料板的位置NF不能大于实际塔板数NP"};
    QCOMPARE(unstamped(tab.board()), ::report(expected, true));
    // Entry 10 is the outer diameter of N3, after five general entries and four for N1 and N2. The
    // indent stays at four blanks.
    QVERIFY(tab.board().contains("    ❌10.接管N3外径中含有非数字(或空)\n    ❌11."));
    QVERIFY(!condition::tab_state().is_data_right);
}

void TabCheckTest::note_follows_problems()
{
    Tab tab;
    fill_valid(tab);
    // In the valid inputs N1 is the nozzle that differs from its default, and one such nozzle is
    // enough to keep the note away.
    pick(tab.ui.comboBox_tubeN1_DN, "10"); // all five back at their default
    click(tab.ui.pushButton_check);
    QCOMPARE(unstamped(tab.board()), ::report({}, true));
    QVERIFY(condition::tab_state().is_data_right); // a note is no problem

    type(tab.ui.lineEdit_HT, "");
    click(tab.ui.pushButton_check);
    // With a problem present the pass line is gone and the note still follows at the end.
    QCOMPARE(unstamped(tab.board()), ::report({"塔板间距HT中含有非数字(或空)"}, true));
    QVERIFY(!condition::tab_state().is_data_right);
}

// A column taller than any scale lets its sheet hold is drawn at 1:50 all the same; the check
// says so in a note, with the sheet that would hold it, and lets it pass.
void TabCheckTest::column_taller_than_its_sheet_data()
{
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QString>("note");
    // D 2000, 50 plates, five manholes: 34 225 mm in all.
    const QStringList tall{"comboBox_D=2000", "spinBox_NP=50", "spinBox_NR=5", "lineEdit_RK_FBU=3,10,17,24,31",
                           "lineEdit_HT=500", "lineEdit_HD=1500", "lineEdit_HB=2000", "lineEdit_H2=4000",
                           "comboBox_HF=1000", "comboBox_HR=800"};
    // 34225 / 50 = 684.5 mm is over the 580 mm of A2. At 1:60 the column takes about 570 mm, which
    // A1 can hold.
    QTest::newRow("too tall for A2, A1 holds it")
        << tall + QStringList{"comboBox_sheetsize=A2"}
        << "塔总高34225.0mm，A2图纸容纳不下：按1:50绘制高684.5mm，超出图纸长度580mm；A1图纸可以容纳(比例1:60)，请改选A1图纸";
    // Edits are applied in order, so the later D and NP replace those in the common list. Thirty
    // more plates add 15000 mm and the wider head 265, giving 49490, or 989.8 mm at 1:50.
    QTest::newRow("too tall for A1, no sheet holds it")
        << tall + QStringList{"comboBox_D=3000", "spinBox_NP=80", "comboBox_sheetsize=A1"}
        << "塔总高49490.0mm，A1图纸容纳不下：按1:50绘制高989.8mm，超出图纸长度821mm；没有能容纳它的图纸";
    // Here only NP and the sheet differ from the valid inputs: 28575 / 50 = 571.5 mm against 410
    // mm.
    QTest::newRow("too tall for A3, A2 holds it")
        << QStringList{"spinBox_NP=50", "comboBox_sheetsize=A3"}
        << "塔总高28575.0mm，A3图纸容纳不下：按1:50绘制高571.5mm，超出图纸长度410mm；A2图纸可以容纳(比例1:70)，请改选A2图纸";
    QTest::newRow("the same column on A1") << tall + QStringList{"comboBox_sheetsize=A1"} << QString();
    // 8125 mm with its davit (arm 1300) on A3: at 1:30 the davit would leave the frame, at 1:40
    // it stays inside.
    const QStringList issue{"comboBox_D=600", "spinBox_NP=12", "spinBox_NF=6", "spinBox_NR=2",
                            "lineEdit_RK_FBU=3,6", "lineEdit_HT=350", "lineEdit_HD=800", "lineEdit_HB=1000",
                            "lineEdit_H2=2000", "comboBox_HF=500", "comboBox_HR=500",
                            "comboBox_tubeN1_DN=25", "comboBox_tubeN2_DN=25", "comboBox_tubeN3_DN=40",
                            "comboBox_tubeN4_DN=32", "comboBox_tubeN5_DN=20", "comboBox_sheetsize=A3"};
    // 35 plates of 450 on A3 fill 0.77 of it at 1:70, leaving too little room for an arm of 2800.
    const QStringList davit_over{"spinBox_NP=35", "comboBox_DZ_S=2800", "comboBox_sheetsize=A3"};
    QTest::newRow("a davit that fits at the next scale") << issue << QString();
    // The column itself fits, so the note speaks only of the davit with its dimension text and
    // gives the overshoot at 1:70.
    QTest::newRow("a davit that runs out at every scale") << davit_over << "吊柱连同其尺寸标注超出A3图纸的图框：按1:70绘制时超出图框5.9mm；A2图纸可以容纳(比例1:60)，请改选A2图纸";
    // 7025 mm: below every window of A1, so 1:50 as well, but well inside the sheet.
    QTest::newRow("a short column on A1")
        << QStringList{"spinBox_NP=3", "spinBox_NF=2", "spinBox_NR=1", "lineEdit_RK_FBU=2"} << QString();
}

void TabCheckTest::column_taller_than_its_sheet()
{
    QFETCH(QStringList, edits);
    QFETCH(QString, note);
    Tab tab;
    fill_valid(tab);
    for (const QString& e : edits)
        apply(tab, e);
    click(tab.ui.pushButton_check);
    const QString board = unstamped(tab.board());
    // The pass line has to be there even when a note follows, since a sheet that is too small does
    // not make the data wrong.
    QVERIFY2(board.startsWith(kHeader + kPass), qPrintable(board));
    // Compares everything after the pass line, so with an empty note the board must end right
    // there.
    QCOMPARE(board.mid((kHeader + kPass).size()), note.isEmpty() ? QString() : "    ⚠️提示：" + note);
    QVERIFY(condition::tab_state().is_data_right);
}

void TabCheckTest::check_replaces_earlier_board_and_keeps_path_and_controls()
{
    Tab tab;
    // The check must leave the path of an earlier drawing as it is, so a recognisable one is put
    // in first.
    condition::tab_state().conditiondiagram_path = "/somewhere/earlier.dxf";
    tab.ui.plainTextEdit_messageboard->setPlainText("earlier text");
    // The first click, on a tab not yet filled in, writes a board full of problems. The second
    // click must leave none of them, nor the text set by hand.
    click(tab.ui.pushButton_check);
    fill_valid(tab);
    click(tab.ui.pushButton_check);
    QCOMPARE(unstamped(tab.board()), ::report({}));
    QCOMPARE(condition::tab_state().conditiondiagram_path, "/somewhere/earlier.dxf");
    QVERIFY(controls_enabled(tab.ui));
    // The stamp is the first line, 24 characters for a four-digit year.
    QCOMPARE(tab.board().section('\n', 0, 0).size(), 24);
}

QTEST_MAIN(TabCheckTest)
#include "test_tab_check.moc"
