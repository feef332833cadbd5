// Link routing of the help view: which navigations the view carries out, which the window takes
// over and which go to the desktop's browser.

#include <QDesktopServices>
#include <QTreeWidget>
#include <QtTest>

#include "support_help.h"

using namespace helptest;
using help::HelpWindow;

// Puts navigation requests to the help window's page and checks where they end: the returned
// verdict, the window's history, the desktop's browser or the error log. Two data tables feed
// direct calls of acceptNavigationRequest, one with clicks in the main frame, one with frames,
// redirects and script, so their addresses need not be loaded first. Another test runs the page
// with no window behind it, and the last one clicks real links in a shown window. The desktop
// handlers lead to one recorder from the start; the recorder and the help folder are renewed
// before each row.
class RoutingTest : public QObject {
    Q_OBJECT
private slots:
    // Qt calls this once, before the first init(). From here on QDesktopServices::openUrl hands
    // these five schemes to the open slot of browser_, so no real program starts for them, and a
    // mail or settings link that was let out would show up in browser_.urls.
    void initTestCase()
    {
        for (const char* scheme : {"http", "https", "mailto", "file", "ms-settings"})
            QDesktopServices::setUrlHandler(scheme, &browser_, "open");
    }
    // Runs before each test function and again before each row of a data table, so a row never
    // sees the recorded addresses of the row before it.
    void init()
    {
        wd_ = std::make_unique<WorkDir>();
        browser_.urls.clear();
        // The names are borderline cases on purpose: an upper-case ending, a picture, and a
        // document whose name begins like a result key. followed_links() finds its two links by
        // the ids doc and web.
        make_help({{"A/a.html", page("<a id=doc href=\"b.html#_7\">b</a><a id=web href=\"https://example.com/x\">w</a>")},
                   {"A/b.html", page("<p id=b>B</p>")},
                   {"A/x.HTML", page("x")},
                   {"A/pic.png", "png"},
                   {"A/search_result_notes.html", page("n")}});
        // Lies in the working directory and not below HELP_DIR, which is what the "~" rows of both
        // tables need.
        write_file("outside.html", page("outside"));
    }

    void decisions_data();
    void decisions();
    void unclicked_and_frame_requests_data();
    void unclicked_and_frame_requests();
    void without_help_window();
    void followed_links();

private:
    // The assignment in init() builds the new folder object before it destroys the old one; the
    // last one lives as long as the test object.
    std::unique_ptr<WorkDir> wd_;
    Recorder browser_;
};

// The form in which a document reached by a link is recorded. It differs from path_of(), which
// gives the path in the window's own list of documents, so the two cannot be swapped in a
// comparison.
static QString help_abs(const QString& rel)
{
    return QFileInfo(help::HELP_DIR + "/" + rel).absoluteFilePath();
}

// Rows for a link clicked in the main frame. True in accepted lets the view load the address
// itself; false stops it, and the other columns then tell whether the window, the browser or
// nobody took it over.
void RoutingTest::decisions_data()
{
    QTest::addColumn<QString>("url"); // "@" stands for the absolute help folder, "~" for the working directory
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("recorded"); // the history entry made, "-" for none; "*" for the stored result path
    QTest::addColumn<bool>("to_browser");
    QTest::addColumn<QString>("error_log");

    QTest::newRow("http") << "http://example.com/a" << false << "-" << true << "";
    QTest::newRow("https") << "https://example.com/a" << false << "-" << true << "";
    QTest::newRow("document") << "file://@/A/b.html" << false << "@/A/b.html" << false << "";
    // Refused but recorded means that the window shows the page itself. The fragment #_7 is left
    // out of the history, so this row expects the same entry as the one without an anchor.
    QTest::newRow("document with anchor") << "file://@/A/b.html#_7" << false << "@/A/b.html" << false << "";
    // The test for the .html ending is case-sensitive: this page is left to the view and makes no
    // history entry.
    QTest::newRow("upper-case ending") << "file://@/A/x.HTML" << true << "-" << false << "";
    QTest::newRow("picture") << "file://@/A/pic.png" << true << "-" << false << "";
    QTest::newRow("folder") << "file://@/A" << true << "-" << false << "";
    QTest::newRow("missing page") << "file://@/A/none.html" << true << "-" << false << "";
    QTest::newRow("outside the help folder") << "file://~/outside.html" << false << "-" << false << "";
    // The part after search_result_ is read as a number before the lookup, so 3, 3 with a slash
    // and 003 all lead to the stored key search_result_3. The number -1 has no key, and that
    // request is dropped without an error record.
    QTest::newRow("result fallback") << "file://search_result_3" << false << "*" << false << "";
    QTest::newRow("result fallback with slash") << "file://search_result_3/" << false << "*" << false << "";
    QTest::newRow("result leading zeros") << "file://search_result_003" << false << "*" << false << "";
    QTest::newRow("result not stored") << "file://search_result_-1" << false << "-" << false << "";
    // What follows search_result_ here is notes.html, which is no number: one error is logged and
    // the request is left to the view.
    QTest::newRow("result-like document name") << "file://@/A/search_result_notes.html" << true << "-" << false
                                               << QString::fromUtf8("解析搜索结果索引失败: ");
    QTest::newRow("data") << "data:text/html,<p>x</p>" << true << "-" << false << "";
    QTest::newRow("bare result key") << "search_result_3" << false << "*" << false << "";
    QTest::newRow("about") << "about:blank" << true << "-" << false << "";
    QTest::newRow("mail") << "mailto:someone@example.com" << false << "-" << false << "";
    QTest::newRow("other program") << "ms-settings:display" << false << "-" << false << "";
    QTest::newRow("script link") << "javascript:document.title='x'" << false << "-" << false << "";
}

