// The plate-distribution document, read back with python3-docx: one paragraph, one run in 宋体
// holding the whole text with a line break per line feed; failures come back as the result text.

#include "core/desktop.h"
#include "graphical/fig_stepping.h"
#include "graphical/plate_document.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Paragraphs, each with its runs: text (line breaks as "\n"), the font attributes.
const char* kDocxPy = R"(
import sys, json, docx
from docx.oxml.ns import qn
d = docx.Document(sys.argv[1])
out = []
for p in d.paragraphs:
    runs = []
    for r in p.runs:
        f = r._element.rPr.find(qn('w:rFonts'))
        runs.append({"text": r.text, "breaks": len(r._element.findall(qn('w:br'))),
                     "ascii": f.get(qn('w:ascii')), "hAnsi": f.get(qn('w:hAnsi')),
                     "eastAsia": f.get(qn('w:eastAsia'))})
    out.append(runs)
print(json.dumps(out))
)";

// Runs the script under the system Python and parses the JSON it prints. A failed run yields an
// empty array and a warning, not a test failure of its own, so callers notice it through their
// size or text checks.
QJsonArray read_docx(const QString& path)
{
    QProcess p;
    p.start("/usr/bin/python3", {"-c", kDocxPy, path});
    // waitForFinished is also false when the interpreter cannot start; a document python-docx
    // cannot open ends the script with a non-zero exit code and a traceback on stderr.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qWarning() << p.readAllStandardError();
    // json.dumps escapes non-ASCII characters by default, so the Chinese text arrives intact
    // whatever encoding Python picks for its output.
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

// Ends in a line feed on purpose: a writer that drops the trailing break changes both the text
// read back and the count of 2.
const QString kText = QStringLiteral("理论塔板1,(x₁,y₁)=(0.76,0.9)\n再沸器出口,(x₂,y₂)=(0.073,0.1826)\n");

} // namespace

class TestPlateDocument : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void one_paragraph_one_run_in_songti();
    void existing_file_is_replaced();
    void empty_text_gives_one_empty_run();
    void missing_folder_is_the_error_text();
    void opening_after_saving_data();
    void opening_after_saving();

private:
    // One folder serves the whole test object, so each test function uses its own file name; the
    // rows of opening_after_saving share saved.docx, the later replacing the earlier.
    QTemporaryDir dir_;
    // Paths handed to the opener, in call order.
    QStringList opened_;
};

// Runs before every test function and data row. The recording opener takes the place of the
// desktop's, so saving starts no program.
void TestPlateDocument::init()
{
    opened_.clear();
    core::desktop_opener() = [this](const QString& path) { opened_ << path; };
}

// The opener outlives a single test, while the lambdas installed here capture this object or a
// test's locals by reference. Replacing it also after a failed check leaves no dangling reference
// behind.
void TestPlateDocument::cleanup()
{
    core::desktop_opener() = [](const QString&) {};
}

void TestPlateDocument::one_paragraph_one_run_in_songti()
{
    graphical::FigCalSolution s({0.9, 0.1, {{0, 0}, {1, 1}}, 0.6, 0.36, 1.5, -0.05});
    // Set by hand, so the expected text does not depend on a calculation.
    s.distribution = kText;
    const QString path = dir_.filePath("塔板组成分布.docx");
    QCOMPARE(s.fig_write_to_docx(path), QStringLiteral("塔板分布成功保存"));
    QCOMPARE(opened_, QStringList{path});
    const QJsonArray paragraphs = read_docx(path);
    QCOMPARE(paragraphs.size(), 1);
    const QJsonArray runs = paragraphs[0].toArray();
    QCOMPARE(runs.size(), 1);
    const QJsonObject run = runs[0].toObject();
    QCOMPARE(run["text"].toString(), kText);
    // python-docx reports a break element as "\n" in the run's text, so the text alone does not
    // prove which element was written; the count does.
    QCOMPARE(run["breaks"].toInt(), 2);
    QCOMPARE(run["ascii"].toString(), QStringLiteral("宋体"));
    QCOMPARE(run["hAnsi"].toString(), QStringLiteral("宋体"));
    // Word picks the font per character class: without eastAsia the Chinese characters would not
    // be bound to 宋体.
    QCOMPARE(run["eastAsia"].toString(), QStringLiteral("宋体"));
}

void TestPlateDocument::existing_file_is_replaced()
{
    const QString path = dir_.filePath("again.docx");
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("not a document");
    // Flushes the old bytes to disk before the writer replaces them.
    old.close();
    QCOMPARE(graphical::write_distribution_docx(kText, path), QStringLiteral("塔板分布成功保存"));
    QCOMPARE(read_docx(path)[0].toArray()[0].toObject()["text"].toString(), kText);
}

void TestPlateDocument::empty_text_gives_one_empty_run()
{
    const QString path = dir_.filePath("empty.docx");
    QCOMPARE(graphical::write_distribution_docx(QString(), path), QStringLiteral("塔板分布成功保存"));
    const QJsonArray paragraphs = read_docx(path);
    QCOMPARE(paragraphs.size(), 1);
    QCOMPARE(paragraphs[0].toArray().size(), 1);
    const QJsonObject run = paragraphs[0].toArray()[0].toObject();
    // A null and an empty QString compare equal.
    QCOMPARE(run["text"].toString(), QString());
    QCOMPARE(run["eastAsia"].toString(), QStringLiteral("宋体"));
}

void TestPlateDocument::missing_folder_is_the_error_text()
{
    const QString path = dir_.filePath("no such folder/d.docx");
    const QString result = graphical::write_distribution_docx(kText, path);
    QVERIFY2(result.startsWith(QStringLiteral("保存docx文件时出错: ")), qPrintable(result));
    // The prefix alone is not enough; a cause must follow it.
    QVERIFY(result.size() > QStringLiteral("保存docx文件时出错: ").size());
    QVERIFY(!QFile::exists(path));
    QVERIFY(opened_.isEmpty());
}

void TestPlateDocument::opening_after_saving_data()
{
    QTest::addColumn<QString>("refusal"); // what the opener throws; empty: it shows the file
    QTest::addColumn<QString>("result");
    QTest::newRow("shown") << QString() << QStringLiteral("塔板分布成功保存");
    // Written is written: the road's error says so before the missing program.
    QTest::newRow("no program for .docx")
        << QStringLiteral("没有可打开该文件的默认程序: saved.docx")
        << QStringLiteral("保存docx文件时出错: 文件已保存，但无法打开：没有可打开该文件的默认程序: saved.docx");
}

void TestPlateDocument::opening_after_saving()
{
    QFETCH(QString, refusal);
    QFETCH(QString, result);
    core::desktop_opener() = [&](const QString& path) {
        // Recorded before the throw, so the refused row also shows exactly one attempt to open.
        opened_ << path;
        if (!refusal.isEmpty())
            throw std::runtime_error(refusal.toStdString());
    };
    const QString path = dir_.filePath("saved.docx");
    QCOMPARE(graphical::write_distribution_docx(kText, path), result);
    QCOMPARE(opened_, QStringList{path});
    QCOMPARE(read_docx(path)[0].toArray()[0].toObject()["text"].toString(), kText);
}

QTEST_GUILESS_MAIN(TestPlateDocument)
#include "test_plate_document.moc"
