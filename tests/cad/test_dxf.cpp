// Our DXF files as other programs see them (ezdxf), and other programs' files as we see them.

#include "cad/cad.h"
#include "cad/dxf/dxf.h"
#include "support_dimension_readers.h"
#include "support_python.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

namespace {

// The tests only read this file and save their results in temporary folders, so the template stays
// as it is.
const QString kTemplate = QStringLiteral(TESMORAK_RUN_DIR "/korpe/c - COPY.dxf");

// Nine significant digits hide rounding noise, and anything below 1e-9 becomes a plain 0, so "-0"
// or 1e-17 cannot make equal geometry differ. A quarter turn reads 1.57079633.
QString num(double v) { return QString::number(std::abs(v) < 1e-9 ? 0.0 : v, 'g', 9); }
QString pt(const cad::Point& p) { return num(p[0]) + "," + num(p[1]) + "," + num(p[2]); }

// What an entity is, in a comparable text: kind, layer, colour and geometry.
QString signature(cad::Entity e)
{
    // The kind decides which properties are read below.
    QString k = e.EntityName();
    // Colour 256 means "by layer", the value expected for entities that were given no colour of
    // their own.
    QString s = k + "|" + e.Layer() + "|" + QString::number(e.Color()) + "|";
    // The last branch treats every kind not named before it as a dimension. A new kind of entity
    // needs its own branch ahead of it, or it would be asked for extension lines.
    if (k == "AcDbLine") s += pt(e.StartPoint()) + ";" + pt(e.EndPoint());
    else if (k == "AcDbCircle") s += pt(e.Center()) + ";" + num(e.Radius());
    else if (k == "AcDbArc") s += pt(e.Center()) + ";" + num(e.Radius()) + ";" + num(e.StartAngle()) + ";" + num(e.EndAngle());
    else if (k == "AcDbEllipse") s += pt(e.Center()) + ";" + pt(e.MajorAxis()) + ";" + num(e.RadiusRatio()) + ";" + num(e.StartAngle()) + ";" + num(e.EndAngle());
    else if (k == "AcDbPolyline") { for (double v : e.Coordinates()) s += num(v) + ";"; }
    else if (k == "AcDbText" || k == "AcDbMText") s += pt(e.InsertionPoint()) + ";" + num(e.Height()) + ";" + e.TextString() + ";" + e.StyleName();
    else if (k == "AcDbBlockReference") s += e.Name() + ";" + pt(e.InsertionPoint()) + ";" + num(e.XScaleFactor()) + ";" + num(e.YScaleFactor()) + ";" + num(e.Rotation());
    else s += pt(e.ExtLine1Point()) + ";" + pt(e.ExtLine2Point()) + ";" + pt(e.TextPosition()) + ";" + e.StyleName() + ";" + num(e.Measurement());
    return s;
}

QStringList signatures(cad::Document doc)
{
    // Keeps the order of the model space, so comparing two lists also checks that entities stay in
    // sequence.
    QStringList out;
    for (cad::Entity e : doc.ModelSpace().Entities()) out << signature(e);
    return out;
}

// A sheet at 1:40: the current style's linear factor is 40.
cad::model::DimStyle scale_style(const QString& name, double factor, int decimals, double arrow)
{
    cad::model::DimStyle s;
    s.name = name;
    s.linear_factor = factor;
    s.decimals = decimals;
    s.arrow = arrow;
    // Text height and placement are the same in all styles made here, so the rows differ only in
    // factor, decimals and arrow size. The header check for $DIMTXT relies on this 3.5.
    s.text_height = 3.5;
    s.text_above = 1;
    return s;
}

// One dimension 11.25 long in the current style (450 at 1:40), one 12.345 long in another.
cad::model::Drawing two_dimensions(const cad::model::DimStyle& other, bool other_is_current)
{
    using namespace cad::model;
    Drawing d;
    d.active_dim_style = d.add_dim_style(scale_style("wq1-40", 40, 0, 3));
    // With other_is_current set, `other` is not used at all and both dimensions share wq1-40.
    const int second = other_is_current ? d.active_dim_style : d.add_dim_style(other);
    // The first two points are what is measured, the third places the dimension: 11.25 on the
    // sheet times 40 shows 450.
    d.add(Drawing::kModel, DimData{{0, 0, 0}, {11.25, 0, 0}, {5, 5, 0}, 0, d.active_dim_style}, false);
    // 12.345 times 40 is 493.8, chosen so that the number of decimals shows in the text: 494 with
    // none, 493.8 with two. It lies 20 lower, clear of the first dimension.
    d.add(Drawing::kModel, DimData{{0, -20, 0}, {12.345, -20, 0}, {5, -15, 0}, 0, second}, false);
    return d;
}

} // namespace

// Lets the style travel through a test data column. The macro has to stand outside any namespace,
// and before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(cad::model::DimStyle)

namespace {

} // namespace

