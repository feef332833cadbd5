#include <QtTest>

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>

#include <iconv.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <memory>
#include <new>
#include <string_view>
#include <thread>
#include <vector>

#include "core/spreadsheet.h"

namespace {

// Writes the same small sheet as .xlsx (openpyxl) and .xls (xlwt): a header row, numbers, a
// text, gaps; a second sheet that must not be read.
const char* kMakeSheets = R"(
import sys, openpyxl, xlwt
rows = [["x", "y", None], [0.1, 0.25, None], [None, 0.5, 7], [1, "abc", None]]
wb = openpyxl.Workbook(); ws = wb.active
for r, row in enumerate(rows):
    for c, v in enumerate(row):
        if v is not None: ws.cell(row=r + 1, column=c + 1, value=v)
wb.create_sheet("other")["A1"] = "no"
wb.save(sys.argv[1] + "/s.xlsx")
book = xlwt.Workbook(); sh = book.add_sheet("first")
for r, row in enumerate(rows):
    for c, v in enumerate(row):
        if v is not None: sh.write(r, c, v)
book.add_sheet("other").write(0, 0, "no")
book.save(sys.argv[1] + "/s.xls")
# A few cells, one of them at the far corner of the grid, and a formula without a stored result.
wb = openpyxl.Workbook(); ws = wb.active
ws["A1"] = 0.5; ws["B1"] = 5e-06; ws["C1"] = "=A1+B1"; ws["XFD1048576"] = 7
wb.save(sys.argv[1] + "/far.xlsx")
book = xlwt.Workbook(); sh = book.add_sheet("first")
sh.write(0, 0, 0.5); sh.write(0, 1, 5e-06); sh.write(65535, 255, 7)
book.save(sys.argv[1] + "/far.xls")
)";


// Reads `path` as the import does, in a child process whose address space may grow by `margin`
// bytes only; "table: A1 B1 A3 B3", "refused: reason", or what else ended the reading.
QString read_limited(const QString& path, rlim_t margin)
{
    int fds[2];
    if (pipe(fds) != 0)
        return QStringLiteral("no pipe");
    const QByteArray file = path.toLocal8Bit();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        unsigned long pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%lu", &pages) != 1)
                pages = 0;
            std::fclose(f);
        }
        const rlim_t now = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
        const rlimit limit{now + margin, now + margin};
        setrlimit(RLIMIT_AS, &limit);
        QByteArray said;
        try {
            const core::Sheet s = core::read_first_sheet(QString::fromLocal8Bit(file), {INT_MAX, 2});
            said = ("table: " + QStringList{s.at(0, 0).text(), s.at(0, 1).text(), s.at(2, 0).text(),
                                            s.at(2, 1).text()}.join(QLatin1Char(' ')))
                       .toUtf8();
        } catch (const core::SpreadsheetError& e) {
            said = QByteArray("refused: ") + e.what();
        } catch (const std::bad_alloc&) {
            said = "bad_alloc";
        } catch (const std::exception& e) {
            said = QByteArray("error: ") + e.what();
        }
        if (write(fds[1], said.constData(), size_t(said.size())) < 0)
            _exit(2);
        _exit(0);
    }
    close(fds[1]);
    QByteArray said;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) != 0;)
        if (n > 0)
            said.append(buf, n);
        else if (errno != EINTR)
            break;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("child ended with status %1").arg(status);
    return QString::fromUtf8(said);
}

} // namespace

class SpreadsheetTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void first_sheet_by_position_data();
    void first_sheet_by_position();
    void unreadable_files();
    void files_that_cannot_be_opened_data();
    void files_that_cannot_be_opened();
    void only_what_exists_in_the_window_data();
    void only_what_exists_in_the_window();
    void hostile_files_data();
    void hostile_files();
    void xls_beside_a_thread_converting_text();
    void xls_reader_that_fails_data();
    void xls_reader_that_fails();
    void shared_strings_by_relationship_data();
    void shared_strings_by_relationship();
    void damaged_xlsx_data();
    void damaged_xlsx();
    void damaged_xls_data();
    void damaged_xls();
    void local_header_disagrees_data();
    void local_header_disagrees();
    void stored_results_data();
    void stored_results();

private:
    QTemporaryDir dir;
    QTemporaryDir hostile;
    bool hostile_made = false;
    QTemporaryDir damaged;
    bool damaged_made = false;
    bool make_damaged();
    QTemporaryDir crafted;
    bool crafted_made = false;
    bool made(QTemporaryDir& dir, bool& done, const char* script, int timeout_ms);
};

