// The condition diagram reads cleanly: no two of its texts (labels, plate numbers, dimension
// texts, frame and table texts) overlap on any sheet size, the davit's reach text crosses no
// line, and whatever the check says of the sheet is what the saved drawing shows against its
// frame. Each text's box comes from the saved DXF as another program reads it (ezdxf):
// insertion, height, attachment, direction and the advance widths of the CJK face, with a word
// space along the line and a little room across it.

#include "support_drawing.h"

#include "cad/cad.h"
#include "condition/cad_thread.h"
#include "condition/davit_table.h"
#include "condition/title_block.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <memory>

using condition::ColumnParameters;

Q_DECLARE_METATYPE(ColumnParameters)

namespace {

// A text's box as another program draws it: [text, four corners].
const char* const kTextBoxes = R"(
import sys, json, math, ezdxf
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[2])
cmap, hmtx = font.getBestCmap(), font['hmtx']
cap = font['OS/2'].sCapHeight  # a text's height is its capital height, as CAD programs draw it

def advance(ch):
    g = cmap.get(ord(ch))
    return hmtx[g][0] / cap if g else 1.5

def extent(t):  # bottom and top over the baseline, in heights
    lo, hi = 0.0, 1.0
    for ch in t:
        if ord(ch) >= 0x2E80 or ch in '\u2205\u00d7':
            lo, hi = min(lo, -0.17), max(hi, 1.2)
        elif ch in 'gjpqy(),;':
            lo = min(lo, -0.3)
    return lo, hi

def plain(e):
    return e.plain_text() if e.dxftype() == 'MTEXT' else e.dxf.text

def box(e):
    t = plain(e)
    lo, hi = extent(t)
    if e.dxftype() == 'MTEXT':
        lines = t.split('\n')
        h = e.dxf.char_height
        w = max(sum(advance(c) for c in l) for l in lines) * h
        total = h * (1 + 5 / 3 * (len(lines) - 1))
        a = e.dxf.get('attachment_point', 1)
        col, row = (a - 1) % 3, (a - 1) // 3
        x0 = [0, -w / 2, -w][col]
        base = [-h, total / 2 - h, total - h][row]
        y0, y1 = base - (total - h) + lo * h, base + hi * h
        if e.dxf.hasattr('text_direction'):
            d = e.dxf.text_direction
            ang = math.atan2(d[1], d[0])
        else:
            ang = math.radians(e.dxf.get('rotation', 0))
        p = e.dxf.insert
    else:
        h = e.dxf.height
        w = sum(advance(c) for c in t) * h * e.dxf.get('width', 1)
        x0, y0, y1 = 0, lo * h, hi * h
        ang = math.radians(e.dxf.get('rotation', 0))
        p = e.dxf.insert
        if e.dxf.get('halign', 0) in (1, 2, 4):
            p = e.dxf.align_point
            x0 = -w if e.dxf.halign == 2 else -w / 2
    x1 = x0 + w
    x0, x1, y0, y1 = x0 - 0.25 * h, x1 + 0.25 * h, y0 - 0.2 * h, y1 + 0.2 * h
    c, s = math.cos(ang), math.sin(ang)
    return t, [(p[0] + x * c - y * s, p[1] + x * s + y * c) for x, y in ((x0, y1), (x1, y1), (x1, y0), (x0, y0))]
def separated(a, b):  # convex point sets, a separating axis among the edges' normals
    for poly in (a, b):
        for i in range(len(poly)):
            (x1, y1), (x2, y2) = poly[i], poly[(i + 1) % len(poly)]
            n = math.hypot(y1 - y2, x2 - x1)
            if n == 0:
                continue
            ax = ((y1 - y2) / n, (x2 - x1) / n)
            pa = [x * ax[0] + y * ax[1] for x, y in a]
            pb = [x * ax[0] + y * ax[1] for x, y in b]
            if max(pa) <= min(pb) or max(pb) <= min(pa):
                return True
    return False
)";

// Whether two of the diagram's texts overlap.
const char* const kClashes = R"(
texts = []
def take(e):
    if e.dxftype() in ('MTEXT', 'TEXT') and plain(e).strip():
        texts.append(box(e))
