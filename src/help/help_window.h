#pragma once
// The help browser: the help folder scanned into a contents tree, documents shown in a web view
// with history, link routing and a title and full-text search whose result page calls back
// through a web channel.

#include <QList>
#include <QMainWindow>
#include <QString>
#include <QWebEnginePage>
#include <optional>
#include <utility>
#include <vector>

#include "help/help_module.h"

class QAction;
class QApplication;
class QBoxLayout;
class QLineEdit;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class QWebChannel;
class QWebEngineView;

namespace core {
class Logger;
}

namespace help {

inline const QString WINDOW_TITLE = QStringLiteral("Tesmorak HELP");
inline constexpr int WINDOW_GEOMETRY[4] = {100, 100, 1000, 600};
inline const QList<int> SPLITTER_SIZES = {300, 900};
inline constexpr int SEARCH_LABEL_WIDTH = 40;
inline constexpr int SEARCH_BOX_MAX_WIDTH = 300;
inline constexpr int TOOLBAR_HEIGHT = 30;
inline constexpr int CONTENT_MIN_HEIGHT = 400;
inline constexpr int CONTEXT_LENGTH = 150;

// Sets the help log up afresh ("Log/help_system.log" and the console, level INFO, nothing passed
// on to the process-wide log). Throws std::runtime_error when the folder or file cannot be made.
core::Logger& setup_logging();
// The help log, set up on first use; throws as setup_logging when that first set-up fails.
core::Logger& logger();

// Makes the regular family at 12 points the application font; false when there is none.
bool set_font(QApplication& app);

// Page templates: placeholders are names in braces, "{{" and "}}" stand for single braces.
using TemplateValues = std::vector<std::pair<QString, QString>>;
QString fill_template(const QString& tmpl, const TemplateValues& values);
// Name order with numbers by their value: "4.1" before "4.2", "9" before "10".
bool natural_less(const QString& a, const QString& b);

// True when the real path of `path` (links resolved, those of the folder itself included) lies
// inside `folder`. A link whose target does not exist is judged by its target, a chain of links
// that never ends lies nowhere, and any other path that does not exist is judged by its nearest
// folder that does.
bool inside_help_folder(const QString& path, const QString& folder = HELP_DIR);

// The five HTML special characters replaced by character references.
QString escape_html(const QString& text);

QString get_html_base_template();
QString get_search_results_css();
QString get_display_error_css();
extern const QString ERROR_TEMPLATE;
extern const QString SYSTEM_ERROR_TEMPLATE;
extern const QString SEARCH_NO_RESULT_TEMPLATE;
extern const QString CATEGORY_INFO_TEMPLATE;
extern const QString SEARCH_RESULTS_JS;
extern const QString SEARCH_RESULTS_HEADER;
extern const QString SEARCH_RESULT_ITEM;
extern const QString SEARCH_RESULTS_MORE;
extern const QString SEARCH_SKIPPED_PAGES;
extern const QString DISPLAY_ERROR_TEMPLATE;

// What one result page lists at most: the first hits in result order, while the page stays far
// under the web view's limit for a page (kPageLimit, counted as the data URL it becomes).
inline constexpr int kMaxResultsShown = 200;
inline constexpr qsizetype kPageLimit = 2 * 1024 * 1024;
inline constexpr qsizetype kResultsBudget = kPageLimit / 4;
// The length of the data URL that the web view makes of a page.
qsizetype data_url_length(const QString& html);

// The help browser as a program of its own; returns the process's exit status.
int main(int argc, char** argv);

struct HelpDocument {
    QString title;
    QString path;
};
using DocStructure = std::vector<std::pair<QString, std::vector<HelpDocument>>>;

// One hit of the help search; `type` is "title_match" for title hits and empty otherwise.
struct SearchResult {
    QString title;
    QString path;
    QString context;
    QString type;
    bool operator==(const SearchResult&) const = default;
};
using SearchResults = std::vector<SearchResult>;

class HelpWindow;

// The object that the result page's script reaches as "bridge".
class JavaScriptBridge : public QObject {
    Q_OBJECT
public:
    explicit JavaScriptBridge(HelpWindow* help_window);
    HelpWindow* help_window = nullptr;

public slots:
    void loadSearchResult(int index);
};

// The page of the help view: decides for every navigation who carries it out.
class CustomWebEnginePage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit CustomWebEnginePage(QObject* parent = nullptr);
    void setHelpWindow(HelpWindow* help_window);
    HelpWindow* help_window = nullptr;

