/*
 * Drives the two-row table of FigMainWindow through Qt Test. The static text helpers, which trim,
 * complete, convert and check cell text, are given plain string matrices or lists and need no
 * window. The interactive tests build a new window, put text into its table, set a selection or
 * current cell, call the action or send a key, and then read back the cells, the column count or
 * the clipboard. The system clipboard is the one state that outlives a window, so it is reset
 * before each test and data row.
 */
#include <QtTest>

#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QTimer>

#include "graphical/fig_window.h"
#include "support_figui.h"

using graphical::FigMainWindow;
using graphical::TextMatrix;
using Pairs = QList<QPointF>;
// Lets a data table hold the matrix type in a column and QFETCH read it back.
Q_DECLARE_METATYPE(TextMatrix)

namespace {

// Keeps the order of the points, so rising and falling curves stay distinct. QPointF equality
// tolerates tiny rounding differences, so parsed decimals need not match bit for bit.
Pairs pairs(const graphical::EquilibriumData& d)
{
    Pairs out;
    for (const auto& [x, y] : d)
        out << QPointF(x, y);
    return out;
}

// Adds the range to what is already selected and leaves the current cell alone. Repeated calls
// therefore build up a multiple selection, and setCurrentCell has to come first because it
// replaces the selection.
void select(QTableWidget* t, int top, int left, int bottom, int right)
{
    t->setRangeSelected(QTableWidgetSelectionRange(top, left, bottom, right), true);
}

} // namespace

// Qt Test finds the tests through the private slots. A slot named like a test plus _data supplies
// its rows, so the two must be renamed together.
class FigTableTest : public QObject {
    Q_OBJECT
private slots:
    // The known text exposes a copy that does nothing: the row expecting an empty clipboard would
    // still find this one.
    void init() { QApplication::clipboard()->setText(QStringLiteral("untouched")); }
    void fresh_tab();
    void set_up();
    void process_data();
    void process();
    void standard_data();
    void standard();
    void convert();
    void duplicates();
    void growth();
    void copy_data();
    void copy();
    void paste_data();
    void paste();
    void paste_grows_the_table();
    void clear_and_backspace();
    void keys();
    void context_menu();
    void lock();
};

// Cells without text are read as empty strings, giving two rows of 14. Processing them yields no
// rows at all, not two empty ones.
void FigTableTest::fresh_tab()
{
    FigMainWindow tab;
    QVERIFY(!tab.calsloution && !tab.docx_path && !tab.fig_path && !tab.equalibru_data);
    QVERIFY(!tab.vle_import_window && !tab.vle_system_select_window);
    QCOMPARE(FigMainWindow::process_table_data(tab.get_table_raw_data()), TextMatrix{});
    const TextMatrix raw = tab.get_table_raw_data();
    QCOMPARE(int(raw.size()), 2);
    QCOMPARE(raw[0], QStringList(14, QString()));
}

// Column 13 is the last one at the start. Columns added later must get the same resize mode, which
// growth() checks.
void FigTableTest::set_up()
{
    FigMainWindow tab;
    QTableWidget* t = tab.ui->tableWidget;
    QCOMPARE(t->contextMenuPolicy(), Qt::CustomContextMenu);
    QCOMPARE(t->selectionBehavior(), QAbstractItemView::SelectItems);
    QVERIFY(t->showGrid());
    QCOMPARE(t->horizontalHeader()->sectionResizeMode(13), QHeaderView::ResizeToContents);
    QVERIFY(t->styleSheet().contains(QStringLiteral("background-color: #e6f3ff;")));
    QLabel* corner = t->findChild<QLabel*>();
    QVERIFY(corner);
    QCOMPARE(corner->text(), QStringLiteral("VLE"));
    QCOMPARE(corner->pos(), QPoint(0, 0));
    QCOMPARE(corner->font().pointSize(), 9);
}

