/*
 * Runs the window in which equilibrium data are entered and turns the cells into numeric points.
 * Row 0 of the table holds x and row 1 holds y, so one column is one point and the editing and
 * trimming steps keep columns aligned across rows. Edits by typing, pasting or clearing pass
 * through itemChanged to check_and_add_column, which grows the table at its right end. Reading
 * goes in stages that fit together: get_table_raw_data copies the text, process_table_data trims
 * it, standard_process adds the end points, and convert_to_equilibrium_format makes the number
 * pairs.
 */
#include "graphical/fig_window.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSet>
#include <QShortcut>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/board.h"
#include "core/numbers.h"
#include "core/save_folder.h"
#include "graphical/fig_cad.h"
#include "graphical/builtin_data_window.h"
#include "graphical/import_window.h"

namespace graphical {

namespace {

const QString kTableStyle = QStringLiteral(
    "\n            QTableWidget {\n                gridline-color: #d0d0d0;\n"
    "                border: 1px solid #c0c0c0;\n                background-color: white;\n"
    "            }\n            QTableWidget::item {\n                border: 1px solid #d0d0d0;\n"
    "                padding: 2px;\n            }\n            QTableWidget::item:selected {\n"
    "                background-color: #e6f3ff;\n                color: black;\n            }\n"
    "            QHeaderView::section {\n                border: 1px solid #c0c0c0;\n"
    "                background-color: #f0f0f0;\n                padding: 4px;\n            }\n"
    "        ");

bool is_white(QChar c)
{
    // The ranges take in the no-break space and the full-width space U+3000, so a cell holding
    // only these counts as empty. U+001C to U+001F are included as well, which QChar::isSpace
    // leaves out. The zero-width space U+200B lies just past the U+2000 to U+200A range and counts
    // as content.
    const char16_t u = c.unicode();
    return (u >= 0x09 && u <= 0x0D) || (u >= 0x1C && u <= 0x20) || u == 0x85 || u == 0xA0 ||
           u == 0x1680 || (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 ||
           u == 0x202F || u == 0x205F || u == 0x3000;
}

QString cell_text(const QTableWidget* table, int row, int col)
{
    // A QTableWidget cell that was never filled has no item at all, so a null pointer here is
    // normal and reads as empty text.
    const QTableWidgetItem* item = table->item(row, col);
    return item ? item->text() : QString();
}

} // namespace

bool is_blank(const QString& s)
{
    // An empty string never enters the loop and is blank. So is a lone carriage return, 0x0D,
    // which a pasted line may leave behind.
    for (const QChar c : s)
        if (!is_white(c))
            return false;
    return true;
}

// The order matters: setupUi creates the widgets that ui_init, bind_signal, the event filter and
// the shortcuts all reach through ui.
FigMainWindow::FigMainWindow() : QMainWindow(nullptr)
{
    setup_fig_logging();
    save_path_chooser = core::ask_save_path;
    exit_program = [] {
        // At once, asking nothing: flush what the logs hold and leave without unwinding Qt.
        std::fflush(nullptr);
        // _Exit runs no destructors and no atexit handlers and need not flush open streams, so the
        // fflush has to come before it.
        std::_Exit(0);
    };
    ui = std::make_unique<fig_stage_ui::Ui_MainWindow>();
    ui->setupUi(this);
    ui_init();
    bind_signal();
    ui->tableWidget->installEventFilter(this);
    setup_shortcuts();
}

FigMainWindow::~FigMainWindow() = default;

// ---- table set-up and growth ----

void FigMainWindow::ui_init()
{
    QTableWidget* table = ui->tableWidget;
    // Sections 0 to 13 must exist by now, because setting the mode of a missing section is an
    // error in Qt. Columns added later by check_and_add_column get the same mode there.
    for (int col = 0; col < 14; ++col)
        table->horizontalHeader()->setSectionResizeMode(col, QHeaderView::ResizeToContents);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { show_context_menu(pos); });
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectItems);
    table->setShowGrid(true);
    table->setGridStyle(Qt::SolidLine);
    table->setStyleSheet(kTableStyle);

