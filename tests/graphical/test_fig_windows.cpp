/*
 * Drives the tab's built-in data window and Excel import window as a user would, with clicks and
 * keys, and checks what ends up in the tab's two-row table and what the boxes say. Tests with a
 * _data partner run once per row of that partner, on a fresh FigMainWindow. Sheets are written by
 * Python at run time or taken from the fixture folder, and the file dialog and message boxes are
 * mostly replaced by callbacks so that nothing waits for a user. The same executable has a second
 * mode, chosen in main: one test copies it into a small tree of its own, starts it as a child and
 * talks to it over standard input and output.
 */
#include <QtTest>

#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>

#include <cstdio>
#include <memory>
#include <tuple>
#include <string_view>
#include <utility>
#include <vector>

#include "core/save_folder.h"
#include "core/spreadsheet.h"
#include "graphical/arrangement_delegate.h"
#include "graphical/builtin_data_window.h"
#include "graphical/fig_window.h"
#include "graphical/import_window.h"
#include "support_figui.h"

using graphical::FigMainWindow;
using graphical::VLEImportWindow;
using graphical::VLESystemSelectWindow;
using UI::vle_import_ui::SvgDelegate;

namespace {

// Writes sheet `name` in `dir` from rows of cells (None for an empty cell; a text "=..." is a
// formula without a stored result) and, from an optional object, cells by name.
const char* kSheet = R"(
import sys, json, openpyxl
rows = json.loads(sys.argv[2])
wb = openpyxl.Workbook(); ws = wb.active
for r, row in enumerate(rows):
    for c, v in enumerate(row):
        if v is not None: ws.cell(row=r + 1, column=c + 1, value=v)
for ref, v in (json.loads(sys.argv[3]) if len(sys.argv) > 3 else {}).items():
    ws[ref] = v
wb.save(sys.argv[1])
)";

QStringList texts(const FigMainWindow& tab, int row)
{
    return figui::row_texts(tab, row);
}

} // namespace

// Qt Test finds the tests through the private slots, so a slot missing from this section is never
// run. A slot named like another with _data appended supplies its rows and is not a test itself;
// renaming one without the other breaks the pair.
class FigWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void builtin_window();
    void builtin_sets_fill_the_table();
    void builtin_cancel_leaves_the_table_data();
    void builtin_cancel_leaves_the_table();
    void keys_as_in_a_dialog_data();
    void keys_as_in_a_dialog();
    void import_form();
    void import_data();
    void import();
    void import_cancelled_and_reset();
    void real_files_data();
    void real_files();
    void program_removed_while_running_data();
    void program_removed_while_running();
    void import_dialog_starts_among_the_users_files();
    void delegate_geometry();
    void delegate_paints_picture_and_name();

private:
    // Holds the sheets of import(), the junk file and the folders of the file dialog test. It
    // lives as long as the test object, so names used in it must not clash between tests.
    QTemporaryDir dir;
    QTemporaryDir written; // the sheets that the Python writers make, from the same tables
    // Set only after the Python script has succeeded, so a failed run is tried again by the next
    // row that needs the sheets.
    bool written_made = false;
    bool write_sheets();
};

void FigWindowsTest::builtin_window()
{
    FigMainWindow tab;
    tab.ui->fig_pushButton_choose_crt_vle->click();
    VLESystemSelectWindow* w = tab.vle_system_select_window;
    QVERIFY(w && w->isVisible());
    QCOMPARE(w->parentWidget(), &tab);
    QCOMPARE(w->windowModality(), Qt::ApplicationModal);
    QCOMPARE(w->size(), QSize(450, 230));
    QCOMPARE(w->windowTitle(), QStringLiteral("选择内置的VLE数据"));
    QCOMPARE(w->combobox_system->count(), 4);
    QCOMPARE(w->combobox_system->itemText(3), QStringLiteral("苯氯苯"));
    QCOMPARE(w->combobox_system->currentText(), QStringLiteral("乙醇水"));
    const QString first = w->lineedit_source->toPlainText();
    QVERIFY(!first.isEmpty());
    QCOMPARE(w->lineedit_source->toolTip(), first);
    // Changing the choice must replace the source text at once, without confirming; the expected
    // text is the second member of the chosen entry in vle_data, the first being its points.
    w->combobox_system->setCurrentText(QStringLiteral("苯氯苯"));
    QCOMPARE(w->lineedit_source->toPlainText(), w->vle_data.at(QStringLiteral("苯氯苯")).second);
    QVERIFY(w->lineedit_source->isReadOnly());
    // Closing must neither destroy the window nor forget the choice: the next click has to bring
    // back the same object, still on 苯氯苯.
    w->close();
    tab.ui->fig_pushButton_choose_crt_vle->click();
    QCOMPARE(tab.vle_system_select_window, w);
    QCOMPARE(w->get_selected_system(), QStringLiteral("苯氯苯"));
    for (const auto& [name, set] : w->vle_data) {
        // Each source says what the data are, at what pressure and from what kind of work,
        // and leaves no placeholder behind.
        QVERIFY2(set.second.contains(QStringLiteral("kPa")), qPrintable(set.second));
        QVERIFY2(set.second.contains(QStringLiteral("手册")) || set.second.contains(QStringLiteral("期刊论文")),
                 qPrintable(set.second));
        QVERIFY2(!set.second.contains(QStringLiteral("待核")), qPrintable(set.second));
        // A set has to run from one pure component to the other, so the points (0, 0) and (1, 1)
        // are part of the data and are not added on loading.
        QCOMPARE(set.first.front(), std::make_pair(0.0, 0.0));
        QCOMPARE(set.first.back(), std::make_pair(1.0, 1.0));
        // Both coordinates must rise strictly, so a repeated x or y fails as well as a falling
        // one. Starting at 1 keeps i - 1 in range.
        for (size_t i = 1; i < set.first.size(); ++i) {
            QVERIFY(set.first[i].first > set.first[i - 1].first);
            QVERIFY(set.first[i].second > set.first[i - 1].second);
        }
    }
}

void FigWindowsTest::builtin_sets_fill_the_table()
{
    FigMainWindow tab;
    QTableWidget* t = tab.ui->tableWidget;
    // Thirty cells of "9" are more than the next set fills, so old values left behind would show.
    // 苯甲苯 has 19 points: they take columns 0 to 18, the last being 1.0, and one empty column
    // numbered 20 follows, which makes 20 columns.
    figui::fill_table(tab, QStringList(30, QStringLiteral("9")), {});
    tab.on_choose_crt_vle();
    VLESystemSelectWindow* w = tab.vle_system_select_window;
    w->combobox_system->setCurrentText(QStringLiteral("苯甲苯"));
    w->pushbutton_confirm->click();
    QVERIFY(!w->isVisible());
    QCOMPARE(t->columnCount(), 20);
    QCOMPARE(texts(tab, 0).mid(0, 2), (QStringList{"0.0", "0.0333"}));
    QCOMPARE(texts(tab, 0)[18], QStringLiteral("1.0"));
    QCOMPARE(texts(tab, 1).mid(0, 2), (QStringList{"0.0", "0.0714"}));
    QVERIFY(!t->item(0, 19) && !t->item(1, 19));
    QCOMPARE(t->horizontalHeaderItem(19)->text(), QStringLiteral("20"));
    QCOMPARE(t->horizontalHeader()->sectionResizeMode(19), QHeaderView::ResizeToContents);

    // The same window is used again with a shorter set, so the table must shrink: 14 points in
    // columns 0 to 13 and an empty one make 15 columns.
    tab.on_choose_crt_vle();
    w->combobox_system->setCurrentText(QStringLiteral("苯氯苯"));
    w->pushbutton_confirm->click();
    QCOMPARE(t->columnCount(), 15);
    QCOMPARE(t->item(0, 13)->text(), QStringLiteral("1.0"));

    tab.on_choose_crt_vle();
    w->combobox_system->setCurrentText(QStringLiteral("乙醇水"));
    w->pushbutton_confirm->click();
    // x and y are equal at this point, the azeotrope of ethanol and water. Here the curve meets
    // the diagonal before its end at (1, 1), which makes this set the hardest of the three for a
    // check that compares lines with the curve.
    QCOMPARE(t->item(0, 15)->text(), QStringLiteral("0.8943"));
    QCOMPARE(t->item(1, 15)->text(), QStringLiteral("0.8943"));

    // The loaded set passes the check with lines that stay below the curve.
    figui::fill_fields(tab, {"0.8", "0.05", "0.7", "0.24", "1.3", "-0.015"});
    QVERIFY(tab.check_data());
    // Column 15 held the azeotrope and the set ends at (1, 1) in column 16, so 17 points are
    // expected; the empty last column must not be counted as a point.
    QCOMPARE(int(tab.equalibru_data->size()), 17);
}

