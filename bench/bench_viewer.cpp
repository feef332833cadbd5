// "查看结果" to a painted window: the open-result worker reads the saved drawing with its own
// engine instance, hands it to the GUI thread, the viewer window is shown and painted once. On the
// reference condition diagram and on a tray of about 100 000 holes; for the tray also one frame
// while the view moves (the cache redrawn) and one render once it settles.
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.

#include "cad/cad.h"
#include "cad/viewer/open_result_thread.h"
#include "cad/viewer/viewer.h"
#include "condition/cad_thread.h"
#include "condition/davit_table.h"
#include "tray/hole_patterns.h"
#include "tray/tb_cad_thread.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>

#include <filesystem>

namespace {

// The build's working-directory tree sits beside the bench folder; the program runs in it.
QString run_dir()
{
    const std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe");
    return QString::fromStdString((exe.parent_path().parent_path() / "run").string());
}

QTemporaryDir& out_dir()
{
    static QTemporaryDir dir;
    return dir;
}

QString condition_drawing()
{
    static const QString path = [] {
        const QString out = out_dir().filePath(QStringLiteral("工艺条件图.dxf"));
        condition::CADThread thread(
            1000, 450, 1200, 1500, 20, 3, 800, 10, 650, 225, 3000, 275, 25, {"3", "10", "17"}, 280, 8,
            250, 57, 3.5, 50, 89, 4, 80, 280, 8, 250, 133, 4, 125, false,
            condition::david_size_row(500, 900), QStringLiteral("A1"), out);
        const bool ok = thread.draw_conditiondiagram(
            thread.D, thread.HT, thread.HD, thread.HW, thread.NP, thread.SR, thread.HF, thread.N_FEED,
            thread.HR, thread.R_RENKONG, thread.Ha, thread.H1, thread.h1, thread.N_RENKONG, thread.N1_DO,
            thread.N1_Th, thread.N1_DN, thread.N2_DO, thread.N2_Th, thread.N2_DN, thread.N3_DO, thread.N3_Th,
            thread.N3_DN, thread.N4_DO, thread.N4_Th, thread.N4_DN, thread.N5_DO, thread.N5_Th, thread.N5_DN,
            thread.checkBox_IF_noDZ_isChecked, thread.david_size, thread.sheet_size, thread.conditiondiagram_path);
        return ok ? out : QString();
    }();
    return path;
}

// D 4000 with a pitch of 11 mm and four pieces: about 100 000 holes.
QString tray_drawing()
{
    static const QString path = [] {
        const QString out = out_dir().filePath(QStringLiteral("tray.dxf"));
        tray::HoleRecord h;
        h.arrangement = tray::kStaggered;
        h.entries[tray::kStaggered] = {11, 5, 0, 0, QStringLiteral("A")};
        h.entries[tray::kInLine] = {11, 5, 0, 0, QStringLiteral("A")};
        h.entries[tray::kIsosceles] = {0, 5, 11, 11 * tray::kSqrt3 / 2, QStringLiteral("A")};
        tray::tbCADThread thread({4000, 50, 400, 100, 100, 4}, h, "A1", {0, 0, 0}, out);
        const auto [ok, n] = thread.draw_taban();
        return ok && n > 90000 ? out : QString();
    }();
    return path;
}

void close_windows()
{
    for (cad::viewer::ViewerWindow* w : cad::viewer::windows()) delete w;
    QCoreApplication::processEvents();
}

// One click's worth: worker, hand-over, window shown, first paint.
void BM_OpenToPaintedWindow(benchmark::State& state, QString (*drawing)())
{
    const QString path = drawing();
    if (path.isEmpty()) {
        state.SkipWithError("the drawing could not be made");
        return;
    }
    for (auto _ : state) {
        cad::OpenResultThread thread(path, [](const cad::Document& doc) { doc.Show(); });
        QEventLoop loop;
        bool shown = false;
        QObject::connect(&thread, &cad::OpenResultThread::open_drawpic_sucessed, &loop, [&] { shown = true; });
        QObject::connect(&thread, &QThread::finished, &loop, &QEventLoop::quit);
        thread.start();
        loop.exec();
        thread.wait();
        if (!shown || cad::viewer::windows().size() != 1) {
            state.SkipWithError("no window was shown");
            break;
        }
        cad::viewer::windows().front()->view()->repaint();
        state.PauseTiming();
        close_windows();
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BM_OpenToPaintedWindow, condition_diagram, condition_drawing)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenToPaintedWindow, tray_100000_holes, tray_drawing)->Unit(benchmark::kMillisecond);

cad::viewer::ViewerWindow* tray_window()
{
    const QString path = tray_drawing();
    if (path.isEmpty()) return nullptr;
    cad::Application acad = cad::Application::Create();
    cad::Document doc = acad.Documents().Open(path);
    cad::viewer::ViewerWindow* w =
        cad::viewer::show(path, std::make_shared<const cad::model::Drawing>(doc.Database()));
    acad.Quit();
    w->resize(1200, 820);
    QCoreApplication::processEvents();
    w->view()->settle();
    return w;
}

// A frame while zooming: the cache drawn scaled, nothing rendered.
void BM_TrayMovingFrame(benchmark::State& state)
{
    cad::viewer::ViewerWindow* w = tray_window();
    if (!w) return state.SkipWithError("the drawing could not be made");
    cad::viewer::DrawingView* view = w->view();
    int i = 0;
    for (auto _ : state) {
        view->zoom_at(QPointF(400, 300), (i++ % 2) ? 1 / 1.2 : 1.2);
        view->repaint();
    }
    close_windows();
}
BENCHMARK(BM_TrayMovingFrame)->Unit(benchmark::kMillisecond);

// The render once the zoom settles, at twice the fitted scale.
void BM_TraySettledRender(benchmark::State& state)
{
    cad::viewer::ViewerWindow* w = tray_window();
    if (!w) return state.SkipWithError("the drawing could not be made");
    cad::viewer::DrawingView* view = w->view();
    int i = 0;
    for (auto _ : state) {
        view->zoom_at(QPointF(400, 300), (i++ % 2) ? 0.5 : 2.0);
        view->settle();
    }
    close_windows();
}
BENCHMARK(BM_TraySettledRender)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QDir::setCurrent(run_dir());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