    // The label is a child of the table, which therefore deletes it. It belongs to no layout: it
    // is placed by hand over the corner where the two headers meet and raised above the table's
    // own corner widget.
    auto* corner_label = new QLabel(QStringLiteral("VLE"), table);
    corner_label->setAlignment(Qt::AlignCenter);
    corner_label->setStyleSheet(
        QStringLiteral("background-color: #f0f0f0; border: 1px solid #c0c0c0; font-weight: bold"));
    QFont font = corner_label->font();
    font.setPointSize(9);
    corner_label->setFont(font);
    corner_label->setGeometry(0, 0, table->verticalHeader()->width(),
                              table->horizontalHeader()->height());
    corner_label->raise();

    // Both rows stay whole, with the scroll bar under them: on a small screen the page scrolls
    // rather than the table shrinking until its y row is cut off.
    table->ensurePolished();
    // Size hints are used for the header and the scroll bar because the window has not been laid
    // out yet, so their actual heights would not be reliable. The frame counts twice, for top and
    // bottom.
    int needed = table->horizontalHeader()->sizeHint().height() +
                 table->horizontalScrollBar()->sizeHint().height() + 2 * table->frameWidth();
    for (int row = 0; row < table->rowCount(); ++row)
        needed += table->verticalHeader()->sectionSize(row);
    // The result stays within the limits the table already has. With limits of 100 and 200, a need
    // of 80 gives 100, 130 stays 130, and 250 gives 200.
    table->setMinimumHeight(std::clamp(needed, table->minimumHeight(), table->maximumHeight()));

    connect(table, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem* item) { check_and_add_column(item); });
}

// Keeps a free column at the right: content in the last column appends another one. With 14
// columns, text in column index 13 adds index 14, headed "15". Blank text adds nothing, so
// clearing the last column does not grow the table, and columns are not taken away again.
void FigMainWindow::check_and_add_column(QTableWidgetItem* item)
{
    if (!item)
        return;
    QTableWidget* table = ui->tableWidget;
    const int current_cols = table->columnCount();
    if (item->column() == current_cols - 1 && !is_blank(item->text())) {
        table->insertColumn(current_cols);
        table->setHorizontalHeaderItem(current_cols,
                                       new QTableWidgetItem(QString::number(current_cols + 1)));
        table->horizontalHeader()->setSectionResizeMode(current_cols,
                                                        QHeaderView::ResizeToContents);
    }
}

// ---- table editing ----

void FigMainWindow::copy_selected_cells()
{
    const QTableWidget* table = ui->tableWidget;
    const QList<QTableWidgetSelectionRange> selected_ranges = table->selectedRanges();
    if (selected_ranges.isEmpty())
        return;
    QString copied_text;
    // Separate selected ranges are written one below the other, in the order Qt lists them; their
    // positions relative to each other are not kept.
    for (const QTableWidgetSelectionRange& range : selected_ranges) {
        for (int row = range.topRow(); row <= range.bottomRow(); ++row) {
            QStringList row_text;
            for (int col = range.leftColumn(); col <= range.rightColumn(); ++col)
                row_text << cell_text(table, row, col);
            copied_text += row_text.join(QLatin1Char('\t')) + QLatin1Char('\n');
        }
    }
    // Removes the newline after the last row, and with it empty rows at the end of a one-column
    // selection: "0.5" above an empty cell becomes "0.5" and two newlines, and is copied as "0.5".
    // Empty rows of several columns survive, since their tabs stop the loop.
    while (copied_text.endsWith(QLatin1Char('\n')))
        copied_text.chop(1);
    QApplication::clipboard()->setText(copied_text);
}

void FigMainWindow::paste_from_clipboard()
{
    const QString text = QApplication::clipboard()->text();
    if (text.isEmpty())
        return;
    QTableWidget* table = ui->tableWidget;
    const QStringList rows = text.split(QLatin1Char('\n'));
    const int selected_row = table->currentRow();
    const int selected_col = table->currentColumn();
    if (selected_row < 0 || selected_col < 0)
        return;
    // Cells are filled to the right and down from the current cell. A blank line is skipped but
    // still counts in i, so the lines after it keep their distance from the first. Lines that
    // would fall below the last row are dropped, as the table never gains rows here.
    for (int i = 0; i < rows.size(); ++i) {
        if (is_blank(rows[i]))
            continue;
        const QStringList items = rows[i].split(QLatin1Char('\t'));
        for (int j = 0; j < items.size(); ++j) {
            const int target_row = selected_row + i;
            const int target_col = selected_col + j;
            if (target_row >= table->rowCount())
                continue;
            // check_and_add_column does not grow the table for a blank item, so the column may
            // still be missing here. Since j rises by one from an existing column, target_col is
            // at most columnCount, and the new column lands at the end.
            if (target_col >= table->columnCount())
                table->insertColumn(target_col);
            table->setItem(target_row, target_col, new QTableWidgetItem(items[j]));
        }
    }
}

