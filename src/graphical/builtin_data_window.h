#pragma once
#include <QMainWindow>
#include <QString>
#include <map>
#include <utility>

#include "graphical/vle_interpolation.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTextEdit;

namespace graphical {

// The window of the four built-in equilibrium data sets; confirming writes the chosen set into
// the parent tab's table as texts.
class VLESystemSelectWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit VLESystemSelectWindow(QWidget* parent = nullptr);

    void setup_ui();
    void bind_signals();
    void on_confirm_clicked();
    void set_vle_data_to_main_table(const EquilibriumData& equilibrium_data);
    void on_system_changed(const QString& text);
    void update_source_display();
    QString get_selected_system() const;

    // Name -> (points, source), in the order of the choice box.
    std::map<QString, std::pair<EquilibriumData, QString>> vle_data;

    QLabel* label = nullptr;
    QComboBox* combobox_system = nullptr;
    QTextEdit* lineedit_source = nullptr;
    QPushButton* pushbutton_confirm = nullptr;
    QPushButton* pushbutton_cancel = nullptr;
};

} // namespace graphical
