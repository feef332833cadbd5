// The graphical solution's drawing: the CAD primitives, and the drawing thread end to end on the
// worked example (curve, operating lines, staircase) saved from "korpe/fig.dxf" and read back by
// ezdxf, its PDF rendered by pdftoppm, its signals, log records and failures.

#include "cad/cad.h"
#include "cad/render/render.h"
#include "core/logging.h"
#include "core/numbers.h"
#include "graphical/colour_schemes.h"
#include "graphical/fig_cad.h"
#include "graphical/fig_cad_thread.h"
#include "graphical/fig_stepping.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <memory>

using graphical::EquilibriumData;
using graphical::FigCADThread;
using graphical::FigDrawingValues;

// The _data slots below use these types as table columns, and QTest::addColumn accepts only types
// known to Qt's meta-type system.
Q_DECLARE_METATYPE(FigDrawingValues)
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// The macro must expand to a string literal, since it is joined to the path at compile time. Tests
// only read this template; those that damage one work on the copy made in initTestCase.
const QString kBuiltTemplate = QStringLiteral(TESMORAK_RUN_DIR "/korpe/fig.dxf");

// Model space as ezdxf sees it, with its audit: [type, layer, colour, [x, y, ...]] per entity
// that the drawing adds (layer "0"); the template's own entities are only counted.
const char* kEzdxfPy = R"(
import sys, json, ezdxf
doc = ezdxf.readfile(sys.argv[1])
a = doc.audit()
ents = []
furniture = 0
for e in doc.modelspace():
    if e.dxf.layer != "0":
        furniture += 1
        continue
    t = e.dxftype()
    if t == "LINE":
        pts = [e.dxf.start.x, e.dxf.start.y, e.dxf.start.z, e.dxf.end.x, e.dxf.end.y, e.dxf.end.z]
    elif t == "LWPOLYLINE":
        pts = [c for p in e.get_points("xy") for c in p]
    else:
        pts = []
    ents.append([t, e.dxf.layer, e.dxf.color, pts])
print(json.dumps({"errors": [x.message for x in a.errors], "fixes": [x.message for x in a.fixes],
                  "version": doc.dxfversion, "entities": ents, "furniture": furniture,
                  "units": doc.header.get("$INSUNITS")}))
)";