void SpreadsheetTest::initTestCase()
{
    QVERIFY(dir.isValid());
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kMakeSheets), dir.path()});
    QVERIFY(p.waitForFinished(60000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TEST_FIXTURES_DIR "/make_strings.py"), dir.path()});
    QVERIFY(p.waitForFinished(60000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
}

void SpreadsheetTest::first_sheet_by_position_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("xlsx") << "s.xlsx";
    QTest::newRow("xls") << "s.xls";
}

void SpreadsheetTest::first_sheet_by_position()
{
    QFETCH(QString, name);
    const core::Sheet sheet = core::read_first_sheet(dir.filePath(name));
    QCOMPARE(sheet.rows(), 4);
    QCOMPARE(sheet.columns, 3);
    QCOMPARE(sheet.at(0, 0).text(), QStringLiteral("x"));
    QVERIFY(!sheet.at(0, 0).is_number());
    QVERIFY(sheet.at(1, 0).is_number());
    QCOMPARE(sheet.at(1, 0).value.toDouble(), 0.1);
    QCOMPARE(sheet.at(1, 1).text(), QStringLiteral("0.25"));
    QVERIFY(sheet.at(2, 0).is_empty());
    QCOMPARE(sheet.at(2, 2).text(), QStringLiteral("7.0"));
    QCOMPARE(sheet.at(3, 1).text(), QStringLiteral("abc"));
    QVERIFY(sheet.at(0, 2).is_empty());
    QVERIFY(sheet.at(9, 9).is_empty()); // outside the sheet
}

void SpreadsheetTest::unreadable_files()
{
    QFile junk(dir.filePath(QStringLiteral("junk.xlsx")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a spreadsheet");
    junk.close();
    QVERIFY_THROWS_EXCEPTION(core::SpreadsheetError, core::read_first_sheet(junk.fileName()));
    QVERIFY_THROWS_EXCEPTION(core::SpreadsheetError,
                             core::read_first_sheet(dir.filePath(QStringLiteral("missing.xls"))));
    QFile broken_zip(dir.filePath(QStringLiteral("broken.xlsx")));
    QVERIFY(broken_zip.open(QIODevice::WriteOnly));
    broken_zip.write("PK\x03\x04 broken");
    broken_zip.close();
    QVERIFY_THROWS_EXCEPTION(core::SpreadsheetError, core::read_first_sheet(broken_zip.fileName()));
}

void SpreadsheetTest::files_that_cannot_be_opened_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("outcome"); // how the refusal begins
    QTest::newRow("missing") << "missing" << "文件不存在: ";
    QTest::newRow("a folder") << "folder" << "这是文件夹，不是文件: ";
    QTest::newRow("a pipe that nobody writes") << "pipe" << "不是普通文件: ";
    QTest::newRow("not readable") << "locked" << "没有读取该文件的权限: ";
}

// The cause is named, and a pipe is refused at once instead of waited on.
void SpreadsheetTest::files_that_cannot_be_opened()
{
    QFETCH(QString, kind);
    QFETCH(QString, outcome);
    QTemporaryDir here;
    const QString path = here.filePath(QStringLiteral("data.xlsx"));
    if (kind == u"folder") {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == u"pipe") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == u"locked") {
        if (::geteuid() == 0)
            QSKIP("root reads every file");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(f.setPermissions(QFileDevice::WriteOwner));
    }
    try {
        core::read_first_sheet(path);
        QFAIL("read");
    } catch (const core::SpreadsheetError& e) {
        QVERIFY2(QString::fromUtf8(e.what()).startsWith(outcome + path), e.what());
    }
}

void SpreadsheetTest::only_what_exists_in_the_window_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("last_row");
    QTest::addColumn<int>("last_column");
    QTest::newRow("xlsx") << "far.xlsx" << 1048575 << 16383;
    QTest::newRow("xls") << "far.xls" << 65535 << 255;
}

