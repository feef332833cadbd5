#include "tray/tb_window.h"

namespace tray {

tbMainWindow::tbMainWindow(QWidget* main_window_)
    : QMainWindow(nullptr), main_window(main_window_), ui(std::make_unique<MAIN_DRAW_TB::Ui_MainWindow>())
{
    ui->setupUi(this);
}

tbMainWindow::~tbMainWindow() = default;

} // namespace tray
