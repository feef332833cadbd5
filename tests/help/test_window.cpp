// The help window: construction, contents tree, document display, tree selection, history,
// scrolling and the font it gives the application.

#include <QAction>
#include <QLineEdit>
#include <QSplitter>
#include <QToolBar>
#include <QWebChannel>
#include <QTreeWidget>
#include <QtTest>

#include "support_help.h"

using namespace helptest;
using help::HelpWindow;

// Qt Test calls init() before each test function, and again for each data row, so every case
// starts with a new WorkDir. A test first fills the help folder and then constructs a HelpWindow,
// because the constructor already scans the folder and opens a start document. The tests read and
// set the window's members directly, navigation_history and current_history_index among them, so a
// change to what those hold has to be carried over here.
class WindowTest : public QObject {
    Q_OBJECT
private slots:
    // The font is set again each time because a HelpWindow that finds its font file changes the
    // application font. Without the reset, the 12 point font from font_from_regular_file would
    // reach the tests after it, and construction_log_lines expects DejaVu Sans to be still in
    // place.
    void init() { wd_ = std::make_unique<WorkDir>(); QApplication::setFont(QFont("DejaVu Sans", 9)); }

    void construction();
    void construction_log_lines();
    void second_window_logs_once();
    void failed_log_setup_still_builds_window();
    void font_from_regular_file();
    void empty_catalogue_shows_error_page();
    void first_category_without_documents();
    void duplicate_titles();
    void tree_clicks();
    void category_page_shows_name_verbatim();
    void document_shown_with_its_folder_as_base();
    void unreadable_document_shows_error_page_data();
    void unreadable_document_shows_error_page();
    void oversized_document_shows_error_page();
    void select_by_title_data();
    void select_by_title();
    void entry_point_relative_and_absolute_paths();
    void history_steps();
    void history_drops_forward_part();
    void history_onto_deleted_file();
    void scrolling();
    void screenshot();

private:
    std::unique_ptr<WorkDir> wd_;
};

// For tests about paths, tree items and history, where the content of the page plays no part.
static const char* kDoc = "<html><body><h1>T</h1></body></html>";

