// The tray drawing road: a whole drawing from the template to the saved file, read back by our
// reader and by ezdxf; its failures; the thread's signals and hole count.

#include "tray/hole_patterns.h"
#include "tray/tb_cad_thread.h"
#include "tray/tray_geometry.h"

#include "cad/support_dimension_readers.h"

#include "cad/cad.h"
#include "cad/dxf/dxf.h"
#include "cad/render/render.h"
#include "core/logging.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// Draws trays with tbCADThread and compares the DXF file it leaves with values worked out in the
// test. reference_tray() and reference_holes() make the input, WorkDir gives the thread a private
// current directory with korpe/c-tb.dxf in it, and read_back() turns the saved file into plain
// values. Hole counts are checked by lattice_count(), which recounts the pattern from pitches
// given in the test data. Nine of the cases call draw_taban() directly on the test's thread; three
// call start() to run it as a real thread. The current directory belongs to the whole process, so
// a WorkDir must outlive the drawing made in it.
const QString kTemplate = QStringLiteral(TESMORAK_RUN_DIR "/korpe/c-tb.dxf");

// A temporary working directory, with or without "korpe/c-tb.dxf".
class WorkDir {
public:
    // An early return leaves ok_ false, so a test that checks ok() first does not go on to draw in
    // some other directory. Without the template, the korpe folder is still made and the current
    // directory still changes; just the copy is skipped.
    explicit WorkDir(bool with_template = true) : previous_(QDir::currentPath())
    {
        if (!dir_.isValid() || !QDir(dir_.path()).mkpath(QStringLiteral("korpe")))
            return;
        // The drawings open this copy, so failures() can rewrite the template without changing the
        // one in the run directory.
        if (with_template && !QFile::copy(kTemplate, path(QStringLiteral("korpe/c-tb.dxf"))))
            return;
        ok_ = QDir::setCurrent(dir_.path());
    }
    // The destructor body runs before dir_ is destroyed, so the process has left the temporary
    // directory by the time QTemporaryDir removes it. Some systems refuse to delete a directory
    // that is current.
    ~WorkDir() { QDir::setCurrent(previous_); }
    bool ok() const { return ok_; }
    // Joins names without creating anything, which lets failures() ask for missing/t.dxf in a
    // folder that does not exist.
    QString path(const QString& relative) const { return dir_.filePath(relative); }

private:
    QTemporaryDir dir_;
    QString previous_;
    bool ok_ = false;
};

// D 1000, Wc 50, Wd 120, Ws 70 + 70, d0 5, t 15, t' 20, h' 12, one piece.
tray::TrayRecord reference_tray(int pieces = 1)
{
    // The braces fill the record by position: D, Wc, Wd, the two Ws, pieces. Two numbers used
    // below follow from them: the active circle has radius 1000/2 - 50 = 450, and a calming line
    // stands 1000/2 - 120 - 70 = 310 from the centre.
    return {1000, 50, 120, 70, 70, pieces};
}

// Fills an entry for all three layouts whichever is chosen, so a test can spoil an entry that is
// not in use. The arrangement is stored unchecked; nothing_to_draw() relies on that to send a name
// that has no entry.
tray::HoleRecord reference_holes(const QString& arrangement, const QString& cat = "A")
{
    tray::HoleRecord h;
    h.arrangement = arrangement;
    // An entry is filled in the order hole_space, hole_diameter, row_space, col_space, cat. The
    // first two layouts are set by the pitch 15, while the isosceles one has pitch 0 and is set by
    // 20 and 12.
    h.entries[tray::kStaggered] = {15, 5, 0, 0, cat};
    h.entries[tray::kInLine] = {15, 5, 0, 0, cat};
    h.entries[tray::kIsosceles] = {0, 5, 20, 12, cat};
    return h;
}

// Holds copied values, so it stays usable after the engine that read them has quit. Circles are at
// sheet scale but dimensions give the tray's own size: at 1:4 the reference outline has radius 125
// and its diameter reads 1000.
struct Saved {
    QList<cad::Point> circles;   // centre x, y and radius, in model-space order
    QStringList texts;
    QStringList blocks;
    QList<std::pair<QString, double>> dimensions;   // style, value shown
    QString active_style;
};

