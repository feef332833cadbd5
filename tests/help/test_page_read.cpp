// The page read is the page checked: a page of the help folder swapped for a link to a file
// elsewhere while it is opened or searched shows nothing of that file; links that never end and
// linked folders are named in the help log for what they are.

#include <QTreeWidget>
#include <QtTest>
#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support_help.h"

using namespace helptest;
using help::HelpWindow;

class PageReadTest : public QObject {
    Q_OBJECT
private slots:
    void init() { wd_ = std::make_unique<WorkDir>(); }

    void folder_exchanged_before_the_open_data();
    void folder_exchanged_before_the_open();
    void links_below_the_help_folder_data();
    void links_below_the_help_folder();
    void page_swapped_while_read_data();
    void page_swapped_while_read();
    void file_of_a_page_swapped_while_loaded_data();
    void file_of_a_page_swapped_while_loaded();
    void links_without_end_named_data();
    void links_without_end_named();
    void linked_folders_named_data();
    void linked_folders_named();
    void pages_past_the_limit_data();
    void pages_past_the_limit();
    void pages_around_the_view_limit_data();
    void pages_around_the_view_limit();
    void pictures_past_their_limit_data();
    void pictures_past_their_limit();

private:
    std::unique_ptr<WorkDir> wd_;
};

namespace {

// Turns `page` into a link to `outside` and back into the page of `original`, each time by
// rename(), so that the name always stands for one or the other, until it is stopped.
class Swapper {
public:
    Swapper(const QString& page, const QString& original, const QString& outside)
        : page_(QFile::encodeName(page)), real_(QFile::encodeName(original)),
          outside_(QFile::encodeName(QFileInfo(outside).absoluteFilePath())),
          folder_(QFile::encodeName(QFileInfo(page).path()))
    {
        thread_ = std::thread([this] { run(); });
    }
    ~Swapper()
    {
        stop_ = true;
        thread_.join();
    }
    int swaps() const { return swaps_; }

private:
    void run()
    {
        const QByteArray link = folder_ + "/.swap-link";
        const QByteArray copy = folder_ + "/.swap-page";
        while (!stop_) {
            ::unlink(link.constData());
            if (::symlink(outside_.constData(), link.constData()) == 0)
                ::rename(link.constData(), page_.constData());
            ::unlink(copy.constData());
            if (::link(real_.constData(), copy.constData()) == 0)
                ::rename(copy.constData(), page_.constData());
            ++swaps_;
        }
    }

    QByteArray page_, real_, outside_, folder_;
    std::atomic<bool> stop_{false};
    std::atomic<int> swaps_{0};
    std::thread thread_;
};

} // namespace

namespace {

// The roads the reader takes below the help folder: the system's own walk, and its own walk one
// name at a time where openat2 is missing or forbidden.
const std::vector<std::pair<const char*, int>> kRoads = {{"openat2", 0}, {"no openat2", ENOSYS}, {"openat2 forbidden", EPERM}};

} // namespace

void PageReadTest::folder_exchanged_before_the_open_data()
{
    // What the folder of links holds in place of the category's page: a link to the page outside
    // by its absolute path, or by a relative one that climbs out from where the folder comes to
    // lie, in place of the category.
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("error");
    for (const auto& [road, error] : kRoads) {
        QTest::addRow("absolute links, %s", road) << "%/outside/secret.html" << error;
        QTest::addRow("relative links, %s", road) << "../../../outside/secret.html" << error;
    }
}

