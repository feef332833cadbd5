#pragma once
#include <QMainWindow>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "graphical/ui_vle_import_ui.h"

namespace graphical {

// Cell values of the sheet as read, row by row, each row up to its first empty cell; rows (or,
// laid out horizontally, columns) whose first cell is empty are skipped.
using DataMatrix = std::vector<std::vector<QVariant>>;

// Where a matrix came from on the sheet: the sheet's row number (from 1) of each matrix row, and
// the sheet rows (vertical) or columns (horizontal), counted from 0, that were skipped for an
// empty first cell although they held a value in what is read.
struct MatrixOrigin {
    std::vector<int> sheet_rows;
    std::vector<int> skipped;
    bool columns = false; // `skipped` holds columns
    // The first matrix row (vertical) or the first value of each row (horizontal) holds the
    // labels: so only where one of them is a text that is no number. Numbers there are the first
    // point (the label row was blank or skipped), and nothing of it is dropped.
    bool labels = true;
};

// A reading or validation failure of the spreadsheet import, its message unchanged.
class ImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The spreadsheet import window of the graphical tab; it fills the parent tab's table.
class VLEImportWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit VLEImportWindow(QWidget* parent = nullptr);
    ~VLEImportWindow() override;

    void bind_signals();
    DataMatrix read_excel_to_matrix(const QString& file_path, MatrixOrigin* origin = nullptr) const;
    // A row is named by its number on the sheet, from `sheet_rows` (default: its place, from 1).
    void validate_data_matrix(const DataMatrix& data_matrix, const std::vector<int>& sheet_rows = {}) const;
    void on_select_excel_file();
    // True when the table was filled.
    bool set_data_to_tablewidget_matrix(const DataMatrix& data_matrix,
                                        const QString& arrangement_type);
    QString get_data_arrangement() const;

    std::unique_ptr<UI::vle_import_ui::Ui_VLEImportWindow> ui;

    // The open dialog (parent, caption, start directory, filter) -> chosen path or empty; the
    // modal QFileDialog unless a test puts its own in.
    using OpenPathChooser = std::function<QString(QWidget*, const QString&, const QString&,
                                                  const QString&)>;
    OpenPathChooser open_path_chooser;
    // The warning box (parent, title, text) that names why an import failed; QMessageBox
    // unless a test puts its own in.
    std::function<void(QWidget*, const QString&, const QString&)> warning_box;
    // The notice box (parent, title, text) after an import that skipped rows or columns;
    // QMessageBox unless a test puts its own in.
    std::function<void(QWidget*, const QString&, const QString&)> notice_box;

protected:
    void closeEvent(QCloseEvent* event) override;
};

} // namespace graphical