// Opens the file on an engine of its own and quits it before returning, so two_drawings_at_once()
// can call it while another engine on the same thread keeps a document open.
Saved read_back(const QString& path)
{
    Saved s;
    cad::Application app = cad::Application::Create();
    cad::Document doc = app.Documents().Open(path);
    s.active_style = doc.ActiveDimStyle().Name();
    for (cad::Entity e : doc.ModelSpace().Entities()) {
        const QString kind = e.EntityName();
        // Circles, texts and block references are matched by their exact class names, dimensions
        // by the word their several class names share. Entities of other kinds, such as lines, are
        // passed over.
        if (kind == QLatin1String("AcDbCircle"))
            s.circles.append({e.Center()[0], e.Center()[1], e.Radius()});
        else if (kind == QLatin1String("AcDbText") || kind == QLatin1String("AcDbMText"))
            s.texts.append(e.TextString());
        else if (kind == QLatin1String("AcDbBlockReference"))
            s.blocks.append(e.Name());
        else if (kind.contains(QLatin1String("Dimension")))
            s.dimensions.append({e.StyleName(), e.Measurement()});
    }
    app.Quit();
    return s;
}

// A run that does not start, times out or exits with an error comes back as an object with the key
// "failure". The caller tests for the key, so a failure with nothing on standard error still
// counts as one.
QJsonObject read_with_ezdxf(const QString& path)
{
    QProcess p;
    // The path goes as an argument of its own, with no shell between, so its Chinese characters
    // and any spaces need no quoting.
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(TEST_FIXTURES_DIR "/tray_summary.py"), path});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return {{QStringLiteral("failure"), QString::fromUtf8(p.readAllStandardError())}};
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Holes of a pattern counted from its lattice: x0 + n·a, y0 + k·b with n + k + s even, kept
// when they stay inside the active circle (one piece).
int lattice_count(const tray::HolePlan& p, double a, double b, int s, double r, double R_small)
{
    int n_holes = 0;
    // Rows run from one more below the centre than above it: with max_rows 3, k goes from -3 to 2.
    // The n range spans both offsets of a row, so 24 columns give n = 0 to 46.
    for (int k = -p.max_rows; k <= p.max_rows - 1; ++k)
        for (int n = 0; n <= 2 * (p.max_columns - 1); ++n) {
            // Compared with 0 and not with 1, because the remainder is -1 for a negative odd sum
            // and k starts below zero. In the centre row, s = 1 keeps n = 1, 3, 5 and s = 2 keeps
            // n = 0, 2, 4.
            if ((n + k + s) % 2 != 0)
                continue;
            const double x = p.start_point[0] + n * a, y = k * b;
            // The whole hole has to lie inside, and touching does not count: with r = 2.5 and
            // R_small = 450, a centre 447 away is kept and one 447.5 away is dropped.
            if (std::hypot(x, y) + r < R_small)
                ++n_holes;
        }
    return n_holes;
}

} // namespace

// Three of the tests below take a whole TrayRecord as a data column. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace and the class.
Q_DECLARE_METATYPE(tray::TrayRecord)

