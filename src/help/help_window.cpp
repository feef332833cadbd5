// The help window itself: its log and font, construction and panels, the contents tree, the two
// roads into the web view, the history, scrolling and the stand-alone start.

#include "help/help_window.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineLoadingInfo>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "core/fonts.h"
#include "core/logging.h"
#include "core/program_tree.h"
#include "core/screen_fit.h"
#include "help/help_internal.h"

namespace help {

using detail::assign;
using detail::kLoggerName;

namespace {

// setHtml turns the page into a data URL, which the web engine refuses above 2 MB without a word
// (detail::past_the_view).
// Help documents come from the help folder, outside the program: they are shown with scripts off.
// Only the pages the window writes itself (the result page talks to the window) run scripts.
void set_view_html(QWebEngineView* view, const QString& html, const QUrl& base, bool scripts)
{
    // With no view this throws instead of returning quietly, so display_html_content cannot report
    // a page as taken that was never shown.
    if (!view)
        throw std::runtime_error("页面视图不存在");
    // The size is tested before the view is touched: a refused page leaves both the page on show
    // and its script setting as they were. The length found goes into the message of the
    // exception.
    if (const std::optional<qsizetype> needed = detail::past_the_view(html)) {
        detail::FileRead why;
        why.result = detail::FileRead::Result::TooLargeToShow;
        why.size = *needed;
        throw std::runtime_error(detail::too_large_text(why).toStdString());
    }
    // The setting belongs to the view and outlasts the page, so it is set again on each call, and
    // before setHtml, so that the new page already loads under it.
    view->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, scripts);
    view->setHtml(html, base);
}

// Generated pages run scripts, so every text that goes into them is escaped; the path is shown
// as it is named, no direction control of it turning it round.
QString error_page(const QString& file_path, const QString& error)
{
    // The inner template is filled first and its result goes into the base template as markup. The
    // escaping therefore has to happen here, on the path and the message, and not on the finished
    // body.
    return fill_template(get_html_base_template(),
                         {{QStringLiteral("extra_head"), QString()},
                          {QStringLiteral("content"), fill_template(ERROR_TEMPLATE, {{QStringLiteral("file_path"), escape_html(core::neutralized(file_path))},
                                                                                     {QStringLiteral("error"), escape_html(error)}})}});
}

// Writes one line as UTF-8 and flushes, so that it appears at once even when stdout is a pipe or a
// file and would otherwise be buffered.
void print_stdout(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// A single-quoted JavaScript string literal's inside.
QString js_string_body(const QString& text)
{
    // Works character by character into a new string, so a backslash added here is never escaped a
    // second time: a'b becomes a\'b, and a\b becomes a\\b.
    QString out;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\'': out += QStringLiteral("\\'"); break;
        case '"': out += QStringLiteral("\\\""); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        // U+2028 and U+2029 count as line ends in older JavaScript and would break off a string
        // literal there, just as a bare newline does.
        case 0x2028: out += QStringLiteral("\\u2028"); break;
        case 0x2029: out += QStringLiteral("\\u2029"); break;
        // Written as \x3c, the sign keeps its value in the string, but the literal can no longer
        // hold "</script>" or "<!--", which an HTML parser would act on.
        case '<': out += QStringLiteral("\\x3c"); break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

// Computes how long `html` becomes as a percent-encoded data URL, without building it. "<p>" gives
// 29 for the prefix and 3 + 1 + 3 for its characters, 36 in all; a Chinese character of three
// UTF-8 bytes counts 9. The result page adds up such lengths entry by entry, prefix included each
// time, so its sum lies somewhat above the length of the joined text.
qsizetype data_url_length(const QString& html)
{
    const QByteArray utf8 = html.toUtf8();
    // sizeof counts the literal's closing null as well, hence the - 1; the prefix itself is 29
    // characters.
    qsizetype encoded = qsizetype(sizeof("data:text/html;charset=UTF-8,") - 1);
    for (const char c : utf8) {
        // These characters stand for themselves in a URL; any other byte is written as % and two
        // hex digits. Bytes of a multi-byte UTF-8 character fall outside these ranges whether char
        // is signed or not.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~';
        encoded += plain ? 1 : 3;
    }
    return encoded;
}

// Sets the help log up from scratch and may run repeatedly: the first logger() call, the window's
// constructor and main all come here.
core::Logger& setup_logging()
{
    // The folder comes first, because the file output below writes into it.
    core::make_log_folder();
    core::Logger& lg = core::get_logger(kLoggerName);
    // Outputs of an earlier run are dropped before new ones are added; otherwise a second call
    // would write each line twice.
    lg.remove_outputs();
    lg.set_level(core::Level::Info);
    lg.add_file_output(QStringLiteral("Log") + QDir::separator() + QStringLiteral("help_system.log"));
    lg.add_stderr_output();
    lg.set_propagate(false);
    return lg;
}

// Gives the help log, setting it up on first use. Later calls only look it up, so they keep the
// outputs that setup_logging last installed.
core::Logger& logger()
{
    static bool ready = false;
    if (!ready) {
        setup_logging();
        // Set only once setup_logging has returned: if that throws, the flag stays false and the
        // next call tries again.
        ready = true;
    }
    return core::get_logger(kLoggerName);
}

// Makes the program's own font the application font at 12 points. It returns false, with the font
// left as it was, when no family or an empty name comes back.
bool set_font(QApplication& app)
{
    const std::optional<QString> family = core::load_fonts(QStringLiteral("r"));
    if (family && !family->isEmpty()) {
        QFont font(*family);
        font.setPointSize(12);
        app.setFont(font);
        logger().info(QStringLiteral("成功加载字体"));
        return true;
    }
    logger().warning(QStringLiteral("无法加载本地字体，使用系统默认字体"));
    return false;
}

// ---- construction ---------------------------------------------------------------------------

HelpWindow::HelpWindow()
{
    logger(); // the help log's first set-up; its failure keeps the window from being built
    detail::register_help_file_scheme();
    try {
        // logger() does its set-up only once in a process, so this call renews the outputs for
        // each window built. Unlike the one above, a failure here is caught and logged, and the
        // window is still built.
        setup_logging();
        logger().info(QStringLiteral("帮助系统子窗口启动中..."));
        // The cast gives null when there is no QApplication, and the font is then left alone. It
        // runs before the widgets are made, so they start out with the new font.
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
            set_font(*app);
        logger().info(QStringLiteral("帮助系统子窗口字体设置应用成功"));
    } catch (const std::exception& e) {
        logger().error(QStringLiteral("帮助系统子窗口设置应用失败: ") + QString::fromUtf8(e.what()));
    }
    setWindowTitle(WINDOW_TITLE);
    setGeometry(WINDOW_GEOMETRY[0], WINDOW_GEOMETRY[1], WINDOW_GEOMETRY[2], WINDOW_GEOMETRY[3]);
    // On a screen smaller than that, where it is shown, it takes the screen's available area.
    core::fit_on_screen_when_shown(this);
    setStyleSheet(_get_fusion_style());

    auto* central_widget = new QWidget(this);
    setCentralWidget(central_widget);
    auto* main_layout = new QVBoxLayout(central_widget);
    create_top_tabs(main_layout);
    auto* splitter = new QSplitter(Qt::Horizontal);
    main_layout->addWidget(splitter);
    create_left_panel(splitter);
    create_right_panel(splitter);
    // Sizes apply to the panels already in the splitter, so this has to follow both create calls.
    splitter->setSizes(SPLITTER_SIZES);
    // Comes last, because it fills the tree and opens the first document, which needs the tree,
    // the web view and the history buttons to exist.
    init_help_content();
}

HelpWindow::~HelpWindow() = default;

// Turns the table into style sheet text, one block for each row: "QTreeWidget::item" with
// "padding: 4px" becomes a block holding the single line "padding: 4px;".
QString HelpWindow::_get_fusion_style()
{
    // The order of rows matters: of two rules equally specific, the later one wins, so a selected
    // tab under the mouse takes the :hover background. Declarations are parted by "; " and the
    // last has no semicolon, since the loop below adds it.
    static const std::vector<std::pair<const char*, const char*>> rules = {
        {"QMainWindow", "background-color: #f0f0f0"},
        {"QTabWidget::pane", "border: 1px solid #c0c0c0; background-color: #f0f0f0"},
        {"QTabWidget::tab-bar", "alignment: left"},
        {"QTabBar::tab", "background-color: #e0e0e0; border: 1px solid #c0c0c0; border-bottom: none; "
                         "border-top-left-radius: 4px; border-top-right-radius: 4px; padding: 8px 12px; "
                         "margin-right: 2px"},
        {"QTabBar::tab:selected", "background-color: #f0f0f0; border-bottom: 1px solid #f0f0f0"},
        {"QTabBar::tab:hover", "background-color: #d0d0d0"},
        {"QPushButton", "background-color: #f0f0f0; border: 1px solid #c0c0c0; border-radius: 4px; "
                        "padding: 6px 12px; font-weight: bold"},
        {"QPushButton:hover", "background-color: #e0e0e0; border: 1px solid #a0a0a0"},
        {"QPushButton:pressed", "background-color: #d0d0d0"},
        {"QPushButton:disabled", "background-color: #f5f5f5; color: #a0a0a0"},
        {"QLineEdit", "border: 1px solid #c0c0c0; border-radius: 4px; padding: 4px 8px; background-color: white"},
        {"QLineEdit:focus", "border: 2px solid #0078d4"},
        {"QTreeWidget", "background-color: white; border: 1px solid #c0c0c0; border-radius: 4px"},
        {"QTreeWidget::item", "padding: 4px"},
        {"QTreeWidget::item:selected", "background-color: #d0d0d0; color: black"},
        {"QTreeWidget::item:hover", "background-color: #e0e0e0"},
        {"QToolBar", "background-color: #f0f0f0; border: 1px solid #c0c0c0; spacing: 2px"},
        {"QToolBar::separator", "width: 1px; background-color: #c0c0c0; margin: 2px"},
        {"QFrame", "background-color: #f0f0f0"},
        {"QSplitter::handle", "background-color: #c0c0c0"},
        {"QSplitter::handle:horizontal", "width: 2px"},
        {"QSplitter::handle:vertical", "height: 2px"},
    };
    QString out;
    for (const auto& [selector, declarations] : rules)
        out += QString::fromUtf8(selector) + QStringLiteral(" {\n    ") +
               QString::fromUtf8(declarations).replace(QStringLiteral("; "), QStringLiteral(";\n    ")) +
               QStringLiteral(";\n}\n");
    return out;
}

void HelpWindow::create_top_tabs(QBoxLayout* layout)
{
    // Made without a parent; addLayout at the end hands it, and the widgets in it, to the window's
    // main layout.
    auto* search_layout = new QHBoxLayout();
    search_layout->setContentsMargins(10, 5, 10, 5);
    search_layout->setSpacing(5);
    auto* search_label = new QLabel(QStringLiteral("搜索:"));
    search_label->setFixedWidth(SEARCH_LABEL_WIDTH);
    search_box = new QLineEdit();
    search_box->setPlaceholderText(QStringLiteral("输入搜索关键词..."));
    search_box->setMaximumWidth(SEARCH_BOX_MAX_WIDTH);
    // Return in the box and the toolbar button lead to the same slot, which reads the text from
    // the box itself, so neither signal has to carry it.
    connect(search_box, &QLineEdit::returnPressed, this, &HelpWindow::on_search_button_clicked);
    search_button = new QAction(QStringLiteral("搜索"), this);
    search_button->setIcon(QIcon::fromTheme(QStringLiteral("edit-find")));
    // An icon theme without "edit-find" gives a null icon, and the button then shows its text, so
    // a magnifying glass character takes the icon's place.
    if (search_button->icon().isNull())
        search_button->setText(QStringLiteral("🔍"));
    connect(search_button, &QAction::triggered, this, &HelpWindow::on_search_button_clicked);
    auto* search_toolbar = new QToolBar();
    search_toolbar->setFixedHeight(TOOLBAR_HEIGHT);
    search_toolbar->addAction(search_button);
    search_layout->addWidget(search_label);
    search_layout->addWidget(search_box);
    search_layout->addWidget(search_toolbar);
    search_layout->addStretch();
    layout->addLayout(search_layout);
}

void HelpWindow::create_left_panel(QSplitter* splitter)
{
    auto* left_frame = new QFrame();
    left_frame->setFrameStyle(QFrame::StyledPanel);
    auto* left_layout = new QVBoxLayout(left_frame);
    left_layout->setContentsMargins(5, 5, 5, 5);
    tree_widget = new QTreeWidget();
    tree_widget->setHeaderLabel(QStringLiteral("目录"));
    // The tree picks its font itself, apart from the application font: the loaded family at 10
    // points, or a named fallback at 12.
    const std::optional<QString> font_family = core::load_fonts(QStringLiteral("r"));
    if (font_family && !font_family->isEmpty())
        tree_widget->setFont(QFont(*font_family, 10));
    else
        tree_widget->setFont(QFont(QStringLiteral("Source Han Sans SC"), 12));
    connect(tree_widget, &QTreeWidget::itemClicked, this, &HelpWindow::on_tree_item_clicked);
    // A single click already opens or closes a category in on_tree_item_clicked; the tree's own
    // double-click toggling would work against it.
    tree_widget->setExpandsOnDoubleClick(false);
    left_layout->addWidget(tree_widget);
    splitter->addWidget(left_frame);
}

void HelpWindow::create_right_panel(QSplitter* splitter)
{
    auto* right_frame = new QFrame();
    right_frame->setFrameStyle(QFrame::StyledPanel);
    auto* right_layout = new QVBoxLayout(right_frame);
    right_layout->setContentsMargins(5, 5, 5, 5);
    right_layout->setSpacing(2);
    auto* toolbar = new QToolBar();
    toolbar->setFixedHeight(TOOLBAR_HEIGHT);
    right_layout->addWidget(toolbar);
    back_action = new QAction(QStringLiteral("后退"), this);
    forward_action = new QAction(QStringLiteral("前进"), this);
    connect(back_action, &QAction::triggered, this, &HelpWindow::go_back);
    connect(forward_action, &QAction::triggered, this, &HelpWindow::go_forward);
    // Nothing has been visited yet, so both start disabled; update_navigation_buttons takes over
    // from the first history entry on.
    back_action->setEnabled(false);
    forward_action->setEnabled(false);
    toolbar->addAction(back_action);
    toolbar->addAction(forward_action);

    content_browser = new QWebEngineView();
    content_browser->setMinimumHeight(CONTENT_MIN_HEIGHT);
    content_browser->setContextMenuPolicy(Qt::NoContextMenu);
    // The page is a child of the view and goes with it, while the pointer back to the window owns
    // nothing.
    auto* custom_page = new CustomWebEnginePage(content_browser);
    custom_page->setHelpWindow(this);
    content_browser->setPage(custom_page);
    // Both live as long as the window; the window adopts them so that they go with it.
    web_channel = new QWebChannel();
    js_bridge = new JavaScriptBridge(this);
    web_channel->setParent(this);
    js_bridge->setParent(this);
    // "bridge" is the name under which a page's script finds this object on the channel, so
    // changing it here means changing the scripts too.
    web_channel->registerObject(QStringLiteral("bridge"), js_bridge);
    custom_page->setWebChannel(web_channel);
    // A link the web engine refuses itself, a file address holding "%00" above all, never
    // reaches the page's routing: the view just turns blank. It says why instead.
    connect(custom_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        // Qt does not support exceptions leaving a slot, and display_html_content can throw when
        // even its substitute page is refused, so everything is caught here.
        try {
            // The blank page put in the link's place loads without error, so the test asks for
            // success together with that address, not for a failed load.
            if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus && info.url() == QUrl(QStringLiteral("about:blank#blocked")))
                show_refused_link();
        } catch (const std::exception& e) {
            logger().error(QStringLiteral("显示链接被拒绝的页面时出错: ") + QString::fromUtf8(e.what()));
        }
    });
    right_layout->addWidget(content_browser);
    splitter->addWidget(right_frame);
}

// ---- contents tree --------------------------------------------------------------------------

void HelpWindow::init_help_content()
{
    // Scans the folder, builds one tree branch per category and opens the first document. When
    // nothing is found, the tree and doc_paths stay empty and a message takes the page's place.
    const DocStructure doc_structure = scan_help_directory();
    if (doc_structure.empty()) {
        show_error_content(QStringLiteral("未找到帮助文档"));
        return;
    }
    for (const auto& [category, list] : doc_structure) {
        auto* category_item = new QTreeWidgetItem(tree_widget, {category});
        category_item->setExpanded(true);
        for (const HelpDocument& d : list) {
            new QTreeWidgetItem(category_item, {d.title});
            // Tree items carry no path: a click and the title search find the file by comparing
            // the item's text with this key, so both must be the same string.
            assign(doc_paths, d.title, d.path);
        }
    }
    QTreeWidgetItem* first = tree_widget->topLevelItem(0);
    if (first && first->childCount() > 0) {
        QTreeWidgetItem* start = first->child(0);
        tree_widget->setCurrentItem(start);
        // Called directly, because setCurrentItem only moves the selection and does not send
        // itemClicked.
        on_tree_item_clicked(start, 0);
    }
}

void HelpWindow::on_tree_item_clicked(QTreeWidgetItem* item, int)
{
    try {
        if (!item)
            return;
        const QString item_text = item->text(0);
        // An item with children is a category and only opens or closes; the page on show stays.
        if (item->childCount() > 0) {
            item->setExpanded(!item->isExpanded());
            return;
        }
        for (const auto& [title, path] : doc_paths)
            if (title == item_text) {
                // A copy, so that the load does not hang on a reference into doc_paths.
                const QString file_path = path;
                load_html_file(file_path);
                return;
            }
        // Reached by an item that has no children and whose text is no title in doc_paths, such as
        // an empty category.
        show_category_info(item_text);
    } catch (const std::exception& e) {
        logger().error(QStringLiteral("处理目录点击时出错: ") + QString::fromUtf8(e.what()));
    }
}

void HelpWindow::show_category_info(const QString& category_name)
{
    const QString content = fill_template(CATEGORY_INFO_TEMPLATE, {{QStringLiteral("category_name"), escape_html(category_name)}});
    display_html_content(fill_template(get_html_base_template(),
                                       {{QStringLiteral("extra_head"), QString()}, {QStringLiteral("content"), content}}));
}

// ---- documents and tree selection -----------------------------------------------------------

void HelpWindow::load_html_file(const QString& file_path, bool add_entry)
{
    // Read from the descriptor that was checked: what is shown is what lies inside the folder.
    detail::FileRead why;
    // Without content, `why` tells the reason, which is turned into a message below; results not
    // named there keep the general one.
    const std::optional<QString> content = detail::read_shown_page(file_path, &why);
    if (!content) {
        QString error = QStringLiteral("文件读取失败");
        if (why.result == detail::FileRead::Result::Outside)
            error = QStringLiteral("文件不在帮助目录中");
        else if (why.result == detail::FileRead::Result::ControlCharacter)
            error = QStringLiteral("文件读取失败: 路径中含有控制字符");
        else if (why.result == detail::FileRead::Result::TooLarge || why.result == detail::FileRead::Result::TooLargeToShow)
            error = detail::too_large_text(why);
        // The failure path ends here: current_path_, the history and the tree selection stay
        // untouched.
        display_html_content(error_page(file_path, error));
        return;
    }
    try {
        const QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(file_path));
        // The closing slash makes the folder itself the base. For help/a/b.html the base ends in
        // help/a/, so "img.png" resolves to help/a/img.png; without the slash it would resolve to
        // help/img.png.
        const QUrl base = QUrl::fromLocalFile(QFileInfo(absolute).path() + QLatin1Char('/'));
        // This throws when the view refuses the page, so it stands before the lines that record
        // the page as the current one.
        set_view_html(content_browser, *content, base, false);
        current_path_ = file_path;
        // go_back and go_forward pass false: they move along the history, and a new entry would
        // cut off what lies ahead.
        if (add_entry)
            add_to_history(file_path);
        select_tree_item_by_file_path(file_path);
    } catch (const std::exception& e) {
        logger().error(QStringLiteral("网页视图无法显示页面 ") + detail::in_log(file_path) + QStringLiteral(": ") +
                       QString::fromUtf8(e.what()));
        display_html_content(error_page(file_path, QString::fromUtf8(e.what())));
    }
}

