// The help search: title and full-text matching through the content cache, the merge, the
// excerpts and the result pages.

#include <QElapsedTimer>
#include <QHash>
#include <QLineEdit>
#include <QSet>
#include <QTextDocument>
#include <algorithm>
#include <QTreeWidget>

#include "core/logging.h"
#include "core/numbers.h"
#include "help/help_internal.h"

namespace help {

using detail::assign;
using detail::code_points;
using detail::from_code_points;
using detail::lower_cps;

namespace {

// The search text as the generated pages show it: as typed, but no direction control or other
// invisible format character in it can turn the page's own words round; written out as names
// are ("\u202E").
QString shown_search_text(const QString& search_text)
{
    return escape_html(core::neutralized(search_text));
}

// `text` with the direction controls it opens and leaves open closed at its end (an embedding or
// an override by U+202C, an isolate by U+2069), as a paragraph's end closes them: none of a
// page's controls reaches past the piece of its text that holds it, so an excerpt does not turn
// the words after it round, nor a mark the words beside it.
QString closed(const QString& text)
{
    std::vector<char16_t> open; // the closing character of each control still open, innermost last
    for (const QChar c : text) {
        switch (c.unicode()) {
        case 0x202A: // LRE
        case 0x202B: // RLE
        case 0x202D: // LRO
        case 0x202E: // RLO
            open.push_back(0x202C);
            break;
        case 0x202C: // PDF: the innermost embedding, never past an isolate
            if (!open.empty() && open.back() == 0x202C)
                open.pop_back();
            break;
        case 0x2066: // LRI
        case 0x2067: // RLI
        case 0x2068: // FSI
            open.push_back(0x2069);
            break;
        case 0x2069: { // PDI: the innermost isolate, with all opened inside it
            const auto isolate = std::find(open.rbegin(), open.rend(), char16_t(0x2069));
            if (isolate != open.rend())
                open.erase(std::next(isolate).base(), open.end());
            break;
        }
        default:
            break;
        }
    }
    QString out = text;
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        out += QChar(*it);
    return out;
}

// The line that names the pages a search could not read for their size; empty when there are
// none.
QString skipped_pages_note(const QStringList& titles)
{
    if (titles.isEmpty())
        return {};
    constexpr qsizetype kNamed = 10;
    QStringList named;
    for (qsizetype i = 0; i < titles.size() && i < kNamed; ++i)
        named << escape_html(core::neutralized(titles[i]));
    QString pages = named.join(QStringLiteral("、"));
    if (titles.size() > kNamed)
        pages += QStringLiteral(" 等");
    return fill_template(SEARCH_SKIPPED_PAGES, {{QStringLiteral("skipped_count"), QString::number(titles.size())},
                                               {QStringLiteral("limit"), QString::number(kPageLimit)},
                                               {QStringLiteral("pages"), pages}});
}

} // namespace


std::optional<QString> HelpWindow::_get_cached_content(const QString& file_path) const
{
    for (const auto& [path, text] : _content_cache)
        if (path == file_path)
            return text;
    return std::nullopt;
}

void HelpWindow::_cache_content(const QString& file_path, const QString& content)
{
    if (int(_content_cache.size()) >= _cache_size_limit && !_content_cache.empty()) {
        const QString oldest_key = _content_cache.front().first;
        _content_cache.erase(_content_cache.begin());
        logger().debug(QStringLiteral("缓存已满，清除条目: ") + detail::in_log(oldest_key));
    }
    assign(_content_cache, file_path, content);
    logger().debug(QStringLiteral("缓存文件内容: ") + detail::in_log(file_path));
}

SearchResults HelpWindow::_search_tree_nodes(const QString& search_text) const
{
    const std::u32string search_text_lower = lower_cps(search_text);
    SearchResults results;
    for (int i = 0; i < tree_widget->topLevelItemCount(); ++i) {
        QTreeWidgetItem* category = tree_widget->topLevelItem(i);
        for (int j = 0; j < category->childCount(); ++j) {
            const QString text = category->child(j)->text(0);
            if (lower_cps(text).find(search_text_lower) == std::u32string::npos)
                continue;
            QString path;
            for (const auto& [title, p] : doc_paths)
                if (title == text)
                    path = p;
            results.push_back({text, path,
                               QStringLiteral("在文档标题中找到关键词 '") + search_text + QLatin1Char('\''),
                               QStringLiteral("title_match")});
        }
    }
    return results;
}

SearchResults HelpWindow::_merge_search_results(const SearchResults& tree_results, const SearchResults& content_results)
{
    SearchResults all_results;
    QSet<QString> seen_paths;
    for (const SearchResults* list : {&tree_results, &content_results})
        for (const SearchResult& r : *list)
            if (!seen_paths.contains(r.path)) {
                all_results.push_back(r);
                seen_paths.insert(r.path);
            }
    return all_results;
}

void HelpWindow::_store_search_result_paths(const SearchResults& search_results)
{
    OrderedMap paths;
    for (size_t i = 0; i < search_results.size(); ++i)
        paths.emplace_back(QStringLiteral("search_result_") + QString::number(i), search_results[i].path);
    search_result_paths = std::move(paths);
}

// Contexts and titles are plain text (names from the help folder, words from its pages); the page
// that shows them runs the result script, so they go into it escaped.
QString HelpWindow::_build_search_results_content(const QString& search_text, const SearchResults& search_results,
                                                  size_t* shown)
{
    QString body = fill_template(SEARCH_RESULTS_HEADER, {{QStringLiteral("search_text"), shown_search_text(search_text)},
                                                         {QStringLiteral("result_count"), QString::number(search_results.size())}});
    // A page past the view's limit shows nothing at all: thousands of hits list the first ones.
    qsizetype size = data_url_length(body);
    size_t i = 0;
    for (; i < search_results.size() && i < size_t(kMaxResultsShown); ++i) {
        // A title hit's line quotes the search text itself: shown as the header shows it, with
        // nothing left for the marks to close. A page's excerpt is the page's own text, in a
        // paragraph of its own, whose controls the marks keep to their pieces.
        const bool title = search_results[i].type == QLatin1String("title_match");
        const QString context =
            title ? _highlight_search_text(core::neutralized(search_text), core::neutralized(search_results[i].context))
                  : _highlight_search_text(search_text, search_results[i].context);
        const QString entry = fill_template(SEARCH_RESULT_ITEM,
                                            {{QStringLiteral("index"), QString::number(i)},
                                             {QStringLiteral("title"), escape_html(search_results[i].title)},
                                             {QStringLiteral("highlighted_context"), context}});
        size += data_url_length(entry);
        if (size > kResultsBudget && i > 0)
            break;
        body += entry;
    }
    if (i < search_results.size())
        body += fill_template(SEARCH_RESULTS_MORE, {{QStringLiteral("shown_count"), QString::number(i)},
                                                   {QStringLiteral("more_count"), QString::number(search_results.size() - i)}});
    if (shown)
        *shown = i;
    return body;
}

QString HelpWindow::_highlight_search_text(const QString& search_text, const QString& context)
{
    const std::u32string needle = code_points(search_text);
    const std::u32string text = code_points(context);
    if (needle.empty() || needle.size() > text.size())
        return escape_html(context);
    auto same = [](char32_t a, char32_t b) {
        return a == b || QChar::toLower(a) == QChar::toLower(b) || QChar::toUpper(a) == QChar::toUpper(b);
    };
    QString out;
    size_t copied = 0;
    size_t i = 0;
    while (i + needle.size() <= text.size()) {
        size_t k = 0;
        while (k < needle.size() && same(text[i + k], needle[k]))
            ++k;
        if (k < needle.size()) {
            ++i;
            continue;
        }
        // Each piece closes the controls it opens: the mark stays on the hit, whole.
        out += escape_html(closed(from_code_points(text, copied, i - copied)));
        out += QStringLiteral("<span style=\"background-color: #ffff00; font-weight: bold;\">") +
               escape_html(closed(from_code_points(text, i, needle.size()))) + QStringLiteral("</span>");
        i += needle.size();
        copied = i;
    }
    out += escape_html(closed(from_code_points(text, copied)));
    return out;
}

void HelpWindow::on_search_button_clicked()
{
    try {
        const QString search_text = search_box->text().trimmed();
        if (search_text.isEmpty()) {
            display_html_content(QStringLiteral("请输入搜索关键词。"));
            return;
        }
        search_content(search_text);
    } catch (const std::exception& e) {
        logger().error(QStringLiteral("搜索时出错: ") + QString::fromUtf8(e.what()));
    }
}

void HelpWindow::search_content(const QString& search_text)
{
    if (search_text.trimmed().isEmpty())
        return;
    const SearchResults title_hits = _search_tree_nodes(search_text);
    const SearchResults content_hits = search_html_content(search_text);
    const SearchResults merged = _merge_search_results(title_hits, content_hits);
    if (!merged.empty())
        show_search_results(search_text, merged);
    else
        show_search_result(search_text);
}

void HelpWindow::show_search_result(const QString& search_text)
{
    const QString content = fill_template(SEARCH_NO_RESULT_TEMPLATE, {{QStringLiteral("search_text"), shown_search_text(search_text)}}) +
                            skipped_pages_note(skipped_large_pages);
    display_html_content(fill_template(get_html_base_template(),
                                       {{QStringLiteral("extra_head"), QString()}, {QStringLiteral("content"), content}}));
}

namespace {

bool ascii_letter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// One character reference at `i` ("&amp;", "&#60;", "&#x3c;"), advanced past; the ampersand alone
// when it starts none.
QString reference(const QString& html, qsizetype& i)
{
    const qsizetype semi = html.indexOf(u';', i + 1);
    if (semi < 0 || semi - i > 32) {
        ++i;
        return QStringLiteral("&");
    }
    const QString name = html.mid(i + 1, semi - i - 1);
    QString out;
    if (name.startsWith(u'#')) {
        bool ok = false;
        const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
        const uint code = hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
        if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
            const char32_t c = char32_t(code);
            out = QString::fromUcs4(&c, 1);
        }
    } else if (static const QHash<QString, QChar> common = {{"amp", u'&'}, {"lt", u'<'}, {"gt", u'>'}, {"quot", u'"'},
                                                           {"apos", u'\''}, {"nbsp", QChar::Nbsp}};
               common.contains(name)) {
        out = common.value(name);
    } else if (!name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) { return c.isLetterOrNumber(); })) {
        // Named references: Qt's own table, through a document holding nothing else.
        QTextDocument document;
        document.setHtml(QLatin1Char('&') + name + QLatin1Char(';'));
        const QString text = document.toRawText();
        if (text != QLatin1Char('&') + name + QLatin1Char(';'))
            out = text;
    }
    if (out.isEmpty()) {
        ++i;
        return QStringLiteral("&");
    }
    i = semi + 1;
    return out;
}