// The same address can get another answer by its navigation type and frame, so both are columns
// here. In recorded, this table uses "-" and "*" alone.
void RoutingTest::unclicked_and_frame_requests_data()
{
    QTest::addColumn<QString>("url"); // as in decisions
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("main_frame");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("recorded");
    const int click = QWebEnginePage::NavigationTypeLinkClicked;
    const int redirect = QWebEnginePage::NavigationTypeRedirect; // a refresh or a redirect
    const int other = QWebEnginePage::NavigationTypeOther;
    const int typed = QWebEnginePage::NavigationTypeTyped;
    // Nothing leaves the window unless the user clicked it in the page itself.
    QTest::newRow("web refresh") << "http://example.com/r" << redirect << true << false << "-";
    QTest::newRow("web typed") << "https://example.com/r" << typed << true << false << "-";
    QTest::newRow("web frame") << "http://example.com/f" << other << false << false << "-";
    QTest::newRow("web link in a frame") << "https://example.com/f" << click << false << false << "-";
    // Only the main frame reaches the history, and only by a click.
    QTest::newRow("document refresh") << "file://@/A/b.html" << redirect << true << false << "-";
    QTest::newRow("document frame") << "file://@/A/a.html" << other << false << false << "-";
    QTest::newRow("document link in a frame") << "file://@/A/b.html" << click << false << false << "-";
    QTest::newRow("result key in a frame") << "file://search_result_3" << other << false << false << "-";
    QTest::newRow("outside file in a frame") << "file://~/outside.html" << other << false << false << "-";
    // What a frame may show: pictures of the help folder and inline data.
    QTest::newRow("picture frame") << "file://@/A/pic.png" << other << false << true << "-";
    QTest::newRow("data frame") << "data:text/html,<p>x</p>" << other << false << true << "-";
    QTest::newRow("empty frame") << "about:blank" << other << false << true << "-";
    // The result page's own fallback navigates by script.
    QTest::newRow("result fallback by script") << "file://search_result_3" << other << true << false << "*";
    QTest::newRow("picture by refresh") << "file://@/A/pic.png" << redirect << true << true << "-";
    // Files the view would read itself come back under the scheme the window serves them by;
    // documents still go through the window.
    QTest::newRow("served picture") << "tesmorak-help://@/A/pic.png" << redirect << true << true << "-";
    QTest::newRow("served picture in a frame") << "tesmorak-help://@/A/pic.png" << redirect << false << true << "-";
    // The served scheme changes nothing for a document: it is refused as under file, and without a
    // click nothing is recorded.
    QTest::newRow("served document") << "tesmorak-help://@/A/b.html" << redirect << true << false << "-";
    QTest::newRow("served document in a frame") << "tesmorak-help://@/A/b.html" << redirect << false << false << "-";
}

void RoutingTest::unclicked_and_frame_requests()
{
    QFETCH(QString, url);
    QFETCH(int, type);
    QFETCH(bool, main_frame);
    QFETCH(bool, accepted);
    QFETCH(QString, recorded);
    HelpWindow w;
    // The last document stands for the stored result here; decisions() takes the first.
    const QString stored = w.doc_paths.back().second;
    w.search_result_paths = {{"search_result_3", stored}};
    const QStringList history = w.navigation_history;
    const QString shown = w.current_path();
    auto* page = qobject_cast<help::CustomWebEnginePage*>(w.content_browser->page());
    url.replace("@", QFileInfo(help::HELP_DIR).absoluteFilePath()).replace("~", QDir::currentPath());
    QCOMPARE(page->acceptNavigationRequest(QUrl(url, QUrl::TolerantMode), QWebEnginePage::NavigationType(type), main_frame),
             accepted);
    QVERIFY(browser_.urls.isEmpty());
    if (recorded == "-") {
        // A refused request must be dropped entirely: neither the history nor the shown path may
        // move.
        QCOMPARE(w.navigation_history, history);
        QCOMPARE(w.current_path(), shown);
    } else {
        QCOMPARE(w.navigation_history, history + QStringList{stored});
    }
    QVERIFY(log_messages("ERROR").isEmpty());
}