void SpreadsheetTest::only_what_exists_in_the_window()
{
    QFETCH(QString, name);
    QFETCH(int, last_row);
    QFETCH(int, last_column);
    const QString path = dir.filePath(name);
    // The first two columns: the far cell and the formula are never looked at.
    const core::Sheet two = core::read_first_sheet(path, {INT_MAX, 2});
    QCOMPARE(two.cells.size(), std::size_t(1));
    QCOMPARE(two.at(0, 0).text(), QStringLiteral("0.5"));
    QCOMPARE(two.at(0, 1).text(), QStringLiteral("0.000005"));
    // The first row: the far cell is out of it as well.
    const core::Sheet row = core::read_first_sheet(path, {1, 2});
    QCOMPARE(row.rows(), 1);
    if (name.endsWith(QStringLiteral(".xlsx"))) {
        // Read whole, the formula without a result names its cell.
        try {
            core::read_first_sheet(path);
            QFAIL("no error");
        } catch (const core::SpreadsheetError& e) {
            QVERIFY2(QString::fromUtf8(e.what()).startsWith(QStringLiteral("单元格C1是没有保存计算结果的公式")), e.what());
        }
        return;
    }
    // The whole grid is declared; only the cells that exist are kept.
    const core::Sheet all = core::read_first_sheet(path);
    QCOMPARE(all.rows(), last_row + 1);
    QCOMPARE(all.columns, last_column + 1);
    QCOMPARE(all.cells.size(), std::size_t(2));
    QCOMPARE(all.at(last_row, last_column).text(), QStringLiteral("7.0"));
}

void SpreadsheetTest::hostile_files_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("outcome"); // "table: ..." exactly, or how the refusal begins
    const QString table = QStringLiteral("table: x y 0.5 0.75");
    QTest::newRow("1 GiB of blanks") << "blanks-1g.xlsx" << "refused: 工作表解压后超过读取上限256 MB";
    QTest::newRow("200 MB of blanks") << "blanks-200m.xlsx" << table;
    QTest::newRow("64 MB of blanks in a tag") << "blanks-in-a-tag.xlsx" << table;
    QTest::newRow("blanks, then a text") << "blanks-then-text.xlsx"
                                        << "refused: 工作表中有一段文本或标记超过读取上限262144个字符";
    QTest::newRow("one enormous text") << "one-enormous-text.xlsx"
                                       << "refused: 工作表中有一段文本或标记超过读取上限262144个字符";
    QTest::newRow("an enormous attribute") << "an-enormous-attribute.xlsx"
                                           << "refused: 工作表中有一段文本或标记超过读取上限262144个字符";
    QTest::newRow("an enormous comment") << "an-enormous-comment.xlsx" << table;
    QTest::newRow("a text in 12 million pieces") << "text-in-pieces.xlsx"
                                                 << "refused: 要读取的单元格文本共超过读取上限8388608个字符";
    QTest::newRow("two million shared strings") << "two-million-strings.xlsx" << "table: s0 s1999999 0.5 0.75";
    QTest::newRow("an enormous shared string") << "an-enormous-string.xlsx"
                                               << "refused: 共享字符串表中有一段文本或标记超过读取上限262144个字符";
    QTest::newRow("strings past the budget that no cell uses") << "unused-strings-past-the-budget.xlsx"
                                                               << "table: x  0.5 0.75";
    // The sizes the directory records are not trusted for memory, and a part that inflates to
    // another size is damaged.
    QTest::newRow("a size field of 100 bytes")
        << "size-says-100-bytes.xlsx"
        << "refused: 文件已损坏：工作表（xl/worksheets/sheet1.xml）解压后为67109253字节，与记录的100字节不符";
    QTest::newRow("a size field of 4 GB")
        << "size-says-4-gb.xlsx"
        << "refused: 文件已损坏：工作表（xl/worksheets/sheet1.xml）解压后为67109253字节，与记录的4000000000字节不符";
    QTest::newRow("elements inside each other") << "deep.xlsx" << "refused: 工作表的元素嵌套超过读取上限64层";
    QTest::newRow("entities that multiply") << "entities.xlsx"
                                            << "refused: 工作表含有文档类型定义（DTD）或无效的声明";
    // What the file names goes into the message as one line of text.
    QTest::newRow("a sheet named with a line break")
        << "sheet-named-with-a-line-break.xlsx" << QString::fromUtf8("refused: 缺少工作表（xl/worksheets/sheet1\\nforged\\u202E.xml）");
    QTest::newRow("more cells than kept") << "many-cells.xlsx" << "refused: 要读取的单元格超过读取上限100000个";
    // Six million empty cells in 24 MB: few bytes, no cell kept, but each element takes time.
    QTest::newRow("more elements than read") << "many-elements.xlsx" << "refused: 工作表中的元素超过读取上限5000000个";
    QTest::newRow("ten thousand entries beside the parts") << "many-entries.xlsx"
                                                          << "refused: 文件中的条目超过读取上限10000个";
    QTest::newRow("a part outside the archive") << "a-target-outside.xlsx"
                                                << "refused: 缺少工作表（xl/../../../etc/passwd）";
    QTest::newRow("a part named with a line break") << "a-target-with-a-line-break.xlsx"
                                                    << "refused: 缺少工作表（xl/worksheets/sheet\\n1.xml）";
    QTest::newRow("four sheets that declare the whole grid")
        << "whole-grid-sheets.xls" << "refused: 读取这个.xls文件需要的内存超过上限512 MB（文件声明的表格过大";
}

