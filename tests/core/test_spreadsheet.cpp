#include <QtTest>

#include <QProcess>
#include <QTemporaryDir>

#include <climits>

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

} // namespace

class SpreadsheetTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void first_sheet_by_position_data();
    void first_sheet_by_position();
    void unreadable_files();
    void only_what_exists_in_the_window_data();
    void only_what_exists_in_the_window();

private:
    QTemporaryDir dir;
};

void SpreadsheetTest::initTestCase()
{
    QVERIFY(dir.isValid());
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kMakeSheets), dir.path()});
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

QTEST_MAIN(SpreadsheetTest)
#include "test_spreadsheet.moc"