// Checks the DXF writer and reader from both sides: files of ours are read by ezdxf, LibreCAD and
// our viewer, and files made by ezdxf or LibreCAD are read by us. Slots ending in _data supply the
// rows for the slot of the same name.
class TestDxf : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test and before each data row, so the Quit also follows a
    // row that a failed check left early.
    void init() { cad::Application::Connect().Quit(); }

    void drawingSurvivesSaveAndOtherReaders();
    void readsWhatOtherProgramsWrite_data();
    void readsWhatOtherProgramsWrite();
    void unreadableFileNamesTheLine_data();
    void unreadableFileNamesTheLine();
    void templateHoldsWhatTheDrawingNeeds();
    void unitsStayWithTheDrawing_data();
    void unitsStayWithTheDrawing();
    void lineWeightsReadAsThinWithoutUnit_data();
    void lineWeightsReadAsThinWithoutUnit();
    void otherApplicationsDataLeavesWeights();
    void dimensionsShowTheirValueInEveryReader_data();
    void dimensionsShowTheirValueInEveryReader();
    void editedDimensionMeasuresAnew();
    void drawingSavedByLibreCadReopens();
    void textsKeepEveryCharacter_data();
    void textsKeepEveryCharacter();
    void readingStaysLinear();
};

void TestDxf::drawingSurvivesSaveAndOtherReaders()
{
    QTemporaryDir dir;
    auto acad = cad::Application::Connect();
    cad::Document doc = acad.Documents().Open(kTemplate);
    // Set before anything is drawn: the two dimensions below are expected to carry this style and
    // its factor of 40.
    doc.setActiveDimStyle(doc.DimStyles().Item("wq1-40"));
    cad::Space ms = doc.ModelSpace();

    // Everything is drawn in true millimetres first and reduced to the sheet later, by one scaling
    // of the whole model space.
    ms.AddLine({-500, 0, 0}, {500, 0, 0}).setLayer("设备轮廓线");
    cad::Entity circle = ms.AddCircle({0, -400, 0}, 225);
    circle.setLayer("设备轮廓线");
    circle.setColor(1);
    // Angles are in radians: from half a turn to three quarters of a turn.
    ms.AddArc({250, -10515, 0}, 110, M_PI, M_PI * 6 / 4).setLayer("设备轮廓线");
    // The major axis is 500 and the ratio makes the other half axis 250. With angles from 0 to
    // half a turn only the upper half remains, its top at y = 25 + 250 = 275.
    cad::Entity head = ms.AddEllipse({0, 25, 0}, {500, 0, 0}, 0.5);
    head.setStartAngle(0);
    head.setEndAngle(M_PI);
    head.setLayer("设备轮廓线");
    // The coordinates are triples of x, y and z, so these nine numbers are three vertices.
    ms.AddPolyline({0, 0, 0, 0.5, 0.7, 0, 1, 0.2, 0}).setColor(2);
    // The text holds a marker that the replacement further down exchanges for the scale.
    ms.AddText("比例 第四个", {100, 100, 0}, 130).setLayer("文本");
    // Holds braces, a line break and a literal backslash with P. The first and last are format
    // codes in an MTEXT, so they come back unchanged only if the writer escapes them.
    cad::Entity label = ms.AddMText({50, -400, 0}, 0, "人孔 {M1}\n第二行 \\P");
    label.setHeight(130);
    label.setLayer("文本");
    // A vertical distance of 2000 for the aligned dimension; the rotated one below, at angle 0,
    // measures only along x, from -750 to -500, which is 250.
    ms.AddDimAligned({500, 0, 0}, {500, -2000, 0}, {1500, -1000, 0}).setLayer("标注");
    ms.AddDimRotated({-750, -110, 0}, {-500, -110, 0}, {-600, 300, 0}, 0).setLayer("标注");

    // A plate: inserted across the shell, exploded into lines, the reference deleted.
    cad::Entity plate = ms.InsertBlock({-500, -800, 0}, "偶数板", 100, 45, 1.0, 0.0);
    const std::vector<cad::Entity> parts = plate.Explode();
    QCOMPARE(int(parts.size()), 2);
    QCOMPARE(pt(parts[0].StartPoint()), pt({-500, -800, 0}));
    QCOMPARE(pt(parts[0].EndPoint()), pt({300, -800, 0}));
    QCOMPARE(parts[0].Layer(), QString("设备轮廓线"));
    plate.Delete();

    // Has to follow all the drawing, since what is added later would stay at full size. The 2000
    // dimension becomes 50 on the sheet.
    cad::cad_scaling(ms, 40, {0, 0, 0});
    cad::replace_text_in_cad(doc, "第四个", "1:40");
    // The keyboard form of zoom to extents.
    doc.SendCommand("Z\nE\n");
    const QString path = dir.filePath("column.dxf");
    doc.SaveAs(path);

    // ezdxf: clean audit, true millimetres in the dimensions, Chinese texts intact.
    const char* script = R"(
import sys, json, ezdxf
doc = ezdxf.readfile(sys.argv[1])
a = doc.audit()
dims = []
for d in doc.modelspace().query('DIMENSION'):
    style = doc.dimstyles.get(d.dxf.dimstyle)
    texts = [t.plain_text() for t in d.get_geometry_block().query('MTEXT')]
    dims.append({"value": d.get_measurement() * style.dxf.dimlfac, "texts": texts, "style": d.dxf.dimstyle})
texts = [t.dxf.text for t in doc.modelspace().query('TEXT')] + [t.plain_text() for t in doc.modelspace().query('MTEXT')]
print(json.dumps({"errors": [e.message for e in a.errors], "fixes": [f.message for f in a.fixes],
                  "dims": dims, "texts": texts, "version": doc.dxfversion, "units": doc.header.get('$INSUNITS')}))
)";
    PythonRun run = run_python(script, {path});
    QVERIFY2(run.exit_code == 0, qPrintable(run.err));
    QJsonObject o = run.json().object();
    QCOMPARE(o["errors"].toArray().size(), 0);
    // ezdxf repairs some faults while it audits, so a fix counts against the file just as an error
    // does.
    QCOMPARE(o["fixes"].toArray().size(), 0);
    // AC1024 is the version mark of the R2010 format, and unit 4 is millimetres.
    QCOMPARE(o["version"].toString(), QString("AC1024"));
    QCOMPARE(o["units"].toInt(), 4);
    QJsonArray dims = o["dims"].toArray();
    QCOMPARE(dims.size(), 2);
    QCOMPARE(dims[0].toObject()["style"].toString(), QString("wq1-40"));
    // The measurement of 50 on the sheet times the style's factor of 40 gives the true length
    // again.
    QCOMPARE(dims[0].toObject()["value"].toDouble(), 2000.0);
    // The text in the dimension's stored picture is checked separately from the measurement,
    // because a reader may show either one.
    QCOMPARE(dims[0].toObject()["texts"].toArray().first().toString(), QString("2000"));
    QCOMPARE(dims[1].toObject()["value"].toDouble(), 250.0);
    QCOMPARE(dims[1].toObject()["texts"].toArray().first().toString(), QString("250"));
    QStringList texts;
    for (const QJsonValue& v : o["texts"].toArray()) texts << v.toString();
    // The list is searched for a whole text, so one that merely contains "1:40" would not do.
    QVERIFY2(texts.contains("1:40"), qPrintable(texts.join(" | ")));
    QVERIFY2(texts.contains("人孔 {M1}\n第二行 \\P"), qPrintable(texts.join(" | ")));
    QVERIFY2(texts.contains("注：图中尺寸均以毫米计") == false, "the note is a block until exploded");

    // Our reader gives the same entities back.
    const QStringList before = signatures(doc);
    // The document just saved stays open beside its copy. Its signatures were taken from memory,
    // so the comparison covers both writing and reading.
    cad::Document again = acad.Documents().Open(path);
    QCOMPARE(signatures(again), before);
    QCOMPARE(again.ActiveDimStyle().Name(), QString("wq1-40"));
}