// Memory cannot be blown whatever the file says: each file is read with 192 MB to spare and
// gives the table or a refusal that names its limit, never bad_alloc.
void SpreadsheetTest::hostile_files()
{
    QFETCH(QString, name);
    QFETCH(QString, outcome);
    QVERIFY(made(hostile, hostile_made, "make_hostile.py", 240000));
    const QString said = read_limited(hostile.filePath(name), rlim_t(192) << 20);
    if (outcome.startsWith(QStringLiteral("table: ")))
        QCOMPARE(said, outcome);
    else
        QVERIFY2(said.startsWith(outcome), qPrintable(said));
}

// FreeXL converts texts with iconv, whose lock any other thread of the program may hold at the
// moment the reading begins: the reader holds none of this program's locks, and every reading
// ends, with the table.
void SpreadsheetTest::xls_beside_a_thread_converting_text()
{
    std::atomic<bool> stop{false};
    std::vector<std::thread> converters;
    for (int i = 0; i < 8; ++i)
        converters.emplace_back([&stop] {
            while (!stop) {
                const iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
                if (cd != iconv_t(-1))
                    iconv_close(cd);
            }
        });
    // The readings run on a thread of their own, so that one caught by the lock fails the test
    // instead of hanging it.
    struct Readings {
        std::atomic<int> done{0};
        std::atomic<bool> table{true};
    };
    const int count = 300;
    const auto readings = std::make_shared<Readings>();
    const QString path = dir.filePath(QStringLiteral("s.xls"));
    std::thread reader([readings, path] {
        for (int i = 0; i < count; ++i) {
            try {
                if (core::read_first_sheet(path).at(3, 1).text() != QStringLiteral("abc"))
                    readings->table = false;
            } catch (const std::exception&) {
                readings->table = false;
            }
            ++readings->done;
        }
    });
    QDeadlineTimer deadline(60000);
    while (readings->done < count && !deadline.hasExpired())
        QThread::msleep(10);
    stop = true;
    for (std::thread& t : converters)
        t.join();
    if (readings->done < count) {
        reader.detach();
        QFAIL("a reading waits on a lock that another thread held");
    }
    reader.join();
    QVERIFY(readings->table);
}

void SpreadsheetTest::xls_reader_that_fails_data()
{
    QTest::addColumn<QString>("script"); // the reading program's part after its pid is written;
                                         // empty: there is no program
    QTest::addColumn<QString>("outcome"); // how the refusal begins
    QTest::newRow("no program") << "" << "找不到读取.xls文件的程序（";
    QTest::newRow("waits for ever") << "exec sleep 60" << "读取.xls文件超过1秒仍未完成，已停止读取";
    QTest::newRow("busy for ever") << "while :; do :; done" << "读取.xls文件超过1秒仍未完成，已停止读取";
    QTest::newRow("answers nonsense") << "printf 'Z12345678'" << "读取.xls文件失败：读取进程的回答无效";
    QTest::newRow("ends without the last record") << "printf 'N'; exit 0" << "读取.xls文件的进程异常结束（状态0）";
    QTest::newRow("crashes") << "ulimit -c 0; kill -SEGV $$" << "读取.xls文件的进程异常结束（信号11）";
}

// Whatever the reading program does, the reading ends within its time, names what happened and
// leaves no process behind.
void SpreadsheetTest::xls_reader_that_fails()
{
    QFETCH(QString, script);
    QFETCH(QString, outcome);
    // Beside the test, below the build tree, where programs may run (a temporary folder may not).
    QTemporaryDir stubs(QDir::current().filePath(QStringLiteral("reader-XXXXXX")));
    const QString program = stubs.filePath(QStringLiteral("reader"));
    const QString pid_file = stubs.filePath(QStringLiteral("pid"));
    if (!script.isEmpty()) {
        QFile f(program);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(("#!/bin/sh\necho $$ > '" + pid_file + "'\n" + script + "\n").toUtf8());
        f.close();
        QVERIFY(f.setPermissions(f.permissions() | QFileDevice::ExeOwner));
    }
    core::set_xls_reader_candidates({program});
    core::SheetLimits limits;
    limits.xls_seconds = 1;
    QElapsedTimer clock;
    clock.start();
    QString said;
    try {
        core::read_first_sheet(dir.filePath(QStringLiteral("s.xls")), {}, limits);
    } catch (const core::SpreadsheetError& e) {
        said = QString::fromUtf8(e.what());
    }
    core::set_xls_reader_candidates({});
    QVERIFY2(said.startsWith(outcome), qPrintable(said));
    QVERIFY(clock.elapsed() < 20000);
    if (script.isEmpty())
        return;
    QFile f(pid_file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const pid_t pid = pid_t(f.readAll().trimmed().toInt());
    QVERIFY(pid > 0);
    QVERIFY(::kill(pid, 0) != 0 && errno == ESRCH);
}

void SpreadsheetTest::shared_strings_by_relationship_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("outcome"); // the header read, or the refusal
    QTest::newRow("named strings.xml") << "strings-named.xlsx" << "x y";
    QTest::newRow("an absolute target") << "strings-absolute.xlsx" << "x y";
    QTest::newRow("no relationship, the usual name") << "strings-usual.xlsx" << "x y";
    // The relationship is the file's word: a part of the usual name beside it is not taken.
    QTest::newRow("named, but missing") << "strings-elsewhere.xlsx" << "缺少共享字符串表（xl/strings.xml）";
}

