#pragma once
#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "stages/column_model.h"
#include "stages/ui_theo_stage_ui.h"

namespace stages {

// The tab object of the stage-by-stage calculation tab: never shown; its form's central widget
// is the page. Every road runs on the GUI thread inside its button's click.
class caltnMainWindow : public QMainWindow {
    Q_OBJECT
public:
    caltnMainWindow();
    ~caltnMainWindow() override;

    void ui_init();
    void bind_signal();
    // Non-zero disables the four buttons, zero enables them.
    void set_btn_is_disable(int mode);
    // True when the eight fields pass; otherwise the board holds the numbered problems.
    bool check_data();
    void on_cal_start();
    void choose_jieti_save_path();
    void choose_docx_save_path();
    void on_savedocx();
    void on_plot();
    static bool is_number(const QString& s);

    std::unique_ptr<theo_stage_ui::Ui_MainWindow> ui;
    std::unique_ptr<CalSolution> calsloution;
    std::optional<QString> docx_path;
    std::optional<QString> jieti_path;

    // The save dialog (parent, caption, proposed name, filter) -> chosen path or empty; the
    // modal QFileDialog unless a test puts its own in.
    using SavePathChooser = std::function<QString(QWidget*, const QString&, const QString&,
                                                  const QString&)>;
    SavePathChooser save_path_chooser;
    // What the exit button does: end the program at once with status 0.
    std::function<void()> exit_program;

private:
    QString ask_save_path(const QString& proposed, const QString& filter);
    void report_calc_failure(const QString& why);
};

} // namespace stages