void TestDxf::readsWhatOtherProgramsWrite_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("expected");   // our signatures' kinds and key facts, in order

    // The spline, the hatch, the point and the 3D face must vanish without an error or a gap:
    // seven of eleven entities remain. Text codes are decoded (%%c is the diameter sign, \P a line
    // break, \{ a brace), font and alignment codes are dropped, and the 90 degree rotation comes
    // back in radians.
    QTest::newRow("R2000 with things we do not model") << QString(R"(
import sys, ezdxf
doc = ezdxf.new('R2000')
doc.layers.add('外部', color=3)
doc.styles.add('CN', font='simsun.ttc')
msp = doc.modelspace()
msp.add_line((0, 0), (10, 0), dxfattribs={'layer': '外部'})
msp.add_spline([(0, 0), (3, 4), (6, 0), (9, 4)])
msp.add_circle((5, 5), 2, dxfattribs={'color': 1})
hatch = msp.add_hatch(color=2)
hatch.paths.add_polyline_path([(0, 0), (1, 0), (1, 1)], is_closed=True)
msp.add_point((1, 1))
msp.add_text('%%c57', dxfattribs={'height': 2.5, 'style': 'CN'}).set_placement((0, -5))
msp.add_mtext(r'\A1;{\fSimSun|b0;中文}\P第二行 \{x\}', dxfattribs={'char_height': 3, 'insert': (0, -10)})
blk = doc.blocks.new('标记')
blk.add_line((0, 0), (1, 1))
blk.add_attdef('TAG', (0, 0))
ref = msp.add_blockref('标记', (20, 0), dxfattribs={'xscale': 2, 'yscale': 2, 'rotation': 90})
ref.add_attrib('TAG', '值', (20, 0))
msp.add_polyline2d([(0, 0), (5, 0), (5, 5)], close=True)
msp.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 0)])
dim = msp.add_linear_dim(base=(0, 20), p1=(0, 0), p2=(10, 0))
dim.render()  # its style "EZDXF" is not in the file: ours falls back to Standard
doc.saveas(sys.argv[1])
)") << QStringList{"AcDbLine|外部|256|0,0,0;10,0,0",
                   "AcDbCircle|0|1|5,5,0;2",
                   "AcDbText|0|256|0,-5,0;2.5;∅57;CN",
                   "AcDbMText|0|256|0,-10,0;3;中文\n第二行 {x};Standard",
                   "AcDbBlockReference|0|256|标记;20,0,0;2;2;1.57079633",
                   "AcDbPolyline|0|256|0;0;0;5;0;0;5;5;0;",
                   "AcDbRotatedDimension|0|256|0,0,0;10,0,0;5,20,0;Standard;10"};

    // An extrusion of -Z looks at the plane from behind, so x changes sign: a centre at (10, 5)
    // lands at (-10, 5). The arc from 0 to 90 degrees then runs from 90 to 180. The block
    // reference takes an x scale of -1 and its 30 degrees become -30. The tilted circle has no
    // counterpart and is left out.
    QTest::newRow("mirrored by an extrusion of -Z") << QString(R"(
import sys, ezdxf
doc = ezdxf.new('R2000')
blk = doc.blocks.new('B')
blk.add_line((0, 0), (1, 0))
msp = doc.modelspace()
down = {'extrusion': (0, 0, -1)}
msp.add_arc((10, 5), 5, 0, 90, dxfattribs=down)
msp.add_circle((10, 5), 1, dxfattribs=down)
msp.add_lwpolyline([(1, 2), (3, 4)], dxfattribs=down)
msp.add_blockref('B', (7, 1), dxfattribs={'extrusion': (0, 0, -1), 'rotation': 30})
msp.add_text('镜像', dxfattribs={'height': 2, 'extrusion': (0, 0, -1)}).set_placement((4, 3))
msp.add_circle((0, 0), 3, dxfattribs={'extrusion': (0, 1, 1)})  # a tilted plane: not modelled
doc.saveas(sys.argv[1])
)") << QStringList{"AcDbArc|0|256|-10,5,0;5;1.57079633;3.14159265",
                   "AcDbCircle|0|256|-10,5,0;1",
                   "AcDbPolyline|0|256|-1;2;0;-3;4;0;",
                   "AcDbBlockReference|0|256|B;-7,1,0;-1;1;-0.523598776",
                   "AcDbText|0|256|-4,3,0;2;镜像;Standard"};

    // The two columns become one text joined by a line break. In the plain text a caret followed
    // by a blank stands for the caret alone, so "^ 2" reads as "^2" while the tab stays.
    QTest::newRow("R2018 with column text and caret notation") << QString(R"(
import sys, ezdxf
doc = ezdxf.new('R2018')
msp = doc.modelspace()
msp.add_mtext_static_columns(['第一栏', '第二栏'], width=50, gutter_width=5, height=20,
                             dxfattribs={'char_height': 3, 'insert': (10, 20)})
msp.add_text('N\t^ 2', dxfattribs={'height': 2.5})
doc.saveas(sys.argv[1])
)") << QStringList{"AcDbMText|0|256|10,20,0;3;第一栏\n第二栏;Standard",
                   "AcDbText|0|256|0,0,0;2.5;N\t^2;Standard"};

    // Both the layer name and the text are Chinese, so the escapes must be decoded in names as
    // well as in contents.
    QTest::newRow("R12 with escaped Chinese") << QString(R"(
import sys, ezdxf
doc = ezdxf.new('R12')
doc.layers.add('轮廓')
msp = doc.modelspace()
msp.add_line((1, 2), (3, 4), dxfattribs={'layer': '轮廓'})
msp.add_arc((0, 0), 5, 0, 90)
msp.add_text('塔板', dxfattribs={'height': 5}).set_placement((1, 1))
doc.saveas(sys.argv[1])
)") << QStringList{"AcDbLine|轮廓|256|1,2,0;3,4,0",
                   "AcDbArc|0|256|0,0,0;5;0;1.57079633",
                   "AcDbText|0|256|1,1,0;5;塔板;Standard"};
}