void PageReadTest::folder_exchanged_before_the_open()
{
    QFETCH(QString, link);
    QFETCH(int, error);
    make_help({{"A/a.html", page("<p>first page</p>")}, {"R/r1.html", page("<p>inside words</p>")}});
    write_file("outside/secret.html", page("<p>root:x:0:0 rootpw</p>"));
    QVERIFY(QDir().mkpath("links"));
    QVERIFY(QFile::link(QString(link).replace("%", QDir::currentPath()), "links/r1.html"));
    const QString folder = help::HELP_DIR + "/R";
    const QString path = folder + "/r1.html";
    // The category trades places with the folder of links once the path has been judged to lie
    // inside, just before the page is opened.
    int exchanges = 0;
    StepHook hook([&](help::detail::Step at, const QString& p) {
        if (at == help::detail::Step::FileToOpen && p == path && exchanges == 0)
            exchanges += ::renameat2(AT_FDCWD, QFile::encodeName(folder).constData(), AT_FDCWD, "links", RENAME_EXCHANGE) == 0;
    });
    OpenWatch watch;
    QVERIFY(watch.watch("outside"));
    const help::detail::FileRead read =
        with_openat2_failing(error, [&] { return help::detail::read_file(path, &help::HELP_DIR, help::kPageLimit); });
    QCOMPARE(exchanges, 1);
    QVERIFY(QFileInfo(path).isSymLink());
    QCOMPARE(int(read.result), int(help::detail::FileRead::Result::Outside));
    QVERIFY(read.bytes.isEmpty());
    // Not even opened: a pipe or a device there would not have been touched either.
    QCOMPARE(watch.opened(), QStringList());
    // Back in its place, the page reads as it is.
    QVERIFY(::renameat2(AT_FDCWD, QFile::encodeName(folder).constData(), AT_FDCWD, "links", RENAME_EXCHANGE) == 0);
    const help::detail::FileRead again =
        with_openat2_failing(error, [&] { return help::detail::read_file(path, &help::HELP_DIR, help::kPageLimit); });
    QCOMPARE(int(again.result), int(help::detail::FileRead::Result::Read));
    QVERIFY(again.bytes.contains("inside words"));
}

void PageReadTest::links_below_the_help_folder_data()
{
    // Links as "link|what it says", the link below the help folder ("~"); "%" in what it says
    // stands for the working folder's absolute path, "~" for the help folder's. The help folder
    // holds A/a.html, B/b.html, B/sub/c.html and the pipe B/pipe.html; outside it lie
    // outside/secret.html, the folder outside/sub and the pipe outside/pipe. The path read, and
    // the words it gives: empty where it is refused as lying outside the help folder, "pipe"
    // where what it opens is no file to read.
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("words");
    QTest::addColumn<int>("error");
    struct Case {
        const char* name;
        QStringList links;
        QString path;
        QString words;
    };
    const std::vector<Case> cases = {
        // Links that stay inside.
        {"relative, same folder", {"~/A/l.html|a.html"}, "~/A/l.html", "page a"},
        {"relative, to a sibling category", {"~/A/l.html|../B/b.html"}, "~/A/l.html", "page b"},
        {"chained", {"~/A/l.html|m.html", "~/A/m.html|../B/n.html", "~/B/n.html|sub/c.html"}, "~/A/l.html", "page c"},
        {"absolute, inside", {"~/A/l.html|~/B/b.html"}, "~/A/l.html", "page b"},
        {"through a linked folder inside", {"~/A/to_b|../B"}, "~/A/to_b/sub/c.html", "page c"},
        {"up from a linked folder inside", {"~/A/to_sub|../B/sub"}, "~/A/to_sub/../b.html", "page b"},
        {"to a pipe inside", {"~/A/l.html|../B/pipe.html"}, "~/A/l.html", "pipe"},
        // Links and paths that lead out.
        {"absolute, outside", {"~/A/l.html|%/outside/secret.html"}, "~/A/l.html", ""},
        {"climbing out", {"~/A/l.html|../../../outside/secret.html"}, "~/A/l.html", ""},
        {"climbing out and back in", {"~/A/l.html|../../../Tesmorak HELP/HELPContent/A/a.html"}, "~/A/l.html", ""},
        {"through a link to a folder outside", {"~/A/ext|%/outside"}, "~/A/ext/secret.html", ""},
        {"through a relative link to a folder outside", {"~/A/ext|../../../outside"}, "~/A/ext/secret.html", ""},
        {"up out of a folder linked outside", {"~/A/deep|%/outside/sub"}, "~/A/deep/../secret.html", ""},
        {"to a pipe outside", {"~/A/l.html|%/outside/pipe"}, "~/A/l.html", ""},
        {"path climbing out", {}, "~/A/../../../outside/secret.html", ""},
    };
    for (const auto& [road, error] : kRoads)
        for (const Case& c : cases)
            QTest::addRow("%s, %s", c.name, road) << c.links << c.path << c.words << error;
}