void FigWindowsTest::builtin_cancel_leaves_the_table_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("取消") << QStringLiteral("button");
    QTest::newRow("Escape in the choice box") << QStringLiteral("escape");
}

void FigWindowsTest::builtin_cancel_leaves_the_table()
{
    QFETCH(QString, how);
    FigMainWindow tab;
    figui::fill_table(tab, {"0.3"}, {"0.4"});
    tab.on_choose_crt_vle();
    VLESystemSelectWindow* w = tab.vle_system_select_window;
    if (how == QLatin1String("button")) {
        w->pushbutton_cancel->click();
    } else {
        // Keyboard focus exists only in an active window, and the window system grants activation
        // later, so the test has to wait before it may set the focus.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->combobox_system->setFocus();
        // The choice is changed before Escape, so a window that loaded its choice on closing would
        // be caught by the 0.3 checked below.
        w->combobox_system->setCurrentText(QStringLiteral("苯甲苯"));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->combobox_system));
        // The key goes to the widget with the focus and not to the window, because the choice box
        // sees Escape first and has to let it through.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }
    QVERIFY(!w->isVisible());
    QCOMPARE(tab.ui->tableWidget->item(0, 0)->text(), QStringLiteral("0.3"));
    QCOMPARE(tab.ui->tableWidget->columnCount(), 14);
}

// Each row names a window, the widget that has the focus, the key and what must follow. The plain
// literals become QString when streamed, which fits the QString columns; the keys need the cast to
// int, since a value of another type than its column stops the test.
void FigWindowsTest::keys_as_in_a_dialog_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("outcome"); // "default": its default button pressed; "closed"; "open"
    for (const char* window : {"builtin", "import"}) {
        QTest::addRow("%s: Enter in the choice box", window) << window << "choice" << int(Qt::Key_Return) << "default";
        QTest::addRow("%s: keypad Enter in the choice box", window) << window << "choice" << int(Qt::Key_Enter) << "default";
        QTest::addRow("%s: Enter on the default button", window) << window << "default" << int(Qt::Key_Return) << "default";
        // A button with the focus takes Enter, as in a dialog.
        QTest::addRow("%s: Enter on 取消", window) << window << "cancel" << int(Qt::Key_Return) << "closed";
        QTest::addRow("%s: Escape in the choice box", window) << window << "choice" << int(Qt::Key_Escape) << "closed";
        QTest::addRow("%s: Escape on the default button", window) << window << "default" << int(Qt::Key_Escape) << "closed";
        // Key and modifier travel in one int; the test takes them apart again with
        // Qt::KeyboardModifierMask. Shift+Enter must do nothing at all, so the outcome is "open".
        QTest::addRow("%s: Shift+Enter", window) << window << "choice" << (int(Qt::Key_Return) | int(Qt::ShiftModifier)) << "open";
    }
    // Only the built-in window has a source text. It is read-only, so Enter is of no use to it and
    // must reach the default button.
    QTest::newRow("builtin: Enter in the source text") << "builtin" << "source" << int(Qt::Key_Return) << "default";
}

// Sent where the keyboard sends it: to the widget with the focus, passed up while ignored.
void FigWindowsTest::keys_as_in_a_dialog()
{
    // Both windows are reduced to the same four pointers, so that one sequence of focus, key and
    // checks serves them all. For the import window source stays null, which is why no import row
    // may name it.
    QFETCH(QString, window);
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(QString, outcome);
    FigMainWindow tab;
    figui::fill_table(tab, {"0.3"}, {"0.4"});
    QWidget* w = nullptr;
    QWidget *choice = nullptr, *default_button = nullptr, *cancel = nullptr, *source = nullptr;
    // Counts how often the import window asked for a file, the only visible sign that its default
    // button was pressed, as the chooser below answers with no path.
    int chosen = 0;
    if (window == QLatin1String("builtin")) {
        tab.on_choose_crt_vle();
        VLESystemSelectWindow* b = tab.vle_system_select_window;
        b->combobox_system->setCurrentText(QStringLiteral("苯氯苯"));
        w = b;
        choice = b->combobox_system;
        default_button = b->pushbutton_confirm;
        cancel = b->pushbutton_cancel;
        source = b->lineedit_source;
    } else {
        tab.on_upload_vle_by_xlsx();
        VLEImportWindow* i = tab.vle_import_window;
        // An empty path means that the user cancelled the dialog, so the import window must stay
        // open and the table must keep its 0.3.
        i->open_path_chooser = [&](QWidget*, const QString&, const QString&, const QString&) {
            ++chosen;
            return QString();
        };
        w = i;
        choice = i->ui->combobox_data_arrangement;
        default_button = i->ui->pushbutton_upld_xlsx;
        cancel = i->ui->pushbutton_cancel;
    }
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QWidget* target = focus == QLatin1String("choice")    ? choice
                      : focus == QLatin1String("default") ? default_button
                      : focus == QLatin1String("cancel")  ? cancel
                                                          : source;
    target->setFocus();
    // The focus may change only when events are handled, so this waits for it. Sending the key
    // earlier would test whichever widget had the focus before.
    QTRY_COMPARE(QApplication::focusWidget(), target);

    // The mask splits the packed value: Shift+Enter gives Qt::ShiftModifier here and
    // Qt::Key_Return below. Key_Enter is the key of the number pad and carries KeypadModifier as
    // on a real keyboard; without it a handler that compares modifiers exactly would be tested
    // with an event that no keyboard sends.
    const Qt::KeyboardModifiers modifiers =
        Qt::KeyboardModifiers(key & Qt::KeyboardModifierMask) | (key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key & ~Qt::KeyboardModifierMask), modifiers);
    // Lets anything the key press has queued take effect before the state is examined.
    QCoreApplication::processEvents();

    QTableWidget* t = tab.ui->tableWidget;
    // Recognises the 苯氯苯 set by its 15 columns with 1.0 in column 13. The item is tested before
    // its text is read, because a table cell may have no item.
    const bool confirmed = window == QLatin1String("builtin") && t->columnCount() == 15 &&
                           t->item(0, 13) && t->item(0, 13)->text() == QStringLiteral("1.0");
    if (outcome == QLatin1String("default")) {
        if (window == QLatin1String("builtin")) {
            QVERIFY(confirmed);
            QVERIFY(!w->isVisible());
        } else {
            QCOMPARE(chosen, 1);
            QVERIFY(w->isVisible()); // the file dialog was cancelled
        }
        return;
    }
    // Whether the window closed or stayed open, nothing may have been loaded and no file asked
    // for; the two outcomes differ only in the last check.
    QVERIFY(!confirmed);
    QCOMPARE(chosen, 0);
    QCOMPARE(t->item(0, 0)->text(), QStringLiteral("0.3"));
    QCOMPARE(w->isVisible(), outcome == QLatin1String("open"));
}

