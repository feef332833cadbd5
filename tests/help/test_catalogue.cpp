// The catalogue of the help folder, document titles, file reading, page templates and the help log.

#include <QtTest>
#include <cstdio>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/logging.h"
#include "support_help.h"

using namespace helptest;
using help::HelpWindow;

// Checks how the help folder is turned into a catalogue and how single pages, templates and the
// log behave, by calling the help functions on small files made on the spot. QtTest runs init
// before every test and again before every data row, so each starts with an empty working
// directory and its own log. Most tests then follow one path: write files, call one function, and
// compare both its result and the exact messages in the help log. Paths are relative to that
// directory, which makes the expected messages predictable. Tests of races use StepHook to change
// the disk in the middle of a call.
class CatalogueTest : public QObject {
    Q_OBJECT
private slots:
    // The new directory is made and entered before the assignment deletes the old one, so the
    // process never stands in a removed folder. Logging is set up after that, because the log is
    // read back by a path relative to the current directory.
    void init() { wd_ = std::make_unique<WorkDir>(); help::setup_logging(); }

    void titles_data();
    void titles();
    void scan_layout();
    void name_order_data();
    void name_order();
    void scan_sorts_by_section_number();
    void scan_single_page_rule_data();
    void scan_single_page_rule();
    void scan_missing_folder_logs_error();
    void scan_without_subfolders_or_on_a_file();
    void scan_default_folder_paths();
    void names_that_are_no_utf8_named_data();
    void names_that_are_no_utf8_named();
    void folder_exchanged_while_walked_data();
    void folder_exchanged_while_walked();

    void read_file_data();
    void read_file();
    void read_missing_file_logs_warning();
    void read_bad_encoding_logs_error();
    void read_folder_logs_unknown_error();
    void read_within_the_page_limit_data();
    void read_within_the_page_limit();

    void fill_template_rules();
    void escape_html_all_five();
    void base_template_layout();
    void style_blocks();
    void log_setup_replaces_outputs();

private:
    // Owns the current test's directory; replacing it removes the previous one with its files.
    std::unique_ptr<WorkDir> wd_;
};

// The rule behind the rows: a stem that starts with a digit and holds a dot somewhere gets one
// blank after its leading run of digits and dots, provided something follows the run. "1.2.3xx"
// has the run "1.2.3" and becomes "1.2.3 xx".
void CatalogueTest::titles_data()
{
    QTest::addColumn<QString>("stem");
    QTest::addColumn<QString>("title");
    QTest::newRow("section") << "3.2xx" << "3.2 xx";
    QTest::newRow("deep") << "1.2.3xx" << "1.2.3 xx";
    // The blank is put in without looking at what follows, so a stem that has one already ends up
    // with two.
    QTest::newRow("blank already") << "3.2 xx" << "3.2  xx";
    QTest::newRow("double dot") << "3..xx" << "3.. xx";
    // The dot need not be part of the leading run: the run is just "3", and the dot further on is
    // enough.
    QTest::newRow("dot later") << "3xx.yy" << "3 xx.yy";
    QTest::newRow("run is all") << "3.2" << "3.2";
    QTest::newRow("trailing dot") << "3.2." << "3.2.";
    QTest::newRow("no dot") << "12xx" << "12xx";
    QTest::newRow("chinese") << QString::fromUtf8("5逐板计算理论板") << QString::fromUtf8("5逐板计算理论板");
    QTest::newRow("letter first") << "x3.2" << "x3.2";
    QTest::newRow("dot first") << ".5xx" << ".5xx";
    // Digits are judged by Unicode, so full-width ones count. The dot is not: in the next row the
    // full-width stop leaves the stem as it was.
    QTest::newRow("full-width digits") << QString::fromUtf8("３.２xx") << QString::fromUtf8("３.２ xx");
    QTest::newRow("full-width stop") << QString::fromUtf8("３．２xx") << QString::fromUtf8("３．２xx");
    QTest::newRow("superscript") << QString::fromUtf8("².1xx") << QString::fromUtf8("².1 xx");
    QTest::newRow("empty") << "" << "";
}

