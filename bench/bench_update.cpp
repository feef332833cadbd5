// Long texts in an update reply, from the reply to a laid-out window: change notes of 700 000
// characters shown in the update dialog (in several scripts, and as long as a reply may be), and a reply whose latest version is 1 000 000
// characters, which the query names as malformed before any window lays it out. For comparison
// also the dialog given such a version directly. Runs offscreen unless QT_QPA_PLATFORM says
// otherwise, in a scratch working directory.

#include "update/update_check.h"
#include "update/update_dialog.h"
#include "update/workers.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QJsonObject>
#include <QTemporaryDir>

#include <stdexcept>

namespace {

QByteArray reply_body(const QByteArray& version, const QByteArray& changelog)
{
    return R"({"success": true, "has_update": true, "current_version": "Tesmorak_v1.1.0202508",
               "latest_version": {"version": ")" + version + R"(", "changelog": ")" + changelog + "\"}}";
}

// Built, shown and laid out until the event queue is empty, then closed.
void show_dialog(const QJsonObject& reply)
{
    update::UpdateDialog dialog(reply);
    dialog.show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(dialog.height());
    dialog.hide();
}

void BM_DialogWithLongNotes(benchmark::State& state)
{
    const QJsonObject reply = update::reply_object(
        reply_body("Tesmorak_v1.2.0202601", QByteArray("1. fixed the hole count of large trays; ").repeated(17500)));
    for (auto _ : state)
        show_dialog(reply);
}
BENCHMARK(BM_DialogWithLongNotes)->Unit(benchmark::kMillisecond)->Iterations(3);

// Notes without a blank: lines broken inside the one long word.
void BM_DialogWithUnbrokenNotes(benchmark::State& state)
{
    const QJsonObject reply =
        update::reply_object(reply_body("Tesmorak_v1.2.0202601", QByteArray(state.range(0), 'n')));
    for (auto _ : state)
        show_dialog(reply);
}
BENCHMARK(BM_DialogWithUnbrokenNotes)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(700000);

// Notes in other scripts: Chinese, characters beyond the basic plane (two UTF-16 units each; CJK
// extension B, which the program's fonts lack, and emoji), as a server may send them.
QByteArray notes_in(int script, qint64 bytes_or_chars, bool fill_bytes)
{
    static const char* const pieces[] = {"1. fixed the hole count of large trays; ", "修正了塔板孔数计算，",
                                         "\xf0\xa0\x80\x80\xf0\xa0\x80\x81\xf0\xa0\x80\x82\xf0\xa0\x80\x83",
                                         "\xf0\x9f\x98\x80\xf0\x9f\x98\x81\xf0\x9f\x98\x82\xf0\x9f\x98\x83"};
    const QByteArray piece = pieces[script];
    const qsizetype unit = fill_bytes ? piece.size() : QString::fromUtf8(piece).toUcs4().size();
    return piece.repeated(bytes_or_chars / unit);
}

void BM_DialogWithNotesInScript(benchmark::State& state)
{
    const QJsonObject reply = update::reply_object(
        reply_body("Tesmorak_v1.2.0202601", notes_in(int(state.range(0)), update::kMaxNotesChars, false)));
    for (auto _ : state)
        show_dialog(reply);
}
BENCHMARK(BM_DialogWithNotesInScript)->Unit(benchmark::kMillisecond)->Iterations(3)->DenseRange(0, 3);

// A reply as long as the query takes, all notes: the most characters (ASCII), and the slowest
// to lay out for their bytes (extension B, four bytes each).
void BM_DialogWithNotesToTheCap(benchmark::State& state)
{
    const QByteArray frame = reply_body("Tesmorak_v1.2.0202601", "");
    const QJsonObject reply = update::reply_object(reply_body(
        "Tesmorak_v1.2.0202601", notes_in(int(state.range(0)), update::kMaxReplyBytes - frame.size(), true)));
    for (auto _ : state)
        show_dialog(reply);
}
BENCHMARK(BM_DialogWithNotesToTheCap)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(0)->Arg(2);

// The longest way to write the longest notes, each character escaped as a surrogate pair: decoded.
void BM_ReplyOfEscapedNotes(benchmark::State& state)
{
    QByteArray notes;
    for (const QChar c : QString::fromUtf8(notes_in(2, update::kMaxNotesChars, false)))
        notes += "\\u" + QByteArray::number(c.unicode(), 16);
    const QByteArray body = reply_body("Tesmorak_v1.2.0202601", notes);
    for (auto _ : state)
        benchmark::DoNotOptimize(update::reply_object(body));
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(BM_ReplyOfEscapedNotes)->Unit(benchmark::kMillisecond);

// The query's handling of the decoded body: it decodes, finds an update and refuses the version.
void BM_ReplyWithLongVersion(benchmark::State& state)
{
    const QByteArray body = reply_body(QByteArray(1000000, '9'), "notes");
    for (auto _ : state) {
        try {
            update::check_versions(update::reply_object(body));
            state.SkipWithError("a million-character version was taken");
            return;
        } catch (const std::runtime_error& e) {
            benchmark::DoNotOptimize(e.what());
        }
    }
}
BENCHMARK(BM_ReplyWithLongVersion)->Unit(benchmark::kMillisecond);

void BM_DialogWithLongVersion(benchmark::State& state)
{
    const QJsonObject reply = update::reply_object(reply_body(QByteArray(1000000, '9'), "notes"));
    for (auto _ : state)
        show_dialog(reply);
}
BENCHMARK(BM_DialogWithLongVersion)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir scratch;
    QDir::setCurrent(scratch.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