void TestDxf::readsWhatOtherProgramsWrite()
{
    QFETCH(QString, script);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("other.dxf");
    PythonRun run = run_python(script, {path});
    // A failed script ends the row here with Python's own message, so it is not mistaken for a
    // fault of our reader.
    QVERIFY2(run.exit_code == 0, qPrintable(run.err));
    cad::Document doc = cad::Application::Connect().Documents().Open(path);
    // Compares the whole list, so an extra entity fails the row just as a missing one does.
    QCOMPARE(signatures(doc), expected);
}

void TestDxf::unreadableFileNamesTheLine_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("where");
    QTest::newRow("not a group code") << "broken.dxf" << QByteArray("  0\nSECTION\nxx\nHEADER\n") << QString("line 3: expected a group code, found \"xx\"");
    QTest::newRow("not a number") << "broken.dxf" << QByteArray("  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n 10\nabc\n  0\nENDSEC\n  0\nEOF\n")
                                  << QString("line 9: LINE: group code 10: \"abc\" is not a number");
    QTest::newRow("cut short") << "broken.dxf" << QByteArray("  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\n")
                               << QString("line 7: the file ends after group code 10");
    QTest::newRow("no end") << "broken.dxf" << QByteArray("  0\nSECTION\n  2\nENTITIES\n") << QString("line 3: the ENTITIES section has no end");
    // Placeholders in what the file says or in its name are text like any other.
    QTest::newRow("entity type with a placeholder")
        << "broken.dxf" << QByteArray("  0\nSECTION\n  2\nENTITIES\n  0\nLINE%3\n 10\nabc\n  0\nENDSEC\n  0\nEOF\n")
        << QString("line 7: LINE%3: group code 10: \"abc\" is not a number");
    // The name of the file is part of the message, so filling the message with chained arg calls
    // would damage this one.
    QTest::newRow("file name with a placeholder")
        << QString::fromUtf8("图%2纸.dxf") << QByteArray("  0\nSECTION\nxx\n") << QString("line 3: expected a group code, found \"xx\"");
}

void TestDxf::unreadableFileNamesTheLine()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, data);
    QFETCH(QString, where);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
    // Closing writes out the buffered bytes before the reader opens the same path.
    f.close();
    try {
        cad::Application::Connect().Documents().Open(path);
        // Reached only when Open accepts the broken file; the macro records the failure and
        // returns.
        QFAIL("no error");
    } catch (const cad::Error& e) {
        const QString msg = QString::fromStdString(e.what());
        // Only the two ends are compared: the path must come first and the position with its
        // reason last, and wording between them is free.
        QVERIFY2(msg.startsWith(path + ": ") && msg.endsWith(where), qPrintable(msg));
    }
}