void WindowTest::construction()
{
    // The first half of each pair is a path below HELP_DIR, category folder and then file. This
    // one comes back in the history as HELP_DIR/1intro/1intro.html.
    make_help({{"1intro/1intro.html", kDoc}});
    HelpWindow w;
    QCOMPARE(w.windowTitle(), QString("Tesmorak HELP"));
    QCOMPARE(w.geometry(), QRect(100, 100, 1000, 600));
    QVERIFY(!w.isVisible());
    // The style sheet is compared as text, so its blanks, line breaks and colour spelling count as
    // well as its meaning.
    QVERIFY(w.styleSheet().startsWith("QMainWindow {\n    background-color: #f0f0f0;\n}\n"));
    QVERIFY(w.styleSheet().contains("QTreeWidget::item:selected {\n    background-color: #d0d0d0;\n    color: black;\n}"));
    QCOMPARE(w.search_box->placeholderText(), QString::fromUtf8("输入搜索关键词..."));
    QCOMPARE(w.search_box->maximumWidth(), 300);
    // The button falls back to a symbol when its icon could not be loaded. The expected text is
    // taken from the icon's state, so the check holds with and without the icon file.
    const QString icon_text = w.search_button->icon().isNull() ? QString::fromUtf8("🔍") : QString::fromUtf8("搜索");
    QCOMPARE(w.search_button->text(), icon_text);
    QCOMPARE(w.tree_widget->headerItem()->text(0), QString::fromUtf8("目录"));
    QVERIFY(!w.tree_widget->expandsOnDoubleClick());
    // QFont::family() gives the family that was asked for, not the one the system put in its
    // place, so this holds on a machine without that font. The 12 points belong to the case where
    // no font file was loaded; font_from_regular_file expects 10.
    QCOMPARE(w.tree_widget->font().family(), QString("Source Han Sans SC"));
    QCOMPARE(w.tree_widget->font().pointSize(), 12);
    QCOMPARE(w.back_action->text(), QString::fromUtf8("后退"));
    QCOMPARE(w.forward_action->text(), QString::fromUtf8("前进"));
    QVERIFY(!w.back_action->isEnabled() && !w.forward_action->isEnabled());
    QCOMPARE(w.content_browser->minimumHeight(), 400);
    QCOMPARE(w.content_browser->contextMenuPolicy(), Qt::NoContextMenu);
    auto* page = qobject_cast<help::CustomWebEnginePage*>(w.content_browser->page());
    // With the view as its parent, the page is deleted together with the view. The pointer to the
    // window is what ties the page back to it.
    QVERIFY(page && page->help_window == &w && page->parent() == w.content_browser);
    QCOMPARE(page->webChannel(), w.web_channel);
    QCOMPARE(w.web_channel->registeredObjects().value("bridge"), w.js_bridge);
    QCOMPARE(w.js_bridge->help_window, &w);
    const auto bars = w.findChildren<QToolBar*>();
    QCOMPARE(bars.size(), 2);
    for (QToolBar* b : bars)
        QCOMPARE(b->height(), 30);
    auto* splitter = w.findChild<QSplitter*>();
    // isAncestorOf looks through containers, so a layout or a frame may stand between the splitter
    // and the widget. What is fixed is the side: tree first, page second.
    QVERIFY(splitter->widget(0)->isAncestorOf(w.tree_widget));
    QVERIFY(splitter->widget(1)->isAncestorOf(w.content_browser));
    // The splitter shares out its real width when the window is laid out, so the sizes are read
    // after show().
    w.show();
    const QList<int> sizes = splitter->sizes();
    // The panes stand at 1 to 3, give or take rounding. For 996 pixels, 249 and 747 differ by 0,
    // 248 and 748 by 4, while 247 and 749 differ by 8 and fail.
    QVERIFY2(qAbs(sizes[0] * 3 - sizes[1]) <= 6, qPrintable(QString("%1 %2").arg(sizes[0]).arg(sizes[1])));
    // The constructor opens the first document and records it, so the history starts with one
    // entry at index 0 and not empty.
    QCOMPARE(w.navigation_history, QStringList{help::HELP_DIR + "/1intro/1intro.html"});
    QCOMPARE(w.current_history_index, 0);
    QVERIFY(w.search_result_paths.empty() && w._content_cache.empty());
    QCOMPARE(w._cache_size_limit, 100);
}

void WindowTest::construction_log_lines()
{
    make_help({{"A/a.html", kDoc}});
    HelpWindow w;
    const QStringList msgs = log_messages();
    QCOMPARE(msgs.size(), 4);
    QCOMPARE(msgs[0], QString::fromUtf8("帮助系统子窗口启动中..."));
    QCOMPARE(msgs[1], QString::fromUtf8("无法加载本地字体，使用系统默认字体"));
    QCOMPARE(msgs[2], QString::fromUtf8("帮助系统子窗口字体设置应用成功"));
    // The elapsed time differs from run to run, so only the text in front of it is compared.
    QVERIFY(msgs[3].startsWith(QString::fromUtf8("扫描完成，耗时: ")));
    QCOMPARE(log_messages("WARNING").size(), 1);
    // The application font stays when no family comes back.
    QCOMPARE(QApplication::font().family(), QString("DejaVu Sans"));
}

void WindowTest::second_window_logs_once()
{
    // The first window is destroyed at the end of its block, before the second is built. Each
    // window writes four lines, so two make 8. If the second one attached the log file again
    // beside the first attachment, its four lines would come out twice and the total would be 12.
    make_help({{"A/a.html", kDoc}});
    { HelpWindow a; }
    HelpWindow b;
    QCOMPARE(log_messages().count(QString::fromUtf8("帮助系统子窗口启动中...")), 2);
    QCOMPARE(log_messages().size(), 8);
}

