#pragma once
// What the main program sees of the help window. The window itself, and with it the web engine,
// lives in a module that the program loads when help is first opened; this header pulls in
// neither.

#include <QMainWindow>
#include <QString>
#include <utility>
#include <vector>

class QTreeWidget;

namespace help {

inline const QString HELP_DIR = QStringLiteral("Tesmorak HELP//HELPContent");

// Ordered text-to-text mapping: a key assigned again keeps its place.
using OrderedMap = std::vector<std::pair<QString, QString>>;

// The navigation calls of the help window. No Q_OBJECT here: the module and the program must not
// each carry a meta-object of their own for this class.
class HelpWindowInterface : public QMainWindow {
public:
    HelpWindowInterface() : QMainWindow(nullptr) {}

    // Document title to HTML file path, in tree order.
    virtual const OrderedMap& documents() const = 0;
    virtual void load_html_file_and_select_tree(const QString& file_path, const QString& title = QString(),
                                                bool add_to_history = true) = 0;
    virtual void scroll_to_anchor(const QString& anchor_id) = 0;
    virtual void scroll_to_bottom() = 0;
    // The document last shown, as its path was given.
    virtual QString current_path() const = 0;
    virtual QTreeWidget* tree() const = 0;
};

// The module's one entry: builds a help window (no parent); throws std::exception on failure.
using CreateWindowFunction = HelpWindowInterface* (*)();
inline constexpr const char* CREATE_WINDOW_SYMBOL = "tesmorak_help_create_window";

} // namespace help
