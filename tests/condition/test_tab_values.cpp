// The condition-diagram tab's start state and the values it derives while the engineer types:
// heads, total height, manhole plates, hole diameters, nozzle sizes and the davit.

#include "support_tab_fixture.h"

#include "core/logging.h"

#include <QCheckBox>
#include <QFile>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace tabtest;

namespace {

// Collects the entries in list order, so a comparison with a literal list checks the order and the
// length as well as the words.
QStringList items_of(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Builds the expected plate list for a long column. Both ends count when they lie a multiple of 7
// apart: from 2 to 198 gives 2, 9, ... 198, which is (198 - 2) / 7 + 1 = 29 entries. A start above
// the end gives an empty list.
QStringList every_seventh(int from, int to)
{
    QStringList out;
    for (int p = from; p <= to; p += 7)
        out << QString::number(p);
    return out;
}

} // namespace

// Qt Test runs the private slots in the order declared here, and runs a test once per row when a
// slot of the same name with _data exists. The tests build a fresh Tab of their own, so no row
// sees what another typed. The start failure test is the exception and sets up its window by hand.
class TabValuesTest : public QObject {
    Q_OBJECT
private slots:
    void start_state();
    void standard_head_box_cannot_be_clicked();
    void start_failure_is_logged_and_ends_with_status_1();

    void heads_follow_diameter_data();
    void heads_follow_diameter();
    void total_height_passes_through_incomplete_while_heads_are_rewritten();
    void unticked_standard_head_keeps_typed_heads();
    void total_height_data();
    void total_height();
    void total_height_appears_with_the_last_number();

    void manhole_plates_data();
    void manhole_plates();
    void automatic_manholes_rederive_total_height();
    void unticking_automatic_manholes_keeps_them_editable();
    void boxes_set_from_code_run_no_handler();
    void hole_kind_switches_diameter_list();

    void nozzle_sizes_data();
    void nozzle_sizes();

