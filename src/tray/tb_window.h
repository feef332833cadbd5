#pragma once
#include <QMainWindow>
#include <memory>

#include "tray/tb_ui.h"

class QMouseEvent;

namespace tray {

// The tab object of the tray-layout tab: never shown; its form's central widget is the page.
class tbMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit tbMainWindow(QWidget* main_window = nullptr);
    ~tbMainWindow() override;

    // Wires every widget of the form to its handler, once.
    void tb_bind_control(Ui* ui);
    // A press on a help label: the help window at section "4.2", anchor "_6" for "yiliuqu" and
    // "_7" for "else"; without a main window that offers help, a notice says so.
    void on_help_label_clicked(QMouseEvent* event, Ui* ui, const QString& label_type);
    // The start state, set before anything is wired; a failure ends the process with status 1.
    void tb_init_main_ui(Ui* ui);
    // Gives the two picture combos their picture items and delegates.
    void init_shape_combo();

    QWidget* main_window = nullptr;
    std::unique_ptr<Ui> ui;
};

// The style sheet of the two help labels.
extern const QString help_label_style;

} // namespace tray
