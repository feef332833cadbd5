// The condition diagram end to end: the drawing thread draws the reference column from the
// template, saves it, and the saved DXF, read back by our reader and by ezdxf, holds every plate,
// manhole, nozzle, dimension and title-block text where the composition puts them, all scaled by
// 1/SCfactor. Failures leave no file.

#include "support_drawing.h"

#include "cad/support_dimension_readers.h"

#include "cad/cad.h"
#include "cad/dxf/dxf.h"
#include "cad/render/render.h"
#include "condition/cad_thread.h"
#include "condition/column_layout.h"
#include "condition/nozzles.h"
#include "core/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

using condition::ColumnParameters;
using support::Shot;

namespace {

// The fields go in by position, so their order here must stay that of the CADThread constructor;
// two neighbours of one type, such as a nozzle's diameter and wall, could change places without
// the compiler noticing. The thread comes back not yet started, which lets the caller connect its
// signals first.
std::unique_ptr<condition::CADThread> make_thread(const ColumnParameters& p, const QString& out)
{
    return std::make_unique<condition::CADThread>(
        p.D, p.HT, p.HD, p.HW, p.NP, p.SR, p.HF, p.N_FEED, p.HR, p.R_RENKONG, p.Ha, p.H1, p.h1,
        p.N_RENKONG, p.N1_DO, p.N1_Th, p.N1_DN, p.N2_DO, p.N2_Th, p.N2_DN, p.N3_DO, p.N3_Th,
        p.N3_DN, p.N4_DO, p.N4_Th, p.N4_DN, p.N5_DO, p.N5_Th, p.N5_DN,
        p.checkBox_IF_noDZ_isChecked, p.david_size, p.sheet_size, out);
}

// Runs one drawing thread to its end; the names of the signals it emitted, in order. `cause`
// gets the failure's cause as a handler of the failure signal reads it from the thread.
QStringList run(const ColumnParameters& p, const QString& out, QString* cause = nullptr)
{
    auto thread = make_thread(p, out);
    QStringList emitted;
    // Direct connections run the handlers at once in the thread that emits. The thread object
    // belongs to the calling thread, which blocks in wait() below, so a queued handler would still
    // be pending when the list is returned. Until wait() returns, only the handlers touch
    // `emitted`, so it needs no lock.
    QObject::connect(thread.get(), &condition::CADThread::start_signal, thread.get(),
                     [&] { emitted << "start"; }, Qt::DirectConnection);
    QObject::connect(thread.get(), &condition::CADThread::draw_successed_signal, thread.get(),
                     [&] { emitted << "successed"; }, Qt::DirectConnection);
    QObject::connect(thread.get(), &condition::CADThread::draw_failed_signal, thread.get(),
                     [&] {
                         emitted << "failed";
                         if (cause)
                             *cause = thread->failure_cause();
                     },
                     Qt::DirectConnection);
    thread->start();
    thread->wait();
    return emitted;
}

// Keeps the order of the input, which matters because COMPARE_SHOTS compares item by item. An
// empty layer matches every layer.
QList<Shot> of_kind(const QList<Shot>& all, const QString& kind, const QString& layer = {})
{
    QList<Shot> out;
    for (const Shot& s : all)
        if (s.kind == kind && (layer.isEmpty() || s.layer == layer))
            out << s;
    return out;
}

// The composition's own texts (plate numbers, manhole and nozzle labels) matching `pattern`:
// multi-line texts on "文本", kLabelHeight high before scaling.
QList<Shot> labels(const QList<Shot>& all, const QString& pattern, double sc)
{
    QList<Shot> out;
    const QRegularExpression re(pattern);
    // value(2) gives 0 for an entity with fewer than three numbers, so such an entity just fails
    // the height check instead of reading past the end. `sc` must be the scale the shots were
    // drawn at: 30 for the saved reference, 1 for the result of compose().
    for (const Shot& s : all)
        if (s.kind == "MTEXT" && s.layer == "文本" &&
            support::near(s.numbers.value(2), condition::kLabelHeight / sc) &&
            re.match(s.text).hasMatch())
            out << s;
    return out;
}

// One match anywhere is enough: order and duplicates play no part. Where these matter,
// COMPARE_SHOTS or a count is used instead.
bool contains(const QList<Shot>& all, const Shot& wanted)
{
    for (const Shot& s : all)
        if (support::same(s, wanted))
            return true;
    return false;
}

// The composition alone, at full size, on a fresh document from the template: model space
// afterwards and whether the layout failed.
QList<Shot> compose(const ColumnParameters& p, bool* failed = nullptr)
{
    // The engine instance is quit on both ways out, normal and by exception. No scaling step runs
    // here, so coordinates are full-size millimetres and the tests compare them without dividing
    // by a scale.
    cad::Application acad = cad::Application::Create();
    QList<Shot> out;
    bool threw = false;
    try {
        cad::Document doc = acad.Documents().Open(support::built_template());
        cad::Space ms = doc.ModelSpace();
        doc.setActiveDimStyle(doc.DimStyles().Item("wq1-30"));
        // A failure of the layout itself is caught here, so that what was drawn before it is still
        // collected; failure_stops_before_the_nozzle_at_fault looks at exactly that. An exception
        // from opening the template or from setting the style goes to the outer handler, which
        // quits the engine and passes it on.
        try {
            condition::draw_column_layout(doc, ms, p.D / 2, condition::cylinder_height(p),
                                          condition::total_height(p), p);
        } catch (const std::exception&) {
            threw = true;
        }
        out = support::shots(ms);
    } catch (...) {
        acad.Quit();
        throw;
    }
    acad.Quit();
    // A caller that passes no flag gets a shortened list without notice after a failed layout, so
    // it has to check the number of entities itself.
    if (failed)
        *failed = threw;
    return out;
}

// The reference column's spacings below plates 1 to 19: manhole spaces below plates 2 and 16,
// the feed space below plate 9.
QList<double> reference_spacings()
{
    // Index n - 1 holds the space below plate n. The space below plate 9 holds both a manhole and
    // the feed and takes the feed's 800, not the manhole's 650. The sum is 16 * 450 + 2 * 650 +
    // 800 = 9300.
    QList<double> s(19, 450);
    s[1] = 650;
    s[8] = 800;
    s[15] = 650;
    return s;
}

// Plate lines y, plates 1 to 20, at full size.
QList<double> plate_levels()
{
    // Plate 1 lies 1200 below the top of the shell, and each further plate one spacing lower:
    // -1200, -1650, -2300 and so on down to plate 20 at -1200 - 9300 = -10500.
    QList<double> y{-1200};
    for (double s : reference_spacings())
        y << y.last() - s;
    return y;
}

constexpr double kSC = 30; // A1 for the reference column's 15275 mm
// Height of the cylindrical shell: 1200 above plate 1, 9300 of plate spacings and 1500 below plate
// 20. Its top edge is y = 0, so its bottom edge is y = -12000.
constexpr double kHc = 12000;

// An expected label of the saved reference drawing. Position is given in full-size millimetres;
// position and text height are both divided by the scale here, so callers must not scale them
// first.
Shot text(double x, double y, const QString& t)
{
    return {"MTEXT", QStringLiteral("文本"), {x / kSC, y / kSC, condition::kLabelHeight / kSC}, t};
}

// An expected aligned dimension: two measured points, the text position, then the value it shows.
// The six coordinates are scaled but the value is not, since a dimension must read full size: a
// 450 spacing is drawn 15 long at 1:30 and still shows 450.
Shot aligned(double x1, double y1, double x2, double y2, double tx, double ty)
{
    return {"DIMALIGNED", QStringLiteral("标注"),
            {x1 / kSC, y1 / kSC, x2 / kSC, y2 / kSC, tx / kSC, ty / kSC,
             std::hypot(x2 - x1, y2 - y1)},
            QStringLiteral("wq1-30")};
}

// A macro and not a function because QCOMPARE and QVERIFY2 leave the function they stand in when
// they fail: this way the test slot itself ends, and the report names its line. Both arguments are
// evaluated once, and the sizes are compared first so that the index stays inside both lists.
#define COMPARE_SHOTS(actual, expected)                                                         \
    do {                                                                                        \
        const QList<Shot> a_ = (actual), e_ = (expected);                                       \
        QCOMPARE(a_.size(), e_.size());                                                         \
        for (qsizetype i_ = 0; i_ < a_.size(); ++i_)                                            \
            QVERIFY2(support::same(a_[i_], e_[i_]),                                             \
                     qPrintable(QString("#%1: %2, expected %3")                                 \
                                    .arg(i_ + 1)                                                \
                                    .arg(support::describe(a_[i_]), support::describe(e_[i_])))); \
    } while (0)

// Placeholder texts that must be gone from the finished drawing. Each starts with "第" and ends
// with "个", with neither character in between, so no marker is part of another and a hit in
// title_block() points to one marker only.
const QStringList kMarkers{"第三十五个", "第二十五个", "第二十六个", "第二十七个", "第二十八个",
                           "第二十九个", "第十九个",   "第二十个",   "第二十一个", "第二十二个",
                           "第二十三个", "第三十个",   "第三十一个", "第三十二个", "第三十三个",
                           "第三十四个", "第二十四个", "第四个"};

} // namespace

