/*
 * Checks the text the board helpers produce and where a QPlainTextEdit stands after they have
 * written to it. Table-driven and plain tests compare stamps, status lines and reports with exact
 * strings, passing in a fixed time so that the results do not depend on the clock. The later tests
 * write to real widgets: a first write may replace the text, further ones are appended, and the
 * view tests announce the start of an action before its writes. Those view tests then read the
 * scroll position through widget geometry, so they need a shown window of a set size.
 */
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QtTest>

#include "core/board.h"

// Qt Test runs the private slots as tests; a slot ending in _data fills the rows for the slot of
// the same name without that ending, which then runs once per row.
class BoardTest : public QObject {
    Q_OBJECT
private slots:
    void time_stamp_data();
    void time_stamp();
    void time_stamp_ignores_locale();
    void status_text();
    void drawing_report_data();
    void drawing_report();
    void calc_report();
    void calc_report_on_board_stamps_each_piece();
    void replace_and_append();
    void view_after_an_action_data();
    void view_after_an_action();
};

namespace {

// Numbers from 1 and puts line breaks only between the lines: lines("a ", 3) gives "a 1\na 2\na
// 3", so whatever follows must bring its own line break.
QString lines(const QString& stem, int n)
{
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out << stem + QString::number(i);
    return out.join(QLatin1Char('\n'));
}

// The line is in view from its first row to its last: a long line wraps over several.
bool in_view(QPlainTextEdit* board, const QString& text)
{
    // The search stops at the first occurrence, and that whole line must equal the text. With "new
    // 1" it finds the line "new 1" before "new 10". Text that is not on the board also gives
    // false, so an expected-unseen line has to be spelled exactly.
    const QTextBlock b = board->document()->find(text).block();
    if (!b.isValid() || b.text() != text)
        return false;
    QTextCursor end(b);
    end.movePosition(QTextCursor::EndOfBlock);
    // Cursor rectangles are in viewport coordinates: a row scrolled off above has a negative top,
    // and one cut off below ends past the viewport's height.
    return board->cursorRect(QTextCursor(b)).top() >= 0 &&
           board->cursorRect(end).bottom() <= board->viewport()->height();
}

} // namespace

void BoardTest::time_stamp_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("expected");
    // The day takes two columns, so the 5th is written with two spaces before it.
    QTest::newRow("single-digit day is blank-padded")
        << QDateTime(QDate(2026, 12, 5), QTime(9, 3, 7)) << "Sat Dec  5 09:03:07 2026";
    QTest::newRow("two-digit day") << QDateTime(QDate(2026, 12, 21), QTime(13, 45, 49))
                                   << "Mon Dec 21 13:45:49 2026";
    QTest::newRow("midnight sunday") << QDateTime(QDate(2025, 6, 1), QTime(0, 0, 0))
                                     << "Sun Jun  1 00:00:00 2025";
    QTest::newRow("every month name: Jan") << QDateTime(QDate(2027, 1, 13), QTime(23, 59, 59))
                                           << "Wed Jan 13 23:59:59 2027";
}

void BoardTest::time_stamp()
{
    QFETCH(QDateTime, when);
    QFETCH(QString, expected);
    QCOMPARE(core::time_stamp(when), expected);
    // Blank padding keeps the width constant: 3 + 1 + 3 + 1 + 2 + 1 + 8 + 1 + 4 = 24 characters.
    QCOMPARE(core::time_stamp(when).size(), 24);
}

void BoardTest::time_stamp_ignores_locale()
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    const QString s = core::time_stamp(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    // Restored before the comparison, because a failing QCOMPARE leaves the function at once and
    // the Chinese default would then carry over into the tests that follow.
    QLocale::setDefault(before);
    QCOMPARE(s, QStringLiteral("Wed Mar  4 05:06:07 2026"));
}