for e in ezdxf.readfile(sys.argv[1]).modelspace():
    if e.dxftype() == 'DIMENSION':
        block = e.get_geometry_block()
        for t in (block.query('MTEXT TEXT') if block else []):
            take(t)
    elif e.dxftype() == 'INSERT':
        for t in e.virtual_entities():
            take(t)
    else:
        take(e)
clashes = ['%s / %s' % (texts[i][0], texts[j][0]) for i in range(len(texts))
           for j in range(i + 1, len(texts)) if not separated(texts[i][1], texts[j][1])]
print(json.dumps({'texts': len(texts), 'clashes': clashes}, ensure_ascii=False))
)";

// What is drawn, as line pieces and text boxes: [kind, layer, points] for every line, arc,
// polyline, circle, ellipse and filled arrow (dimension pictures and block references opened),
// and ["TEXT", text, corners] for every text. The frame's border lines are left out and given
// apart: the outer border is made of the longest vertical lines, the inner one of the next.
const char* const kPieces = R"(
import ezdxf.path
entities = list(ezdxf.readfile(sys.argv[1]).modelspace())
def vertical(e):
    return e.dxftype() == 'LINE' and abs(e.dxf.start.x - e.dxf.end.x) < 1e-9
lengths = sorted({round(abs(e.dxf.end.y - e.dxf.start.y), 6) for e in entities if vertical(e)}, reverse=True)
def border(length):
    sides = [e for e in entities if vertical(e) and abs(abs(e.dxf.end.y - e.dxf.start.y) - length) < 1e-6]
    xs = sorted(e.dxf.start.x for e in sides)
    ys = sorted(min(e.dxf.start.y, e.dxf.end.y) for e in sides)
    return [xs[0], ys[0], xs[-1], ys[0] + length]
outer, inner = border(lengths[0]), border(lengths[1])
def on_border(e):
    if e.dxftype() != 'LINE':
        return False
    a, b = e.dxf.start, e.dxf.end
    for x0, y0, x1, y1 in (outer, inner):
        if (abs(a.x - b.x) < 1e-9 and any(abs(a.x - x) < 1e-6 for x in (x0, x1))) or \
           (abs(a.y - b.y) < 1e-9 and any(abs(a.y - y) < 1e-6 for y in (y0, y1))):
            return True
    return False
pieces = []
def piece(e):
    t = e.dxftype()
    if t in ('MTEXT', 'TEXT'):
        if plain(e).strip():
            text, corners = box(e)
            pieces.append(['TEXT', text, corners])
    elif t == 'LINE':
        pieces.append([t, e.dxf.layer, [(e.dxf.start.x, e.dxf.start.y), (e.dxf.end.x, e.dxf.end.y)]])
    elif t in ('ARC', 'CIRCLE', 'ELLIPSE', 'LWPOLYLINE'):
        pieces.append([t, e.dxf.layer, [(v.x, v.y) for v in ezdxf.path.make_path(e).flattening(0.01)]])
    elif t == 'SOLID':
        v = [e.dxf.vtx0, e.dxf.vtx1, e.dxf.vtx2]
        pieces.append([t, e.dxf.layer, [(p[0], p[1]) for p in v + v[:1]]])
for e in entities:
    if on_border(e):
        continue
    if e.dxftype() == 'DIMENSION':
        block = e.get_geometry_block()
        for part in (block if block else []):
            piece(part)
    elif e.dxftype() == 'INSERT':
        for part in e.virtual_entities():
            piece(part)
    else:
        piece(e)
)";

// Which lines cross the texts named on the command line.
const char* const kCrossings = R"(
# Of the texts that read alike, the highest: the davit's stand above the column.
boxes = []
for wanted in sys.argv[3:]:
    alike = [p for p in pieces if p[0] == 'TEXT' and p[1] == wanted]
    if alike:
        boxes.append(max(alike, key=lambda p: max(y for x, y in p[2])))
crossings = []
for kind, layer, pts in (p for p in pieces if p[0] != 'TEXT'):
    for a, b in zip(pts, pts[1:]):
        for _, text, corners in boxes:
            if not separated([a, b], corners):
                crossings.append('%s / %s on %s' % (text, kind, layer))
print(json.dumps({'texts': sorted(b[1] for b in boxes), 'crossings': sorted(set(crossings))}, ensure_ascii=False))
)";