void FigTableTest::process_data()
{
    QTest::addColumn<TextMatrix>("raw");
    QTest::addColumn<TextMatrix>("processed");
    const QString e;
    QTest::newRow("no rows") << TextMatrix{} << TextMatrix{};
    // Whitespace counts as blank here, including the full-width space.
    QTest::newRow("blank and full-width") << TextMatrix{{" ", "\u3000"}, {"\t", e}} << TextMatrix{};
    // Both rows are cut to the same span, from the first to the last column with text in either
    // row. Here that is columns 1 to 4; column 3 is empty in both rows but stays, so x and y
    // remain aligned.
    QTest::newRow("middle columns") << TextMatrix{{e, e, "0.1", e, "0.3", e}, {e, "0.2", e, e, e, e}}
                                    << TextMatrix{{e, "0.1", e, "0.3"}, {"0.2", e, e, e}};
    // Trimming drops outer columns only. Cell text keeps its spaces, and a blank row survives
    // beside a filled one.
    QTest::newRow("blanks kept") << TextMatrix{{" 0.3 ", "0.4", e}, {"  ", "  ", e}}
                                 << TextMatrix{{" 0.3 ", "0.4"}, {"  ", "  "}};
}

void FigTableTest::process()
{
    QFETCH(TextMatrix, raw);
    QFETCH(TextMatrix, processed);
    QCOMPARE(FigMainWindow::process_table_data(raw), processed);
}

// Rows that both rise gain a 0 column in front and a 1 column behind; rows that both fall gain 1
// in front and 0 behind. Other shapes come back unchanged.
void FigTableTest::standard_data()
{
    QTest::addColumn<TextMatrix>("rows");
    QTest::addColumn<TextMatrix>("standard");
    QTest::newRow("increasing")
        << TextMatrix{{"0.1", "0.3", "0.5", "0.8"}, {"0.25", "0.55", "0.72", "0.9"}}
        << TextMatrix{{"0", "0.1", "0.3", "0.5", "0.8", "1"}, {"0", "0.25", "0.55", "0.72", "0.9", "1"}};
    QTest::newRow("decreasing") << TextMatrix{{"0.9", "0.6", "0.2"}, {"0.95", "0.8", "0.4"}}
                                << TextMatrix{{"1", "0.9", "0.6", "0.2", "0"}, {"1", "0.95", "0.8", "0.4", "0"}};
    // End points are recognised by value, not by spelling: "0.0", "-0" and " 1 " already count as
    // ends, so nothing is added or rewritten.
    QTest::newRow("ends written otherwise")
        << TextMatrix{{"0.0", " 0.5", "1.000"}, {"-0", "0.7", " 1 "}}
        << TextMatrix{{"0.0", " 0.5", "1.000"}, {"-0", "0.7", " 1 "}};
    // An end counts as present when both rows have it. The first column is 0 and 0.05, so a 0
    // column is still added and x then holds 0 twice.
    QTest::newRow("only x starts at 0") << TextMatrix{{"0", "0.5", "1"}, {"0.05", "0.7", "1"}}
                                        << TextMatrix{{"0", "0", "0.5", "1"}, {"0", "0.05", "0.7", "1"}};
    QTest::newRow("equal neighbours") << TextMatrix{{"0.5", "0.5", "0.6"}, {"0.6", "0.7", "0.8"}}
                                      << TextMatrix{{"0.5", "0.5", "0.6"}, {"0.6", "0.7", "0.8"}};
    QTest::newRow("x rises y falls") << TextMatrix{{"0.1", "0.2", "0.3"}, {"0.6", "0.5", "0.4"}}
                                     << TextMatrix{{"0.1", "0.2", "0.3"}, {"0.6", "0.5", "0.4"}};
    // The fourth x drops back to 0.1, yet the rows still count as rising because 0.1, 0.2, 0.3
    // settle the direction.
    QTest::newRow("first three decide")
        << TextMatrix{{"0.1", "0.2", "0.3", "0.1"}, {"0.2", "0.3", "0.4", "0.5"}}
        << TextMatrix{{"0", "0.1", "0.2", "0.3", "0.1", "1"}, {"0", "0.2", "0.3", "0.4", "0.5", "1"}};
    // The blank x is skipped when judging direction, leaving 0.1 and 0.3, but its column stays in
    // the output.
    QTest::newRow("blank passed over") << TextMatrix{{"0.1", " ", "0.3"}, {"0.2", "0.3", "0.4"}}
                                       << TextMatrix{{"0", "0.1", " ", "0.3", "1"}, {"0", "0.2", "0.3", "0.4", "1"}};
    QTest::newRow("two empty rows") << TextMatrix{{}, {}} << TextMatrix{{"0", "1"}, {"0", "1"}};
    QTest::newRow("one row") << TextMatrix{{"0.1", "0.2"}} << TextMatrix{{"0.1", "0.2"}};
}

