// The whole graphical road of a 75-step column: the stepping on a 21-point table, then the
// drawing thread's road in its own engine instance: template opened, curve, operating lines and
// staircase drawn, the drawing saved and plotted to PDF.

#include "core/numbers.h"
#include "graphical/fig_cad_thread.h"
#include "graphical/fig_stepping.h"

#include <QDir>
#include <QGuiApplication>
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

// Relative volatility 1.3, y to four places; xd 0.98, xw 0.01: 75 steps.
graphical::FigPar long_column()
{
    graphical::EquilibriumData table;
    for (int i = 0; i <= 20; ++i) {
        const double x = core::round_to(i * 0.05, 2);
        table.emplace_back(x, core::round_to(1.3 * x / (1 + 0.3 * x), 4));
    }
    return {0.98, 0.01, table, 0.875, 0.1225, 1.125, -0.0025};
}

void BM_GraphicalRoad(benchmark::State& state, bool with_pdf)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    // The template and the fonts are read below the working directory.
    if (!QDir::setCurrent(run_dir())) {
        state.SkipWithError("no run tree");
        return;
    }
    const QString out = dir.filePath(QStringLiteral("图解理论板数.dxf"));
    std::size_t steps = 0;
    for (auto _ : state) {
        graphical::FigCalSolution s(long_column());
        s.fig_cal();
        steps = s.theoretical_steps.size();
        graphical::FigCADThread thread(s.drawing_values(), out, with_pdf);
        if (!thread.fig_draw(thread.fig_solution, out, with_pdf) || !thread.pdf_problem.isEmpty())
            state.SkipWithError("the drawing failed");
    }
    QDir::setCurrent(previous);
    state.counters["steps"] = double(steps);
}
BENCHMARK_CAPTURE(BM_GraphicalRoad, with_pdf, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GraphicalRoad, drawing_only, false)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The plot paints text, which needs a GUI application; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