void FigWindowsTest::import_form()
{
    FigMainWindow tab;
    tab.ui->fig_pushButton_upld_vle_by_xlsx->click();
    VLEImportWindow* w = tab.vle_import_window;
    QVERIFY(w && w->isVisible());
    // A second request while the window is open must find the same object instead of stacking
    // another one on top.
    tab.on_upload_vle_by_xlsx();
    QCOMPARE(tab.vle_import_window, w);
    QCOMPARE(w->objectName(), QStringLiteral("VLEImportWindow"));
    QCOMPARE(w->windowTitle(), QStringLiteral("通过Excel导入VLE"));
    QCOMPARE(w->size(), QSize(400, 200));
    QCOMPARE(w->windowModality(), Qt::ApplicationModal);
    const auto& ui = *w->ui;
    QCOMPARE(ui.label_data_arrangement->text(), QStringLiteral("数据排列方式："));
    QCOMPARE(ui.pushbutton_upld_xlsx->text(), QStringLiteral("上传Excel文件"));
    QCOMPARE(ui.pushbutton_cancel->text(), QStringLiteral("取消"));
    QCOMPARE(ui.pushbutton_cancel->minimumSize(), QSize(120, 40));
    QCOMPARE(ui.combobox_data_arrangement->minimumSize(), QSize(200, 30));
    QCOMPARE(ui.verticalLayout->contentsMargins(), QMargins(20, 20, 20, 20));
    for (QWidget* wid : std::initializer_list<QWidget*>{ui.label_data_arrangement, ui.combobox_data_arrangement,
                                                        ui.pushbutton_upld_xlsx, ui.pushbutton_cancel}) {
        QVERIFY(wid->font().bold());
        QCOMPARE(wid->font().pointSize(), 9);
    }
    QComboBox* box = ui.combobox_data_arrangement;
    QCOMPARE(box->count(), 2);
    QCOMPARE(box->itemText(0), QStringLiteral("垂直"));
    QCOMPARE(box->itemText(1), QStringLiteral("水平"));
    QCOMPARE(box->currentText(), QStringLiteral("垂直"));
    // The item data under Qt::UserRole is the SVG text of the picture. The view box shows the
    // shape: upright, 140 by 500, for 垂直 and lying, 500 by 140, for 水平.
    QVERIFY(box->itemData(0, Qt::UserRole).toString().contains(QStringLiteral("viewBox=\"0 0 140 500\"")));
    QVERIFY(box->itemData(1, Qt::UserRole).toString().contains(QStringLiteral("viewBox=\"0 0 500 140\"")));
    QVERIFY(dynamic_cast<SvgDelegate*>(box->itemDelegate()));
    // The shown Chinese text and the returned value are different things: 垂直 comes back as
    // "vertical" and 水平 as "horizontal".
    QCOMPARE(w->get_data_arrangement(), QStringLiteral("vertical"));
}

