// The texts of every page that the help window generates, and the filling of its templates.

#include <QStringList>
#include <stdexcept>

#include "core/fonts.h"
#include "help/help_window.h"

namespace help {

namespace {

// Supplies the HTML, CSS and script text of the generated help pages and puts values into it.
// Constants built by lines() hold the page bodies, and style_block() builds the CSS.
// fill_template() replaces {name} placeholders in one pass without escaping, so plain text has to
// go through escape_html() first. A filled body, with its CSS or script, fits the {content} and
// {extra_head} places of get_html_base_template(), which is itself a template to be filled.
QString lines(std::initializer_list<const char*> ls)
{
    QString out = QStringLiteral("\n");
    for (const char* l : ls)
        out += QString::fromUtf8(l) + QLatin1Char('\n');
    return out;
}

QString font_rule()
{
    // No family and an empty family name both lead to the built-in first choice; the two names
    // after it let the browser fall back further.
    const std::optional<QString> family = core::load_fonts(QStringLiteral("r"));
    const QString first = family && !family->isEmpty() ? *family : QStringLiteral("Source Han Sans SC");
    return QStringLiteral("font-family: \"") + first + QStringLiteral("\", \"Microsoft YaHei\", sans-serif;");
}

// A style block: each rule a selector line, one line per declaration and a closing line.
QString style_block(const std::vector<std::pair<QString, QStringList>>& rules, const QString& after_brace)
{
    // The braces written here are single, so the result can be a value for fill_template but not a
    // template: " .error {" would start a placeholder.
    QString out = QStringLiteral("\n<style>\n");
    for (const auto& [selector, declarations] : rules) {
        out += QStringLiteral("    ") + selector + QStringLiteral(" {") + after_brace + QLatin1Char('\n');
        for (const QString& d : declarations)
            out += QStringLiteral("        ") + d + QLatin1Char('\n');
        out += QStringLiteral("    }\n");
    }
    out += QStringLiteral("</style>\n");
    return out;
}

} // namespace

QString fill_template(const QString& tmpl, const TemplateValues& values)
{
    QString out;
    out.reserve(tmpl.size());
    // Values are appended and not scanned again, so braces inside them survive. With x = "{y}",
    // the template "a{{b}}{x}" gives "a{b}{y}".
    for (qsizetype i = 0; i < tmpl.size(); ++i) {
        const QChar c = tmpl[i];
        // Doubled braces are tested before placeholders, or "{{" would be taken for the start of a
        // name. A single "}" outside a placeholder falls through and is copied as it is.
        if ((c == QLatin1Char('{') || c == QLatin1Char('}')) && i + 1 < tmpl.size() && tmpl[i + 1] == c) {
            out += c;
            ++i;
            continue;
        }
        if (c == QLatin1Char('{')) {
            const qsizetype close = tmpl.indexOf(QLatin1Char('}'), i + 1);
            if (close < 0)
                throw std::runtime_error("template: unclosed placeholder");
            const QString name = tmpl.mid(i + 1, close - i - 1);
            // The name must match exactly, blanks included, and the first matching value wins. A
            // missing value throws, while values that the template does not use are ignored.
            auto it = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == name; });
            if (it == values.end())
                throw std::runtime_error(("template: no value for " + name).toStdString());
            out += it->second;
            // Stops on the closing brace; the loop's own step moves past it.
            i = close;
            continue;
        }
        out += c;
    }
    return out;
}

QString escape_html(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // One pass over the input means that the & of an entity just written is not escaped again:
    // "a<b" becomes "a&lt;b", not "a&amp;lt;b". Both quote signs are covered, so the result also
    // fits inside a quoted attribute.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        case '\'': out += QStringLiteral("&#x27;"); break;
        default: out += c;
        }
    }
    return out;
}