// Reads the file with a DXF library independent of the engine that wrote it, so an error shared by
// our writer and reader cannot hide. With -c the path arrives in the script as sys.argv[1]. Output
// that is not JSON gives an empty object, and the script's error text goes to the test's output.
QJsonObject run_ezdxf(const QString& path)
{
    QProcess p;
    p.start("/usr/bin/python3", {"-c", kEzdxfPy, path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qWarning() << p.readAllStandardError();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

graphical::FigCalSolution worked_example()
{
    graphical::FigCalSolution s(
        {0.9, 0.1, {{0, 0}, {0.1, 0.25}, {0.2, 0.43}, {0.4, 0.67}, {0.6, 0.82}, {0.8, 0.92}, {1, 1}},
         0.6, 0.36, 1.5, -0.05});
    // The steps and the intersection exist only after this call, so it must come before
    // drawing_values() is taken from the solution.
    s.fig_cal();
    return s;
}

// The staircase of the worked example to four places.
const QList<QPointF> kStaircase{{0.9000, 0.9000}, {0.7600, 0.9000}, {0.7600, 0.8160}, {0.5947, 0.8160},
                                {0.5947, 0.7168}, {0.4624, 0.7168}, {0.4624, 0.6374}, {0.3729, 0.6374},
                                {0.3729, 0.5093}, {0.2661, 0.5093}, {0.2661, 0.3491}, {0.1551, 0.3491},
                                {0.1551, 0.1826}, {0.0730, 0.1826}, {0.0730, 0.0730}};

// The staircase table has four decimals, so coordinates read back at full precision are rounded to
// match it.
double r4(const QJsonValue& v)
{
    return core::round_to(v.toDouble(), 4);
}

// The signals one fig_draw emitted, in order.
struct Recorder {
    QStringList emitted;
    // Direct connections run the lambdas in the emitting thread, so the list fills without an
    // event loop. It has no lock: read it only after fig_draw has returned or wait() has
    // succeeded. The lambdas hold this, so the Recorder must stay where it is until the last
    // signal.
    void attach(FigCADThread& t)
    {
        QObject::connect(&t, &FigCADThread::fig_start, &t, [this] { emitted << "fig_start"; }, Qt::DirectConnection);
        QObject::connect(&t, &FigCADThread::pdf_start, &t, [this] { emitted << "pdf_start"; }, Qt::DirectConnection);
        QObject::connect(&t, &FigCADThread::pdf_timeout, &t, [this] { emitted << "pdf_timeout"; }, Qt::DirectConnection);
        QObject::connect(&t, &FigCADThread::fig_successed, &t, [this] { emitted << "fig_successed"; }, Qt::DirectConnection);
        QObject::connect(&t, &FigCADThread::fig_failed, &t, [this] { emitted << "fig_failed"; }, Qt::DirectConnection);
    }
};

// A stand-in for the tab: its five handlers note their calls and the thread they ran on.
class FakeTab : public QObject {
public:
    QStringList calls;
    bool all_on_gui_thread = true;
    void note(const char* name)
    {
        calls << name;
        // thread() is the thread this object belongs to. The flag is only ever and-ed, so a single
        // call on another thread keeps it false to the end.
        all_on_gui_thread = all_on_gui_thread && QThread::currentThread() == thread();
    }
    void on_fig_start() { note("on_fig_start"); }
    void on_pdf_start() { note("on_pdf_start"); }
    void on_pdf_timeout() { note("on_pdf_timeout"); }
    void on_figcad_success(const QString& pdf_problem)
    {
        note("on_figcad_success");
        last_text = pdf_problem;
    }
    void on_figcad_failed(const QString& cause)
    {
        note("on_figcad_failed");
        last_text = cause;
    }
    // Shared by both outcomes: the cause after a failure, the PDF's problem after a success, where
    // empty means there was none.
    QString last_text;
};

// Looks at every second pixel in both directions, a quarter of the image, and stops at the first
// one darker than mid grey. An image without pixels counts as blank, so callers also check
// isNull() where loading may fail.
bool is_blank(const QImage& image)
{
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (qGray(image.pixel(x, y)) < 128)
                return false;
    return true;
}

} // namespace

// Runs the drawing thread against a real template and judges it by what it leaves behind.
// initTestCase moves the process into a temporary folder holding a template copy and catches the
// module's log; init empties that log before each test or row. A typical test takes the values
// from worked_example, gives them to a FigCADThread with a Recorder attached, and either starts
// the thread or calls fig_draw directly. It then compares the signals, the files and the log.
// Tests share the folder, so each uses file names of its own, and one that damages the template
// must put it back.
class TestFigDrawing : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void points_variants();
    void lines_and_polylines_data();
    void lines_and_polylines();

    void worked_example_is_drawn_and_saved();
    void pdf_is_plotted_beside_the_drawing();
    void pdf_is_a_readable_diagram();
    void another_cad_program_draws_thin_lines();
    void folder_named_like_a_drawing_keeps_the_pdf_beside_it();
    void plot_that_fails_is_reported_and_the_drawing_succeeds();
    void capital_suffix_never_plots_onto_the_drawing();
    void single_step_staircase();
    void failures_before_the_drawing_data();
    void failures_before_the_drawing();
    void failures_while_drawing_data();
    void failures_while_drawing();
    void unwritable_destination_data();
    void unwritable_destination();
    void other_instances_are_left_alone();
    void started_thread_reports_to_the_tab_and_goes();

private:
    QString log_text() const;

    // Holds the template copy, the log and the drawings, and removes them when the test object is
    // destroyed.
    QTemporaryDir work_;
    QString previous_;
    QString log_path_;
};

void TestFigDrawing::initTestCase()
{
    QVERIFY2(QFile::exists(kBuiltTemplate), qPrintable(kBuiltTemplate));
    QVERIFY(work_.isValid());
    QVERIFY(QDir(work_.path()).mkpath("korpe"));
    // A copy, because failures_before_the_drawing deletes and overwrites the template.
    QVERIFY(QFile::copy(kBuiltTemplate, work_.filePath("korpe/fig.dxf")));
    previous_ = QDir::currentPath();
    // The drawing code finds korpe/fig.dxf relative to the current folder, so without this change
    // it would not meet the copy. The former folder is stored first for cleanupTestCase.
    QVERIFY(QDir::setCurrent(work_.path()));
    // The module's records, caught in a file of the test's own.
    log_path_ = work_.filePath("fig.log");
    // The name must match the module's own spelling letter for letter, or its records would go to
    // another logger and the log checks would see nothing.
    core::Logger& log = core::get_logger("moudule_fig");
    // Info lets in more than errors, so an empty log in the tests below also means that nothing
    // was noted about waiting for the PDF.
    log.set_level(core::Level::Info);
    log.set_propagate(false);
    log.add_file_output(log_path_);
}

void TestFigDrawing::init()
{
    // QTest calls this before every test function and every data row, so the checks for exactly
    // one record count that row's alone. The file is cut to nothing rather than deleted because
    // the logger's output stays attached to it.
    QFile::resize(log_path_, 0);
}

void TestFigDrawing::cleanupTestCase()
{
    // The output is detached and the current folder restored before the temporary folder
    // disappears with the test object.
    core::get_logger("moudule_fig").remove_outputs();
    QDir::setCurrent(previous_);
}

QString TestFigDrawing::log_text() const
{
    QFile f(log_path_);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void TestFigDrawing::points_variants()
{
    QVERIFY(graphical::fig_to_points_variant({}).empty());
    QCOMPARE(graphical::fig_to_points_variant({{0.1, 0.2}, {0.3, 0.4}}),
             (cad::PointList{0.1, 0.2, 0, 0.3, 0.4, 0}));
    // The second argument becomes the third coordinate of every point, and is 0 when left out. Two
    // points give six numbers, in the order x, y, z.
    QCOMPARE(graphical::fig_to_points_variant({{0.1, 0.2}, {0.3, 0.4}}, 5),
             (cad::PointList{0.1, 0.2, 5, 0.3, 0.4, 5}));
    QCOMPARE(graphical::fig_to_point_variant({0.5, 0.25, 0}), (cad::PointList{0.5, 0.25, 0}));
}

void TestFigDrawing::lines_and_polylines_data()
{
    QTest::addColumn<std::optional<int>>("color");
    QTest::addColumn<int>("expected");
    // 256 is the DXF colour number for "by layer", which a new entity has until a colour is set.
    // The next row shows that 0 is treated like no colour at all, though DXF gives 0 a meaning of
    // its own.
    QTest::newRow("no colour") << std::optional<int>() << 256;
    QTest::newRow("colour 0 leaves it") << std::optional<int>(0) << 256;
    QTest::newRow("colour 3") << std::optional<int>(3) << 3;
}

void TestFigDrawing::lines_and_polylines()
{
    QFETCH(std::optional<int>, color);
    QFETCH(int, expected);
    cad::Application acad = cad::Application::Create();
    cad::Document doc = acad.Documents().Open(kBuiltTemplate);
    // The template brings entities of its own, so the test counts them first and later expects
    // exactly two more.
    const int template_entities = doc.ModelSpace().Count();
    const cad::Entity line = graphical::fig_draw_line(doc, {0.1, 0.2}, {0.3, 0.4}, color);
    QCOMPARE(line.EntityName(), QStringLiteral("AcDbLine"));
    QCOMPARE(line.StartPoint(), (cad::Point{0.1, 0.2, 0}));
    QCOMPARE(line.EndPoint(), (cad::Point{0.3, 0.4, 0}));
    QCOMPARE(line.Color(), expected);
    const cad::Entity poly = graphical::fig_draw_polyline(doc, {{0, 0}, {0.5, 0.7}, {1, 1}}, color);
    QCOMPARE(poly.Coordinates(), (cad::PointList{0, 0, 0, 0.5, 0.7, 0, 1, 1, 0}));
    QCOMPARE(poly.Color(), expected);
    QCOMPARE(doc.ModelSpace().Count(), template_entities + 2);
    // Each test ends the instance it created: failures_while_drawing expects to find no active
    // one.
    acad.Quit();
}

void TestFigDrawing::worked_example_is_drawn_and_saved()
{
    const graphical::FigCalSolution s = worked_example();
    const QString out = work_.filePath("图解理论板数.dxf");
    // The whole thread: its own engine instance, values taken at construction.
    FigCADThread thread(s.drawing_values(), out, false);
    Recorder r;
    r.attach(thread);
    thread.start();
    // The thread object lives on the stack and must have finished before it goes out of scope, as
    // destroying a running QThread aborts the program.
    QVERIFY(thread.wait(60000));
    // fig_start comes from the started thread, not from fig_draw: the tests that call fig_draw
    // directly record the same list without it. No pdf_start appears because the last constructor
    // argument is false.
    QCOMPARE(r.emitted, (QStringList{"fig_start", "fig_successed"}));
    QVERIFY(!QFile::exists(work_.filePath("图解理论板数.pdf")));
    // The drawing looks up only line types that the default scheme holds, so the shared manager's
    // rotation has not moved.
    QCOMPARE(graphical::fig_color_manager.color_index, 0);
    QVERIFY(log_text().isEmpty());

    const QJsonObject ez = run_ezdxf(out);
    QVERIFY2(ez["errors"].toArray().isEmpty(), QJsonDocument(ez["errors"].toArray()).toJson().constData());
    // ezdxf repairs some faults while auditing and lists them apart from the errors, so a file is
    // in order only if both lists are empty.
    QVERIFY2(ez["fixes"].toArray().isEmpty(), QJsonDocument(ez["fixes"].toArray()).toJson().constData());
    // The version codes have one length and prefix, so comparing them as text puts them in order;
    // a missing version reads as empty and fails.
    QVERIFY(ez["version"].toString() >= QStringLiteral("AC1024"));
    // A drawing unit is a mole fraction: no length unit.
    QCOMPARE(ez["units"].toInt(-1), 0);
    const QJsonArray ents = ez["entities"].toArray();
    QCOMPARE(ents.size(), 1 + 2 + 14);

    // The curve through the table's points, in the CAD's default colour.
    const QJsonArray curve = ents[0].toArray();
    QCOMPARE(curve[0].toString(), QStringLiteral("LWPOLYLINE"));
    QCOMPARE(curve[2].toInt(), 256);
    QCOMPARE(curve[3].toArray(), (QJsonArray{0, 0, 0.1, 0.25, 0.2, 0.43, 0.4, 0.67, 0.6, 0.82, 0.8, 0.92, 1, 1}));
    // The stripping line (cyan) and the rectifying line (green), to the intersection.
    const QJsonArray strip = ents[1].toArray(), distill = ents[2].toArray();
    QCOMPARE(strip[2].toInt(), 4);
    // The intersection is compared unrounded, so the coordinates have to survive the trip through
    // the DXF text with full precision.
    QCOMPARE(strip[3].toArray(), (QJsonArray{0.1, 0.1, 0, s.xe, s.ye, 0}));
    QCOMPARE(distill[2].toInt(), 3);
    QCOMPARE(distill[3].toArray(), (QJsonArray{0.9, 0.9, 0, s.xe, s.ye, 0}));
    // Fourteen yellow segments joining the staircase's fifteen points.
    for (int k = 0; k < 14; ++k) {
        const QJsonArray seg = ents[3 + k].toArray();
        QCOMPARE(seg[0].toString(), QStringLiteral("LINE"));
        QCOMPARE(seg[1].toString(), QStringLiteral("0"));
        QCOMPARE(seg[2].toInt(), 2);
        const QJsonArray p = seg[3].toArray();
        // Even k runs level to the curve and odd k drops: k = 0 goes from (0.9, 0.9) to (0.76,
        // 0.9), k = 1 on to (0.76, 0.816). The last, k = 13, ends on the diagonal at (0.073,
        // 0.073).
        QCOMPARE(QPointF(r4(p[0]), r4(p[1])), kStaircase[k]);
        QCOMPARE(QPointF(r4(p[3]), r4(p[4])), kStaircase[k + 1]);
        QCOMPARE(p[2].toDouble(), 0.0);
        QCOMPARE(p[5].toDouble(), 0.0);
    }

    // Left beside the test for a look.
    cad::Application acad = cad::Application::Create();
    const QImage picture = cad::render::picture(acad.Documents().Open(out).Database(), 1600);
    acad.Quit();
    QVERIFY(!is_blank(picture));
    QVERIFY(picture.save(QCoreApplication::applicationDirPath() + "/graphical_solution.png"));
}

void TestFigDrawing::pdf_is_plotted_beside_the_drawing()
{
    const QString out = work_.filePath("plotted.dxf");
    FigCADThread thread(worked_example().drawing_values(), out, true);
    Recorder r;
    r.attach(thread);
    // Called directly, fig_draw runs in the test's own thread and returns the outcome, so no wait
    // is needed.
    QVERIFY(thread.fig_draw(thread.fig_solution, out, true));
    QCOMPARE(r.emitted, (QStringList{"pdf_start", "fig_successed"}));
    // Complete at the first look: no waiting records.
    QVERIFY2(log_text().isEmpty(), qPrintable(log_text()));
    const QString pdf = work_.filePath("plotted.pdf");
    QVERIFY(QFile::exists(pdf));
    // Plotting must leave the saved drawing intact, so it is read again afterwards.
    QVERIFY(run_ezdxf(out)["errors"].toArray().isEmpty());

    QProcess p;
    // With -singlefile pdftoppm adds .png to the given name itself, hence the target without a
    // suffix.
    p.start("pdftoppm", {"-png", "-r", "50", "-singlefile", pdf, work_.filePath("plotted")});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    const QImage page(work_.filePath("plotted.png"));
    QVERIFY(!page.isNull());
    QVERIFY(!is_blank(page));
    page.save(QCoreApplication::applicationDirPath() + "/graphical_solution_pdf.png");
}

void TestFigDrawing::pdf_is_a_readable_diagram()
{
    const QString out = work_.filePath("diagram.dxf");
    FigCADThread thread(worked_example().drawing_values(), out, true);
    QVERIFY(thread.fig_draw(thread.fig_solution, out, true));
    const QString pdf = work_.filePath("diagram.pdf");
    // Left beside the test for a look.
    QFile::remove(QCoreApplication::applicationDirPath() + "/graphical_solution.pdf");
    // QFile::copy does not overwrite, so the copy from an earlier run has to be removed first.
    QFile::copy(pdf, QCoreApplication::applicationDirPath() + "/graphical_solution.pdf");
    // Returns a program's output, or the word FAILED on a non-zero exit code. None of the texts
    // sought below occurs in that word, so a failing tool fails the check that uses it.
    auto run = [](const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        p.waitForFinished(60000);
        return p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput()) : QStringLiteral("FAILED");
    };

    // The texts come out as texts, in fonts the file carries.
    const QString text = run("pdftotext", {pdf, "-"});
    for (const char* t : {"x（液相中轻组分摩尔分率）", "y（气相中轻组分摩尔分率）", "图解法求理论板数", "图解理论板数",
                          "日期", "0.0", "0.5", "1.0"})
        QVERIFY2(text.contains(QString::fromUtf8(t)), t);
    // pdffonts prints a heading and a row of dashes before the fonts; mid(2) drops both.
    const QStringList fonts = run("pdffonts", {pdf}).split('\n', Qt::SkipEmptyParts).mid(2);
    QVERIFY(!fonts.isEmpty());
    // The "emb" column is taken as the fifth from the end, before sub, uni and the two numbers of
    // the object ID. Counting from the front would fail, since a font type such as "CID TrueType"
    // contains a space.
    for (const QString& f : fonts)
        QVERIFY2(f.simplified().split(' ').mid(f.simplified().split(' ').size() - 5, 1) == QStringList{"yes"},
                 qPrintable(f));

    // Where the square lies on the page, from its numbers: those under the x axis share the
    // lowest row, those beside the y axis the leftmost column.
    const QString words = run("pdftotext", {"-bbox", pdf, "-"});
    // Takes only words of the form digit, point, digit, so dates and titles drop out. Groups 1 to
    // 4 are the box's edges and group 5 is the number itself.
    static const QRegularExpression word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(\d\.\d)</word>)re");
    struct Box { double x, y; QString s; };
    QList<Box> numbers;
    for (auto it = word.globalMatch(words); it.hasNext();) {
        const auto m = it.next();
        numbers.append({(m.captured(1).toDouble() + m.captured(3).toDouble()) / 2,
                        (m.captured(2).toDouble() + m.captured(4).toDouble()) / 2, m.captured(5)});
    }
    // Eleven numbers on each of the two axes, 0.0 to 1.0 in tenths.
    QCOMPARE(numbers.size(), 22);
    double lowest = 0, leftmost = 1e9;
    for (const Box& b : numbers) {
        // pdftotext measures y downwards from the top of the page, so the lowest row has the
        // largest y.
        lowest = std::max(lowest, b.y);
        leftmost = std::min(leftmost, b.x);
    }
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    for (const Box& b : numbers) {
        // 0.0 and 1.0 stand on both axes, so the value alone does not tell them apart: the row
        // gives the x axis and the column the y axis. One point of tolerance allows for small
        // differences between the boxes.
        if (std::abs(b.y - lowest) < 1 && b.s == "0.0") x0 = b.x;
        if (std::abs(b.y - lowest) < 1 && b.s == "1.0") x1 = b.x;
        if (std::abs(b.x - leftmost) < 1 && b.s == "0.0") y0 = b.y;
        if (std::abs(b.x - leftmost) < 1 && b.s == "1.0") y1 = b.y;
    }
    QVERIFY(x1 - x0 > 100 && y0 - y1 > 100); // points: the square spans several centimetres

    // The diagonal is drawn: dark on y = x, white just below it, where nothing else runs.
    QVERIFY(run("pdftoppm", {"-png", "-r", "144", "-singlefile", pdf, work_.filePath("diagram")}) != "FAILED");
    const QImage page(work_.filePath("diagram.png"));
    QVERIFY(!page.isNull());
    // The boxes are in points, 72 to the inch, and the page is rendered at 144 dots per inch: two
    // pixels to a point.
    const double px = 144.0 / 72;
    auto darkest_near = [&](double x, double y) {
        // Turns diagram coordinates into a pixel. y1 is smaller than y0 on the page, so a growing
        // y moves the spot upwards. The 5 by 5 window then makes up for rounding and for number
        // boxes that are not centred exactly on their ticks.
        const QPoint c(qRound((x0 + x * (x1 - x0)) * px), qRound((y0 + y * (y1 - y0)) * px));
        int g = 255;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                g = std::min(g, qGray(page.pixel(c + QPoint(dx, dy))));
        return g;
    };
    // The values lie midway between tenths, away from the numbered positions. In a square 100
    // points wide, 0.04 is 4 points or 8 pixels, so the window below the diagonal does not reach
    // the line itself.
    for (double t : {0.25, 0.35, 0.45, 0.55, 0.65, 0.75, 0.85}) {
        QVERIFY2(darkest_near(t, t) < 128, qPrintable(QString::number(t)));
        QVERIFY2(darkest_near(t, t - 0.04) > 200, qPrintable(QString::number(t)));
    }
    page.save(QCoreApplication::applicationDirPath() + "/graphical_solution_pdf.png");
}