void FigMainWindow::clear_selected_cells()
{
    QTableWidget* table = ui->tableWidget;
    for (const QTableWidgetSelectionRange& range : table->selectedRanges()) {
        for (int row = range.topRow(); row <= range.bottomRow(); ++row) {
            for (int col = range.leftColumn(); col <= range.rightColumn(); ++col) {
                if (QTableWidgetItem* item = table->item(row, col))
                    item->setText(QString());
                else
                    table->setItem(row, col, new QTableWidgetItem(QString()));
            }
        }
    }
}

void FigMainWindow::handle_backspace()
{
    QTableWidget* table = ui->tableWidget;
    const int current_row = table->currentRow();
    const int current_col = table->currentColumn();
    // Without a current cell there is nothing to empty and no editor to open.
    if (current_row < 0 || current_col < 0)
        return;
    QTableWidgetItem* current_item = table->currentItem();
    if (current_item) {
        // Emptying the item before opening the editor makes typing start from nothing instead of
        // from the old text.
        current_item->setText(QString());
    } else {
        // editItem needs an item to work on, so a cell that was never filled gets an empty one
        // first; setItem passes its ownership to the table.
        current_item = new QTableWidgetItem(QString());
        table->setItem(current_row, current_col, current_item);
    }
    table->editItem(current_item);
}

void FigMainWindow::show_context_menu(const QPoint&)
{
    QMenu menu;
    QFont font = menu.font();
    font.setPointSize(9);
    menu.setFont(font);
    QAction* copy_action = menu.addAction(QStringLiteral("复制"));
    connect(copy_action, &QAction::triggered, this, [this] { copy_selected_cells(); });
    QAction* paste_action = menu.addAction(QStringLiteral("粘贴"));
    connect(paste_action, &QAction::triggered, this, [this] { paste_from_clipboard(); });
    QAction* clear_action = menu.addAction(QStringLiteral("清除"));
    connect(clear_action, &QAction::triggered, this, [this] { clear_selected_cells(); });
    // The position argument goes unused because the signal gives it in the table's own
    // coordinates, while exec wants a screen position. exec blocks until the menu closes, so the
    // menu can live on the stack and the chosen action runs while it still exists.
    menu.exec(QCursor::pos());
}

bool FigMainWindow::eventFilter(QObject* obj, QEvent* event)
{
    if (obj == ui->tableWidget && event->type() == QEvent::KeyPress) {
        auto* key_event = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key_event->modifiers();
        const int key = key_event->key();
        // Copy and paste need Ctrl as the sole modifier, whereas Delete and Backspace below match
        // under any modifier. Returning true consumes the key, so the table's own handling of it
        // does not run as well.
        if (mods == Qt::ControlModifier && key == Qt::Key_V) {
            paste_from_clipboard();
            return true;
        }
        if (mods == Qt::ControlModifier && key == Qt::Key_C) {
            copy_selected_cells();
            return true;
        }
        if (key == Qt::Key_Delete) {
            clear_selected_cells();
            return true;
        }
        if (key == Qt::Key_Backspace) {
            handle_backspace();
            return true;
        }
    }
    return QMainWindow::eventFilter(obj, event);
}

void FigMainWindow::setup_shortcuts()
{
    QTableWidget* table = ui->tableWidget;
    // A QShortcut covers the whole window by default, so these keys can reach the table while
    // another widget has the focus, unless that widget claims the key itself. The event filter
    // sees just the keys sent to the table.
    auto* paste_shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+V")), table);
    connect(paste_shortcut, &QShortcut::activated, this, [this] { paste_from_clipboard(); });
    auto* copy_shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+C")), table);
    connect(copy_shortcut, &QShortcut::activated, this, [this] { copy_selected_cells(); });
    auto* delete_shortcut = new QShortcut(QKeySequence(QStringLiteral("Delete")), table);
    connect(delete_shortcut, &QShortcut::activated, this, [this] { clear_selected_cells(); });
    auto* backspace_shortcut = new QShortcut(QKeySequence(QStringLiteral("Backspace")), table);
    connect(backspace_shortcut, &QShortcut::activated, this, [this] { handle_backspace(); });
}

