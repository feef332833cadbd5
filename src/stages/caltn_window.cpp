#include "stages/caltn_window.h"

namespace stages {

caltnMainWindow::caltnMainWindow() : QMainWindow(nullptr), ui(std::make_unique<theo_stage_ui::Ui_MainWindow>())
{
    ui->setupUi(this);
}

caltnMainWindow::~caltnMainWindow() = default;

} // namespace stages
