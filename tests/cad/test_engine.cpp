// The automation layer: errors that name the thing, scaling and exploding as the drawings rely on,
// one engine per thread, the template's blocks where the drawings put them, and the plot.

#include "cad/cad.h"
#include "cad/model/geometry.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

namespace {

// The run folder arrives as a string literal from the build and is joined to the file name at
// compile time, so the macro has to stay a quoted string.
const QString kTemplate = QStringLiteral(TESMORAK_RUN_DIR "/korpe/c - COPY.dxf");

using Call = std::function<void(cad::Document&)>;

// Starts inside out, so the first point sets all four sides. A box that got no points keeps x0 =
// 1e300 and x1 = -1e300: it passes a test such as x0 >= -R, so a caller also needs a check on
// width or reach that an empty box fails.
struct Box {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    // Flat on purpose: the Z of the point is dropped.
    void add(const cad::Point& p) { x0 = std::min(x0, p[0]); y0 = std::min(y0, p[1]); x1 = std::max(x1, p[0]); y1 = std::max(y1, p[1]); }
};

// Measures only the straight lines, by their two end points. Arcs, texts and nested references in
// the list are passed over and do not widen the box.
Box lines_box(const std::vector<cad::Entity>& entities)
{
    Box b;
    for (cad::Entity e : entities)
        if (e.EntityName() == "AcDbLine") {
            b.add(e.StartPoint());
            b.add(e.EndPoint());
        }
    return b;
}

} // namespace

// Lets a QTest column hold a Call. The macro specialises a Qt template, so it stands at global
// scope and before the first addColumn<Call>.
Q_DECLARE_METATYPE(Call)

class TestEngine : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and each data row. Connect starts an engine where the thread
    // has none, so Quit has something to end, and the next Connect begins with no open documents,
    // which the counts in the thread test depend on.
    void init() { cad::Application::Connect().Quit(); }

    // QTest pairs a slot with its table by name: the one ending in _data fills the rows, then the
    // other runs once for each row.
    void badCallsNameTheThing_data();
    void badCallsNameTheThing();
    void scalingKeepsTrueMillimetres();
    void explodeAddsTextsAndKeepsTheReference();
    void platesSpanTheShellAndTheSpacing_data();
    void platesSpanTheShellAndTheSpacing();
    void framesHoldTheColumn_data();
    void framesHoldTheColumn();
    void eachThreadHasItsOwnEngine();
    void savingFailsWithoutPartialFile();
    void plotIsFittedAndMonochrome();
    void primitivesCarryTheirLayersLinetype();
};

// Each row is one bad call and the end of the message it must raise. The call gets a freshly
// opened template, so the blocks, layers and styles it names are looked up there.
void TestEngine::badCallsNameTheThing_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("message");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // AddLine succeeds here and only setLayer is refused, so the line stays in the drawing.
    QTest::newRow("unknown layer") << Call([](cad::Document& d) { d.ModelSpace().AddLine({0, 0, 0}, {1, 0, 0}).setLayer("没有"); })
                                   << QString("unknown layer \"没有\"");
    QTest::newRow("unknown block") << Call([](cad::Document& d) { d.ModelSpace().InsertBlock({0, 0, 0}, "c4", 1, 1, 1, 0); })
                                   << QString("InsertBlock: unknown block \"c4\"");
    QTest::newRow("unknown dimension style") << Call([](cad::Document& d) { d.DimStyles().Item("wq1-45"); })
                                             << QString("unknown dimension style \"wq1-45\"");
    // The line breaks of the command come back as a visible \n, which keeps the message on one
    // line.
    QTest::newRow("unknown command") << Call([](cad::Document& d) { d.SendCommand("ZOOM\nA\n"); })
                                     << QString("unknown command string \"ZOOM\\nA\\n\"");
    // One bad coordinate is enough to refuse the point, and the message prints all three so the
    // caller sees which one it is.
    QTest::newRow("point not finite") << Call([nan](cad::Document& d) { d.ModelSpace().AddLine({0, nan, 0}, {1, 0, 0}); })
                                      << QString("AddLine: the start point (0.0, nan, 0.0) is not finite");
    // Zero is the boundary: it is refused like a negative radius, not drawn as a point.
    QTest::newRow("radius zero") << Call([](cad::Document& d) { d.ModelSpace().AddArc({0, 0, 0}, 0, 0, 1); })
                                 << QString("AddArc: the radius 0.0 is not positive");
    QTest::newRow("radius negative") << Call([](cad::Document& d) { d.ModelSpace().AddCircle({0, 0, 0}, -110); })
                                     << QString("AddCircle: the radius -110.0 is not positive");
    QTest::newRow("scale factor zero") << Call([](cad::Document& d) { d.ModelSpace().AddCircle({0, 0, 0}, 1).ScaleEntity({0, 0, 0}, 0); })
                                       << QString("ScaleEntity: the scale factor 0.0 is not positive");
    // The block "kvr" exists in the template, so the error comes from the scale and not from the
    // name.
    QTest::newRow("block scale infinite") << Call([inf](cad::Document& d) { d.ModelSpace().InsertBlock({0, 0, 0}, "kvr", inf, 1, 1, 0); })
                                          << QString("InsertBlock: the X scale inf is not finite");
    // Two Entity values can stand for the same line: deleting it through one makes the other
    // unusable, and using that one raises an error.
    QTest::newRow("entity deleted") << Call([](cad::Document& d) {
        cad::Entity e = d.ModelSpace().AddLine({0, 0, 0}, {1, 0, 0});
        cad::Entity copy = e;
        e.Delete();
        copy.setLayer("文本");
    }) << QString("has been deleted");
    QTest::newRow("property of another kind") << Call([](cad::Document& d) { d.ModelSpace().AddLine({0, 0, 0}, {1, 0, 0}).setHeight(130); })
                                              << QString("Height is not a property of AcDbLine");
    // The space is fetched before Close, because the row is about a handle that outlives its
    // drawing.
    QTest::newRow("closed drawing") << Call([](cad::Document& d) { cad::Space ms = d.ModelSpace(); d.Close(); ms.Count(); })
                                    << QString("is closed");
}