// The box of everything drawn against the frame's borders: [x0, y0, x1, y1] each.
const char* const kExtents = R"(
xs = [x for p in pieces for x, y in p[2]]
ys = [y for p in pieces for x, y in p[2]]
print(json.dumps({'outer': outer, 'inner': inner, 'drawn': [min(xs), min(ys), max(xs), max(ys)]}))
)";

QJsonObject run_pieces(const char* script, const QString& dxf_path, const QStringList& more = {})
{
    QProcess p;
    p.start("/usr/bin/python3",
            QStringList{"-c", QString::fromUtf8(kTextBoxes) + kPieces + script, dxf_path,
                        QStringLiteral(TESMORAK_RUN_DIR "/fonts/SourceHanSansSC-Regular.otf")} + more);
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        qWarning() << p.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Draws the column through the drawing thread's road; the thread's warning about the sheet, or
// a failure.
bool draw(const ColumnParameters& p, const QString& out, QString* sheet_warning = nullptr)
{
    condition::CADThread thread(p.D, p.HT, p.HD, p.HW, p.NP, p.SR, p.HF, p.N_FEED, p.HR, p.R_RENKONG,
                                p.Ha, p.H1, p.h1, p.N_RENKONG, p.N1_DO, p.N1_Th, p.N1_DN, p.N2_DO,
                                p.N2_Th, p.N2_DN, p.N3_DO, p.N3_Th, p.N3_DN, p.N4_DO, p.N4_Th,
                                p.N4_DN, p.N5_DO, p.N5_Th, p.N5_DN, p.checkBox_IF_noDZ_isChecked,
                                p.david_size, p.sheet_size, out);
    const bool ok = thread.draw_conditiondiagram(
        p.D, p.HT, p.HD, p.HW, p.NP, p.SR, p.HF, p.N_FEED, p.HR, p.R_RENKONG, p.Ha, p.H1, p.h1,
        p.N_RENKONG, p.N1_DO, p.N1_Th, p.N1_DN, p.N2_DO, p.N2_Th, p.N2_DN, p.N3_DO, p.N3_Th,
        p.N3_DN, p.N4_DO, p.N4_Th, p.N4_DN, p.N5_DO, p.N5_Th, p.N5_DN, p.checkBox_IF_noDZ_isChecked,
        p.david_size, p.sheet_size, out);
    if (!ok)
        qWarning() << thread.failure_cause();
    if (sheet_warning)
        *sheet_warning = thread.sheet_warning();
    return ok;
}

struct Layout {
    int texts = 0;
    QStringList clashes;
    QString failure;
};

Layout text_layout(const QString& dxf_path)
{
    QProcess p;
    p.start("/usr/bin/python3",
            {"-c", QString::fromUtf8(kTextBoxes) + kClashes, dxf_path, QStringLiteral(TESMORAK_RUN_DIR "/fonts/SourceHanSansSC-Regular.otf")});
    Layout out;
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        out.failure = QString::fromUtf8(p.readAllStandardError());
        return out;
    }
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    out.texts = o.value("texts").toInt();
    for (const QJsonValue& v : o.value("clashes").toArray())
        out.clashes << v.toString();
    return out;
}

// Thirty-five plates on D 1600: a taller column on a smaller scale, five manholes in the stack.
ColumnParameters tall_column()
{
    ColumnParameters p = support::reference_column();
    p.D = 1600, p.NP = 35, p.N_FEED = 18, p.SR = 5, p.H1 = 400;
    p.N_RENKONG = {"5", "12", "18", "25", "31"};
    return p;
}

// D 600, 12 plates, manholes at 3 and 6, the davit the tab chooses for it (arm 1300): 8125 mm,
// 1:30 on A3 by the column alone, where the davit ran off the frame. With 15 plates and the
// larger manhole the arm is 900.
ColumnParameters small_column(int NP)
{
    ColumnParameters p = support::reference_column();
    p.D = 600, p.HT = 350, p.HD = 800, p.HW = 1000, p.NP = NP, p.SR = 2, p.HF = 500;
    p.N_FEED = 6, p.HR = 500, p.R_RENKONG = NP == 12 ? 75 : 225, p.Ha = 2000, p.H1 = 175;
    p.N_RENKONG = {"3", "6"};
    p.N1_DO = 34, p.N1_Th = 4, p.N1_DN = 25, p.N2_DO = 34, p.N2_Th = 4, p.N2_DN = 25;
    p.N3_DO = 48, p.N3_Th = 4, p.N3_DN = 40, p.N4_DO = 42, p.N4_Th = 4, p.N4_DN = 32;
    p.N5_DO = 27, p.N5_Th = 2.5, p.N5_DN = 20;
    p.david_size = condition::david_size_row(500, NP == 12 ? 1300 : 900);
    p.sheet_size = QStringLiteral("A3");
    return p;
}