// In the JSON rows null leaves a cell out of the sheet altogether. The expected column count is
// the number of points plus one, as an empty column follows the data: five points give 6. The tag
// of a row also becomes the file name of its sheet, so it must be unique and free of characters
// that a file name can't hold.
void FigWindowsTest::import_data()
{
    QTest::addColumn<QString>("arrangement");
    QTest::addColumn<QString>("rows");  // JSON
    QTest::addColumn<QString>("extra"); // JSON object: further cells by name
    QTest::addColumn<int>("columns");   // table columns afterwards; 0: unchanged, window open
    QTest::addColumn<QStringList>("x");
    QTest::addColumn<QStringList>("y");
    QTest::addColumn<QString>("box");   // what the warning box says when the import fails
    QTest::addColumn<QString>("notice"); // what the notice box says after it; empty: none
    const QString n = QStringLiteral("<none>");
    QTest::newRow("vertical") << "垂直" << R"([["x","y"],[0.1,0.2],[0.3,0.5],[0.5,0.7],[0.7,0.8],[0.9,0.95]])" << "{}"
                              << 6 << QStringList{"0.1", "0.3", "0.5", "0.7", "0.9", n}
                              << QStringList{"0.2", "0.5", "0.7", "0.8", "0.95", n} << "" << "";
    // Row 4 has no x but holds 0.6, so it is dropped and named. Row 6 is empty and goes without a
    // word. The 1 and the 5 in the third column are not read. Four points remain, hence 5 columns.
    QTest::newRow("vertical skips a row with an empty first cell")
        << "垂直" << R"([["x","y",1],[0.1,0.2,5],[0.3,0.5],[null,0.6],[0.7,0.8],[],[0.9,0.95]])" << "{}" << 5
        << QStringList{"0.1", "0.3", "0.7", "0.9", n} << QStringList{"0.2", "0.5", "0.8", "0.95", n} << ""
        << "导入时跳过了第4行（第一个单元格为空），这些行中的数据未导入";
    // Only rows that held a value are named; a row with nothing in the two columns loses nothing.
    QTest::newRow("skipped rows named once, as ranges")
        << "垂直" << R"([[null,"note"],["x","y"],[0.1,0.2],[null,0.3],[null,0.4],[null,0.5],[0.6,0.7],[null,null,9],[null,0.8]])"
        << "{}" << 3 << QStringList{"0.1", "0.6", n} << QStringList{"0.2", "0.7", n} << ""
        << "导入时跳过了第1、4至6、9行（第一个单元格为空），这些行中的数据未导入";
    // The skipped rows are 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 22 and 24: twelve rows in eleven
    // ranges, because 21 and 22 join. The notice lists ten ranges and then gives the total of
    // rows, not of ranges, so row 24 is counted but not named. Eleven points remain, hence 12
    // columns.
    QTest::newRow("more than ten skipped ranges")
        << "垂直" << R"([["x","y"],[0.1,0.2],[null,1],[0.2,0.3],[null,1],[0.3,0.4],[null,1],[0.4,0.5],[null,1],[0.5,0.6],[null,1],[0.6,0.7],[null,1],[0.7,0.8],[null,1],[0.8,0.9],[null,1],[0.9,0.9],[null,1],[1,1],[null,1],[null,1],[1,1],[null,1]])"
        << "{}" << 12 << QStringList{"0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1.0", "1.0", n}
        << QStringList{"0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "0.9", "1.0", "1.0", n} << ""
        << "导入时跳过了第3、5、7、9、11、13、15、17、19、21至22等，共12行（第一个单元格为空），这些行中的数据未导入";
    // A label row without its first label is skipped; the numbers below it are all data, the
    // first row of them too. A label row of texts below a skipped note is still the labels
    // (above).
    QTest::newRow("a label row without its first label")
        << "垂直" << R"([[null,"y"],[0.1,0.2],[0.3,0.5],[0.5,0.7]])" << "{}" << 4 << QStringList{"0.1", "0.3", "0.5", n}
        << QStringList{"0.2", "0.5", "0.7", n} << "" << "导入时跳过了第1行（第一个单元格为空），这些行中的数据未导入";
    // A row of numbers is never taken for labels, typed as text or not; one text makes labels.
    QTest::newRow("numbers typed as text on top")
        << "垂直" << R"([["0.1"," 0.25"],["0.3","0.55"]])" << "{}" << 3 << QStringList{"0.1", "0.3", n}
        << QStringList{" 0.25", "0.55", n} << "" << "";
    // The text "x" is enough to make the first row labels, so the 1 beside it is dropped with it.
    QTest::newRow("a label beside a number")
        << "垂直" << R"([["x",1],[0.1,0.2],[0.3,0.5]])" << "{}" << 3 << QStringList{"0.1", "0.3", n}
        << QStringList{"0.2", "0.5", n} << "" << "";
    // In the horizontal arrangement the first column is what the first row is in the vertical one.
    // "0.1" and "0.3" read as numbers, so the column stays as the first point.
    QTest::newRow("horizontal numbers typed as text in front")
        << "水平" << R"([["0.1",0.4],["0.3",0.6]])" << "{}" << 3 << QStringList{"0.1", "0.4", n}
        << QStringList{"0.3", "0.6", n} << "" << "";
    // Column A has no x but holds "y", so it counts as a skipped column with a value and is named
    // by its letter. 0.1 and 0.4 are both kept: no second column is taken for labels.
    QTest::newRow("a label column without its first label")
        << "水平" << R"([[null,0.1,0.4],["y",0.3,0.6]])" << "{}" << 3 << QStringList{"0.1", "0.4", n}
        << QStringList{"0.3", "0.6", n} << "" << "导入时跳过了第A列（第一个单元格为空），这些列中的数据未导入";
    // The row is named by its number on the sheet, whatever was skipped above it.
    QTest::newRow("row number after a skipped row")
        << "垂直" << R"([["x","y"],[0.1,0.2],[0.3,0.5],[0.5,0.7],[null,0.5],[0.7]])" << "{}" << 0 << QStringList{}
        << QStringList{} << "导入失败：第6行的列数与其他行不一致" << "";
    // Rows 1 and 2 are skipped and row 3 holds the labels, so the short row is the second of those
    // kept but must be reported as 4. A failed import gives only the error and no notice of the
    // skipped rows.
    QTest::newRow("row number after skipped rows at the top")
        << "垂直" << R"([[null,1],[null,2],["x","y"],[0.1]])" << "{}" << 0 << QStringList{} << QStringList{}
        << "导入失败：第4行的列数与其他行不一致" << "";
    QTest::newRow("vertical missing y") << "垂直" << R"([["x","y"],[0.1,0.2],[0.3]])" << "{}" << 0
                                        << QStringList{} << QStringList{} << "导入失败：第3行的列数与其他行不一致" << "";
    // The labels count as a row in this check, but one row is still fewer than the two demanded.
    QTest::newRow("only a header") << "垂直" << R"([["x","y"]])" << "{}" << 0 << QStringList{} << QStringList{}
                                   << "导入失败：数据行数不足，至少需要2行数据" << "";
    // The only row lacks its first cell and is skipped, so nothing is left. The message is the one
    // for a sheet without data, not the one for too few rows.
    QTest::newRow("empty sheet") << "垂直" << R"([[null,"y"]])" << "{}" << 0 << QStringList{} << QStringList{}
                                 << "导入失败：Excel文件中没有有效数据" << "";
    // Only the first two rows are read, so the row "z" may hold anything.
    QTest::newRow("horizontal") << "水平" << R"([["x",0.1,0.4,0.6],["y",0.3,0.6,0.8],["z",9,9,9]])" << "{}"
                                << 4 << QStringList{"0.1", "0.4", "0.6", n} << QStringList{"0.3", "0.6", "0.8", n} << "" << "";
    // Column C is empty in both rows, so dropping it loses nothing and no notice appears. In the
    // next case the same gap has a y value and has to be named.
    QTest::newRow("horizontal skips a column with an empty first cell")
        << "水平" << R"([["x",0.1,null,0.6],["y",0.3,null,0.8]])" << "{}" << 3 << QStringList{"0.1", "0.6", n}
        << QStringList{"0.3", "0.8", n} << "" << "";
    QTest::newRow("horizontal names a skipped column that held a value")
        << "水平" << R"([["x",0.1,null,0.6,null],["y",0.3,0.5,0.8,0.9]])" << "{}" << 3 << QStringList{"0.1", "0.6", n}
        << QStringList{"0.3", "0.8", n} << "" << "导入时跳过了第C、E列（第一个单元格为空），这些列中的数据未导入";
    // Cells are matched by column, not by their order in the row. Column C goes because its x is
    // empty, leaving three cells in row 1 and two in row 2. Had each row been closed up on its
    // own, both would have three cells and the wrong y would be paired with 0.6 unnoticed.
    QTest::newRow("horizontal gaps differ") << "水平" << R"([["x",0.1,null,0.6],["y",0.3,0.6]])" << "{}" << 0
                                            << QStringList{} << QStringList{} << "导入失败：第2行的列数与其他行不一致" << "";
    // Without an x row the y row is read on its own: a row short, not an empty sheet.
    QTest::newRow("horizontal without an x row") << "水平" << R"([[],["y",0.3,0.6]])" << "{}" << 0
                                                 << QStringList{} << QStringList{}
                                                 << "导入失败：数据行数不足，至少需要2行数据" << "";
    // With nothing beside them the two texts are not dropped as labels; they arrive as a single
    // point, which gives 2 columns.
    QTest::newRow("horizontal labels only") << "水平" << R"([["x"],["y"]])" << "{}" << 2
                                            << QStringList{"x", n} << QStringList{"y", n} << "" << "";
    // The import doesn't judge the data below the labels: texts reach the table unchanged.
    QTest::newRow("text cells kept") << "垂直" << R"([["x","y"],["a",0.2],[0.3,"b"]])" << "{}" << 3
                                     << QStringList{"a", "0.3", n} << QStringList{"0.2", "b", n} << "" << "";
    // Numbers this small are often printed with an exponent, as 5e-06; the table must show them
    // written out.
    QTest::newRow("small numbers in decimal notation")
        << "垂直" << R"([["x","y"],[0.000005,0.00002],[0.5,0.7]])" << "{}" << 3 << QStringList{"0.000005", "0.5", n}
        << QStringList{"0.00002", "0.7", n} << "" << "";
    // The sheet declares the whole grid; only the cells that exist, in the columns read, count.
    QTest::newRow("a far-away cell") << "垂直" << R"([["x","y"],[0.1,0.2],[0.3,0.5]])" << R"({"XFD1048576": 1})"
                                     << 3 << QStringList{"0.1", "0.3", n} << QStringList{"0.2", "0.5", n} << "" << "";
    // The far cell lies outside the two rows read. A reader that walked the declared width would
    // come back with thousands of columns or never finish in reasonable time.
    QTest::newRow("a far-away cell, horizontal")
        << "水平" << R"([["x",0.1,0.3],["y",0.2,0.5]])" << R"({"XFD1048576": 1})" << 3 << QStringList{"0.1", "0.3", n}
        << QStringList{"0.2", "0.5", n} << "" << "";
    // openpyxl saves a formula without a result. This one stands in the third column, which is not
    // read, so it must not stop the import.
    QTest::newRow("an unread formula") << "垂直" << R"([["x","y","sum"],[0.1,0.2,"=A2+B2"],[0.3,0.5]])" << "{}"
                                       << 3 << QStringList{"0.1", "0.3", n} << QStringList{"0.2", "0.5", n} << "" << "";
    // The same kind of formula in a column that is read has no number to offer, so the import is
    // refused and the cell named instead of being left blank.
    QTest::newRow("a formula that is read")
        << "垂直" << R"([["x","y"],[0.1,"=A2*2"],[0.3,0.5]])" << "{}" << 0 << QStringList{} << QStringList{}
        << "导入失败：读取Excel文件失败: 单元格B2是没有保存计算结果的公式（请在Excel中打开并保存后再导入）" << "";
}

void FigWindowsTest::import()
{
    QFETCH(QString, arrangement);
    QFETCH(QString, rows);
    QFETCH(QString, extra);
    QFETCH(int, columns);
    QFETCH(QStringList, x);
    QFETCH(QStringList, y);
    QFETCH(QString, box);
    QFETCH(QString, notice);
    // The row's tag serves as the file name, which gives each case a sheet of its own in the
    // shared folder.
    const QString path = dir.filePath(QString::fromUtf8(QTest::currentDataTag()) + QStringLiteral(".xlsx"));
    QVERIFY(!figui::run_python(QString::fromUtf8(kSheet), {path, rows, extra}).startsWith(QStringLiteral("FAILED")));

    FigMainWindow tab;
    // These two texts show afterwards whether the table was touched: a failed import must leave
    // "keep" in place.
    figui::fill_table(tab, {"keep"}, {"me"});
    tab.on_upload_vle_by_xlsx();
    VLEImportWindow* w = tab.vle_import_window;
    // QCOMPARE returns without a value when it fails, which a callback returning QString can't do.
    // Wrong arguments are therefore answered with an empty path, as if the user had cancelled, and
    // the checks on the table or the boxes then fail.
    w->open_path_chooser = [&](QWidget*, const QString& caption, const QString& start, const QString& filter) {
        if (caption != QStringLiteral("选择Excel文件") || !start.isEmpty() ||
            filter != QStringLiteral("Excel文件 (*.xlsx *.xls)"))
            return QString();
        return path;
    };
    QStringList boxes;
    // A failing QCOMPARE leaves only this callback, not the test, but the failure is still
    // recorded.
    w->warning_box = [&](QWidget* parent, const QString& title, const QString& text) {
        QCOMPARE(parent, w);
        QCOMPARE(title, QStringLiteral("错误"));
        boxes << text;
    };
    QStringList notices;
    w->notice_box = [&](QWidget* parent, const QString& title, const QString& text) {
        QCOMPARE(parent, &tab); // the window is closed by then
        QCOMPARE(title, QStringLiteral("提示"));
        notices << text;
    };
    w->ui->combobox_data_arrangement->setCurrentText(arrangement);
    w->ui->pushbutton_upld_xlsx->click();
    QTableWidget* t = tab.ui->tableWidget;
    // Checked before success and failure part, because it holds for both: a refused import must
    // not show a notice as well.
    QCOMPARE(notices, notice.isEmpty() ? QStringList{} : QStringList{notice});
    if (columns == 0) {
        QCOMPARE(boxes, QStringList{box});
        QVERIFY(w->isVisible());
        QCOMPARE(w->ui->combobox_data_arrangement->currentText(), arrangement);
        QCOMPARE(t->item(0, 0)->text(), QStringLiteral("keep"));
        QCOMPARE(t->columnCount(), 14);
        return;
    }
    QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join('\n')));
    QVERIFY(!w->isVisible());
    // A successful import puts the choice back to 垂直, also after a horizontal one; a failed import
    // keeps it, as checked above, so that the user can try another file.
    QCOMPARE(w->ui->combobox_data_arrangement->currentText(), QStringLiteral("垂直"));
    QCOMPARE(t->columnCount(), columns);
    QCOMPARE(t->rowCount(), 2);
    QCOMPARE(texts(tab, 0), x);
    QCOMPARE(texts(tab, 1), y);
    QCOMPARE(t->horizontalHeaderItem(columns - 1)->text(), QString::number(columns));
}