// Qt Test runs initTestCase() first and then the slots in the order they are declared; a slot
// named with "_data" supplies the rows for its namesake. The reference drawing is made once and
// then only read, while variants are drawn to paths of their own or composed in memory.
class TestConditionDrawing : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Has to stay ahead of the slots that write into the work folder: it expects the reference
    // drawing to be the only file at the top level, and other_instances_are_left_alone() later
    // leaves first.dxf and second.dxf there.
    void reference_column_is_drawn_and_saved();
    void plate_stack();
    void manholes_and_feed_nozzle();
    void nozzles();
    void axis_and_dimension_chain();
    void composition_order();
    void davit_is_drawn_unless_declined();
    void stack_variants_data();
    void stack_variants();
    void block_scales_are_truncated();
    void frame_and_scale_data();
    void frame_and_scale();
    void title_block();
    void dimensions_read_full_size_elsewhere_data();
    void dimensions_read_full_size_elsewhere();
    void relative_output_path();
    void other_instances_are_left_alone();
    void failures_leave_no_file_data();
    void failures_leave_no_file();
    void failure_stops_before_the_nozzle_at_fault_data();
    void failure_stops_before_the_nozzle_at_fault();
    void picture_of_the_reference_column();

private:
    // Null until initTestCase() has run. It has to live as long as the test object, because every
    // later slot that saves a shared or variant drawing takes its path from it, apart from the
    // failure rows with a folder of their own.
    std::unique_ptr<support::WorkDir> work_;
    QString reference_path_;
    // Model space of the saved reference drawing in its drawn order, already at 1:30. Full-size
    // expectations must be divided by kSC before they are compared with it.
    QList<Shot> reference_;
};

// A failed check here makes Qt Test skip all the other slots, so they can use work_ and reference_
// without checking them again.
void TestConditionDrawing::initTestCase()
{
    QVERIFY2(QFile::exists(support::built_template()), qPrintable(support::built_template()));
    work_ = std::make_unique<support::WorkDir>();
    QVERIFY(work_->ok());
    reference_path_ = work_->path(QStringLiteral("工艺条件图.dxf"));
    QCOMPARE(run(support::reference_column(), reference_path_),
             (QStringList{"start", "successed"}));
    reference_ = support::read_back(reference_path_);
}

void TestConditionDrawing::reference_column_is_drawn_and_saved()
{
    QVERIFY(QFile::exists(reference_path_));
    // Only the drawing: no temporary file left beside it.
    QCOMPARE(QDir(work_->path(".")).entryList(QDir::Files), QStringList{"工艺条件图.dxf"});

    // ezdxf reports problems it could repair apart from those it could not. Both lists must be
    // empty, as a file that opens only after repairs would not do.
    const support::Ezdxf ez = support::read_with_ezdxf(reference_path_);
    QVERIFY2(ez.failure.isEmpty(), qPrintable(ez.failure));
    QVERIFY2(ez.errors.isEmpty(), qPrintable(ez.errors.join('\n')));
    QVERIFY2(ez.fixes.isEmpty(), qPrintable(ez.fixes.join('\n')));
    // AC1024 is the code of DXF R2010. Codes of the form AC10nn have equal length, so comparing
    // them as strings puts them in order of age.
    QVERIFY(ez.version >= QStringLiteral("AC1024"));
    QCOMPARE(ez.dimstyle, QStringLiteral("wq1-30"));
    // Both readers see the same model space.
    COMPARE_SHOTS(ez.entities, reference_);
}