void WindowTest::failed_log_setup_still_builds_window()
{
    make_help({{"A/a.html", kDoc}});
    // A plain file stands where the log folder should go, so the folder cannot be made. No log can
    // be read afterwards, which is why the checks look at the window alone.
    write_file("Log", "in the way");
    HelpWindow w;
    QCOMPARE(w.windowTitle(), QString("Tesmorak HELP"));
    QCOMPARE(w.doc_paths.size(), size_t(1));
    QCOMPARE(w.current_history_index, 0);
}

void WindowTest::font_from_regular_file()
{
    // The link is made in the working directory and before the window, because the constructor is
    // what looks for the font.
    QVERIFY(QFile::link(QString(TESMORAK_SOURCE_DIR) + "/resources/fonts", "fonts"));
    make_help({{"A/a.html", kDoc}});
    HelpWindow w;
    // The family name comes from the font file, so it is not written out here: the application and
    // the tree are compared with each other. The sizes differ on purpose, 12 for the application
    // and 10 for the tree.
    QCOMPARE(QApplication::font().pointSize(), 12);
    QVERIFY(!QApplication::font().family().isEmpty());
    QCOMPARE(QApplication::font().family(), w.tree_widget->font().family());
    QCOMPARE(w.tree_widget->font().pointSize(), 10);
    QVERIFY(log_messages().contains(QString::fromUtf8("成功加载字体")));
    // Generated pages name the loaded family first.
    QVERIFY(help::get_html_base_template().contains("font-family: \"" + QApplication::font().family() + "\", \"Microsoft YaHei\""));
    // A widget made after the window takes the application font, which is how the window's choice
    // reaches widgets it knows nothing of.
    QWidget later;
    QCOMPARE(later.font().pointSize(), 12);
}

void WindowTest::empty_catalogue_shows_error_page()
{
    HelpWindow w; // no help folder at all
    // The action is empty because the load to wait for was already started by the constructor.
    QVERIFY(wait_load(w.content_browser, [] {}));
    const QString text = body_text(w.content_browser);
    QVERIFY2(text.startsWith(QString::fromUtf8("系统错误\n\n未找到帮助文档")), qPrintable(text));
    QVERIFY(text.contains(QString::fromUtf8("如需帮助，请联系技术支持。")));
    QCOMPARE(w.tree_widget->topLevelItemCount(), 0);
    QVERIFY(w.doc_paths.empty() && w.navigation_history.isEmpty());
    // An index of -1 goes with an empty history; 0 would claim a first entry.
    QCOMPARE(w.current_history_index, -1);
}

void WindowTest::first_category_without_documents()
{
    // make_help is given files, so a category without any has to be made as a bare folder.
    QDir().mkpath(help::HELP_DIR + "/0empty");
    make_help({{"1docs/1.1aa.html", kDoc}, {"1docs/1.2bb.html", kDoc}});
    // Listing order is the platform's: only go on when the empty folder came first.
    const help::DocStructure docs = HelpWindow::scan_help_directory();
    if (docs.front().first != "0empty")
        QSKIP("the listing put the empty folder second");
    HelpWindow w;
    // The empty folder still gets its item in the tree. With nothing to open in the first
    // category, the window selects nothing and records nothing, and does not go on to the second
    // category for a start document.
    QCOMPARE(w.tree_widget->topLevelItemCount(), 2);
    QCOMPARE(w.tree_widget->topLevelItem(0)->childCount(), 0);
    QVERIFY(w.tree_widget->topLevelItem(0)->isExpanded() && w.tree_widget->topLevelItem(1)->isExpanded());
    QVERIFY(!w.tree_widget->currentItem());
    QVERIFY(w.navigation_history.isEmpty());
    // doc_paths holds documents and not categories, so its first entry comes from the second
    // folder.
    QCOMPARE(w.doc_paths.front().second, docs[1].second.front().path);
}

