// The writer's output, byte for byte, against files it wrote before: drawings that hold every
// entity kind, every table record the writer knows and numbers of every shape. A faster writer
// must not change a single byte. TESMORAK_WRITE_GOLDEN=1 writes the files anew.

#include "cad/dxf/dxf.h"
#include "cad/error.h"
#include "cad/model/drawing.h"

#include <QBuffer>
#include <QFile>
#include <QtTest>
#include <cmath>
#include <functional>

using namespace cad::model;

namespace {

// Layers, linetypes and styles with everything the tables write, Chinese names included.
void add_tables(Drawing& d)
{
    // Positive lengths are dashes, negative ones gaps and 0 a dot, so the next pattern reads dash
    // 20, gap 5, dot, gap 5.
    d.add_linetype({QStringLiteral("DASHED"), QStringLiteral("__ __ __"), {12.5, -6.25}});
    d.add_linetype({QStringLiteral("中心线"), QStringLiteral("点划线"), {20, -5, 0, -5}});
    Layer contour;
    contour.name = QStringLiteral("设备轮廓线");
    contour.color = 3;
    contour.lineweight = 50;
    d.add_layer(contour);
    Layer centre;
    centre.name = QStringLiteral("center");
    centre.linetype = QStringLiteral("中心线");
    centre.color = 1;
    centre.plot = false;
    d.add_layer(centre);
    Layer hidden;
    hidden.name = QStringLiteral("Hidden");
    hidden.linetype = QStringLiteral("dashed");   // found whatever its case
    hidden.off = true;
    hidden.color = 5;
    d.add_layer(hidden);
    Layer frozen;
    frozen.name = QStringLiteral("冻结");
    // No linetype of this name is ever added, so the writer has to cope with a layer whose lookup
    // finds nothing.
    frozen.linetype = QStringLiteral("no such linetype");
    frozen.frozen = true;
    d.add_layer(frozen);
    TextStyle cjk;
    cjk.name = QStringLiteral("汉字");
    cjk.font = QStringLiteral("SourceHanSansSC-Regular.otf");
    cjk.family = QStringLiteral("Source Han Sans SC");
    cjk.width_factor = 0.7;
    d.add_text_style(cjk);
    TextStyle fixed;
    fixed.name = QStringLiteral("fixed");
    fixed.bigfont = QStringLiteral("gbcbig.shx");
    fixed.height = 3.5;
    d.add_text_style(fixed);
    DimStyle dim;
    dim.name = QStringLiteral("tb1-20");
    dim.scale = 20;
    dim.linear_factor = 20;
    dim.decimals = 0;
    dim.text_above = 1;
    dim.color_line = 2;
    dim.color_ext = 256;
    dim.color_text = 4;
    dim.text_style = QStringLiteral("汉字");
    // The style just added becomes the active one through the index that add_dim_style returns.
    d.active_dim_style = d.add_dim_style(dim);
    DimStyle orphan;
    orphan.name = QStringLiteral("orphan");
    orphan.text_style = QStringLiteral("missing style");
    d.add_dim_style(orphan);
    d.active_text_style = 1;
}

// Sets only place and height; every other member keeps its default, so callers show exactly which
// optional ones they turn on.
TextData text_at(const Vec3& p, double height)
{
    TextData t;
    t.p = p;
    t.height = height;
    return t;
}

// One entity of every kind in `block`, with the optional members both set and unset.
void add_every_kind(Drawing& d, int block)
{
    // Layers are looked up by name, so add_tables must have run on this drawing first.
    const int contour = d.find_layer(QStringLiteral("设备轮廓线"));
    const int centre = d.find_layer(QStringLiteral("center"));
    // The last coordinate is negative zero, whose sign a change in number formatting could easily
    // drop or add.
    d.add(block, LineData{{-500, 0, 0}, {500, 0.1, -0.0}}, contour);
    // Fractions without a finite decimal form, next to very large and very small magnitudes, pin
    // down digits and exponents.
    d.add(block, LineData{{1.0 / 3, 2.0 / 3, 1e-7}, {1e20, -1e-300, 123456789.125}}, 0, 0);
    d.add(block, CircleData{{0, -400, 0}, 225}, contour, 1);
    d.add(block, ArcData{{250, -10515, 0}, 110, M_PI, M_PI * 1.5}, centre, 256);
    // Angles are in radians and leave the usual turn on purpose: -90 degrees to 1260 degrees.
    d.add(block, ArcData{{0, 0, 0}, 5, -M_PI / 2, 7 * M_PI}, 0, 255);
    d.add(block, EllipseData{{0, 25, 0}, {500, 0, 0}, 0.5, 0, M_PI});
    // Points are a flat run of x, y values: six numbers give three points here, and eight give the
    // square below.
    d.add(block, PolylineData{{0, 0, 0.5, 0.7, 1, 0.2}, 0, false}, 0, 2);
    d.add(block, PolylineData{{0, 0, 10, 0, 10, 10, 0, 10}, 2.5, true}, centre);
    TextData plain = text_at({100, 100, 0}, 130);
    plain.text = QStringLiteral("比例 1:40");
    d.add(block, plain);
    TextData aligned = text_at({-3, 4, 0}, 2.5);
    aligned.rotation = M_PI / 6;
    aligned.width_factor = 0.8;
    // A DXF value ends with its line, so a raw line feed or carriage return would break the
    // pairing of codes and values; the caret matters because it introduces escaped control
    // characters.
    aligned.text = QStringLiteral("a^b\tc\nd\re ^");
    aligned.style = 1;
    aligned.halign = 1;
    aligned.valign = 2;
    aligned.align = {7, 8, 0};
    d.add(block, aligned, contour, 6);
    TextData middle = text_at({0, 0, 0}, 1);
    middle.text = QStringLiteral("middle");
    // Vertical alignment is set here while align keeps its default, unlike the text before it.
    middle.valign = 3;
    d.add(block, middle);
    MTextData note;
    note.p = {50, -400, 0};
    note.height = 130;
    note.width = 400;
    note.rotation = -M_PI / 4;
    note.attachment = 5;
    // Braces and \P are formatting codes in MTEXT, so here they stand in the content beside a real
    // line break.
    note.text = QStringLiteral("人孔 {M1}\n第二行 \\P ^");
    note.style = 2;
    d.add(block, note, contour);
    // Long contents go in pieces; a pair of surrogates stays whole across a cut.
    MTextData long_note;
    long_note.p = {0, 0, 0};
    long_note.height = 2.5;
    // The emoji takes two UTF-16 units, at positions 249 and 250, so a cut after 250 units would
    // fall inside the pair. The whole text has 249 + 2 + 300 = 551 units.
    long_note.text = QString(249, QLatin1Char('x')) + QString::fromUtf8("😀") + QString(300, QChar(0x4E2D));
    d.add(block, long_note);
    DimData along{{500, 0, 0}, {500, -2000, 0}, {1500, -1000, 0}, 0, 1};
    d.add(block, along, true, contour);
    DimData across{{-750, -110, 0}, {-500, -110, 0}, {-600, 300, 0}, 0.25, 0};
    d.add(block, across, false);
    // The measured points form a 3-4-5 triangle, so they lie exactly 5 apart.
    DimData odd{{0, 0, 0}, {3, 4, 0}, {1, 1, 0}, 0, 2};
    d.add(block, odd, true, 0, 3);
}

Drawing empty() { return Drawing(); }

// The order of calls is part of the expected bytes: adding, moving or dropping one changes the
// output, and the golden file must then be written anew.
Drawing every_kind()
{
    Drawing d;
    add_tables(d);
    const int plate = d.add_block(QStringLiteral("偶数板"), {10, 20, 0});
    add_every_kind(d, plate);
    const int inner = d.add_block(QStringLiteral("kvr"));
    d.add(inner, CircleData{{0, 0, 0}, 1});
    // The plate refers to a block added after it, and the model inserts the plate in turn, so
    // inserts are nested two deep.
    d.add(plate, InsertData{inner, {1, 2, 0}});
    add_every_kind(d, Drawing::kModel);
    d.add(Drawing::kModel, InsertData{plate, {-500, -800, 0}, 100, 45, 1, 0}, 0, 256);
    d.add(Drawing::kModel, InsertData{inner, {0, 0, 0}, 1, 1, 2.5, M_PI / 3}, 1, 7);
    // Deleted entities leave gaps in the handles and are not written.
    const std::uint64_t gone = d.add(Drawing::kModel, CircleData{{9, 9, 0}, 9});
    // add returns a handle, which find turns into the reference that remove needs.
    d.remove(*d.find(gone));
    d.add(Drawing::kPaper, LineData{{0, 0, 0}, {420, 297, 0}});
    d.view.add(-1000, -11000);
    d.view.add(2000, 500);
    d.limits_max = {841, 594, 0};
    d.plot.style_sheet = QStringLiteral("monochrome.ctb");
    d.plot.with_lineweights = true;
    d.plot.rotation = 1;
    d.plot.center = false;
    return d;
}

// A tray's worth of holes in little: hundreds of them, so the handles run to three hex digits.
Drawing holes()
{
    Drawing d;
    Layer layer;
    layer.name = QStringLiteral("筛孔");
    const int l = d.add_layer(layer);
    // Integer division makes rows of 20, 15 in all. Hole 47 is column 7, row 2: x = 7 * 12.5 / 20
    // = 4.375, y = 2 * 10.8253 / 20 = 1.0825.
    for (int i = 0; i < 300; ++i)
        d.add(Drawing::kModel, CircleData{{(i % 20) * 12.5 / 20, (i / 20) * 10.825317547305483 / 20, 0}, 0.125}, l);
    return d;
}

// Writes into memory; an error thrown by write_dxf passes straight to the caller.
QByteArray written(const Drawing& d)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    cad::dxf::write_dxf(d, buffer);
    return buffer.data();
}

