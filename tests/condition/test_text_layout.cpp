// The condition diagram reads cleanly: no two of its texts (labels, plate numbers, dimension
// texts, frame and table texts) overlap on any sheet size. Each text's box comes from the saved
// DXF as another program reads it (ezdxf): insertion, height, attachment, direction and the
// advance widths of the CJK face, with a word space along the line and a little room across it.

#include "support_drawing.h"

#include "cad/cad.h"
#include "condition/cad_thread.h"
#include "condition/davit_table.h"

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

const char* const kBoxes = R"(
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

def apart(a, b):  # a separating axis between two convex quadrilaterals
    for poly in (a, b):
        for i in range(4):
            (x1, y1), (x2, y2) = poly[i], poly[(i + 1) % 4]
            n = math.hypot(y1 - y2, x2 - x1)
            if n == 0:
                continue
            ax = ((y1 - y2) / n, (x2 - x1) / n)
            pa = [x * ax[0] + y * ax[1] for x, y in a]
            pb = [x * ax[0] + y * ax[1] for x, y in b]
            if max(pa) <= min(pb) or max(pb) <= min(pa):
                return True
    return False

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
           for j in range(i + 1, len(texts)) if not apart(texts[i][1], texts[j][1])]
print(json.dumps({'texts': len(texts), 'clashes': clashes}, ensure_ascii=False))
)";

struct Layout {
    int texts = 0;
    QStringList clashes;
    QString failure;
};

Layout text_layout(const QString& dxf_path)
{
    QProcess p;
    p.start("/usr/bin/python3",
            {"-c", kBoxes, dxf_path, QStringLiteral(TESMORAK_RUN_DIR "/fonts/SourceHanSansSC-Regular.otf")});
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

} // namespace

class TestTextLayout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void the_measure_sees_a_clash();
    void no_texts_overlap_data();
    void no_texts_overlap();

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

QTEST_MAIN(TestTextLayout)
#include "test_text_layout.moc"