void WindowTest::duplicate_titles()
{
    make_help({{"A/x.html", kDoc}, {"B/x.html", kDoc}});
    HelpWindow w;
    // doc_paths has one entry for each title. The second x replaces the path of the first and
    // leaves the count at 1, so both tree items now lead to the file of the later category.
    QCOMPARE(w.doc_paths.size(), size_t(1));
    const QString second_path = HelpWindow::scan_help_directory().at(1).second.at(0).path;
    QCOMPARE(w.doc_paths[0].second, second_path);
    // The start document is the first item, which leads to the later path.
    QCOMPARE(w.current_path(), second_path);
    // Selecting by that title picks the earlier category's item.
    QVERIFY(w.select_tree_item_by_title("x"));
    QCOMPARE(w.tree_widget->currentItem()->parent(), w.tree_widget->topLevelItem(0));
}

void WindowTest::tree_clicks()
{
    make_help({{"A/a1.html", kDoc}, {"A/a2.html", kDoc}});
    HelpWindow w;
    QTreeWidgetItem* cat = w.tree_widget->topLevelItem(0);
    QCOMPARE(w.tree_widget->currentItem(), cat->child(0));
    // The listing order is the platform's, so the expected path is looked up from the title of the
    // first child instead of being written as a1 or a2.
    QCOMPARE(w.navigation_history, QStringList{path_of(w, cat->child(0)->text(0))});
    const QStringList history = w.navigation_history;
    // Two clicks, closed and open again, leave the category as it was for the next round. Column 3
    // gives the same result as column 0, so the handler must not depend on the column.
    for (int column : {0, 3}) {
        w.on_tree_item_clicked(cat, column);
        QVERIFY(!cat->isExpanded());
        w.on_tree_item_clicked(cat, column);
        QVERIFY(cat->isExpanded());
    }
    QCOMPARE(w.navigation_history, history);
    // A click on a document opens it and records it.
    QTreeWidgetItem* doc = cat->child(1);
    w.on_tree_item_clicked(doc, 0);
    QCOMPARE(w.current_path(), path_of(w, doc->text(0)));
    QCOMPARE(w.navigation_history.size(), 2);
    QVERIFY(w.back_action->isEnabled());
    // Clicking the current document again records it again.
    w.on_tree_item_clicked(doc, 0);
    QCOMPARE(w.navigation_history.size(), 3);
    QCOMPARE(w.navigation_history[1], w.navigation_history[2]);
}

void WindowTest::category_page_shows_name_verbatim()
{
    make_help({{"A/a.html", kDoc}});
    // The ampersand would start an entity if it reached the page unescaped, and the braces could
    // be taken for a placeholder when the page is filled in. The name has to survive both.
    QDir().mkpath(help::HELP_DIR + "/R&D {x}");
    HelpWindow w;
    // A start document exists only when the listing put A first. Otherwise the constructor began
    // no load, and waiting for one would fail.
    if (!w.navigation_history.isEmpty())
        QVERIFY(wait_load(w.content_browser, [] {}));
    const int history = int(w.navigation_history.size());
    QTreeWidgetItem* lonely = nullptr;
    for (int i = 0; i < w.tree_widget->topLevelItemCount(); ++i)
        if (w.tree_widget->topLevelItem(i)->childCount() == 0)
            lonely = w.tree_widget->topLevelItem(i);
    QVERIFY(lonely);
    QVERIFY(wait_load(w.content_browser, [&] { w.on_tree_item_clicked(lonely, 0); }));
    const QString text = body_text(w.content_browser);
    QVERIFY2(text.startsWith(QString::fromUtf8("R&D {x}\n\n这是 R&D {x} 分类下的文档列表。")), qPrintable(text));
    QCOMPARE(js(w.content_browser, "document.querySelector('strong').textContent").toString(), QString("R&D {x}"));
    // Category pages are generated and have no file, so they are not recorded for back and
    // forward.
    QCOMPARE(int(w.navigation_history.size()), history);
}