void BoardTest::status_text()
{
    QCOMPARE(core::status_text(core::kSuccess, QStringLiteral("绘制完成")),
             QString::fromUtf8("\n......\u2705绘制完成......"));
    // The third argument adds a closing line break; without it the text ends at the dots.
    QCOMPARE(core::status_text(core::kProgress, QStringLiteral("正在打开AutoCAD绘制"), true),
             QString::fromUtf8("\n......\u23F3正在打开AutoCAD绘制......\n"));
    // Both signs are two code points, the symbol and a variation selector, and the expected
    // strings elsewhere must contain both to match.
    QCOMPARE(core::kInfo, QString::fromUtf8("\u2139\uFE0F"));
    QCOMPARE(core::kWarning, QString::fromUtf8("\u26A0\uFE0F"));
    const QDateTime when(QDate(2026, 12, 5), QTime(9, 3, 7));
    // The stamp goes directly in front of the text; the line break between them comes from the
    // text itself.
    QCOMPARE(core::stamped(QStringLiteral("\nX"), when), QStringLiteral("Sat Dec  5 09:03:07 2026\nX"));
}

void BoardTest::drawing_report_data()
{
    QTest::addColumn<QStringList>("problems");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("body");
    QTest::newRow("pass") << QStringList{} << QString() << QString::fromUtf8("       \u2705数据合理\n");
    QTest::newRow("pass with note") << QStringList{} << QString::fromUtf8("    \u26A0\uFE0F提示")
                                    << QString::fromUtf8("       \u2705数据合理\n    \u26A0\uFE0F提示");
    QTest::newRow("two problems numbered from 1")
        << QStringList{QStringLiteral("甲"), QStringLiteral("乙")} << QString()
        << QString::fromUtf8("    \u274C1.甲\n    \u274C2.乙\n");
}

void BoardTest::drawing_report()
{
    QFETCH(QStringList, problems);
    QFETCH(QString, note);
    QFETCH(QString, body);
    const QDateTime when(QDate(2026, 12, 5), QTime(9, 3, 7));
    // The comma in this heading is the ASCII one, whereas the calculation report's heading has the
    // full-width one; the comparison tells them apart.
    QCOMPARE(core::drawing_check_report(problems, note, when),
             QStringLiteral("Sat Dec  5 09:03:07 2026") + QString::fromUtf8("\n\u2139\uFE0F数据检查完成,结果如下：\n") + body);
}

void BoardTest::calc_report()
{
    const QDateTime when(QDate(2026, 12, 5), QTime(9, 3, 7));
    // Without problems there is nothing to write, which is what leaves the board alone in the
    // on-board test below.
    QVERIFY(core::calc_check_report({}, when).empty());
    const auto r = core::calc_check_report({QStringLiteral("甲")}, when);
    QCOMPARE(r.replace_text, QStringLiteral("Sat Dec  5 09:03:07 2026") +
                                 QString::fromUtf8("\n\u2139\uFE0F数据检查完成，存在以下问题：\n    \u274C1.甲\n"));
    QCOMPARE(r.append_text, QStringLiteral("Sat Dec  5 09:03:07 2026") +
                                QString::fromUtf8("\n......\u274C数据检查不通过，无法计算......"));
}