    bool acceptNavigationRequest(const QUrl& url, NavigationType navigation_type, bool is_main_frame) override;

private:
    bool _handle_external_link(const QUrl& url);
    bool _handle_file_link(const QUrl& url, bool clicked);
    bool _handle_data_link(const QUrl& url);
    bool _handle_other_links(const QUrl& url);
    bool _is_search_result_link(const QUrl& url) const;
    bool _handle_search_result_link(const QUrl& url);
};

class HelpWindow : public HelpWindowInterface {
    Q_OBJECT
public:
    HelpWindow();
    ~HelpWindow() override;

    // State (see the constructor for the order and initial values).
    OrderedMap doc_paths; // title to HTML file path, in tree order
    QStringList navigation_history;
    int current_history_index = -1;
    OrderedMap search_result_paths; // "search_result_<i>" to file path
    OrderedMap _content_cache;      // file path to the page's readable text, first in first out
    const int _cache_size_limit = 100;
    // The titles of the pages that the last full-text search passed over because they are
    // larger than any page the view shows; the search's pages name them.
    QStringList skipped_large_pages;

    // Widgets.
    QLineEdit* search_box = nullptr;
    QAction* search_button = nullptr;
    QTreeWidget* tree_widget = nullptr;
    QAction* back_action = nullptr;
    QAction* forward_action = nullptr;
    QWebEngineView* content_browser = nullptr;
    QWebChannel* web_channel = nullptr;
    JavaScriptBridge* js_bridge = nullptr;

    static QString _get_fusion_style();

    static DocStructure scan_help_directory(const QString& help_dir = HELP_DIR);
    static QString _format_document_title(const QString& filename);

    std::optional<QString> _get_cached_content(const QString& file_path) const;
    void _cache_content(const QString& file_path, const QString& content);
    SearchResults _search_tree_nodes(const QString& search_text) const;
    static SearchResults _merge_search_results(const SearchResults& tree_results,
                                               const SearchResults& content_results);
    void _store_search_result_paths(const SearchResults& search_results);
    // The header counts every record; the entries are the first ones that fit the page (see
    // kMaxResultsShown), followed by a line with the number left out. `shown` receives how many
    // entries the body holds.
    static QString _build_search_results_content(const QString& search_text, const SearchResults& search_results,
                                                 size_t* shown = nullptr);
    static QString _highlight_search_text(const QString& search_text, const QString& context);

    void load_html_file(const QString& file_path, bool add_to_history = true);
    bool select_tree_item_by_title(const QString& title);
    std::optional<QString> get_title_by_file_path(const QString& file_path) const;
    bool select_tree_item_by_file_path(const QString& file_path);
    // The entry point for the shell, links and search results.
    void load_html_file_and_select_tree(const QString& file_path, const QString& title = QString(),
                                        bool add_to_history = true) override;
    void show_category_info(const QString& category_name);
    void show_error_content(const QString& message);
    // True when the view took the page itself, false when it showed the display-error page.
    bool display_html_content(const QString& html_content);

    void add_to_history(const QString& file_path);
    void update_navigation_buttons();

    void search_content(const QString& search_text);
    void show_search_result(const QString& search_text);
    SearchResults search_html_content(const QString& search_text);
    // The whole text of any file no larger than a page may be (kPageLimit), or nothing after one
    // log record naming why. The window's own roads (the view, the search) read the same way
    // but only below the help folder, and only pages the view can show.
    static std::optional<QString> _read_file_content(const QString& file_path);
    // The text a reader sees of a page: its title and body, without markup, comments, scripts or
    // styles, character references decoded, white space collapsed.
    static QString page_text(const QString& html);
    static QString extract_context(const QString& text, const QString& search_term,
                                   int context_length = CONTEXT_LENGTH);
    void show_search_results(const QString& search_text, const SearchResults& search_results);

    void scroll_to_bottom() override;
    void scroll_to_anchor(const QString& anchor_id) override;

    const OrderedMap& documents() const override { return doc_paths; }
    QString current_path() const override { return current_path_; }
    QTreeWidget* tree() const override { return tree_widget; }
    QWebEngineView* view() const { return content_browser; }

public slots:
    void on_tree_item_clicked(QTreeWidgetItem* item, int column);
    void go_back();
    void go_forward();
    void on_search_button_clicked();

private:
    void create_top_tabs(QBoxLayout* layout);
    void create_left_panel(QSplitter* splitter);
    void create_right_panel(QSplitter* splitter);
    void init_help_content();
    // The view turned blank on a link the web engine refused before any routing saw it: the
    // load-failure page and a log record instead.
    void show_refused_link();

    QString current_path_;
};

} // namespace help