void CatalogueTest::titles()
{
    QFETCH(QString, stem);
    QFETCH(QString, title);
    QCOMPARE(HelpWindow::_format_document_title(stem), title);
}

// Writes each category as "category:title,title" and keeps the order of the scan, so a comparison
// without sorting checks the order too. A category without documents ends in a bare colon.
static QStringList flatten(const help::DocStructure& docs)
{
    QStringList out;
    for (const auto& [cat, list] : docs) {
        QStringList titles;
        for (const auto& d : list)
            titles << d.title;
        out << cat + ":" + titles.join(',');
    }
    return out;
}

void CatalogueTest::scan_layout()
{
    const QString root = "h";
    write_file(root + "/top.html", "x");                 // directly in the folder: never read
    write_file(root + "/A/a1.html", "x");
    write_file(root + "/A/B/b1.html", "x");               // nesting gives side-by-side categories
    // Only the exact lower-case ending .html makes a page; this file and the next two must leave
    // no trace in the result.
    write_file(root + "/A/notes.htm", "x");
    write_file(root + "/A/x.HTML", "x");
    write_file(root + "/A/x.html.bak", "x");
    QDir().mkpath(root + "/A/dir.html");                  // a folder is no page
    write_file(root + "/Equations/e.html", "x");          // contributes nothing
    write_file(root + "/Equations/Sub/s.html", "x");      // but its sub-folders do
    write_file(root + "/equations/q.html", "x");          // other case: ordinary
    // A folder without pages is still a category, with an empty list.
    QDir().mkpath(root + "/Empty");
    // Nothing stands before the suffix here, and the title is then the whole file name rather than
    // an empty string.
    write_file(root + "/Dots/.html", "x");
    const QStringList got = flatten(HelpWindow::scan_help_directory(root));
    // Listing order is the platform's; compare as sets of categories with their documents.
    QStringList sorted = got;
    // Sorts by character code, so upper-case names come first and "equations" last.
    sorted.sort();
    QCOMPARE(sorted, QStringList({"A:a1", "B:b1", "Dots:.html", "Empty:", "Sub:s", "dir.html:", "equations:q"}));
    // Whatever the listing order, a folder comes before the categories found inside it.
    QVERIFY(got.indexOf("A:a1") < got.indexOf("B:b1"));
    QVERIFY(got.indexOf("A:a1") < got.indexOf("dir.html:"));
}

void CatalogueTest::name_order_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("chapters by value") << "9 图解" << "10 附录";
    QTest::newRow("sections") << "4.1 塔板" << "4.2 溢流区";
    // Runs of digits compare as numbers: 9 is less than 10, though as text "10" would come before
    // "9".
    QTest::newRow("section 10 after 9") << "3.9 吊柱" << "3.10 总高";
    QTest::newRow("chapter before its sections") << "4" << "4.1";
    QTest::newRow("leading zeros") << "02 b" << "10 a";
    // When the numbers are equal the remaining text decides, and a text that is the beginning of
    // the other goes first.
    QTest::newRow("text after equal numbers") << "3.2 人孔" << "3.2 人孔补充";
    QTest::newRow("digits before letters") << "1 x" << "a";
    QTest::newRow("full-width digits by value") << QString::fromUtf8("９") << QString::fromUtf8("１０");
    // Twenty digits exceed the largest unsigned 64-bit value, 18446744073709551615, so the order
    // must not depend on converting a run to a machine integer.
    QTest::newRow("long numbers") << "99999999999999999998" << "99999999999999999999";
    QTest::newRow("file names") << "4.2溢流区.html" << "4.10筛孔.html";
}

// Besides the order itself, checks that the reverse is false and that no name is less than itself.
// Standard sorting requires this of a comparison; without it the behaviour is undefined.
void CatalogueTest::name_order()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QVERIFY(help::natural_less(first, second));
    QVERIFY(!help::natural_less(second, first));
    QVERIFY(!help::natural_less(first, first));
}

