// The page of the help view (link routing) and the bridge that the result page's script calls.

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <stdexcept>

#include "core/logging.h"
#include "help/help_window.h"

namespace help {

namespace {

// Decides what becomes of a navigation in the help view: the engine carries it out, the desktop
// opens it, the help window loads the document, or it is refused. acceptNavigationRequest picks a
// handler by URL scheme; a handler's true lets the engine go on and false cancels. Search results
// reach the window by a script call to the bridge or by a search_result_ URL, and both look in the
// window's search_result_paths. The page needs setHelpWindow before it can do such lookups.
const QString kResultPrefix = QStringLiteral("search_result_");

// Whole-text decimal integer, blanks around it and one sign allowed.
int parse_index(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        ++i;
    bool digits = i < t.size();
    // Admits ASCII digits only; toInt then rejects what does not fit an int. " +7 " gives 7, while
    // "", "-" and "2147483648" throw.
    for (qsizetype j = i; j < t.size(); ++j)
        digits = digits && t[j] >= QLatin1Char('0') && t[j] <= QLatin1Char('9');
    bool ok = false;
    const int value = digits ? t.toInt(&ok) : 0;
    if (!ok)
        throw std::runtime_error(("不是十进制整数: '" + text + "'").toStdString());
    return value;
}

const QString* find_value(const OrderedMap& map, const QString& key)
{
    // The returned pointer aims into the map's own storage, so it goes stale once the map changes.
    for (const auto& [k, v] : map)
        if (k == key)
            return &v;
    return nullptr;
}

// Pages may only lead to files inside the help folder; anything else is refused.
bool inside_help_folder(const QString& local_path)
{
    // Canonical paths have their links resolved, so a link in the folder that points elsewhere
    // counts as outside. A missing help folder gives an empty path and refuses everything.
    const QString root = QFileInfo(HELP_DIR).canonicalFilePath();
    if (root.isEmpty())
        return false;
    const QFileInfo fi(local_path);
    // A missing file has no canonical path; cleaning still folds "..", so root/../x does not pass
    // as inside.
    const QString path = fi.exists() ? fi.canonicalFilePath() : QDir::cleanPath(fi.absoluteFilePath());
    // The added slash keeps a sibling such as HELPContent2 from matching HELPContent.
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

} // namespace

JavaScriptBridge::JavaScriptBridge(HelpWindow* window) : QObject(nullptr), help_window(window) {}

void JavaScriptBridge::loadSearchResult(int index)
{
    try {
        if (!help_window)
            return;
        // Index 3 looks up "search_result_3"; an index without an entry does nothing.
        const QString* path = find_value(help_window->search_result_paths, kResultPrefix + QString::number(index));
        if (!path)
            return;
        const QString file_path = *path; // the load may replace the map
        help_window->load_html_file_and_select_tree(file_path, QString(), true);
    } catch (const std::exception& e) {
        logger().error(QStringLiteral("打开搜索结果时出错: ") + QString::fromUtf8(e.what()));
    }
}

CustomWebEnginePage::CustomWebEnginePage(QObject* parent) : QWebEnginePage(parent) {}

void CustomWebEnginePage::setHelpWindow(HelpWindow* window)
{
    help_window = window;
}

bool CustomWebEnginePage::acceptNavigationRequest(const QUrl& url, NavigationType, bool)
{
    try {
        logger().debug(QStringLiteral("导航请求: ") + url.toString());
        const QString scheme = url.scheme();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
            return _handle_external_link(url);
        if (scheme == QLatin1String("file"))
            return _handle_file_link(url);
        if (scheme == QLatin1String("data"))
            return _handle_data_link(url);
        return _handle_other_links(url);
    } catch (const std::exception& e) {
        logger().error(QStringLiteral("处理导航请求时出错: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

bool CustomWebEnginePage::_handle_external_link(const QUrl& url)
{
    QDesktopServices::openUrl(url);
    return false;
}

bool CustomWebEnginePage::_handle_file_link(const QUrl& url)
{
    if (_is_search_result_link(url))
        return _handle_search_result_link(url);
    const QString local = url.toLocalFile();
    if (!inside_help_folder(local)) {
        logger().warning(QStringLiteral("拒绝打开帮助目录以外的文件: ") + local);
        return false;
    }
    // The window loads the document itself, with history and tree selection, so the engine's own
    // navigation is cancelled.
    if (QFileInfo::exists(local) && local.endsWith(QLatin1String(".html")) && help_window) {
        help_window->load_html_file_and_select_tree(local, QString(), true);
        return false;
    }
    return true;
}

bool CustomWebEnginePage::_handle_data_link(const QUrl&)
{
    return true;
}

bool CustomWebEnginePage::_handle_other_links(const QUrl& url)
{
    if (help_window) {
        if (const QString* path = find_value(help_window->search_result_paths, url.toString())) {
            const QString file_path = *path;
            help_window->load_html_file_and_select_tree(file_path, QString(), true);
            return false;
        }
    }
    // Schemes that the web engine would hand to an outside program are refused.
    static const QStringList internal = {QString(), QStringLiteral("about"), QStringLiteral("blob"),
                                         QStringLiteral("qrc"), QStringLiteral("javascript")};
    if (!internal.contains(url.scheme())) {
        logger().warning(QStringLiteral("拒绝打开链接: ") + url.toString());
        return false;
    }
    return true;
}

bool CustomWebEnginePage::_is_search_result_link(const QUrl& url) const
{
    // Also guarantees a non-null window to _handle_search_result_link, which uses it unchecked.
    return help_window && url.toString().contains(kResultPrefix);
}

bool CustomWebEnginePage::_handle_search_result_link(const QUrl& url)
{
    const QString full = url.toString();
    QString index_text = full.mid(full.lastIndexOf(kResultPrefix) + kResultPrefix.size());
    const qsizetype slash = index_text.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        index_text = index_text.left(slash);
    int index = 0;
    try {
        index = parse_index(index_text);
    } catch (const std::exception& e) {
        logger().error(QStringLiteral("解析搜索结果索引失败: ") + QString::fromUtf8(e.what()));
        // The marker may be part of a real file name, as in search_result_notes.html; such a file
        // may still open if it lies in the help folder.
        return inside_help_folder(url.toLocalFile());
    }
    // The key is rebuilt from the number, so "+3" and "003" both find search_result_3.
    const QString* path = find_value(help_window->search_result_paths, kResultPrefix + QString::number(index));
    if (!path)
        return inside_help_folder(url.toLocalFile());
    const QString file_path = *path;
    help_window->load_html_file_and_select_tree(file_path, QString(), true);
    return false;
}

} // namespace help
