#pragma once
#include <QMainWindow>
#include <memory>

#include "tray/ui_MAIN_DRAW_TB.h"

namespace tray {

// The tab object of the tray-layout tab: never shown; its form's central widget is the page.
class tbMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit tbMainWindow(QWidget* main_window);
    ~tbMainWindow() override;

    QWidget* main_window = nullptr;
    std::unique_ptr<MAIN_DRAW_TB::Ui_MainWindow> ui;
};

} // namespace tray