void TestConditionDrawing::plate_stack()
{
    const QList<double> y = plate_levels();
    const QList<double> s = reference_spacings();
    QList<Shot> blocks, numbers;
    for (int n = 1; n <= 20; ++n) {
        const bool even = n % 2 == 0;
        // Plate 20 has no plate below it, so its block takes the normal spacing of 450. Even
        // plates are inserted at the left wall, x = -500, and odd ones at the right, x = 500.
        const double spacing = n < 20 ? s[n - 1] : 450;
        // X scale int(1000 / 10), Y scale int(spacing / 10), then everything scaled by 1/30.
        blocks << Shot{"INSERT", "0",
                       {(even ? -500 : 500) / kSC, y[n - 1] / kSC, 100 / kSC,
                        std::trunc(spacing / 10) / kSC, 1 / kSC, 0},
                       even ? "偶数板" : "奇数板"};
        // 150 above the line only for an even plate followed by a normal space.
        const bool normal_even = even && n != 2 && n != 16;
        // Plate 4 gets its number 150 above its line; plate 3, being odd, and plate 2, with a
        // manhole below, get theirs at 165. Plate 20 counts as followed by a normal space.
        numbers << text(20, y[n - 1] + (normal_even ? 150 : 165), QString::number(n));
    }
    // Only the plate blocks are kept, rewritten with layer "0", so this comparison covers name,
    // place, scales and order. The layer itself is compared in composition_order().
    QList<Shot> got_blocks;
    for (const Shot& b : of_kind(reference_, "INSERT"))
        if (b.text == "偶数板" || b.text == "奇数板")
            got_blocks << Shot{b.kind, "0", b.numbers, b.text};
    COMPARE_SHOTS(got_blocks, blocks);

    COMPARE_SHOTS(labels(reference_, "^\\d+$", kSC), numbers);
}

void TestConditionDrawing::manholes_and_feed_nozzle()
{
    const QList<double> y = plate_levels();
    // Centres of M1 to M6: half way down the 1200 top space, in the middle of the spaces below
    // plates 2, 9 and 16, half way up the 1500 bottom space and half way down the 3000 skirt. For
    // M3 that is -5000 - 400 = -5400.
    const QList<double> yc{-600, y[1] - 325, y[8] - 400, y[15] - 325, -kHc + 750, -kHc - 1500};
    QList<Shot> circles, marks;
    for (int i = 0; i < 6; ++i) {
        circles << Shot{"CIRCLE", "设备轮廓线", {0, yc[i] / kSC, 225 / kSC}, ""};
        marks << text(50, yc[i], QStringLiteral("M%1").arg(i + 1));
    }
    COMPARE_SHOTS(of_kind(reference_, "CIRCLE"), circles);
    COMPARE_SHOTS(labels(reference_, "^M\\d$", kSC), marks);
    // M1's centre line runs from right to left; the others from left to right.
    QVERIFY(contains(reference_, {"LINE", "中心线", {300 / kSC, -20, -300 / kSC, -20}, ""}));
    // The line runs 300 to each side of the axis, 75 beyond the circle of radius 225. The start
    // point comes first in the numbers, so a line drawn the other way round is a different shot.
    QVERIFY(contains(reference_, {"LINE", "中心线",
                                  {-300 / kSC, yc[2] / kSC, 300 / kSC, yc[2] / kSC}, ""}));
    // The feed nozzle in the middle of the feed space, with its centre line.
    QVERIFY(contains(reference_, text(800, y[8] - 400, "N2")));
    // The centre line starts 150 inside the shell wall at x = 500 and ends at the label's x, 800,
    // which is 150 beyond the flange's outer face at 650.
    QVERIFY(contains(reference_, {"LINE", "中心线",
                                  {350 / kSC, (y[8] - 400) / kSC, 800 / kSC, (y[8] - 400) / kSC},
                                  ""}));
}

void TestConditionDrawing::nozzles()
{
    const QList<double> y = plate_levels();
    // Listed in drawing order, not by name or height: N2 comes first because it is drawn within
    // the plate loop, and the rest follow once the skirt is done. N5 alone sits on the left wall,
    // hence its negative x. T2 is a quarter of the way down the top space (-300), T1 a quarter of
    // the way up the bottom space (375 above -12000).
    const QList<Shot> expected{
        text(800, y[8] - 400, "N2"),
        text(800, -600, "N3"),
        text(-800, -kHc + 750, "N5"),
        // Where N4's wall (280 across) meets the top head: 25 + 0.5 * sqrt(500² - 140²) = 265.
        text(50, 265 + 300, "N4"),
        text(800, -300, "T2"),
        text(800, -kHc + 375, "T1"),
        text(800, -kHc + 750, "L1"),
        // On the outlet pipe's run: -12000 - 25 - 240 - 500.
        text(800, -12765, "N1"),
    };
    COMPARE_SHOTS(labels(reference_, "^[NTL]\\d$", kSC), expected);

    // N1's DN 250 flange: 375 across, 24 thick; its outer face 150 out from the shell.
    QVERIFY(contains(reference_, {"LINE", "设备轮廓线",
                                  {650 / kSC, (-12765 + 187.5) / kSC, 650 / kSC,
                                   (-12765 - 187.5) / kSC}, ""}));
    // The outlet pipe's run ends on the right skirt wall at N1's base point.
    QVERIFY(contains(reference_, {"LINE", "设备轮廓线",
                                  {250 / kSC, -12625 / kSC, 500 / kSC, -12625 / kSC}, ""}));
    // N4 points up: its flange's outer face 150 above its base point.
    QVERIFY(contains(reference_, {"LINE", "设备轮廓线",
                                  {187.5 / kSC, 415 / kSC, -187.5 / kSC, 415 / kSC}, ""}));
}