ColumnParameters with_davit(ColumnParameters p, int W, int S)
{
    p.david_size = condition::david_size_row(W, S);
    return p;
}

} // namespace

class TestTextLayout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void the_measure_sees_a_clash();
    void no_texts_overlap_data();
    void no_texts_overlap();
    void davit_reach_crosses_no_line_data();
    void davit_reach_crosses_no_line();
    void drawing_stays_in_its_frame_data();
    void drawing_stays_in_its_frame();

private:
    std::unique_ptr<support::WorkDir> work_;
};

void TestTextLayout::initTestCase()
{
    work_ = std::make_unique<support::WorkDir>();
    QVERIFY(work_->ok());
}

// Two plate-spacing texts 9 apart on a dimension line read as "450450" at height 3.5, and apart
// at 3.0; a label hanging just below a centre line clashes with a text standing on it.
void TestTextLayout::the_measure_sees_a_clash()
{
    cad::Application acad = cad::Application::Create();
    cad::Document doc = acad.Documents().Open(support::built_template());
    cad::Space ms = doc.ModelSpace();
    auto text = [&](double x, double y, double h, const QString& s) {
        cad::Entity t = ms.AddMText({x, y, 0}, 0, s);
        t.setHeight(h);
    };
    text(0, 0, 3.5, "450");
    text(0, -9, 3.5, "450"); // 7.9 long, one line apart: no clash across, and none along
    text(100, 0, 3.5, "450");
    text(107, 0, 3.5, "450"); // along the line, 7 apart: runs together
    text(200, 0, 3.0, "450");
    text(209, 0, 3.0, "450");
    text(300, 0, 2.6, "M1");
    text(301, 3.9, 3.5, "450"); // its baseline 0.4 above the label's top
    const QString path = work_->path("clash.dxf");
    doc.SaveAs(path);
    acad.Quit();

    const Layout got = text_layout(path);
    QVERIFY2(got.failure.isEmpty(), qPrintable(got.failure));
    QCOMPARE(got.texts, 8 + 1); // and the template's note
    QCOMPARE(got.clashes, (QStringList{"450 / 450", "M1 / 450"}));
}

void TestTextLayout::no_texts_overlap_data()
{
    QTest::addColumn<ColumnParameters>("column");
    QTest::addColumn<QString>("sheet");
    for (const char* sheet : {"A1", "A2", "A3"}) {
        QTest::addRow("NP 20, HT 450 on %s", sheet) << support::reference_column() << QString(sheet);
        QTest::addRow("NP 35 on D 1600, %s", sheet) << tall_column() << QString(sheet);
    }
}

void TestTextLayout::no_texts_overlap()
{
    QFETCH(ColumnParameters, column);
    QFETCH(QString, sheet);
    ColumnParameters& p = column;
    p.sheet_size = sheet;
    const QString out = work_->path(QStringLiteral("%1-%2.dxf").arg(p.NP).arg(sheet));
    condition::CADThread thread(p.D, p.HT, p.HD, p.HW, p.NP, p.SR, p.HF, p.N_FEED, p.HR, p.R_RENKONG,
                                p.Ha, p.H1, p.h1, p.N_RENKONG, p.N1_DO, p.N1_Th, p.N1_DN, p.N2_DO,
                                p.N2_Th, p.N2_DN, p.N3_DO, p.N3_Th, p.N3_DN, p.N4_DO, p.N4_Th,
                                p.N4_DN, p.N5_DO, p.N5_Th, p.N5_DN, p.checkBox_IF_noDZ_isChecked,
                                p.david_size, p.sheet_size, out);
    QVERIFY2(thread.draw_conditiondiagram(
                 p.D, p.HT, p.HD, p.HW, p.NP, p.SR, p.HF, p.N_FEED, p.HR, p.R_RENKONG, p.Ha, p.H1,
                 p.h1, p.N_RENKONG, p.N1_DO, p.N1_Th, p.N1_DN, p.N2_DO, p.N2_Th, p.N2_DN, p.N3_DO,
                 p.N3_Th, p.N3_DN, p.N4_DO, p.N4_Th, p.N4_DN, p.N5_DO, p.N5_Th, p.N5_DN,
                 p.checkBox_IF_noDZ_isChecked, p.david_size, p.sheet_size, out),
             qPrintable(thread.failure_cause()));

    const Layout got = text_layout(out);
    QVERIFY2(got.failure.isEmpty(), qPrintable(got.failure));
    // Labels, plate numbers, every dimension, the note, the frame's title block and nozzle table.
    QVERIFY2(got.texts > 2 * p.NP + 50, qPrintable(QString::number(got.texts)));
    QVERIFY2(got.clashes.isEmpty(), qPrintable(got.clashes.join(QStringLiteral("; "))));
}