QString get_html_base_template()
{
    // fill_template turns the doubled braces back into single ones, so a family named A{B is
    // written as A{{B here and comes out as A{B. The CSS functions below use font_rule() without
    // doubling, since their text is not a template.
    QString rule = font_rule();
    // The family name is part of the template text: its braces must not read as placeholders.
    rule.replace(QLatin1Char('{'), QStringLiteral("{{")).replace(QLatin1Char('}'), QStringLiteral("}}"));
    // The style sheet's path is relative, so it resolves against the base URL the page is loaded
    // with. The body rule's braces are doubled for the same reason as the font's.
    return QStringLiteral("\n<html>\n<head>\n"
                          "    <link rel=\"stylesheet\" href=\"../styles.css\">\n"
                          "    <script src=\"qrc:///qtwebchannel/qwebchannel.js\"></script>\n"
                          "    <style>\n"
                          "        body {{\n"
                          "            ") +
           rule +
           QStringLiteral("\n"
                          "            font-size: 12pt;\n"
                          "        }}\n"
                          "    </style>\n"
                          "    {extra_head}\n"
                          "</head>\n<body>\n"
                          "    {content}\n"
                          "</body>\n</html>\n");
}

QString get_search_results_css()
{
    // Read once and used in two rules, so the box and its heading get the same font. The class
    // names have to stay in step with SEARCH_RESULT_ITEM.
    const QString rule = font_rule();
    return style_block({{QStringLiteral(".search-result"),
                         {QStringLiteral("margin: 20px 0;"), QStringLiteral("padding: 15px;"),
                          QStringLiteral("border: 1px solid #ddd;"), QStringLiteral("border-radius: 5px;"),
                          QStringLiteral("background-color: #f9f9f9;"), rule, QStringLiteral("font-size: 12pt;")}},
                        {QStringLiteral(".search-result h3"),
                         {QStringLiteral("margin: 0 0 10px 0;"), QStringLiteral("color: #0066cc;"),
                          QStringLiteral("text-decoration: underline;"), QStringLiteral("cursor: pointer;"), rule,
                          QStringLiteral("font-size: 14pt;")}},
                        {QStringLiteral(".search-result h3:hover"), {QStringLiteral("color: #003366;")}},
                        {QStringLiteral(".search-result p"),
                         {QStringLiteral("margin: 0;"), QStringLiteral("color: #333;"),
                          QStringLiteral("line-height: 1.5;")}},
                        {QStringLiteral(".search-highlight"),
                         {QStringLiteral("background-color: #ffff00;"), QStringLiteral("font-weight: bold;")}}},
                       QString());
}

QString get_display_error_css()
{
    // The .error rule styles the div in DISPLAY_ERROR_TEMPLATE. The single blank passed as the
    // last argument follows each opening brace.
    return style_block({{QStringLiteral("body"),
                         {font_rule(), QStringLiteral("font-size: 12pt;"), QStringLiteral("padding: 20px;")}},
                        {QStringLiteral(".error"),
                         {QStringLiteral("color: red;"), QStringLiteral("background-color: #ffe6e6;"),
                          QStringLiteral("padding: 10px;"), QStringLiteral("border-radius: 5px;")}}},
                       QStringLiteral(" "));
}

// The pre element keeps the line breaks of the error text, but markup in it would still take
// effect, so both values need escaping first.
const QString ERROR_TEMPLATE = lines({
    "<h1>加载文档失败</h1>",
    "<p>无法加载文档: {file_path}</p>",
    "<h2>错误信息:</h2>",
    "<pre>{error}</pre>",
    "<p>请检查文件是否存在且格式正确。</p>",
});

const QString SYSTEM_ERROR_TEMPLATE = lines({
    "<h1>系统错误</h1>",
    "<p>{message}</p>",
    "<h2>可能的原因</h2>",
    "<ol>",
    "    <li>HELPMD 文件夹不存在</li>",
    "    <li>HELPMD 文件夹中没有 HTML 文档</li>",
    "    <li>文件权限问题</li>",
    "</ol>",
    "<h2>解决方案</h2>",
    "<ol>",
    "    <li>确保 HELPMD 文件夹存在于程序目录中</li>",
    "    <li>检查文件夹中是否包含 .html 文件</li>",
    "    <li>确保程序有读取文件的权限</li>",
    "</ol>",
    "<hr>",
    "<p><em>如需帮助，请联系技术支持。</em></p>",
});