// The end of the tag that starts at `i` (the index behind its '>'), quoted values skipped; the
// end of the text for a tag left open.
qsizetype tag_end(const QString& html, qsizetype i)
{
    QChar quote;
    for (qsizetype k = i + 1; k < html.size(); ++k) {
        const QChar c = html[k];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            if (k > 0 && html[k - 1] == u'=')
                quote = c;
        } else if (c == u'>') {
            return k + 1;
        }
    }
    return html.size();
}

} // namespace

QString HelpWindow::page_text(const QString& html)
{
    // Read as a browser reads a page, not with a pattern: a lone '<' is text, a tag left open at
    // the end and the insides of comments, scripts and styles are no text at all.
    static const QStringList blocks = {"p", "div", "br", "li", "ul", "ol", "table", "tr", "td", "th", "h1", "h2",
                                       "h3", "h4", "h5", "h6", "pre", "blockquote", "dt", "dd", "hr", "section",
                                       "article", "header", "footer", "title", "caption", "figcaption"};
    QString text;
    auto space = [&] {
        if (!text.isEmpty() && !text.endsWith(u' '))
            text += u' ';
    };
    qsizetype i = 0;
    while (i < html.size()) {
        const QChar c = html[i];
        if (c == u'&') {
            text += reference(html, i);
            continue;
        }
        if (c.isSpace() && c != QChar::Nbsp) {
            space();
            ++i;
            continue;
        }
        if (c != u'<' || i + 1 >= html.size()) {
            text += c;
            ++i;
            continue;
        }
        const QChar next = html[i + 1];
        if (html.mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype close = html.indexOf(QLatin1String("-->"), i + 4);
            i = close < 0 ? html.size() : close + 3;
            continue;
        }
        if (next == u'!' || next == u'?') { // declarations and processing instructions
            const qsizetype close = html.indexOf(u'>', i);
            i = close < 0 ? html.size() : close + 1;
            continue;
        }
        const bool closing = next == u'/';
        const qsizetype name_start = i + (closing ? 2 : 1);
        if (name_start >= html.size() || !ascii_letter(html[name_start])) {
            text += c; // a '<' that starts no tag
            ++i;
            continue;
        }
        qsizetype name_end = name_start;
        while (name_end < html.size() && (html[name_end].isLetterOrNumber()))
            ++name_end;
        const QString name = html.mid(name_start, name_end - name_start).toLower();
        i = tag_end(html, i);
        if (blocks.contains(name))
            space();
        if (!closing && (name == QLatin1String("script") || name == QLatin1String("style"))) {
            const qsizetype close = html.indexOf(QLatin1String("</") + name, i, Qt::CaseInsensitive);
            i = close < 0 ? html.size() : tag_end(html, close);
        }
    }
    return text.trimmed();
}