void PageReadTest::links_below_the_help_folder()
{
    QFETCH(QStringList, links);
    QFETCH(QString, path);
    QFETCH(QString, words);
    QFETCH(int, error);
    make_help({{"A/a.html", page("<p>page a</p>")}, {"B/b.html", page("<p>page b</p>")}, {"B/sub/c.html", page("<p>page c</p>")}});
    write_file("outside/secret.html", page("<p>root:x:0:0 rootpw</p>"));
    QVERIFY(QDir().mkpath("outside/sub"));
    QVERIFY(::mkfifo("outside/pipe", 0600) == 0);
    QVERIFY(::mkfifo(QFile::encodeName(help::HELP_DIR + "/B/pipe.html").constData(), 0600) == 0);
    const QString help_folder = QDir::current().absoluteFilePath(help::HELP_DIR);
    for (const QString& l : links) {
        const QString text = l.section('|', 1).replace("%", QDir::currentPath()).replace("~", help_folder);
        QVERIFY(QFile::link(text, l.section('|', 0, 0).replace("~", help::HELP_DIR)));
    }
    path.replace("~", help::HELP_DIR);
    OpenWatch watch;
    QVERIFY(watch.watch("outside"));
    QVERIFY(watch.watch("outside/sub"));
    // The reader, and the catalogue that lists a page only where the reader would open it.
    struct Seen {
        help::detail::FileRead read;
        help::DocStructure docs;
    };
    const Seen seen = with_openat2_failing(error, [&] {
        return Seen{help::detail::read_file(path, &help::HELP_DIR, help::kPageLimit), HelpWindow::scan_help_directory()};
    });
    using Result = help::detail::FileRead::Result;
    if (words.isEmpty()) {
        QCOMPARE(int(seen.read.result), int(Result::Outside));
    } else if (words == "pipe") {
        QCOMPARE(int(seen.read.result), int(Result::NotAFile));
    } else {
        QCOMPARE(int(seen.read.result), int(Result::Read));
        QVERIFY2(seen.read.bytes.contains(words.toUtf8()), seen.read.bytes.constData());
    }
    QCOMPARE(watch.opened(), QStringList());
    if (path.endsWith("/A/l.html")) {
        bool listed = false;
        for (const auto& [category, documents] : seen.docs)
            for (const help::HelpDocument& d : documents)
                listed = listed || d.path == path;
        QCOMPARE(listed, !words.isEmpty());
    }
}

void PageReadTest::page_swapped_while_read_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<int>("rounds");
    QTest::newRow("search") << "search" << 200;
    // Each showing waits for the web view: fewer rounds, each a whole load.
    QTest::newRow("view") << "view" << 40;
}

void PageReadTest::page_swapped_while_read()
{
    QFETCH(QString, road);
    QFETCH(int, rounds);
    make_help({{"A/a.html", page("<p>first page</p>")}, {"A/p.html", page("<p>page words inside</p>")}});
    write_file(help::HELP_DIR + "/A/.original", page("<p>page words inside</p>"));
    write_file("outside/secret.html", page("<p>page words root:x:0:0 rootpw</p>"));
    HelpWindow w;
    w.show();
    QVERIFY(wait_load(w.content_browser, [] {}));
    const QString path = path_of(w, "p");
    QCOMPARE(path, help::HELP_DIR + "/A/p.html");

    int inside = 0;
    Swapper swapper(path, help::HELP_DIR + "/A/.original", "outside/secret.html");
    for (int i = 0; i < rounds; ++i) {
        QString seen;
        if (road == "search") {
            w._content_cache.clear();
            for (const help::SearchResult& r : w.search_html_content("page words"))
                seen += r.context;
        } else {
            QVERIFY(wait_load(w.content_browser, [&] { w.load_html_file_and_select_tree(path); }));
            seen = body_text(w.content_browser);
        }
        QVERIFY2(!seen.contains("rootpw"), qPrintable(QString("round %1: %2").arg(i).arg(seen)));
        inside += seen.contains("inside") ? 1 : 0;
    }
    QVERIFY(swapper.swaps() > 0);
    // The page itself was read while it was there: the wall kept out the link, not the page.
    QVERIFY(inside > 0);
    for (const QString& m : log_messages("WARNING").filter(path))
        QVERIFY2(m == QString::fromUtf8("拒绝读取帮助目录以外的文件: ") + path ||
                     m == QString::fromUtf8("文件不存在: ") + path,
                 qPrintable(m));
}