// {search_text} stands twice and is filled from one value, which is the user's own input and has
// to be escaped before filling.
const QString SEARCH_NO_RESULT_TEMPLATE = lines({
    "<h1>搜索结果</h1>",
    "<p>未找到包含 <strong>\"{search_text}\"</strong> 的文档。</p>",
    "<h2>建议</h2>",
    "<ol>",
    "    <li>检查拼写是否正确</li>",
    "    <li>尝试使用更简单的关键词</li>",
    "    <li>浏览左侧目录查找相关内容</li>",
    "</ol>",
    "<hr>",
    "<p><em>搜索关键词: {search_text}</em></p>",
});

const QString CATEGORY_INFO_TEMPLATE = lines({
    "<h1>{category_name}</h1>",
    "<p>这是 <strong>{category_name}</strong> 分类下的文档列表。</p>",
    "<p>请在左侧导航树中选择具体的文档进行查看。</p>",
    "<hr>",
    "<p><em>提示: 您可以使用搜索功能快速查找特定内容。</em></p>",
});

const QString SEARCH_RESULTS_JS = lines({
    "<script src=\"qrc:///qtwebchannel/qwebchannel.js\"></script>",
    "<script>",
    "    // 等待Qt WebChannel加载",
    "    if (typeof qt !== 'undefined' && qt.webChannelTransport) {",
    "        new QWebChannel(qt.webChannelTransport, function(channel) {",
    "            window.bridge = channel.objects.bridge;",
    "            console.log('WebChannel已加载，bridge对象:', window.bridge);",
    "        });",
    "    } else {",
    "        console.log('Qt WebChannel不可用');",
    "    }",
    "    ",
    "    function loadSearchResult(index) {",
    "        console.log('点击搜索结果:', index);",
    "        if (window.bridge) {",
    "            // 通过Qt WebChannel调用宿主的方法",
    "            console.log('调用bridge.loadSearchResult');",
    "            window.bridge.loadSearchResult(index);",
    "        } else {",
    "            // 备用方法：使用URL导航",
    "            console.log('使用备用方法，导航到:', 'file://search_result_' + index);",
    "            window.location.href = 'file://search_result_' + index;",
    "        }",
    "    }",
    "</script>",
});

const QString SEARCH_RESULTS_HEADER = lines({
    "<h1>搜索结果</h1>",
    "<p>您的搜索 <strong>\"{search_text}\"</strong> 返回了 {result_count} 个结果。</p>",
    "<hr>",
});

// {index} lands inside a script call, so it must be a plain number, the same one that follows
// search_result_ in the window's map. Returning false keeps the click from also following "#".
// {highlighted_context} may carry markup, so its plain parts have to be escaped before the
// highlighting is added.
const QString SEARCH_RESULT_ITEM = lines({
    "<div class=\"search-result\">",
    "    <h3><a href=\"#\" onclick=\"loadSearchResult({index}); return false;\" "
    "style=\"color: #0066cc; text-decoration: underline;\">{title}</a></h3>",
    "    <p>{highlighted_context}</p>",
    "</div>",
});

// Below the entries of a result page that lists only the first hits.
const QString SEARCH_RESULTS_MORE = lines({
    "<hr>",
    "<p class=\"search-more\">仅列出前 {shown_count} 个结果，另有 {more_count} 个结果未列出，请输入更具体的关键词缩小范围。</p>",
});

// Below a result or no-result page when the search passed over pages the view cannot show.
const QString SEARCH_SKIPPED_PAGES = lines({
    "<hr>",
    "<p class=\"search-skipped\">有 {skipped_count} 个页面过大 (编码后超过网页视图的上限 {limit} 字节)，未能搜索: {pages}</p>",
});

// The raw content is shown inside pre, so it has to be escaped or its tags would be rendered
// instead of listed.
const QString DISPLAY_ERROR_TEMPLATE = lines({
    "<h2>内容显示错误</h2>",
    "<div class=\"error\">",
    "    <strong>错误信息:</strong> {error}",
    "</div>",
    "<h3>原始内容:</h3>",
    "<pre>{content}</pre>",
});

} // namespace help