void TestDxf::unitsStayWithTheDrawing_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("units");
    QTest::newRow("condition diagram: millimetres") << QString(kTemplate) << 4;
    QTest::newRow("tray layout: millimetres") << QStringLiteral(TESMORAK_RUN_DIR "/korpe/c-tb.dxf") << 4;
    QTest::newRow("graphical solution: mole fractions, no unit")
        << QStringLiteral(TESMORAK_RUN_DIR "/korpe/fig.dxf") << 0;
    // Another program's file that names its own unit (6 metres) keeps it.
    QTest::newRow("metres from elsewhere") << QStringLiteral("metres") << 6;
}

// A drawing made from a template declares the template's unit.
void TestDxf::unitsStayWithTheDrawing()
{
    QFETCH(QString, source);
    QFETCH(int, units);
    QTemporaryDir dir;
    // The rows that name a template contain a slash and skip this step. For the other, `source` is
    // then replaced by the path of the new file, so the rest of the test treats all rows alike.
    if (!source.contains('/')) {
        const QString path = dir.filePath("other.dxf");
        PythonRun made = run_python("import sys, ezdxf\ndoc = ezdxf.new('R2010')\n"
                                    "doc.header['$INSUNITS'] = 6\ndoc.modelspace().add_line((0, 0), (1, 1))\n"
                                    "doc.saveas(sys.argv[1])\n",
                                    {path});
        QVERIFY2(made.exit_code == 0, qPrintable(made.err));
        source = path;
    }
    auto acad = cad::Application::Connect();
    cad::Document doc = acad.Documents().Open(source);
    // Adds something of ours, so that the saved file is a changed drawing and not a mere copy of
    // its source.
    doc.ModelSpace().AddLine({0, 0, 0}, {0.5, 0.5, 0});
    const QString out = dir.filePath("drawn.dxf");
    doc.SaveAs(out);
    acad.Quit();
    const char* script = R"(
import sys, json, ezdxf
print(json.dumps([ezdxf.readfile(p).header.get('$INSUNITS') for p in sys.argv[1:]]))
)";
    PythonRun run = run_python(script, {source, out});
    QVERIFY2(run.exit_code == 0, qPrintable(run.err));
    // Source and result are read in one run and both must show the expected unit, so a wrong
    // expectation about the source fails too.
    QCOMPARE(run.json().array(), (QJsonArray{units, units}));
}

void TestDxf::lineWeightsReadAsThinWithoutUnit_data()
{
    QTest::addColumn<int>("units");
    QTest::addColumn<int>("seen");   // the weight another program reads from the layer
    // Weights are in hundredths of a millimetre, so 35 is a line of 0.35 mm.
    QTest::newRow("millimetres: the weight itself") << 4 << 35;
    // -3 is the DXF code for the default weight.
    QTest::newRow("no unit: the default weight") << 0 << -3;
}

// Without a unit another program would read a weight in drawing units; our own reader still
// gets the plot weight back, and a layer without one stays at the default.
void TestDxf::lineWeightsReadAsThinWithoutUnit()
{
    QFETCH(int, units);
    QFETCH(int, seen);
    QTemporaryDir dir;
    cad::model::Drawing dwg;
    dwg.insunits = units;
    cad::model::Layer heavy;
    heavy.name = QStringLiteral("坐标轴");
    heavy.lineweight = 35;
    dwg.add_layer(heavy);
    // This layer is given no weight, to show that one layer's weight does not spread to another.
    cad::model::Layer plain;
    plain.name = QStringLiteral("plain");
    dwg.add_layer(plain);
    dwg.add(cad::model::Drawing::kModel, cad::model::LineData{{0, 0, 0}, {1, 1, 0}}, dwg.find_layer(heavy.name));
    const QString path = dir.filePath("weights.dxf");
    cad::dxf::save_dxf(dwg, path);

    const cad::model::Drawing back = cad::dxf::load_dxf(path);
    // Our reader must return 35 in both rows, also for the file without a unit, in which ezdxf
    // sees only the default.
    QCOMPARE(back.layers[std::size_t(back.find_layer(heavy.name))].lineweight, 35);
    QCOMPARE(back.layers[std::size_t(back.find_layer(plain.name))].lineweight, -3);

    const char* script = R"(
import sys, json, ezdxf
doc = ezdxf.readfile(sys.argv[1])
a = doc.audit()
print(json.dumps({'errors': len(a.errors), 'fixes': len(a.fixes),
                  'weights': {l.dxf.name: l.dxf.lineweight for l in doc.layers}}))
)";
    PythonRun run = run_python(script, {path});
    QVERIFY2(run.exit_code == 0, qPrintable(run.err));
    const QJsonObject o = run.json().object();
    QCOMPARE(o["errors"].toInt(), 0);
    QCOMPARE(o["fixes"].toInt(), 0);
    // This is the check that differs between the rows: 35 with millimetres, -3 without a unit.
    QCOMPARE(o["weights"].toObject()[heavy.name].toInt(), seen);
    QCOMPARE(o["weights"].toObject()[plain.name].toInt(), -3);
}

