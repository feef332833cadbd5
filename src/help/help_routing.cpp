// Link routing of the help view (which navigations it carries out, which the window or the
// desktop takes over) and the bridge that the result page's script calls.

#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <stdexcept>

#include "core/logging.h"
#include "help/help_internal.h"

namespace help {

namespace {

const QString kResultPrefix = QStringLiteral("search_result_");

// Whole-text decimal integer, blanks around it and one sign allowed.
int parse_index(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        ++i;
    bool digits = i < t.size();
    for (qsizetype j = i; j < t.size(); ++j)
        digits = digits && t[j] >= QLatin1Char('0') && t[j] <= QLatin1Char('9');
    bool ok = false;
    const int value = digits ? t.toInt(&ok) : 0;
    if (!ok)
        throw std::runtime_error(("不是十进制整数: '" + detail::in_log(text) + "'").toStdString());
    return value;
}

const QString* find_value(const OrderedMap& map, const QString& key)
{
    for (const auto& [k, v] : map)
        if (k == key)
            return &v;
    return nullptr;
}

const QByteArray kHelpFileScheme = QByteArrayLiteral("tesmorak-help");

// Pictures, style sheets and the other files a page loads, served from the descriptor that was
// checked: a file swapped for a link to one elsewhere after the check is not what the page gets.
class HelpFileHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        try {
            const QString path = job->requestUrl().path(QUrl::FullyDecoded);
            const detail::FileRead read = detail::read_file(path, &HELP_DIR, detail::kServedFileLimit);
            switch (read.result) {
            case detail::FileRead::Result::Read: {
                auto* body = new QBuffer(job);
                body->setData(read.bytes);
                body->open(QIODevice::ReadOnly);
                static const QMimeDatabase types;
                job->reply(types.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name().toUtf8(), body);
                return;
            }
            case detail::FileRead::Result::Outside:
                logger().warning(QStringLiteral("拒绝帮助页面加载: ") + detail::in_log(QUrl::fromLocalFile(path).toString()));
                job->fail(QWebEngineUrlRequestJob::RequestDenied);
                return;
            case detail::FileRead::Result::ControlCharacter:
                logger().warning(QStringLiteral("拒绝帮助页面加载路径中含有控制字符的文件: ") + detail::in_log(path));
                job->fail(QWebEngineUrlRequestJob::RequestDenied);
                return;
            case detail::FileRead::Result::TooLarge:
                logger().warning(QStringLiteral("拒绝帮助页面加载过大的文件: ") + detail::in_log(path) + QStringLiteral(" (") +
                                 (read.size < 0 ? QStringLiteral("读取时已超过") : QStringLiteral("%1 字节，超过").arg(read.size)) +
                                 QStringLiteral("上限 %1 字节)").arg(detail::kServedFileLimit));
                job->fail(QWebEngineUrlRequestJob::RequestFailed);
                return;
            case detail::FileRead::Result::Missing:
                job->fail(QWebEngineUrlRequestJob::UrlNotFound);
                return;
            default:
                job->fail(QWebEngineUrlRequestJob::RequestFailed);
                return;
            }
        } catch (const std::exception& e) {
            job->fail(QWebEngineUrlRequestJob::RequestFailed);
            logger().error(QStringLiteral("读取帮助页面请求的文件时出错: ") + QString::fromUtf8(e.what()));
        }
    }
};

// What a page may load besides its own text: files of the help folder, the web channel's script
// and inline data. The network and the rest of the disk stay out of reach.
class LocalOnlyInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        try {
            const QUrl url = info.requestUrl();
            const QString scheme = url.scheme();
            bool allowed = scheme == QLatin1String("data") || scheme == QLatin1String("qrc") ||
                           scheme == QLatin1String("blob") || scheme == QLatin1String("about") ||
                           scheme == QLatin1String(kHelpFileScheme);
            if (scheme == QLatin1String("file")) {
                allowed = inside_help_folder(url.toLocalFile());
                // A file the view would read itself, a page's pictures and style sheets above
                // all, is read by the window instead, from the descriptor it checked. A folder's
                // listing is left to the view.
                if (allowed && !QFileInfo(url.toLocalFile()).isDir()) {
                    QUrl served = url;
                    served.setScheme(QString::fromLatin1(kHelpFileScheme));
                    served.setHost(QString());
                    info.redirect(served);
                }
            }
            if (!allowed) {
                info.block(true);
                logger().warning(QStringLiteral("拒绝帮助页面加载: ") + detail::in_log(url.toString()));
            }
        } catch (const std::exception& e) {
            info.block(true);
            logger().error(QStringLiteral("检查帮助页面请求时出错: ") + QString::fromUtf8(e.what()));
        }
    }
};

bool is_click(QWebEnginePage::NavigationType type)
{
    return type == QWebEnginePage::NavigationTypeLinkClicked;
}

} // namespace