// Runs one bad call on a new copy of the template, compares the end of its message, and then
// checks that a refused Add left the entity count alone.
void TestEngine::badCallsNameTheThing()
{
    QFETCH(Call, call);
    QFETCH(QString, message);
    cad::Document doc = cad::Application::Connect().Documents().Open(kTemplate);
    const int before = doc.ModelSpace().Count();
    try {
        call(doc);
        // Reached only if the call returned normally. QFAIL leaves the function by a plain return,
        // so the catch below does not see it.
        QFAIL("no error");
    } catch (const cad::Error& e) {
        const QString msg = QString::fromStdString(e.what());
        // Only the end is compared, so whatever the engine puts in front of the message is left
        // open.
        QVERIFY2(msg.endsWith(message), qPrintable(msg));
    }
    // These rows are left out because their counts prove nothing about a refused Add: a closed
    // drawing cannot be counted, and the others first make a valid line or circle and fail, or
    // delete it, afterwards.
    if (QTest::currentDataTag() != QByteArray("closed drawing") && QTest::currentDataTag() != QByteArray("entity deleted")
        && QTest::currentDataTag() != QByteArray("unknown layer") && QTest::currentDataTag() != QByteArray("property of another kind")
        && QTest::currentDataTag() != QByteArray("scale factor zero"))
        QCOMPARE(doc.ModelSpace().Count(), before);   // a refused Add adds nothing
}