// The first line where two files part, for a readable failure.
QString first_difference(const QByteArray& got, const QByteArray& want)
{
    // value(i) gives an empty array past the end, so the loop can run to the longer file and a
    // missing line shows as "". Both texts go into one arg call, so a percent sign in the first is
    // not taken for a placeholder.
    const QList<QByteArray> a = got.split('\n'), b = want.split('\n');
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
        if (a.value(i) != b.value(i))
            return QStringLiteral("line %1: \"%2\", expected \"%3\"")
                .arg(i + 1)
                .arg(QString::fromUtf8(a.value(i)), QString::fromUtf8(b.value(i)));
    // Reached when the files differ only by a final line break: "a\n" splits into "a" and "", and
    // the absent second line of "a" also counts as "".
    return QStringLiteral("same lines, different bytes");
}

} // namespace

// Lets QtTest carry the factory as column data; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::function<Drawing()>)

class TestDxfOutput : public QObject {
    Q_OBJECT
private slots:
    void sameBytesAsBefore_data();
    void sameBytesAsBefore();
    void bigDrawingReadsBack();
    void refusedWriteIsAnError();
};

void TestDxfOutput::sameBytesAsBefore_data()
{
    // Column names and types must match the QFETCH calls in the test. Rows hold a function, not a
    // drawing, so each drawing is built only when its row runs.
    QTest::addColumn<std::function<Drawing()>>("make");
    QTest::addColumn<QString>("file");
    QTest::newRow("empty drawing") << std::function<Drawing()>(empty) << "writer-empty.dxf";
    QTest::newRow("every kind") << std::function<Drawing()>(every_kind) << "writer-every-kind.dxf";
    QTest::newRow("holes") << std::function<Drawing()>(holes) << "writer-holes.dxf";
}