JavaScriptBridge::JavaScriptBridge(HelpWindow* window) : QObject(nullptr), help_window(window) {}

void JavaScriptBridge::loadSearchResult(int index)
{
    try {
        if (!help_window)
            return;
        const QString* path = find_value(help_window->search_result_paths, kResultPrefix + QString::number(index));
        if (!path)
            return;
        const QString file_path = *path; // the load may replace the map
        help_window->load_html_file_and_select_tree(file_path, QString(), true);
    } catch (const std::exception& e) {
        logger().error(QStringLiteral("打开搜索结果时出错: ") + QString::fromUtf8(e.what()));
    }
}

void detail::register_help_file_scheme()
{
    static const bool registered = [] {
        QWebEngineUrlScheme scheme(kHelpFileScheme);
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
        scheme.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
        QWebEngineUrlScheme::registerScheme(scheme);
        return true;
    }();
    (void)registered;
}

CustomWebEnginePage::CustomWebEnginePage(QObject* parent) : QWebEnginePage(parent)
{
    setUrlRequestInterceptor(new LocalOnlyInterceptor(this));
    QWebEngineProfile* own = profile();
    if (!own->urlSchemeHandler(kHelpFileScheme))
        own->installUrlSchemeHandler(kHelpFileScheme, new HelpFileHandler(own));
}

void CustomWebEnginePage::setHelpWindow(HelpWindow* window)
{
    help_window = window;
}

bool CustomWebEnginePage::acceptNavigationRequest(const QUrl& url, NavigationType navigation_type, bool is_main_frame)
{
    try {
        logger().debug(QStringLiteral("导航请求: ") + detail::in_log(url.toString()));
        const QString scheme = url.scheme();
        // The files of the help folder as the window serves them, where the view would have read
        // them itself; a document still goes through the window.
        if (scheme == QLatin1String(kHelpFileScheme))
            return !url.path().endsWith(QLatin1String(".html"));
        // A frame inside a page shows pictures and inline data of its own, nothing more: it never
        // reaches the history or an outside program, and a frame of its own page cannot loop.
        if (!is_main_frame) {
            if (scheme == QLatin1String("data") || scheme == QLatin1String("about"))
                return true;
            const QString local = scheme == QLatin1String("file") ? url.toLocalFile() : QString();
            if (!local.isEmpty() && !local.endsWith(QLatin1String(".html")) && inside_help_folder(local))
                return true;
            logger().warning(QStringLiteral("拒绝页面内框架打开: ") + detail::in_log(url.toString()));
            return false;
        }
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
            // Only a link the user clicked leaves the help window; a refresh or a redirect does not.
            if (!is_click(navigation_type)) {
                logger().warning(QStringLiteral("拒绝未经点击打开链接: ") + detail::in_log(url.toString()));
                return false;
            }
            return _handle_external_link(url);
        }
        if (scheme == QLatin1String("file")) {
            if (!is_click(navigation_type) && !_is_search_result_link(url) &&
                url.toLocalFile().endsWith(QLatin1String(".html"))) {
                logger().warning(QStringLiteral("拒绝未经点击打开页面: ") + detail::in_log(url.toString()));
                return false;
            }
            return _handle_file_link(url, is_click(navigation_type));
        }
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

bool CustomWebEnginePage::_handle_file_link(const QUrl& url, bool clicked)
{
    if (_is_search_result_link(url))
        return _handle_search_result_link(url);
    const QString local = url.toLocalFile();
    if (!inside_help_folder(local)) {
        // A link the user followed shows why it leads nowhere: the window refuses it, and logs
        // it, as it refuses every page from outside. Other requests just fail.
        if (clicked && help_window)
            help_window->load_html_file_and_select_tree(local, QString(), true);
        else if (detail::holds_control(local))
            logger().warning(QStringLiteral("拒绝打开路径中含有控制字符的文件: ") + detail::in_log(local));
        else
            logger().warning(QStringLiteral("拒绝打开帮助目录以外的文件: ") + detail::in_log(local));
        return false;
    }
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
    // Script links are refused too: help pages run no script of their own.
    static const QStringList internal = {QString(), QStringLiteral("about"), QStringLiteral("blob"),
                                         QStringLiteral("qrc")};
    if (!internal.contains(url.scheme())) {
        logger().warning(QStringLiteral("拒绝打开链接: ") + detail::in_log(url.toString()));
        return false;
    }
    return true;
}

bool CustomWebEnginePage::_is_search_result_link(const QUrl& url) const
{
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
        return inside_help_folder(url.toLocalFile());
    }
    const QString* path = find_value(help_window->search_result_paths, kResultPrefix + QString::number(index));
    if (!path)
        return inside_help_folder(url.toLocalFile());
    const QString file_path = *path;
    help_window->load_html_file_and_select_tree(file_path, QString(), true);
    return false;
}

} // namespace help
