#pragma once
#include <QMainWindow>
#include <memory>

#include "graphical/ui_fig_stage_ui.h"

namespace graphical {

// The tab object of the graphical stage solution tab: never shown; its form's central widget is
// the page.
class FigMainWindow : public QMainWindow {
    Q_OBJECT
public:
    FigMainWindow();
    ~FigMainWindow() override;

    std::unique_ptr<fig_stage_ui::Ui_MainWindow> ui;
};

} // namespace graphical