void FigWindowsTest::import_cancelled_and_reset()
{
    FigMainWindow tab;
    tab.on_upload_vle_by_xlsx();
    VLEImportWindow* w = tab.vle_import_window;
    w->open_path_chooser = [](QWidget*, const QString&, const QString&, const QString&) { return QString(); };
    int boxes = 0;
    w->warning_box = [&](QWidget*, const QString&, const QString&) { ++boxes; };
    w->ui->combobox_data_arrangement->setCurrentText(QStringLiteral("水平"));
    w->ui->pushbutton_upld_xlsx->click();
    QVERIFY(w->isVisible());
    QCOMPARE(boxes, 0); // a cancelled dialog is no failure
    QCOMPARE(w->get_data_arrangement(), QStringLiteral("horizontal"));
    // A file that is no spreadsheet: logged only, nothing changes.
    const QString junk = dir.filePath(QStringLiteral("junk.xls"));
    QFile f(junk);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("junk");
    f.close();
    // Called directly, the reader throws and shows no box. Its message begins with "读取Excel文件失败:
    // "; the button's handler catches it and puts "导入失败：" in front, which the check below on the
    // box text expects.
    QVERIFY_THROWS_EXCEPTION(graphical::ImportError, w->read_excel_to_matrix(junk));
    // Through the button the user is told why.
    QStringList said;
    w->warning_box = [&](QWidget*, const QString&, const QString& text) { said << text; };
    w->open_path_chooser = [&](QWidget*, const QString&, const QString&, const QString&) { return junk; };
    w->ui->pushbutton_upld_xlsx->click();
    QCOMPARE(said.size(), 1);
    QVERIFY2(said[0].startsWith(QStringLiteral("导入失败：读取Excel文件失败: 文件不是可读的Excel表格")), qPrintable(said[0]));
    QVERIFY(w->isVisible());
    try {
        w->read_excel_to_matrix(junk);
    } catch (const graphical::ImportError& e) {
        QVERIFY(QString::fromUtf8(e.what()).startsWith(QStringLiteral("读取Excel文件失败: ")));
    }
    // Cancelling resets the arrangement from 水平 to 垂直, just as a successful import does.
    w->ui->pushbutton_cancel->click();
    QVERIFY(!w->isVisible());
    QCOMPARE(w->ui->combobox_data_arrangement->currentText(), QStringLiteral("垂直"));
    try {
        // Rows are counted from 1 with the labels included, so {0.3} is row 3. Row 4 is short too,
        // but only the first one found is reported.
        w->validate_data_matrix({{QStringLiteral("x"), QStringLiteral("y")}, {0.1, 0.2}, {0.3}, {0.4}});
        QFAIL("no error");
    } catch (const graphical::ImportError& e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("第3行的列数与其他行不一致"));
    }
}