    void automatic_davit_data();
    void automatic_davit();
    void no_davit_locks_and_returns_to_automatic();
    void manual_davit_load_rebuilds_reach();
    void automatic_box_set_from_code_runs_its_handler();
};

// Pins the values the other tests start from. Several expected numbers further down, such as
// plates 3,10,17 or reach 900, follow from D 1000, NP 20 and NF 10 here, so a changed default
// shows up in this test first.
void TabValuesTest::start_state()
{
    Tab tab;
    const condition::Ui& ui = tab.ui;
    QVERIFY(ui.checkBox_sta_FT->isChecked());
    QVERIFY(!ui.checkBox_sta_FT->isEnabled());
    // D 1000 already went through the head rule at start: h1 is 25 and H1 is 1000 / 4 + 25 = 275.
    QCOMPARE(ui.lineEdit_h1->text(), "25");
    QCOMPARE(ui.lineEdit_H1->text(), "275");
    QVERIFY(!ui.lineEdit_h1->isEnabled());
    QVERIFY(!ui.lineEdit_H1->isEnabled());
    QCOMPARE(ui.comboBox_D->currentText(), "1000");
    QCOMPARE(ui.comboBox_HF->currentText(), "800");
    QCOMPARE(ui.comboBox_HR->currentText(), "650");
    QCOMPARE(items_of(ui.comboBox_DR), QStringList({"450", "500", "600"}));
    QCOMPARE(ui.comboBox_DR->currentText(), "450");
    // The total is derived at start too, but the typed heights HT, HD, HB and H2 are still
    // missing, so the box holds the incomplete text and not an empty string.
    QCOMPARE(ui.lineEdit_H->text(), "输入不完整");
    for (const QLineEdit* outer : {ui.lineEdit_tubeN1_DO, ui.lineEdit_tubeN2_DO, ui.lineEdit_tubeN3_DO,
                                   ui.lineEdit_tubeN4_DO, ui.lineEdit_tubeN5_DO})
        QCOMPARE(outer->text(), "17");
    for (const QLineEdit* wall : {ui.lineEdit_tubeN1_Th, ui.lineEdit_tubeN2_Th, ui.lineEdit_tubeN3_Th,
                                  ui.lineEdit_tubeN4_Th, ui.lineEdit_tubeN5_Th})
        QCOMPARE(wall->text(), "2.5");
    QVERIFY(!ui.comboBox_DZ_useT->isEnabled());
    QVERIFY(!ui.comboBox_DZ_W->isEnabled());
    QVERIFY(!ui.comboBox_DZ_S->isEnabled());
    // The automatic davit choice for D 1000 has already run, though the three boxes are locked
    // against the engineer.
    QCOMPARE(ui.comboBox_DZ_W->currentText(), "500");
    QCOMPARE(ui.comboBox_DZ_S->currentText(), "900");
    QCOMPARE(ui.spinBox_NP->value(), 20);
    QCOMPARE(ui.spinBox_NF->value(), 10);
    QCOMPARE(ui.spinBox_NR->value(), 3);
    // The plate list stays empty although NR is 3, because plates are derived only once the
    // automatic box is ticked.
    QCOMPARE(ui.lineEdit_RK_FBU->text(), "");
    QVERIFY(!ui.checkBox_RKSK_NUMFBU->isChecked());
    QVERIFY(ui.spinBox_NR->isEnabled());
    QVERIFY(ui.lineEdit_RK_FBU->isEnabled());
    QVERIFY(controls_enabled(ui));
    // This state is reached through tab_state() and not through the Ui, so it has to be checked
    // apart from the widgets.
    QVERIFY(!condition::tab_state().is_data_right);
    QVERIFY(condition::tab_state().conditiondiagram_path.isEmpty());
}

// The locked box has to ignore the mouse while the rule behind it goes on working. The change to D
// 2100 at the end shows that the disabled head edits are still written by the program.
void TabValuesTest::standard_head_box_cannot_be_clicked()
{
    Tab tab;
    QTest::mouseClick(tab.ui.checkBox_sta_FT, Qt::LeftButton);
    QVERIFY(tab.ui.checkBox_sta_FT->isChecked());
    type(tab.ui.lineEdit_H1, "999"); // disabled: the keys go nowhere
    QCOMPARE(tab.ui.lineEdit_H1->text(), "275");
    pick(tab.ui.comboBox_D, "2100");
    QCOMPARE(tab.ui.lineEdit_h1->text(), "40");
    QCOMPARE(tab.ui.lineEdit_H1->text(), "565");
}

// Does without the Tab fixture because the diameter list must be spoiled between setupUi and
// init_main_ui. The test then follows the failure through three traces: the recorded exit status,
// the log file and the widgets that later steps would have filled.
void TabValuesTest::start_failure_is_logged_and_ends_with_status_1()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    core::Logger& log = core::get_logger("module");
    log.add_file_output(dir.filePath("module.log"));

    condition::reset_tab_state();
    QList<int> ended;
    // Stands in for ending the process, so the test survives and can record the status. It must be
    // set before init_main_ui runs. It holds a reference to the local list, so it must not be
    // called once this function has returned.
    condition::tab_state().end_process = [&ended](int status) { ended << status; };
    QMainWindow window;
    condition::Ui ui;
    ui.setupUi(&window);
    // A diameter that is no whole number breaks the head rule, the first derivation.
    ui.comboBox_D->clear();
    ui.comboBox_D->addItem("abc");
    condition::init_main_ui(&ui);
    // The logger is shared by name, so the file output is taken off before the file is read and
    // before the temporary folder is deleted at the end of the test.
    log.remove_outputs();
    condition::reset_tab_state();