void TestTextLayout::davit_reach_crosses_no_line_data()
{
    QTest::addColumn<ColumnParameters>("column");
    QTest::addRow("arm 1300 on D 600, A3") << small_column(12);
    QTest::addRow("arm 900 on D 600, A3") << small_column(15);
    QTest::addRow("arm 800, the shortest: the U-bolt close to the bend") << with_davit(small_column(12), 500, 800);
    QTest::addRow("arm 1500: the height's line on the post") << with_davit(support::reference_column(), 500, 1500);
    QTest::addRow("arm 2800 on D 1000, A1") << with_davit(support::reference_column(), 500, 2800);
    QTest::addRow("arm 5000 on D 1600, A1") << with_davit(tall_column(), 500, 5000);
    QTest::addRow("W 1000, arm 1000 on D 1600") << with_davit(tall_column(), 1000, 1000);
    QTest::addRow("W 1000, arm 3000 on D 1600, A2") << [] {
        ColumnParameters p = with_davit(tall_column(), 1000, 3000);
        p.sheet_size = QStringLiteral("A2");
        return p;
    }();
    // The standard's line for the height runs on the post or between post and shell.
    QTest::addRow("arm 1300 on D 1000, A1: the height's text by the lugs") << with_davit(support::reference_column(), 500, 1300);
    QTest::addRow("arm 1400: the height's line inside the post") << with_davit(support::reference_column(), 500, 1400);
    QTest::addRow("arm 1600: the height's line between post and shell") << with_davit(support::reference_column(), 500, 1600);
    QTest::addRow("arm 2200: the height's line on the shell") << with_davit(support::reference_column(), 500, 2200);
    QTest::addRow("W 1000, arm 1800 on D 1600") << with_davit(tall_column(), 1000, 1800);
    QTest::addRow("W 1000, arm 2400 on D 1600, A3") << [] {
        ColumnParameters p = with_davit(tall_column(), 1000, 2400);
        p.sheet_size = QStringLiteral("A3");
        return p;
    }();
}

// The davit's reach and height texts stand clear of every line: its own pipes and U-bolt, the
// column's outline and the other dimensions.
void TestTextLayout::davit_reach_crosses_no_line()
{
    QFETCH(ColumnParameters, column);
    const ColumnParameters& p = column;
    const QString out = work_->path(QStringLiteral("davit-%1-%2.dxf").arg(p.david_size.W).arg(p.david_size.S));
    QVERIFY(draw(p, out));
    const QString reach = QString::number(p.david_size.S);
    const QString height = QString::number(p.david_size.L);
    const QJsonObject got = run_pieces(kCrossings, out, {reach, height});
    QVERIFY(!got.isEmpty());
    QCOMPARE(got["texts"].toArray().size(), 2);
    QStringList crossings;
    for (const QJsonValue& v : got["crossings"].toArray())
        crossings << v.toString();
    QVERIFY2(crossings.isEmpty(), qPrintable(crossings.join(QStringLiteral("; "))));
}