void CatalogueTest::scan_sorts_by_section_number()
{
    // Made in shuffled order, so that no listing order can pass for the right one.
    const QStringList pages = {"6图解求理论板/6.2 b.html", "10 附录/10 附录.html", "4板式塔塔板布置图/4.2溢流区.html",
                               "1软件简介/1软件简介.html", "4板式塔塔板布置图/4.10筛孔.html", "Equations/e1.html",
                               "3板式塔工艺条件图/3.2人孔.html", "4板式塔塔板布置图/4.1塔板.html", "9 其他/9 其他.html",
                               "6图解求理论板/6.1 a.html", "2快速入门/2快速入门.html", "3板式塔工艺条件图/3.1 表单.html"};
    for (const QString& p : pages)
        write_file("h/" + p, "x");
    // Compared unsorted, so the order of categories and of the documents within them both count.
    // "3.1 表单" and the two pages of chapter 6 have a blank in their file names and therefore show
    // two.
    QCOMPARE(flatten(HelpWindow::scan_help_directory("h")),
             QStringList({"1软件简介:1软件简介", "2快速入门:2快速入门", "3板式塔工艺条件图:3.1  表单,3.2 人孔",
                          "4板式塔塔板布置图:4.1 塔板,4.2 溢流区,4.10 筛孔", "6图解求理论板:6.1  a,6.2  b",
                          "9 其他:9 其他", "10 附录:10 附录"}));
    // The start document is the first chapter's.
    make_help({{"4板式塔塔板布置图/4.2溢流区.html", page("x")}, {"1软件简介/1软件简介.html", page("x")}});
    // The window reads the default help folder, not "h", so this part needs pages of its own. They
    // are given with the later chapter first.
    HelpWindow w;
    QCOMPARE(w.current_path(), path_of(w, "1软件简介"));
}

// A page that is alone in its folder and bears the folder's name keeps that name untouched as its
// title. In all other cases the usual title rule applies, so "3.2xx" becomes "3.2 xx".
void CatalogueTest::scan_single_page_rule_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("one page named like folder") << "3.2xx" << QStringList{"3.2xx.html"} << QStringList{"3.2xx"};
    // A second page switches the exception off, even for the page that still matches the folder.
    QTest::newRow("two pages") << "3.2xx" << QStringList{"3.2xx.html", "3.3yy.html"} << QStringList{"3.2 xx", "3.3 yy"};
    QTest::newRow("other folder name") << "A" << QStringList{"3.2xx.html"} << QStringList{"3.2 xx"};
    QTest::newRow("case differs") << "intro" << QStringList{"Intro.html"} << QStringList{"Intro"};
}

void CatalogueTest::scan_single_page_rule()
{
    QFETCH(QString, folder);
    QFETCH(QStringList, files);
    QFETCH(QStringList, titles);
    for (const QString& f : files)
        write_file("h/" + folder + "/" + f, "x");
    const help::DocStructure docs = HelpWindow::scan_help_directory("h");
    // Ends the test on a mismatch, which keeps docs[0] below from reaching into an empty list.
    QCOMPARE(docs.size(), size_t(1));
    QStringList got;
    for (const auto& d : docs[0].second)
        got << d.title;
    // Document order is not the subject here, so the titles column has to be given in sorted
    // order.
    got.sort();
    QCOMPARE(got, titles);
}

// The path is logged as the caller gave it, double slash included, and a failed scan writes no
// completion line.
void CatalogueTest::scan_missing_folder_logs_error()
{
    QVERIFY(HelpWindow::scan_help_directory("no//such").empty());
    QCOMPARE(log_messages("ERROR"), QStringList{QString::fromUtf8("错误: 帮助文档目录 no//such 不存在")});
    QVERIFY(!read_log().contains(QString::fromUtf8("扫描完成")));
}