void TestConditionDrawing::axis_and_dimension_chain()
{
    // The axis from 0.4 * H1 + 210 above the top head down to H1 below the skirt base.
    QVERIFY(contains(reference_,
                     {"LINE", "中心线", {0, 1.4 * (275 + 150) / kSC, 0, -15275 / kSC}, ""}));

    const QList<double> y = plate_levels();
    const QList<double> s = reference_spacings();
    // The list follows the drawing order. M1's diameter comes first; in a space with a manhole,
    // the manhole's own dimension is drawn before the plate spacing, because the manhole is placed
    // while the plate is being handled.
    QList<Shot> dims{aligned(-225, -600, 225, -600, 0, -600)};
    for (int n = 1; n <= 20; ++n) {
        const double Y = y[n - 1];
        if (n == 2 || n == 9 || n == 16) {
            const double yc = Y - s[n - 1] / 2;
            dims << aligned(-225, yc, 225, yc, 0, yc);
        }
        // Nineteen spacings for twenty plates: the space under plate 20 is covered by the
        // bottom-space dimension further down. Extension points lie on the shell at x = 500 and
        // the text 1000 to the right of it.
        if (n < 20)
            dims << aligned(500, Y, 500, Y - s[n - 1], 1500, Y - s[n - 1] / 2);
    }
    // M5 and M6, then the seven overall dimensions. The last spans the whole column, 275 + 12000 +
    // 3000 = 15275, and is set further out, at 1850, to clear the chain at 1500; its text stands
    // level with the top head, not at mid-height.
    dims << aligned(-225, -kHc + 750, 225, -kHc + 750, 0, -kHc + 750)
         << aligned(-225, -kHc - 1500, 225, -kHc - 1500, 0, -kHc - 1500)
         << aligned(0, 275, 0, 0, 1500, 137.5)
         << aligned(500, 0, 500, -1200, 1500, -600)
         << aligned(500, -kHc, 500, -kHc + 1500, 1500, -kHc + 750)
         << aligned(0, -kHc, 0, -kHc - 275, 1500, -kHc - 137.5)
         << aligned(0, -kHc, 0, -kHc - 3000, 1500, -kHc - 1500)
         << aligned(-500, -kHc - 3000, 500, -kHc - 3000, 0, -kHc - 3200)
         << aligned(0, 275, 0, -kHc - 3000, 1850, 137.5);
    COMPARE_SHOTS(of_kind(reference_, "DIMALIGNED"), dims);
}

void TestConditionDrawing::composition_order()
{
    // Kind, layer and text of every entity the composition adds, in the order the steps of the
    // layout call them; the davit's own order is checked on its own.
    auto sig = [](const Shot& s) {
        // Text is compared only for labels and blocks. For a dimension the text field holds the
        // style name, which this slot leaves aside.
        return s.kind + " " + s.layer + (s.kind == "MTEXT" || s.kind == "INSERT" ? " " + s.text : "");
    };
    const QString O = "LINE 设备轮廓线";
    QStringList want;
    auto lines = [&](int n) {
        for (int i = 0; i < n; ++i)
            want << O;
    };
    auto manhole = [&](const QString& label) {
        want << "CIRCLE 设备轮廓线" << "LINE 中心线" << "DIMALIGNED 标注" << "MTEXT 文本 " + label;
    };
    // A nozzle is eight outline lines and its label, then a centre line where asked for. N4 on the
    // top head is the one drawn without it, as it stands next to the column's axis line.
    auto nozzle = [&](const QString& label, bool centre_line) {
        lines(8);
        want << "MTEXT 文本 " + label;
        if (centre_line)
            want << "LINE 中心线";
    };
    lines(4);
    manhole("M1");
    for (int n = 1; n <= 20; ++n) {
        want << QString("INSERT 0 ") + (n % 2 ? "奇数板" : "偶数板") << "MTEXT 文本 " + QString::number(n);
        if (n == 2)
            manhole("M2");
        // In the shared space below plate 9 the manhole is drawn before the feed nozzle, and both
        // before the spacing dimension.
        if (n == 9) {
            manhole("M3");
            nozzle("N2", true);
        }
        if (n == 16)
            manhole("M4");
        if (n < 20)
            want << "DIMALIGNED 标注";
    }
    manhole("M5");
    manhole("M6");
    want << O << O << "ELLIPSE 设备轮廓线" << O << O << "ELLIPSE 设备轮廓线";
    lines(3);
    nozzle("N3", true);
    nozzle("N5", true);
    nozzle("N4", false);
    nozzle("T2", true);
    nozzle("T1", true);
    nozzle("L1", true);
    want << O << O << "ARC 设备轮廓线" << "ARC 设备轮廓线" << O << O;
    nozzle("N1", true);
    want << "LINE 中心线";
    for (int i = 0; i < 7; ++i)
        want << "DIMALIGNED 标注";
    lines(6);

    // The template's own model-space entities come first and the composition is appended after
    // them, so cutting off as many as the untouched template holds leaves the composition alone.
    const qsizetype before = support::read_back(support::built_template()).size();
    const QList<Shot> got = compose(support::reference_column()).mid(before);
    // The davit adds 110 entities, the same number that davit_is_drawn_unless_declined() finds
    // missing without it. With the 195 listed above, that makes 305. The size check also keeps the
    // loop's index inside `got` if the layout stopped early.
    QCOMPARE(got.size(), want.size() + 110);
    for (qsizetype i = 0; i < want.size(); ++i)
        QVERIFY2(sig(got[i]) == want[i], qPrintable(QString("#%1: %2, expected %3")
                                                        .arg(i + 1)
                                                        .arg(support::describe(got[i]), want[i])));
    // The davit comes last, from its upper pad plate at (-R, -l).
    QVERIFY(support::same(got[want.size()], {"LINE", "设备轮廓线", {-500, -110, -520, -110}, ""}));
}

