/*
 * Checks the .docx writer from two sides. Some tests parse the XML returned by document_xml() in
 * memory; others write a file with save() and look at it on disk or let python-docx open it in a
 * separate process. A test builds a Document through add_paragraph() and add_run(), sets fonts and
 * size on the returned Run if it needs them, and only then asks for the XML or saves. The
 * python-docx tests need /usr/bin/python3 with that module installed.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QXmlStreamReader>
#include <QtTest>

#include "core/docx.h"

namespace {

// Runs a python-docx script on `path`; its standard output, or "FAILED" and the errors.
QString read_with_python_docx(const QString& body, const QString& path)
{
    // The template's XXXXXX becomes a unique name. The file is removed when `script` goes out of
    // scope, so it has to stay alive until Python has finished with it.
    QTemporaryFile script(QDir::tempPath() + QStringLiteral("/tesmorak-docx-XXXXXX.py"));
    if (!script.open())
        return QStringLiteral("FAILED: no script");
    // The prologue gives `body` three names to work with: `sys`, `qn` for prefixed XML names, and
    // `d`, the opened document. A file python-docx cannot open therefore fails before `body` runs.
    script.write(("import sys, docx\nfrom docx.oxml.ns import qn\nd = docx.Document(sys.argv[1])\n" +
                  body)
                     .toUtf8());
    // Python reads the script from disk, so text still held in Qt's write buffer would be missing
    // from it.
    script.flush();
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {script.fileName(), path});
    // waitForFinished() is also false when the interpreter could not be started; the text after
    // "FAILED: " is then empty.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("FAILED: ") + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The element names and texts of the first paragraph's runs, in document order.
QStringList run_children(const QByteArray& xml)
{
    // Paragraph borders leave no mark in this list, so the caller passes a document with a single
    // paragraph.
    QStringList out;
    QXmlStreamReader r(xml);
    bool in_run = false;
    while (!r.atEnd()) {
        r.readNext();
        // name() is the local name without its prefix: "w:r" compares equal to "r", while "w:rPr"
        // does not.
        if (r.isStartElement() && r.name() == QLatin1String("r"))
            in_run = true;
        else if (r.isEndElement() && r.name() == QLatin1String("r"))
            in_run = false;
        else if (in_run && r.isStartElement() && r.name() != QLatin1String("rPr") &&
                 r.name() != QLatin1String("rFonts") && r.name() != QLatin1String("sz")) {
            // readElementText() moves the reader on to the closing tag of the text element, so the
            // loop goes on with what follows it.
            if (r.name() == QLatin1String("t"))
                out << QStringLiteral("t:") + r.readElementText();
            else
                out << r.name().toString();
        }
    }
    return out;
}

} // namespace

class DocxTest : public QObject {
    Q_OBJECT
private slots:
    void line_feeds_data();
    void line_feeds();
    void run_properties();
    void no_properties_without_settings();
    void python_docx_reads_one_paragraph_one_run();
    void saving_replaces_the_file_whole();
    void unwritable_path_leaves_nothing();
};

void DocxTest::line_feeds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("children");
    QTest::newRow("one line") << "abc" << QStringList{"t:abc"};
    QTest::newRow("leading line feed") << "\nabc" << QStringList{"br", "t:abc"};
    // Two line feeds in a row give two "br" with no empty text element between them, and the
    // closing line feed gives a "br" of its own.
    QTest::newRow("blank line") << "a\n\nb\n" << QStringList{"t:a", "br", "br", "t:b", "br"};
    QTest::newRow("blanks kept") << "  x  " << QStringList{"t:  x  "};
    QTest::newRow("tab") << "a\tb" << QStringList{"t:a", "tab", "t:b"};
    QTest::newRow("markup characters") << "x<1&y>\"2\"" << QStringList{"t:x<1&y>\"2\""};
}

void DocxTest::line_feeds()
{
    QFETCH(QString, text);
    QFETCH(QStringList, children);
    core::docx::Document d;
    d.add_paragraph().add_run(text);
    QCOMPARE(run_children(d.document_xml()), children);
}

void DocxTest::run_properties()
{
    core::docx::Document d;
    // The run is changed through the reference after it was added, and the XML asked for later
    // must show those changes.
    core::docx::Run& r = d.add_paragraph().add_run(QStringLiteral("x"));
    r.font_name = QStringLiteral("宋体");
    r.east_asia_font = QStringLiteral("黑体");
    // WordprocessingML gives w:sz in half-points, so 10.5 points must come out as 10.5 × 2 = 21.
    r.size_pt = 10.5;
    QXmlStreamReader x(d.document_xml());
    const QString w = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
    // The comparisons inside the loop run only if their element turns up. These flags make the
    // test fail when rFonts or sz is missing altogether.
    bool fonts = false, size = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("rFonts")) {
            fonts = true;
            QCOMPARE(x.namespaceUri().toString(), w);
            QCOMPARE(x.attributes().value(w, QStringLiteral("ascii")).toString(), QStringLiteral("宋体"));
            QCOMPARE(x.attributes().value(w, QStringLiteral("hAnsi")).toString(), QStringLiteral("宋体"));
            QCOMPARE(x.attributes().value(w, QStringLiteral("eastAsia")).toString(), QStringLiteral("黑体"));
        }
        if (x.isStartElement() && x.name() == QLatin1String("sz")) {
            size = true;
            QCOMPARE(x.attributes().value(w, QStringLiteral("val")).toString(), QStringLiteral("21"));
        }
    }
    // atEnd() is also true after a parse error, so malformed XML would otherwise just end the loop
    // early.
    QVERIFY(!x.hasError());
    QVERIFY(fonts && size);
}

void DocxTest::no_properties_without_settings()
{
    core::docx::Document d;
    d.add_paragraph().add_run(QStringLiteral("x"));
    d.add_paragraph();
    const QByteArray xml = d.document_xml();
    QVERIFY(!xml.contains("rPr"));
    // A paragraph without runs may be written as an open and close pair or as one empty tag; both
    // count. The search for the bare tag also shows that neither paragraph carries attributes.
    QCOMPARE(xml.count("<w:p>") + xml.count("<w:p/>"), 2);
}

void DocxTest::python_docx_reads_one_paragraph_one_run()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("逐板计算过程.docx"));
    const QString text = QStringLiteral("\n第1块板，y₁=xd=0.95⇒x₁=0.884。\n\n故理论板数为9块（不包括再沸器）。\n");
    core::docx::Document d;
    core::docx::Run& r = d.add_paragraph().add_run(text);
    r.font_name = QStringLiteral("宋体");
    r.east_asia_font = QStringLiteral("宋体");
    d.save(path);

    // The script prints three lines: the counts, the three font names and the text. repr() writes
    // line feeds as \n, which keeps a text of several lines on one line of output.
    const QString out = read_with_python_docx(
        "ps = d.paragraphs\n"
        "print(len(ps), len(ps[0].runs))\n"
        "run = ps[0].runs[0]\n"
        "f = run._element.rPr.rFonts\n"
        "print(run.font.name, f.get(qn('w:hAnsi')), f.get(qn('w:eastAsia')))\n"
        "print(repr(run.text))\n",
        path);
    QStringList lines = out.split(QLatin1Char('\n'));
    // Guards the indexing below, and shows the "FAILED" text when the script did not run through.
    QVERIFY2(lines.size() >= 3, qPrintable(out));
    QCOMPARE(lines[0], QStringLiteral("1 1"));
    QCOMPARE(lines[1], QStringLiteral("宋体 宋体 宋体"));
    QCOMPARE(lines[2], QStringLiteral("'\\n第1块板，y₁=xd=0.95⇒x₁=0.884。\\n\\n故理论板数为9块（不包括再沸器）。\\n'"));
}

void DocxTest::saving_replaces_the_file_whole()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.docx"));
    // The longer document is saved first, so that anything left of it after the shorter save would
    // show up.
    core::docx::Document big;
    for (int i = 0; i < 50; ++i)
        big.add_paragraph().add_run(QStringLiteral("old %1").arg(i));
    big.save(path);
    core::docx::Document small;
    small.add_paragraph().add_run(QStringLiteral("new"));
    small.save(path);
    const QString out = read_with_python_docx("print([p.text for p in d.paragraphs])\n", path);
    QCOMPARE(out.trimmed(), QStringLiteral("['new']"));
}

void DocxTest::unwritable_path_leaves_nothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing/a.docx"));
    core::docx::Document d;
    d.add_paragraph().add_run(QStringLiteral("x"));
    QVERIFY_THROWS_EXCEPTION(core::docx::Error, d.save(path));
    QVERIFY(!QFile::exists(path));
    // Neither the missing folder nor a temporary file may appear beside the target.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{});

    // A folder standing where the file should go.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken.docx")));
    try {
        d.save(dir.filePath(QStringLiteral("taken.docx")));
        // Reached only if save() returned without throwing.
        QFAIL("saved over a folder");
    } catch (const core::docx::Error& e) {
        QVERIFY(QString::fromUtf8(e.what()).contains(QStringLiteral("taken.docx")));
    }
}

QTEST_APPLESS_MAIN(DocxTest)
#include "test_docx.moc"