// Selects the first item whose title fits, in two passes, and returns whether one was found. An
// empty title would fit any item in the second pass, so the callers in this class test for that
// first.
bool HelpWindow::select_tree_item_by_title(const QString& title)
{
    try {
        auto select = [this](QTreeWidgetItem* category, QTreeWidgetItem* child) {
            tree_widget->setCurrentItem(child);
            category->setExpanded(true);
            tree_widget->scrollToItem(child);
        };
        for (int i = 0; i < tree_widget->topLevelItemCount(); ++i) {
            QTreeWidgetItem* category = tree_widget->topLevelItem(i);
            for (int j = 0; j < category->childCount(); ++j)
                if (category->child(j)->text(0) == title) {
                    select(category, category->child(j));
                    return true;
                }
        }
        // The loose pass starts only after the whole tree has been tried for an exact title, so a
        // near match in an early category cannot win over the exact one in a later category. Case
        // is ignored and either text may contain the other: "Quick Start" finds an item named
        // "start".
        const QString lower = title.toLower();
        for (int i = 0; i < tree_widget->topLevelItemCount(); ++i) {
            QTreeWidgetItem* category = tree_widget->topLevelItem(i);
            for (int j = 0; j < category->childCount(); ++j) {
                const QString text = category->child(j)->text(0).toLower();
                if (text.contains(lower) || lower.contains(text)) {
                    select(category, category->child(j));
                    return true;
                }
            }
        }
    } catch (const std::exception& e) {
        print_stdout(QStringLiteral("选中树节点时出错: ") + QString::fromUtf8(e.what()));
    }
    return false;
}