void TestConditionDrawing::davit_is_drawn_unless_declined()
{
    // The davit's first line: the upper pad plate's top edge at (-R, -l), l = 110 for 500/900.
    const Shot pad{"LINE", "设备轮廓线", {-500 / kSC, -110 / kSC, -520 / kSC, -110 / kSC}, ""};
    QVERIFY(contains(reference_, pad));
    // The davit is the only source of rotated dimensions and of lines on "虚线": both counts drop to
    // zero below once it is declined.
    QCOMPARE(of_kind(reference_, "DIMROTATED").size(), 2);
    QCOMPARE(of_kind(reference_, "LINE", "虚线").size(), 4);

    ColumnParameters p = support::reference_column();
    // The flag is negative: true means no davit.
    p.checkBox_IF_noDZ_isChecked = true;
    const QString out = work_->path("no-davit/图.dxf");
    QVERIFY(QDir().mkpath(work_->path("no-davit")));
    QCOMPARE(run(p, out), (QStringList{"start", "successed"}));
    const QList<Shot> got = support::read_back(out);
    QCOMPARE(got.size(), reference_.size() - 110);
    QVERIFY(!contains(got, pad));
    QCOMPARE(of_kind(got, "DIMROTATED").size(), 0);
    QCOMPARE(of_kind(got, "LINE", "虚线").size(), 0);
}

void TestConditionDrawing::stack_variants_data()
{
    QTest::addColumn<int>("NP");
    QTest::addColumn<int>("N_FEED");
    QTest::addColumn<QStringList>("manholes");
    QTest::addColumn<int>("spacing_dims");
    QTest::addColumn<QStringList>("marks");
    QTest::addColumn<bool>("feed_nozzle");

    // M1 and the two manholes below the stack are there whatever the input, so three marks mean
    // that no space between plates holds a manhole.
    const QStringList three{"M1", "M2", "M3"}, four{"M1", "M2", "M3", "M4"};
    QTest::newRow("one plate") << 1 << 10 << QStringList{} << 0 << three << false;
    // Below the last plate: a manhole mark, N2, no spacing dimension.
    QTest::newRow("feed below the last plate") << 20 << 21 << QStringList{} << 19 << four << true;
    // An entry n stands for the space above plate n, that is below plate n - 1. Plate 1 has no
    // plate above it, so a 1 matches nothing, just like 0, negative numbers or anything beyond NP
    // + 1.
    QTest::newRow("feed plate 1") << 20 << 1 << QStringList{} << 19 << three << false;
    QTest::newRow("feed beyond the stack") << 20 << 22 << QStringList{} << 19 << three << false;
    QTest::newRow("manholes matching no plate") << 20 << 22 << QStringList{"0", "-3", "1", "22"}
                                                << 19 << three << false;
    // Entry 21 means the space below plate 20. It gets its manhole, while the number of spacing
    // dimensions stays 19, as these run only between two plates.
    QTest::newRow("manhole below the last plate") << 20 << 22 << QStringList{"21"} << 19 << four
                                                  << false;
    // A space that is both: one mark, the feed spacing.
    QTest::newRow("feed plate among the manholes") << 20 << 10 << QStringList{"10", "10"} << 19
                                                   << four << true;
}

void TestConditionDrawing::stack_variants()
{
    QFETCH(int, NP);
    QFETCH(int, N_FEED);
    QFETCH(QStringList, manholes);
    ColumnParameters p = support::reference_column();
    // SR is the number of manholes in the stack and must be kept in step with the list whenever
    // that is replaced.
    p.NP = NP, p.N_FEED = N_FEED, p.N_RENKONG = manholes, p.SR = int(manholes.size());
    p.checkBox_IF_noDZ_isChecked = true;
    bool failed = true;
    const QList<Shot> got = compose(p, &failed);
    QVERIFY(!failed);

    int plates = 0;
    for (const Shot& i : of_kind(got, "INSERT"))
        plates += i.text == "偶数板" || i.text == "奇数板";
    QCOMPARE(plates, NP);
    // Dimensions on the shell line x = R, less the top and the bottom space.
    int on_shell_line = 0;
    // Exact comparison works because nothing has been scaled: both measured points lie at x = 500
    // as given. The top and bottom spaces use the same line, so the reference column would count
    // 21, less these two 19.
    for (const Shot& d : of_kind(got, "DIMALIGNED"))
        on_shell_line += d.numbers[0] == 500 && d.numbers[2] == 500;
    QTEST(on_shell_line - 2, "spacing_dims");
    QStringList marks;
    for (const Shot& t : labels(got, "^M\\d$", 1))
        marks << t.text;
    QTEST(marks, "marks");
    QTEST(!labels(got, "^N2$", 1).isEmpty(), "feed_nozzle");
    if (N_FEED == NP + 1) {
        // Plate 20 at -1200 - 19 * 450; the feed space below it.
        QVERIFY(contains(got, {"CIRCLE", "设备轮廓线", {0, -1200 - 19 * 450 - 400, 225}, ""}));
    }
}

void TestConditionDrawing::block_scales_are_truncated()
{
    ColumnParameters p = support::reference_column();
    // Sizes that do not divide by ten: 1005 gives 100, 455 gives 45 and 659 gives 65. Rounding to
    // nearest would turn the last into 66. The feed space keeps its 800 and gives 80.
    p.D = 1005, p.HT = 455, p.HR = 659;
    p.checkBox_IF_noDZ_isChecked = true;
    QList<Shot> blocks;
    for (const Shot& i : of_kind(compose(p), "INSERT"))
        if (i.text == "偶数板" || i.text == "奇数板")
            blocks << i;
    QCOMPARE(blocks.size(), 20);
    // Numbers 2 to 4 of a block reference are its X, Y and Z scales. Without the sheet scaling Z
    // stays 1.
    QCOMPARE(blocks[0].numbers.mid(2, 3), (QList<double>{100, 45, 1}));  // normal space
    QCOMPARE(blocks[1].numbers.mid(2, 3), (QList<double>{100, 65, 1}));  // manhole space
    QCOMPARE(blocks[8].numbers.mid(2, 3), (QList<double>{100, 80, 1}));  // feed space
}

void TestConditionDrawing::frame_and_scale_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<int>("factor");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    // H_Cylinder 12000, skirt 3000, head 275, total 15275.
    QTest::newRow("A1") << "A1" << 30 << 22.5 << (-14275.0 / 2) / 30;
    QTest::newRow("A2") << "A2" << 40 << -104.0 << -474.0625;
    QTest::newRow("A3") << "A3" << 50 << -73.0 << -352.25;
}

