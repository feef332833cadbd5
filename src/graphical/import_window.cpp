#include "graphical/import_window.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QTableWidget>
#include <algorithm>
#include <exception>

#include "core/dialog_keys.h"
#include "core/logging.h"
#include "core/numbers.h"
#include "core/save_folder.h"
#include "core/screen_fit.h"
#include "core/spreadsheet.h"
#include "graphical/arrangement_delegate.h"
#include "graphical/fig_window.h"

namespace graphical {

namespace {

const QString kVertical = QStringLiteral("垂直");
const QString kHorizontal = QStringLiteral("水平");

core::Logger& logger()
{
    return core::get_logger(QStringLiteral("moudule_fig"));
}

[[noreturn]] void fail_logged(const QString& message)
{
    logger().error(message);
    throw ImportError(message.toStdString());
}

// The one line after an import that skipped rows or columns: which ones, as ranges, ten at most.
QString skipped_text(const MatrixOrigin& origin)
{
    const std::vector<int>& s = origin.skipped;
    auto name = [&](int i) { return origin.columns ? core::column_letters(i) : QString::number(i + 1); };
    QStringList ranges;
    size_t shown = 0;
    for (size_t i = 0; i < s.size() && ranges.size() < 10; ++i) {
        size_t j = i;
        while (j + 1 < s.size() && s[j + 1] == s[j] + 1)
            ++j;
        ranges << (j == i ? name(s[i]) : name(s[i]) + QStringLiteral("至") + name(s[j]));
        shown = j + 1;
        i = j;
    }
    const QString unit = origin.columns ? QStringLiteral("列") : QStringLiteral("行");
    QString which = QStringLiteral("第") + ranges.join(QStringLiteral("、"));
    if (shown < s.size())
        which += QStringLiteral("等，共%1").arg(s.size());
    return QStringLiteral("导入时跳过了%1%2（第一个单元格为空），这些%2中的数据未导入").arg(which, unit);
}

// A label is a text that is no number; a row of numbers (stored as numbers or typed as text) is
// data, wherever it stands.
bool holds_label(const std::vector<QVariant>& values)
{
    return std::any_of(values.begin(), values.end(), [](const QVariant& v) {
        return v.typeId() != QMetaType::Double && !core::is_number(v.toString());
    });
}

} // namespace

VLEImportWindow::VLEImportWindow(QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<UI::vle_import_ui::Ui_VLEImportWindow>())
{
    open_path_chooser = [](QWidget* parent, const QString& caption, const QString& dir,
                           const QString& filter) {
        // No start folder would be the working directory: the program's own tree, not the
        // user's files. The save dialogs' folder is.
        return QFileDialog::getOpenFileName(parent, caption, dir.isEmpty() ? core::save_dialog_folder() : dir, filter);
    };
    warning_box = [](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox::warning(parent, title, text);
    };
    notice_box = [](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox::information(parent, title, text);
    };
    ui->setupUi(this);
    UI::vle_import_ui::finish_import_form(*ui);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(400, 200);
    // Title bar and buttons on the screen, on a small one too.
    core::fit_on_screen_when_shown(this);
    ui->combobox_data_arrangement->setCurrentText(kVertical);
    bind_signals();
}

VLEImportWindow::~VLEImportWindow() = default;

void VLEImportWindow::bind_signals()
{
    connect(ui->pushbutton_upld_xlsx, &QPushButton::clicked, this,
            [this] { on_select_excel_file(); });
    connect(ui->pushbutton_cancel, &QPushButton::clicked, this, [this] { close(); });
    // A dialog's keys: Enter chooses the file, Escape closes the window as "取消" does.
    core::set_dialog_keys(this, [this] { return ui->pushbutton_upld_xlsx; }, [this] { close(); });
}

DataMatrix VLEImportWindow::read_excel_to_matrix(const QString& file_path, MatrixOrigin* origin) const
{
    const QString arrangement = ui->combobox_data_arrangement->currentText();
    // Only the two columns (or rows) that the import uses are read: other cells cost no memory
    // and cannot fail the import.
    core::SheetWindow window;
    if (arrangement == kVertical)
        window.columns = 2;
    else
        window.rows = 2;
    core::Sheet sheet;
    try {
        sheet = core::read_first_sheet(file_path, window);
    } catch (const std::exception& e) {
        fail_logged(QStringLiteral("读取Excel文件失败: ") + QString::fromUtf8(e.what()));
    }
    MatrixOrigin where;
    DataMatrix data_matrix;
    if (arrangement == kVertical) {
        // One point per sheet row; a row whose first cell is empty is skipped, and reading
        // goes on below it.
        for (const auto& [r, cells] : sheet.cells) {
            std::vector<QVariant> row;
            for (int c = 0; c < 2 && !sheet.at(r, c).is_empty(); ++c)
                row.push_back(sheet.at(r, c).value);
            if (!row.empty()) {
                data_matrix.push_back(std::move(row));
                where.sheet_rows.push_back(r + 1);
            } else if (!sheet.at(r, 1).is_empty()) {
                where.skipped.push_back(r);
            }
        }
        if (!data_matrix.empty())
            where.labels = holds_label(data_matrix.front());
    } else if (arrangement == kHorizontal) {
        // One point per sheet column; a column whose first cell is empty is skipped the same
        // way. The second row ends at its first gap among the columns kept; without a first row
        // it is read along its own cells, so that the sheet is a row short rather than empty.
        where.columns = true;
        auto filled = [&](int r) {
            std::vector<int> columns;
            if (const auto row = sheet.cells.find(r); row != sheet.cells.end())
                for (const auto& [c, cell] : row->second)
                    if (!cell.is_empty())
                        columns.push_back(c);
            return columns;
        };
        std::vector<int> columns = filled(0);
        for (int c : filled(1))
            if (!columns.empty() && sheet.at(0, c).is_empty())
                where.skipped.push_back(c);
        if (columns.empty())
            columns = filled(1);
        for (int r = 0; r < 2; ++r) {
            std::vector<QVariant> row;
            for (int c : columns) {
                if (sheet.at(r, c).is_empty())
                    break;
                row.push_back(sheet.at(r, c).value);
            }
            if (!row.empty()) {
                data_matrix.push_back(std::move(row));
                where.sheet_rows.push_back(r + 1);
            }
        }
        std::vector<QVariant> first;
        for (const auto& row : data_matrix)
            first.push_back(row.front());
        where.labels = holds_label(first);
    }
    if (origin)
        *origin = std::move(where);
    return data_matrix;
}

void VLEImportWindow::validate_data_matrix(const DataMatrix& data_matrix, const std::vector<int>& sheet_rows) const
{
    if (data_matrix.empty())
        fail_logged(QStringLiteral("Excel文件中没有有效数据"));
    if (data_matrix.size() < 2)
        fail_logged(QStringLiteral("数据行数不足，至少需要2行数据"));
    const size_t reference = data_matrix.front().size();
    for (size_t i = 0; i < data_matrix.size(); ++i)
        if (data_matrix[i].size() != reference)
            fail_logged(QStringLiteral("第%1行的列数与其他行不一致")
                            .arg(i < sheet_rows.size() ? sheet_rows[i] : int(i + 1)));
}

void VLEImportWindow::on_select_excel_file()
{
    const QString path = open_path_chooser(this, QStringLiteral("选择Excel文件"), QString(),
                                           QStringLiteral("Excel文件 (*.xlsx *.xls)"));
    if (path.isEmpty())
        return;
    DataMatrix matrix;
    MatrixOrigin origin;
    QString arrangement;
    try {
        matrix = read_excel_to_matrix(path, &origin);
        validate_data_matrix(matrix, origin.sheet_rows);
        arrangement = ui->combobox_data_arrangement->currentText();
        if (arrangement == kVertical) {
            if (matrix.size() > 1) {
                if (origin.labels)
                    matrix.erase(matrix.begin());
                DataMatrix transposed(matrix.front().size());
                for (const auto& row : matrix)
                    for (size_t k = 0; k < row.size(); ++k)
                        transposed[k].push_back(row[k]);
                matrix = std::move(transposed);
            }
        } else if (arrangement == kHorizontal) {
            if (origin.labels && !matrix.empty() && matrix.front().size() > 1)
                for (auto& row : matrix)
                    row.erase(row.begin());
        }
    } catch (const std::exception& e) {
        const QString why = QString::fromUtf8(e.what());
        logger().error(QStringLiteral("处理Excel文件时出错: ") + why);
        // The window stays open, so the user can pick another file or arrangement at once.
        warning_box(this, QStringLiteral("错误"), QStringLiteral("导入失败：") + why);
        return;
    }
    if (!set_data_to_tablewidget_matrix(matrix, arrangement) || origin.skipped.empty())
        return;
    // Nothing is lost without a word: the table is filled, and the user hears once what was left.
    const QString text = skipped_text(origin);
    logger().info(text);
    notice_box(parentWidget(), QStringLiteral("提示"), text);
}

bool VLEImportWindow::set_data_to_tablewidget_matrix(const DataMatrix& data_matrix,
                                                     const QString&)
{
    bool filled = false;
    try {
        auto* tab = qobject_cast<FigMainWindow*>(parentWidget());
        if (!tab || !tab->ui || !tab->ui->tableWidget)
            fail_logged(QStringLiteral("未找到主窗口的tableWidget"));
        QTableWidget* table = tab->ui->tableWidget;
        table->clearContents();
        table->setRowCount(int(data_matrix.size()));
        table->setColumnCount(data_matrix.empty() ? 0 : int(data_matrix.front().size()));
        for (size_t i = 0; i < data_matrix.size(); ++i)
            for (size_t j = 0; j < data_matrix[i].size(); ++j)
                table->setItem(int(i), int(j), new QTableWidgetItem(core::Cell{data_matrix[i][j]}.text()));
        for (int c = 0; c < table->columnCount(); ++c)
            table->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
        filled = true;
    } catch (const std::exception& e) {
        const QString why = QString::fromUtf8(e.what());
        logger().error(QStringLiteral("设置数据到tableWidget时出错: ") + why);
        warning_box(this, QStringLiteral("错误"), QStringLiteral("数据填入表格时出错：") + why);
    }
    close();
    return filled;
}

QString VLEImportWindow::get_data_arrangement() const
{
    return ui->combobox_data_arrangement->currentText() == kVertical ? QStringLiteral("vertical")
                                                                     : QStringLiteral("horizontal");
}

void VLEImportWindow::closeEvent(QCloseEvent* event)
{
    ui->combobox_data_arrangement->setCurrentText(kVertical);
    QMainWindow::closeEvent(event);
}

} // namespace graphical