void WindowTest::document_shown_with_its_folder_as_base()
{
    make_help({{"A/a.html", "<html><body><img id=i src=\"pic.png\"><a id=l href=\"b.html\">b</a></body></html>"}});
    HelpWindow w;
    QVERIFY(wait_load(w.content_browser, [] {}));
    // The slash at the end matters: against /x/A/ the link b.html becomes /x/A/b.html, but against
    // /x/A it would become /x/b.html.
    const QString base = QDir::cleanPath(QDir::current().absoluteFilePath(help::HELP_DIR + "/A")) + "/";
    // The href property of the element gives the resolved, percent-encoded address and not the
    // text written in the page, so the expected one is fully encoded too.
    QCOMPARE(js(w.content_browser, "document.getElementById('l').href").toString(),
             QUrl::fromLocalFile(base + "b.html").toString(QUrl::FullyEncoded));
    QVERIFY(w.tree_widget->currentItem());
    QCOMPARE(w.tree_widget->currentItem()->text(0), QString("a"));
}

void WindowTest::unreadable_document_shows_error_page_data()
{
    QTest::addColumn<bool>("entry_point");
    QTest::newRow("load_html_file") << false;
    QTest::newRow("entry point with title") << true;
}

void WindowTest::unreadable_document_shows_error_page()
{
    QFETCH(bool, entry_point);
    make_help({{"A/a.html", kDoc}, {"A/b.html", kDoc}});
    HelpWindow w;
    QVERIFY(wait_load(w.content_browser, [] {}));
    // Remembered because a failed plain load must leave the selection where the constructor put
    // it.
    QTreeWidgetItem* before = w.tree_widget->currentItem();
    QVERIFY(wait_load(w.content_browser, [&] {
        // The braces in the path check that the error page shows it unchanged, as with the
        // category name above.
        if (entry_point)
            w.load_html_file_and_select_tree("missing/{x}.html", "b");
        else
            w.load_html_file("missing/{x}.html");
    }));
    const QString text = body_text(w.content_browser);
    QVERIFY2(text.startsWith(QString::fromUtf8("加载文档失败\n\n无法加载文档: missing/{x}.html\n\n错误信息:\n文件读取失败")),
             qPrintable(text));
    // The failed path is not recorded; the one entry is the start document.
    QCOMPARE(w.navigation_history.size(), 1);
    // The entry point selects the item of the given title even though the file could not be read.
    // load_html_file has no title to go by and leaves the old item selected.
    QCOMPARE(w.tree_widget->currentItem()->text(0), entry_point ? QString("b") : before->text(0));
    QVERIFY(log_messages("WARNING").contains(QString::fromUtf8("文件不存在: missing/{x}.html")));
}

void WindowTest::oversized_document_shows_error_page()
{
    // Chinese text grows threefold as a data URL: 750 kB is past the web view's 2 MB limit.
    QByteArray big = "<html><body>";
    // Each character is three bytes in UTF-8, and each byte becomes three characters such as %E5
    // in the URL: 250000 times 9 is 2,250,000.
    for (int i = 0; i < 250000; ++i)
        big += "\xE5\xB8\xAE";
    make_help({{"A/a.html", kDoc}, {"A/big.html", big + "</body></html>"}});
    HelpWindow w;
    // The start document must be finished first, or its end could be taken for that of the big
    // page.
    QVERIFY(wait_load(w.content_browser, [] {}));
    QVERIFY(wait_load(w.content_browser, [&] { w.load_html_file(help::HELP_DIR + "/A/big.html"); }));
    QVERIFY(body_text(w.content_browser).contains(QString::fromUtf8("网页视图无法显示")));
    // A generated page that is refused, and whose fallback is refused too, reaches the caller.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, w.display_html_content(QString::fromUtf8(big)));
}