SearchResults HelpWindow::search_html_content(const QString& search_text)
{
    SearchResults results;
    const std::u32string search_lower = lower_cps(search_text);
    const QString search_lower_text = from_code_points(search_lower);
    QElapsedTimer timer;
    timer.start();
    int cache_hits = 0;
    int cache_misses = 0;
    skipped_large_pages.clear();
    const OrderedMap entries = doc_paths;
    for (const auto& [title, file_path] : entries) {
        try {
            // The cache keeps each page's readable text: parsing is the dear part of a search.
            std::optional<QString> text = _get_cached_content(file_path);
            if (text) {
                ++cache_hits;
            } else {
                detail::FileRead why;
                const std::optional<QString> content = detail::read_shown_page(file_path, &why);
                if (!content) {
                    // Never shown, so never searched: the search says which it passed over.
                    if (why.result == detail::FileRead::Result::TooLarge ||
                        why.result == detail::FileRead::Result::TooLargeToShow)
                        skipped_large_pages << title;
                    continue;
                }
                text = page_text(*content);
                _cache_content(file_path, *text);
                ++cache_misses;
            }
            if (lower_cps(*text).find(search_lower) == std::u32string::npos)
                continue;
            results.push_back({title, file_path, extract_context(*text, search_lower_text), QString()});
        } catch (const std::exception& e) {
            logger().error(QStringLiteral("搜索文件 ") + detail::in_log(file_path) + QStringLiteral(" 时出错: ") + QString::fromUtf8(e.what()));
        }
    }
    const double secs = double(timer.nsecsElapsed()) / 1e9;
    logger().info(QStringLiteral("搜索完成，关键词: '") + core::quoted(search_text) + QStringLiteral("'，找到 ") +
                  QString::number(results.size()) + QStringLiteral(" 个结果，缓存命中: ") + QString::number(cache_hits) +
                  QStringLiteral("，缓存未命中: ") + QString::number(cache_misses) + QStringLiteral("，耗时: ") +
                  QString::number(core::round_to(secs, 2), 'f', 2) + QStringLiteral("秒"));
    return results;
}