// Walks doc_paths for the first entry with this path. The strings are compared as they stand, so
// the same file spelled another way is not found.
std::optional<QString> HelpWindow::get_title_by_file_path(const QString& file_path) const
{
    try {
        for (const auto& [title, path] : doc_paths)
            if (path == file_path)
                return title;
    } catch (const std::exception& e) {
        print_stdout(QStringLiteral("根据文件路径获取标题时出错: ") + QString::fromUtf8(e.what()));
    }
    return std::nullopt;
}

bool HelpWindow::select_tree_item_by_file_path(const QString& file_path)
{
    const std::optional<QString> title = get_title_by_file_path(file_path);
    // A path that is not in doc_paths leaves the selection as it was; load_html_file ignores the
    // result, since the page is on show either way.
    if (title && !title->isEmpty())
        return select_tree_item_by_title(*title);
    return false;
}

void HelpWindow::load_html_file_and_select_tree(const QString& file_path, const QString& title, bool add_entry)
{
    // Loading already selects by path; a title given here is applied afterwards and so has the
    // last word, even when the load ended in an error page.
    load_html_file(file_path, add_entry);
    if (!title.isEmpty())
        select_tree_item_by_title(title);
}

// ---- generated pages ------------------------------------------------------------------------

bool HelpWindow::display_html_content(const QString& html_content)
{
    // Shows a page the window wrote itself, scripts on and without a base address. Only true means
    // that this very page was taken; show_search_results relies on that before it replaces the
    // link keys.
    try {
        set_view_html(content_browser, html_content, QUrl(), true);
        return true;
    } catch (const std::exception& e) {
        // The substitute page shows the error and the refused page's source, escaped so that it
        // appears as text and none of it runs.
        const QString body = fill_template(DISPLAY_ERROR_TEMPLATE, {{QStringLiteral("error"), escape_html(QString::fromUtf8(e.what()))},
                                                                   {QStringLiteral("content"), escape_html(html_content)}});
        const QString page = fill_template(get_html_base_template(), {{QStringLiteral("extra_head"), get_display_error_css()},
                                                                      {QStringLiteral("content"), body}});
        // No handler surrounds this second attempt, so whatever it throws goes on to the caller.
        set_view_html(content_browser, page, QUrl(), true);
    }
    return false;
}

