// One whole tray drawing of about a hundred thousand holes: template opened, tray base drawn and
// scaled, frame filled, every hole filtered, added and scaled by itself, the drawing saved.

#include "tray/hole_patterns.h"
#include "tray/tb_cad_thread.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

// The build's working-directory tree sits beside the bench folder.
QString run_dir()
{
    const std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe");
    return QString::fromStdString((exe.parent_path().parent_path() / "run").string());
}

tray::HoleRecord holes(const QString& arrangement, double t)
{
    tray::HoleRecord h;
    h.arrangement = arrangement;
    h.entries[tray::kStaggered] = {t, 5, 0, 0, QStringLiteral("A")};
    h.entries[tray::kInLine] = {t, 5, 0, 0, QStringLiteral("A")};
    h.entries[tray::kIsosceles] = {0, 5, t, t * tray::kSqrt3 / 2, QStringLiteral("A")};
    return h;
}

void BM_TrayDrawing(benchmark::State& state, const QString& arrangement)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("korpe"));
    if (!QFile::copy(run_dir() + QStringLiteral("/korpe/c-tb.dxf"),
                     dir.filePath(QStringLiteral("korpe/c-tb.dxf")))) {
        state.SkipWithError("no tray template in the run tree");
        return;
    }
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    // D 4000 with a pitch of 11 mm and four pieces: about 100 000 holes.
    tray::tbCADThread thread({4000, 50, 400, 100, 100, 4}, holes(arrangement, 11), "A1",
                             {0, 0, 0}, dir.filePath("tray.dxf"));
    int count = 0;
    for (auto _ : state) {
        const auto [ok, n] = thread.draw_taban();
        if (!ok)
            state.SkipWithError("the drawing failed");
        count = n;
    }
    QDir::setCurrent(previous);
    state.counters["holes"] = count;
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK_CAPTURE(BM_TrayDrawing, staggered, tray::kStaggered)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TrayDrawing, in_line, tray::kInLine)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TrayDrawing, isosceles, tray::kIsosceles)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