// Draws in true millimetres, scales everything down by 40 about the origin, and checks that
// lengths shrink while the dimension goes on to read the true size.
void TestEngine::scalingKeepsTrueMillimetres()
{
    cad::Document doc = cad::Application::Connect().Documents().Open(kTemplate);
    // Set before the dimension is made, since a new dimension takes the style that is active at
    // that moment.
    doc.setActiveDimStyle(doc.DimStyles().Item("wq1-40"));
    cad::Space ms = doc.ModelSpace();
    cad::Entity dim = ms.AddDimRotated({-500, 100, 0}, {500, 100, 0}, {0, -200, 0}, 0);
    cad::Entity text = ms.AddMText({50, -400, 0}, 0, "M1");
    text.setHeight(130);
    cad::Entity circle = ms.AddCircle({0, -400, 0}, 225);
    cad::Entity plate = ms.InsertBlock({-500, -800, 0}, "偶数板", 100, 45, 1, 0);
    // The points are 1000 apart and the style multiplies by 40, so the unscaled dimension reads
    // 1000 × 40 = 40000.
    QCOMPARE(dim.Measurement(), 40000.0);   // 1:1 in a 1:40 style
    cad::cad_scaling(ms, 40, {0, 0, 0});
    // After scaling the points are 1000 / 40 = 25 apart, and 25 × 40 gives the true 1000 again.
    QCOMPARE(dim.Measurement(), 1000.0);
    QCOMPARE(dim.StyleName(), QString("wq1-40"));
    // The text position moves with the geometry: -200 / 40 = -5.
    QCOMPARE(dim.TextPosition()[1], -5.0);
    // Text height is a length too: 130 / 40 = 3.25, and below it the insertion point goes from 50
    // to 1.25.
    QCOMPARE(text.Height(), 3.25);
    QCOMPARE(text.InsertionPoint()[0], 1.25);
    QCOMPARE(circle.Radius(), 5.625);
    // A reference is scaled by its factors, each on its own: 100 / 40 = 2.5 across and 45 / 40 =
    // 1.125 up, with its insertion point drawn in as well.
    QCOMPARE(plate.XScaleFactor(), 2.5);
    QCOMPARE(plate.YScaleFactor(), 1.125);
    QCOMPARE(plate.InsertionPoint()[1], -20.0);
    // The template's own note is scaled with everything else.
    int notes = 0;
    // The note stood at scale 1, so 1 / 40 = 0.025 is expected. Counting it keeps the loop from
    // passing when no note was found at all.
    for (cad::Entity e : ms.Entities())
        if (e.EntityName() == "AcDbBlockReference" && e.Name() == "kvr") {
            QCOMPARE(e.XScaleFactor(), 0.025);
            ++notes;
        }
    QCOMPARE(notes, 1);
}

// Explode copies the block's parts into the space and leaves the reference, so the caller has to
// delete it; the counts follow both steps.
void TestEngine::explodeAddsTextsAndKeepsTheReference()
{
    cad::Document doc = cad::Application::Connect().Documents().Open(kTemplate);
    cad::Space ms = doc.ModelSpace();
    cad::Entity frame = ms.InsertBlock({-104, -300, 0}, "c2", 1, 1, 1, 0);
    // Taken after the insertion, so the frame's own reference is included in it.
    const int before = ms.Count();
    std::vector<cad::Entity> parts = frame.Explode();
    QCOMPARE(ms.Count(), before + int(parts.size()));
    QCOMPARE(frame.Name(), QString("c2"));   // still there until deleted
    int texts = 0;
    for (cad::Entity e : parts)
        if (e.EntityName() == "AcDbText") ++texts;
    QVERIFY(texts >= 18);
    // Run after Explode, when the frame's texts stand in model space as entities of their own and
    // can be filled in for this drawing.
    cad::replace_text_in_cad(doc, "第四个", "1:40");
    cad::replace_text_in_cad(doc, "第三十五个", "M1-5");
    QStringList found;
    for (cad::Entity e : ms.Entities())
        if (e.EntityName() == "AcDbText") found << e.TextString();
    QVERIFY(found.contains("1:40") && found.contains("M1-5"));
    QVERIFY(!found.contains("第四个"));
    frame.Delete();
    // The one reference has gone and its parts stay: they do not depend on the frame they came
    // from.
    QCOMPARE(ms.Count(), before - 1 + int(parts.size()));
}

// The rows pair a shell diameter D with a plate spacing s, for both hands of plate. The spacing
// 455 is there because it does not divide evenly by ten.
void TestEngine::platesSpanTheShellAndTheSpacing_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<double>("D");
    QTest::addColumn<double>("s");
    QTest::newRow("even, D 1000, HT 450") << QString("偶数板") << 1000.0 << 450.0;
    QTest::newRow("odd, D 1000, HT 450") << QString("奇数板") << 1000.0 << 450.0;
    QTest::newRow("even, D 3200, HF 800") << QString("偶数板") << 3200.0 << 800.0;
    QTest::newRow("odd, D 600, HR 455") << QString("奇数板") << 600.0 << 455.0;
}

