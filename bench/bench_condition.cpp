// One whole condition diagram: template opened, the reference column with its davit composed,
// scaled, framed, titled and saved as DXF.

#include "condition/cad_thread.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <filesystem>

namespace {

// The build's working-directory tree sits beside the bench folder.
QString run_dir()
{
    // Linux only: the link leads to the running binary, so /b/bench/x gives /b/run whatever the
    // working directory is. canonical throws if it cannot resolve the link.
    const std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe");
    return QString::fromStdString((exe.parent_path().parent_path() / "run").string());
}

void BM_ConditionDiagram(benchmark::State& state)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("korpe"));
    // The folder is made first because QFile::copy does not create it. Working on a copy keeps the
    // run tree out of the benchmark.
    if (!QFile::copy(run_dir() + QStringLiteral("/korpe/c - COPY.dxf"),
                     dir.filePath(QStringLiteral("korpe/c - COPY.dxf")))) {
        state.SkipWithError("no condition-diagram template in the run tree");
        return;
    }
    const QString previous = QDir::currentPath();
    // Makes korpe/ reachable by a relative path. This holds for the whole process, so the old
    // directory is put back at the end.
    QDir::setCurrent(dir.path());

    const QString out = dir.filePath(QStringLiteral("工艺条件图.dxf"));
    // Built once, outside the timing. The loop calls the drawing method directly with the object's
    // own fields, so it runs on this thread, and each iteration saves to the same path.
    condition::CADThread thread(
        1000, 450, 1200, 1500, 20, 3, 800, 10, 650, 225, 3000, 275, 25, {"3", "10", "17"}, 280, 8,
        250, 57, 3.5, 50, 89, 4, 80, 280, 8, 250, 133, 4, 125, false,
        condition::david_size_row(500, 900), QStringLiteral("A1"), out);
    for (auto _ : state) {
        const bool ok = thread.draw_conditiondiagram(
            thread.D, thread.HT, thread.HD, thread.HW, thread.NP, thread.SR, thread.HF,
            thread.N_FEED, thread.HR, thread.R_RENKONG, thread.Ha, thread.H1, thread.h1,
            thread.N_RENKONG, thread.N1_DO, thread.N1_Th, thread.N1_DN, thread.N2_DO,
            thread.N2_Th, thread.N2_DN, thread.N3_DO, thread.N3_Th, thread.N3_DN, thread.N4_DO,
            thread.N4_Th, thread.N4_DN, thread.N5_DO, thread.N5_Th, thread.N5_DN,
            thread.checkBox_IF_noDZ_isChecked, thread.david_size, thread.sheet_size,
            thread.conditiondiagram_path);
        if (!ok) {
            state.SkipWithError("the drawing failed");
            // Leaves the loop rather than the function, so that the working directory is still
            // restored before the scratch folder is removed.
            break;
        }
    }
    QDir::setCurrent(previous);
}

} // namespace

BENCHMARK(BM_ConditionDiagram)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