void SpreadsheetTest::shared_strings_by_relationship()
{
    QFETCH(QString, name);
    QFETCH(QString, outcome);
    QString said;
    try {
        const core::Sheet s = core::read_first_sheet(dir.filePath(name));
        said = s.at(0, 0).text() + QLatin1Char(' ') + s.at(0, 1).text();
        QCOMPARE(s.at(1, 1).text(), QStringLiteral("0.75"));
    } catch (const core::SpreadsheetError& e) {
        said = QString::fromUtf8(e.what());
    }
    QCOMPARE(said, outcome);
}

bool SpreadsheetTest::make_damaged()
{
    return made(damaged, damaged_made, "make_damaged.py", 120000);
}

// The files that a script of the fixtures folder writes into `dir`, once.
bool SpreadsheetTest::made(QTemporaryDir& dir, bool& done, const char* script, int timeout_ms)
{
    if (done)
        return true;
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(TEST_FIXTURES_DIR "/") + QString::fromLatin1(script), dir.path()});
    if (!dir.isValid() || !p.waitForFinished(timeout_ms) || p.exitCode() != 0) {
        qWarning("%s", p.readAllStandardError().constData());
        return false;
    }
    return done = true;
}

namespace {

// Every cell of a sheet as "B7 0.291667", in order.
QStringList cells_of(const core::Sheet& s)
{
    QStringList out;
    for (const auto& [r, row] : s.cells)
        for (const auto& [c, cell] : row)
            out << core::column_letters(c) + QString::number(r + 1) + QLatin1Char(' ') + cell.text();
    return out;
}

} // namespace

void SpreadsheetTest::damaged_xlsx_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("damage"); // how the refusal begins
    QTest::addColumn<bool>("refused");   // it must be refused; else the sound table may come
    const QString sheet = QStringLiteral("文件已损坏：工作表（xl/worksheets/sheet1.xml）");
    const QString strings = QStringLiteral("文件已损坏：共享字符串表（xl/sharedStrings.xml）");
    const QString workbook = QStringLiteral("文件已损坏：工作簿（xl/workbook.xml）");
    const QString rels = QStringLiteral("文件已损坏：工作簿关系表（xl/_rels/workbook.xml.rels）");
    // The flip that a reader stopping at the sheet's end let through: a well-formed sheet
    // whose number differs, told only by the CRC.
    QTest::newRow("sheet, one digit changed") << "flip-sheet-digit.xlsx" << sheet + QStringLiteral("的CRC-32校验值与记录不符") << true;
    // A flip anywhere else: refused as damaged, or (where the bit is padding) the sound table.
    for (const char* where : {"first", "quarter", "half", "three-quarters", "last"}) {
        for (const auto& [part, text] : {std::pair{"sheet", sheet}, std::pair{"strings", strings},
                                         std::pair{"workbook", workbook}, std::pair{"rels", rels}}) {
            const QString name = QStringLiteral("flip-%1-%2.xlsx").arg(QLatin1String(part), QLatin1String(where));
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(part), QLatin1String(where))))
                << name << text << false;
        }
    }
}