// Inserts a plate as the drawings do and measures the lines of its exploded block against the
// shell walls and the spacing.
void TestEngine::platesSpanTheShellAndTheSpacing()
{
    QFETCH(QString, block);
    QFETCH(double, D);
    QFETCH(double, s);
    const double R = D / 2, Y = -800;
    const bool even = block == "偶数板";
    cad::Document doc = cad::Application::Connect().Documents().Open(kTemplate);
    // The factors are whole tens: D 1000 gives 100, s 450 gives 45, and s 455 also gives 45, the
    // fraction being cut off. An even plate is inserted at the left wall, an odd one at the right
    // wall.
    cad::Entity ref = doc.ModelSpace().InsertBlock({even ? -R : R, Y, 0}, block, std::trunc(D / 10), std::trunc(s / 10), 1.0, 0.0);
    Box b = lines_box(ref.Explode());
    // Inside the shell, starting on its own wall, reaching most of the way across.
    QVERIFY(b.x0 >= -R - 1e-9 && b.x1 <= R + 1e-9);
    // For D 1000 the lines must span at least 700. This also fails an empty box, which would pass
    // the wall check above.
    QVERIFY(b.x1 - b.x0 >= 0.7 * D);
    QCOMPARE(even ? b.x0 : b.x1, even ? -R : R);
    // The downcomer stays inside the spacing below the plate; the weir rises a little above it.
    QVERIFY(b.y0 > Y - s && b.y0 < Y - 0.5 * s);
    // With s 450 and the plate at -800, the top must lie between -800 and -710, and the bottom
    // checked above between -1250 and -1025.
    QVERIFY(b.y1 > Y && b.y1 < Y + 0.2 * s);
}

// N is the scale denominator, and Hc, Ha and H1 are true millimetres: H1 lies above the origin, Hc
// and Ha below it.
void TestEngine::framesHoldTheColumn_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<int>("N");
    QTest::addColumn<double>("Hc");
    QTest::addColumn<double>("Ha");
    QTest::addColumn<double>("H1");
    QTest::newRow("A1 at 1:40, ratio 0.72") << QString("A1") << 40 << 20000.0 << 3000.0 << 700.0;
    QTest::newRow("A1 at 1:20, ratio 0.5") << QString("A1") << 20 << 4000.0 << 3935.0 << 275.0;
    QTest::newRow("A2 at 1:20, ratio 0.5") << QString("A2") << 20 << 4000.0 << 1525.0 << 275.0;
    QTest::newRow("A2 at 1:70, ratio 0.8") << QString("A2") << 70 << 26000.0 << 5965.0 << 515.0;
    QTest::newRow("A3 at 1:70, ratio 0.8") << QString("A3") << 70 << 19000.0 << 3685.0 << 275.0;
    QTest::newRow("A3 at 1:20, ratio 0.5") << QString("A3") << 20 << 2000.0 << 1825.0 << 275.0;
}

// Places the sheet's frame where the drawing would and checks that its border encloses the column.
// The frame is in paper millimetres, so the column's heights are divided by N first.
void TestEngine::framesHoldTheColumn()
{
    QFETCH(QString, sheet);
    QFETCH(int, N);
    QFETCH(double, Hc);
    QFETCH(double, Ha);
    QFETCH(double, H1);
    const double total = Hc + H1 + Ha;
    double x, y;
    if (sheet == "A1") {
        x = 675.0 / N;
        // The insertion height is the column's middle raised by 225 / N. The first row gives
        // (-20000 - 3000 + 700 + 450) / 2 / 40 = -273.125.
        y = ((-Hc - Ha + H1 + 150 + 300) / 2) / N;
    } else if (sheet == "A2") {
        x = -104.0;
        // Puts the insertion point 290 below the column's middle, and the A3 branch does the same
        // with 205. For the A2 row at 1:20 the foot is at -276.25 and half the height is 145, so y
        // = -276.25 - 145 = -421.25.
        y = (-Hc / N - Ha / N) - (290 - total / N / 2);
    } else {
        x = -73.0;
        y = (-Hc / N - Ha / N) - (205 - total / N / 2);
    }
    cad::Document doc = cad::Application::Connect().Documents().Open(kTemplate);
    // The last character of the sheet name picks the block: "A1" takes "c1".
    cad::Entity frame = doc.ModelSpace().InsertBlock({x, y, 0}, "c" + sheet.right(1), 1, 1, 1, 0);
    std::vector<cad::Entity> parts;
    // Only this layer counts, because other lines of the frame could make the box larger than the
    // border.
    for (cad::Entity e : frame.Explode())
        if (e.Layer() == "设备轮廓线") parts.push_back(e);   // the border lines
    Box border = lines_box(parts);
    // The column from the top of its head to the skirt base, and its axis with room for the
    // davit on the left, lie inside the drawing border.
    QVERIFY2(border.y1 >= H1 / N && border.y0 <= -(Hc + Ha) / N,
             qPrintable(QString("%1..%2").arg(border.y0).arg(border.y1)));
    QVERIFY(border.x0 < -40 && border.x1 > 100);
}

