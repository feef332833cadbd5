#pragma once
// The main window: one tab widget holding the pages of the four tab objects, the per-tab window
// sizes, the styled tab bar, the help button and the way into the help window.

#include <QMainWindow>
#include <QPointer>
#include <QSize>
#include <array>
#include <memory>

#include "condition/tab.h"

class QTabWidget;
class QPushButton;
class QVBoxLayout;

namespace help {
class HelpWindowInterface;
}
namespace tray {
class tbMainWindow;
}
namespace stages {
class caltnMainWindow;
}
namespace graphical {
class FigMainWindow;
}

namespace shell {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow();
    ~MainWindow() override;

    void on_tab_changed(int idx);
    void update_tab_font(int current_idx);
    void create_help_button();
    Q_INVOKABLE void show_help_window(const QString& target_section = QString(),
                                      const QString& anchor_id = QString());

    void _navigate_to_help_page(int tab_index);
    void _find_and_load_help_page(const QString& target_title);
    void _navigate_to_specific_section(const QString& section_name, const QString& anchor_id = QString());

    QWidget* central_widget = nullptr;
    QVBoxLayout* main_layout = nullptr;
    QTabWidget* tabs = nullptr;
    QPushButton* help_button = nullptr;
    // The tab objects live as long as the window; they are not its Qt children.
    std::unique_ptr<QMainWindow> main_draw_window;
    std::unique_ptr<condition::Ui> ui;
    std::unique_ptr<tray::tbMainWindow> tb_window;
    std::unique_ptr<stages::caltnMainWindow> caltn_window;
    std::unique_ptr<graphical::FigMainWindow> fig_window;
    std::array<QSize, 4> page_sizes;
    std::array<QSize, 4> page_min_sizes;
    QPointer<help::HelpWindowInterface> help_window;

    // How many main windows this process has built (start-up builds one at most).
    static inline int instances_built = 0;

    static inline const QString kTabBarStyle = QStringLiteral(
        "QTabBar::tab { font-size: 12px; font-weight: bold;  min-height: 35px;}"
        "QTabBar::tab:selected { font-size: 14px; font-weight: bold; }");
};

} // namespace shell