void BoardTest::calc_report_on_board_stamps_each_piece()
{
    QPlainTextEdit board;
    board.setPlainText(QStringLiteral("earlier"));
    // The clock moves on to the next second between the replace and the append.
    bool waited = false;
    // Connected after the first setPlainText, so that the one wait is spent on the report's own
    // replace. The handler runs inside that write and holds it until the second has changed, so
    // the append that follows gets a later stamp.
    QObject::connect(&board, &QPlainTextEdit::textChanged, [&] {
        if (waited)
            return;
        waited = true;
        const QString start = core::time_stamp();
        while (core::time_stamp() == start)
            QTest::qSleep(10);
    });
    core::board_calc_check_report(&board, {QStringLiteral("甲"), QStringLiteral("乙")});
    const QStringList lines = board.toPlainText().split(QLatin1Char('\n'));
    // Stamp, heading, two problems, an empty line, second stamp, verdict. The empty line arises
    // because the replaced text ends with a line break and the append then starts a new line.
    QCOMPARE(lines.size(), 7);
    QCOMPARE(lines.mid(1, 4), (QStringList{QString::fromUtf8("\u2139\uFE0F数据检查完成，存在以下问题："),
                                            QString::fromUtf8("    \u274C1.甲"),
                                            QString::fromUtf8("    \u274C2.乙"), QString()}));
    QCOMPARE(lines[6], QString::fromUtf8("......\u274C数据检查不通过，无法计算......"));
    QCOMPARE(lines[0].size(), 24);
    QCOMPARE(lines[5].size(), 24);
    // One stamp shared by both pieces would make these equal.
    QVERIFY2(lines[0] != lines[5], qPrintable(lines[0]));

    QPlainTextEdit untouched;
    untouched.setPlainText(QStringLiteral("kept"));
    core::board_calc_check_report(&untouched, {});
    QCOMPARE(untouched.toPlainText(), QStringLiteral("kept"));
}

void BoardTest::replace_and_append()
{
    QPlainTextEdit board;
    core::board_replace(&board, QStringLiteral("a"));
    core::board_append(&board, QStringLiteral("b"));
    QCOMPARE(board.toPlainText(), QStringLiteral("a\nb"));
    core::board_replace(&board, QStringLiteral("c"));
    QCOMPARE(board.toPlainText(), QStringLiteral("c"));
}

// A board of the graphical tab's size holds about eight lines. Each action is written in the
// pieces given ("|" between writes); a piece starting with "=" replaces the text. Afterwards the
// action's last line is in view, with as much of the action above it as the board holds; or,
// where its verdict is followed by more detail than the board holds, the verdict at the top.
void BoardTest::view_after_an_action_data()
{
    QTest::addColumn<QString>("before");   // on the board already
    QTest::addColumn<QString>("pieces");
    QTest::addColumn<QString>("top");      // how the line at the top afterwards begins; empty: any
    QTest::addColumn<QStringList>("seen"); // lines in view afterwards
    QTest::addColumn<QString>("unseen");   // a line out of view; empty: none
    const QString stamp = QStringLiteral("Sat Dec  5 09:03:07 2026");
    // Forty lines overflow the board, so it already scrolls before the action starts.
    const QString old = lines(QStringLiteral("old "), 40);
    QTest::newRow("short after long output") << old << "\n......ℹ️选择完成......|\n......ℹ️保存成功......" << ""
                                             << QStringList{"......ℹ️选择完成......", "......ℹ️保存成功......"} << "";
    QTest::newRow("long output down to its last line") << old << lines("new ", 30) << "new "
                                                       << QStringList{"new 29", "new 30"} << "new 1";
    QTest::newRow("several writes of one action") << old << lines("a ", 12) + "|" + lines("b ", 12) << "b "
                                                  << QStringList{"b 12"} << "a 12";
    QTest::newRow("the verdict after a long report")
        << old
        << "=" + stamp + "\nℹ️数据检查完成，存在以下问题：\n" + lines("    ❌", 20) + "|" + stamp +
               "\n......❌数据检查不通过，无法计算......"
        << "    ❌" << QStringList{"    ❌20", "......❌数据检查不通过，无法计算......"} << "    ❌1";
    // The success line is followed by more plates than fit, but the action ends with a status line
    // of its own, so the end wins. In the next row nothing follows the plates, and the success
    // line heads the view instead.
    QTest::newRow("a cancel after a long report")
        << old << stamp + "\n\n......✅图解完成！......\n" + lines("plate ", 30) + "|\n......ℹ️取消绘制......"
        << "plate " << QStringList{"plate 30", "......ℹ️取消绘制......"} << "......✅图解完成！......";
    QTest::newRow("a verdict above more detail than the board holds heads the view")
        << old << stamp + "\n......✅图解完成！......\n理论板数：9块\n\n塔板分布如下：\n" + lines("plate ", 30)
        << "......✅图解完成！......" << QStringList{"理论板数：9块"} << "plate 30";
    QTest::newRow("a failure above the results it kept heads the view")
        << old
        << "......❌图解失败：模板缺失......|" + stamp + "\n......ℹ️图形未保存，计算结果如下......\n理论板数：9块\n" +
               lines("plate ", 30)
        << "......❌图解失败：模板缺失......" << QStringList{"......ℹ️图形未保存，计算结果如下......"} << "plate 30";
    // Stamp, verdict and four plates make six lines, which fit, so older lines may still show
    // above them and the top is left open.
    QTest::newRow("a verdict above detail that fits: down to the last line")
        << old << stamp + "\n......✅计算完成！......\n" + lines("plate ", 4) << ""
        << QStringList{"......✅计算完成！......", "plate 4"} << "";
    // Sixteen lines do not fit, but the verdict has only three after it, so it stays in view
    // together with the last line.
    QTest::newRow("a verdict in the middle: the last line")
        << old << lines("a ", 12) + "\n......✅计算完成！......\n" + lines("b ", 3) << ""
        << QStringList{"......✅计算完成！......", "b 3"} << "a 1";
    QTest::newRow("short: whole, its stamp too") << old << stamp + "\n......✅绘制完成......" << ""
                                                 << QStringList{stamp, "......✅绘制完成......"} << "";
    QTest::newRow("a last line that wraps, whole")
        << old << lines("x ", 30) + "\n......❌绘制失败：" + QString(60, QChar(0x957F)) + "......" << "x "
        << QStringList{"......❌绘制失败：" + QString(60, QChar(0x957F)) + "......"} << "x 1";
    QTest::newRow("replaced, long") << old << "=" + stamp + "\nℹ️数据检查完成：\n" + lines("    ❌", 20)
                                    << "    ❌" << QStringList{"    ❌20"} << "ℹ️数据检查完成：";
    QTest::newRow("replaced, short") << old << "=" + stamp + "\n       ✅数据合理" << stamp
                                     << QStringList{"       ✅数据合理"} << "";
    QTest::newRow("empty board") << "" << lines("new ", 30) << "new " << QStringList{"new 30"} << "new 1";
}