void HelpWindow::show_refused_link()
{
    // The engine keeps no trace of the address it refused: the page the link was on is named.
    logger().warning(QStringLiteral("拒绝打开页面中地址无效的链接（网页视图已拦截，例如地址中含有 %00）: ") + detail::in_log(current_path_));
    display_html_content(error_page(current_path_ + QStringLiteral(" 中的链接"),
                                    QStringLiteral("网页视图拒绝打开这个链接：链接的地址无效（例如含有空字符 %00）")));
}

void HelpWindow::show_error_content(const QString& message)
{
    const QString content = fill_template(SYSTEM_ERROR_TEMPLATE, {{QStringLiteral("message"), escape_html(message)}});
    display_html_content(fill_template(get_html_base_template(),
                                       {{QStringLiteral("extra_head"), QString()}, {QStringLiteral("content"), content}}));
}

// ---- history --------------------------------------------------------------------------------

void HelpWindow::add_to_history(const QString& file_path)
{
    // Opening a page after going back drops the entries ahead: with A, B, C and the index on B,
    // opening D leaves A, B, D and the index at 2.
    if (current_history_index < navigation_history.size() - 1)
        navigation_history = navigation_history.mid(0, current_history_index + 1);
    // Nothing is compared with the entry before, so opening the same document twice gives two
    // entries.
    navigation_history.append(file_path);
    current_history_index = int(navigation_history.size()) - 1;
    update_navigation_buttons();
}