    // Comparing the whole list also proves that the process was ended once and not again by a
    // later step.
    QCOMPARE(ended, QList<int>({1}));
    QFile file(dir.filePath("module.log"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The message is Chinese, so the bytes are decoded as UTF-8. Skipping empty parts drops the
    // piece after the last line break, which would otherwise make the count 2.
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains(" - module - ERROR - 错误: "), qPrintable(lines[0]));
    // Nothing after the failing step ran.
    QCOMPARE(ui.lineEdit_H->text(), "");
    // A start that runs through leaves the incomplete text in H and 17 in this edit, so empty
    // boxes show that the later steps were not reached.
    QCOMPARE(ui.lineEdit_tubeN1_DO->text(), "");
}

// The rows bear out H1 = D / 4 + h1, with h1 switching from 25 to 40 between D 2000 and 2100. On
// either side of the switch that gives 500 + 25 = 525 and 525 + 40 = 565.
void TabValuesTest::heads_follow_diameter_data()
{
    QTest::addColumn<QString>("D");
    QTest::addColumn<QString>("h1");
    QTest::addColumn<QString>("H1");
    QTest::newRow("400") << "400" << "25" << "125";
    QTest::newRow("2000 last with 25") << "2000" << "25" << "525";
    QTest::newRow("2100 first with 40") << "2100" << "40" << "565";
    QTest::newRow("5000") << "5000" << "40" << "1290";
}

void TabValuesTest::heads_follow_diameter()
{
    QFETCH(QString, D);
    QFETCH(QString, h1);
    QFETCH(QString, H1);
    Tab tab;
    pick(tab.ui.comboBox_D, D);
    QCOMPARE(tab.ui.lineEdit_h1->text(), h1);
    QCOMPARE(tab.ui.lineEdit_H1->text(), H1);
}

// Rewriting the heads after a new diameter is not one step for the total: the box shows the
// incomplete text before it settles. Code that listens to this edit must therefore expect a moment
// without a number.
void TabValuesTest::total_height_passes_through_incomplete_while_heads_are_rewritten()
{
    Tab tab;
    fill_valid(tab);
    QCOMPARE(tab.ui.lineEdit_H->text(), "15075.0");
    // The spy is attached after the valid values are filled in, so it records just the texts
    // caused by the new diameter.
    QSignalSpy spy(tab.ui.lineEdit_H, &QLineEdit::textChanged);
    pick(tab.ui.comboBox_D, "2100");
    QStringList seen;
    for (const QList<QVariant>& args : spy)
        seen << args.at(0).toString();
    // H1 goes 275 -> 565: 15075 + 290.
    QCOMPARE(seen.first(), "输入不完整");
    // Only the first and the last text are pinned. How many intermediate texts come between them
    // is left open.
    QCOMPARE(seen.last(), "15365.0");
    QCOMPARE(tab.ui.lineEdit_H->text(), "15365.0");
}

// Follows the head edits through unlocking, typing and locking again. While the box is unticked
// the diameter leaves both heads alone. Ticking it again discards the typed values in favour of
// those for the current diameter.
void TabValuesTest::unticked_standard_head_keeps_typed_heads()
{
    Tab tab;
    fill_valid(tab);
    // Only a test can enable the box; the running tab keeps it locked.
    tab.ui.checkBox_sta_FT->setEnabled(true);
    click(tab.ui.checkBox_sta_FT);
    QVERIFY(tab.ui.lineEdit_H1->isEnabled());
    QVERIFY(tab.ui.lineEdit_h1->isEnabled());
    QCOMPARE(tab.ui.lineEdit_H1->text(), "275");
    type(tab.ui.lineEdit_H1, "300");
    // H1 enters the total as a plain term: 25 more than 275 lifts 15075 to 15100.
    QCOMPARE(tab.ui.lineEdit_H->text(), "15100.0");
    pick(tab.ui.comboBox_D, "2100");
    // With the box ticked, D 2100 would have put 565 here and 40 in h1.
    QCOMPARE(tab.ui.lineEdit_H1->text(), "300");
    QCOMPARE(tab.ui.lineEdit_h1->text(), "25");
    type(tab.ui.lineEdit_h1, "x");
    QCOMPARE(tab.ui.lineEdit_H->text(), "输入不完整"); // h1 is tested though not summed

    click(tab.ui.checkBox_sta_FT); // ticked again: locked and back on the head rule
    QVERIFY(!tab.ui.lineEdit_H1->isEnabled());
    QCOMPARE(tab.ui.lineEdit_h1->text(), "40");
    QCOMPARE(tab.ui.lineEdit_H1->text(), "565");
    QCOMPARE(tab.ui.lineEdit_H->text(), "15365.0");
}

// The rows fit H = (NP - 1 - NR) * HT + HF + H1 + (NR - 1) * HR + HD + HB + H2. The first one
// gives 16 * 450 + 800 + 275 + 2 * 650 + 1000 + 1500 + 3000 = 15075. H1 is not a column because it
// follows from D.
void TabValuesTest::total_height_data()
{
    QTest::addColumn<QString>("D");
    QTest::addColumn<QString>("HF");
    QTest::addColumn<QString>("HR");
    QTest::addColumn<int>("NP");
    QTest::addColumn<int>("NR");
    QTest::addColumn<QString>("HT");
    QTest::addColumn<QString>("HD");
    QTest::addColumn<QString>("HB");
    QTest::addColumn<QString>("H2");
    QTest::addColumn<QString>("H");

    QTest::newRow("whole result keeps .0")
        << "1000" << "800" << "650" << 20 << 3 << "450" << "1000" << "1500" << "3000" << "15075.0";
    // 16 spacings of 0.1 make 1.6, added to the 7875 of the other terms.
    QTest::newRow("fractional spacing")
        << "1000" << "800" << "650" << 20 << 3 << "0.1" << "1000" << "1500" << "3000" << "7876.6";
    QTest::newRow("exponent form") << "1000" << "800" << "650" << 20 << 3 << "1e3" << "1000" << "1500"
                                   << "3000" << "23875.0";
    QTest::newRow("blanks around") << "1000" << "800" << "650" << 20 << 3 << " 450 " << "1000"
                                   << "1500" << "3000" << "15075.0";
    QTest::newRow("inf spacing") << "1000" << "800" << "650" << 20 << 3 << "inf" << "1000" << "1500"
                                 << "3000" << "inf";
    // With 4 plates and 3 manholes the factor of HT is 4 - 1 - 3 = 0, and zero times infinity is
    // not a number in floating point.
    QTest::newRow("inf times zero") << "1000" << "800" << "650" << 4 << 3 << "inf" << "1000" << "1500"
                                    << "3000" << "nan";
    // The factor of HT is 1 - 1 - 3 = -3, so the sum is -1350 + 400 + 125 + 600 = -225. The total
    // is shown with its sign and is not cut off at zero.
    QTest::newRow("negative total") << "400" << "400" << "300" << 1 << 3 << "450" << "0" << "0" << "0"
                                    << "-225.0";
    // Doubles of this size lie 2 apart, so the exact sum 16000000000007875 cannot be held and ends
    // on ...7876.
    QTest::newRow("huge in exponent form") << "1000" << "800" << "650" << 20 << 3 << "1e15" << "1000"
                                           << "1500" << "3000" << "1.6000000000007876e+16";
    QTest::newRow("HT empty") << "1000" << "800" << "650" << 20 << 3 << "" << "1000" << "1500"
                              << "3000" << "输入不完整";
    // A thousands separator makes the text no number. Blanks around a number are accepted, as an
    // earlier row shows, but a blank inside it is not, as the next row shows.
    QTest::newRow("HD no number") << "1000" << "800" << "650" << 20 << 3 << "450" << "1,000" << "1500"
                                  << "3000" << "输入不完整";
    QTest::newRow("H2 blank inside") << "1000" << "800" << "650" << 20 << 3 << "450" << "1000" << "1500"
                                     << "30 00" << "输入不完整";
}

// The edits are filled after the lists and spin boxes, so the total is incomplete until H2 is
// typed. The final text is what the row pins, whatever was shown on the way.
void TabValuesTest::total_height()
{
    QFETCH(QString, D);
    QFETCH(QString, HF);
    QFETCH(QString, HR);
    QFETCH(int, NP);
    QFETCH(int, NR);
    QFETCH(QString, HT);
    QFETCH(QString, HD);
    QFETCH(QString, HB);
    QFETCH(QString, H2);
    QFETCH(QString, H);
    Tab tab;
    pick(tab.ui.comboBox_D, D);
    pick(tab.ui.comboBox_HF, HF);
    pick(tab.ui.comboBox_HR, HR);
    tab.ui.spinBox_NP->setValue(NP);
    tab.ui.spinBox_NR->setValue(NR);
    type(tab.ui.lineEdit_HT, HT);
    type(tab.ui.lineEdit_HD, HD);
    type(tab.ui.lineEdit_HB, HB);
    type(tab.ui.lineEdit_H2, H2);
    QCOMPARE(tab.ui.lineEdit_H->text(), H);
}

// Starts from a tab with no typed heights and then changes one input at a time, so each new total
// differs from the last by that input's share alone. A missing connection would leave the previous
// number standing.
void TabValuesTest::total_height_appears_with_the_last_number()
{
    Tab tab;
    type(tab.ui.lineEdit_HT, "450");
    type(tab.ui.lineEdit_HD, "1000");
    type(tab.ui.lineEdit_HB, "1500");
    QCOMPARE(tab.ui.lineEdit_H->text(), "输入不完整");
    type(tab.ui.lineEdit_H2, "3");
    QCOMPARE(tab.ui.lineEdit_H->text(), "12078.0");
    // Keys sent without clearing the edit go behind the 3 and make 3000. The total follows while
    // the number is still being typed.
    QTest::keyClicks(tab.ui.lineEdit_H2, "000");
    QCOMPARE(tab.ui.lineEdit_H->text(), "15075.0");
    // Every input it depends on re-derives it.
    pick(tab.ui.comboBox_HF, "850");
    QCOMPARE(tab.ui.lineEdit_H->text(), "15125.0");
    // HR counts NR - 1 = 2 times, so 50 more per manhole space adds 100.
    pick(tab.ui.comboBox_HR, "700");
    QCOMPARE(tab.ui.lineEdit_H->text(), "15225.0");
    tab.ui.spinBox_NP->setValue(21);
    QCOMPARE(tab.ui.lineEdit_H->text(), "15675.0");
    // One more manhole takes away a spacing of 450 and adds an HR of 700, a net gain of 250.
    tab.ui.spinBox_NR->setValue(4);
    QCOMPARE(tab.ui.lineEdit_H->text(), "15925.0");
    tab.ui.spinBox_NF->setValue(5); // no term of its own
    QCOMPARE(tab.ui.lineEdit_H->text(), "15925.0");
}

// Plates lie 7 apart in both directions from the feed plate NF, and a plate 1 is replaced by 2.
// For NF 10 that gives 3, 10 and 17; for NF 8 it gives 1, 8 and 15, and so 2,8,15. With NF 0 the
// count starts at 7, as there is no plate 0.
void TabValuesTest::manhole_plates_data()
{
    QTest::addColumn<int>("NP");
    QTest::addColumn<int>("NF");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("plates");
    QTest::newRow("start values") << 20 << 10 << 3 << "3,10,17";
    QTest::newRow("plate 1 moves to 2") << 20 << 8 << 3 << "2,8,15";
    QTest::newRow("NP itself taken") << 22 << 1 << 4 << "2,8,15,22";
    QTest::newRow("single plate") << 1 << 1 << 1 << "2";
    QTest::newRow("no feed plate") << 20 << 0 << 2 << "7,14";
    QTest::newRow("nothing at all") << 5 << 0 << 0 << "";
    QTest::newRow("feed above NP") << 20 << 25 << 4 << "4,11,18,25";
    // 100 leaves 2 when divided by 7, so the list starts at 2 and ends at 198, the last step
    // within 200 plates.
    QTest::newRow("largest column") << 200 << 100 << 29 << every_seventh(2, 198).join(',');
}

// The box is ticked first, so the plates are derived again after each of the two spin box changes.
// The row's result must hold after the second one, whatever the first gave with the old feed
// plate.
void TabValuesTest::manhole_plates()
{
    QFETCH(int, NP);
    QFETCH(int, NF);
    QFETCH(int, count);
    QFETCH(QString, plates);
    Tab tab;
    click(tab.ui.checkBox_RKSK_NUMFBU);
    QVERIFY(!tab.ui.spinBox_NR->isEnabled());
    QVERIFY(!tab.ui.lineEdit_RK_FBU->isEnabled());
    QCOMPARE(tab.ui.lineEdit_RK_FBU->text(), "3,10,17");
    tab.ui.spinBox_NP->setValue(NP);
    tab.ui.spinBox_NF->setValue(NF);
    QCOMPARE(tab.ui.spinBox_NR->value(), count);
    // The text is checked beside the value because clearing a spin box empties what it shows
    // without changing value(). A check of the value alone would miss a blank box.
    QCOMPARE(tab.ui.spinBox_NR->text(), QString::number(count)); // the cleared text is back
    QCOMPARE(tab.ui.lineEdit_RK_FBU->text(), plates);
}

// The count written by the automatic choice has to reach the total just as a typed one does. If it
// did not, the total would still be reckoned with 3 manholes and read 15975.
void TabValuesTest::automatic_manholes_rederive_total_height()
{
    Tab tab;
    fill_valid(tab);
    tab.ui.spinBox_NF->setValue(1);
    tab.ui.spinBox_NP->setValue(22);
    click(tab.ui.checkBox_RKSK_NUMFBU);
    QCOMPARE(tab.ui.spinBox_NR->value(), 4);
    // (22 - 1 - 4) * 450 + 800 + 275 + 3 * 650 + 1000 + 1500 + 3000
    QCOMPARE(tab.ui.lineEdit_H->text(), "16175.0");
}

// Unticking hands the derived list over as a starting point: it is kept, unlocked and no longer
// tied to the feed plate.
void TabValuesTest::unticking_automatic_manholes_keeps_them_editable()
{
    Tab tab;
    click(tab.ui.checkBox_RKSK_NUMFBU);
    tab.ui.spinBox_NF->setValue(8);
    click(tab.ui.checkBox_RKSK_NUMFBU);
    QVERIFY(tab.ui.spinBox_NR->isEnabled());
    QVERIFY(tab.ui.lineEdit_RK_FBU->isEnabled());
    QCOMPARE(tab.ui.lineEdit_RK_FBU->text(), "2,8,15");
    tab.ui.spinBox_NF->setValue(10); // no longer followed
    QCOMPARE(tab.ui.lineEdit_RK_FBU->text(), "2,8,15");
    type(tab.ui.lineEdit_RK_FBU, "4,10,16");
    QCOMPARE(tab.ui.lineEdit_RK_FBU->text(), "4,10,16");
}

// Code that ticks one of these boxes must also bring the dependent widgets into line itself, since
// setChecked emits toggled but not clicked. The davit's automatic box is wired differently and has
// its own test at the end.
void TabValuesTest::boxes_set_from_code_run_no_handler()
{
    Tab tab;
    // Wired on clicked: a change made by the program reaches no handler.
    tab.ui.checkBox_RKSK_NUMFBU->setChecked(true);
    QVERIFY(tab.ui.spinBox_NR->isEnabled());
    QCOMPARE(tab.ui.lineEdit_RK_FBU->text(), "");
    tab.ui.checkBox_IF_noDZ->setChecked(true);
    QVERIFY(tab.ui.checkBox_IF_autoDZ->isChecked());
    QVERIFY(tab.ui.checkBox_IF_autoDZ->isEnabled());
    tab.ui.checkBox_sta_FT->setChecked(false);
    QVERIFY(!tab.ui.lineEdit_H1->isEnabled());
}

// A new kind of hole replaces the whole list and selects its first entry. A non-first entry is
// picked before each switch, so the test can tell a fresh selection from one that was already
// there.
void TabValuesTest::hole_kind_switches_diameter_list()
{
    Tab tab;
    pick(tab.ui.comboBox_DR, "600");
    click(tab.ui.radioButton_SK);
    QCOMPARE(items_of(tab.ui.comboBox_DR), QStringList({"100", "150", "200", "250"}));
    QCOMPARE(tab.ui.comboBox_DR->currentText(), "100");
    pick(tab.ui.comboBox_DR, "250");
    click(tab.ui.radioButton_RK);
    QCOMPARE(items_of(tab.ui.comboBox_DR), QStringList({"450", "500", "600"}));
    QCOMPARE(tab.ui.comboBox_DR->currentText(), "450");
}

// Each of the five nozzles has at least one row, so a nozzle wired to another one's edits is
// caught.
void TabValuesTest::nozzle_sizes_data()
{
    QTest::addColumn<int>("nozzle");
    QTest::addColumn<QString>("DN");
    QTest::addColumn<QString>("outer");
    QTest::addColumn<QString>("wall");
    QTest::newRow("N1 DN20") << 1 << "20" << "27" << "2.5";
    QTest::newRow("N2 DN25") << 2 << "25" << "34" << "4";
    QTest::newRow("N3 DN300") << 3 << "300" << "325" << "10";
    QTest::newRow("N3 DN350") << 3 << "350" << "356" << "10";
    QTest::newRow("N4 DN900") << 4 << "900" << "914" << "12";
    QTest::newRow("N5 DN2000") << 5 << "2000" << "2032" << "16";
    QTest::newRow("N5 back to DN10") << 5 << "10" << "17" << "2.5";
}

// The edits and lists are found by their object names, so the nozzle number can come from the row.
// A renamed widget would make findChild return null.
void TabValuesTest::nozzle_sizes()
{
    QFETCH(int, nozzle);
    QFETCH(QString, DN);
    QFETCH(QString, outer);
    QFETCH(QString, wall);
    Tab tab;
    auto edit = [&](int n, const char* kind) {
        return tab.ui.centralwidget->findChild<QLineEdit*>(QStringLiteral("lineEdit_tubeN%1_%2").arg(n).arg(kind));
    };
    // What the engineer typed is overwritten by a new DN.
    type(edit(nozzle, "DO"), "99");
    type(edit(nozzle, "Th"), "9");
    if (DN == "10")
        pick(tab.ui.centralwidget->findChild<QComboBox*>(QStringLiteral("comboBox_tubeN%1_DN").arg(nozzle)), "15");
    // The start sizes 17 and 2.5 are those of DN 10, so the row for 10 goes through 15 first. That
    // makes the final pick a real change that has to overwrite the earlier sizes.
    pick(tab.ui.centralwidget->findChild<QComboBox*>(QStringLiteral("comboBox_tubeN%1_DN").arg(nozzle)), DN);
    QCOMPARE(edit(nozzle, "DO")->text(), outer);
    QCOMPARE(edit(nozzle, "Th")->text(), wall);
    // The other four nozzles must keep their start sizes, which shows that a handler writes to its
    // own pair of edits.
    for (int other = 1; other <= 5; ++other) {
        if (other == nozzle)
            continue;
        QCOMPARE(edit(other, "DO")->text(), "17");
        QCOMPARE(edit(other, "Th")->text(), "2.5");
    }
}

// The diameter decides load and reach together. Load 500 goes with a list of 26 reaches from 800,
// load 1000 with one of 14 from 1000. A diameter without a match brings load 500, and the reach
// then depends on whether the load changed.
void TabValuesTest::automatic_davit_data()
{
    QTest::addColumn<QStringList>("diameters"); // chosen in this order, from the start state
    QTest::addColumn<QString>("load");
    QTest::addColumn<QString>("reach");
    QTest::addColumn<int>("reaches"); // length of the reach list
    QTest::newRow("800") << QStringList{"800"} << "500" << "800" << 26;
    QTest::newRow("1500 upper bound inclusive") << QStringList{"1500"} << "500" << "1300" << 26;
    QTest::newRow("1700") << QStringList{"1700"} << "500" << "1400" << 26;
    QTest::newRow("1800 switches load") << QStringList{"1800"} << "1000" << "1500" << 14;
    QTest::newRow("3500") << QStringList{"3500"} << "1000" << "2800" << 14;
    QTest::newRow("5000") << QStringList{"5000"} << "1000" << "3000" << 14;
    QTest::newRow("no match keeps reach") << QStringList{"600"} << "500" << "900" << 26;
    // D 1800 sets load 1000, so going to 600 changes the load back and rebuilds the list, which
    // lands on its first entry, 800. In the row above the load stays 500, the list is not rebuilt
    // and 900 survives.
    QTest::newRow("no match after load change") << QStringList{"1800", "600"} << "500" << "800" << 26;
}

void TabValuesTest::automatic_davit()
{
    QFETCH(QStringList, diameters);
    QFETCH(QString, load);
    QFETCH(QString, reach);
    QFETCH(int, reaches);
    Tab tab;
    for (const QString& D : diameters)
        pick(tab.ui.comboBox_D, D);
    QCOMPARE(tab.ui.comboBox_DZ_W->currentText(), load);
    QCOMPARE(tab.ui.comboBox_DZ_S->currentText(), reach);
    QCOMPARE(tab.ui.comboBox_DZ_S->count(), reaches);
    // The first entry tells the two lists apart, so a list that does not belong to the shown load
    // is caught even if the current reach happens to fit.
    QCOMPARE(tab.ui.comboBox_DZ_S->itemText(0), load == "500" ? "800" : "1000");
}

// Without a davit the automatic box is unticked and locked too, yet the last load and reach stay
// on show. Bringing the davit back restores the automatic choice and applies it to the diameter
// picked in between.
void TabValuesTest::no_davit_locks_and_returns_to_automatic()
{
    Tab tab;
    click(tab.ui.checkBox_IF_noDZ);
    QVERIFY(!tab.ui.checkBox_IF_autoDZ->isChecked());
    QVERIFY(!tab.ui.checkBox_IF_autoDZ->isEnabled());
    QVERIFY(!tab.ui.comboBox_DZ_useT->isEnabled());
    QVERIFY(!tab.ui.comboBox_DZ_W->isEnabled());
    QVERIFY(!tab.ui.comboBox_DZ_S->isEnabled());
    QCOMPARE(tab.ui.comboBox_DZ_W->currentText(), "500");
    QCOMPARE(tab.ui.comboBox_DZ_S->currentText(), "900");

    pick(tab.ui.comboBox_D, "1800"); // no automatic choice without a davit
    QCOMPARE(tab.ui.comboBox_DZ_W->currentText(), "500");
    QCOMPARE(tab.ui.comboBox_DZ_S->currentText(), "900");

    click(tab.ui.checkBox_IF_noDZ);
    QVERIFY(tab.ui.checkBox_IF_autoDZ->isChecked());
    QVERIFY(tab.ui.checkBox_IF_autoDZ->isEnabled());
    QVERIFY(!tab.ui.comboBox_DZ_W->isEnabled());
    QCOMPARE(tab.ui.comboBox_DZ_W->currentText(), "1000");
    QCOMPARE(tab.ui.comboBox_DZ_S->currentText(), "1500");
}

// In manual mode a new load still swaps the reach list and selects its first entry, so a reach has
// to be chosen after the load. The diameter has no say until automatic is ticked again.
void TabValuesTest::manual_davit_load_rebuilds_reach()
{
    Tab tab;
    click(tab.ui.checkBox_IF_autoDZ);
    QVERIFY(tab.ui.comboBox_DZ_useT->isEnabled());
    QVERIFY(tab.ui.comboBox_DZ_W->isEnabled());
    QVERIFY(tab.ui.comboBox_DZ_S->isEnabled());
    QCOMPARE(tab.ui.comboBox_DZ_S->currentText(), "900");
    pick(tab.ui.comboBox_DZ_W, "1000");
    QCOMPARE(tab.ui.comboBox_DZ_S->currentText(), "1000");
    QCOMPARE(items_of(tab.ui.comboBox_DZ_S),
             QStringList({"1000", "1100", "1200", "1300", "1400", "1500", "1600", "1800", "2000", "2200",
                          "2400", "2600", "2800", "3000"}));
    pick(tab.ui.comboBox_DZ_S, "2400");
    pick(tab.ui.comboBox_D, "4000"); // manual: the diameter no longer decides
    QCOMPARE(tab.ui.comboBox_DZ_S->currentText(), "2400");
    pick(tab.ui.comboBox_DZ_W, "500");
    QCOMPARE(tab.ui.comboBox_DZ_S->currentText(), "800");
    QCOMPARE(tab.ui.comboBox_DZ_S->count(), 26);
    QCOMPARE(tab.ui.comboBox_DZ_S->itemText(25), "5000");

    click(tab.ui.checkBox_IF_autoDZ); // back to automatic: picked at once
    QVERIFY(!tab.ui.comboBox_DZ_W->isEnabled());
    // D 4000 was picked while the choice was manual. Its load and reach appear now without another
    // change of diameter.
    QCOMPARE(tab.ui.comboBox_DZ_W->currentText(), "1000");
    QCOMPARE(tab.ui.comboBox_DZ_S->currentText(), "3000");
}

// This box is also switched by the no-davit handler, so locking and unlocking has to follow its
// state and not just the mouse.
void TabValuesTest::automatic_box_set_from_code_runs_its_handler()
{
    Tab tab;
    // Wired on toggled: a change by the program reaches the handler too.
    tab.ui.checkBox_IF_autoDZ->setChecked(false);
    QVERIFY(tab.ui.comboBox_DZ_W->isEnabled());
    tab.ui.checkBox_IF_autoDZ->setChecked(true);
    QVERIFY(!tab.ui.comboBox_DZ_W->isEnabled());
}

// The macro supplies main with the application object that widgets need. The moc output is
// included below because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TabValuesTest)
#include "test_tab_values.moc"