// ---- buttons, lock and data windows ----

void FigMainWindow::bind_signal()
{
    connect(ui->fig_pushButton_fig_solve, &QPushButton::clicked, this,
            [this] { on_pushButton_fig_solve_clicked(ui.get()); });
    connect(ui->fig_pushButton_savefig_data, &QPushButton::clicked, this,
            [this] { on_savedocx(); });
    connect(ui->fig_pushButton_upld_vle_by_xlsx, &QPushButton::clicked, this,
            [this] { on_upload_vle_by_xlsx(); });
    connect(ui->fig_pushButton_choose_crt_vle, &QPushButton::clicked, this,
            [this] { on_choose_crt_vle(); });
    // The lambda looks up exit_program at each click, so a function assigned after construction
    // takes effect.
    connect(ui->fig_pushButton_exit, &QPushButton::clicked, this, [this] { exit_program(); });
}

void FigMainWindow::on_pushButton_fig_solve_clicked(fig_stage_ui::Ui_MainWindow*)
{
    on_cal_start();
}

void FigMainWindow::on_upload_vle_by_xlsx()
{
    // Built only while the pointer is null, so later clicks show the same window again.
    // on_choose_crt_vle works the same way.
    if (!vle_import_window)
        vle_import_window = new VLEImportWindow(this);
    vle_import_window->show();
}

void FigMainWindow::on_choose_crt_vle()
{
    if (!vle_system_select_window)
        vle_system_select_window = new VLESystemSelectWindow(this);
    vle_system_select_window->show();
}

void FigMainWindow::set_btn_is_disable(int mode)
{
    // Zero unlocks and any other value locks. The exit button is locked with the rest, while the
    // table itself is not touched here.
    const bool disabled = mode != 0;
    ui->fig_pushButton_fig_solve->setDisabled(disabled);
    ui->fig_checkBox_output_pdf->setDisabled(disabled);
    ui->fig_pushButton_savefig_data->setDisabled(disabled);
    ui->fig_pushButton_exit->setDisabled(disabled);
    ui->fig_pushButton_upld_vle_by_xlsx->setDisabled(disabled);
    ui->fig_pushButton_choose_crt_vle->setDisabled(disabled);
}

bool FigMainWindow::is_number(const QString& s)
{
    return core::is_number(s);
}

// ---- reading and standardisation ----

TextMatrix FigMainWindow::get_table_raw_data() const
{
    const QTableWidget* table = ui->tableWidget;
    const int rows = table->rowCount();
    const int cols = table->columnCount();
    TextMatrix raw_data;
    for (int row = 0; row < rows; ++row) {
        QStringList row_list;
        // Empty cells are kept as empty strings, so every row has columnCount entries and equal
        // indexes mean the same column.
        for (int col = 0; col < cols; ++col)
            row_list << cell_text(table, row, col);
        raw_data.push_back(row_list);
    }
    return raw_data;
}

// Cuts away the empty columns at both ends, using one range for all rows so that x and y stay
// paired. Cells "", "0.1", "", "0.3", "" with content in columns 1 and 3 become "0.1", "", "0.3":
// a gap inside is kept. A table without content gives an empty matrix.
TextMatrix FigMainWindow::process_table_data(const TextMatrix& raw_data)
{
    if (raw_data.empty() || raw_data.front().isEmpty())
        return {};
    const int cols = int(raw_data.front().size());
    // A column counts as filled if at least one row has content in it, so a point with only x or
    // only y is not trimmed off. The size check allows for rows shorter than the first, which sets
    // the width.
    auto has_content = [&](int col) {
        for (const QStringList& row : raw_data)
            if (col < row.size() && !is_blank(row[col]))
                return true;
        return false;
    };
    int first_non_empty_col = -1;
    for (int col = 0; col < cols && first_non_empty_col < 0; ++col)
        if (has_content(col))
            first_non_empty_col = col;
    if (first_non_empty_col < 0)
        return {};
    int last_non_empty_col = first_non_empty_col;
    for (int col = cols - 1; col >= 0; --col) {
        if (has_content(col)) {
            last_non_empty_col = col;
            break;
        }
    }
    TextMatrix processed_data;
    for (const QStringList& row : raw_data)
        processed_data.push_back(
            row.mid(first_non_empty_col, last_non_empty_col - first_non_empty_col + 1));
    return processed_data;
}