void WindowTest::select_by_title_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("selected");
    // The longer title also contains this text and may come first in the tree, so the exact match
    // has to be looked for among all items before a loose one is accepted.
    QTest::newRow("exact beats earlier loose") << "3.2 manhole" << true << "3.2 manhole";
    QTest::newRow("letter case") << "3.1 MAIN" << true << "3.1 main";
    QTest::newRow("part of a title") << "HOLE EX" << true << "3.2 manhole extra";
    // The loose match works in both directions: here the title lies within the text that was asked
    // for.
    QTest::newRow("contains a title") << "see 3.1 main here" << true << "3.1 main";
    // Every title contains the empty text, so the first item is taken.
    QTest::newRow("empty picks first") << "" << true << "3.1 main";
    // None of the three titles contains the letter c, so a match could only come from the category
    // item, which must not count.
    QTest::newRow("category name never") << "C" << false << "";
    QTest::newRow("nothing") << "zzz" << false << "";
}

void WindowTest::select_by_title()
{
    QFETCH(QString, title);
    QFETCH(bool, found);
    QFETCH(QString, selected);
    // The title is the file name without its ending and with a blank after the leading number:
    // 3.1main.html becomes 3.1 main.
    make_help({{"C/3.1main.html", kDoc}, {"C/3.2manhole extra.html", kDoc}, {"C/3.2manhole.html", kDoc}});
    HelpWindow w;
    // The constructor has already selected an item. Clearing it makes a search that finds nothing
    // distinguishable from one that does.
    w.tree_widget->setCurrentItem(nullptr);
    QCOMPARE(w.select_tree_item_by_title(title), found);
    if (found)
        QCOMPARE(w.tree_widget->currentItem()->text(0), selected);
    else
        QVERIFY(!w.tree_widget->currentItem());
}

void WindowTest::entry_point_relative_and_absolute_paths()
{
    make_help({{"A/a.html", kDoc}, {"A/b.html", kDoc}});
    HelpWindow w;
    const QString rel = help::HELP_DIR + "/A/b.html";
    QCOMPARE(*w.get_title_by_file_path(rel), QString("b"));
    const QString abs = QFileInfo(rel).absoluteFilePath();
    // Paths are compared as they are written, so the absolute form of a known file has no title.
    QVERIFY(!w.get_title_by_file_path(abs));
    QTreeWidgetItem* before = w.tree_widget->currentItem();
    w.load_html_file_and_select_tree(abs);
    QCOMPARE(w.tree_widget->currentItem(), before);
    // The absolute path is opened and recorded as it was given. Without a title for it the
    // selection stays on the old item, while the relative form just below moves it.
    QCOMPARE(w.navigation_history.last(), abs);
    w.load_html_file_and_select_tree(rel);
    QCOMPARE(w.tree_widget->currentItem()->text(0), QString("b"));
}

void WindowTest::history_steps()
{
    make_help({{"A/a.html", kDoc}, {"A/b.html", kDoc}, {"A/c.html", kDoc}});
    HelpWindow w;
    const QString a = path_of(w, "a"), b = path_of(w, "b"), c = path_of(w, "c");
    w.load_html_file(a);
    // Which document the constructor opened depends on the listing, so the history is set by hand
    // to a known start: a alone, at index 0.
    w.navigation_history = {a};
    w.current_history_index = 0;
    // Back at the first entry does nothing.
    w.go_back();
    QCOMPARE(w.current_history_index, 0);
    w.load_html_file(b);
    w.load_html_file(c);
    // Each load adds one entry and moves the index to it. From here the index goes 2, 1, 0 with
    // two steps back and to 1 with one forward.
    QCOMPARE(w.navigation_history, QStringList({a, b, c}));
    QVERIFY(w.back_action->isEnabled() && !w.forward_action->isEnabled());
    // Triggering a disabled action emits nothing, so the index stays at 2.
    w.forward_action->trigger(); // disabled: nothing
    QCOMPARE(w.current_history_index, 2);
    w.go_back();
    QCOMPARE(w.current_history_index, 1);
    QCOMPARE(w.current_path(), b);
    QCOMPARE(w.tree_widget->currentItem()->text(0), QString("b"));
    QVERIFY(w.back_action->isEnabled() && w.forward_action->isEnabled());
    w.go_back();
    QVERIFY(!w.back_action->isEnabled() && w.forward_action->isEnabled());
    w.go_forward();
    QCOMPARE(w.current_path(), b);
    // Stepping moves the index and opens the file without adding an entry, so the history keeps
    // its three.
    QCOMPARE(w.navigation_history.size(), 3);
    // A generated page leaves the history alone.
    w.show_category_info("X");
    QCOMPARE(w.current_history_index, 1);
    QVERIFY(w.back_action->isEnabled() && w.forward_action->isEnabled());
}

