// One save of a small report over an old one, in a folder of many other files: the road's own
// cost, which must not grow with the folder. The folder lies on the disk that holds the temporary
// folder (TMPDIR) or, with the second argument 1, in /dev/shm (tmpfs).

#include "core/save_file.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void BM_SaveInFolder(benchmark::State& state)
{
    const int others = int(state.range(0));
    const bool in_memory = state.range(1) == 1;
    QTemporaryDir dir(in_memory ? QStringLiteral("/dev/shm/bench_save-XXXXXX") : QDir::tempPath() + QStringLiteral("/bench_save-XXXXXX"));
    if (!dir.isValid()) {
        state.SkipWithError("no folder for the files");
        return;
    }
    for (int i = 0; i < others; ++i) {
        QFile f(dir.filePath(QStringLiteral("drawing-%1.dxf").arg(i)));
        if (!f.open(QIODevice::WriteOnly)) {
            state.SkipWithError("the folder's files could not be made");
            return;
        }
    }
    const QString path = dir.filePath(QStringLiteral("逐板计算过程.docx"));
    const QByteArray report(8 * 1024, 'r');
    core::save_file(path, report);
    for (auto _ : state)
        core::save_file(path, report);
    state.SetLabel(in_memory ? "tmpfs" : "disk");
}
BENCHMARK(BM_SaveInFolder)
    ->ArgsProduct({{0, 100000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
