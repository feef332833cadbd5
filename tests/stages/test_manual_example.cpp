// The manual's worked example of the stage calculation against the calculation itself: what
// the manual says the program prints for plate 1 is what it prints, and the compositions it
// lists are the ones the program steps through and draws.

#include <QFile>
#include <QRegularExpression>
#include <QTextDocument>
#include <QtTest>

#include "stages/column_model.h"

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

QTEST_MAIN(ManualExampleTest)
#include "test_manual_example.moc"
