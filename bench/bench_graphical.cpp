// The whole graphical road of columns of 75, 1 030 and 4 939 steps: the stepping on a 21-point
// table, then the drawing thread's road in its own engine instance: template opened, curve,
// operating lines and staircase drawn, the drawing saved and plotted to PDF. Beside it the
// stepping alone, up to the step ceiling, and on the largest table an import accepts.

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

// x = 0, 0.05 ... 1 and y = a·x/(1 + (a - 1)·x) to `places` places.
graphical::EquilibriumData volatility_table(double a, int places)
{
    graphical::EquilibriumData table;
    for (int i = 0; i <= 20; ++i) {
        const double x = core::round_to(i * 0.05, 2);
        table.emplace_back(x, core::round_to(a * x / (1 + (a - 1) * x), places));
    }
    return table;
}

// xd 0.99, xw 0.01, reflux `r`, a saturated-liquid feed at 0.5.
graphical::FigPar near_minimum_reflux(double a, double r)
{
    const double k = r / (r + 1), b = 0.99 / (r + 1);
    const double strip_k = (k * 0.5 + b - 0.01) / (0.5 - 0.01);
    return {0.99, 0.01, volatility_table(a, 6), k, b, strip_k, 0.01 - strip_k * 0.01};
}

// The columns by their step counts.
graphical::FigPar column(int steps)
{
    switch (steps) {
    case 75: // relative volatility 1.3, y to four places; xd 0.98, xw 0.01
        return {0.98, 0.01, volatility_table(1.3, 4), 0.875, 0.1225, 1.125, -0.0025};
    case 1030:
        return near_minimum_reflux(1.02, 110);
    case 4939:
        return near_minimum_reflux(1.005, 410);
    default: // y = x - 2e-6 under the diagonal: the ceiling comes first
        return {0.9, 0.1, {{0, 0}, {1, 1}}, 1, -2e-6, 2, -0.5};
    }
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
        graphical::FigCalSolution s(column(int(state.range(0))));
        s.fig_cal();
        steps = s.theoretical_steps.size();
        graphical::FigCADThread thread(s.drawing_values(), out, with_pdf);
        if (!thread.fig_draw(thread.fig_solution, out, with_pdf) || !thread.pdf_problem.isEmpty())
            state.SkipWithError("the drawing failed");
    }
    QDir::setCurrent(previous);
    state.counters["steps"] = double(steps);
}
BENCHMARK_CAPTURE(BM_GraphicalRoad, with_pdf, true)->Arg(75)->Arg(1030)->Arg(4939)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GraphicalRoad, drawing_only, false)->Arg(75)->Arg(1030)->Arg(4939)->Unit(benchmark::kMillisecond);

// The stepping on the GUI thread, with its look at each section; 0: the column that reaches the
// ceiling of FigCalSolution::kMaxSteps steps.
void BM_Stepping(benchmark::State& state)
{
    std::size_t steps = 0;
    for (auto _ : state) {
        graphical::FigCalSolution s(column(int(state.range(0))));
        try {
            s.fig_cal();
        } catch (const graphical::CalculationError&) {
            if (state.range(0) != 0)
                state.SkipWithError("the stepping failed");
        }
        steps = s.theoretical_steps.size();
    }
    state.counters["steps"] = double(steps);
}
BENCHMARK(BM_Stepping)->Arg(75)->Arg(1030)->Arg(4939)->Arg(0)->Unit(benchmark::kMillisecond);

// The largest table an import accepts, 49 999 points (relative volatility 2.5, y to six places),
// and a column of about ten plates: xd 0.95, xw 0.05, reflux 2.2, a saturated-liquid feed at 0.5.
graphical::FigPar ten_plates_on_the_largest_table()
{
    graphical::FigPar p;
    for (int i = 0; i < 49999; ++i) {
        const double x = i / 49998.0;
        p.equil_data.emplace_back(x, core::round_to(2.5 * x / (1 + 1.5 * x), 6));
    }
    const double r = 2.2;
    p.xd = 0.95;
    p.xw = 0.05;
    p.distill_k = r / (r + 1);
    p.distill_b = 0.95 / (r + 1);
    p.strip_k = (p.distill_k * 0.5 + p.distill_b - 0.05) / (0.5 - 0.05);
    p.strip_b = 0.05 - p.strip_k * 0.05;
    return p;
}

void BM_SteppingLargestTable(benchmark::State& state)
{
    const graphical::FigPar par = ten_plates_on_the_largest_table();
    std::size_t steps = 0;
    for (auto _ : state) {
        graphical::FigCalSolution s(par);
        s.fig_cal();
        steps = s.theoretical_steps.size();
    }
    state.counters["steps"] = double(steps);
}
BENCHMARK(BM_SteppingLargestTable)->Unit(benchmark::kMillisecond);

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