void HelpWindow::update_navigation_buttons()
{
    // With three entries and the index at 1 both buttons are on; at 0 only forward is, at 2 only
    // back.
    back_action->setEnabled(current_history_index > 0);
    forward_action->setEnabled(current_history_index < navigation_history.size() - 1);
}

void HelpWindow::go_back()
{
    try {
        // Tested again although the button is disabled at the start of the list, so that no call
        // can move the index below 0.
        if (!(current_history_index > 0))
            return;
        // Only the index moves and the entry stays, which is what lets go_forward return to it. It
        // moves before the load, so if the file can no longer be read, the error page stands at
        // that place in the history.
        --current_history_index;
        const QString path = navigation_history.at(current_history_index);
        load_html_file(path, false);
        update_navigation_buttons();
    } catch (const std::exception& e) {
        logger().error(QStringLiteral("后退时出错: ") + QString::fromUtf8(e.what()));
    }
}

void HelpWindow::go_forward()
{
    try {
        // The last valid index is size - 1, so the step is taken only when an entry lies beyond
        // the current one; at() below then stays in range.
        if (!(current_history_index < navigation_history.size() - 1))
            return;
        ++current_history_index;
        const QString path = navigation_history.at(current_history_index);
        load_html_file(path, false);
        update_navigation_buttons();
    } catch (const std::exception& e) {
        logger().error(QStringLiteral("前进时出错: ") + QString::fromUtf8(e.what()));
    }
}

