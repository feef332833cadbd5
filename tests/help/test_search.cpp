// The help search: title and full-text matching, the cache, merging, the result and no-result
// pages, and opening a result through the bridge.

#include <QAction>
#include <QLineEdit>
#include <QTreeWidget>
#include <QtTest>

#include "support_help.h"

using namespace helptest;
using help::HelpWindow;
using help::SearchResult;
using help::SearchResults;

// Runs the help window's search over small help folders written by the tests. A search takes title
// hits from the tree and text hits from the files, by way of a cache of at most 100 texts, merges
// them by path with title hits in front, and builds a page whose entries carry an index. The
// bridge turns that index into a key such as search_result_0 and opens the path stored for it in
// search_result_paths. Some tests call one stage alone; others load the page in a web view, wait
// for the load and read it back by script.
class SearchTest : public QObject {
    Q_OBJECT
private slots:
    void init() { wd_ = std::make_unique<WorkDir>(); }

    void title_search();
    void full_text_search_data();
    void full_text_search();
    void merge_keeps_title_hit();
    void cache_counts_and_limit();
    void cache_of_101_files_never_hits();
    void unreadable_file_is_skipped_every_time();
    void extract_context_data();
    void extract_context();
    void highlight_data();
    void highlight();
    void results_page_body();
    void result_keys_replaced_only_by_result_pages();
    void search_command_pages_data();
    void search_command_pages();
    void search_text_is_escaped_on_pages();
    void search_text_stays_one_log_record();
    void search_text_cannot_turn_a_page_round_data();
    void search_text_cannot_turn_a_page_round();
    void excerpt_keeps_its_page_controls_to_itself_data();
    void excerpt_keeps_its_page_controls_to_itself();
    void bridge_opens_result();
    void result_page_script_reaches_bridge();
    void result_page_bounds_data();
    void result_page_bounds();
    void thousands_of_hits_show_their_first_page();
    void refused_result_page_keeps_keys();

private:
    // Replaced by init() before each test function and each data row, so files written by one row
    // are not searched by the next.
    std::unique_ptr<WorkDir> wd_;
};

// Reduces results to their paths, in order, so that a merge can be compared in one step.
static QStringList paths(const SearchResults& rs)
{
    QStringList out;
    for (const SearchResult& r : rs)
        out << r.path;
    return out;
}

// Title search ignores case and looks at documents only. The context of a title hit is a fixed
// sentence quoting the search text, not an excerpt of the page.
void SearchTest::title_search()
{
    make_help({{"Pumps/1.1Pump basics.html", page("x")}, {"Other/R&D.html", page("x")}});
    HelpWindow w;
    const SearchResults hits = w._search_tree_nodes("PUMP");
    QCOMPARE(hits.size(), size_t(1)); // the category "Pumps" gives no hit of its own
    // A space is put between the number and the name: the file 1.1Pump basics gets the title 1.1
    // Pump basics, and path_of() looks the page up by that title.
    QCOMPARE(hits[0].title, QString("1.1 Pump basics"));
    QCOMPARE(hits[0].path, path_of(w, "1.1 Pump basics"));
    QCOMPARE(hits[0].type, QString("title_match"));
    const SearchResults amp = w._search_tree_nodes("&D");
    QCOMPARE(amp.size(), size_t(1));
    QCOMPARE(amp[0].context, QString::fromUtf8("在文档标题中找到关键词 '&D'")); // plain text, escaped on the page
}

// The rows fix what counts as the text of a page: tags, scripts, styles and comments drop out,
// character references are decoded, and the title element stays in.
void SearchTest::full_text_search_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("found");
    QTest::newRow("case") << page("<p>Reflux Ratio</p>") << "reflux ratio" << true;
    // Tags are removed without a space in their place, so a word broken by an inline tag is found
    // whole.
    QTest::newRow("split by inline tags") << page("<p>re<b>flux</b></p>") << "reflux" << true;
    QTest::newRow("inside a tag") << page("<p class=\"refluxy\">x</p>") << "reflux" << false;
    QTest::newRow("title element") << QByteArray("<html><head><title>Reflux</title></head><body>x</body></html>") << "reflux" << true;
    QTest::newRow("reference not searched as written") << page("a&nbsp;b") << "nbsp" << false;
    QTest::newRow("reference as its character") << page("a&nbsp;b") << QString("a") + QChar(0xA0) + "b" << true;
    // The order matters here: tags are removed first and references decoded after that. The other
    // way round, &lt;img&gt; would turn into a tag and vanish.
    QTest::newRow("escaped markup is text") << page("x &lt;img&gt; y") << "<img>" << true;
    QTest::newRow("script text") << page("<script>var secret = 1;</script>x") << "secret" << false;
    QTest::newRow("style text") << QByteArray("<html><head><style>p { color: red }</style></head><body>x</body></html>") << "color" << false;
    QTest::newRow("comment") << page("<!-- hidden words -->x") << "hidden" << false;
    // The unfinished tag is dropped up to the end of the file. In the last row the less-than is
    // followed by a space, so it begins no tag and stays.
    QTest::newRow("tag left open at the end") << QByteArray("<p>words <img src=x onerror=alert(1)") << "onerror" << false;
    QTest::newRow("chinese") << page("<p>回流比</p>") << QString::fromUtf8("回流") << true;
    // Two spaces between a and d could only appear if the stretch from the lone less-than to the
    // closing tag were cut out as one piece.
    QTest::newRow("lone less-than eats no tag") << page("a < b <i>c</i> d") << "a  d" << false;
    QTest::newRow("lone less-than is text") << page("a < b <i>c</i> d") << "a < b c d" << true;
    QTest::newRow("less-than without greater") << QByteArray("x < y") << "x < y" << true;
}