void BoardTest::view_after_an_action()
{
    QFETCH(QString, before);
    QFETCH(QString, pieces);
    QFETCH(QString, top);
    QFETCH(QStringList, seen);
    QFETCH(QString, unseen);
    QPlainTextEdit board;
    board.setReadOnly(true);
    // The rows' expectations of what fits depend on this size.
    board.resize(609, 152);
    board.show();
    QVERIFY(QTest::qWaitForWindowExposed(&board));
    if (!before.isEmpty())
        core::board_replace(&board, before);
    // Starting from the top means the writes themselves have to bring the view down.
    board.moveCursor(QTextCursor::Start); // the user scrolled back to the top
    board.ensureCursorVisible();
    // Called once before all pieces, so that several writes count as one action.
    core::board_begin(&board);
    // The bar and a leading "=" are markers and never reach the board, so the text of a row cannot
    // use them itself.
    for (const QString& piece : pieces.split(QLatin1Char('|'))) {
        if (piece.startsWith(QLatin1Char('=')))
            core::board_replace(&board, piece.mid(1));
        else
            core::board_append(&board, piece);
    }
    // A point just inside the top left corner picks the line at the top; an empty expectation
    // matches whatever is there.
    const QString at_top = board.cursorForPosition(QPoint(4, 4)).block().text();
    QVERIFY2(at_top.startsWith(top), qPrintable(at_top));
    for (const QString& line : seen)
        QVERIFY2(in_view(&board, line), qPrintable(line));
    if (!unseen.isEmpty())
        QVERIFY2(!in_view(&board, unseen), qPrintable(unseen));
}

// Supplies a main function with the application object that widgets need. The moc output is
// included below it because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(BoardTest)
#include "test_board.moc"