void PageReadTest::file_of_a_page_swapped_while_loaded_data()
{
    // A file the page loads, as it is inside and as the link swapped in for it leads outside,
    // and the script that tells which one the page got: 1 inside, 2 outside, 0 neither.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("inside");
    QTest::addColumn<QByteArray>("outside");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("which");
    QTest::newRow("picture")
        << "pic.png"
        << QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==")
        << QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEElEQVR4nGP4z8AARAwQCgAf7gP9i18U1AAAAABJRU5ErkJggg==")
        << "<img id=p src=\"pic.png\"><p>words</p>" << "document.getElementById('p').naturalWidth";
    QTest::newRow("style sheet")
        << "look.css" << QByteArray("p { color: rgb(0, 0, 1); }") << QByteArray("p { color: rgb(0, 0, 2); }")
        << "<link rel=stylesheet href=\"look.css\"><p id=p>words</p>"
        << "({'rgb(0, 0, 1)': 1, 'rgb(0, 0, 2)': 2})[getComputedStyle(document.getElementById('p')).color] || 0";
}

void PageReadTest::file_of_a_page_swapped_while_loaded()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, inside);
    QFETCH(QByteArray, outside);
    QFETCH(QString, page);
    QFETCH(QString, which);
    make_help({{"A/a.html", helptest::page(page.toUtf8().constData())}, {"A/" + name, inside}});
    write_file(help::HELP_DIR + "/A/.original", inside);
    write_file("outside/" + name, outside);
    HelpWindow w;
    w.show();
    QVERIFY(wait_load(w.content_browser, [] {}));
    QCOMPARE(js(w.content_browser, which).toInt(), 1);

    int got_inside = 0;
    Swapper swapper(help::HELP_DIR + "/A/" + name, help::HELP_DIR + "/A/.original", "outside/" + name);
    for (int i = 0; i < 40; ++i) {
        // Each showing is a new document, which asks for the file anew.
        QVERIFY(wait_load(w.content_browser, [&] { w.load_html_file(path_of(w, "a")); }));
        const int got = js(w.content_browser, which).toInt();
        QVERIFY2(got != 2, qPrintable(QString("round %1").arg(i)));
        got_inside += got == 1 ? 1 : 0;
    }
    QVERIFY(got_inside > 0);
}

void PageReadTest::links_without_end_named_data()
{
    // Links as "link|target" below the folder A of the help folder; the page judged is A/p.html.
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<bool>("readable");
    QTest::newRow("link to itself") << QStringList{"p.html|p.html"} << false;
    QTest::newRow("two links that lead to each other") << QStringList{"p.html|q.html", "q.html|p.html"} << false;
    // A chain of n links from p.html to the page a.html.
    auto chain = [](int n) {
        QStringList out;
        for (int i = 0; i < n; ++i)
            out << (i == 0 ? QString("p.html") : QString("l%1.html").arg(i)) + "|" +
                       (i == n - 1 ? QString("a.html") : QString("l%1.html").arg(i + 1));
        return out;
    };
    // The system follows 40 links and no more.
    QTest::newRow("chain of 41 links") << chain(41) << false;
    QTest::newRow("chain of 40 links") << chain(40) << true;
}

void PageReadTest::links_without_end_named()
{
    QFETCH(QStringList, links);
    QFETCH(bool, readable);
    make_help({{"A/a.html", page("<p>first page</p>")}});
    const QString folder = help::HELP_DIR + "/A/";
    for (const QString& l : links)
        QVERIFY(QFile::link(l.section('|', 1), folder + l.section('|', 0, 0)));
    const QString path = folder + "p.html";
    HelpWindow w;
    // The contents list a page that opens, and name one that cannot as what it is, not as a
    // file outside the help folder.
    const QString listed = QString::fromUtf8("跳过无法打开的文件: ") + path + QString::fromUtf8(": 路径中的符号链接过多");
    bool in_tree = false;
    for (const auto& [title, file] : w.doc_paths)
        in_tree = in_tree || file == path;
    QCOMPARE(in_tree, readable);
    QCOMPARE(log_messages("WARNING").contains(listed), !readable);
    QVERIFY2(log_messages("WARNING").filter(QString::fromUtf8("以外")).isEmpty(), qPrintable(read_log()));
    w.show();
    QVERIFY(wait_load(w.content_browser, [] {}));
    QVERIFY(wait_load(w.content_browser, [&] { w.load_html_file_and_select_tree(path); }));
    const QString shown = body_text(w.content_browser);
    if (readable) {
        QCOMPARE(shown, QString("first page"));
        return;
    }
    QVERIFY2(shown.contains(QString::fromUtf8("文件读取失败")), qPrintable(shown));
    const QString named = QString::fromUtf8("读取文件时发生未知错误 ") + path + QString::fromUtf8(": 路径中的符号链接过多");
    QVERIFY2(log_messages("ERROR").contains(named), qPrintable(read_log()));
    QVERIFY(log_messages("WARNING").filter(QString::fromUtf8("文件不存在")).isEmpty());
}

