// The manual as the built tree carries it: every page in the contents, every link and picture
// there, the pages chained in name order, and the search finding what a user would type.

#include <QCollator>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTextDocument>
#include <QUrl>
#include <QtTest>
#include <algorithm>

#include "support_help.h"

using namespace helptest;
using help::HelpWindow;

namespace {

// The help folder of the working-directory tree, where the build puts pages and pictures.
QString built_help()
{
    return QStringLiteral(TESMORAK_RUN_DIR "/Tesmorak HELP/HELPContent");
}

QString read_text(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// The pages of the manual, relative to the help folder ("3板式塔工艺条件图/3.1主要尺寸.html"),
// in name order with numbers by value: category first, then file.
QStringList manual_pages()
{
    QStringList pages;
    QDirIterator it(built_help(), {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        pages << QDir(built_help()).relativeFilePath(it.next());
    QCollator natural;
    natural.setNumericMode(true);
    std::sort(pages.begin(), pages.end(), [&](const QString& a, const QString& b) {
        const QString ca = a.section('/', 0, 0), cb = b.section('/', 0, 0);
        return ca != cb ? natural.compare(ca, cb) < 0 : natural.compare(a, b) < 0;
    });
    return pages;
}

QStringList captures(const QString& text, const QString& pattern, int group = 1)
{
    QStringList out;
    auto it = QRegularExpression(pattern).globalMatch(text);
    while (it.hasNext())
        out << it.next().captured(group);
    return out;
}

// A path of the window's (below the default help folder) relative to the help folder.
QString in_help(const QString& path)
{
    const QDir here = QDir::current();
    return QDir(here.absoluteFilePath(help::HELP_DIR)).relativeFilePath(here.absoluteFilePath(path));
}

// The page a relative link of `page` leads to, relative to the help folder, or empty when it
// leaves the folder.
QString target_of(const QString& page, const QString& link_path)
{
    if (link_path.isEmpty())
        return page;
    const QString decoded = QUrl::fromPercentEncoding(link_path.toUtf8());
    const QString joined = QDir::cleanPath(QFileInfo(page).path() + '/' + decoded);
    return joined.startsWith(QLatin1String("../")) ? QString() : joined;
}

// The neighbour link of a page ("上一页" or "下一页"), resolved; empty when the page has none.
QString neighbour(const QString& page, const QString& text, const char* which)
{
    const QStringList hrefs =
        captures(text, QString::fromUtf8(which) + QStringLiteral("：<a href=\"([^\"]*)\""));
    return hrefs.isEmpty() ? QString() : target_of(page, hrefs.first());
}

} // namespace

class ManualTest : public QObject {
    Q_OBJECT
private slots:
    void init();

    void every_page_is_in_the_contents();
    void help_buttons_find_their_pages_data();
    void help_buttons_find_their_pages();
    void links_and_pictures_resolve_data();
    void links_and_pictures_resolve();
    void pages_read_as_text_data() { links_and_pictures_resolve_data(); }
    void pages_read_as_text();
    void pages_chain_in_name_order();
    void one_title_per_page();
    void search_finds_what_users_type_data();
    void search_finds_what_users_type();

private:
    std::unique_ptr<WorkDir> wd_;
};

void ManualTest::init()
{
    // The window reads the built manual through the default help folder and logs here.
    wd_ = std::make_unique<WorkDir>();
    QVERIFY(QFile::link(QStringLiteral(TESMORAK_RUN_DIR "/Tesmorak HELP"), wd_->path("Tesmorak HELP")));
}

void ManualTest::every_page_is_in_the_contents()
{
    const QStringList pages = manual_pages();
    QVERIFY2(pages.size() >= 18, qPrintable(QString::number(pages.size())));
    HelpWindow w;
    QSet<QString> listed;
    for (const auto& [title, path] : w.doc_paths)
        listed << in_help(path);
    // One tree entry per page: no page hidden, no two pages under one title.
    QCOMPARE(int(w.doc_paths.size()), pages.size());
    for (const QString& page : pages)
        QVERIFY2(listed.contains(page), qPrintable(page));
}

void ManualTest::help_buttons_find_their_pages_data()
{
    // The tabs' help buttons look pages up by title (exactly, or the first title holding a
    // section number) and then scroll to an anchor.
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<QStringList>("anchors");
    QTest::newRow("stage-by-stage tab") << QString::fromUtf8("5逐板计算理论板") << true << QStringList();
    QTest::newRow("graphical tab") << QString::fromUtf8("6图解求理论板") << true << QStringList();
    QTest::newRow("manhole help") << QString("3.2") << false << QStringList{"_4"};
    QTest::newRow("tray help labels") << QString("4.2") << false << QStringList{"_6", "_7"};
}

void ManualTest::help_buttons_find_their_pages()
{
    QFETCH(QString, title);
    QFETCH(bool, exact);
    QFETCH(QStringList, anchors);
    HelpWindow w;
    QString path;
    for (const auto& [t, p] : w.doc_paths)
        if (exact ? t == title : t.contains(title)) {
            path = p;
            break;
        }
    QVERIFY2(!path.isEmpty(), qPrintable(title));
    if (!exact)
        QVERIFY2(QFileInfo(path).fileName().startsWith(title), qPrintable(path));
    const QStringList ids = captures(read_text(path), QStringLiteral("\\bid=\"([^\"]*)\""));
    for (const QString& anchor : anchors)
        QVERIFY2(ids.contains(anchor), qPrintable(path + " #" + anchor));
}

void ManualTest::links_and_pictures_resolve_data()
{
    QTest::addColumn<QString>("page");
    for (const QString& page : manual_pages())
        QTest::newRow(qPrintable(page)) << page;
}

void ManualTest::links_and_pictures_resolve()
{
    QFETCH(QString, page);
    const QDir root(built_help());
    const QString text = read_text(root.filePath(page));
    QVERIFY(!text.isEmpty());
    // Plain static pages: the browser runs nothing of the manual's own.
    QVERIFY2(!text.contains(QLatin1String("<script"), Qt::CaseInsensitive), qPrintable(page));
    QVERIFY2(!QRegularExpression(QStringLiteral("\\son\\w+\\s*="), QRegularExpression::CaseInsensitiveOption)
                  .match(text)
                  .hasMatch(),
             qPrintable(page));

    for (const QString& href : captures(text, QStringLiteral("\\bhref=\"([^\"]*)\""))) {
        QVERIFY2(QUrl(href).scheme().isEmpty(), qPrintable(page + ": " + href)); // relative file links only
        const QString file = target_of(page, href.section('#', 0, 0));
        const QString anchor = href.section('#', 1);
        QVERIFY2(!file.isEmpty() && root.exists(file), qPrintable(page + ": " + href));
        if (!anchor.isEmpty()) {
            const QStringList ids = captures(read_text(root.filePath(file)), QStringLiteral("\\bid=\"([^\"]*)\""));
            QVERIFY2(ids.contains(QUrl::fromPercentEncoding(anchor.toUtf8())), qPrintable(page + ": " + href));
        }
    }
    for (const QString& src : captures(text, QStringLiteral("<img\\b[^>]*\\bsrc=\"([^\"]*)\""))) {
        const QString file = target_of(page, src);
        QVERIFY2(!file.isEmpty() && root.exists(file), qPrintable(page + ": " + src));
        QVERIFY2(!QImage(root.filePath(file)).isNull(), qPrintable(page + ": " + src + " is no picture"));
    }
}

void ManualTest::pages_read_as_text()
{
    QFETCH(QString, page);
    QTextDocument doc;
    doc.setHtml(read_text(QDir(built_help()).filePath(page)));
    const QString text = doc.toPlainText();
    // A broken edit or a doubled escape shows markup to the reader: "lt;" left of "&lt;", "<li>"
    // as text.
    const QRegularExpressionMatch leftover =
        QRegularExpression(QStringLiteral("(lt|gt|amp|quot|nbsp);|</?[a-z]+[ >/]")).match(text);
    QVERIFY2(!leftover.hasMatch(),
             qPrintable(page + ": " + text.mid(std::max<qsizetype>(0, leftover.capturedStart() - 30), 60)));
}

void ManualTest::pages_chain_in_name_order()
{
    // Following "下一页" from the first page visits every page once, in the order the contents
    // list them by name; "上一页" leads back the same way.
    const QStringList pages = manual_pages();
    QVERIFY(!pages.isEmpty());
    const QDir root(built_help());
    for (int i = 0; i < pages.size(); ++i) {
        const QString text = read_text(root.filePath(pages[i]));
        QCOMPARE(neighbour(pages[i], text, "下一页"), i + 1 < pages.size() ? pages[i + 1] : QString());
        QCOMPARE(neighbour(pages[i], text, "上一页"), i > 0 ? pages[i - 1] : QString());
    }
}

void ManualTest::one_title_per_page()
{
    // The contents tree names a page by its file name ("3.1 主要尺寸", a chapter of one page
    // "5逐板计算理论板"), and so do the search's result entries; the page's heading, its title
    // element and the 上一页/下一页 links of its neighbours call it exactly the same.
    auto plain = [](QString html) {
        QTextDocument doc;
        doc.setHtml(html);
        return doc.toPlainText().simplified();
    };
    HelpWindow w;
    QMap<QString, QString> tree; // page relative to the help folder -> its tree title
    for (const auto& [title, path] : w.doc_paths)
        tree[in_help(path)] = title;
    const QDir root(built_help());
    int named = 0;
    for (const QString& page : manual_pages()) {
        const QString text = read_text(root.filePath(page));
        const QString title = plain(tree.value(page));
        QVERIFY2(!title.isEmpty(), qPrintable(page));
        QCOMPARE(plain(captures(text, QStringLiteral("<h1[^>]*>(.*?)</h1>")).value(0)), title);
        QCOMPARE(plain(captures(text, QStringLiteral("<title>(.*?)</title>")).value(0)), title);
        // Every neighbour link of every page that leads here.
        for (const QString& other : manual_pages()) {
            const QString other_text = read_text(root.filePath(other));
            auto it = QRegularExpression(QStringLiteral("(上一页|下一页)：<a href=\"([^\"]*)\">(.*?)</a>")).globalMatch(other_text);
            while (it.hasNext()) {
                const QRegularExpressionMatch m = it.next();
                if (target_of(other, m.captured(2)) != page)
                    continue;
                QVERIFY2(plain(m.captured(3)) == title, qPrintable(other + ": " + m.captured(3) + " for " + tree.value(page)));
                ++named;
            }
        }
    }
    QVERIFY(named >= 2 * (manual_pages().size() - 1));
}

void ManualTest::search_finds_what_users_type_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("page"); // one page that must be among the hits
    QTest::newRow("diameter") << QString::fromUtf8("塔径") << QString::fromUtf8("3板式塔工艺条件图/3.1主要尺寸.html");
    QTest::newRow("open-area ratio") << QString::fromUtf8("开孔率") << QString::fromUtf8("4板式塔塔板布置图/4.3孔的排列与孔数.html");
    QTest::newRow("reflux ratio") << QString::fromUtf8("回流比") << QString::fromUtf8("5逐板计算理论板/5逐板计算理论板.html");
    QTest::newRow("feed plate") << QString::fromUtf8("进料板") << QString::fromUtf8("3板式塔工艺条件图/3.2人孔与手孔设置.html");
    QTest::newRow("import") << QString::fromUtf8("导入") << QString::fromUtf8("6图解求理论板/6图解求理论板.html");
}

void ManualTest::search_finds_what_users_type()
{
    QFETCH(QString, word);
    QFETCH(QString, page);
    HelpWindow w;
    QStringList hits;
    for (const help::SearchResult& r : w.search_html_content(word))
        hits << in_help(r.path);
    QVERIFY2(hits.contains(page), qPrintable(hits.join(", ")));
}

HELP_TEST_MAIN(ManualTest)
#include "test_manual.moc"