void SearchTest::full_text_search()
{
    QFETCH(QByteArray, html);
    QFETCH(QString, search);
    QFETCH(bool, found);
    make_help({{"A/a.html", html}});
    HelpWindow w;
    const SearchResults hits = w.search_html_content(search);
    QCOMPARE(hits.size(), size_t(found ? 1 : 0));
    if (found) {
        QCOMPARE(hits[0].title, QString("a"));
        // An empty type marks a text hit, against title_match for a title hit.
        QVERIFY(hits[0].type.isEmpty());
    }
}

// The path identifies a result when lists are merged: a path seen once is not added again, so the
// title hit that comes first keeps its type and its sentence.
void SearchTest::merge_keeps_title_hit()
{
    make_help({{"A/pump.html", page("pump here")}, {"A/other.html", page("about a pump")}, {"B/pump.html", page("x")}});
    HelpWindow w;
    const SearchResults title_hits = w._search_tree_nodes("pump");
    QCOMPARE(title_hits.size(), size_t(2)); // two items, one doc_paths entry
    // Both files are called pump, and the list of documents holds one path for that title; the two
    // tree items therefore lead to the same file.
    QCOMPARE(title_hits[0].path, title_hits[1].path);
    const SearchResults merged = HelpWindow::_merge_search_results(title_hits, w.search_html_content("pump"));
    // Two title hits and the text hits come down to two entries: pump once, from the title list,
    // then other, which is found by its text alone.
    QCOMPARE(paths(merged), QStringList({path_of(w, "pump"), path_of(w, "other")}));
    QCOMPARE(merged[0].type, QString("title_match"));
    QCOMPARE(merged[0].context, QString::fromUtf8("在文档标题中找到关键词 'pump'"));
}

void SearchTest::cache_counts_and_limit()
{
    make_help({{"A/a.html", page("x")}, {"A/b.html", page("")}});
    // Makes the file truly empty. Its cached text is then an empty string, which has to count as a
    // hit in the second search and not as a missing entry.
    write_file(help::HELP_DIR + "/A/b.html", "");
    HelpWindow w;
    w.search_html_content("x");
    w.search_html_content("x");
    const QStringList info = log_messages("INFO");
    // The record before the last belongs to the first search, where both files had to be read; the
    // last record belongs to the second, where both came from the cache.
    QVERIFY(QRegularExpression(QString::fromUtf8("^搜索完成，关键词: 'x'，找到 1 个结果，缓存命中: 0，缓存未命中: 2，耗时: \\d+\\.\\d\\d秒$"))
                .match(info[info.size() - 2]).hasMatch());
    QVERIFY(info.last().startsWith(QString::fromUtf8("搜索完成，关键词: 'x'，找到 1 个结果，缓存命中: 2，缓存未命中: 0，耗时: ")));
    // The lookup returns something that can be empty-handed, so a stored empty text and a path
    // that is not stored stay distinct.
    QCOMPARE(*w._get_cached_content(path_of(w, "b")), QString());
    // First in, first out, whatever was read lately.
    w._content_cache.clear();
    for (int i = 0; i < 99; ++i)
        w._cache_content(QString::number(i), "t");
    // The loop stored the keys 0 to 98, which is 99 entries; this one fills the cache to its limit
    // of 100 without pushing anything out.
    w._cache_content("99", "t");
    QCOMPARE(w._content_cache.size(), size_t(100));
    // The lookup of 0 comes right before the next store on purpose: reading an entry does not save
    // it from being the next to go.
    QVERIFY(w._get_cached_content("0"));
    w._cache_content("100", "t");
    QCOMPARE(w._content_cache.size(), size_t(100));
    QVERIFY(!w._get_cached_content("0"));
    QCOMPARE(w._content_cache.front().first, QString("1"));
    // Storing a cached path again keeps its place.
    w._cache_content("50", "new");
    // The cache held the keys 1 to 100, with 50 at index 49. Index 48 shows that a store into the
    // full cache gives up the oldest entry, here 1, even for a known key, while 50 is not moved to
    // the end.
    QCOMPARE(w._content_cache[48].first, QString("50"));
    QCOMPARE(*w._get_cached_content("50"), QString("new"));
}

// One file more than the cache holds is the worst case for first in, first out. The first search
// ends with p0 pushed out by the last file; the second misses p0, stores it and pushes out p1,
// which it needs next, and so on through all 101 files.
void SearchTest::cache_of_101_files_never_hits()
{
    std::vector<std::pair<QString, QByteArray>> pages;
    for (int i = 0; i < 101; ++i)
        pages.emplace_back(QString("A/p%1.html").arg(i), page("x"));
    make_help(pages);
    HelpWindow w;
    w.search_html_content("zz");
    w.search_html_content("zz");
    QVERIFY(log_messages("INFO").last().contains(QString::fromUtf8("找到 0 个结果，缓存命中: 0，缓存未命中: 101")));
}