namespace {

// The source folder is compiled in, so the fixtures are found whatever the working directory is.
const QString kRealSheets = QStringLiteral(TESMORAK_SOURCE_DIR "/tests/core/fixtures/sheets");

// The points of a sheet's table (a CSV file as the spreadsheet programs read it): x and y are the
// numbers of the first and second column (vertical) or row (horizontal), in order; labels and
// blanks are none.
std::pair<QStringList, QStringList> points_of(const QString& csv, bool vertical)
{
    // A file that can't be opened gives two empty lists; the caller has to check for that, or a
    // missing CSV file would look like a table without points.
    QFile f(csv);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Lines without any character are dropped, among them the piece after the last newline. Row
    // numbers therefore count the lines kept. Cells are cut at each comma and quotes mean nothing,
    // so the CSV files must not have commas inside a cell.
    std::vector<QStringList> grid;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.isEmpty())
            grid.push_back(QString::fromUtf8(line).split(QLatin1Char(',')));
    QStringList xy[2];
    // Text that is not a number is passed over, which removes labels and blanks. Numbers are
    // written again with 17 significant digits, enough to tell any two doubles apart, so that
    // "0.50" and "0.5" compare equal as text.
    auto take = [&](int k, const QString& text) {
        bool ok = false;
        const double v = text.toDouble(&ok);
        if (ok)
            xy[k] << QString::number(v, 'g', 17);
    };
    for (size_t r = 0; r < grid.size(); ++r)
        for (int c = 0; c < grid[r].size(); ++c)
            if ((vertical ? c : int(r)) < 2)
                take(vertical ? c : int(r), grid[r][c]);
    return {xy[0], xy[1]};
}

// Imports `path` through the tab's import window as the user does, in the arrangement given; the
// texts of the boxes that came up.
QStringList import_through_window(FigMainWindow& tab, const QString& path, bool vertical)
{
    tab.on_upload_vle_by_xlsx();
    VLEImportWindow* w = tab.vle_import_window;
    w->open_path_chooser = [path](QWidget*, const QString&, const QString&, const QString&) { return path; };
    // The callbacks stay in the window after this function has returned, so they share ownership
    // of the list. Capturing a local list by reference would leave them pointing at a dead object.
    const auto boxes = std::make_shared<QStringList>();
    w->warning_box = [boxes](QWidget*, const QString&, const QString& text) { *boxes << text; };
    w->notice_box = [boxes](QWidget*, const QString&, const QString& text) { *boxes << text; };
    w->ui->combobox_data_arrangement->setCurrentText(vertical ? QStringLiteral("垂直") : QStringLiteral("水平"));
    // The click runs the whole import before it returns, so the list is complete when it is copied
    // out.
    w->ui->pushbutton_upld_xlsx->click();
    return *boxes;
}

// A table row's texts as numbers, for comparing with points_of.
QStringList as_numbers(const QStringList& texts)
{
    // Uses the same 17 digits as points_of. Text that is no number is kept here, not dropped, so a
    // label left in the table makes the comparison fail.
    QStringList out;
    for (const QString& t : texts) {
        bool ok = false;
        const double v = t.toDouble(&ok);
        out << (ok ? QString::number(v, 'g', 17) : t);
    }
    return out;
}

} // namespace

void FigWindowsTest::real_files_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("layout"); // the CSV file of what the table shows
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<QString>("refusal"); // the box's text where the file is refused
    // LibreOffice 7.4 and Gnumeric write the small tables into the compound file's mini stream
    // (a workbook stream under 4096 bytes), xlwt pads them to exactly 4096 bytes; 120 points
    // take normal sectors everywhere.
    const std::pair<const char*, const char*> writers[] = {{"lo", "xls"},      {"lo", "xlsx"},     {"gnumeric", "xls"},
                                                           {"gnumeric", "xlsx"}, {"xlwt", "xls"}, {"openpyxl", "xlsx"}};
    const std::pair<const char*, bool> layouts[] = {
        {"vertical", true}, {"blank-row", true}, {"no-labels", true}, {"horizontal", false}, {"blank-column", false}};
    // Six pairs of writer and format, three sizes and five layouts make 90 rows. For one layout
    // and size all writers are measured against the same CSV file.
    for (const auto& [writer, kind] : writers) {
        // Sheets of these two programs lie ready in the fixture folder and get an absolute path.
        // The others get a bare file name, by which real_files knows that it must have them
        // written first. string_view makes the comparison one of text and not of pointers.
        const bool kept = writer == std::string_view("lo") || writer == std::string_view("gnumeric");
        for (int n : {7, 11, 120})
            for (const auto& [layout, vertical] : layouts) {
                const QString stem = QStringLiteral("%1-%2").arg(QLatin1String(layout)).arg(n);
                const QString file = QStringLiteral("%1-%2.%3").arg(QLatin1String(writer), stem, QLatin1String(kind));
                QTest::newRow(qPrintable(file)) << (kept ? kRealSheets + QLatin1Char('/') + file : file) << stem << vertical
                                                << QString();
            }
    }

    // Formula cells, as LibreOffice computes them and Gnumeric writes them again: the numbers and
    // texts stored with them.
    const QString failed = QStringLiteral("导入失败：读取Excel文件失败: ");
    // `stem` names the sheet and `shown` the CSV file with what must arrive. "formula-points-7" is
    // checked against "vertical-7": computed points must be indistinguishable from typed ones.
    const struct {
        const char* stem;
        const char* shown;
        bool vertical;
    } formulas[] = {{"formula-points-7", "vertical-7", true},  {"formula-columns-7", "horizontal-7", false},
                    {"formula-y-7", "formula-y-7", true},     {"formula-text-7", "vertical-7", true},
                    {"formula-blank-7", "vertical-7", true}};
    for (const char* writer : {"lo", "gnumeric"})
        for (const char* kind : {"xls", "xlsx"})
            for (const auto& f : formulas) {
                const QString file = QStringLiteral("%1-%2.%3").arg(QLatin1String(writer), QLatin1String(f.stem), QLatin1String(kind));
                QTest::newRow(qPrintable(file)) << kRealSheets + QLatin1Char('/') + file << QString::fromLatin1(f.shown)
                                                << f.vertical << QString();
            }
    for (const char* stem : {"formula-points-7", "formula-text-7"}) {
        const QString file = QStringLiteral("gnumeric-biff5-%1.xls").arg(QLatin1String(stem));
        QTest::newRow(qPrintable(file)) << kRealSheets + QLatin1Char('/') + file << QStringLiteral("vertical-7") << true << QString();
    }
    // Refused, with the cell named: errors and truth values are no points.
    const std::pair<const char*, QString> refused[] = {
        {"error", QStringLiteral("单元格B5的公式结果是错误值#DIV/0!（请在表格程序中改正后再导入）")},
        {"truth", QStringLiteral("单元格B5的公式结果是逻辑值TRUE，不是数值（请改为数值后再导入）")}};
    // The shown text is left empty for refused files, since real_files returns before it would
    // look for a CSV file.
    for (const char* writer : {"lo", "gnumeric"})
        for (const char* kind : {"xls", "xlsx"})
            for (const auto& [stem, why] : refused) {
                const QString file = QStringLiteral("%1-formula-%2-7.%3").arg(QLatin1String(writer), QLatin1String(stem), QLatin1String(kind));
                QTest::newRow(qPrintable(file)) << kRealSheets + QLatin1Char('/') + file << QString() << true << failed + why;
            }
    QTest::newRow("lo-resaved-formula-text-7.xls")
        << kRealSheets + QStringLiteral("/lo-resaved-formula-text-7.xls") << QString() << true
        << failed + QStringLiteral("单元格A1的公式得出文本，但文件中为它保存的结果是数值，读不出它的文本"
                                   "（LibreOffice保存.xls时如此；请另存为.xlsx后再导入）");
    // xlwt stores every formula without its result.
    const QString none = QStringLiteral("单元格%1是没有保存计算结果的公式（请在Excel中打开并保存后再导入）");
    // The second member is the cell that the box must name. "error" and "truth" appear here again,
    // but are now refused for want of a stored result, because without one their value can't be
    // known.
    const std::tuple<const char*, const char*, bool> unstored[] = {
        {"points", "A5", true}, {"columns", "G1", false}, {"y", "B2", true}, {"error", "B5", true}, {"truth", "B5", true}};
    for (const auto& [stem, cell, vertical] : unstored) {
        const QString file = QStringLiteral("xlwt-formula-%1-7.xls").arg(QLatin1String(stem));
        QTest::newRow(qPrintable(file)) << file << QString() << vertical << failed + none.arg(QLatin1String(cell));
    }
}