// A damaged part is never read as data: every part the import uses is inflated to its end and
// checked against the CRC and size the archive records.
void SpreadsheetTest::damaged_xlsx()
{
    QFETCH(QString, name);
    QFETCH(QString, damage);
    QFETCH(bool, refused);
    QVERIFY(make_damaged());
    const QStringList sound = cells_of(core::read_first_sheet(damaged.filePath(QStringLiteral("sound.xlsx"))));
    QCOMPARE(sound.size(), 50);
    QVERIFY(sound.contains(QStringLiteral("B8 0.540062")));
    try {
        const QStringList read = cells_of(core::read_first_sheet(damaged.filePath(name)));
        QVERIFY2(!refused, "a damaged part was read");
        QCOMPARE(read, sound);
    } catch (const core::SpreadsheetError& e) {
        QVERIFY2(QString::fromUtf8(e.what()).startsWith(damage), e.what());
    }
}

void SpreadsheetTest::damaged_xls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("outcome"); // the last cell read, or how the refusal begins
    QTest::newRow("sound") << "sound.xls" << "0.999966 0.999983";
    QTest::newRow("workbook stream loops") << "loop.xls" << "文件已损坏：工作簿数据流的扇区链成环，读取不会结束";
    QTest::newRow("workbook stream leaves the file") << "outside.xls" << "文件已损坏：工作簿数据流的扇区链指向文件之外";
    // A small workbook lies in the mini stream: its chain in the mini table is walked the same way.
    QTest::newRow("mini stream: workbook loops") << "mini-loop.xls" << "文件已损坏：工作簿数据流的扇区链成环，读取不会结束";
    QTest::newRow("mini stream: workbook leaves it") << "mini-outside.xls" << "文件已损坏：工作簿数据流的扇区链指向文件之外";
    QTest::newRow("mini stream: workbook ends early") << "mini-short.xls" << "文件已损坏：工作簿数据流的扇区链比它记录的长度短";
    QTest::newRow("mini stream: its own chain loops") << "mini-root-loop.xls" << "文件已损坏：工作簿数据流的扇区链成环，读取不会结束";
    QTest::newRow("sector size broken") << "shift.xls" << "文件已损坏：无法读取其中的工作簿（FreeXL错误码 -11）";
    // FreeXL takes a broken first record for a request of memory it cannot have.
    QTest::newRow("first record broken") << "bof.xls"
                                         << "读取这个.xls文件需要的内存超过上限512 MB（文件声明的表格过大，或文件已损坏）";
}

// What FreeXL would read past the damage (the same sectors again, as rows that are not in the
// file) is named as damage, not as a row of another length.
void SpreadsheetTest::damaged_xls()
{
    QFETCH(QString, name);
    QFETCH(QString, outcome);
    QVERIFY(make_damaged());
    QString said;
    try {
        const core::Sheet s = core::read_first_sheet(damaged.filePath(name));
        QCOMPARE(s.rows(), 30000);
        said = s.at(29999, 0).text().left(8) + QLatin1Char(' ') + s.at(29999, 1).text().left(8);
    } catch (const core::SpreadsheetError& e) {
        said = QString::fromUtf8(e.what());
    }
    QVERIFY2(said.startsWith(outcome), qPrintable(said));
}

void SpreadsheetTest::local_header_disagrees_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("outcome"); // the refusal
    struct Part {
        const char* key;
        QString named;
        int size; // what the part holds, as the sound archive stores it
    };
    const Part parts[] = {{"workbook", QStringLiteral("工作簿（xl/workbook.xml）"), 261},
                          {"rels", QStringLiteral("工作簿关系表（xl/_rels/workbook.xml.rels）"), 420},
                          {"sheet", QStringLiteral("工作表（xl/worksheets/sheet1.xml）"), 2071},
                          {"strings", QStringLiteral("共享字符串表（xl/sharedStrings.xml）"), 175}};
    const QString damaged = QStringLiteral("文件已损坏：");
    const QString mismatch = QStringLiteral("解压后为%1字节，与记录的%2字节不符");
    const QString header = QStringLiteral("的本地文件头与目录中的记录不符（%1）");
    for (const char* method : {"stored", "deflated"}) {
        const bool stored = method == std::string_view("stored");
        for (const Part& p : parts) {
            auto row = [&](const char* side, const char* field, const QString& how) {
                QTest::newRow(qPrintable(QStringLiteral("%1, %2 %3 of the %4").arg(QLatin1String(method), QLatin1String(side),
                                                                                 QLatin1String(field), QLatin1String(p.key))))
                    << QStringLiteral("header-%1-%2-%3-%4.xlsx").arg(QLatin1String(method), QLatin1String(side), QLatin1String(field),
                                                                    QLatin1String(p.key))
                    << damaged + p.named + how;
            };
            // Changed in the directory, which the reading goes by: the data is not what it records.
            row("dir", "crc", QStringLiteral("的CRC-32校验值与记录不符"));
            row("dir", "size", mismatch.arg(p.size).arg(p.size + 1));
            // A stored part is then read a byte longer; a deflated one ends where it ends, as
            // recorded, and only the headers disagree.
            row("dir", "compressed", stored ? mismatch.arg(p.size + 1).arg(p.size) : header.arg(QStringLiteral("压缩后大小")));
            // Changed in the local header: the data is what the directory records.
            row("local", "crc", header.arg(QStringLiteral("CRC-32校验值")));
            row("local", "size", header.arg(QStringLiteral("大小")));
            row("local", "compressed", header.arg(QStringLiteral("压缩后大小")));
        }
    }
}