void TestConditionDrawing::frame_and_scale()
{
    QFETCH(QString, sheet);
    QFETCH(int, factor);
    QFETCH(double, x);
    QFETCH(double, y);
    ColumnParameters p = support::reference_column();
    p.sheet_size = sheet;
    const QString out = work_->path(sheet + "/图.dxf");
    QVERIFY(QDir().mkpath(work_->path(sheet)));
    QCOMPARE(run(p, out), (QStringList{"start", "successed"}));
    const QList<Shot> got = support::read_back(out);

    // Plate 1 at (R, -HD), its number, and every dimension in the scale's style.
    QVERIFY(contains(got, {"INSERT", "0", {500.0 / factor, -1200.0 / factor, 100.0 / factor,
                                           45.0 / factor, 1.0 / factor, 0}, "奇数板"}));
    QVERIFY(contains(got, {"MTEXT", "文本",
                           {20.0 / factor, -1035.0 / factor, condition::kLabelHeight / factor},
                           "1"}));
    for (const Shot& d : of_kind(got, "DIMALIGNED") + of_kind(got, "DIMROTATED"))
        QCOMPARE(d.text, QStringLiteral("wq1-%1").arg(factor));

    // The frame is exploded at its insertion point: each line of the block, moved there.
    const cad::model::Drawing tpl = cad::dxf::load_dxf(support::built_template());
    // The frame block is named after the sheet's digit: "A1" uses "c1".
    const int b = tpl.find_block(QStringLiteral("c") + sheet.right(1));
    QVERIFY(b >= 0);
    const cad::model::Block& block = tpl.blocks[b];
    int lines = 0;
    for (const cad::model::Record& r : block.entities.records) {
        if (r.kind != cad::model::Kind::Line)
            continue;
        // A record holds only its kind, its layer and a slot; the geometry lies in a separate list
        // for each kind, so the kind has to be checked before the slot is used on `lines`.
        const cad::model::LineData& l = block.entities.lines[r.slot];
        // Moves a line from block coordinates to the drawing: insertion point less the block's
        // base point. A pure shift is enough only while the frame is inserted at scale 1 and
        // unrotated.
        const double dx = x - block.base[0], dy = y - block.base[1];
        QVERIFY2(contains(got, {"LINE", tpl.layers[r.layer].name,
                                {l.a[0] + dx, l.a[1] + dy, l.b[0] + dx, l.b[1] + dy}, ""}),
                 qPrintable(QString("frame line %1").arg(lines)));
        ++lines;
    }
    // Without this check a frame block holding no lines would pass, since the loop would have
    // compared nothing. A rectangular border alone has four.
    QVERIFY(lines >= 4);
    // No frame or "kvr" reference is left; their contents stay.
    for (const Shot& i : of_kind(got, "INSERT"))
        QVERIFY2(i.text == "偶数板" || i.text == "奇数板", qPrintable(i.text));

    const support::Ezdxf ez = support::read_with_ezdxf(out);
    QVERIFY2(ez.failure.isEmpty() && ez.errors.isEmpty() && ez.fixes.isEmpty(),
             qPrintable(ez.failure + ez.errors.join('\n') + ez.fixes.join('\n')));
    QCOMPARE(ez.dimstyle, QStringLiteral("wq1-%1").arg(factor));
}

void TestConditionDrawing::title_block()
{
    QStringList texts;
    for (const Shot& s : reference_)
        if (s.kind == "MTEXT" || s.kind == "TEXT")
            texts << s.text;
    // Every placeholder is replaced as a whole.
    for (const QString& m : kMarkers)
        for (const QString& t : texts)
            QVERIFY2(!t.contains(m), qPrintable(t));
    const QStringList wanted{
        "M1-6",          "Class150 DN250", "Class150 DN50",  "Class150 DN80",  "Class150 DN250",
        "Class150 DN125", "∅280.0×8.0",    "∅57.0×3.5",      "∅89.0×4.0",      "∅280.0×8.0",
        "∅133.0×4.0",    "法兰PL250-150FF", "法兰PL50-150FF", "法兰PL80-150FF", "法兰PL250-150FF",
        "法兰PL125-150FF", "椭圆封头DN1000", "1:30"};
    // The whole text has to match, not just a part of it, so a leftover placeholder or stray
    // characters around a value make this fail.
    for (const QString& w : wanted)
        QVERIFY2(texts.contains(w), qPrintable(w));
}

void TestConditionDrawing::dimensions_read_full_size_elsewhere_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<int>("NP");
    QTest::addColumn<bool>("davit");
    QTest::addColumn<int>("factor");
    QTest::newRow("A1 1:20, few plates") << "A1" << 8 << true << 20;
    QTest::newRow("A1 1:30") << "A1" << 20 << true << 30;
    QTest::newRow("A2 1:40") << "A2" << 20 << true << 40;
    QTest::newRow("A3 1:50, no davit") << "A3" << 20 << false << 50;
    QTest::newRow("A3 1:70, many plates") << "A3" << 35 << true << 70;
}

// A CAD program that measures each dimension itself shows the full-size millimetres too, not the
// drawn length: LibreCAD and ezdxf read the value our viewer paints and the file's pictures hold.
void TestConditionDrawing::dimensions_read_full_size_elsewhere()
{
    QFETCH(QString, sheet);
    QFETCH(int, NP);
    QFETCH(bool, davit);
    QFETCH(int, factor);
    ColumnParameters p = support::reference_column();
    p.sheet_size = sheet;
    p.NP = NP;
    p.N_RENKONG = NP < 10 ? QStringList{"3", "5"} : p.N_RENKONG;   // the feed plate among them
    p.SR = int(p.N_RENKONG.size());
    p.N_FEED = NP < 10 ? 5 : p.N_FEED;
    p.checkBox_IF_noDZ_isChecked = !davit;
    // Checked before drawing, so that a change in how the scale is chosen shows up here and not as
    // a puzzling difference between readers. Eight plates on A1 fit at 1:20, while twenty need
    // 1:30.
    QCOMPARE(condition::sheet_fit_of(p).SCfactor, factor);
    const QString folder = work_->path(QStringLiteral("elsewhere-%1-%2").arg(sheet).arg(NP));
    QVERIFY(QDir().mkpath(folder));
    const QString out = folder + "/图.dxf";
    QCOMPARE(run(p, out), (QStringList{"start", "successed"}));

    const support::OtherReaders other = support::read_dimensions_elsewhere(out, folder + "/readers");
    QVERIFY2(other.failure.isEmpty(), qPrintable(other.failure));
    QVERIFY2(other.errors.isEmpty() && other.fixes.isEmpty(),
             qPrintable((other.errors + other.fixes).join('\n')));
    const QStringList viewer = support::viewer_texts(out, QStringLiteral("标注"));
    // Three manholes lie outside the stack and SR within it. With the seven overall dimensions and
    // the davit's two, the reference column comes to 19 + 6 + 7 + 2 = 34.
    const qsizetype spacings = NP - 1, manholes = 3 + p.SR, davit_dims = davit ? 2 : 0;
    QCOMPARE(other.dimensions.size(), spacings + manholes + 7 + davit_dims);
    QString parted;
    // `parted` is filled by the call and must stay empty: any text in it describes where the
    // readers disagree.
    const QStringList shown =
        support::full_size_values(other, viewer, QStringLiteral("wq1-%1").arg(factor), parted);
    QVERIFY2(parted.isEmpty(), qPrintable(parted));
    // The plate spacing and the manholes, whatever the scale.
    QVERIFY2(shown.count("450") >= manholes + 1, qPrintable(shown.join(' ')));
    if (davit)
        QVERIFY2(shown.contains("900"), qPrintable(shown.join(' ')));
    QVERIFY(other.librecad_compared && other.librecad_plotted);
    QVERIFY2(other.drawn_lengths_differ, "LibreCAD's plot does not show the dimension texts");
    QVERIFY2(other.librecad_shows_ezdxf,
             qPrintable("LibreCAD shows other values than ezdxf: " + other.librecad_difference));
}