// Another program's extended data on a layer is not our plot weight, even in the same group.
void TestDxf::otherApplicationsDataLeavesWeights()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("other.dxf");
    // The layer's real weight is 50 and the foreign application stores the number 5 under group
    // 1070. A reader that ignored whose data it is would take 5 for the weight.
    PythonRun made = run_python("import sys, ezdxf\ndoc = ezdxf.new('R2010')\n"
                                "doc.appids.new('OTHERAPP')\n"
                                "layer = doc.layers.add('heavy', lineweight=50)\n"
                                "layer.set_xdata('OTHERAPP', [(1070, 5)])\n"
                                "doc.saveas(sys.argv[1])\n",
                                {path});
    QVERIFY2(made.exit_code == 0, qPrintable(made.err));
    const cad::model::Drawing dwg = cad::dxf::load_dxf(path);
    QCOMPARE(dwg.layers[std::size_t(dwg.find_layer("heavy"))].lineweight, 50);
}

void TestDxf::templateHoldsWhatTheDrawingNeeds()
{
    const char* script = R"(
import sys, json, ezdxf
doc = ezdxf.readfile(sys.argv[1])
a = doc.audit()
frames = {}
for name in ('c1', 'c2', 'c3'):
    blk = doc.blocks.get(name)
    frames[name] = [t.dxf.text for t in blk.query('TEXT')] + [t.plain_text() for t in blk.query('MTEXT')]
print(json.dumps({
  "errors": [e.message for e in a.errors], "fixes": [f.message for f in a.fixes],
  "layers": {l.dxf.name: l.dxf.linetype for l in doc.layers},
  "blocks": [b.name for b in doc.blocks],
  "dimstyles": {d.dxf.name: d.dxf.dimlfac for d in doc.dimstyles},
  "fonts": [s.dxf.font for s in doc.styles],
  "frames": frames,
  "inserts": [i.dxf.name for i in doc.modelspace().query('INSERT')]}))
)";
    PythonRun run = run_python(script, {kTemplate});
    QVERIFY2(run.exit_code == 0, qPrintable(run.err));
    QJsonObject o = run.json().object();
    QCOMPARE(o["errors"].toArray().size(), 0);
    QCOMPARE(o["fixes"].toArray().size(), 0);
    // The linetypes matter as well as the names: centre lines and hidden lines only look right if
    // their layers bring CENTER and DASHED.
    QJsonObject layers = o["layers"].toObject();
    QCOMPARE(layers["设备轮廓线"].toString(), QString("Continuous"));
    QCOMPARE(layers["中心线"].toString(), QString("CENTER"));
    QCOMPARE(layers["标注"].toString(), QString("Continuous"));
    QCOMPARE(layers["文本"].toString(), QString("Continuous"));
    QCOMPARE(layers["虚线"].toString(), QString("DASHED"));
    QStringList blocks;
    for (const QJsonValue& v : o["blocks"].toArray()) blocks << v.toString();
    for (const char* b : {"偶数板", "奇数板", "c1", "c2", "c3", "kvr"}) QVERIFY2(blocks.contains(b), b);
    QJsonObject styles = o["dimstyles"].toObject();
    // Each wq1-n style has to multiply by n, so that a drawing reduced 1:n still shows true sizes.
    for (int n : {20, 30, 40, 50, 60, 70}) QCOMPARE(styles[QString("wq1-%1").arg(n)].toDouble(), double(n));
    QVERIFY(o["fonts"].toArray().contains(QJsonValue("SourceHanSansSC-Regular.otf")));
    // Comparing the whole array also demands that nothing else is inserted in the template's model
    // space.
    QCOMPARE(o["inserts"].toArray(), QJsonArray{"kvr"});
    // Placeholder texts that each of the three frames has to contain; the last of them is the one
    // the scale replaces in the first test.
    const QStringList markers = {"第三十五个", "第二十五个", "第二十六个", "第二十七个", "第二十八个", "第二十九个",
                                 "第十九个", "第二十个", "第二十一个", "第二十二个", "第二十三个", "第三十个",
                                 "第三十一个", "第三十二个", "第三十三个", "第三十四个", "第二十四个", "第四个"};
    for (const char* frame : {"c1", "c2", "c3"}) {
        QStringList texts;
        for (const QJsonValue& v : o["frames"].toObject()[frame].toArray()) texts << v.toString();
        // Each marker must be there exactly once. None would leave a value without a place, and
        // two would print it twice.
        for (const QString& m : markers) QVERIFY2(texts.count(m) == 1, qPrintable(QString(frame) + " " + m));
    }
}

void TestDxf::dimensionsShowTheirValueInEveryReader_data()
{
    QTest::addColumn<cad::model::DimStyle>("other");
    QTest::addColumn<bool>("current");   // the second dimension is in the current style too
    QTest::addColumn<QString>("value");  // what every reader shows for the second dimension
    QTest::addColumn<bool>("stated");    // whether it carries that value as its text
    // The style given here is ignored, because the second dimension uses the current one: 493.8
    // rounds to 494.
    QTest::newRow("the current style") << scale_style("x", 40, 0, 3) << true << "494" << false;
    // Arrow size does not alter the wording, so this dimension needs no text of its own although
    // its style is not the current one.
    QTest::newRow("same wording, larger arrows") << scale_style("箭头", 40, 0, 5) << false << "494" << false;
    // 12.345 times 20 is 246.9, shown as 247. The header's factor of 40 would give 494, so the
    // value has to be stated.
    QTest::newRow("another scale") << scale_style("wq1-20", 20, 0, 3) << false << "247" << true;
    // The same factor but two decimals: 493.80 loses its trailing zero, and the header's setting
    // of none would show 494.
    QTest::newRow("two places") << scale_style("两位", 40, 2, 3) << false << "493.8" << true;
    // With factor 1 and four places the value is 12.3450, shown without the last zero.
    QTest::newRow("no factor, four places") << scale_style("Standard", 1, 4, 3) << false << "12.345" << true;
}

