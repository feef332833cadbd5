// The mending of a plotted PDF's text map: radicals become the ideographs that share their
// glyph, glyph codes and every other byte stay where they are.

#include "cad/render/pdf_text.h"

#include <QTest>

class TestPdfText : public QObject {
    Q_OBJECT
private slots:
    void maps_data();
    void maps();
};

void TestPdfText::maps_data()
{
    QTest::addColumn<QByteArray>("map");
    QTest::addColumn<QByteArray>("expected");
    // 气 (6C14) and 日 (65E5) as Qt names them; a glyph code in the radicals' range stays.
    QTest::newRow("range with an array")
        << QByteArray("<0001> <0003> [<0030> <2F53> <2F47>]\n") << QByteArray("<0001> <0003> [<0030> <6C14> <65E5>]\n");
    QTest::newRow("range from a start code")
        << QByteArray("<2F53> <2F54> <2F00>\n") << QByteArray("<2F53> <2F54> <4E00>\n");
    QTest::newRow("ideographs and Latin untouched")
        << QByteArray("<0004> <0005> [<6C14> <0078>]\n") << QByteArray("<0004> <0005> [<6C14> <0078>]\n");
}

void TestPdfText::maps()
{
    QFETCH(QByteArray, map);
    QFETCH(QByteArray, expected);
    const QByteArray head = "%PDF-1.4\n1 0 obj\n<< /Length 9 >>\nstream\n<2F53>\nendstream\n"
                            "/CIDInit begincmap\n1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    const QByteArray tail = "endbfrange\n1 beginbfchar\n<2F47> <2F47>\nendbfchar\nendcmap\n<2F53>\n%%EOF\n";
    const QByteArray pdf = head + "1 beginbfrange\n" + map + tail;
    const QByteArray mended = cad::render::prefer_ideographs(pdf);
    QCOMPARE(mended.size(), pdf.size());
    // Outside the map (page content, the code space) nothing changes; a single mapping keeps its
    // glyph code and names the ideograph.
    QCOMPARE(mended, head + "1 beginbfrange\n" + expected +
                         "endbfrange\n1 beginbfchar\n<2F47> <65E5>\nendbfchar\nendcmap\n<2F53>\n%%EOF\n");
}

QTEST_APPLESS_MAIN(TestPdfText)
#include "test_pdf_text.moc"