// Pages lying directly in the folder, or a plain file in place of a folder, give an empty
// catalogue but no error: each scan still reports that it finished.
void CatalogueTest::scan_without_subfolders_or_on_a_file()
{
    write_file("h/only.html", "x");
    write_file("file.txt", "x");
    QVERIFY(HelpWindow::scan_help_directory("h").empty());
    QVERIFY(HelpWindow::scan_help_directory("file.txt").empty());
    const QStringList info = log_messages("INFO");
    QCOMPARE(info.size(), 2);
    for (const QString& m : info)
        QVERIFY2(QRegularExpression(QString::fromUtf8("^扫描完成，耗时: \\d+\\.\\d\\d秒$")).match(m).hasMatch(), qPrintable(m));
}

// The stored path is the default folder's text with the category and file appended; its double
// slash is not tidied away.
void CatalogueTest::scan_default_folder_paths()
{
    make_help({{"B/a.html", "x"}, {"Intro/i.html", "x"}});
    write_file("elsewhere/Intro/j.html", "x");
    const help::DocStructure docs = HelpWindow::scan_help_directory();
    QCOMPARE(docs.size(), size_t(2));
    for (const auto& [cat, list] : docs)
        if (cat == "B")
            QCOMPARE(list.at(0).path, QString::fromUtf8("Tesmorak HELP//HELPContent/B/a.html"));
}

void CatalogueTest::names_that_are_no_utf8_named_data()
{
    // A file or folder below h/ named with bytes that are no UTF-8, as written by a program in a
    // legacy code page; the categories listed, and the name as the log line writes it.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("categories");
    QTest::addColumn<QString>("named");
    QTest::newRow("page") << QByteArray("A/\xB0\xEF.html") << QStringList{"A:a"} << "h/A/\\xB0\\xEF.html";
    // Only the byte that cannot be decoded is written as an escape. The three valid bytes before
    // it appear as the character they encode.
    QTest::newRow("page with a valid part") << QByteArray("A/4.1\xE5\xA1\x94\xFF.html") << QStringList{"A:a"}
                                            << QString::fromUtf8("h/A/4.1塔\\xFF.html");
    // The literal is split because a hex escape takes in every hex digit after it, and "B" is one.
    // The folder is passed over whole: the log names it once and does not mention the page inside.
    QTest::newRow("category folder") << QByteArray("\xFE" "B/b.html") << QStringList{"A:a"} << "h/\\xFEB";
}

void CatalogueTest::names_that_are_no_utf8_named()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, categories);
    QFETCH(QString, named);
    write_file("h/A/a.html", "x");
    const QByteArray path = "h/" + file;
    // Made with system calls, as a QString path cannot carry these bytes unchanged. For the rows
    // inside A the folder exists already, hence EEXIST is accepted.
    QVERIFY(::mkdir(path.left(path.lastIndexOf('/')).constData(), 0755) == 0 || errno == EEXIST);
    {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    QCOMPARE(flatten(HelpWindow::scan_help_directory("h")), categories);
    // Passed over, but named: the entry is there, and the log says why it is not listed.
    QCOMPARE(log_messages("WARNING"), QStringList{QString::fromUtf8("跳过名称不是有效 UTF-8 编码的文件: ") + named});
}

void CatalogueTest::folder_exchanged_while_walked_data()
{
    // The step of the walk at which the category folder "9章节" trades places with "外链", a
    // link to a folder outside the help folder (renameat2 with RENAME_EXCHANGE).
    // The categories found, and the folders named as leading out of the help folder.
    QTest::addColumn<int>("step");
    QTest::addColumn<QStringList>("categories");
    QTest::addColumn<QStringList>("named");
    // At opening time the name leads to the link, so the category is dropped. "外链" is a real
    // folder by then, yet it does not turn up in its place.
    QTest::newRow("between its parent's listing and its opening")
        << int(help::detail::Step::FolderToOpen) << QStringList{"A:a"} << QStringList{"9章节"};
    // Listed from the folder held open: its own pages, under the name it was found by.
    QTest::newRow("between its opening and its listing")
        << int(help::detail::Step::FolderToList) << QStringList{"9章节:9.1 内页", "A:a"} << QStringList{};
}