// A relative path is taken from the working directory, so the file turns up under work_ only while
// the work folder is the current one.
void TestConditionDrawing::relative_output_path()
{
    QVERIFY(QDir().mkpath(work_->path("relative")));
    QCOMPARE(run(support::reference_column(), "relative/./图.dxf"),
             (QStringList{"start", "successed"}));
    QVERIFY(QFile::exists(work_->path("relative/图.dxf")));
}

void TestConditionDrawing::other_instances_are_left_alone()
{
    // A drawing open in this thread's engine stays open while drawing threads, two at once,
    // open, close and quit their own.
    cad::Application mine = cad::Application::Create();
    cad::Document open = mine.Documents().Open(support::built_template());
    const int before = open.ModelSpace().Count();

    ColumnParameters p = support::reference_column();
    auto first = make_thread(p, work_->path("first.dxf"));
    p.sheet_size = "A3";
    auto second = make_thread(p, work_->path("second.dxf"));
    // Atomic because the direct connections run both handlers in the drawing threads, possibly at
    // the same moment.
    QAtomicInt failed = 0;
    for (auto* t : {first.get(), second.get()})
        QObject::connect(t, &condition::CADThread::draw_failed_signal, t, [&] { ++failed; },
                         Qt::DirectConnection);
    first->start();
    second->start();
    // The time limit turns two threads blocking each other into a failed check instead of a run
    // that never ends.
    QVERIFY(first->wait(60000) && second->wait(60000));
    QCOMPARE(failed.loadRelaxed(), 0);

    QCOMPARE(mine.Documents().Count(), 1);
    QCOMPARE(open.ModelSpace().Count(), before);
    mine.Quit();
    // Drawn beside a second thread, the column must come out identical to the one drawn alone. The
    // A3 drawing must differ, which shows that the two threads did not share parameters or a
    // document.
    QCOMPARE(support::read_back(work_->path("first.dxf")), reference_);
    QVERIFY(support::read_back(work_->path("second.dxf")) != reference_);
}

void TestConditionDrawing::failures_leave_no_file_data()
{
    QTest::addColumn<QString>("fault");
    // The cause as the board gets it; "<cwd>" is the working directory, "<out-dir>" the output's
    // folder. Where it is not the engine's own words, these are logged on a line of their own.
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("engine");
    const QString edited = QStringLiteral("（图纸模板可能被改动过，请恢复程序自带的模板）");
    QTest::newRow("missing template") << "template" << "找不到图纸模板：<cwd>/korpe/c - COPY.dxf" << "";
    QTest::newRow("missing dimension style")
        << "style" << "绘制过程中出错：图纸模板中没有标注样式“wq1-30”" + edited
        << "unknown dimension style \"wq1-30\"";
    QTest::newRow("missing frame block") << "block" << "绘制过程中出错：图纸模板中没有图块“c1”" + edited
                                         << "InsertBlock: unknown block \"c1\"";
    QTest::newRow("missing layer") << "layer" << "绘制过程中出错：图纸模板中没有图层“中心线”" + edited
                                   << "unknown layer \"中心线\"";
    QTest::newRow("nozzle DN without flange") << "dn" << "绘制过程中出错：no flange of DN 1200.0" << "";
    // Half of 1001 is 500.5, wider than the radius of 500, so the point where N4 meets the head
    // needs the root of 500² - 500.5² = -500.25.
    QTest::newRow("N4 wider than the column")
        << "n4" << "绘制过程中出错：math domain error: square root of -500.250000" << "";
    QTest::newRow("empty manhole entry")
        << "comma" << "绘制过程中出错：invalid literal for int() with base 10: ''" << "";
    QTest::newRow("NaN top space")
        << "nan" << "绘制过程中出错：图形中有坐标不是有限的数值（请检查输入的尺寸是否过大或无效）"
        << "AddLine: the end point (-500.0, nan, 0.0) is not finite";
    QTest::newRow("unknown sheet size")
        << "sheet" << "绘制过程中出错：no sheet length for sheet size 'A4'" << "";
    QTest::newRow("output folder missing") << "folder" << "保存位置的文件夹不存在：<out-dir>" << "";
}