class TestDrawing : public QObject {
    Q_OBJECT

private slots:
    // The pitches are worked out here by hand and not taken from the plan. For staggered holes a =
    // 15·√3/2 = 12.99 and b = 7.5, which puts the nearest neighbour √(12.99² + 7.5²) = 15 away;
    // the in-line layout swaps the two. The isosceles layout takes a = 12 directly and b as half
    // of 20.
    void whole_drawing_data()
    {
        QTest::addColumn<QString>("arrangement");
        QTest::addColumn<QString>("cat");
        QTest::addColumn<double>("a");    // half the in-row pitch
        QTest::addColumn<double>("b");    // row pitch
        QTest::addColumn<int>("s");       // row-counter seed after the centre rule
        // In tray millimetres, for the first hole drawn. The lattice starts (columns - 1)·a left
        // of the centre: 23 · 12.99 = 298.78, 41 · 7.5 = 307.5 and 25 · 12 = 300. With seed 1 the
        // centre row begins one a further right.
        QTest::addColumn<double>("first_x");
        const double t = 15, sq = tray::kSqrt3;
        // 24 columns, even: A keeps the seed 1, so the start row is an offset row.
        QTest::newRow("staggered A") << tray::kStaggered << "A" << (t * sq) / 2 << t / 2 << 1
                                     << -298.7787643056313 + (t * sq) / 2;
        QTest::newRow("staggered B") << tray::kStaggered << "B" << (t * sq) / 2 << t / 2 << 2
                                     << -298.7787643056313;
        // 42 columns.
        QTest::newRow("in line A") << tray::kInLine << "A" << t / 2 << (t * sq) / 2 << 1
                                   << -307.5 + t / 2;
        // 26 columns.
        QTest::newRow("isosceles B") << tray::kIsosceles << "B" << 12.0 << 10.0 << 2 << -300.0;
    }
    void whole_drawing()
    {
        QFETCH(QString, arrangement);
        QFETCH(QString, cat);
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(int, s);
        QFETCH(double, first_x);
        WorkDir wd;
        QVERIFY(wd.ok());
        // The non-ASCII name has to survive the save, our reader and the Python script.
        const QString out = wd.path(QStringLiteral("塔板布置图.dxf"));
        tray::tbCADThread thread(reference_tray(), reference_holes(arrangement, cat), "A1",
                                 {0, 0, 0}, out);
        QSignalSpy started(&thread, &tray::tbCADThread::start_signal);
        // Called directly, so the drawing runs on this thread and is finished on return.
        // draw_taban() emits start_signal itself, which is why the spy sees it without start().
        const auto [ok, holes] = thread.draw_taban();
        QVERIFY(ok);
        QCOMPARE(started.count(), 1);

        // These values repeat reference_tray() and reference_holes() and must change with them.
        // The plan supplies just the start point and the row and column limits; which holes are
        // kept is decided again by lattice_count().
        tray::HoleStepValues v;
        v.D = 1000, v.Wc = 50, v.Wd = 120, v.Ws1 = 70, v.Ws2 = 70, v.arrangement = arrangement;
        v.hole_diameter = 5, v.hole_space = 15, v.row_space = 20, v.col_space = 12;
        const tray::HolePlan plan = *tray::plan_holes(v);
        // 2.5 is half the hole diameter and 450 the radius of the active circle.
        QCOMPARE(holes, lattice_count(plan, a, b, s, 2.5, 450));

        // D 1000 on A1 is drawn at 1:4.
        const Saved saved = read_back(out);
        QCOMPARE(saved.active_style, QStringLiteral("tb1-4"));
        // The tower outline is a circle too and comes first, so the holes begin at index 1.
        QCOMPARE(saved.circles.size(), holes + 1);
        QCOMPARE(saved.circles[0], (cad::Point{0, 0, 125}));
        QCOMPARE(saved.circles[1], (cad::Point{first_x / 4, 0, 0.625}));
        for (const cad::Point& c : saved.circles.mid(1))
            QVERIFY(std::hypot(c[0], c[1]) + c[2] < 450.0 / 4);
        // The last hole drawn is on the lowest row of the downward pass that keeps any hole.
        QVERIFY(saved.circles.last()[1] < 0);
        // No block reference may remain: the frame has to arrive as loose entities, with its scale
        // text readable in model space and the "factor" placeholder replaced.
        QVERIFY(saved.blocks.isEmpty());
        QVERIFY(saved.texts.contains(QStringLiteral("1:4")));
        QVERIFY(saved.texts.contains(QStringLiteral("塔板布置图")));
        for (const QString& t : saved.texts)
            QVERIFY2(!t.contains(QLatin1String("factor")), qPrintable(t));
        QList<double> shown;
        for (const auto& [style, value] : saved.dimensions) {
            QCOMPARE(style, QStringLiteral("tb1-4"));
            shown.append(value);
        }
        std::sort(shown.begin(), shown.end());
        QCOMPARE(shown.size(), 5);
        // Sorted, so the order in the file does not matter: two calming zones, two downcomers and
        // the diameter. The diameter is drawn 250 long, and the style's linear factor 4 makes it
        // read 1000.
        QCOMPARE(shown, (QList<double>{70, 70, 120, 120, 1000}));

        const QJsonObject ez = read_with_ezdxf(out);
        QVERIFY2(!ez.contains("failure"), qPrintable(ez.value("failure").toString()));
        // Both lists must be empty: ezdxf may neither report an error nor have to repair the file
        // in order to load it.
        QCOMPARE(ez.value("errors").toArray().size(), 0);
        QCOMPARE(ez.value("fixes").toArray().size(), 0);
        QCOMPARE(ez.value("circles").toInt(), holes + 1);
        QCOMPARE(ez.value("largest_circle").toDouble(), 125.0);
        QCOMPARE(ez.value("first_hole").toArray().at(0).toDouble(), first_x / 4);
        QCOMPARE(ez.value("dimensions").toArray().size(), 5);
        QCOMPARE(ez.value("dimensions").toArray().at(0).toArray().at(1).toDouble(), 1000.0);
        QVERIFY(ez.value("texts").toArray().contains(QStringLiteral("1:4")));
        QCOMPARE(ez.value("inserts").toArray().size(), 0);
        QCOMPARE(ez.value("centre_lines").toInt(), 2);
    }