// A directory entry that disagrees with its local header is refused with what disagrees, as
// damage; the same archives with both sound are read.
void SpreadsheetTest::local_header_disagrees()
{
    QFETCH(QString, name);
    QFETCH(QString, outcome);
    QVERIFY(make_damaged());
    const QStringList sound = cells_of(core::read_first_sheet(damaged.filePath(QStringLiteral("sound.xlsx"))));
    for (const char* method : {"stored", "deflated"})
        QCOMPARE(cells_of(core::read_first_sheet(damaged.filePath(QStringLiteral("sound-%1.xlsx").arg(QLatin1String(method))))), sound);
    QString said;
    try {
        core::read_first_sheet(damaged.filePath(name));
    } catch (const core::SpreadsheetError& e) {
        said = QString::fromUtf8(e.what());
    }
    QCOMPARE(said, outcome);
}


namespace {

// A cell as "B5 number 0.8048", "B5 text x" or "B5 empty".
QString described(const core::Sheet& s, const QString& name)
{
    int column = 0, i = 0;
    for (; i < name.size() && name[i].isLetter(); ++i)
        column = 26 * column + (name[i].unicode() - u'A' + 1);
    const core::Cell& c = s.at(name.mid(i).toInt() - 1, column - 1);
    if (c.is_empty())
        return name + QStringLiteral(" empty");
    if (c.is_number())
        return name + QStringLiteral(" number ") + QString::number(c.value.toDouble(), 'g', QLocale::FloatingPointShortest);
    return name + QStringLiteral(" text ") + c.text();
}

} // namespace