void WindowTest::history_drops_forward_part()
{
    make_help({{"A/a.html", kDoc}, {"A/b.html", kDoc}, {"A/c.html", kDoc}, {"A/d.html", kDoc}});
    HelpWindow w;
    const QString a = path_of(w, "a"), b = path_of(w, "b"), c = path_of(w, "c"), d = path_of(w, "d");
    w.navigation_history = {a};
    w.current_history_index = 0;
    w.load_html_file(b);
    w.load_html_file(c);
    // Two steps back from index 2 lead to a at index 0. Loading d there cuts off b and c and then
    // adds d, which leaves a and d with the index at 1 and nothing to go forward to.
    w.go_back();
    w.go_back();
    w.load_html_file(d);
    QCOMPARE(w.navigation_history, QStringList({a, d}));
    QCOMPARE(w.current_history_index, 1);
    QVERIFY(w.back_action->isEnabled() && !w.forward_action->isEnabled());
}

void WindowTest::history_onto_deleted_file()
{
    make_help({{"A/a.html", kDoc}, {"A/b.html", kDoc}});
    HelpWindow w;
    const QString a = path_of(w, "a"), b = path_of(w, "b");
    w.navigation_history = {a};
    w.current_history_index = 0;
    w.load_html_file(b);
    // The file goes away after it was recorded, so the history holds a path that can no longer be
    // read.
    QVERIFY(QFile::remove(a));
    // The load of b has to end first, so that the next wait is for the error page.
    QVERIFY(wait_load(w.content_browser, [] {}));
    QVERIFY(wait_load(w.content_browser, [&] { w.go_back(); }));
    QVERIFY(body_text(w.content_browser).startsWith(QString::fromUtf8("加载文档失败")));
    // The index moves back although the file cannot be shown, and the buttons follow it, so
    // forward still leads to b. The tree keeps b selected because nothing else was opened.
    QCOMPARE(w.current_history_index, 0);
    QVERIFY(!w.back_action->isEnabled() && w.forward_action->isEnabled());
    QCOMPARE(w.tree_widget->currentItem()->text(0), QString("b"));
    w.go_forward();
    QCOMPARE(w.current_path(), b);
}