    // The entry "正三角叉排" is read first on every run; the chosen layout's entry then decides.
    void entries_read_by_arrangement_data()
    {
        QTest::addColumn<QString>("arrangement");
        QTest::addColumn<QString>("distorted");
        QTest::newRow("in line ignores the staggered pitch") << tray::kInLine << tray::kStaggered;
        QTest::newRow("isosceles ignores the staggered entry") << tray::kIsosceles << tray::kStaggered;
        QTest::newRow("staggered ignores the in-line entry") << tray::kStaggered << tray::kInLine;
    }
    void entries_read_by_arrangement()
    {
        QFETCH(QString, arrangement);
        QFETCH(QString, distorted);
        WorkDir wd;
        QVERIFY(wd.ok());
        tray::tbCADThread plain(reference_tray(), reference_holes(arrangement), "A1", {0, 0, 0},
                                wd.path(QStringLiteral("plain.dxf")));
        tray::HoleRecord holes = reference_holes(arrangement);
        // Differs from the reference entry in all five fields, so reading any of them by mistake
        // would move, resize or recount the holes. The entry is spoilt and not removed, because a
        // missing staggered entry makes the drawing fail, as failures() checks.
        holes.entries[distorted] = {99, 9, 99, 99, QStringLiteral("B")};
        tray::tbCADThread other(reference_tray(), holes, "A1", {0, 0, 0},
                                wd.path(QStringLiteral("other.dxf")));
        const auto [ok, count] = other.draw_taban();
        QVERIFY(ok);
        // The plain drawing is made inside this comparison, and the next line needs it: it opens
        // plain.dxf.
        QCOMPARE(count, plain.draw_taban().second);
        QCOMPARE(read_back(wd.path(QStringLiteral("other.dxf"))).circles,
                 read_back(wd.path(QStringLiteral("plain.dxf"))).circles);
    }