// The function edits its argument in place and returns a reference to it, hence the address
// comparison.
void FigTableTest::standard()
{
    QFETCH(TextMatrix, rows);
    QFETCH(TextMatrix, standard);
    TextMatrix& result = FigMainWindow::standard_process(rows);
    QCOMPARE(&result, &rows);
    QCOMPARE(rows, standard);
}

// Points are built column by column, and a column is dropped unless both cells are numbers. "x"
// over "0.3" goes, as does the last 0.7, which has no partner; " 0.6 " is accepted. Falling data
// is not re-sorted, and fewer than two rows give no points.
void FigTableTest::convert()
{
    QCOMPARE(pairs(FigMainWindow::convert_to_equilibrium_format({{"0", "0.5", "x", "1", "0.7"},
                                                                  {"0", " 0.6 ", "0.3", "1"}})),
             (Pairs{{0, 0}, {0.5, 0.6}, {1, 1}}));
    QCOMPARE(pairs(FigMainWindow::convert_to_equilibrium_format({{"1", "0.5", "0"}, {"1", "0.7", "0"}})),
             (Pairs{{1, 1}, {0.5, 0.7}, {0, 0}}));
    QVERIFY(FigMainWindow::convert_to_equilibrium_format({{"0.1"}}).empty());
    QVERIFY(FigMainWindow::convert_to_equilibrium_format({}).empty());
}

// Cells are compared as text, so "0.5" and "0.50" differ although their values are equal. Repeats
// of the excepted text are ignored; with no second argument, repeated empty cells pass but
// repeated spaces do not.
void FigTableTest::duplicates()
{
    QVERIFY(FigMainWindow::has_duplicates_except({"0.5", "0.1", "0.5"}));
    QVERIFY(!FigMainWindow::has_duplicates_except({"0.5", "0.50"}));
    QVERIFY(!FigMainWindow::has_duplicates_except({"", "0.1", "", ""}));
    QVERIFY(FigMainWindow::has_duplicates_except({" ", "0.1", " "}));
    QVERIFY(!FigMainWindow::has_duplicates_except({}));
    QVERIFY(!FigMainWindow::has_duplicates_except({"0.1", "0.1"}, QStringLiteral("0.1")));
}

// Text in the last column adds one spare column after it; whitespace does not. Once column 14
// exists, column 13 is no longer last, so writing there adds nothing, and emptying a cell does not
// shrink the table.
void FigTableTest::growth()
{
    FigMainWindow tab;
    QTableWidget* t = tab.ui->tableWidget;
    t->setItem(0, 12, new QTableWidgetItem(QStringLiteral("0.5")));
    t->setItem(1, 13, new QTableWidgetItem(QStringLiteral("\u3000 ")));
    QCOMPARE(t->columnCount(), 14);
    t->setItem(1, 13, new QTableWidgetItem(QStringLiteral("0.5")));
    QCOMPARE(t->columnCount(), 15);
    QCOMPARE(t->horizontalHeaderItem(14)->text(), QStringLiteral("15"));
    QCOMPARE(t->horizontalHeader()->sectionResizeMode(14), QHeaderView::ResizeToContents);
    t->setItem(0, 13, new QTableWidgetItem(QStringLiteral("0.4")));
    QCOMPARE(t->columnCount(), 15);
    t->item(0, 13)->setText(QString());
    QCOMPARE(t->columnCount(), 15);
}

void FigTableTest::copy_data()
{
    QTest::addColumn<QList<QRect>>("ranges"); // x = left column, y = top row
    QTest::addColumn<QString>("text");
    QTest::newRow("one cell") << QList<QRect>{QRect(0, 0, 1, 1)} << "0.25";
    // QRect takes width and height, so this covers columns 3 to 5 of rows 0 and 1. The empty cell
    // between 0.1 and 0.3 still gets its tab.
    QTest::newRow("two rows") << QList<QRect>{QRect(3, 0, 3, 2)} << "0.1\t\t0.3\n0.2\t0.4\t0.6";
    // The empty second row leaves no newline at the end.
    QTest::newRow("column with empty foot") << QList<QRect>{QRect(0, 0, 1, 2)} << "0.25";
    QTest::newRow("empty cell") << QList<QRect>{QRect(10, 1, 1, 1)} << "";
    // Ranges are joined by a newline without padding for their column offset: 0.7 comes from
    // column 7 but starts its line. The tab for the empty cell after 0.1 is kept.
    QTest::newRow("two ranges") << QList<QRect>{QRect(3, 0, 2, 1), QRect(7, 1, 1, 1)}
                                << "0.1\t\n0.7";
}