void TestTextLayout::drawing_stays_in_its_frame_data()
{
    QTest::addColumn<ColumnParameters>("column");
    QTest::addColumn<int>("factor");
    QTest::addColumn<bool>("fits");
    // The davit takes the next smaller scale where the column's own would let it run out.
    QTest::addRow("arm 1300 on 8125 mm, A3: 1:40") << small_column(12) << 40 << true;
    QTest::addRow("arm 900 on 9175 mm, A3: 1:40") << small_column(15) << 40 << true;
    QTest::addRow("no davit: the column's 1:30") << [] {
        ColumnParameters p = small_column(12);
        p.checkBox_IF_noDZ_isChecked = true;
        return p;
    }() << 30 << true;
    for (const char* sheet : {"A1", "A2", "A3"}) {
        ColumnParameters p = support::reference_column();
        p.sheet_size = sheet;
        QTest::addRow("NP 20, arm 900 on %s", sheet) << p << condition::choose_scfactor(sheet, 15275) << true;
    }
    QTest::addRow("arm 5000 on D 1600, A1: 1:50, not 1:40") << with_davit(tall_column(), 500, 5000) << 50 << true;
    // At 1:70 a column of 0.77 sheet lengths leaves too little room above it for an arm of 2800.
    QTest::addRow("NP 35 with arm 2800 on A3: runs over at 1:70") << [] {
        ColumnParameters p = with_davit(support::reference_column(), 500, 2800);
        p.NP = 35, p.sheet_size = QStringLiteral("A3");
        return p;
    }() << 70 << false;
}

// Whatever the check says of the sheet is what the saved drawing shows: when it fits,
// everything drawn lies inside the frame's inner border; when it does not, the thread's
// warning names the davit, it does run out, and the sheet it names instead holds it.
void TestTextLayout::drawing_stays_in_its_frame()
{
    QFETCH(ColumnParameters, column);
    QFETCH(int, factor);
    QFETCH(bool, fits);
    const ColumnParameters& p = column;
    const condition::SheetFit fit = condition::sheet_fit_of(p);
    QCOMPARE(fit.SCfactor, factor);
    QCOMPARE(fit.fits, fits);

    auto measured = [&](const ColumnParameters& c, const QString& name, QString* warning) {
        const QString out = work_->path(name);
        if (!draw(c, out, warning))
            return QJsonObject{};
        return run_pieces(kExtents, out);
    };
    // The title block and the nozzle table end on the border.
    auto inside = [](const QJsonObject& m) {
        const QJsonArray in = m["inner"].toArray(), drawn = m["drawn"].toArray();
        constexpr double e = 1e-6;
        return drawn[0].toDouble() >= in[0].toDouble() - e && drawn[1].toDouble() >= in[1].toDouble() - e &&
               drawn[2].toDouble() <= in[2].toDouble() + e && drawn[3].toDouble() <= in[3].toDouble() + e;
    };
    QString warning;
    const QJsonObject m = measured(p, QStringLiteral("frame-%1.dxf").arg(QTest::currentDataTag()), &warning);
    QVERIFY(!m.isEmpty());
    QCOMPARE(warning, condition::sheet_fit_warning(fit));
    const QString where = QJsonDocument(m).toJson(QJsonDocument::Compact);
    if (fits) {
        QVERIFY2(inside(m), qPrintable(where));
        return;
    }
    QVERIFY2(!inside(m), qPrintable(where));
    QVERIFY2(warning.contains(QStringLiteral("吊柱")), qPrintable(warning));
    // The overrun the warning names is the one drawn.
    const double over = std::max(m["drawn"].toArray()[3].toDouble() - m["inner"].toArray()[3].toDouble(),
                                 m["inner"].toArray()[0].toDouble() - m["drawn"].toArray()[0].toDouble());
    QVERIFY2(std::abs(over - fit.davit_over) < 0.5, qPrintable(QString::number(over)));
    QVERIFY(!fit.holding_sheet.isEmpty());
    ColumnParameters there = p;
    there.sheet_size = fit.holding_sheet;
    QCOMPARE(condition::sheet_fit_of(there).SCfactor, fit.holding_factor);
    const QJsonObject held = measured(there, QStringLiteral("held-%1.dxf").arg(QTest::currentDataTag()), nullptr);
    QVERIFY2(inside(held), qPrintable(QJsonDocument(held).toJson(QJsonDocument::Compact)));
}

QTEST_MAIN(TestTextLayout)
#include "test_text_layout.moc"