QString HelpWindow::extract_context(const QString& text, const QString& search_term, int context_length)
{
    const std::u32string original = code_points(text);
    const std::u32string lower_text = lower_cps(text);
    const std::u32string lower_term = lower_cps(search_term);
    const size_t length = original.size();
    const size_t position = lower_text.find(lower_term);
    if (position == std::u32string::npos) {
        if (length > size_t(std::max(context_length, 0)))
            return closed(from_code_points(original, 0, size_t(context_length))) + QStringLiteral("...");
        return text;
    }
    const long long half = context_length / 2;
    const long long start = std::max<long long>(0, (long long)position - half);
    const long long end = std::min<long long>((long long)length, (long long)(position + code_points(search_term).size()) + half);
    // Cut out of its page, the excerpt closes what it opens before the dots that follow it.
    QString excerpt = start < end ? closed(from_code_points(original, size_t(start), size_t(end - start))) : QString();
    if (start > 0)
        excerpt.prepend(QStringLiteral("..."));
    if (end < (long long)length)
        excerpt.append(QStringLiteral("..."));
    return excerpt;
}

void HelpWindow::show_search_results(const QString& search_text, const SearchResults& search_results)
{
    size_t shown = 0;
    const QString body = _build_search_results_content(search_text, search_results, &shown) +
                         skipped_pages_note(skipped_large_pages);
    const QString extra_head = get_search_results_css() + SEARCH_RESULTS_JS;
    const bool taken = display_html_content(fill_template(
        get_html_base_template(), {{QStringLiteral("extra_head"), extra_head}, {QStringLiteral("content"), body}}));
    // The keys go with the page whose links use them: a page the view refused leaves the keys of
    // the last page that it took.
    if (taken)
        _store_search_result_paths(SearchResults(search_results.begin(), search_results.begin() + qsizetype(shown)));
}

} // namespace help