void FigTableTest::copy()
{
    QFETCH(QList<QRect>, ranges);
    QFETCH(QString, text);
    FigMainWindow tab;
    figui::fill_table(tab, {"0.25", "", "", "0.1", "", "0.3"}, {"", "", "", "0.2", "0.4", "0.6", "", "0.7"});
    QTableWidget* t = tab.ui->tableWidget;
    for (const QRect& r : ranges)
        select(t, r.top(), r.left(), r.bottom(), r.right());
    tab.copy_selected_cells();
    QCOMPARE(QApplication::clipboard()->text(), text);
}

void FigTableTest::paste_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<QStringList>("x");
    QTest::addColumn<QStringList>("y");
    // Expected for a cell that was not written, as distinct from one holding empty text.
    const QString n = QStringLiteral("<none>");
    QTest::newRow("block") << "0.1\t0.2\n0.3\t0.4\n" << 0 << 1
                           << QStringList{"a", "0.1", "0.2", "d"} << QStringList{"e", "0.3", "0.4", n};
    // Pasting starts in row 1, the last row, so the second and third lines have nowhere to go and
    // add no rows.
    QTest::newRow("below the table dropped") << "0.1\n0.2\n0.3" << 1 << 0
                                             << QStringList{"a", "b", "c", "d"} << QStringList{"0.1", n, n, n};
    QTest::newRow("short line keeps the rest") << "0.1\t0.2\t0.3\n0.4" << 0 << 0
                                               << QStringList{"0.1", "0.2", "0.3", "d"} << QStringList{"0.4", n, n, n};
    // The blank line uses up row 1 without changing it, which pushes 0.3 below the table.
    QTest::newRow("blank line keeps its row") << "0.1\n\n0.3" << 0 << 0
                                              << QStringList{"0.1", "b", "c", "d"} << QStringList{"e", n, n, n};
    // An empty field inside a line overwrites "b" with empty text, unlike a missing field, and
    // spaces around 0.5 are kept.
    QTest::newRow("empty cell replaces") << "0.1\t\t 0.5 " << 0 << 0
                                         << QStringList{"0.1", "", " 0.5 ", "d"} << QStringList{"e", n, n, n};
    QTest::newRow("empty clipboard") << "" << 0 << 0
                                     << QStringList{"a", "b", "c", "d"} << QStringList{"e", n, n, n};
    QTest::newRow("no current cell") << "0.9" << -1 << -1
                                     << QStringList{"a", "b", "c", "d"} << QStringList{"e", n, n, n};
}

void FigTableTest::paste()
{
    QFETCH(QString, clipboard);
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(QStringList, x);
    QFETCH(QStringList, y);
    FigMainWindow tab;
    figui::fill_table(tab, {"a", "b", "c", "d"}, {"e"});
    QTableWidget* t = tab.ui->tableWidget;
    // Pasting is anchored at the current cell; -1, -1 leaves the table without one, and the paste
    // must then change nothing.
    t->setCurrentCell(row, col);
    QApplication::clipboard()->setText(clipboard);
    tab.paste_from_clipboard();
    QCOMPARE(figui::row_texts(tab, 0).mid(0, 4), x);
    QCOMPARE(figui::row_texts(tab, 1).mid(0, 4), y);
    QCOMPARE(t->columnCount(), 14);
}

// Four fields from column 12 end in column 15, and one spare column after it makes 17. In the
// second text the field for column 14 is empty, so growth cannot depend on each new last column
// being filled in turn.
void FigTableTest::paste_grows_the_table()
{
    for (const QString& text : {QStringLiteral("0.1\t0.2\t0.3\t0.4"), QStringLiteral("0.1\t0.2\t\t0.4")}) {
        FigMainWindow tab;
        QTableWidget* t = tab.ui->tableWidget;
        t->setCurrentCell(0, 12);
        QApplication::clipboard()->setText(text);
        tab.paste_from_clipboard();
        QCOMPARE(t->columnCount(), 17);
        QCOMPARE(t->item(0, 15)->text(), QStringLiteral("0.4"));
        QVERIFY(!t->item(0, 16));
    }
}