// Every sound file, whoever wrote it, comes into the tab's table whole: the labels go, a sheet
// without them (a blank first row or column, or none at all) loses no point, and formulas come
// as the numbers or texts stored with them. Where that cannot be, the box names the cell and the
// table keeps what it held.
void FigWindowsTest::real_files()
{
    QFETCH(QString, path);
    QFETCH(QString, layout);
    QFETCH(bool, vertical);
    QFETCH(QString, refusal);
    // A relative path marks a sheet that the Python script makes; write_sheets does the work once
    // and later calls return at once.
    if (QFileInfo(path).isRelative()) {
        QVERIFY(write_sheets());
        path = written.filePath(path);
    }
    FigMainWindow tab;
    // Values of a former session: a refused file must leave them as they are, an accepted one must
    // replace them all.
    figui::fill_table(tab, {QStringLiteral("keep"), QStringLiteral("0.5")}, {QStringLiteral("0.1"), QStringLiteral("0.6")});
    const QStringList before = texts(tab, 0);
    const QStringList boxes = import_through_window(tab, path, vertical);
    if (!refusal.isEmpty()) {
        QCOMPARE(boxes, QStringList{refusal});
        QVERIFY(tab.vle_import_window->isVisible());
        QCOMPARE(texts(tab, 0), before);
        return;
    }
    QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join('\n')));
    const auto [x, y] = points_of(kRealSheets + QLatin1Char('/') + layout + QStringLiteral(".csv"), vertical);
    // Guards the comparison itself: an unreadable CSV file or one with unpaired values must fail
    // here instead of being matched against an equally empty table.
    QVERIFY(!x.isEmpty() && x.size() == y.size());
    QTableWidget* t = tab.ui->tableWidget;
    QCOMPARE(t->columnCount(), int(x.size()) + 1);
    // The last column is the empty one after the data and is cut off. For 7 points the table has 8
    // columns and the first 7 are compared.
    QCOMPARE(as_numbers(texts(tab, 0).mid(0, t->columnCount() - 1)), x);
    QCOMPARE(as_numbers(texts(tab, 1).mid(0, t->columnCount() - 1)), y);
}

// Writes all generated sheets in one run of make_sheets.py, as starting Python for each row would
// be slow. Returns false if the folder or the script fails, with the script's output in the log.
bool FigWindowsTest::write_sheets()
{
    if (written_made)
        return true;
    if (!written.isValid())
        return false;
    // The arguments are shifted by one so that the script sees its own path as sys.argv[0] and the
    // target folder as sys.argv[1]. The run name '__main__' makes it behave as if started from the
    // command line.
    const QString said = figui::run_python(
        QStringLiteral("import runpy, sys\nsys.argv = sys.argv[1:]\nrunpy.run_path(sys.argv[0], run_name='__main__')\n"),
        {kRealSheets + QStringLiteral("/make_sheets.py"), written.path()});
    if (said.startsWith(QStringLiteral("FAILED"))) {
        qWarning("%s", qPrintable(said));
        return false;
    }
    return written_made = true;
}

// The open dialog starts where the save dialogs do (the folder last saved into), never in the
// program's working tree.
void FigWindowsTest::import_dialog_starts_among_the_users_files()
{
    const QString work = dir.filePath(QStringLiteral("tree"));
    const QString saved = dir.filePath(QStringLiteral("我的文件"));
    QVERIFY(QDir().mkpath(work) && QDir().mkpath(saved));
    // The working directory and the remembered folder belong to the whole process, so both have to
    // be put back for the tests that follow.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work));
    // Takes the path of a saved file; the folder it lies in is what the dialog is expected to
    // open.
    core::remember_save_folder(saved + QStringLiteral("/塔.dxf"));

    FigMainWindow tab;
    tab.on_upload_vle_by_xlsx();
    VLEImportWindow* w = tab.vle_import_window;
    QString shown;
    // Must be set before the dialog opens, because the call below doesn't return until the dialog
    // is closed. The timer fires inside the dialog's own event loop, notes the folder and rejects
    // the dialog. If no such dialog is active, `shown` stays empty.
    QTimer::singleShot(0, w, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog) {
            shown = dialog->directory().absolutePath();
            dialog->reject();
        }
    });
    // This is the window's own chooser, not a replacement as in the other tests. The empty start
    // folder is what the import button passes, so the choice of folder is left to the chooser.
    const QString chosen = w->open_path_chooser(w, QStringLiteral("选择Excel文件"), QString(),
                                                QStringLiteral("Excel文件 (*.xlsx *.xls)"));
    // Restored before the checks, since a failing QVERIFY returns at once and would leave the
    // later tests in the wrong directory.
    core::forget_save_folder();
    QDir::setCurrent(before);
    QVERIFY(chosen.isEmpty());
    QCOMPARE(shown, QFileInfo(saved).absoluteFilePath());
}

void FigWindowsTest::delegate_geometry()
{
    SvgDelegate d(90);
    QStandardItemModel model;
    for (const char* name : {"垂直", "水平", "other"})
        model.appendRow(new QStandardItem(QString::fromUtf8(name)));
    const QStyleOptionViewItem option;
    QCOMPARE(d.sizeHint(option, model.index(0, 0)), QSize(180, 120));
    QCOMPARE(d.sizeHint(option, model.index(1, 0)), QSize(220, 120));
    // A name that is neither of the two is laid out like 垂直, here and in the rectangles below.
    QCOMPARE(d.sizeHint(option, model.index(2, 0)), QSize(180, 120));
    const QRect row(10, 200, 300, 120);
    // The picture begins 5 inside the row's corner, at 10 + 5 = 15 and 200 + 5 = 205. The upright
    // one is 110 high, the row's 120 less 5 above and below.
    QCOMPARE(d.picture_rect(row, QStringLiteral("水平")), QRect(15, 205, 130, 65));
    QCOMPARE(d.picture_rect(row, QStringLiteral("垂直")), QRect(15, 205, 60, 110));
    QCOMPARE(d.picture_rect(row, QStringLiteral("other")), QRect(15, 205, 60, 110));
    // The name takes the rest of the row at full height. For 水平 it starts at 10 + 130 = 140 and
    // has 300 - 130 = 170 left; for 垂直 it starts at 10 + 90 = 100 and has 210. Both end at the
    // row's right edge.
    QCOMPARE(d.name_rect(row, QStringLiteral("水平")), QRect(140, 200, 170, 120));
    QCOMPARE(d.name_rect(row, QStringLiteral("垂直")), QRect(100, 200, 210, 120));
}