void TestConditionDrawing::failures_leave_no_file()
{
    QFETCH(QString, fault);
    // A folder of its own for each row, as several rows damage the template in it. The "template"
    // row asks for one without a template.
    support::WorkDir work(fault != "template");
    QVERIFY(work.ok());
    ColumnParameters p = support::reference_column();
    if (fault == "style") {
        // The template without its 1:30 dimension style.
        QFile f(work.template_path());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray dxf = f.readAll();
        f.close();
        // Makes sure the edit below has something to change; otherwise the drawing would succeed
        // and the failure would be reported at the wrong place. The new name has the same length
        // and the rest of the file is untouched.
        QVERIFY(dxf.contains("wq1-30"));
        dxf.replace("wq1-30", "wq9-30");
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(dxf);
        f.close();
    } else if (fault == "block" || fault == "layer") {
        // Renaming the entry through the model breaks only the look-up by name: what refers to the
        // block or layer by index still points to it after saving.
        cad::model::Drawing dwg = cad::dxf::load_dxf(work.template_path());
        if (fault == "block")
            dwg.blocks[std::size_t(dwg.find_block("c1"))].name = "c1x";
        else
            dwg.layers[std::size_t(dwg.find_layer("中心线"))].name = "中心线x";
        cad::dxf::save_dxf(dwg, work.template_path());
    } else if (fault == "dn") {
        p.N3_DN = 1200;
    } else if (fault == "n4") {
        p.N4_DO = 1001;
    } else if (fault == "comma") {
        p.N_RENKONG = {"3", "10", "17", ""};
    } else if (fault == "nan") {
        // NaN passes every comparison-free calculation unnoticed and surfaces only when the first
        // line with such a coordinate is added.
        p.HD = std::nan("");
    } else if (fault == "sheet") {
        p.sheet_size = "A4";
    }
    const QString out = work.path(fault == "folder" ? "missing/图.dxf" : "图.dxf");
    if (fault != "folder") {
        // A file already at the path stays as it was.
        QFile old(out);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    QTemporaryDir logs;
    core::Logger& log = core::get_logger("module");
    log.add_file_output(logs.filePath("module.log"));
    QString cause;
    const QStringList emitted = run(p, out, &cause);
    // The logger is found by name and outlives this row, so its file output has to be removed
    // before the log is read and before its folder is deleted; otherwise later rows would go on
    // writing to it.
    log.remove_outputs();
    QCOMPARE(emitted, (QStringList{"start", "failed"}));
    QFETCH(QString, expected);
    expected.replace("<cwd>", QDir::currentPath()).replace("<out-dir>", QFileInfo(out).absolutePath());
    QCOMPARE(cause, expected);
    QFile record(logs.filePath("module.log"));
    QVERIFY(record.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(record.readAll()).split('\n', Qt::SkipEmptyParts);
    QFETCH(QString, engine);
    // One line when the cause is logged alone, two when the engine's own words are logged as well;
    // those come first, and the line with the cause last.
    QCOMPARE(lines.size(), engine.isEmpty() ? 1 : 2);
    if (!engine.isEmpty()) {
        const QString words = lines.takeFirst();
        QVERIFY2(words.endsWith(" - module - ERROR - " + engine), qPrintable(words));
    }
    QVERIFY2(lines[0].endsWith(" - module - ERROR - 绘制工艺条件图时出错: " + cause), qPrintable(lines[0]));
    // With the folder missing, no file may have appeared. In every other row the file put there
    // beforehand must be unchanged, so a failed run neither empties nor replaces an earlier
    // drawing.
    if (fault == "folder") {
        QVERIFY(!QFile::exists(out));
    } else {
        QFile old(out);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
    }
    // Whatever remains besides the drawing itself, such as a half-written temporary file, makes
    // this fail. The log lies in a folder of its own and does not count.
    QStringList left = QDir(work.path(".")).entryList(QDir::Files);
    left.removeAll("图.dxf");
    QCOMPARE(left, QStringList{});
}

void TestConditionDrawing::failure_stops_before_the_nozzle_at_fault_data()
{
    QTest::addColumn<QString>("nozzle");
    QTest::addColumn<QString>("last_label");
    QTest::addColumn<Shot>("last_entity");
    // N3, the first nozzle after the skirt, fails at its flange look-up; N4 fails at its base
    // point, right after N5 and its centre line.
    QTest::newRow("N3 DN 1200") << "N3" << "N2"
                                << Shot{"LINE", "设备轮廓线", {500, -15000, -500, -15000}, ""};
    QTest::newRow("N4 wider than the column") << "N4" << "N5"
                                              << Shot{"LINE", "中心线",
                                                      {-350, -11250, -800, -11250}, ""};
}

void TestConditionDrawing::failure_stops_before_the_nozzle_at_fault()
{
    QFETCH(QString, nozzle);
    QFETCH(QString, last_label);
    ColumnParameters p = support::reference_column();
    if (nozzle == "N3")
        p.N3_DN = 1200;
    else
        p.N4_DO = 1001;
    bool failed = false;
    const QList<Shot> got = compose(p, &failed);
    QVERIFY(failed);
    const QList<Shot> nozzle_labels = labels(got, "^[NTL]\\d$", 1);
    QVERIFY(!nozzle_labels.isEmpty());
    // The last label tells how far the layout came. N2 is the answer for a fault in N3 because it
    // was drawn within the plate loop, long before the other nozzles.
    QCOMPARE(nozzle_labels.last().text, last_label);
    // Nothing of the failing nozzle was drawn.
    QFETCH(Shot, last_entity);
    QVERIFY2(support::same(got.last(), last_entity), qPrintable(support::describe(got.last())));
}

void TestConditionDrawing::picture_of_the_reference_column()
{
    cad::Application acad = cad::Application::Create();
    cad::Document doc = acad.Documents().Open(reference_path_);
    const QImage picture = cad::render::picture(doc.Database(), 2400);
    // Quit only after the picture is made, as rendering reads the open document's database; the
    // image does not depend on it afterwards.
    acad.Quit();
    QVERIFY(!picture.isNull());
    // Looks at every second pixel in both directions, a quarter of the picture. The threshold only
    // tells a drawing from an almost blank sheet and says nothing about what is drawn.
    int dark = 0;
    for (int y = 0; y < picture.height(); y += 2)
        for (int x = 0; x < picture.width(); x += 2)
            dark += qGray(picture.pixel(x, y)) < 128;
    QVERIFY(dark > 1000);
    // Left beside the test for a look.
    QVERIFY(picture.save(QCoreApplication::applicationDirPath() + "/condition_diagram_A1.png"));
}

// Supplies main(). The moc include after it is needed because the Q_OBJECT class is defined in a
// .cpp: without it the class's meta-object code would be missing at link time.
QTEST_MAIN(TestConditionDrawing)
#include "test_condition_drawing.moc"