// Two threads connect in turn; neither may see the other's engine, its documents or its end.
void TestEngine::eachThreadHasItsOwnEngine()
{
    cad::Application mine = cad::Application::Connect();
    mine.Documents().Open(kTemplate);
    QString other_error;
    // Starts at -1, so a worker that never got as far as counting is not taken for one that found
    // no documents.
    int other_count = -1;
    std::thread worker([&] {
        try {
            // Asked before the worker connects, while the main thread's engine is running: it must
            // not be found from here.
            cad::Application::GetActiveObject();
        } catch (const cad::Error& e) {
            other_error = QString::fromStdString(e.what());
        }
        cad::Application own = cad::Application::Connect();
        other_count = own.Documents().Count();
        own.Wait(8);
        // Ends only the worker's engine; the main thread's is checked after the join.
        own.Quit();
    });
    // The worker writes to locals of this function, so they are read only once it has ended.
    worker.join();
    QCOMPARE(other_error, QString("no CAD application is running on this thread"));
    QCOMPARE(other_count, 0);
    QCOMPARE(cad::Application::GetActiveObject().Documents().Count(), 1);
    QVERIFY(cad::Application::GetActiveObject() == mine);
    mine.Quit();
    QVERIFY_THROWS_EXCEPTION(cad::Error, cad::Application::GetActiveObject());
}

// A save into a folder that does not exist must throw and leave no file behind, neither the target
// nor a temporary one beside the missing folder.
void TestEngine::savingFailsWithoutPartialFile()
{
    QTemporaryDir dir;
    cad::Document doc = cad::Application::Connect().Documents().Open(kTemplate);
    const QString missing = dir.filePath("no/such/folder/out.dxf");
    QVERIFY_THROWS_EXCEPTION(cad::Error, doc.SaveAs(missing));
    QVERIFY(!QFileInfo::exists(missing));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 0);
}

// Plots one coloured drawing with two plot styles, turns each PDF into pixels, and judges colour,
// size and position from those.
void TestEngine::plotIsFittedAndMonochrome()
{
    QTest::failOnWarning(QRegularExpression(".*"));   // a plot leaves nothing behind in the log
    QTemporaryDir dir;
    cad::Document doc = cad::Application::Connect().Documents().Add();
    cad::Space ms = doc.ModelSpace();
    // A graphical solution: mole fractions, a coloured staircase.
    ms.AddPolyline({0, 0, 0, 0.2, 0.45, 0, 0.5, 0.78, 0, 1, 1, 0});
    // Colours 1, 3 and 5 are red, green and blue in the CAD colour index, so a style that keeps
    // colour has something to show.
    ms.AddLine({0.05, 0.05, 0}, {0.5, 0.6, 0}).setColor(1);
    ms.AddLine({0.9, 0.9, 0}, {0.5, 0.6, 0}).setColor(3);
    ms.AddLine({0.9, 0.9, 0}, {0.6, 0.9, 0}).setColor(5);
    ms.AddLine({0, 0, 0}, {1, 1, 0});
    cad::Layout layout = doc.ActiveLayout();
    layout.setConfigName("DWG To PDF.pc3");
    layout.setPlotWithLineweights(true);
    layout.setPlotRotation(0);
    // Type 1 plots the extents of the drawing, which is what the size check further down measures.
    layout.setPlotType(1);
    layout.setCenterPlot(true);

    // Gives a null image when the plot fails, and also when the converter leaves no picture to
    // load, so the caller needs only one check.
    auto render = [&](const QString& sheet, const QString& name) {
        layout.setStyleSheet(sheet);
        const QString pdf = dir.filePath(name + ".pdf");
        if (!doc.Plot().PlotToFile(pdf)) return QImage();
        QProcess p;
        // With -singlefile the picture is named exactly name.png, without a page number, which is
        // the name loaded below.
        p.start("pdftoppm", {"-r", "40", "-png", "-singlefile", pdf, dir.filePath(name)});
        p.waitForFinished(60000);
        return QImage(dir.filePath(name + ".png"));
    };
    for (const QString& sheet : {QString("monochrome.ctb"), QString("acad.ctb")}) {
        QImage img = render(sheet, sheet.left(4));
        QVERIFY2(!img.isNull(), qPrintable(sheet));
        // The same inside-out start as Box, in pixels: a blank page leaves x1 at -1 and fails the
        // blank plot check.
        int x0 = img.width(), y0 = img.height(), x1 = -1, y1 = -1, coloured = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                QColor c = img.pixelColor(x, y);
                // Nearly white pixels count as paper.
                if (c.red() > 200 && c.green() > 200 && c.blue() > 200) continue;
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                // Grey edges of smoothed lines have channels close together; a spread over 60
                // means real colour. Pure red has a spread of 255.
                if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60) ++coloured;
            }
        QVERIFY2(x1 > x0 && y1 > y0, "blank plot");
        if (sheet.startsWith("monochrome")) QCOMPARE(coloured, 0);
        else QVERIFY(coloured > 0);
        // Fitted to the extents and centred: the square drawing fills the sheet's short side.
        const double shortside = std::min(img.width(), img.height());
        QVERIFY2(std::min(x1 - x0, y1 - y0) > 0.9 * shortside, qPrintable(QString("%1x%2 of %3x%4").arg(x1 - x0).arg(y1 - y0).arg(img.width()).arg(img.height())));
        // The middle of the ink may be off the middle of the sheet by at most two hundredths of
        // its width.
        QVERIFY(std::abs((x0 + x1) / 2.0 - img.width() / 2.0) < 0.02 * img.width());
    }
    // A plot that cannot be written answers false instead of throwing, and the warning rule set at
    // the start still holds for it.
    QVERIFY(!doc.Plot().PlotToFile(dir.filePath("no/such/folder/x.pdf")));
}