void PageReadTest::linked_folders_named_data()
{
    // A folder link below the help folder ("~") and its target, relative to the working folder.
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("named");
    QTest::newRow("chapter folder linked outside") << "~/2 Out" << "outside" << true;
    QTest::newRow("category folder linked outside") << "~/1 A/Sub" << "outside" << true;
    QTest::newRow("folder linked outside through a chain") << "~/1 A/Sub" << "~/1 A/hop" << true;
    // Not entered either, as every linked folder, but nothing outside is named.
    QTest::newRow("folder linked inside") << "~/1 A/Again" << "~/1 A" << false;
}

void PageReadTest::linked_folders_named()
{
    QFETCH(QString, link);
    QFETCH(QString, target);
    QFETCH(bool, named);
    make_help({{"1 A/a.html", page("<p>first page</p>")}});
    write_file("outside/secret.html", page("<p>rootpw</p>"));
    auto expand = [](QString p) { return p.replace("~", help::HELP_DIR); };
    QVERIFY(QFile::link(QFileInfo("outside").absoluteFilePath(), expand("~/1 A/hop")));
    QVERIFY(QFile::link(QFileInfo(expand(target)).absoluteFilePath(), expand(link)));

    HelpWindow w;
    QCOMPARE(w.doc_paths, help::OrderedMap({{"a", help::HELP_DIR + "/1 A/a.html"}}));
    const QStringList lines = log_messages("WARNING").filter(QString::fromUtf8("跳过帮助目录以外的文件夹: "));
    QStringList expected;
    if (named)
        expected << QString::fromUtf8("跳过帮助目录以外的文件夹: ") + expand(link);
    // The hop itself leads out as well.
    expected << QString::fromUtf8("跳过帮助目录以外的文件夹: ") + expand("~/1 A/hop");
    std::sort(expected.begin(), expected.end());
    QStringList got = lines;
    std::sort(got.begin(), got.end());
    QCOMPARE(got, expected);
}

void PageReadTest::pages_past_the_limit_data()
{
    // The road the page is read on, and how it passes the limit: a sparse file four times the
    // limit, or a small page that grows to that once its size has been judged.
    QTest::addColumn<QString>("road");
    QTest::addColumn<bool>("grows");
    QTest::newRow("sparse page opened") << "view" << false;
    QTest::newRow("page growing while opened") << "view" << true;
    QTest::newRow("sparse page searched") << "search" << false;
    QTest::newRow("page growing while searched") << "search" << true;
}

