#pragma once
// The help browser: the help folder scanned into a contents tree, a page shown in a web view.

#include <QMainWindow>
#include <QString>
#include <utility>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class QWebEngineView;

namespace help {

inline const QString HELP_DIR = QStringLiteral("Tesmorak HELP//HELPContent");

struct HelpDocument {
    QString title;
    QString path;
};
using DocStructure = std::vector<std::pair<QString, std::vector<HelpDocument>>>;

class HelpWindow : public QMainWindow {
    Q_OBJECT
public:
    HelpWindow();

    // Title to HTML file path, in scan order.
    std::vector<std::pair<QString, QString>> doc_paths;

    static DocStructure scan_help_directory(const QString& help_dir = HELP_DIR);
    static QString _format_document_title(const QString& filename);

    void load_html_file_and_select_tree(const QString& file_path, const QString& title = QString(),
                                        bool add_to_history = true);
    void scroll_to_anchor(const QString& anchor_id);
    void scroll_to_bottom();

    // The page on show (for tests).
    QString current_path() const { return current_path_; }
    QTreeWidget* tree() const { return tree_; }
    QWebEngineView* view() const { return view_; }

private:
    void init_help_content();
    void show_error_page(const QString& message);

    QTreeWidget* tree_ = nullptr;
    QWebEngineView* view_ = nullptr;
    QString current_path_;
};

} // namespace help