void SearchTest::unreadable_file_is_skipped_every_time()
{
    make_help({{"A/a.html", page("x")}, {"A/b.html", page("x")}});
    HelpWindow w;
    // Removed after the window has listed it, so the search meets a path with no file behind it.
    QVERIFY(QFile::remove(path_of(w, "b")));
    w.search_html_content("x");
    w.search_html_content("x");
    QCOMPARE(log_messages("WARNING").count(QString::fromUtf8("文件不存在: ") + path_of(w, "b")), 2);
    // The missing file counts neither as a hit nor as a miss: only the other page is counted, as a
    // hit. Nothing is cached for the missing one, which is why its warning comes once per search.
    QVERIFY(log_messages("INFO").last().contains(QString::fromUtf8("找到 1 个结果，缓存命中: 1，缓存未命中: 0")));
    QVERIFY(!w._get_cached_content(path_of(w, "b")));
}

// An excerpt keeps up to 75 characters on either side of the hit. In the middle of a long text
// that is 75 + 4 + 75 = 154; with the hit at 10 it is 10 + 4 + 75 = 89 and no leading dots.
void SearchTest::extract_context_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("expected_shape"); // L: leading dots, T: trailing dots, and the kept length
    QTest::newRow("middle") << 1000 << 500 << "LT154";
    QTest::newRow("near start") << 1000 << 10 << "T89";
    QTest::newRow("at 75") << 1000 << 75 << "T154";
    // One character further than the row above: the excerpt now starts at 1 instead of 0, so one
    // character is left out and the leading dots appear.
    QTest::newRow("at 76") << 1000 << 76 << "LT154";
    // The hit ends at 80, which leaves 75 characters of 155, just enough to reach the end without
    // dots. With 156 characters one is left over, and the dots return.
    QTest::newRow("75 after hit") << 155 << 76 << "L154";
    QTest::newRow("76 after hit") << 156 << 76 << "LT154";
    QTest::newRow("short text") << 50 << 20 << "50";
}

void SearchTest::extract_context()
{
    QFETCH(int, length);
    QFETCH(int, position);
    QFETCH(QString, expected_shape);
    QString text(length, QChar(u'字'));
    // Replaces four characters by four, so the length stays as the row gives it. The filler holds
    // no dots, so dots at either end can only come from the excerpt.
    text.replace(position, 4, "HIT!");
    const QString got = HelpWindow::extract_context(text, "hit!");
    QString shape;
    QString core = got;
    if (core.startsWith("...")) {
        shape += "L";
        core = core.mid(3);
    }
    if (core.endsWith("...")) {
        shape += "T";
        core.chop(3);
    }
    shape += QString::number(core.size());
    QCOMPARE(shape, expected_shape);
    QVERIFY(core.contains("HIT!"));
    // No hit: the first 150 characters and the dots.
    QCOMPARE(HelpWindow::extract_context(QString(200, 'a'), "zz"), QString(150, 'a') + "...");
    // The third argument is the length to keep when nothing is found: 2 of the three characters
    // here, against 150 when it is left out.
    QCOMPARE(HelpWindow::extract_context("abc", "zz", 2), QString("ab..."));
}

// The context is plain text. Hits are looked for in that text and the pieces are escaped around
// them, so a search never matches inside a reference that the escaping itself has made.
void SearchTest::highlight_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("marked"); // [ and ] stand for the span
    QTest::newRow("each case kept") << "pump" << "Pump and PUMP" << "[Pump] and [PUMP]";
    // Hits are taken from the left and do not overlap: the third a has no partner left.
    QTest::newRow("no overlap") << "aa" << "aaa" << "[aa]a";
    // The search text is taken literally. As a pattern, 1.5 would also match 125.
    QTest::newRow("literal dot") << "1.5" << "125 or 1.5" << "125 or [1.5]";
    QTest::newRow("literal brackets") << "a*(b)" << "a*(b) ab" << "[a*(b)] ab";
    QTest::newRow("reference written out in the text") << "nbsp" << "a&nbsp;b" << "a&amp;[nbsp];b";
    QTest::newRow("markup in the text") << "b" << "<b onclick=x>" << "&lt;[b] onclick=x&gt;";
    QTest::newRow("marked markup") << "<i>" << "a<i>b" << "a[&lt;i&gt;]b";
    QTest::newRow("nothing") << "zz" << "a<b" << "a&lt;b";
}

void SearchTest::highlight()
{
    QFETCH(QString, search);
    QFETCH(QString, context);
    QFETCH(QString, marked);
    QString got = HelpWindow::_highlight_search_text(search, context);
    // Swaps the fixed markup of the mark for brackets, to keep the expected column readable. A
    // change to the style of the mark has to be made here too.
    got.replace("<span style=\"background-color: #ffff00; font-weight: bold;\">", "[").replace("</span>", "]");
    QCOMPARE(got, marked);
}

