// The manual's worked example of the stage calculation against the calculation itself: what
// the manual says the program prints for plate 1 is what it prints, and the compositions it
// lists are the ones the program steps through and draws.

#include <QFile>
#include <QRegularExpression>
#include <QTextDocument>
#include <QtTest>

#include "stages/caltn_window.h"
#include "stages/column_model.h"
#include "support_stages.h"

namespace {

// Chapter 5 as the built tree carries it.
QString chapter_html()
{
    QFile f(QStringLiteral(TESMORAK_RUN_DIR "/Tesmorak HELP/HELPContent/5逐板计算理论板/5逐板计算理论板.html"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The chapter as a reader sees it.
QString chapter_text()
{
    QTextDocument doc;
    doc.setHtml(chapter_html());
    return doc.toPlainText();
}

// The cells of the example table's row that starts with `name` ("y" or "x").
QStringList table_row(const QString& name)
{
    const QRegularExpressionMatch row =
        QRegularExpression(QStringLiteral("<tr><td>%1</td>(.*?)</tr>").arg(name)).match(chapter_html());
    QStringList cells;
    auto it = QRegularExpression(QStringLiteral("<td>([^<]*)</td>")).globalMatch(row.captured(1));
    while (it.hasNext())
        cells << it.next().captured(1);
    return cells;
}

} // namespace

class ManualExampleTest : public QObject {
    Q_OBJECT
private slots:
    void plate_one_as_printed_and_computed();
    void table_holds_the_stepped_compositions();
    void quoted_lines_are_the_boards();
};

void ManualExampleTest::plate_one_as_printed_and_computed()
{
    stages::CalSolution s(0.5, 0.95, 0.05, 2.5, 0.667, 0.317, 1.334, -0.017);
    QCOMPARE(s.cal(), 10);
    const QString text = chapter_text();
    QVERIFY(!text.isEmpty());
    // The line the manual quotes is the program's own, character for character.
    const QString printed = s.cal_text.section(QLatin1Char('\n'), 1, 1);
    QVERIFY(printed.startsWith(QStringLiteral("第1块板，y₁=xd=0.95;")));
    QVERIFY2(text.contains(printed), qPrintable(printed));
    // The value behind it: the rectifying line at xd, which is what the manual explains.
    QCOMPARE(s.theoretical_steps.front(), (std::pair<double, double>(0.886, 0.951)));
    QVERIFY(text.contains(QStringLiteral("y1 = 0.667×0.95 + 0.317 = 0.95065，取三位小数为 0.951")));
    QVERIFY(text.contains(QStringLiteral("由精馏线在 xD 处求 y1 = k1xD + b1")));
    QVERIFY(!text.contains(QStringLiteral("y1 = xD，由相平衡关系求")));
}

void ManualExampleTest::table_holds_the_stepped_compositions()
{
    stages::CalSolution s(0.5, 0.95, 0.05, 2.5, 0.667, 0.317, 1.334, -0.017);
    s.cal();
    QStringList xs, ys;
    for (const auto& [x, y] : s.theoretical_steps) {
        xs << QString::number(x);
        ys << QString::number(y);
    }
    QCOMPARE(table_row(QStringLiteral("x")), xs);
    QCOMPARE(table_row(QStringLiteral("y")), ys);
}

void ManualExampleTest::quoted_lines_are_the_boards()
{
    // The example typed into the tab and calculated, as a user does.
    stages::caltnMainWindow tab;
    support::fill(tab, {"0.5", "0.95", "0.05", "2.5", "0.667", "0.317", "1.334", "-0.017"});
    tab.on_cal_start();
    const QStringList board = tab.ui->plainTextEdit_display->toPlainText().split(QLatin1Char('\n'));
    // Every line the chapter quotes in its example blocks is a line of the board; "…" stands for
    // what the chapter leaves out, and nothing is left out without it.
    int quoted = 0;
    auto blocks = QRegularExpression(QStringLiteral("<pre><code>(.*?)</code></pre>"),
                                     QRegularExpression::DotMatchesEverythingOption).globalMatch(chapter_html());
    while (blocks.hasNext()) {
        QTextDocument doc;
        doc.setHtml(QStringLiteral("<pre>") + blocks.next().captured(1) + QStringLiteral("</pre>"));
        for (const QString& line : doc.toPlainText().split(QLatin1Char('\n'))) {
            if (line.trimmed().isEmpty() || line == QStringLiteral("…"))
                continue;
            QStringList pieces = line.split(QStringLiteral("…"));
            for (QString& piece : pieces)
                piece = QRegularExpression::escape(piece);
            const QRegularExpression pattern(QStringLiteral("^") + pieces.join(QStringLiteral(".*")) + QStringLiteral("$"));
            QVERIFY2(!board.filter(pattern).isEmpty(), qPrintable(line));
            ++quoted;
        }
    }
    QCOMPARE(quoted, 8);
}

QTEST_MAIN(ManualExampleTest)
#include "test_manual_example.moc"