void FigTableTest::clear_and_backspace()
{
    FigMainWindow tab;
    figui::fill_table(tab, {"0.1", "0.2", "0.3"}, {"0.4", "0.5", "0.6"});
    QTableWidget* t = tab.ui->tableWidget;
    // The range reaches the last column and cells that were not filled. Clearing leaves empty text
    // in them and must not make the table grow.
    select(t, 0, 1, 1, 13);
    tab.clear_selected_cells();
    QCOMPARE(figui::row_texts(tab, 0), QStringList{"0.1"} + QStringList(13, QString()));
    QCOMPARE(t->columnCount(), 14);

    t->clearSelection();
    tab.clear_selected_cells(); // nothing selected
    QCOMPARE(t->item(0, 0)->text(), QStringLiteral("0.1"));

    t->setCurrentCell(1, 0);
    // Both rows are selected while the current cell is in row 1. Backspace empties just the
    // current cell and starts editing it, so row 0 keeps its 0.1.
    select(t, 0, 0, 1, 0);
    tab.handle_backspace();
    QCOMPARE(t->item(1, 0)->text(), QString());
    QCOMPARE(t->item(0, 0)->text(), QStringLiteral("0.1"));
    QVERIFY(t->viewport()->findChild<QLineEdit*>()); // the editor is open
}

void FigTableTest::keys()
{
    FigMainWindow tab;
    figui::fill_table(tab, {"0.1", "0.2"}, {"0.3", "0.4"});
    QTableWidget* t = tab.ui->tableWidget;
    t->setCurrentCell(0, 0);
    select(t, 0, 0, 0, 1);
    QTest::keyClick(t, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("0.1\t0.2"));

    // Pastes what the copy above left on the clipboard, so 0.2 lands one column to the right, in
    // column 6.
    t->setCurrentCell(1, 5);
    QTest::keyClick(t, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(t->item(1, 6)->text(), QStringLiteral("0.2"));
    QApplication::clipboard()->setText(QStringLiteral("0.9"));
    t->setCurrentCell(1, 8);
    // With Shift added the shortcut must not paste, whereas Shift with Delete below still clears
    // the selection.
    QTest::keyClick(t, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!t->item(1, 8));

    t->setCurrentCell(0, 0);
    select(t, 0, 0, 0, 1);
    QTest::keyClick(t, Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(t->item(0, 1)->text(), QString());
}

void FigTableTest::context_menu()
{
    FigMainWindow tab;
    tab.ui->centralwidget->show();
    QStringList entries;
    int point_size = 0;
    // Queued before the menu opens, because the check has to run while show_context_menu is still
    // waiting on it. Closing the menu lets that call return. With no popup the entries stay empty
    // and the comparison fails.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* a : menu->actions())
            entries << a->text();
        point_size = menu->font().pointSize();
        menu->close();
    });
    tab.show_context_menu(QPoint(1, 1));
    // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
    QCOMPARE(entries, (QStringList{"复制", "粘贴", "清除"}));
    QCOMPARE(point_size, 9);
}

void FigTableTest::lock()
{
    FigMainWindow tab;
    const auto& ui = *tab.ui;
    QWidget* const six[] = {ui.fig_pushButton_fig_solve, ui.fig_checkBox_output_pdf,
                            ui.fig_pushButton_savefig_data, ui.fig_pushButton_exit,
                            ui.fig_pushButton_upld_vle_by_xlsx, ui.fig_pushButton_choose_crt_vle};
    // Mode 2 disables the six widgets and mode 0 enables them. Repeating a mode must change
    // nothing, so the calls need not be paired, and the table and input field stay usable
    // throughout.
    for (int mode : {2, 2, 0, 0}) {
        tab.set_btn_is_disable(mode);
        for (QWidget* w : six)
            QCOMPARE(w->isEnabled(), mode == 0);
        QVERIFY(ui.tableWidget->isEnabled() && ui.fig_lineEdit_XD_LK->isEnabled());
    }
    // Infinity and NaN pass as numbers, so a true result says nothing about range or finiteness. A
    // decimal comma or a fraction is rejected.
    for (const char* yes : {"0.5", " 0.5 ", "-1", "1e-3", "inf", "nan"})
        QVERIFY(FigMainWindow::is_number(QString::fromUtf8(yes)));
    for (const char* no : {"", "abc", "0,5", "1/2"})
        QVERIFY(!FigMainWindow::is_number(QString::fromUtf8(no)));
}

// Supplies main() with the application object that widgets and the clipboard need. The moc include
// after it is required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(FigTableTest)
#include "test_fig_table.moc"
