/*
 * Builds the program's top-level window: four tool pages in tabs, with a help button in the tab
 * bar's corner. Each page is taken out of a form window that the class keeps as a member, put into
 * a scroll area and added as a tab. The tab index ties the parts together: it selects the page's
 * entry in the two size tables and the help page to open. A help request makes or reuses the help
 * window, picks a document from its list by title, and only then shows it. Errors while opening
 * help end in a message box, errors while choosing a page in the log.
 */
#include "shell/main_window.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>
#include <map>

#include "core/logging.h"
#include "core/screen_fit.h"
#include "graphical/fig_window.h"
#include "help/help_module.h"
#include "shell/help_loader.h"
#include "shell/startup.h"
#include "stages/caltn_window.h"
#include "tray/tb_window.h"

namespace shell {

namespace {

// A page in a scroll area of its own. On a screen too small for the tab's size the window takes
// the screen's available area and the page scrolls instead of being cut off; at the tab's size
// the area shows the page as it is, with no frame and no scroll bar.
QScrollArea* scrolling(QWidget* page)
{
    auto* area = new QScrollArea;
    area->setObjectName(QStringLiteral("page_scroll_area"));
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidgetResizable(true);
    // Reparents the page to the area, so it leaves its form window and is from then on deleted
    // with the tabs.
    area->setWidget(page);
    // The tab widget's pane shows through, as behind the page alone.
    area->viewport()->setAutoFillBackground(false);
    // Must follow setWidget, which switches the page's background filling on.
    page->setAutoFillBackground(false);
    return area;
}

} // namespace

MainWindow::MainWindow() : QMainWindow(nullptr)
{
    ++instances_built;
    central_widget = new QWidget(this);
    setCentralWidget(central_widget);
    main_layout = new QVBoxLayout(central_widget);
    main_layout->setContentsMargins(0, 0, 0, 0);
    main_layout->setSpacing(0);
    tabs = new QTabWidget(this);
    // Needs `tabs` to exist already, because the button goes into its corner.
    create_help_button();
    main_layout->addWidget(tabs);

    main_draw_window = std::make_unique<QMainWindow>();
    ui = std::make_unique<condition::Ui>();
    ui->setupUi(main_draw_window.get());
    condition::init_main_ui(ui.get());
    condition::bind_control(ui.get());
    tabs->addTab(scrolling(main_draw_window->centralWidget()), QStringLiteral("板式塔工艺条件图"));

    tb_window = std::make_unique<tray::tbMainWindow>(this);
    tabs->addTab(scrolling(tb_window->ui->centralwidget), QStringLiteral("板式塔塔板布置图"));
    caltn_window = std::make_unique<stages::caltnMainWindow>();
    tabs->addTab(scrolling(caltn_window->ui->centralwidget), QStringLiteral("逐板计算理论板"));
    fig_window = std::make_unique<graphical::FigMainWindow>();
    tabs->addTab(scrolling(fig_window->ui->centralwidget), QStringLiteral("图解求理论板"));

    tabs->setCurrentIndex(0);
    // Both tables are indexed by tab, so their order must match the addTab calls above.
    page_sizes = {QSize(766, 720), QSize(730, 684), QSize(631, 400), QSize(631, 542)};
    page_min_sizes = {QSize(750, 700), QSize(720, 660), QSize(631, 400), QSize(610, 520)};
    // Width and height are limited separately: with room for 1366 x 700, the first tab's 766 x 720
    // becomes 766 x 700.
    resize(page_sizes[0].boundedTo(core::room_on_screen(this)));
    setMinimumSize(page_min_sizes[0].boundedTo(core::room_on_screen(this)));
    // Shown on a screen smaller than the window (its frame is known then), it shrinks to fit.
    core::fit_on_screen_when_shown(this);
    // Connected only now, since the first addTab already emits currentChanged, when the size
    // tables are not yet filled.
    connect(tabs, &QTabWidget::currentChanged, this, &MainWindow::on_tab_changed);
    update_tab_font(0);
}

// The unique_ptr members are destroyed after this body but before the base class deletes its
// children, hence the explicit delete of the tabs here.
MainWindow::~MainWindow()
{
    // The pages belong to the tab widget; the tab objects go after it, so their forms' widgets
    // are not deleted twice.
    delete tabs;
    tabs = nullptr;
    if (help_window)
        help_window->deleteLater();
}

void MainWindow::on_tab_changed(int idx)
{
    // The tab's sizes where the screen holds them, else the screen's available area.
    const QSize room = core::room_on_screen(this);
    // The minimum goes first: coming from the first tab, the old minimum of 750 x 700 would stop
    // the window from shrinking to 631 x 400.
    setMinimumSize(page_min_sizes.at(size_t(idx)).boundedTo(room));
    resize(page_sizes.at(size_t(idx)).boundedTo(room));
    // Shown, it stands inside the screen with its frame once the window manager has answered.
    if (isVisible())
        core::fit_on_screen(this);
    update_tab_font(idx);
}

void MainWindow::update_tab_font(int)
{
    tabs->tabBar()->setStyleSheet(kTabBarStyle);
}

void MainWindow::create_help_button()
{
    help_button = new QPushButton(QStringLiteral("\u2753 帮助"), this);
    help_button->setObjectName(QStringLiteral("help_button"));
    help_button->setToolTip(QStringLiteral("打开帮助系统"));
    help_button->setFixedSize(70, 25);
    // The lambda drops the signal's checked flag, so a click asks for no section and the current
    // tab decides the page.
    connect(help_button, &QPushButton::clicked, this, [this] { show_help_window(); });
    help_button->setStyleSheet(QStringLiteral(
        "QPushButton {background-color: #f0f0f0;border: 1px solid #c0c0c0;border-radius: 3px;"
        "padding: 2px 5px;font-size: 12px;font-weight: bold;margin: 0px;}"
        "QPushButton:hover {background-color: #e0e0e0;border: 1px solid #a0a0a0;}"
        "QPushButton:pressed {background-color: #d0d0d0;}"));
    tabs->tabBar()->setExpanding(false);
    auto* corner = new QWidget();
    auto* layout = new QHBoxLayout(corner);
    layout->setContentsMargins(0, 0, 5, 0);
    layout->addStretch();
    // The layout moves the button from the window into the corner widget, which goes with the
    // tabs.
    layout->addWidget(help_button);
    tabs->setCornerWidget(corner, Qt::TopRightCorner);
}

// A visible help window is reused and only navigated. The anchor counts only together with a
// section.
void MainWindow::show_help_window(const QString& target_section, const QString& anchor_id)
{
    try {
        if (!help_window || !help_window->isVisible()) {
            // The hidden window is replaced; it goes once the event loop gets to it.
            if (help_window)
                help_window->deleteLater();
            // The first call also loads the help module; if that fails, the exception's text
            // reaches the message box below.
            help_window = create_help_window();
            help_window->setWindowModality(Qt::NonModal);
            const QRect g = geometry();
            help_window->move(g.x() + 10, g.y());
        }
        if (!target_section.isEmpty())
            _navigate_to_specific_section(target_section, anchor_id);
        else
            _navigate_to_help_page(tabs->currentIndex());
        help_window->show();
        help_window->raise();
        help_window->activateWindow();
    } catch (const std::exception& e) {
        QMessageBox::critical(this, QStringLiteral("错误"),
                              QStringLiteral("无法打开帮助系统：") + QString::fromUtf8(e.what()));
    }
}

// Looks for the exact title first, then for a similar one. Exceptions stop here, so the caller
// still shows the help window.
void MainWindow::_navigate_to_help_page(int tab_index)
{
    try {
        static const std::map<int, QString> tab_to_help_mapping = {
            {2, QStringLiteral("5逐板计算理论板")},
            {3, QStringLiteral("6图解求理论板")},
        };
        const auto it = tab_to_help_mapping.find(tab_index);
        // The first two tabs have no entry; for them the help window opens without a page being
        // chosen.
        if (it == tab_to_help_mapping.end() || !help_window)
            return;
        for (const auto& [title, path] : help_window->documents()) {
            if (title == it->second) {
                help_window->load_html_file_and_select_tree(path, title);
                return;
            }
        }
        _find_and_load_help_page(it->second);
    } catch (const std::exception& e) {
        logger().error(QStringLiteral("跳转到帮助页面时出错: ") + QString::fromUtf8(e.what()));
    }
}

// Takes the first document, in tree order, whose title contains the target or is contained in it,
// ignoring case. For the target "6图解求理论板", a page titled "图解求理论板" matches.
void MainWindow::_find_and_load_help_page(const QString& target_title)
{
    try {
        if (!help_window)
            return;
        const QString target = target_title.toLower();
        for (const auto& [title, path] : help_window->documents()) {
            const QString t = title.toLower();
            if (t.contains(target) || target.contains(t)) {
                help_window->load_html_file_and_select_tree(path, title);
                return;
            }
        }
        // With no similar title the first document is shown; an empty list loads nothing.
        if (!help_window->documents().empty()) {
            const auto& first = help_window->documents().front();
            help_window->load_html_file_and_select_tree(first.second, first.first);
        }
    } catch (const std::exception& e) {
        logger().error(QStringLiteral("模糊匹配帮助页面时出错: ") + QString::fromUtf8(e.what()));
    }
}

// Unlike the search by tab, this one is case-sensitive and has no substitute page: an unknown
// section leaves only a warning in the log.
void MainWindow::_navigate_to_specific_section(const QString& section_name, const QString& anchor_id)
{
    try {
        if (!help_window)
            return;
        for (const auto& [title, path] : help_window->documents()) {
            if (title.contains(section_name)) {
                help_window->load_html_file_and_select_tree(path, title);
                // The web view loads pages asynchronously, so scrolling waits half a second. The
                // anchor is captured by value because the caller's string may be gone by then, and
                // `this` as context cancels the call if the window is destroyed first.
                QTimer::singleShot(500, this, [this, anchor_id] {
                    if (!help_window)
                        return;
                    if (!anchor_id.isEmpty())
                        help_window->scroll_to_anchor(anchor_id);
                    else
                        help_window->scroll_to_bottom();
                });
                return;
            }
        }
        logger().warning(QStringLiteral("未找到章节: ") + section_name);
    } catch (const std::exception& e) {
        logger().error(QStringLiteral("导航到特定章节时出错: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace shell