// ---- file reading ---------------------------------------------------------------------------

std::optional<QString> HelpWindow::_read_file_content(const QString& file_path)
{
    // No reason for a failure is asked for, so the caller only learns whether there is text.
    return detail::read_page(file_path, nullptr);
}

// ---- scrolling ------------------------------------------------------------------------------

void HelpWindow::scroll_to_bottom()
{
    try {
        if (!content_browser)
            throw std::runtime_error("页面视图不存在");
        // Documents are shown with scripts off, but that setting governs the page's own world;
        // code sent to the application world still runs. The call returns before the scrolling is
        // done.
        content_browser->page()->runJavaScript(QStringLiteral("\n"
                                                              "            window.scrollTo({\n"
                                                              "                top: document.body.scrollHeight,\n"
                                                              "                behavior: 'smooth'\n"
                                                              "            });\n"
                                                              "            "),
                                               QWebEngineScript::ApplicationWorld);
    } catch (const std::exception& e) {
        logger().error(QStringLiteral("滚动到底部时出错: ") + QString::fromUtf8(e.what()));
    }
}

void HelpWindow::scroll_to_anchor(const QString& anchor_id)
{
    // An id that the page does not have scrolls to the bottom instead. The script reports nothing
    // back, so the caller cannot tell which of the two happened.
    try {
        if (!content_browser)
            throw std::runtime_error("页面视图不存在");
        // The id is written as a string literal, so no id can break out of it; the block keeps
        // `element` out of the page's global scope, so a second call on one page works too.
        const QString script = QStringLiteral("{\n            const element = document.getElementById('") +
                               js_string_body(anchor_id) +
                               QStringLiteral("');\n"
                                              "            if (element) {\n"
                                              "                element.scrollIntoView({\n"
                                              "                    behavior: 'smooth',\n"
                                              "                    block: 'start'\n"
                                              "                });\n"
                                              "            } else {\n"
                                              "                // 如果找不到元素，滚动到底部\n"
                                              "                window.scrollTo({\n"
                                              "                    top: document.body.scrollHeight,\n"
                                              "                    behavior: 'smooth'\n"
                                              "                });\n"
                                              "            }\n"
                                              "            }");
        // Its own world: it runs on documents, whose scripts are off, and shares nothing with them.
        content_browser->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld);
    } catch (const std::exception& e) {
        logger().error(QStringLiteral("滚动到锚点 ") + core::quoted(anchor_id) + QStringLiteral(" 时出错: ") + QString::fromUtf8(e.what()));
    }
}