void TestDxfOutput::sameBytesAsBefore()
{
    QFETCH(std::function<Drawing()>, make);
    QFETCH(QString, file);
    const QByteArray got = written(make());
    QFile golden(QStringLiteral(TEST_FIXTURES_DIR "/") + file);
    // An unset or non-numeric variable counts as 0, which means compare. Files are opened without
    // the Text flag, so no line endings are translated.
    if (qEnvironmentVariableIntValue("TESMORAK_WRITE_GOLDEN") == 1) {
        QVERIFY(golden.open(QIODevice::WriteOnly));
        golden.write(got);
        // Skipping ends the row here, so a run that writes the files never counts as a passed
        // comparison.
        QSKIP("golden file written");
    }
    QVERIFY2(golden.open(QIODevice::ReadOnly), qPrintable(golden.fileName()));
    const QByteArray want = golden.readAll();
    QVERIFY2(got == want, qPrintable(first_difference(got, want)));
}

// Many buffers' worth of pairs, and one value longer than a buffer: nothing lost at the seams.
void TestDxfOutput::bigDrawingReadsBack()
{
    Drawing d;
    const int n = 40000;
    for (int i = 0; i < n; ++i)
        d.add(Drawing::kModel, CircleData{{i * 0.1 + 1.0 / 3, -i / 7.0, 0}, 0.5 + (i % 3) * 0.25});
    TextData huge = text_at({1, 2, 0}, 3);
    // Each round adds three characters, 600,000 in all, in a single value.
    for (int i = 0; i < 200000; ++i) huge.text += QStringLiteral("孔%1 ").arg(i % 10);
    d.add(Drawing::kModel, huge);
    const QByteArray bytes = written(d);
    // More than 3 MiB, which guards the test's own premise: a smaller output might not cross
    // enough buffers.
    QVERIFY(bytes.size() > 3 * (1 << 20));
    // The closing pair shows that the last, partly filled buffer was written out too.
    QVERIFY(bytes.endsWith("  0\nEOF\n"));

    const Drawing back = cad::dxf::read_dxf(bytes, QStringLiteral("big.dxf"));
    const EntityList& l = back.blocks[Drawing::kModel].entities;
    // The count comes first because the loop indexes the circles read back without checking the
    // range. It also expects them in the order they were added.
    QCOMPARE(int(l.circles.size()), n);
    for (int i = 0; i < n; ++i) {
        const CircleData& c = l.circles[std::size_t(i)];
        const CircleData& want = d.blocks[Drawing::kModel].entities.circles[std::size_t(i)];
        // Compared with != because QCOMPARE on doubles is fuzzy and would hide lost digits.
        if (c.c != want.c || c.r != want.r)
            QFAIL(qPrintable(QStringLiteral("circle %1 differs").arg(i)));
    }
    QCOMPARE(int(l.texts.size()), 1);
    QCOMPARE(l.texts[0].text, huge.text);
}

void TestDxfOutput::refusedWriteIsAnError()
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadOnly);
    // The device's warning is expected: the test fails if this exact message never arrives.
    QTest::ignoreMessage(QtWarningMsg, "QIODevice::write (QBuffer): ReadOnly device");
    try {
        cad::dxf::write_dxf(holes(), buffer);
        QFAIL("a device that takes nothing was reported as written");
    } catch (const cad::Error& e) {
        // Only the start of the message is fixed; whatever follows it may change freely.
        QVERIFY2(QString::fromUtf8(e.what()).startsWith(QStringLiteral("writing the drawing failed")), e.what());
    }
}

// The class is defined in this source file, so its moc output has to be included below for the
// slots to be found.
QTEST_MAIN(TestDxfOutput)
#include "test_dxf_output.moc"