// Compares the text exactly, so "0.5" and "0.50" are different entries. The excluded text may
// occur as often as it likes.
bool FigMainWindow::has_duplicates_except(const QStringList& lst, const QString& exclude_element)
{
    QSet<QString> seen;
    for (const QString& s : lst) {
        if (s == exclude_element)
            continue;
        if (seen.contains(s))
            return true;
        seen.insert(s);
    }
    return false;
}

// Completes the data with the pure-component ends (0, 0) and (1, 1), placed to suit the order of
// the values. Rising rows 0.1, 0.3 and 0.2, 0.5 become 0, 0.1, 0.3, 1 and 0, 0.2, 0.5, 1; falling
// rows get 1 in front and 0 behind. The argument itself is changed, and the returned reference is
// that same matrix.
TextMatrix& FigMainWindow::standard_process(TextMatrix& vle_data_processed)
{
    TextMatrix& rows = vle_data_processed;
    if (rows.size() < 2)
        return rows;
    bool is_increasing = true;
    bool is_decreasing = true;
    // Direction is judged from the numbers among the first three cells of each row, and the rows
    // share the flags, so they must agree. Equal neighbours clear both flags, and so does a rising
    // x with a falling y; the data are then left as they are. With no two numbers to compare in a
    // row, both flags stay true and the data are treated as rising.
    for (const QStringList& row : rows) {
        std::vector<double> valid_numbers;
        for (int i = 0; i < 3 && i < row.size(); ++i)
            if (!is_blank(row[i]) && is_number(row[i]))
                valid_numbers.push_back(core::to_number(row[i]));
        for (size_t i = 1; i < valid_numbers.size(); ++i) {
            if (valid_numbers[i] <= valid_numbers[i - 1])
                is_increasing = false;
            if (valid_numbers[i] >= valid_numbers[i - 1])
                is_decreasing = false;
        }
    }
    if (!is_increasing && !is_decreasing)
        return rows;
    // True only if both rows have the value at that end. If x starts at 0 but y at 0.1, the end
    // point is still added, and to both rows, because extending one alone would shift every pair.
    // The comparison is numeric, and a blank or non-numeric end cell counts as not equal.
    auto ends_equal = [&](bool first, double value) {
        for (int r = 0; r < 2; ++r) {
            const QStringList& row = rows[r];
            if (row.isEmpty())
                return false;
            const QString& cell = first ? row.front() : row.back();
            if (!is_number(cell) || core::to_number(cell) != value)
                return false;
        }
        return true;
    };
    const QString front = is_increasing ? QStringLiteral("0") : QStringLiteral("1");
    const QString back = is_increasing ? QStringLiteral("1") : QStringLiteral("0");
    if (!ends_equal(true, is_increasing ? 0.0 : 1.0)) {
        rows[0].prepend(front);
        rows[1].prepend(front);
    }
    if (!ends_equal(false, is_increasing ? 1.0 : 0.0)) {
        rows[0].append(back);
        rows[1].append(back);
    }
    return rows;
}

EquilibriumData FigMainWindow::convert_to_equilibrium_format(const TextMatrix& vle_data_standard)
{
    EquilibriumData equilibrium_list;
    if (vle_data_standard.size() < 2)
        return equilibrium_list;
    const QStringList& x_row = vle_data_standard[0];
    const QStringList& y_row = vle_data_standard[1];
    const int min_length = int(std::min(x_row.size(), y_row.size()));
    // Pairs are made by column, and a column is skipped unless both cells are numbers. So x "0.1",
    // "", "0.5" with y "0.2", "0.4", "0.7" gives (0.1, 0.2) and (0.5, 0.7). The points keep the
    // table's order, rising or falling.
    for (int i = 0; i < min_length; ++i)
        if (is_number(x_row[i]) && is_number(y_row[i]))
            equilibrium_list.emplace_back(core::to_number(x_row[i]), core::to_number(y_row[i]));
    return equilibrium_list;
}

void FigMainWindow::append(const QString& text)
{
    core::board_append(ui->fig_plainTextEdit_display, text);
}

} // namespace graphical