void RoutingTest::decisions()
{
    QFETCH(QString, url);
    QFETCH(bool, accepted);
    QFETCH(QString, recorded);
    QFETCH(bool, to_browser);
    QFETCH(QString, error_log);
    HelpWindow w;
    const QString stored = w.doc_paths.front().second;
    w.search_result_paths = {{"search_result_3", stored}};
    const QStringList history = w.navigation_history;
    QTreeWidgetItem* selected = w.tree_widget->currentItem();
    auto* page = qobject_cast<help::CustomWebEnginePage*>(w.content_browser->page());
    url.replace("@", QFileInfo(help::HELP_DIR).absoluteFilePath()).replace("~", QDir::currentPath());
    const QUrl u = url.startsWith("search_result_") ? QUrl(url) : QUrl(url, QUrl::TolerantMode);
    QCOMPARE(page->acceptNavigationRequest(u, QWebEnginePage::NavigationTypeLinkClicked, true), accepted);
    if (recorded == "-") {
        QCOMPARE(w.navigation_history, history);
    } else {
        // "*" must be resolved before the comparison because the stored path is known only once
        // the window has read the folder.
        const QString expected = recorded == "*" ? stored : recorded.replace("@", QFileInfo(help::HELP_DIR).absoluteFilePath());
        QCOMPARE(w.navigation_history, history + QStringList{expected});
        QCOMPARE(w.current_path(), expected);
        if (recorded != "*")
            QCOMPARE(w.tree_widget->currentItem(), selected); // an absolute path selects nothing
    }
    QCOMPARE(browser_.urls.size(), to_browser ? 1 : 0);
    if (to_browser)
        QCOMPARE(browser_.urls[0], u);
    // At most one error is expected for a request, and only its beginning is compared, since the
    // rest depends on the failure.
    const QStringList errors = log_messages("ERROR");
    if (error_log.isEmpty()) {
        QVERIFY(errors.isEmpty());
    } else {
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors[0].startsWith(error_log));
    }
    // The debug record of every request stays out of the log.
    QVERIFY(!read_log().contains(QString::fromUtf8("导航请求")));
}

// With no window to hand a document to, the view loads it itself. A result key is still refused,
// as there are no stored paths to look it up in, and the rule that only a click reaches the
// browser holds as well.
void RoutingTest::without_help_window()
{
    help::CustomWebEnginePage page;
    QVERIFY(!page.help_window && !page.parent());
    QVERIFY(page.acceptNavigationRequest(QUrl::fromLocalFile(help_abs("A/b.html")), QWebEnginePage::NavigationTypeLinkClicked, true));
    QVERIFY(page.acceptNavigationRequest(QUrl("file://search_result_1"), QWebEnginePage::NavigationTypeTyped, true) == false);
    QVERIFY(!page.acceptNavigationRequest(QUrl("https://example.com"), QWebEnginePage::NavigationTypeTyped, true));
    QVERIFY(browser_.urls.isEmpty()); // not clicked
    QVERIFY(!page.acceptNavigationRequest(QUrl("https://example.com"), QWebEnginePage::NavigationTypeLinkClicked, true));
    QCOMPARE(browser_.urls.size(), 1);
}

void RoutingTest::followed_links()
{
    HelpWindow w;
    w.show();
    // The empty action starts nothing, so this waits for the load already under way; otherwise the
    // next wait could take that load for its own.
    QVERIFY(wait_load(w.content_browser, [] {}));
    QVERIFY(wait_load(w.content_browser, [&] { w.load_html_file(path_of(w, "a")); }));
    const QStringList history = w.navigation_history;
    // A web link goes to the browser and the page stays.
    for (int i = 0; i < 5 && browser_.urls.isEmpty(); ++i) {
        // A click may come before the page reacts to it, so it is tried up to five times with four
        // seconds each. The loop ends at the first recorded address, and the count below then
        // proves that one click opens one address.
        js(w.content_browser, "document.getElementById('web').click(); true");
        QTest::qWaitFor([&] { return !browser_.urls.isEmpty(); }, 4000);
    }
    QCOMPARE(browser_.urls.size(), 1);
    QCOMPARE(browser_.urls[0], QUrl("https://example.com/x"));
    QCOMPARE(w.current_path(), path_of(w, "a"));
    // A link to another document is shown by the window, at its top, under its absolute path.
    QVERIFY(click_until_load(w.content_browser, "document.getElementById('doc').click(); true"));
    QCOMPARE(w.current_path(), help_abs("A/b.html"));
    QCOMPARE(w.navigation_history, history + QStringList{help_abs("A/b.html")});
    QCOMPARE(js(w.content_browser, "document.getElementById('b').textContent").toString(), QString("B"));
    // The tree still marks the first document, because the absolute path of the link matches no
    // tree item.
    QCOMPARE(w.tree_widget->currentItem()->text(0), QString("a"));
    // Back returns to the first document and selects it.
    QVERIFY(wait_load(w.content_browser, [&] { w.back_action->trigger(); }));
    QCOMPARE(w.current_path(), path_of(w, "a"));
}

HELP_TEST_MAIN(RoutingTest)
#include "test_routing.moc"