void PageReadTest::pages_past_the_limit()
{
    QFETCH(QString, road);
    QFETCH(bool, grows);
    const qint64 limit = help::kPageLimit;
    make_help({{"A/a.html", page("<p>first page findme</p>")}, {"A/big.html", page("<p>findme in big</p>")}});
    const QString big = help::HELP_DIR + "/A/big.html";
    if (!grows)
        QVERIFY(QFile(big).resize(4 * limit));
    StepHook hook([&](help::detail::Step at, const QString& path) {
        if (at == help::detail::Step::SizeJudged && path == big && QFileInfo(big).size() < limit)
            QFile(big).resize(4 * limit);
    });
    HelpWindow w;
    w.show();
    QVERIFY(wait_load(w.content_browser, [] {}));
    const QStringList history = w.navigation_history;
    const QString current = w.current_path();
    qint64 taken = 0;
    // The road itself, from the call to the page handed to the view.
    auto measured = [&](auto call) {
        const qint64 before = bytes_read_by_this_thread();
        call();
        taken = bytes_read_by_this_thread() - before;
    };
    const QString limit_text = QString::number(limit);
    if (road == "view") {
        QVERIFY(wait_load(w.content_browser, [&] { measured([&] { w.load_html_file_and_select_tree(big); }); }));
        const QString shown = body_text(w.content_browser);
        const QString why = grows ? QString::fromUtf8("页面内容过大 (超过 %1 字节)，网页视图无法显示").arg(limit)
                                  : QString::fromUtf8("页面内容过大 (%1 字节)，网页视图无法显示").arg(4 * limit);
        QVERIFY2(shown.contains(QString::fromUtf8("加载文档失败")) && shown.contains(why), qPrintable(shown));
        QCOMPARE(w.navigation_history, history);
        QCOMPARE(w.current_path(), current);
    } else {
        QVERIFY(wait_load(w.content_browser, [&] { measured([&] { w.search_content("findme"); }); }));
        const QString shown = body_text(w.content_browser);
        // The page that was read is found; the one that was not is named as passed over.
        QVERIFY2(shown.contains(QString::fromUtf8("返回了 1 个结果")), qPrintable(shown));
        QVERIFY2(shown.contains(QString::fromUtf8("有 1 个页面过大 (编码后超过网页视图的上限 %1 字节)，未能搜索: big").arg(limit)),
                 qPrintable(shown));
        QCOMPARE(w.skipped_large_pages, QStringList{"big"});
        QVERIFY(!w._get_cached_content(big));
    }
    // Nothing of it read past the limit and one byte (the rest is the page the view got, and
    // the count's own file).
    QVERIFY2(taken <= (grows ? limit + 1 : 0) + 64 * 1024, qPrintable(QString("%1 bytes read").arg(taken)));
    QCOMPARE(log_messages("ERROR").filter(QString::fromUtf8("文件过大，未读取: ") + big).size(), 1);
    // Still answering: the next search goes through at once.
    QVERIFY(wait_load(w.content_browser, [&] { w.search_content("first page"); }));
}

void PageReadTest::pages_around_the_view_limit_data()
{
    // A page filled with letters (one character each of the data URL the view is handed),
    // blanks (three) or Chinese characters (nine), as long as puts that data URL `past`
    // characters past the limit; -1 for a page of letters whose file is as large as a page may
    // be. Whether the view shows it, on the road it is read on.
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("filler");
    QTest::addColumn<int>("past");
    QTest::addColumn<bool>("shown");
    for (const char* road : {"view", "search"}) {
        QTest::addRow("letters, at the limit, %s", road) << road << "a" << 0 << true;
        QTest::addRow("letters, one past the limit, %s", road) << road << "a" << 1 << false;
        QTest::addRow("blanks, at the limit, %s", road) << road << " " << 0 << true;
        QTest::addRow("blanks, one past the limit, %s", road) << road << " " << 1 << false;
        QTest::addRow("chinese, at the limit, %s", road) << road << QString::fromUtf8("塔") << 0 << true;
        QTest::addRow("chinese, one past the limit, %s", road) << road << QString::fromUtf8("塔") << 1 << false;
        QTest::addRow("file as large as a page may be, %s", road) << road << "a" << -1 << false;
    }
}