void SearchTest::results_page_body()
{
    // One title hit and two text hits, with markup in a context, in a title and in the search
    // text, so that each place where text enters the page is covered.
    const SearchResults rs = {{"T0", "p0", "在文档标题中找到关键词 'a<b'", "title_match"},
                              {"T1 {x}", "p1", "ctx A<B", ""},
                              {"T2<img src=x onerror=alert(1)>", "p2", "no", ""}};
    const QString body = HelpWindow::_build_search_results_content("a<b", rs);
    QVERIFY(body.startsWith(QString::fromUtf8("\n<h1>搜索结果</h1>\n<p>您的搜索 <strong>\"a&lt;b\"</strong> 返回了 3 个结果。</p>\n<hr>\n")));
    QCOMPARE(body.count("<div class=\"search-result\">"), 3);
    // The entry passes its place in the list, counted from 0, to the script; returning false keeps
    // the click from following the "#" link.
    QVERIFY(body.contains("<a href=\"#\" onclick=\"loadSearchResult(2); return false;\" style=\"color: #0066cc; text-decoration: underline;\">"
                          "T2&lt;img src=x onerror=alert(1)&gt;</a></h3>"));
    // Braces in a title are ordinary text and must come through unchanged.
    QVERIFY(body.contains(">T1 {x}</a>"));
    // Titles and contexts are text: marked and escaped alike in title and content hits.
    QVERIFY(body.contains(QString::fromUtf8("&#x27;<span style=\"background-color: #ffff00; font-weight: bold;\">a&lt;b</span>&#x27;</p>")));
    // The mark shows the spelling of the page, A<B, and not that of the search text.
    QVERIFY(body.contains("ctx <span style=\"background-color: #ffff00; font-weight: bold;\">A&lt;B</span></p>"));
    QVERIFY(!body.contains("<img"));
}

void SearchTest::result_keys_replaced_only_by_result_pages()
{
    make_help({{"A/alpha.html", page("common")}, {"A/beta.html", page("common")}, {"A/gamma.html", page("x")}});
    HelpWindow w;
    w.search_content("common");
    QCOMPARE(w.search_result_paths.size(), size_t(2));
    QCOMPARE(w.search_result_paths[0].first, QString("search_result_0"));
    QCOMPARE(w.search_result_paths[1].first, QString("search_result_1"));
    w.search_content("nothing at all");
    // The search without a hit shows a page of its own but leaves the two keys of the last result
    // page in place.
    QCOMPARE(w.search_result_paths.size(), size_t(2));
    w.search_content("gamma");
    // The new result page replaces the whole map and counts from 0 again; search_result_1 must not
    // survive from the longer list.
    QCOMPARE(w.search_result_paths, help::OrderedMap({{"search_result_0", path_of(w, "gamma")}}));
}

void SearchTest::search_command_pages_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("by_enter");
    QTest::addColumn<QString>("starts");
    // The ideographic space U+3000 is trimmed like an ordinary one, so this input counts as blank.
    QTest::newRow("blank") << QString::fromUtf8(" \u3000 ") << true << QString::fromUtf8("请输入搜索关键词。");
    QTest::newRow("blank by action") << "" << false << QString::fromUtf8("请输入搜索关键词。");
    QTest::newRow("hits, trimmed") << "  Reflux " << true << QString::fromUtf8("搜索结果\n\n您的搜索 \"Reflux\" 返回了 2 个结果。");
    QTest::newRow("hits by action") << "reflux" << false << QString::fromUtf8("搜索结果\n\n您的搜索 \"reflux\" 返回了 2 个结果。");
    // The braces look like a placeholder of a page template; they must be shown as typed.
    QTest::newRow("no hit") << "zz{content}" << true << QString::fromUtf8("搜索结果\n\n未找到包含 \"zz{content}\" 的文档。");
}

void SearchTest::search_command_pages()
{
    QFETCH(QString, typed);
    QFETCH(bool, by_enter);
    QFETCH(QString, starts);
    make_help({{"A/1.1reflux.html", page("x")}, {"A/b.html", page("<p>The reflux ratio</p>")}});
    HelpWindow w;
    QVERIFY(wait_load(w.content_browser, [] {}));
    const QStringList history = w.navigation_history;
    w.search_box->setText(typed);
    // The search is started inside the wait, so that a quick load cannot finish before anyone is
    // waiting for it.
    QVERIFY(wait_load(w.content_browser, [&] {
        if (by_enter)
            QTest::keyClick(w.search_box, Qt::Key_Return);
        else
            w.search_button->trigger();
    }));
    const QString text = body_text(w.content_browser);
    QVERIFY2(text.startsWith(starts), qPrintable(text));
    // Search pages make no history entry, and the box keeps the text as typed, spaces included,
    // although the search itself uses the trimmed text.
    QCOMPARE(w.navigation_history, history);
    QCOMPARE(w.search_box->text(), typed);
    if (starts.contains(QString::fromUtf8("返回了"))) {
        // Title hit first, with its sentence; then the content hit with its excerpt.
        QCOMPARE(js(w.content_browser, "document.querySelectorAll('.search-result a')[0].textContent").toString(),
                 QString("1.1 reflux"));
        QCOMPARE(js(w.content_browser, "document.querySelectorAll('.search-result p')[1].textContent").toString(),
                 QString("The reflux ratio"));
        QCOMPARE(js(w.content_browser, "document.querySelectorAll('script[src=\"qrc:///qtwebchannel/qwebchannel.js\"]').length").toInt(), 2);
    }
}