// What the renderer is told to draw each primitive with: its layer's linetype (named in any
// case, Continuous where the name is unknown), and for the parts of a block on layer "0" the
// reference's layer.
void TestEngine::primitivesCarryTheirLayersLinetype()
{
    using namespace cad::model;
    Drawing d;
    // Positive numbers are dashes and negative ones gaps. The returned index is what a Pen
    // carries, so it is kept for the comparison at the end.
    const int dashed = d.add_linetype({QStringLiteral("DASHED"), QString(), {5, -2}});
    const int centre = d.add_linetype({QStringLiteral("中心线"), QString(), {20, -5, 0, -5}});
    auto layer = [&](const char* name, const char* linetype) {
        Layer l;
        l.name = QString::fromUtf8(name);
        l.linetype = QString::fromUtf8(linetype);
        return d.add_layer(l);
    };
    // Written in small letters although the linetype is "DASHED", to show that case does not
    // matter.
    const int hidden = layer("hidden", "dashed");
    const int axis = layer("轴线", "中心线");
    const int lost = layer("lost", "no such linetype");
    const int plate = d.add_block(QStringLiteral("plate"));
    // The order inside the block matters: the sink meets the parts in this order, and the expected
    // list follows it.
    d.add(plate, LineData{{0, 0, 0}, {1, 0, 0}}, 0);        // takes the reference's layer
    d.add(plate, LineData{{0, 1, 0}, {1, 1, 0}}, hidden);   // keeps its own
    d.add(Drawing::kModel, CircleData{{0, 0, 0}, 1}, hidden);
    d.add(Drawing::kModel, LineData{{0, 0, 0}, {2, 0, 0}}, axis);
    d.add(Drawing::kModel, LineData{{0, 0, 0}, {3, 0, 0}}, lost);
    d.add(Drawing::kModel, LineData{{0, 0, 0}, {4, 0, 0}}, 0);
    d.add(Drawing::kModel, InsertData{plate, {10, 0, 0}}, axis);

    // Notes the linetype of whatever reaches the sink, whichever kind of primitive it is, so a
    // missing, extra or reordered one changes the list.
    struct Recorder : Sink {
        QList<int> linetypes;
        void polyline(const std::vector<Vec2>&, bool, const Pen& p) override { linetypes << p.linetype; }
        void circle(Vec2, double, const Pen& p) override { linetypes << p.linetype; }
        void fill(const std::vector<Vec2>&, const Pen& p) override { linetypes << p.linetype; }
        void text(Vec2, double, double, double, const QString&, int, const Pen& p) override { linetypes << p.linetype; }
    } recorder;
    walk(d, Drawing::kModel, Transform{}, recorder);
    const int continuous = d.find_linetype(QStringLiteral("Continuous"));
    // In drawing order: the circle on "hidden", the line on the axis layer, the line with the
    // unknown linetype, the line on "0", then the block's two parts, the first with the
    // reference's linetype and the second with its own.
    QCOMPARE(recorder.linetypes, (QList<int>{dashed, centre, continuous, continuous, centre, dashed}));
}

// Creates the application object before the tests run. The include after it brings in the
// meta-object code, which a Q_OBJECT class declared in a .cpp needs.
QTEST_MAIN(TestEngine)
#include "test_engine.moc"