// ---- stand-alone start ----------------------------------------------------------------------

int main(int argc, char** argv)
{
    try {
        // The log is set up before Qt starts, so that a failure in the steps below can already be
        // written to it.
        setup_logging();
        logger().info(QStringLiteral("帮助系统启动中..."));
        // Qt reads this attribute when the application object is built, so it must be set before
        // the next line; the web engine needs the shared contexts.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        QApplication app(argc, argv);
        // Qt's own menus and buttons (the search box's context menu) in Chinese, as in the main program.
        core::load_qt_translations(app);
        QApplication::setStyle(QStringLiteral("Fusion"));
        set_font(app);
        // Declared after `app`, so it is destroyed before it: no widget may outlive the
        // application object.
        HelpWindow window;
        window.show();
        logger().info(QStringLiteral("帮助系统启动成功"));
        return app.exec();
    } catch (const std::exception& e) {
        const QString line = QStringLiteral("应用程序启动失败: ") + QString::fromUtf8(e.what());
        try {
            // Fetched from core and not through logger(), which might run setup_logging again,
            // perhaps the very step that failed. An exception from the logging is swallowed, so
            // the exit code is still returned.
            core::get_logger(kLoggerName).error(line);
        } catch (...) {
        }
        // When the set-up failed before any output was added, the log line went nowhere, so it is
        // written to stderr here, in the system's local encoding.
        if (core::get_logger(kLoggerName).output_count() == 0)
            std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
        return 1;
    }
}

} // namespace help