// Reads the loaded page back instead of its source: if the text were taken as markup, an image
// element would exist or the title would have changed.
void SearchTest::search_text_is_escaped_on_pages()
{
    make_help({{"A/a.html", page("<p>x &lt;img&gt;</p>")}});
    HelpWindow w;
    QVERIFY(wait_load(w.content_browser, [] {}));
    const QString evil = "<img src=x onerror=\"document.title='pwned'\">'";
    QVERIFY(wait_load(w.content_browser, [&] { w.search_content(evil); }));
    QCOMPARE(js(w.content_browser, "document.images.length").toInt(), 0);
    QVERIFY(js(w.content_browser, "document.title").toString() != "pwned");
    QCOMPARE(js(w.content_browser, "document.querySelector('strong').textContent").toString(), "\"" + evil + "\"");
    // The page quotes the search text a second time at its end, so that place is checked
    // separately.
    QVERIFY(body_text(w.content_browser).endsWith(QString::fromUtf8("搜索关键词: ") + evil));
}

void SearchTest::search_text_stays_one_log_record()
{
    // A pasted line that carries a record of its own forges nothing in the help log.
    make_help({{"A/a.html", page("x")}});
    HelpWindow w;
    w.search_html_content(QString::fromUtf8("x\n2026-01-01 00:00:00,000 - help_system - ERROR - fake\u202E"));
    QVERIFY2(log_messages("ERROR").isEmpty(), qPrintable(read_log()));
    const QStringList info = log_messages("INFO").filter(QString::fromUtf8("搜索完成"));
    QCOMPARE(info.size(), 1);
    QVERIFY2(info[0].startsWith(QString::fromUtf8("搜索完成，关键词: 'x\\n2026-01-01 00:00:00,000 - help_system - "
                                                  "ERROR - fake\\u202E'，找到 0 个结果")),
             qPrintable(info[0]));
}

