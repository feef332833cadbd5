// Reading the first sheet of a spreadsheet as the import does (its first two columns): sheets of
// equilibrium data from a few rows to the most cells the reader keeps, shared strings, a part
// that inflates past the reader's limit and one of more elements than it reads (how long a
// refusal takes), and an .xls, whose reader runs in a child process.

#include "core/spreadsheet.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <quazip.h>
#include <quazipfile.h>

#include <climits>
#include <functional>

namespace {

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

using Writer = std::function<void(QuaZipFile&)>;

// An .xlsx of one sheet whose data the writer streams, with shared strings when given.
QString xlsx(const QString& name, const Writer& sheet, const Writer& strings = {})
{
    const QString path = folder().filePath(name);
    if (QFile::exists(path))
        return path;
    QuaZip zip(path);
    zip.open(QuaZip::mdCreate);
    auto part = [&zip](const QString& entry, const Writer& write) {
        QuaZipFile f(&zip);
        f.open(QIODevice::WriteOnly, QuaZipNewInfo(entry));
        write(f);
        f.close();
    };
    part(QStringLiteral("xl/workbook.xml"), [](QuaZipFile& f) {
        f.write(R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="s" sheetId="1" r:id="rId1"/></sheets></workbook>)");
    });
    part(QStringLiteral("xl/_rels/workbook.xml.rels"), [](QuaZipFile& f) {
        f.write(R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)");
    });
    part(QStringLiteral("xl/worksheets/sheet1.xml"), [&sheet](QuaZipFile& f) {
        f.write(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)");
        sheet(f);
        f.write("</sheetData></worksheet>");
    });
    if (strings)
        part(QStringLiteral("xl/sharedStrings.xml"), strings);
    zip.close();
    return path;
}

// n rows of x, y and a note, as a spreadsheet program writes them.
QString points(int n)
{
    return xlsx(QStringLiteral("points-%1.xlsx").arg(n), [n](QuaZipFile& f) {
        for (int r = 1; r <= n; ++r)
            f.write(QStringLiteral(R"(<row r="%1" spans="1:3"><c r="A%1"><v>%2</v></c><c r="B%1"><v>%3</v></c><c r="C%1" t="s"><v>0</v></c></row>)")
                        .arg(r)
                        .arg(double(r) / n, 0, 'g', 17)
                        .arg(double(r) / (n + 1), 0, 'g', 17)
                        .toUtf8());
    }, [](QuaZipFile& f) { f.write(R"(<sst><si><t>note</t></si></sst>)"); });
}

void BM_ReadPoints(benchmark::State& state)
{
    const QString path = points(int(state.range(0)));
    for (auto _ : state) {
        const core::Sheet s = core::read_first_sheet(path, {INT_MAX, 2});
        benchmark::DoNotOptimize(s.cells.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadPoints)->Arg(20)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond);

// A header of shared strings that are the first and the last of a million.
void BM_ReadSharedStrings(benchmark::State& state)
{
    const int n = 1000000;
    const QString path = xlsx(QStringLiteral("strings.xlsx"), [](QuaZipFile& f) {
        f.write(QStringLiteral(R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>%1</v></c></row><row r="2"><c r="A2"><v>0.1</v></c><c r="B2"><v>0.2</v></c></row>)")
                    .arg(n - 1)
                    .toUtf8());
    }, [](QuaZipFile& f) {
        f.write("<sst>");
        for (int i = 0; i < n; ++i)
            f.write(QStringLiteral("<si><t>s%1</t></si>").arg(i).toUtf8());
        f.write("</sst>");
    });
    for (auto _ : state)
        benchmark::DoNotOptimize(core::read_first_sheet(path, {INT_MAX, 2}).cells.size());
}
BENCHMARK(BM_ReadSharedStrings)->Unit(benchmark::kMillisecond);

// Blanks between two rows, past the limit of what a part may inflate to.
void BM_RefusePartPastTheLimit(benchmark::State& state)
{
    const QString path = xlsx(QStringLiteral("blanks.xlsx"), [](QuaZipFile& f) {
        const QByteArray blanks(1 << 20, ' ');
        f.write(R"(<row r="1"><c r="A1"><v>0.1</v></c></row>)");
        for (int i = 0; i < 300; ++i)
            f.write(blanks);
        f.write(R"(<row r="2"><c r="A2"><v>0.2</v></c></row>)");
    });
    for (auto _ : state) {
        try {
            core::read_first_sheet(path, {INT_MAX, 2});
            state.SkipWithError("not refused");
        } catch (const core::SpreadsheetError&) {
        }
    }
}
BENCHMARK(BM_RefusePartPastTheLimit)->Unit(benchmark::kMillisecond);

// 200 MiB of empty cells, under the limit of what a part may inflate to (a file of 600 KB): the
// worst case of the reading's time, since every element costs the XML reader the most.
void BM_RefuseTooManyElements(benchmark::State& state)
{
    const QString path = xlsx(QStringLiteral("elements.xlsx"), [](QuaZipFile& f) {
        QByteArray cells;
        for (int i = 0; i < (1 << 18); ++i)
            cells += "<c/>";
        f.write(R"(<row r="1"><c r="A1"><v>0.1</v></c>)");
        for (int i = 0; i < 200; ++i)
            f.write(cells);
        f.write(R"(</row><row r="2"><c r="A2"><v>0.2</v></c></row>)");
    });
    for (auto _ : state) {
        try {
            core::read_first_sheet(path, {INT_MAX, 2});
            state.SkipWithError("not refused");
        } catch (const core::SpreadsheetError&) {
        }
    }
}
BENCHMARK(BM_RefuseTooManyElements)->Unit(benchmark::kMillisecond);

// Rows of x and y: two cells each.
void BM_ReadXls(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const QString path = folder().filePath(QStringLiteral("points-%1.xls").arg(rows));
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, xlwt\nb = xlwt.Workbook(); s = b.add_sheet('s')\n"
                            "n = int(sys.argv[2])\n"
                            "for r in range(n): s.write(r, 0, r / n); s.write(r, 1, r / (n + 1))\n"
                            "b.save(sys.argv[1])"),
             path, QString::number(rows)});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        state.SkipWithError("python3-xlwt is missing");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(core::read_first_sheet(path, {INT_MAX, 2}).cells.size());
    state.SetItemsProcessed(state.iterations() * 2 * rows);
}
BENCHMARK(BM_ReadXls)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