void PageReadTest::pages_around_the_view_limit()
{
    QFETCH(QString, road);
    QFETCH(QString, filler);
    QFETCH(int, past);
    QFETCH(bool, shown);
    const qint64 limit = help::kPageLimit;
    // Measured as the web engine measures what setHtml hands it, not by the window's own count.
    auto url_length = [](const QByteArray& text) {
        return qint64(text.toPercentEncoding().size()) + qint64(qstrlen("data:text/html;charset=UTF-8,"));
    };
    const QByteArray head = "<html><body><p>findme ";
    const QByteArray tail = "</p></body></html>";
    QByteArray text;
    if (past < 0) {
        text = head + QByteArray(limit - head.size() - tail.size(), 'a') + tail;
        QCOMPARE(qint64(text.size()), limit);
    } else {
        const qint64 room = limit + past - url_length(head + tail);
        const QByteArray unit = filler.toUtf8();
        const qint64 each = url_length(unit) - url_length({});
        text = head + unit.repeated(qsizetype(room / each)) + QByteArray(room % each, 'a') + tail;
        QCOMPARE(url_length(text), limit + past);
    }
    const qint64 needed = url_length(text);
    make_help({{"A/a.html", page("<p>first page findme</p>")}, {"A/big.html", text}});
    const QString big = help::HELP_DIR + "/A/big.html";
    HelpWindow w;
    w.show();
    QVERIFY(wait_load(w.content_browser, [] {}));
    const QStringList history = w.navigation_history;
    const QString refusal = QString::fromUtf8("页面过大，网页视图无法显示: ") + big +
                            QString::fromUtf8(" (编码后 %1 字节，超过页面上限 %2 字节)").arg(needed).arg(limit);
    if (road == "view") {
        QVERIFY(wait_load(w.content_browser, [&] { w.load_html_file_and_select_tree(big); }));
        const QString seen = body_text(w.content_browser);
        if (shown) {
            QVERIFY2(seen.startsWith("findme"), qPrintable(seen.left(200)));
            QCOMPARE(w.current_path(), big);
            QCOMPARE(w.navigation_history, history + QStringList{big});
        } else {
            const QString why = QString::fromUtf8("页面内容过大 (编码后 %1 字节，超过 %2 字节)，网页视图无法显示").arg(needed).arg(limit);
            QVERIFY2(seen.contains(QString::fromUtf8("加载文档失败")) && seen.contains(why), qPrintable(seen.left(400)));
            QCOMPARE(w.navigation_history, history);
        }
    } else {
        QVERIFY(wait_load(w.content_browser, [&] { w.search_content("findme"); }));
        const QString seen = body_text(w.content_browser);
        // The search lists what the view shows, and names what it passed over.
        QVERIFY2(seen.contains(QString::fromUtf8("返回了 %1 个结果").arg(shown ? 2 : 1)), qPrintable(seen.left(400)));
        const QString note = QString::fromUtf8("有 1 个页面过大 (编码后超过网页视图的上限 %1 字节)，未能搜索: big").arg(limit);
        QCOMPARE(seen.contains(note), !shown);
        QCOMPARE(w.skipped_large_pages, shown ? QStringList() : QStringList{"big"});
    }
    // Every refusal has its line.
    QCOMPARE(log_messages("ERROR"), shown ? QStringList() : QStringList{refusal});
}

void PageReadTest::pictures_past_their_limit_data()
{
    QTest::addColumn<bool>("grows");
    QTest::newRow("sparse picture") << false;
    QTest::newRow("picture growing while served") << true;
}

void PageReadTest::pictures_past_their_limit()
{
    // A picture may be larger than a page, within a bound of its own.
    QFETCH(bool, grows);
    const qint64 limit = help::detail::kServedFileLimit;
    const QByteArray png = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
    make_help({{"A/a.html", page("<img id=p src=\"big.png\"><img id=q src=\"small.png\"><p>words</p>")},
               {"A/small.png", png}, {"A/big.png", png}});
    const QString big = QFileInfo(help::HELP_DIR + "/A/big.png").absoluteFilePath();
    auto reset = [&] { QVERIFY(QFile(big).resize(grows ? png.size() : 4 * limit)); };
    reset();
    StepHook hook([&](help::detail::Step at, const QString& path) {
        if (at == help::detail::Step::SizeJudged && path == big && QFileInfo(big).size() < limit)
            QFile(big).resize(4 * limit);
    });
    HelpWindow w;
    w.show();
    QVERIFY(wait_load(w.content_browser, [] {}));
    const QString refused = QString::fromUtf8("拒绝帮助页面加载过大的文件: ") + big + " (" +
                            (grows ? QString::fromUtf8("读取时已超过") : QString::fromUtf8("%1 字节，超过").arg(4 * limit)) +
                            QString::fromUtf8("上限 %1 字节)").arg(limit);
    QTRY_COMPARE_WITH_TIMEOUT(log_messages("WARNING").count(refused), 1, 30000);
    // Once more, counted: each showing asks for the picture anew.
    reset();
    const qint64 before = bytes_read_by_this_thread();
    QVERIFY(wait_load(w.content_browser, [&] { w.load_html_file(path_of(w, "a")); }));
    QTRY_COMPARE_WITH_TIMEOUT(log_messages("WARNING").count(refused), 2, 30000);
    const qint64 taken = bytes_read_by_this_thread() - before;
    QVERIFY2(taken <= (grows ? limit + 1 : 0) + 1024 * 1024, qPrintable(QString("%1 bytes read").arg(taken)));
    QTRY_COMPARE_WITH_TIMEOUT(js(w.content_browser, "document.getElementById('q').naturalWidth").toInt(), 1, 30000);
    QCOMPARE(js(w.content_browser, "document.getElementById('p').naturalWidth").toInt(), 0);
}

HELP_TEST_MAIN(PageReadTest)
#include "test_page_read.moc"