namespace {

// The characters of the paragraph that holds `word`, in the order of its text, as laid out:
// "bad/n", where bad counts the characters that stand left of the one before them on a line.
QString visual_order(QWebEngineView* view, const QString& word)
{
    // Measures one character at a time. Boxes without width are skipped, boxes whose tops differ
    // by less than 2 pixels share a line, and half a pixel of overlap is allowed. The word is
    // pasted into the script unescaped, so it may hold no quote or backslash; with no matching
    // paragraph the result is "none", which fails the caller's check.
    return js(view, QStringLiteral(R"JS(
(function(word) {
  const p = Array.from(document.querySelectorAll('p')).find(e => e.textContent.includes(word));
  if (!p) return 'none';
  const walker = document.createTreeWalker(p, NodeFilter.SHOW_TEXT);
  let last = null, bad = 0, n = 0;
  for (let t = walker.nextNode(); t; t = walker.nextNode())
    for (let i = 0; i < t.length; ++i) {
      const r = document.createRange();
      r.setStart(t, i);
      r.setEnd(t, i + 1);
      const b = r.getBoundingClientRect();
      if (b.width === 0) continue;
      if (last && Math.abs(b.top - last.top) < 2 && b.left < last.left - 0.5) ++bad;
      last = b;
      ++n;
    }
  return bad + '/' + n;
})('%1'))JS").arg(word)).toString();
}

QString paragraph_text(QWebEngineView* view, const QString& word)
{
    // Takes the first paragraph that holds the word. Without one the result is an empty text, so
    // the comparison fails instead of the script. The word must again hold no quote or backslash.
    return js(view, QStringLiteral("(Array.from(document.querySelectorAll('p')).find(e => e.textContent.includes('%1')) "
                                   "|| {textContent: ''}).textContent").arg(word)).toString();
}

} // namespace

void SearchTest::search_text_cannot_turn_a_page_round_data()
{
    // Each direction control, pasted inside the search text.
    QTest::addColumn<uint>("control");
    for (uint c : {0x202Au, 0x202Bu, 0x202Cu, 0x202Du, 0x202Eu, 0x2066u, 0x2067u, 0x2068u, 0x2069u, 0x200Eu, 0x200Fu, 0x061Cu})
        QTest::newRow(qPrintable(QStringLiteral("U+%1").arg(c, 4, 16, QLatin1Char('0')).toUpper())) << c;
}

void SearchTest::search_text_cannot_turn_a_page_round()
{
    QFETCH(uint, control);
    const QString typed = QStringLiteral("ab") + QChar(char16_t(control)) + QStringLiteral("cd");
    // Shown the way names are: the control written out, so the user sees what was pasted.
    const QString shown = QStringLiteral("ab\\u") + QStringLiteral("%1").arg(control, 4, 16, QLatin1Char('0')).toUpper() + QStringLiteral("cd");
    // The first page holds the control itself, so the search has to match on the raw text and
    // escape only what it shows; with "zz" in front, neither page matches.
    make_help({{"A/a.html", page(("<p>words " + typed + " more</p>").toUtf8().constData())}, {"A/b.html", page("<p>other</p>")}});
    HelpWindow w;
    w.show();
    QVERIFY(wait_load(w.content_browser, [] {}));
    // Each generated page, the sentence that quotes the search text (found by one of its own
    // words) and that sentence as it must read.
    struct Shown {
        // Stored to be run later inside wait_load. The functions refer to the window and the texts
        // of this test, which outlive the list.
        std::function<void()> show;
        QString word;
        QString sentence;
    };
    const std::vector<Shown> pages = {
        {[&] { w.search_content(typed); }, QString::fromUtf8("返回了"),
         QString::fromUtf8("您的搜索 \"") + shown + QString::fromUtf8("\" 返回了 1 个结果。")},
        {[&] {
             w.show_search_results(typed, {{"b", path_of(w, "b"), QString::fromUtf8("在文档标题中找到关键词 '") + typed + "'",
                                            "title_match"}});
         },
         QString::fromUtf8("在文档标题"), QString::fromUtf8("在文档标题中找到关键词 '") + shown + "'"},
        {[&] { w.search_content("zz" + typed); }, QString::fromUtf8("未找到包含"),
         QString::fromUtf8("未找到包含 \"zz") + shown + QString::fromUtf8("\" 的文档。")},
        {[&] { w.search_content("zz" + typed); }, QString::fromUtf8("搜索关键词"),
         QString::fromUtf8("搜索关键词: zz") + shown},
    };
    for (const Shown& p : pages) {
        QVERIFY(wait_load(w.content_browser, p.show));
        QCOMPARE(paragraph_text(w.content_browser, p.word), p.sentence);
        // Laid out as written: every character right of the one before it.
        const QString order = visual_order(w.content_browser, p.word);
        // No character may stand left of the one before it. The second number guards against an
        // empty success: nearly the whole sentence, short of at most two characters, must have
        // been measured.
        QVERIFY2(order.startsWith("0/") && order.section('/', 1).toInt() >= p.sentence.size() - 2, qPrintable(p.word + ": " + order));
    }
}

void SearchTest::excerpt_keeps_its_page_controls_to_itself_data()
{
    // A page's paragraph, with a right-to-left override of its own ("<" here; it turns Latin
    // letters round, as an embedding or an isolate does not) and a tail long enough that its
    // excerpt ends in "..."; the search text, and whether the words after the hit stand in the
    // order they are written (an override after the hit still turns its own words round).
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("in_order");
    QTest::newRow("hit after the override") << "ab<cd first xy zz end" << "first" << true;
    // The override lies inside the hit itself, so the mark has to hold it together and close it
    // before the following words begin.
    QTest::newRow("hit across the override") << "ab<cd first xy zz end" << "b<cd" << true;
    QTest::newRow("override after the hit") << "ab cd first xy <zz end" << "first" << false;
}

void SearchTest::excerpt_keeps_its_page_controls_to_itself()
{
    QFETCH(QString, text);
    QFETCH(QString, search);
    QFETCH(bool, in_order);
    const QChar override(0x202E);
    // The search text gets the same control as the page, otherwise the row whose hit spans the
    // override would find nothing.
    text.replace('<', override);
    search.replace('<', override);
    make_help({{"A/a.html", page("<p>other</p>")},
               {"A/b.html", page(("<p>" + text + " " + QString(100, 'q') + "</p>").toUtf8().constData())}});
    HelpWindow w;
    w.show();
    QVERIFY(wait_load(w.content_browser, [] {}));
    QVERIFY(wait_load(w.content_browser, [&] { w.search_content(search); }));
    // The excerpt as laid out: the mark's boxes; whether no character after the mark stands left
    // of it or of the character before it on its line; whether the excerpt's first letter stands left of
    // the mark; and whether its closing dots stand right of every other character.
    const QString layout = js(w.content_browser, QStringLiteral(R"JS(
(function() {
  const p = Array.from(document.querySelectorAll('p')).find(e => e.textContent.includes('end'));
  const mark = p && p.querySelector('span');
  if (!mark) return 'none';
  const m = mark.getBoundingClientRect();
  const box = (t, i) => { const r = document.createRange(); r.setStart(t, i); r.setEnd(t, i + 1); return r.getBoundingClientRect(); };
  const walker = document.createTreeWalker(p, NodeFilter.SHOW_TEXT);
  const all = [];
  let last = null, bad = 0;
  for (let t = walker.nextNode(); t; t = walker.nextNode()) {
    const after = !mark.contains(t) && (mark.compareDocumentPosition(t) & Node.DOCUMENT_POSITION_FOLLOWING);
    for (let i = 0; i < t.length; ++i) {
      const b = box(t, i);
      if (b.width === 0) continue;
      all.push(b);
      if (!after) continue;
      const line = (a, c) => Math.abs(a.top - c.top) < 2;
      if ((line(b, m) && b.left < m.right - 0.5) || (last && line(b, last) && b.left < last.left - 0.5)) ++bad;
      last = b;
    }
  }
  const dots = all.slice(-3), rest = all.slice(0, -3);
  const dots_last = dots.every(d => rest.every(r => r.top < d.top - 2 || d.left >= r.right - 0.5));
  return mark.getClientRects().length + ' ' + (bad === 0) + ' ' + (all[0].left < m.left) + ' ' + dots_last;
})())JS")).toString();
    // The leading 1 means that the mark is drawn as one box: a hit torn apart by the override
    // would have several.
    QCOMPARE(layout, QString("1 %1 true true").arg(in_order ? "true" : "false"));
    // The words themselves are as the page holds them, the closing controls aside.
    QString words = paragraph_text(w.content_browser, "end");
    // U+202C and U+2069 end an override and an isolate. The page adds them to confine the excerpt,
    // so they are taken out before the words are compared; the override of the text itself must
    // still be there.
    words.remove(QChar(0x202C)).remove(QChar(0x2069));
    QVERIFY2(words.contains(text), qPrintable(words));
    QVERIFY(words.endsWith("..."));
}

void SearchTest::bridge_opens_result()
{
    make_help({{"A/a.html", page("common")}, {"A/b.html", page("common")}});
    HelpWindow w;
    const QStringList before = w.navigation_history;
    // No key exists yet, so the call has to return without a history entry.
    w.js_bridge->loadSearchResult(0); // before any search: nothing
    QCOMPARE(w.navigation_history, before);
    w.search_content("common");
    const QString second = w.search_result_paths[1].second;
    // With two results the indexes 0 and 1 are in use: 2 is one past the end and -1 is below the
    // start.
    for (int bad : {2, -1})
        w.js_bridge->loadSearchResult(bad);
    QCOMPARE(w.navigation_history, before);
    w.js_bridge->loadSearchResult(1);
    w.js_bridge->loadSearchResult(1);
    // Opening the same result twice makes two entries; repeated paths are not folded into one.
    QCOMPARE(w.navigation_history, before + QStringList({second, second}));
    QCOMPARE(w.tree_widget->currentItem()->text(0), *w.get_title_by_file_path(second));
    // A bridge without a window has nowhere to send the request and must simply return.
    help::JavaScriptBridge orphan(nullptr);
    orphan.loadSearchResult(0);
    QVERIFY(!orphan.parent());
}

void SearchTest::result_page_script_reaches_bridge()
{
    make_help({{"A/a.html", page("x")}, {"A/target.html", page("<p id=t>common words</p>")}});
    HelpWindow w;
    w.show();
    QVERIFY(wait_load(w.content_browser, [] {}));
    QVERIFY(wait_load(w.content_browser, [&] { w.search_content("common"); }));
    // The channel connects after the load; wait for the page's global `bridge`.
    for (int i = 0; i < 500 && !js(w.content_browser, "!!window.bridge", true).toBool(); ++i)
        QTest::qWait(10);
    // The wait above gives up after 500 rounds of 10 ms, about five seconds. This check makes a
    // channel that never connects fail here, and not later as a click that loads nothing.
    QVERIFY(js(w.content_browser, "!!window.bridge", true).toBool());
    QVERIFY(click_until_load(w.content_browser, "document.querySelector('.search-result a').click(); true"));
    QCOMPARE(w.current_path(), path_of(w, "target"));
    QCOMPARE(w.navigation_history.last(), path_of(w, "target"));
    QCOMPARE(js(w.content_browser, "document.getElementById('t').textContent").toString(), QString("common words"));
}

// A result page is bounded twice, by the number of entries and by the length of the page as a data
// address. The first four rows stay at or run into the number, the last two into the length.
void SearchTest::result_page_bounds_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("title_length");
    QTest::addColumn<int>("shown"); // -1: cut by size, fewer than the records
    QTest::newRow("few") << 3 << 5 << 3;
    QTest::newRow("exactly the most") << help::kMaxResultsShown << 5 << help::kMaxResultsShown;
    QTest::newRow("one past the most") << help::kMaxResultsShown + 1 << 5 << help::kMaxResultsShown;
    QTest::newRow("thousands") << 5000 << 20 << help::kMaxResultsShown;
    // 150 records are below the highest number of entries, but 450,000 characters of titles are
    // past the length allowed. How many fit depends on the markup, so the row asks only for some
    // and not all.
    QTest::newRow("long titles") << 150 << 3000 << -1;
    // The first record is listed even if it is over the budget alone, so a page with results is
    // never left without an entry.
    QTest::newRow("one record past the budget") << 2 << 200000 << 1;
}

void SearchTest::result_page_bounds()
{
    QFETCH(int, records);
    QFETCH(int, title_length);
    QFETCH(int, shown);
    SearchResults rs;
    for (int i = 0; i < records; ++i)
        rs.push_back({QString::number(i) + QString(title_length, QChar(u'塔')), "p" + QString::number(i),
                      QString::fromUtf8("回流比 %1").arg(i), ""});
    // Filled by the call with the number of entries really written, which the caller needs to
    // store keys for those entries only.
    size_t listed = 0;
    const QString body = HelpWindow::_build_search_results_content(QString::fromUtf8("回流"), rs, &listed);
    if (shown >= 0)
        QCOMPARE(int(listed), shown);
    else
        QVERIFY2(listed > 0 && int(listed) < records, qPrintable(QString::number(listed)));
    QCOMPARE(body.count("<div class=\"search-result\">"), int(listed));
    // The entries are the first records, in order, and the header counts all of them.
    QVERIFY(body.contains(QString::fromUtf8("返回了 %1 个结果。").arg(records)));
    // Indexes start at 0, so the last entry is listed - 1 and nothing may refer to listed itself.
    // For 5000 records and 200 entries, that is 199 present and 200 absent.
    QVERIFY(body.contains(QString("loadSearchResult(%1);").arg(listed - 1)));
    QVERIFY(!body.contains(QString("loadSearchResult(%1);").arg(listed)));
    const QString more = QString::fromUtf8("仅列出前 %1 个结果，另有 %2 个结果未列出").arg(listed).arg(records - int(listed));
    // The note on what was left out appears only if something was: for 5000 records it names 200
    // and 4800, for three records it is absent.
    QCOMPARE(body.contains(more), int(listed) < records);
    // A single entry is let through whatever its length, so the budget binds only from the second
    // entry on.
    if (listed > 1)
        QVERIFY(help::data_url_length(body) <= help::kResultsBudget);
}

void SearchTest::thousands_of_hits_show_their_first_page()
{
    const int pages = 3000;
    std::vector<std::pair<QString, QByteArray>> files;
    // Numbers are padded to four digits, so the order by name is the order by number and entry i
    // can be expected to be page i.
    for (int i = 0; i < pages; ++i)
        files.emplace_back(QString("A/p%1.html").arg(i, 4, 10, QChar('0')),
                           page(QString("<p>common words of page %1</p>").arg(i).toUtf8()));
    make_help(files);
    HelpWindow w;
    w.show();
    QVERIFY(wait_load(w.content_browser, [] {}));
    // A small result page first, whose keys the large one must replace together with its page.
    QVERIFY(wait_load(w.content_browser, [&] { w.search_content("page 2999"); }));
    QCOMPARE(w.search_result_paths, help::OrderedMap({{"search_result_0", path_of(w, "p2999")}}));

    QVERIFY(wait_load(w.content_browser, [&] { w.search_content("common"); }));
    const QString text = body_text(w.content_browser);
    QVERIFY2(text.startsWith(QString::fromUtf8("搜索结果\n\n您的搜索 \"common\" 返回了 3000 个结果。")), qPrintable(text.left(200)));
    QVERIFY(text.contains(QString::fromUtf8("仅列出前 200 个结果，另有 2800 个结果未列出")));
    const QStringList titles =
        js(w.content_browser, "Array.from(document.querySelectorAll('.search-result a')).map(a => a.textContent)").toStringList();
    QCOMPARE(titles.size(), help::kMaxResultsShown);
    QCOMPARE(w.search_result_paths.size(), size_t(help::kMaxResultsShown));
    // Title and stored path are compared at the same index: if the keys were cut or sorted
    // differently from the page, a click would open the wrong document.
    for (int i = 0; i < titles.size(); ++i) {
        QCOMPARE(titles[i], QString("p%1").arg(i, 4, 10, QChar('0')));
        QCOMPARE(w.search_result_paths[i].second, path_of(w, titles[i]));
    }
    // A click on an entry opens the page that entry names.
    for (int i = 0; i < 500 && !js(w.content_browser, "!!window.bridge", true).toBool(); ++i)
        QTest::qWait(10);
    QVERIFY(js(w.content_browser, "!!window.bridge", true).toBool());
    // Index 199 is the last entry listed. Its page is p0199, while the text of that page has the
    // number without padding.
    QVERIFY(click_until_load(w.content_browser, "document.querySelectorAll('.search-result a')[199].click(); true"));
    QCOMPARE(w.current_path(), path_of(w, "p0199"));
    QCOMPARE(body_text(w.content_browser), QString("common words of page 199"));
}

void SearchTest::refused_result_page_keeps_keys()
{
    make_help({{"A/a.html", page("common")}, {"A/b.html", page("common")}});
    HelpWindow w;
    w.show();
    QVERIFY(wait_load(w.content_browser, [] {}));
    QVERIFY(wait_load(w.content_browser, [&] { w.search_content("common"); }));
    // A copy taken before the failing call, so that a change to the window's own map cannot go
    // unnoticed.
    const help::OrderedMap keys = w.search_result_paths;
    QCOMPARE(keys.size(), size_t(2));
    // One record whose title alone is past the view's limit: the page is refused, and so is the
    // error page that would quote it; the page on screen and its keys stay as they were.
    const SearchResults huge = {{QString(800000, QChar(u'塔')), "elsewhere.html", "x", ""}};
    // The exception has to leave show_search_results before the keys are replaced, or the links
    // still on screen would lead to the paths of a page that was never shown.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, w.show_search_results("x", huge));
    QCOMPARE(w.search_result_paths, keys);
    // Loads run in the background. The pause gives a page that was sent in spite of the exception
    // time to appear, so the check below would notice it.
    QTest::qWait(200);
    QVERIFY(body_text(w.content_browser).startsWith(QString::fromUtf8("搜索结果\n\n您的搜索 \"common\"")));
}

HELP_TEST_MAIN(SearchTest)
#include "test_search.moc"
