#pragma once
#include <QMainWindow>
#include <memory>

#include "stages/ui_theo_stage_ui.h"

namespace stages {

// The tab object of the stage-by-stage calculation tab: never shown; its form's central widget
// is the page.
class caltnMainWindow : public QMainWindow {
    Q_OBJECT
public:
    caltnMainWindow();
    ~caltnMainWindow() override;

    std::unique_ptr<theo_stage_ui::Ui_MainWindow> ui;
};

} // namespace stages