// LibreCAD measures every dimension with the header's current settings, ezdxf and AutoCAD with
// the dimension's style. The file reads the same in all of them: the header holds the current
// style's settings, and a dimension in a style that words its value otherwise states it.
void TestDxf::dimensionsShowTheirValueInEveryReader()
{
    QFETCH(cad::model::DimStyle, other);
    QFETCH(bool, current);
    QFETCH(QString, value);
    QFETCH(bool, stated);
    QTemporaryDir dir;
    const QString path = dir.filePath("dims.dxf");
    cad::dxf::save_dxf(two_dimensions(other, current), path);

    const support::OtherReaders r = support::read_dimensions_elsewhere(path, dir.filePath("readers"));
    QVERIFY2(r.failure.isEmpty(), qPrintable(r.failure));
    QVERIFY2(r.errors.isEmpty() && r.fixes.isEmpty(), qPrintable((r.errors + r.fixes).join('\n')));
    // The header must repeat the current style wq1-40 in full, whatever style the second dimension
    // uses.
    QCOMPARE(r.header.value("$DIMSTYLE").toString(), QString("wq1-40"));
    QCOMPARE(r.header.value("$DIMLFAC").toDouble(), 40.0);
    QCOMPARE(r.header.value("$DIMTXT").toDouble(), 3.5);
    QCOMPARE(r.header.value("$DIMASZ").toDouble(), 3.0);
    QCOMPARE(r.header.value("$DIMDEC").toInt(), 0);
    QCOMPARE(r.dimensions.size(), 2);
    const support::DimensionReading& first = r.dimensions[0];
    // An empty text means that the dimension shows what it measures, so it follows later edits.
    QCOMPARE(first.text, QString());
    QCOMPARE(first.stored, QString("450"));
    QCOMPARE(first.rendered, QString("450"));
    const support::DimensionReading& second = r.dimensions[1];
    QCOMPARE(second.text, stated ? value : QString());
    QCOMPARE(second.stored, value);
    QCOMPARE(second.rendered, value);
    QCOMPARE(support::viewer_texts(path, "0"), (QStringList{"450", value}));
    QVERIFY(r.librecad_compared && r.librecad_plotted);
    // Comes before the comparison of values, because two plots without legible texts would agree
    // too and prove nothing.
    QVERIFY2(r.drawn_lengths_differ, "LibreCAD's plot does not show the dimension texts");
    QVERIFY2(r.librecad_shows_ezdxf,
             qPrintable("LibreCAD shows other values than ezdxf: " + r.librecad_difference));
}

// A dimension that measures itself keeps doing so where a CAD user stretches it: 2.5 more on the
// sheet is 100 more at 1:40 in every reader.
void TestDxf::editedDimensionMeasuresAnew()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("drawn.dxf"), edited = dir.filePath("edited.dxf");
    // The empty style is never used, since both dimensions are put in the current one.
    cad::dxf::save_dxf(two_dimensions({}, true), path);
    // Moves the second measured point together with the point that places the dimension line, as
    // stretching would. The new length is 11.25 + 2.5 = 13.75, times 40 is 550.
    PythonRun stretch = run_python(R"(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
dim = doc.modelspace().query('DIMENSION')[0]
dim.dxf.defpoint3 = dim.dxf.defpoint3 + (2.5, 0, 0)
dim.dxf.defpoint = dim.dxf.defpoint + (2.5, 0, 0)
doc.saveas(sys.argv[2])
)", {path, edited});
    QVERIFY2(stretch.exit_code == 0, qPrintable(stretch.err));

    const support::OtherReaders r = support::read_dimensions_elsewhere(edited, dir.filePath("readers"));
    QVERIFY2(r.failure.isEmpty(), qPrintable(r.failure));
    QCOMPARE(r.dimensions.size(), 2);
    QCOMPARE(r.dimensions[0].rendered, QString("550"));
    // value(0) gives an empty string for an empty list, so a viewer that paints nothing fails the
    // comparison instead of going out of bounds.
    QCOMPARE(support::viewer_texts(edited, "0").value(0), QString("550"));
    QVERIFY(r.librecad_compared && r.librecad_plotted && r.drawn_lengths_differ);
    QVERIFY2(r.librecad_shows_ezdxf,
             qPrintable("LibreCAD shows other values than ezdxf: " + r.librecad_difference));
}