void FigWindowsTest::delegate_paints_picture_and_name()
{
    SvgDelegate d(90);
    QStandardItemModel model;
    const auto pictures = UI::vle_import_ui::vle_svg_data();
    auto* with_picture = new QStandardItem(QStringLiteral("垂直"));
    with_picture->setData(pictures.value(QStringLiteral("垂直")), Qt::UserRole);
    model.appendRow(with_picture);
    // The second item has the same name but no picture, so any difference between the two
    // paintings comes from the picture alone.
    model.appendRow(new QStandardItem(QStringLiteral("垂直")));
    auto paint = [&](int row) {
        QImage image(180, 120, QImage::Format_ARGB32);
        // A new QImage has undefined pixels; without the white ground the count of dark ones would
        // mean nothing.
        image.fill(Qt::white);
        QPainter p(&image);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 180, 120);
        d.paint(&p, option, model.index(row, 0));
        return image;
    };
    // Counts the pixels darker than middle grey. right() and bottom() of a QRect belong to the
    // rectangle, so the loops include them: QRect(5, 5, 60, 110) covers x from 5 to 64.
    auto dark_in = [](const QImage& image, const QRect& r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += qGray(image.pixel(x, y)) < 128;
        return n;
    };
    const QImage a = paint(0);
    const QImage b = paint(1);
    QVERIFY(dark_in(a, QRect(5, 5, 60, 110)) > 50); // the outer border and labels
    QCOMPARE(dark_in(b, QRect(5, 5, 60, 110)), 0);
    QVERIFY(dark_in(a, QRect(90, 0, 90, 120)) > 0); // the name
    // Equal counts show that the picture does not spill over into the name's part and that the
    // name is painted the same without one.
    QCOMPARE(dark_in(a, QRect(90, 0, 90, 120)), dark_in(b, QRect(90, 0, 90, 120)));
}

// The message has to tell two cases apart. With the program's own file gone as well, the user must
// reinstall and also restart; with only the reader gone, reinstalling is enough.
void FigWindowsTest::program_removed_while_running_data()
{
    QTest::addColumn<QString>("removed"); // what of the tree goes while the program runs
    QTest::addColumn<QString>("then");    // what the second import says; %1: the reader's place
    const QString failed = QStringLiteral("box=导入失败：读取Excel文件失败: 找不到读取.xls文件的程序（%1），");
    QTest::newRow("the package removed")
        << "program and reader" << failed + QStringLiteral("本程序的文件在它运行时已被删除或替换（卸载或升级），请重新安装后重新启动本程序");
    QTest::newRow("the reader removed") << "reader" << failed + QStringLiteral("请重新安装本程序");
    // An upgrade replaces the program's file; the reader beside it serves.
    QTest::newRow("the program replaced") << "program replaced" << "table 8";
}

// The program finds the reader beside its own file, which an uninstall or upgrade can remove
// while the program runs: a copy of this program in a tree of its own (bin/ beside
// lib/tesmorak/) imports an .xls, parts of the tree go, and it imports again.
void FigWindowsTest::program_removed_while_running()
{
    QFETCH(QString, removed);
    QFETCH(QString, then);
    // Below the build tree, where programs may run (a temporary folder may not).
    QTemporaryDir tree(QDir::current().filePath(QStringLiteral("installed-XXXXXX")));
    QVERIFY(tree.isValid());
    // The second message contains the reader's path and is compared as text, so links in the path
    // are resolved first.
    const QString root = QFileInfo(tree.path()).canonicalFilePath();
    const QString program = root + QStringLiteral("/bin/tesmorak");
    // The copy keeps the file name of the first candidate, because the program looks for the
    // reader under that name. With no candidate the name is empty and the copying below fails.
    const QString reader = root + QStringLiteral("/lib/tesmorak/") + QFileInfo(core::xls_reader_candidates().value(0)).fileName();
    QVERIFY(QDir().mkpath(root + QStringLiteral("/bin")) && QDir().mkpath(root + QStringLiteral("/lib/tesmorak")));
    // QFile::copy carries the permissions over, so the copies can be executed.
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
    QVERIFY(QFile::copy(core::xls_reader_candidates().value(0), reader));

    // Declared after `tree`, so it is destroyed first: if a check fails, the child is killed
    // before its folder is removed.
    QProcess p;
    p.start(program, {QStringLiteral("--import-twice"), kRealSheets + QStringLiteral("/lo-vertical-7.xls")});
    QVERIFY(p.waitForStarted());
    // Waits in steps of a second until a whole line has come or the child has ended. A child that
    // dies gives an empty line, so the comparison fails instead of waiting for ever.
    auto line = [&p] {
        while (!p.canReadLine() && p.state() == QProcess::Running)
            p.waitForReadyRead(1000);
        return QString::fromUtf8(p.readLine()).trimmed();
    };
    // The sheet has 7 points, so the table has 8 columns. Reading this line also makes sure that
    // the first import is over before files are removed.
    QCOMPARE(line(), QStringLiteral("table 8"));
    // Holds for two of the three cases. The old file has to be removed first even when it is only
    // replaced, since QFile::copy does not overwrite.
    if (removed != QLatin1String("reader")) {
        QVERIFY(QFile::remove(program));
        if (removed == QLatin1String("program replaced"))
            QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
    }
    if (removed != QLatin1String("program replaced"))
        QVERIFY(QFile::remove(reader));
    // Releases the child, which waits for a line before its second import.
    p.write("\n");
    // Only the failure texts have a place for the reader's path; "table 8" is compared as it
    // stands.
    QCOMPARE(line(), then.contains(QLatin1String("%1")) ? then.arg(reader) : then);
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
}

namespace {

// This program started as --import-twice FILE: the import window imports the file and says what
// came of it ("table N", N the table's columns, or "box=" and the box's text), then waits for a
// line on its standard input and does so again.
int import_twice(int argc, char** argv)
{
    QApplication app(argc, argv);
    FigMainWindow tab;
    const QString path = QFile::decodeName(argv[2]);
    for (int i = 0; i < 2; ++i) {
        // The first import runs at once and the second waits for the parent. If the input ends
        // instead, the parent has gone and the child gives up with 1.
        if (i == 1) {
            char go[8];
            if (!std::fgets(go, sizeof go, stdin))
                return 1;
        }
        // Brings the table down to one column before each import. Otherwise a second import that
        // did nothing would still report the 8 columns of the first.
        tab.ui->tableWidget->setColumnCount(1);
        const QStringList boxes = import_through_window(tab, path, true);
        const QString said = boxes.isEmpty() ? QStringLiteral("table %1").arg(tab.ui->tableWidget->columnCount())
                                             : QStringLiteral("box=") + boxes.join(QLatin1Char('\n'));
        std::printf("%s\n", qPrintable(said));
        // Standard output is a pipe here and is buffered. Without the flush the parent would wait
        // for this line while the child waits for its answer.
        std::fflush(stdout);
        // After a failed import the window is still open; closing it lets each round begin from
        // the same state.
        tab.vle_import_window->close();
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before qExec, which would reject the option as unknown, and before the
    // QApplication below, because import_twice makes its own and a process may have only one.
    if (argc == 3 && qstrcmp(argv[1], "--import-twice") == 0)
        return import_twice(argc, argv);
    QApplication app(argc, argv);
    // Fixes the resolution at 96 dpi, so that fonts and the sizes compared in the tests do not
    // depend on the screen.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    FigWindowsTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_fig_windows.moc"