void WindowTest::scrolling()
{
    QByteArray body = "<html><body style='margin:0'>";
    // Sixty paragraphs of 100 pixels stand on either side of the heading, far more than the
    // window's height. The heading is therefore out of view at first, can be scrolled to the top,
    // and is not at the end of the page.
    for (int i = 0; i < 60; ++i)
        body += "<p style='height:100px'>p</p>";
    // The id is given twice on purpose: getElementById returns the first one, and that is where
    // the scroll must go.
    body += "<h2 id=\"_6\">six</h2><h2 id=\"_6\">dup</h2>";
    for (int i = 0; i < 60; ++i)
        body += "<p style='height:100px'>q</p>";
    body += "</body></html>";
    make_help({{"A/a.html", body}});
    HelpWindow w;
    w.show();
    QVERIFY(wait_load(w.content_browser, [] {}));
    auto scroll_y = [&] { return js(w.content_browser, "window.scrollY").toDouble(); };
    // Smooth scrolling may take a while: wait until the page has left `start` and then stopped.
    auto settle = [&](double start) {
        // The position is read every 20 ms, up to 400 times, which is 8 seconds or more. With
        // start 0 and the readings 0, 0, 300, 600, 600, 600, 600, still goes 1, 2, 0, 0, 1, 2, 3
        // and the last reading returns 600.
        double last = start;
        int still = 0;
        for (int i = 0; i < 400; ++i) {
            const double y = scroll_y();
            still = y == last ? still + 1 : 0;
            // Three equal readings are not enough while the page is still at start, since the
            // scroll may not have begun.
            if (y != start && still >= 3)
                return y;
            last = y;
            QTest::qWait(20);
        }
        // When time runs out the last position is returned, and the comparison at the caller fails
        // with that number in its message.
        return last;
    };
    double before = scroll_y();
    w.scroll_to_anchor("_6");
    const double anchor_y = settle(before);
    const double target = js(w.content_browser, "document.getElementById('_6').offsetTop").toDouble();
    // One pixel is allowed because the view may round the scroll position.
    QVERIFY2(qAbs(anchor_y - target) <= 1, qPrintable(QString("%1 vs %2").arg(anchor_y).arg(target)));
    // An id that no element has, or one trying to leave its string, goes to the end; a second
    // scroll on the same page works.
    w.scroll_to_anchor("x'); document.body.id='hacked'; ('");
    // The page now starts from the heading, so that is the position it has to leave.
    const double end_y = settle(anchor_y);
    const double max_y = js(w.content_browser, "document.documentElement.scrollHeight - window.innerHeight").toDouble();
    QVERIFY2(qAbs(end_y - max_y) <= 1, qPrintable(QString("%1 vs %2").arg(end_y).arg(max_y)));
    // The id carried a quote and a statement that sets the body's id. An empty id shows that the
    // text was handled as a plain value and not run.
    QCOMPARE(js(w.content_browser, "document.body.id").toString(), QString());
    // Back at the top, so that settle(0) below has a position to see the page leave.
    js(w.content_browser, "window.scrollTo(0, 0); window.scrollY");
    w.scroll_to_bottom();
    QVERIFY(qAbs(settle(0) - max_y) <= 1);
    QVERIFY(log_messages("ERROR").isEmpty());
}

void WindowTest::screenshot()
{
    QDir res(QString(TESMORAK_SOURCE_DIR) + "/resources/Tesmorak HELP/HELPContent");
    // The real help pages, copied in.
    for (const QString& cat : res.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QString& f : QDir(res.filePath(cat)).entryList(QDir::Files)) {
            // The category folder has to exist before the copy, because QFile::copy does not make
            // folders.
            QDir().mkpath(help::HELP_DIR + "/" + cat);
            QFile::copy(res.filePath(cat + "/" + f), help::HELP_DIR + "/" + cat + "/" + f);
        }
    QFile::copy(res.filePath("help.css"), help::HELP_DIR + "/help.css");
    QVERIFY(QFile::link(QString(TESMORAK_SOURCE_DIR) + "/resources/fonts", "fonts"));
    HelpWindow w;
    w.show();
    QVERIFY(wait_load(w.content_browser, [] {}));
    // The end of the load does not mean that the page has been painted, so the picture waits a
    // little longer.
    QTest::qWait(500);
    // Without HELP_SCREENSHOT no picture is saved, but the real pages are still loaded and
    // searched.
    const QString out = qEnvironmentVariable("HELP_SCREENSHOT");
    if (!out.isEmpty())
        QVERIFY(w.grab().save(out));
    QVERIFY(wait_load(w.content_browser, [&] { w.search_box->setText(QString::fromUtf8("塔板")); w.search_button->trigger(); }));
    QTest::qWait(500);
    // The second picture gets a name beside the first: help.png leads to help-search.png.
    if (!out.isEmpty())
        QVERIFY(w.grab().save(QString(out).replace(".png", "-search.png")));
    // One item for each of the six category folders; counted after the search, which must leave
    // the tree as it is.
    QCOMPARE(w.tree_widget->topLevelItemCount(), 6);
}

HELP_TEST_MAIN(WindowTest)
#include "test_window.moc"