// Runs one scan and swaps the two names from inside it, at the step the row gives, so the race
// happens at the same point on every run.
void CatalogueTest::folder_exchanged_while_walked()
{
    QFETCH(int, step);
    QFETCH(QStringList, categories);
    QFETCH(QStringList, named);
    make_help({{"A/a.html", "x"}, {"9章节/9.1内页.html", "x"}});
    write_file("outside/外部顶页.html", "x");
    const QString folder = help::HELP_DIR + "/9章节";
    const QString link = help::HELP_DIR + "/外链";
    // The target is absolute because a relative one would be resolved from the link's own folder.
    QVERIFY(QFile::link(QFileInfo("outside").absoluteFilePath(), link));
    // Counts the swaps that succeeded. The hook tests it for zero, as a second swap would put the
    // names back.
    int exchanges = 0;
    StepHook hook([&](help::detail::Step at, const QString& path) {
        if (int(at) == step && path == folder && exchanges == 0)
            exchanges += ::renameat2(AT_FDCWD, QFile::encodeName(folder).constData(), AT_FDCWD,
                                     QFile::encodeName(link).constData(), RENAME_EXCHANGE) == 0;
    });
    const help::DocStructure docs = HelpWindow::scan_help_directory();
    // Without this check a hook that never fired, or a rename the file system refused, would leave
    // an ordinary scan being tested.
    QCOMPARE(exchanges, 1);
    QVERIFY(QFileInfo(folder).isSymLink());
    // What was listed is the folder that was found: nothing of the folder outside is listed or
    // named, whichever name leads to it by now.
    QCOMPARE(flatten(docs), categories);
    QVERIFY2(!read_log().contains(QString::fromUtf8("外部顶页")), qPrintable(read_log()));
    // A folder found as a link when it is to be opened is named as one that leads out.
    QStringList expected;
    for (const QString& n : named)
        expected << QString::fromUtf8("跳过帮助目录以外的文件夹: ") + help::HELP_DIR + "/" + n;
    // Narrowed to this one kind of warning; for a row without names the list must be empty.
    QCOMPARE(log_messages("WARNING").filter(QString::fromUtf8("跳过帮助目录以外的文件夹")), expected);
}

void CatalogueTest::read_file_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QByteArray() << QString("");
    // Both "\r\n" and a lone "\r" are read as "\n", so six characters come out of seven bytes.
    QTest::newRow("crlf and lone cr") << QByteArray("a\r\nb\rc\n") << QString("a\nb\nc\n");
    // The byte order mark is not stripped: it stays as the first character of the text.
    QTest::newRow("bom kept") << QByteArray("\xEF\xBB\xBFx") << QString(QChar(0xFEFF)) + "x";
    QTest::newRow("chinese") << QByteArray("\xE5\xB8\xAE\xE5\x8A\xA9") << QString::fromUtf8("帮助");
}

void CatalogueTest::read_file()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    write_file("f.html", bytes);
    const std::optional<QString> got = HelpWindow::_read_file_content("f.html");
    // An empty file gives an empty text, not an empty optional; the latter is kept for failures
    // and must not be dereferenced.
    QVERIFY(got.has_value());
    QCOMPARE(*got, text);
    QVERIFY(log_messages().isEmpty());
    // Not held open: it can be removed at once.
    QVERIFY(QFile::remove("f.html"));
}

void CatalogueTest::read_missing_file_logs_warning()
{
    QVERIFY(!HelpWindow::_read_file_content("gone.html").has_value());
    QCOMPARE(log_messages("WARNING"), QStringList{QString::fromUtf8("文件不存在: gone.html")});
}