void SpreadsheetTest::stored_results_data()
{
    QTest::addColumn<QString>("name"); // committed under sheets/, else made by make_records.py
    QTest::addColumn<QStringList>("cells"); // as described()
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("refusal"); // the whole message, when the file is refused
    const QStringList points{"A5 number 0.6225", "B5 number 0.8048", "A8 number 0.99", "B8 number 0.996"};
    const QStringList texts{"A1 text x", "B1 text y", "B5 text 0.8048", "A5 number 0.6225"};
    const QStringList blanks{"B8 number 0.996", "B9 empty", "B12 empty"};
    const QString ab = QStringLiteral("ab").repeated(4500);
    const QStringList long_texts{"A1 text " + ab, "B1 text café", "A2 number 9000"};
    for (const char* writer : {"lo", "gnumeric"}) {
        const QString w = QString::fromLatin1(writer);
        // The stored number of a formula, and its stored text (after a STRING record, and in
        // .xlsx as t="str"): what LibreOffice computes as the user types it, and Gnumeric again.
        for (const char* kind : {"xls", "xlsx"}) {
            const QString k = QString::fromLatin1(kind);
            QTest::newRow(qPrintable(w + "-formula-points-7." + k)) << w + "-formula-points-7." + k << points << 8 << QString();
            QTest::newRow(qPrintable(w + "-formula-text-7." + k)) << w + "-formula-text-7." + k << texts << 8 << QString();
            // A formula's empty text is what the cell shows: nothing (an empty text result, and
            // in Gnumeric's file an empty STRING record).
            QTest::newRow(qPrintable(w + "-formula-blank-7." + k)) << w + "-formula-blank-7." + k << blanks << 8 << QString();
            // Errors and truth values are no points: the cell is named.
            QTest::newRow(qPrintable(w + "-formula-error-7." + k))
                << w + "-formula-error-7." + k << QStringList() << 0
                << QStringLiteral("单元格B5的公式结果是错误值#DIV/0!（请在表格程序中改正后再导入）");
            QTest::newRow(qPrintable(w + "-formula-truth-7." + k))
                << w + "-formula-truth-7." + k << QStringList() << 0
                << QStringLiteral("单元格B5的公式结果是逻辑值TRUE，不是数值（请改为数值后再导入）");
        }
        // Texts past a record's end: LibreOffice goes on after an option byte, Gnumeric without (and
    // with a character's two bytes in two records).
        QTest::newRow(qPrintable(w + "-formula-long-text.xls"))
            << w + "-formula-long-text.xls"
            << long_texts + QStringList{"C1 text 液相y", "D1 text " + QStringLiteral("一").repeated(5000)} << 2 << QString();
    }
    // Excel 95 (Gnumeric): texts of the workbook's code page, in pieces without option bytes.
    QTest::newRow("gnumeric-biff5-formula-points-7.xls") << "gnumeric-biff5-formula-points-7.xls" << points << 8 << QString();
    QTest::newRow("gnumeric-biff5-formula-text-7.xls") << "gnumeric-biff5-formula-text-7.xls" << texts << 8 << QString();
    QTest::newRow("gnumeric-biff5-formula-long-text.xls") << "gnumeric-biff5-formula-long-text.xls" << long_texts << 2 << QString();
    // LibreOffice, saving as .xls an .xlsx it opened, stores 0 for a text result.
    QTest::newRow("lo-resaved-formula-text-7.xls")
        << "lo-resaved-formula-text-7.xls" << QStringList() << 0
        << QStringLiteral("单元格A1的公式得出文本，但文件中为它保存的结果是数值，读不出它的文本"
                          "（LibreOffice保存.xls时如此；请另存为.xlsx后再导入）");

    QTest::newRow("a shared formula's numbers")
        << "shared-numbers.xls" << QStringList{"B2 number 0.2173913043478261", "B4 number 0.7142857142857143"} << 4
        << QString();
    // Its expression gives a number, so an empty text is a result never stored.
    QTest::newRow("a shared formula without results")
        << "shared-no-result.xls" << QStringList() << 0
        << QStringLiteral("单元格B2是没有保存计算结果的公式（请在Excel中打开并保存后再导入）");
    QTest::newRow("a text in pieces of both widths")
        << "string-with-options.xls" << QStringList{"A1 text " + QStringLiteral("液相").repeated(2500) + ab, "B1 text y"}
        << 4 << QString();
    QTest::newRow("a text going on without option bytes")
        << "string-without-options.xls" << QStringList{"A1 text " + QStringLiteral("一").repeated(5000)} << 4 << QString();
    QTest::newRow("a text result without its STRING record")
        << "string-missing.xls" << QStringList() << 0 << QStringLiteral("文件已损坏：单元格B3的公式结果（文本）缺失或不完整");
    QTest::newRow("a text result cut short")
        << "string-cut.xls" << QStringList() << 0 << QStringLiteral("文件已损坏：单元格B3的公式结果（文本）缺失或不完整");
    QTest::newRow("a formula record cut short")
        << "formula-cut.xls" << QStringList() << 0 << QStringLiteral("文件已损坏：单元格B3的记录不完整或无效");
    QTest::newRow("an error code that is none")
        << "error-code.xls" << QStringList() << 0 << QStringLiteral("文件已损坏：单元格B3的记录不完整或无效");
    QTest::newRow("a rich text") << "rich-text.xls" << QStringList{"B1 text 液相y", "B4 number 0.72"} << 4 << QString();
    QTest::newRow("encrypted") << "encrypted.xls" << QStringList() << 0 << QStringLiteral("文件已加密（设有打开密码），无法读取");
    // Constants, as the .xlsx road reads them: the truth value's name, the error's text.
    QTest::newRow("truth values and an error")
        << "truth-and-error.xls" << QStringList{"B2 text True", "B3 text False", "B4 text #N/A"} << 4 << QString();
}

// FreeXL leaves formulas out and reads truth values and errors as numbers: every such cell
// comes as the file stores it, or the file is refused naming the cell.
void SpreadsheetTest::stored_results()
{
    QFETCH(QString, name);
    QFETCH(QStringList, cells);
    QFETCH(int, rows);
    QFETCH(QString, refusal);
    QString path = QStringLiteral(TEST_FIXTURES_DIR "/sheets/") + name;
    if (!QFileInfo::exists(path)) {
        QVERIFY(made(crafted, crafted_made, "make_records.py", 60000));
        path = crafted.filePath(name);
    }
    QString said;
    try {
        const core::Sheet s = core::read_first_sheet(path);
        QVERIFY2(refusal.isEmpty(), "read");
        QCOMPARE(s.rows(), rows);
        for (const QString& c : cells)
            QCOMPARE(described(s, c.section(QLatin1Char(' '), 0, 0)), c);
        return;
    } catch (const core::SpreadsheetError& e) {
        said = QString::fromUtf8(e.what());
    }
    QCOMPARE(said, refusal);
}

QTEST_MAIN(SpreadsheetTest)
#include "test_spreadsheet.moc"
