#pragma once
#include <QMainWindow>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/save_folder.h"
#include "graphical/ui_fig_stage_ui.h"
#include "graphical/vle_interpolation.h"

class QTableWidgetItem;

namespace graphical {

class FigCalSolution;
class VLEImportWindow;
class VLESystemSelectWindow;

// Table texts by row (row 0 the x row, row 1 the y row), one text per column.
using TextMatrix = std::vector<QStringList>;

// True when nothing is left of `s` once the white space at both ends is gone.
bool is_blank(const QString& s);

// The tab object of the graphical stage solution tab: never shown; its form's central widget is
// the page. All its work runs on the GUI thread; only the drawing runs on a thread of its own.
class FigMainWindow : public QMainWindow {
    Q_OBJECT
public:
    FigMainWindow();
    ~FigMainWindow() override;

    // Table set-up and growth.
    void ui_init();
    void check_and_add_column(QTableWidgetItem* item);

    // Table editing.
    void copy_selected_cells();
    void paste_from_clipboard();
    void clear_selected_cells();
    void handle_backspace();
    void show_context_menu(const QPoint& pos);
    bool eventFilter(QObject* obj, QEvent* event) override;
    void setup_shortcuts();

    // Buttons and data windows.
    void bind_signal();
    void on_pushButton_fig_solve_clicked(fig_stage_ui::Ui_MainWindow* ui);
    void on_upload_vle_by_xlsx();
    void on_choose_crt_vle();
    // Non-zero disables the six controls of the lock, zero enables them.
    void set_btn_is_disable(int mode);

    // The table read as texts, trimmed of blank columns at both ends.
    TextMatrix get_table_raw_data() const;
    static TextMatrix process_table_data(const TextMatrix& raw_data);
    static bool has_duplicates_except(const QStringList& lst,
                                      const QString& exclude_element = QString());
    static TextMatrix& standard_process(TextMatrix& vle_data_processed);
    static EquilibriumData convert_to_equilibrium_format(const TextMatrix& vle_data_standard);
    static bool is_number(const QString& s);
    // True when no rule fires; otherwise the board holds the numbered problems.
    bool check_data();

    // Solve road and the drawing thread's reports.
    void on_cal_start();
    // `with_pdf`: the PDF is written beside the drawing, so the dialog asks about it too.
    void choose_fig_save_path(bool with_pdf);
    void on_fig_start();
    void on_pdf_start();
    void on_pdf_timeout();
    // `pdf_problem`: why the PDF that was asked for was not written (empty: it was, or none
    // was asked for).
    void on_figcad_success(const QString& pdf_problem = QString());
    // `cause`: why the drawing failed, as the user reads it. The calculation is reported all
    // the same and stays for the document.
    void on_figcad_failed(const QString& cause = QString());

    // Plate-distribution document.
    void choose_docx_save_path();
    void on_savedocx();

    std::unique_ptr<fig_stage_ui::Ui_MainWindow> ui;
    std::shared_ptr<FigCalSolution> calsloution;
    std::optional<QString> docx_path;
    std::optional<QString> fig_path;
    std::optional<EquilibriumData> equalibru_data;
    VLEImportWindow* vle_import_window = nullptr;
    VLESystemSelectWindow* vle_system_select_window = nullptr;

    // The save dialog (parent, caption, proposed name, filter, the files written beside the
    // chosen one) -> chosen path or empty; the modal QFileDialog unless a test puts its own in.
    using SavePathChooser = std::function<QString(QWidget*, const QString&, const QString&,
                                                  const QString&, const core::WrittenBeside&)>;
    SavePathChooser save_path_chooser;
    // Starts the drawing of a stepped solution; the real drawing thread unless a test puts its
    // own in. Its reports must arrive through the on_fig_* and on_pdf_* handlers.
    using DrawingStarter = std::function<void(FigMainWindow*, const std::shared_ptr<FigCalSolution>&,
                                              const QString& path, bool if_print)>;
    DrawingStarter drawing_starter;
    // What the exit button does: end the program at once with status 0.
    std::function<void()> exit_program;

private:
    void append(const QString& text);
    // The plate counts under `head`, the warnings, the plate distribution.
    void report_solution(const QString& head, const QStringList& warnings);
};

} // namespace graphical