void CatalogueTest::read_bad_encoding_logs_error()
{
    // GBK text, and a UTF-8 file broken only in its last byte.
    write_file("gbk.html", QByteArray("\xB0\xEF\xD6\xFA"));
    // The last two bytes begin a three-byte character that never ends. The fault shows only once
    // the data is over, and the whole page is refused, not just its tail.
    write_file("tail.html", QByteArray("<p>\xE5\xB8\xAE</p>\xE5\xB8"));
    QVERIFY(!HelpWindow::_read_file_content("gbk.html").has_value());
    QVERIFY(!HelpWindow::_read_file_content("tail.html").has_value());
    QCOMPARE(log_messages("ERROR"),
             QStringList({QString::fromUtf8("文件编码错误: gbk.html"), QString::fromUtf8("文件编码错误: tail.html")}));
}

// A folder does exist, so this is neither the missing-file warning nor an encoding error. Only the
// start of the message is compared, since the cause follows it.
void CatalogueTest::read_folder_logs_unknown_error()
{
    QDir().mkpath("adir");
    QVERIFY(!HelpWindow::_read_file_content("adir").has_value());
    const QStringList errors = log_messages("ERROR");
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors[0].startsWith(QString::fromUtf8("读取文件时发生未知错误 adir: ")));
}

void CatalogueTest::read_within_the_page_limit_data()
{
    // A page's size, and the size it grows to once its size has been judged (0: it stays);
    // whether it is read, and the most bytes its read may take.
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("grown");
    QTest::addColumn<bool>("read");
    QTest::addColumn<qint64>("most_read");
    const qint64 limit = help::kPageLimit;
    // The limit itself is still allowed. One byte more may be asked for, which is how a read can
    // tell a full page from one that has outgrown the limit.
    QTest::newRow("exactly the limit") << limit << qint64(0) << true << limit + 1;
    QTest::newRow("one byte past the limit") << limit + 1 << qint64(0) << false << qint64(0);
    QTest::newRow("sparse, four times the limit") << 4 * limit << qint64(0) << false << qint64(0);
    // Passes the size check at 100 bytes and then grows. The read must stop by the limit plus one
    // byte instead of following the file to its new end.
    QTest::newRow("grows past the limit while read") << qint64(100) << 4 * limit << false << limit + 1;
    QTest::newRow("grows within the limit while read") << qint64(100) << qint64(300) << true << qint64(301);
}

void CatalogueTest::read_within_the_page_limit()
{
    QFETCH(qint64, size);
    QFETCH(qint64, grown);
    QFETCH(bool, read);
    QFETCH(qint64, most_read);
    {
        QFile f("f.html");
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Written where it may be read, a hole where it is refused unread.
        if (read)
            QVERIFY(f.write(QByteArray(size, 'a')) == size);
        else
            QVERIFY(f.resize(size));
    }
    // Grows the file after its size was accepted and before it is read. The added bytes are zeros,
    // each one character in UTF-8, so the text length below can be compared with the size in
    // bytes.
    StepHook hook([&](help::detail::Step at, const QString& path) {
        if (at == help::detail::Step::SizeJudged && path == "f.html" && grown > 0)
            QFile("f.html").resize(grown);
    });
    // The kernel keeps this count for each thread, so it covers the page only because the call
    // reads on the thread that asks.
    const qint64 before = bytes_read_by_this_thread();
    const std::optional<QString> text = HelpWindow::_read_file_content("f.html");
    // The read itself, and the few hundred bytes of the count's own file.
    const qint64 taken = bytes_read_by_this_thread() - before;
    QVERIFY2(taken <= most_read + 1024, qPrintable(QString("%1 bytes read").arg(taken)));
    QCOMPARE(text.has_value(), read);
    if (read) {
        QCOMPARE(text->size(), qsizetype(grown > 0 ? grown : size));
        QVERIFY(log_messages().isEmpty());
        return;
    }
    // The two refusals differ: one made from the size states size and limit, while one made during
    // the read states only the limit that was passed.
    const QString cause = grown > 0 ? QString::fromUtf8("读取时已超过页面上限 %1 字节").arg(help::kPageLimit)
                                    : QString::fromUtf8("%1 字节，超过页面上限 %2 字节").arg(size).arg(help::kPageLimit);
    // Taken without a level filter, so this must be the only line in the log.
    QCOMPARE(log_messages(), QStringList{QString::fromUtf8("文件过大，未读取: f.html (") + cause + ")"});
}

