// The tray's hot path: a hundred thousand holes, each added and scaled by itself, then saved, and
// the saved file read back as the viewer reads it. Run it under /usr/bin/time -v for the
// process's peak memory.

#include "cad/cad.h"
#include "cad/dxf/dxf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

// Lays n circles row by row on a grid about the origin, so scaling about the origin shrinks the
// grid without moving it off centre. Each hole goes through AddCircle and ScaleEntity by itself,
// because that per-entity cost is what is measured.
void add_holes(cad::Space& ms, int n, int SCfactor)
{
    // Rounded down: 100000 holes give 316 per row, so 316 full rows and a 317th of 144.
    const int per_row = int(std::sqrt(double(n)));
    const double pitch = 12.5, r = 2.5;
    for (int i = 0; i < n; ++i) {
        // Integer i / per_row is the row number. For 316 per row, x starts at -1975 and rows lie
        // 10.825 apart.
        const double x = (i % per_row) * pitch - per_row * pitch / 2, y = (i / per_row) * pitch * 0.866 - per_row * pitch * 0.433;
        cad::Entity hole = ms.AddCircle({x, y, 0}, r);
        // The 1.0 keeps this from being an integer division, which would give 0 for a factor of
        // 20. The radius of 2.5 becomes 0.125.
        hole.ScaleEntity({0.0, 0.0, 0.0}, 1.0 / SCfactor);
    }
}

void BM_TrayHoles(benchmark::State& state)
{
    const int n = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath("tray.dxf");
    qint64 size = 0;
    for (auto _ : state) {
        cad::Application acad = cad::Application::Connect();
        cad::Document doc = acad.Documents().Add();
        cad::Space ms = doc.ModelSpace();
        add_holes(ms, n, 20);
        doc.SaveAs(path);
        doc.Close();
        acad.Quit();
        size = QFileInfo(path).size();
    }
    state.counters["dxf_MB"] = double(size) / 1e6;
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TrayHoles)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_TrayHolesAddOnly(benchmark::State& state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        cad::Application acad = cad::Application::Connect();
        cad::Document doc = acad.Documents().Add();
        cad::Space ms = doc.ModelSpace();
        add_holes(ms, n, 20);
        benchmark::DoNotOptimize(ms.Count());
        // Quits without saving, so the difference from BM_TrayHoles is mainly the cost of writing
        // the file.
        acad.Quit();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TrayHolesAddOnly)->Arg(100000)->Unit(benchmark::kMillisecond);

// The saved tray read from memory: the parse alone, without the disk.
void BM_TrayHolesRead(benchmark::State& state)
{
    const int n = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath("tray.dxf");
    {
        cad::Application acad = cad::Application::Connect();
        cad::Document doc = acad.Documents().Add();
        cad::Space ms = doc.ModelSpace();
        add_holes(ms, n, 20);
        doc.SaveAs(path);
        doc.Close();
        acad.Quit();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("the tray was not saved");
        return;
    }
    // Read once before the loop, so the iterations never touch the disk.
    const QByteArray data = file.readAll();
    for (auto _ : state) {
        const cad::model::Drawing dwg = cad::dxf::read_dxf(data, path);
        benchmark::DoNotOptimize(&dwg);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TrayHolesRead)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