    // The frame and scale of each sheet size; D 4000 on A4 needs 1:30.
    void sheets_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<double>("D");
        QTest::addColumn<int>("factor");
        QTest::newRow("A1") << "A1" << 1000.0 << 4;
        QTest::newRow("A2") << "A2" << 2000.0 << 8;
        QTest::newRow("A3") << "A3" << 1000.0 << 6;
        QTest::newRow("A4") << "A4" << 4000.0 << 30;
    }
    void sheets()
    {
        QFETCH(QString, sheet);
        QFETCH(double, D);
        QFETCH(int, factor);
        WorkDir wd;
        QVERIFY(wd.ok());
        const QString out = wd.path(QStringLiteral("t.dxf"));
        tray::tbCADThread thread({D, 50, 0.12 * D, 70, 70, 3}, reference_holes(tray::kInLine),
                                 sheet, {0, 0, 0}, out);
        QVERIFY(thread.draw_taban().first);
        const Saved saved = read_back(out);
        QCOMPARE(saved.active_style, tray::tb_dimension_style_name(factor));
        // For D 4000 at 1:30 the radius is 4000/2/30 = 66.67. QCOMPARE allows doubles a small
        // relative difference, so the uneven division is no problem.
        QCOMPARE(saved.circles[0][2], D / 2 / factor);
        QVERIFY(saved.texts.contains(QStringLiteral("1:") + QString::number(factor)));
        QVERIFY(saved.blocks.isEmpty());
    }

    void nothing_to_draw_data()
    {
        QTest::addColumn<tray::TrayRecord>("taban");
        QTest::addColumn<QString>("arrangement");
        QTest::newRow("other arrangement") << reference_tray() << "正方形";
        // The zones use up the whole half width: 300/2 - 100 - 50 = 0, which leaves no room for a
        // hole in a row.
        QTest::newRow("no hole fits a row") << tray::TrayRecord{300, 20, 100, 50, 50, 1} << tray::kStaggered;
    }
    // A tray without holes is a success with count 0, not a failure. The file is still saved, with
    // the tower outline as its one circle.
    void nothing_to_draw()
    {
        QFETCH(tray::TrayRecord, taban);
        QFETCH(QString, arrangement);
        WorkDir wd;
        QVERIFY(wd.ok());
        const QString out = wd.path(QStringLiteral("t.dxf"));
        tray::tbCADThread thread(taban, reference_holes(arrangement), "A1", {0, 0, 0}, out);
        QCOMPARE(thread.draw_taban(), (std::pair<bool, int>{true, 0}));
        QCOMPARE(read_back(out).circles.size(), 1);
    }

    void failures_data()
    {
        // Selects what failures() spoils. Kinds 5 and 6 concern the template and are handled
        // before the switch; the others change the input record, the sheet or the output path.
        QTest::addColumn<int>("kind");
        // True just for the refused save, since saving comes after the holes are drawn.
        QTest::addColumn<bool>("holes_drawn");
        QTest::addColumn<QString>("step");   // the step the failure names
        // Where the engine's words are not what the user reads: the engine's words, logged on a
        // line of their own, and the Chinese cause the board gets after the step.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("said");
        QTest::newRow("no staggered entry") << 0 << false << "读取塔板与开孔参数" << "" << "";
        QTest::newRow("zero pitch") << 1 << false << "绘制开孔" << "" << "";
        QTest::newRow("hole diameter not a number") << 2 << false << "绘制开孔" << "" << "";
        QTest::newRow("calming line misses the active circle") << 3 << false << "绘制塔板轮廓" << "" << "";
        QTest::newRow("unknown sheet size") << 4 << false << "选择比例与标注样式" << "" << "";
        QTest::newRow("template lacks the dimension style") << 5 << false << "选择比例与标注样式"
            << "unknown dimension style \"tb1-4\""
            << "图纸模板中没有标注样式“tb1-4”（图纸模板可能被改动过，请恢复程序自带的模板）";
        QTest::newRow("no template") << 6 << false << "打开模板korpe/c-tb.dxf" << "" << "";
        // A refused save is said in the save road's own words, as on the condition tab.
        QTest::newRow("output folder missing") << 7 << true << "" << "" << "保存位置的文件夹不存在：%1/missing";
        QTest::newRow("tower diameter not a number") << 8 << false << "绘制塔板轮廓"
            << "AddCircle: the radius nan is not finite" << "图形中有坐标不是有限的数值（请检查输入的尺寸是否过大或无效）";
        QTest::newRow("infinite edge zone") << 9 << false << "绘制塔板轮廓"
            << "AddLine: the start point (310.0, -inf, 0.0) is not finite" << "图形中有坐标不是有限的数值（请检查输入的尺寸是否过大或无效）";
    }
    void failures()
    {
        QFETCH(int, kind);
        QFETCH(bool, holes_drawn);
        WorkDir wd(kind != 6);
        QVERIFY(kind == 6 || wd.ok());
        if (kind == 6)
            QVERIFY(QDir::setCurrent(wd.path(QString())));
        // The style is renamed and not deleted, so the template still opens and the failure comes
        // later, where the style for 1:4 is looked up. The changed drawing overwrites the copy in
        // the work directory.
        if (kind == 5) {
            cad::model::Drawing dwg = cad::dxf::load_dxf(kTemplate);
            dwg.dim_styles[dwg.find_dim_style(QStringLiteral("tb1-4"))].name = QStringLiteral("tb1-x");
            cad::dxf::save_dxf(dwg, wd.path(QStringLiteral("korpe/c-tb.dxf")));
        }
        tray::TrayRecord taban = reference_tray();
        tray::HoleRecord holes = reference_holes(tray::kStaggered);
        QString sheet = QStringLiteral("A1");
        QString out = wd.path(QStringLiteral("t.dxf"));
        switch (kind) {
        // The in-line layout is chosen on purpose: the drawing must fail for want of the staggered
        // entry even though it would not use it.
        case 0: holes.arrangement = tray::kInLine; holes.entries.remove(tray::kStaggered); break;
        case 1: holes.entries[tray::kStaggered].hole_space = 0; break;
        case 2: holes.entries[tray::kStaggered].hole_diameter = std::numeric_limits<double>::quiet_NaN(); break;
        case 3: taban.Wc = 400; break;
        case 4: sheet = QStringLiteral("A0"); break;
        case 7: out = wd.path(QStringLiteral("missing/t.dxf")); break;
        case 8: taban.D = std::numeric_limits<double>::quiet_NaN(); break;
        case 9: taban.Wc = std::numeric_limits<double>::infinity(); break;
        }
        const QString log = wd.path(QStringLiteral("tray.log"));
        // The logger is fetched by name and outlives this row, so its file output is added just
        // before the run and removed before the log is read. That way the line count below covers
        // this row alone.
        core::Logger& logger = core::get_logger(QStringLiteral("module_tb"));
        logger.add_file_output(log);
        tray::tbCADThread thread(taban, holes, sheet, {0, 0, 0}, out);
        const auto [ok, count] = thread.draw_taban();
        logger.remove_outputs();
        QVERIFY(!ok);
        QCOMPARE(count > 0, holes_drawn);
        QVERIFY(!QFileInfo::exists(out));
        QFile f(log);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        QFETCH(QString, engine);
        QFETCH(QString, said);
        // A cause that the program reworded leaves two lines, the engine's words first.
        // takeFirst() removes that one, so lines[0] is the line meant for the user in both cases.
        QCOMPARE(lines.size(), engine.isEmpty() ? 1 : 2);
        if (!engine.isEmpty()) {
            const QString words = lines.takeFirst();
            QVERIFY2(words.endsWith(QStringLiteral("ERROR - ") + engine), qPrintable(words));
        }
        QVERIFY2(lines[0].contains(QStringLiteral("ERROR - 绘制塔板时出错: ")), qPrintable(lines[0]));
        // The board is told the same cause, beginning with the step that failed.
        QFETCH(QString, step);
        const QString cause = thread.failure_cause();
        // With no step named the prefix is empty and startsWith() accepts any cause; the refused
        // save is then checked through the full text below.
        const QString prefix = step.isEmpty() ? QString() : step + QStringLiteral("失败：");
        QVERIFY2(cause.startsWith(prefix), qPrintable(cause));
        // arg() is called just when the text has a %1, because QString warns when there is nothing
        // to replace.
        if (!said.isEmpty())
            QCOMPARE(cause, prefix + (said.contains(QStringLiteral("%1"))
                                          ? said.arg(QDir::cleanPath(wd.path(QString())))
                                          : said));
        QVERIFY(lines[0].endsWith(QStringLiteral("绘制塔板时出错: ") + cause));
        // The failure closed and quit this thread's engine: nothing is left running here.
        QVERIFY_THROWS_EXCEPTION(cad::Error, cad::Application::GetActiveObject());
    }

    void run_reports_the_count_before_the_signal()
    {
        WorkDir wd;
        QVERIFY(wd.ok());
        tray::tbCADThread thread(reference_tray(4), reference_holes(tray::kIsosceles), "A1",
                                 {0, 0, 0}, wd.path(QStringLiteral("t.dxf")));
        QCOMPARE(thread.holes_total(), 0);
        // -1 means the signal has not arrived, so a reported count of 0 would still end the wait
        // and then fail the check for more than 0.
        int seen = -1;
        QObject receiver;
        // The receiver lives on the test's thread, so the lambda is queued here and does not run
        // in the worker. QTRY_VERIFY has to spin the event loop for it to arrive.
        connect(&thread, &tray::tbCADThread::draw_successed_signal, &receiver,
                [&] { seen = thread.holes_total(); });
        QSignalSpy started(&thread, &tray::tbCADThread::start_signal);
        QSignalSpy failed(&thread, &tray::tbCADThread::draw_failed_signal);
        thread.start();
        QTRY_VERIFY_WITH_TIMEOUT(seen >= 0, 60000);
        QVERIFY(thread.wait(60000));
        QVERIFY(seen > 0);
        QCOMPARE(seen, thread.holes_total());
        QCOMPARE(started.count(), 1);
        QCOMPARE(failed.count(), 0);
    }

    // Progress is reported only when asked for: at tenths of the expected count, then saving.
    void progress_when_asked_data()
    {
        // The values below carry LL because a data column accepts exactly its declared type.
        QTest::addColumn<long long>("expected");
        QTest::newRow("not asked") << 0LL;
        QTest::newRow("asked") << 3000LL;
        QTest::newRow("estimate short of the count") << 500LL;
    }
    void progress_when_asked()
    {
        QFETCH(long long, expected);
        WorkDir wd;
        QVERIFY(wd.ok());
        tray::tbCADThread thread(reference_tray(), reference_holes(tray::kStaggered), "A1",
                                 {0, 0, 0}, wd.path(QStringLiteral("t.dxf")));
        thread.report_progress(expected);
        QSignalSpy progress(&thread, &tray::tbCADThread::progress_signal);
        QSignalSpy saving(&thread, &tray::tbCADThread::saving_signal);
        const auto [ok, holes] = thread.draw_taban();
        QVERIFY(ok);
        QCOMPARE(saving.count(), expected > 0 ? 1 : 0);
        // Without a request neither signal may come. The return also keeps first() and last()
        // below away from an empty list.
        if (expected == 0) {
            QCOMPARE(progress.count(), 0);
            return;
        }
        QList<int> counts;
        for (const QList<QVariant>& args : progress)
            counts.append(args.at(0).toInt());
        // One report per tenth reached, each at least a tenth after the one before.
        const int tenth = int((expected + 9) / 10);
        // A report may come later than the exact tenth, so the gaps can grow towards two tenths.
        // With 2400 holes and a tenth of 300, anything from 4 to 8 reports passes.
        QVERIFY2(counts.size() <= holes / tenth && counts.size() >= holes / (2 * tenth),
                 qPrintable(QStringLiteral("%1 reports of %2 holes").arg(counts.size()).arg(holes)));
        QVERIFY(counts.first() >= tenth);
        for (int i = 1; i < counts.size(); ++i)
            QVERIFY(counts[i] - counts[i - 1] >= tenth);
        QVERIFY(counts.last() <= holes);
    }

    void failed_run_keeps_the_count()
    {
        WorkDir wd;
        QVERIFY(wd.ok());
        tray::tbCADThread thread(reference_tray(), reference_holes(tray::kStaggered), "A1",
                                 {0, 0, 0}, wd.path(QStringLiteral("missing/t.dxf")));
        QSignalSpy failed(&thread, &tray::tbCADThread::draw_failed_signal);
        QSignalSpy succeeded(&thread, &tray::tbCADThread::draw_successed_signal);
        thread.start();
        // The signal may already have been recorded when wait() begins, and wait() looks for a new
        // one; the count covers that case.
        QVERIFY(failed.wait(60000) || failed.count() == 1);
        QVERIFY(thread.wait(60000));
        QCOMPARE(succeeded.count(), 0);
        // The holes were drawn before the save was refused, and their number stays readable after
        // the failure.
        QVERIFY(thread.holes_total() > 0);
    }

    // Two drawings at once, each on its own engine, while this thread's engine keeps a document
    // open: neither drawing closes anything but its own.
    void two_drawings_at_once()
    {
        WorkDir wd;
        QVERIFY(wd.ok());
        cad::Application mine = cad::Application::Create();
        cad::Document kept = mine.Documents().Add();
        tray::tbCADThread first(reference_tray(), reference_holes(tray::kStaggered), "A1",
                                {0, 0, 0}, wd.path(QStringLiteral("first.dxf")));
        tray::tbCADThread second(reference_tray(5), reference_holes(tray::kInLine), "A2",
                                 {0, 0, 0}, wd.path(QStringLiteral("second.dxf")));
        QSignalSpy first_ok(&first, &tray::tbCADThread::draw_successed_signal);
        QSignalSpy second_ok(&second, &tray::tbCADThread::draw_successed_signal);
        first.start();
        second.start();
        // wait() blocks without running an event loop. The spies still fill, because QSignalSpy
        // records directly in the thread that emits.
        QVERIFY(first.wait(60000));
        QVERIFY(second.wait(60000));
        QCOMPARE(first_ok.count(), 1);
        QCOMPARE(second_ok.count(), 1);
        QCOMPARE(read_back(wd.path(QStringLiteral("first.dxf"))).circles.size(),
                 first.holes_total() + 1);
        QCOMPARE(read_back(wd.path(QStringLiteral("second.dxf"))).circles.size(),
                 second.holes_total() + 1);
        // The two counts must differ, or the comparisons above could not tell if the drawings had
        // been mixed up.
        QVERIFY(first.holes_total() != second.holes_total());
        QCOMPARE(mine.Documents().Count(), 1);
        QVERIFY(mine.Documents().Item(0) == kept);
        mine.Quit();
    }

    // No two texts of the drawing overlap, however narrow the zones above the tray are on the
    // sheet; the dimension texts that do not fit stand beside their zones.
    void texts_do_not_overlap_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<tray::TrayRecord>("taban");
        const tray::TrayRecord reference = reference_tray(3);
        for (const char* sheet : {"A1", "A2", "A3"})
            QTest::newRow(qPrintable(QStringLiteral("reference on ") + sheet)) << sheet << reference;
        const tray::TrayRecord wide{4000, 50, 400, 100, 100, 5};
        for (const char* sheet : {"A1", "A2", "A3", "A4"})
            QTest::newRow(qPrintable(QStringLiteral("D 4000 on ") + sheet)) << sheet << wide;
        // At 1:30 these zones are just 60/30 = 2 mm and 40/30 = 1.3 mm wide on the sheet, far too
        // narrow for their texts.
        QTest::newRow("narrow downcomers on A4") << "A4" << tray::TrayRecord{4000, 50, 60, 40, 40, 5};
        // 300/2 - 100 - 50 = 0 puts both calming lines on the centre line.
        QTest::newRow("calming lines meet") << "A3" << tray::TrayRecord{300, 20, 100, 50, 50, 1};
        QTest::newRow("unequal zones on A2") << "A2" << tray::TrayRecord{2400, 60, 90, 30, 200, 4};
    }
    void texts_do_not_overlap()
    {
        QFETCH(QString, sheet);
        QFETCH(tray::TrayRecord, taban);
        WorkDir wd;
        QVERIFY(wd.ok());
        const QString out = wd.path(QStringLiteral("t.dxf"));
        tray::tbCADThread thread(taban, reference_holes(tray::kInLine), sheet, {0, 0, 0}, out);
        QVERIFY(thread.draw_taban().first);
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TEST_FIXTURES_DIR "/text_boxes.py"), out});
        QVERIFY(p.waitForFinished(120000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        const QJsonObject boxes = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        // Checked first, because a drawing that had lost its dimension texts would show no overlap
        // either.
        QCOMPARE(boxes.value("dimension_texts").toInt(), 5);
        const QJsonArray overlaps = boxes.value("overlaps").toArray();
        QVERIFY2(overlaps.isEmpty(), QJsonDocument(overlaps).toJson(QJsonDocument::Compact).constData());
        // With the variable set, each row's picture is kept in that directory under its tag; the
        // temporary directory is gone after the test.
        const QString keep = qEnvironmentVariable("TESMORAK_TRAY_PNG_DIR");
        if (!keep.isEmpty())
            QVERIFY(cad::render::picture(cad::dxf::load_dxf(out), 2400)
                        .save(keep + "/" + QString(QTest::currentDataTag()).replace(' ', '_') + ".png"));
    }

    // LibreCAD, which measures each dimension itself, shows the tray's full-size millimetres as
    // ezdxf and our viewer do, at every scale.
    void dimensions_read_full_size_elsewhere_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<tray::TrayRecord>("taban");
        QTest::addColumn<double>("pitch");   // of the holes: a wide tray's thousands, not 60 000
        QTest::addColumn<int>("factor");
        QTest::newRow("D 1000 on A1, 1:4") << "A1" << reference_tray(3) << 15.0 << 4;
        QTest::newRow("D 1000 on A3, 1:6") << "A3" << reference_tray(3) << 15.0 << 6;
        QTest::newRow("D 2000 on A2, 1:8") << "A2" << tray::TrayRecord{2000, 50, 240, 70, 70, 3} << 30.0 << 8;
        QTest::newRow("D 4000 on A4, 1:30") << "A4" << tray::TrayRecord{4000, 50, 400, 100, 100, 5} << 60.0 << 30;
        QTest::newRow("unequal zones on A2, 1:10") << "A2" << tray::TrayRecord{2400, 60, 90, 30, 200, 4} << 40.0 << 10;
    }
    void dimensions_read_full_size_elsewhere()
    {
        QFETCH(QString, sheet);
        QFETCH(tray::TrayRecord, taban);
        QFETCH(double, pitch);
        QFETCH(int, factor);
        tray::HoleRecord holes = reference_holes(tray::kInLine);
        // The hole diameter stays a third of the pitch, as 5 to 15 in the reference, so a pitch of
        // 60 gives holes of 20.
        holes.entries[tray::kInLine] = {pitch, pitch / 3, 0, 0, QStringLiteral("A")};
        WorkDir wd;
        QVERIFY(wd.ok());
        const QString out = wd.path(QStringLiteral("t.dxf"));
        tray::tbCADThread thread(taban, holes, sheet, {0, 0, 0}, out);
        QVERIFY(thread.draw_taban().first);

        const support::OtherReaders other =
            support::read_dimensions_elsewhere(out, wd.path(QStringLiteral("readers")));
        QVERIFY2(other.failure.isEmpty(), qPrintable(other.failure));
        QVERIFY2(other.errors.isEmpty() && other.fixes.isEmpty(),
                 qPrintable((other.errors + other.fixes).join('\n')));
        const QStringList viewer = support::viewer_texts(out, QStringLiteral("标注"));
        QCOMPARE(other.dimensions.size(), 5);
        QString parted;
        // full_size_values() reports a disagreement through parted; an empty string means that the
        // readers agree.
        const QStringList shown =
            support::full_size_values(other, viewer, tray::tb_dimension_style_name(factor), parted);
        QVERIFY2(parted.isEmpty(), qPrintable(parted));
        // The tower's diameter, and the downcomer widths.
        QVERIFY2(shown.contains(QString::number(taban.D)), qPrintable(shown.join(' ')));
        // One for each downcomer. The count works because in all the rows Wd differs from D and
        // from both Ws.
        QCOMPARE(shown.count(QString::number(taban.Wd)), 2);
        // Makes sure that LibreCAD really ran; without it the agreement below would prove nothing.
        QVERIFY(other.librecad_compared && other.librecad_plotted);
        QVERIFY2(other.drawn_lengths_differ, "LibreCAD's plot does not show the dimension texts");
        QVERIFY2(other.librecad_shows_ezdxf,
             qPrintable("LibreCAD shows other values than ezdxf: " + other.librecad_difference));
    }

    // A picture of one drawing, for a person to look at; the test only asks that it shows lines.
    void picture()
    {
        WorkDir wd;
        QVERIFY(wd.ok());
        const QString out = wd.path(QStringLiteral("t.dxf"));
        tray::tbCADThread thread(reference_tray(3), reference_holes(tray::kStaggered), "A1",
                                 {0, 0, 0}, out);
        QVERIFY(thread.draw_taban().first);
        const QImage image = cad::render::picture(cad::dxf::load_dxf(out), 1800);
        QVERIFY(!image.isNull());
        int dark = 0;
        // Looks at every third pixel both ways, one in nine, so 1000 dark samples stand for
        // roughly 9000 dark pixels.
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3)
                dark += qGray(image.pixel(x, y)) < 128;
        QVERIFY(dark > 1000);
        const QString keep = qEnvironmentVariable("TESMORAK_TRAY_PNG");
        if (!keep.isEmpty())
            QVERIFY(image.save(keep));
    }
};

// The test class is declared in this .cpp, so its moc output has to be included after it.
QTEST_MAIN(TestDrawing)
#include "test_drawing.moc"