void CatalogueTest::fill_template_rules()
{
    // Doubled braces become single ones, and a value put in is not searched again. Here the value
    // "{b}" stays as it is; a second pass would look for a name b that was not supplied.
    QCOMPARE(help::fill_template("{a}-{{b}}-{a}", {{"a", "{b}"}}), QString("{b}-{b}-{b}"));
    // Values are not escaped for HTML either; text that needs it has to go through escape_html
    // first.
    QCOMPARE(help::fill_template(help::CATEGORY_INFO_TEMPLATE, {{"category_name", "A&{x}"}}).count("A&{x}"), 2);
    // A name without a value throws instead of leaving its placeholder in the page.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, help::fill_template("{missing}", {}));
}

void CatalogueTest::escape_html_all_five()
{
    // The ampersand must not be replaced after the others, or the "&lt;" just made would turn into
    // "&amp;lt;".
    QCOMPARE(help::escape_html("<a href=\"x\">'&'</a>"),
             QString("&lt;a href=&quot;x&quot;&gt;&#x27;&amp;&#x27;&lt;/a&gt;"));
}

void CatalogueTest::base_template_layout()
{
    // No font files here: the fallback family comes first.
    const QString page = help::fill_template(help::get_html_base_template(), {{"extra_head", "<!--H-->"}, {"content", "<p>C</p>"}});
    QVERIFY(page.startsWith("\n<html>\n<head>\n    <link rel=\"stylesheet\" href=\"../styles.css\">\n"
                            "    <script src=\"qrc:///qtwebchannel/qwebchannel.js\"></script>\n"));
    QVERIFY(page.contains("        body {\n            font-family: \"Source Han Sans SC\", \"Microsoft YaHei\", sans-serif;\n"
                          "            font-size: 12pt;\n        }\n"));
    QVERIFY(page.endsWith("    <!--H-->\n</head>\n<body>\n    <p>C</p>\n</body>\n</html>\n"));
}

void CatalogueTest::style_blocks()
{
    const QString css = help::get_search_results_css();
    QVERIFY(css.startsWith("\n<style>\n    .search-result {\n        margin: 20px 0;\n"));
    QCOMPARE(css.count("font-family: \"Source Han Sans SC\""), 2);
    QVERIFY(css.endsWith("    .search-highlight {\n        background-color: #ffff00;\n        font-weight: bold;\n    }\n</style>\n"));
    const QString err = help::get_display_error_css();
    QVERIFY(err.startsWith("\n<style>\n    body { \n        font-family: "));
    QVERIFY(err.contains("    .error { \n        color: red;\n"));
    // The blocks are complete CSS with single braces. As fill_template leaves inserted values
    // alone, doubled ones would reach the page unchanged.
    QVERIFY(!css.contains("{{") && !err.contains("{{"));
}

// Counting the call in init, logging is set up three times here. Outputs that piled up would show
// as a higher count and as "once" written repeatedly.
void CatalogueTest::log_setup_replaces_outputs()
{
    help::setup_logging();
    help::setup_logging();
    QCOMPARE(core::get_logger("help_system").output_count(), 2);
    help::logger().info("once");
    help::logger().debug("hidden");
    QCOMPARE(log_messages(), QStringList{"once"});
    // The pattern is anchored at both ends of the whole text, so it also proves that the log holds
    // this single line.
    QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d,\\d{3} - help_system - INFO - once\n$")
                .match(read_log()).hasMatch());
    // Nothing reaches the process-wide log.
    QVERIFY(!QFile::exists("Log/tsmain.log"));
}

// A full QApplication is needed because one test builds a HelpWindow. The moc include has to
// follow the class, which is defined in this source file and not in a header.
HELP_TEST_MAIN(CatalogueTest)
#include "test_catalogue.moc"