// LibreCAD reads a line weight in drawing units when the drawing has none: a 0.30 mm weight
// would be 30 % of the square's side, and the diagram one smear. Its plot of the saved file must
// be thin lines on white, while our own plot keeps the layers' weights (the test above).
void TestFigDrawing::another_cad_program_draws_thin_lines()
{
    const QString out = work_.filePath("elsewhere.dxf");
    FigCADThread thread(worked_example().drawing_values(), out, false);
    QVERIFY(thread.fig_draw(thread.fig_solution, out, false));

    // The layers' plot weights survive our own reading of the file.
    cad::Application acad = cad::Application::Create();
    const cad::model::Drawing& read = acad.Documents().Open(out).Database();
    const cad::model::Drawing& original = acad.Documents().Open(kBuiltTemplate).Database();
    QCOMPARE(read.layers.size(), original.layers.size());
    int weighted = 0;
    for (const cad::model::Layer& l : original.layers) {
        // Layers are matched by name, so their order in the saved file does not matter.
        QCOMPARE(read.layers[std::size_t(read.find_layer(l.name))].lineweight, l.lineweight);
        weighted += l.lineweight > 0;
    }
    // Without some weighted layers in the template, the comparison above would hold even if
    // weights were never kept.
    QVERIFY(weighted >= 5);
    acad.Quit();

    QProcess lc;
    lc.setWorkingDirectory(work_.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program run on a machine without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // LibreCAD keeps its paper and settings in the user's configuration, which every other
    // LibreCAD run on the machine shares and may change meanwhile: this one gets its own.
    QVERIFY(QDir().mkpath(work_.filePath("librecad-home/.config")));
    env.insert("HOME", work_.filePath("librecad-home"));
    env.insert("XDG_CONFIG_HOME", work_.filePath("librecad-home/.config"));
    lc.setProcessEnvironment(env);
    lc.start("librecad", {"dxf2pdf", "-a", "-o", work_.filePath("elsewhere.pdf"), out});
    QVERIFY2(lc.waitForFinished(120000), "librecad did not finish");
    QVERIFY2(QFile::exists(work_.filePath("elsewhere.pdf")), lc.readAllStandardError().constData());
    QProcess p;
    p.start("pdftoppm", {"-png", "-r", "100", "-singlefile", work_.filePath("elsewhere.pdf"), work_.filePath("elsewhere")});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    const QImage page(work_.filePath("elsewhere.png"));
    QVERIFY(!page.isNull());
    page.save(QCoreApplication::applicationDirPath() + "/graphical_solution_librecad.png");
    qint64 dark = 0;
    // Every pixel is counted here, unlike in is_blank, because the result is a share and not a yes
    // or no.
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            dark += qGray(page.pixel(x, y)) < 128;
    // On a page of 1000 by 800 pixels the limits below allow between 1600 and 64000 dark ones. The
    // lower limit catches an empty plot, the upper one a smear.
    const double share = double(dark) / (double(page.width()) * page.height());
    // Frame, grid, curve, lines and texts are a few per cent of the page; a smear is most of it.
    QVERIFY2(share > 0.002 && share < 0.08, qPrintable(QString::number(share)));
}

void TestFigDrawing::folder_named_like_a_drawing_keeps_the_pdf_beside_it()
{
    // Only the file name's suffix changes: a folder "run.dxf.d" stays what it is.
    QVERIFY(QDir(work_.path()).mkpath("run.dxf.d"));
    const QString out = work_.filePath("run.dxf.d/result.dxf");
    // Replacing ".dxf" throughout the path would give run.pdf.d/result.pdf, in a folder that does
    // not exist.
    QCOMPARE(graphical::fig_pdf_path(out), work_.filePath("run.dxf.d/result.pdf"));
    FigCADThread thread(worked_example().drawing_values(), out, true);
    Recorder r;
    r.attach(thread);
    QVERIFY(thread.fig_draw(thread.fig_solution, out, true));
    QCOMPARE(r.emitted, (QStringList{"pdf_start", "fig_successed"}));
    QVERIFY(QFile::exists(work_.filePath("run.dxf.d/result.pdf")));
    QVERIFY(thread.pdf_problem.isEmpty());
    QVERIFY2(log_text().isEmpty(), qPrintable(log_text()));
}

void TestFigDrawing::plot_that_fails_is_reported_and_the_drawing_succeeds()
{
    // A folder stands where the PDF should go: the plot cannot write it.
    QVERIFY(QDir(work_.path()).mkpath("blocked.pdf"));
    const QString out = work_.filePath("blocked.dxf");
    FigCADThread thread(worked_example().drawing_values(), out, true);
    Recorder r;
    r.attach(thread);
    // A failed plot does not undo the drawing: fig_draw still returns true and fig_successed still
    // follows, while pdf_problem carries the reason for the user.
    QVERIFY(thread.fig_draw(thread.fig_solution, out, true));
    QCOMPARE(r.emitted, (QStringList{"pdf_start", "fig_successed"}));
    QVERIFY(QFile::exists(out));
    QCOMPARE(thread.pdf_problem, QStringLiteral("保存路径是一个文件夹，不是文件：") + work_.filePath("blocked.pdf"));
    const QString log = log_text();
    QCOMPARE(log.count('\n'), 1);
    QVERIFY2(log.contains(" - moudule_fig - ERROR - PDF导出失败: 打印命令返回False"), qPrintable(log));
}

void TestFigDrawing::capital_suffix_never_plots_onto_the_drawing()
{
    // A search for lower-case ".dxf" would leave this path unchanged, and the plot would then be
    // written over the drawing just saved. A name without a suffix simply gains one.
    QCOMPARE(graphical::fig_pdf_path("/d/OUT.DXF"), QStringLiteral("/d/OUT.pdf"));
    QCOMPARE(graphical::fig_pdf_path("/d/plain"), QStringLiteral("/d/plain.pdf"));
    const QString out = work_.filePath("CAPS.DXF");
    FigCADThread thread(worked_example().drawing_values(), out, true);
    QVERIFY(thread.fig_draw(thread.fig_solution, out, true));
    QVERIFY(QFile::exists(work_.filePath("CAPS.pdf")));
    QVERIFY(run_ezdxf(out)["errors"].toArray().isEmpty());
    // The same 1 + 2 + 14 entities as in the worked example, so the drawing was not replaced by
    // its plot.
    QCOMPARE(run_ezdxf(out)["entities"].toArray().size(), 17);
}

void TestFigDrawing::single_step_staircase()
{
    FigDrawingValues v{0.9, 0.1, 0.5, 0.66, {{0, 0}, {1, 1}}, {{0.3, 0.9}}};
    const QString out = work_.filePath("single.dxf");
    FigCADThread thread(v, out, false);
    QVERIFY(thread.fig_draw(v, out, false));
    const QJsonArray ents = run_ezdxf(out)["entities"].toArray();
    QCOMPARE(ents.size(), 1 + 2 + 2);
    // One step still gives two segments: level from (0.9, 0.9) to the step's point (0.3, 0.9),
    // then down to the diagonal at (0.3, 0.3).
    QCOMPARE(ents[3].toArray()[3].toArray(), (QJsonArray{0.9, 0.9, 0, 0.3, 0.9, 0}));
    QCOMPARE(ents[4].toArray()[3].toArray(), (QJsonArray{0.3, 0.9, 0, 0.3, 0.3, 0}));
}

void TestFigDrawing::failures_before_the_drawing_data()
{
    QTest::addColumn<QByteArray>("template_content"); // empty: no file
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("cause");
    const QString tpl = QDir::toNativeSeparators(QDir::cleanPath(work_.filePath("korpe/fig.dxf")));
    QTest::newRow("missing template")
        << QByteArray() << QStringLiteral("错误: 模板文件不存在: ") + QDir::cleanPath(work_.filePath("korpe/fig.dxf"))
        << QStringLiteral("绘图模板不存在：") + tpl;
    // The text is a valid start of a DXF file, but group code 10, a coordinate, is followed by
    // words, so reading it must fail after the file has been found.
    QTest::newRow("template that does not open")
        << QByteArray("0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nnot a number\n")
        << QStringLiteral("错误: 打开CAD文档失败: ")
        << QStringLiteral("绘图模板无法打开（文件损坏或不是DXF文件）：") + tpl;
}

void TestFigDrawing::failures_before_the_drawing()
{
    QFETCH(QByteArray, template_content);
    QFETCH(QString, record);
    QFETCH(QString, cause);
    const QString tpl = work_.filePath("korpe/fig.dxf");
    QVERIFY(QFile::remove(tpl));
    if (!template_content.isEmpty()) {
        QFile f(tpl);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(template_content);
    }
    const QString out = work_.filePath("never.dxf");
    FigCADThread thread(worked_example().drawing_values(), out, true);
    Recorder r;
    r.attach(thread);
    // The result is kept and checked later, because a failing QVERIFY leaves the function at once.
    const bool ok = thread.fig_draw(thread.fig_solution, out, true);
    // The template is restored before the first check of the outcome; otherwise one failure here
    // would leave every later test without it.
    QFile::remove(tpl);
    QVERIFY(QFile::copy(kBuiltTemplate, tpl));
    QVERIFY(!ok);
    QCOMPARE(r.emitted, QStringList{"fig_failed"});
    QCOMPARE(thread.failure_cause, cause);
    QVERIFY(!QFile::exists(out));
    const QString log = log_text();
    QCOMPARE(log.count('\n'), 1);
    QVERIFY2(log.contains(" - moudule_fig - ERROR - " + record), qPrintable(log));
    // The CAD application is left running, emptied of documents.
    cad::Application acad = cad::Application::GetActiveObject();
    QCOMPARE(acad.Documents().Count(), 0);
    // This failure path leaves the instance running, so the test ends it. failures_while_drawing
    // runs later and requires that no active instance is found.
    acad.Quit();
}

void TestFigDrawing::failures_while_drawing_data()
{
    QTest::addColumn<FigDrawingValues>("values");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each row spoils one thing in a copy of good values, so its failure can come from nothing
    // else.
    const FigDrawingValues good = worked_example().drawing_values();
    FigDrawingValues empty = good;
    empty.theoretical_steps.clear();
    QTest::newRow("no steps") << empty;
    FigDrawingValues nan_step = good;
    nan_step.theoretical_steps[2].first = nan;
    QTest::newRow("step not finite") << nan_step;
    FigDrawingValues one_point = good;
    one_point.equil_data = {{0.5, 0.5}};
    QTest::newRow("curve of one point") << one_point;
}

void TestFigDrawing::failures_while_drawing()
{
    QFETCH(FigDrawingValues, values);
    const QString out = work_.filePath("failed.dxf");
    FigCADThread thread(values, out, true);
    Recorder r;
    r.attach(thread);
    QVERIFY(!thread.fig_draw(values, out, true));
    QCOMPARE(r.emitted, QStringList{"fig_failed"});
    // The values are refused before anything is saved, so no half-finished drawing stays behind.
    QVERIFY(!QFile::exists(out));
    QCOMPARE(thread.failure_cause, QStringLiteral("图解数据无法绘制（相平衡线或阶梯的坐标有误）"));
    // The user reads the cause; the log keeps the engine's own words too.
    const QString log = log_text();
    QCOMPARE(log.count('\n'), 1);
    QVERIFY2(log.contains(" - moudule_fig - ERROR - 图解绘制失败: 图解数据无法绘制（相平衡线或阶梯的坐标有误）: "),
             qPrintable(log));
    // The failure path has quit this thread's instance.
    QVERIFY_THROWS_EXCEPTION(cad::Error, cad::Application::GetActiveObject());
}

void TestFigDrawing::unwritable_destination_data()
{
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("cause"); // the whole text the board is given
    // The table function runs before the rows, so this file and the folder after it stand ready
    // when the paths are tried.
    QFile file(work_.filePath("plain-file"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QDir(work_.path()).mkpath("taken.dxf"));
    // The same words as every other tab's.
    QTest::newRow("folder is a file") << work_.filePath("plain-file/out.dxf")
                                      << QStringLiteral("保存位置不是文件夹：") + work_.filePath("plain-file");
    QTest::newRow("folder missing") << work_.filePath("gone/out.dxf")
                                    << QStringLiteral("保存位置的文件夹不存在：") + work_.filePath("gone");
    QTest::newRow("a folder at the file's place")
        << work_.filePath("taken.dxf") << QStringLiteral("保存路径是一个文件夹，不是文件：") + work_.filePath("taken.dxf");
    // Not even root may create files here.
    QTest::newRow("folder refuses files")
        << QStringLiteral("/proc/out.dxf") << QStringLiteral("保存位置不能新建文件：/proc/out.dxf");
}

void TestFigDrawing::unwritable_destination()
{
    QFETCH(QString, out);
    QFETCH(QString, cause);
    FigCADThread thread(worked_example().drawing_values(), out, true);
    Recorder r;
    r.attach(thread);
    QVERIFY(!thread.fig_draw(thread.fig_solution, out, true));
    QCOMPARE(r.emitted, QStringList{"fig_failed"});
    QCOMPARE(thread.failure_cause, cause);
    // isFile() rather than exists(), because in one row a folder stands at this path and is meant
    // to stay.
    QVERIFY(!QFileInfo(out).isFile());
    QVERIFY2(log_text().contains(QStringLiteral("ERROR - 图解绘制失败: ") + cause), qPrintable(log_text()));
}

void TestFigDrawing::other_instances_are_left_alone()
{
    cad::Application mine = cad::Application::Create();
    // The test holds a document open in its own instance while the thread draws. Had the thread
    // joined that instance, the document count or the entity count checked afterwards could
    // change.
    const cad::Document held = mine.Documents().Open(kBuiltTemplate);
    const int template_entities = held.ModelSpace().Count();
    FigCADThread thread(worked_example().drawing_values(), work_.filePath("beside.dxf"), false);
    thread.start();
    QVERIFY(thread.wait(60000));
    QVERIFY(QFile::exists(work_.filePath("beside.dxf")));
    QCOMPARE(mine.Documents().Count(), 1);
    QCOMPARE(held.ModelSpace().Count(), template_entities);
    mine.Quit();
}

void TestFigDrawing::started_thread_reports_to_the_tab_and_goes()
{
    FakeTab tab;
    const graphical::FigCalSolution s = worked_example();
    s.start_figcadthread(&tab, work_.filePath("started.dxf"), true);
    // The QPointer turns null when the thread object is deleted, which the last check uses; a
    // plain pointer would be left dangling.
    const QPointer<FigCADThread> thread = graphical::figCADthread;
    QVERIFY(thread);
    // Despite its name, pdf_path holds the path of the drawing as given, with its .dxf suffix.
    QCOMPARE(thread->pdf_path, work_.filePath("started.dxf"));
    QVERIFY(thread->if_print);
    QVERIFY(thread->fig_solution.theoretical_steps == s.theoretical_steps);
    // Waiting blocks this thread's event loop, so the calls meant for the tab pile up in its
    // queue.
    QVERIFY(thread->wait(60000));
    // Nothing reaches the tab before its event loop runs; then all, in order, on its thread.
    QVERIFY(tab.calls.isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(tab.calls, (QStringList{"on_fig_start", "on_pdf_start", "on_figcad_success"}));
    QVERIFY(tab.all_on_gui_thread);
    QVERIFY(tab.last_text.isEmpty()); // the PDF was written
    QVERIFY(QFile::exists(work_.filePath("started.pdf")));
    // The finished thread deletes itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Without a running event loop processEvents does not carry out deferred deletions, so they
    // had to be sent explicitly before this check.
    QVERIFY(thread.isNull());
}

// Unlike the colour tests, these need an application object, for the queued calls to the tab and
// for applicationDirPath().
QTEST_MAIN(TestFigDrawing)
#include "test_fig_drawing.moc"
