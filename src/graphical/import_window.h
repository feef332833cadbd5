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
    DataMatrix read_excel_to_matrix(const QString& file_path) const;
    void validate_data_matrix(const DataMatrix& data_matrix) const;
    void on_select_excel_file();
    void set_data_to_tablewidget_matrix(const DataMatrix& data_matrix,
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

protected:
    void closeEvent(QCloseEvent* event) override;
};

} // namespace graphical
