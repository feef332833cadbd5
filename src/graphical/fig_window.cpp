#include "graphical/fig_window.h"

namespace graphical {

FigMainWindow::FigMainWindow() : QMainWindow(nullptr), ui(std::make_unique<fig_stage_ui::Ui_MainWindow>())
{
    ui->setupUi(this);
}

FigMainWindow::~FigMainWindow() = default;

} // namespace graphical