// A tray drawing of ours (D 1000 at 1:6, 36 holes) that a user saved again in LibreCAD 2.2. It
// keeps only the dimension style "Standard", into which it puts the header's current settings,
// and writes the name of that style's text style where its handle belongs.
void TestDxf::drawingSavedByLibreCadReopens()
{
    const QString path = QStringLiteral(TEST_FIXTURES_DIR "/tray-saved-by-librecad.dxf");
    auto acad = cad::Application::Connect();
    cad::Document doc = acad.Documents().Open(path);
    QList<double> shown;
    int circles = 0;
    QStringList texts;
    for (cad::Entity e : doc.ModelSpace().Entities()) {
        const QString kind = e.EntityName();
        // Matches aligned and rotated dimensions alike, as both kinds have this word in their
        // names.
        if (kind.contains("Dimension")) {
            QCOMPARE(e.StyleName(), QString("Standard"));
            shown << std::round(e.Measurement() * 1e6) / 1e6;   // 11.666…×6 is a hair off 70
        }
        // Adds 1 for a circle and 0 otherwise; the 36 holes and one more circle make 37.
        circles += kind == "AcDbCircle";
        if (kind == "AcDbText" || kind == "AcDbMText")
            texts << e.TextString();
    }
    // Sorted because the order in which the file lists its dimensions is not what is tested here.
    std::sort(shown.begin(), shown.end());
    QCOMPARE(shown, (QList<double>{70, 70, 100, 100, 1000}));
    QCOMPARE(circles, 37);
    QVERIFY2(texts.contains("1:6") && texts.contains("塔板布置图"), qPrintable(texts.join(" | ")));
    const cad::model::Drawing& dwg = doc.Database();
    // The file gives a name where a handle is expected, and the reader must still arrive at the
    // text style CJK.
    QCOMPARE(dwg.dim_styles[std::size_t(dwg.find_dim_style("Standard"))].text_style, QString("CJK"));
    acad.Quit();
    QStringList painted = support::viewer_texts(path, "标注");
    // Strings sort by character, so "1000" comes before "70" in the expected list.
    painted.sort();
    QCOMPARE(painted, (QStringList{"100", "100", "1000", "70", "70"}));
}

void TestDxf::textsKeepEveryCharacter_data()
{
    QTest::addColumn<QString>("text");
    // In DXF a caret with a letter stands for a control character, ^J for a line feed. Written
    // unescaped, this text would come back broken in two.
    QTest::newRow("caret before a letter") << QString("x^J2");
    // Caret and blank together are the escape for a single caret, so the blank would be lost if
    // the pair were written as it stands.
    QTest::newRow("caret before a blank") << QString("D^ 2");
    QTest::newRow("tab") << QString("N1\t人孔");
    // Braces and \P are format codes in an MTEXT but ordinary characters in a TEXT.
    QTest::newRow("format characters") << QString("{M1} \\P ∅57.0×3.5");
}

void TestDxf::textsKeepEveryCharacter()
{
    QFETCH(QString, text);
    QTemporaryDir dir;
    auto acad = cad::Application::Connect();
    cad::Document doc = acad.Documents().Add();
    // The same string is saved as both kinds of text, because each has its own escaping rules.
    doc.ModelSpace().AddText(text, {0, 0, 0}, 2.5);
    doc.ModelSpace().AddMText({0, 10, 0}, 0, text);
    const QString path = dir.filePath("texts.dxf");
    doc.SaveAs(path);

    PythonRun run = run_python(R"(
import sys, json, ezdxf
doc = ezdxf.readfile(sys.argv[1])
print(json.dumps([t.plain_text() for t in doc.modelspace().query('TEXT MTEXT')]))
)", {path});
    QVERIFY2(run.exit_code == 0, qPrintable(run.err));
    // ezdxf must return both texts unchanged; the loop below asks the same of our reader, so an
    // error that writer and reader share cannot hide.
    QCOMPARE(run.json().array(), (QJsonArray{text, text}));
    QStringList ours;
    for (cad::Entity e : acad.Documents().Open(path).ModelSpace().Entities()) ours << e.TextString();
    QCOMPARE(ours, (QStringList{text, text}));
}

void TestDxf::readingStaysLinear()
{
    // A file edited elsewhere: many layers, many references, some to a block it no longer holds.
    auto file = [](int n) {
        // The block section defines only B, and the file has no layer table, so the layers are
        // known from the references alone.
        QByteArray d = "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  2\nB\n 10\n0\n 20\n0\n  0\nENDBLK\n  0\nENDSEC\n"
                       "  0\nSECTION\n  2\nENTITIES\n";
        // Spreads the references over 500 layers. Odd ones name the block B, even ones the missing
        // GONE.
        for (int i = 0; i < n; ++i)
            d += "  0\nINSERT\n  8\nL" + QByteArray::number(i % 500) + "\n  2\n" + (i % 2 ? "B" : "GONE")
                 + "\n 10\n" + QByteArray::number(i) + "\n 20\n0\n";
        return d + "  0\nENDSEC\n  0\nEOF\n";
    };
    auto seconds = [&](int n) {
        // The text is built before the timer starts, so only the reading is measured.
        const QByteArray data = file(n);
        QElapsedTimer t;
        t.start();
        const cad::model::Drawing dwg = cad::dxf::read_dxf(data, "many.dxf");
        const double s = t.nsecsElapsed() / 1e9;
        // A failed QCOMPARE executes a plain return, which a lambda giving a double cannot
        // contain, hence the inner one without a result. Half of the references, those to GONE,
        // must have been dropped: 5000 remain of 10000.
        [&] { QCOMPARE(int(dwg.blocks[0].entities.live), n / 2); }();
        return s;
    };
    const double small = seconds(10000), large = seconds(40000);
    // Four times the input takes about 4 times as long if reading is linear and 16 times if it is
    // quadratic; the limit of 8 lies between. The extra 0.05 s absorbs timer noise on short runs:
    // 0.02 s for the small file allows 0.21 s, while quadratic growth would need 0.32 s.
    QVERIFY2(large < 8 * small + 0.05, qPrintable(QString("%1 s for 10000, %2 s for 40000").arg(small).arg(large)));
}

// Supplies main and runs the slots. The moc output is included after it because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_MAIN(TestDxf)
#include "test_dxf.moc"
