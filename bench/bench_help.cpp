// Reading the help folder: the catalogue's walk over a folder of many chapters and pages, and the
// page reader over many pages, as the window and the search read them. Runs in a scratch working
// directory.

#include "help/help_internal.h"
#include "help/help_window.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A help folder of `chapters` folders of `pages` pages of about 10 kB each, once per process.
const QStringList& help_pages(int chapters, int pages)
{
    static QTemporaryDir dir;
    static QStringList paths;
    if (paths.isEmpty()) {
        QDir::setCurrent(dir.path());
        const QByteArray text = "<html><body>" + QByteArray("<p>塔板 reflux ratio 回流比 0.85</p>\n").repeated(250) + "</body></html>";
        for (int c = 0; c < chapters; ++c) {
            const QString folder = help::HELP_DIR + QStringLiteral("/%1 第%1章").arg(c + 1);
            QDir().mkpath(folder);
            for (int p = 0; p < pages; ++p) {
                const QString path = folder + QStringLiteral("/%1.%2 小节.html").arg(c + 1).arg(p + 1);
                QFile f(path);
                if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
                    throw std::runtime_error("cannot write the help folder");
                paths << path;
            }
        }
    }
    return paths;
}

void BM_ScanHelpFolder(benchmark::State& state)
{
    help_pages(40, 50);
    for (auto _ : state)
        benchmark::DoNotOptimize(help::HelpWindow::scan_help_directory());
}
BENCHMARK(BM_ScanHelpFolder)->Unit(benchmark::kMillisecond);

void BM_ReadHelpPages(benchmark::State& state)
{
    const QStringList& paths = help_pages(40, 50);
    for (auto _ : state)
        for (const QString& p : paths)
            benchmark::DoNotOptimize(help::HelpWindow::_read_file_content(p));
}
BENCHMARK(BM_ReadHelpPages)->Unit(benchmark::kMillisecond);

// The same pages as the window and the search read them: only inside the help folder.
void BM_ReadHelpPagesInside(benchmark::State& state)
{
    const QStringList& paths = help_pages(40, 50);
    for (auto _ : state)
        for (const QString& p : paths)
            benchmark::DoNotOptimize(help::detail::read_page(p, &help::HELP_DIR));
}
BENCHMARK(BM_ReadHelpPagesInside)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
