#include "core/board.h"

#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QRegularExpression>
#include <QTextBlock>

#include <algorithm>
#include <utility>

namespace core {

namespace {

// Where the current action's lines begin, kept on the board itself.
constexpr char kActionStart[] = "tesmorak_board_action_start";

// A line that only tells when, or nothing.
bool says_nothing(const QString& line)
{
    static const QRegularExpression stamp(
        QStringLiteral("^[A-Z][a-z]{2} [A-Z][a-z]{2} [ \\d]\\d \\d\\d:\\d\\d:\\d\\d \\d+$"));
    const QString t = line.trimmed();
    return t.isEmpty() || stamp.match(t).hasMatch();
}

// A status line as status_text writes it: "......" marker message "......".
bool is_status(const QString& line, const QString& marker = QString())
{
    static const QString dots = QStringLiteral("......");
    return line.size() > 2 * dots.size() && line.startsWith(dots) && line.endsWith(dots) &&
           (marker.isEmpty() || line.mid(dots.size()).startsWith(marker));
}

// How an action ended: its last line of success or failure.
bool is_verdict(const QString& line)
{
    return is_status(line, kSuccess) || is_status(line, kFailure);
}

// The line of the board's view from which the action is shown, where it is not shown from its
// end: a verdict followed by more lines of detail (a solution's plates, a calculation's steps)
// than the board holds, which would push the verdict out at the top. Invalid otherwise: also
// where a status line ends the action, which then says last how it went.
QTextBlock verdict_above_its_detail(QPlainTextEdit* board, int start)
{
    QTextBlock b = board->document()->lastBlock();
    while (b.isValid() && b.blockNumber() > start && says_nothing(b.text()))
        b = b.previous();
    if (!b.isValid() || is_status(b.text()))
        return {};
    QTextBlock verdict;
    for (; b.isValid() && b.blockNumber() >= start; b = b.previous())
        if (is_verdict(b.text())) {
            verdict = b;
            break;
        }
    if (!verdict.isValid())
        return {};
    // With the end at the bottom: is the verdict still in view?
    return board->cursorRect(QTextCursor(verdict)).top() >= 0 ? QTextBlock() : verdict;
}

// The scroll bar's value that brings the span [from, to) into a view `length` long with as
// little a move as that takes: the whole span where it fits, else its end (or its start, where
// the span begins with what must be seen).
int value_showing(const QScrollBar* bar, int length, int from, int to, bool from_start = false)
{
    int value = bar->value();
    if (to - from > length)
        value = from_start ? from : to - length;
    else if (to > value + length)
        value = to - length;
    else if (from < value)
        value = from;
    return std::clamp(value, bar->minimum(), bar->maximum());
}

// What of the board's text must be seen, in the board's own coordinates: from the action's first
// line in view down to its last line, or from the verdict that heads the view down to the view's
// end.
QRect shown_in_board(QPlainTextEdit* board, const QTextBlock& heading)
{
    const QTextDocument* doc = board->document();
    const QPoint at = board->viewport()->mapTo(board, QPoint(0, 0));
    if (heading.isValid()) {
        const int top = std::max(board->cursorRect(QTextCursor(heading)).top(), 0);
        return QRect(QPoint(0, top), QPoint(board->width() - 1, board->viewport()->height() - 1)).translated(at);
    }
    const int start = std::clamp(board->property(kActionStart).toInt(), 0, doc->blockCount() - 1);
    const QRect first = board->cursorRect(QTextCursor(doc->findBlockByNumber(start)));
    QTextCursor end(board->document());
    end.movePosition(QTextCursor::End);
    const QRect last = board->cursorRect(end);
    const int top = std::max(first.top(), 0);
    return QRect(QPoint(0, top), QPoint(board->width() - 1, last.bottom())).translated(0, at.y());
}

// On a page that scrolls (a screen smaller than the window's size) the board is brought into
// view whole where it fits; else as much of what it shows of the action as fits there: down to
// its last line, or from the verdict that heads it.
void board_into_view(QPlainTextEdit* board, const QTextBlock& heading)
{
    for (QWidget* w = board->parentWidget(); w; w = w->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(w);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(board))
            continue;
        const QPoint at = board->mapTo(area->widget(), QPoint(0, 0));
        const QRect whole(at, board->size());
        const QSize view = area->viewport()->size();
        const bool fits = whole.height() <= view.height();
        const QRect shown = fits ? whole : shown_in_board(board, heading).translated(at);
        QScrollBar* across = area->horizontalScrollBar();
        QScrollBar* down = area->verticalScrollBar();
        // Across, the lines begin at the board's left.
        across->setValue(whole.width() <= view.width()
                             ? value_showing(across, view.width(), whole.left(), whole.right() + 1)
                             : std::clamp(whole.left(), across->minimum(), across->maximum()));
        down->setValue(value_showing(down, view.height(), shown.top(), shown.bottom() + 1, !fits && heading.isValid()));
    }
}

void show_action(QPlainTextEdit* board)
{
    // The end at the bottom of the board: the action's last line is in view, and as much of the
    // action above it as the board holds.
    board->moveCursor(QTextCursor::End);
    board->ensureCursorVisible();
    const int start = std::clamp(board->property(kActionStart).toInt(), 0, board->document()->blockCount() - 1);
    const QTextBlock heading = verdict_above_its_detail(board, start);
    if (heading.isValid()) {
        // Above the view: putting the cursor there brings the line to the top.
        board->setTextCursor(QTextCursor(heading));
        board->ensureCursorVisible();
    }
    board_into_view(board, heading);
}

QString calc_check_failure(const QDateTime& when)
{
    return stamped(status_text(kFailure, QStringLiteral("数据检查不通过，无法计算")), when);
}

} // namespace

namespace {

std::function<QDateTime()>& board_clock()
{
    static std::function<QDateTime()> clock;
    return clock;
}

} // namespace

QDateTime board_now()
{
    return board_clock() ? board_clock()() : QDateTime::currentDateTime();
}

void set_board_clock(std::function<QDateTime()> clock)
{
    board_clock() = std::move(clock);
}

QString time_stamp(const QDateTime& when)
{
    static const char* const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate d = when.date();
    const QTime t = when.time();
    return QString::asprintf("%s %s %2d %02d:%02d:%02d %d", days[d.dayOfWeek() - 1],
                             months[d.month() - 1], d.day(), t.hour(), t.minute(), t.second(),
                             d.year());
}

QString stamped(const QString& text, const QDateTime& when)
{
    return time_stamp(when) + text;
}

QString status_text(const QString& marker, const QString& message, bool trailing_newline)
{
    return QStringLiteral("\n......") + marker + message + QStringLiteral("......") +
           (trailing_newline ? QStringLiteral("\n") : QString());
}

QString problem_line(int number, const QString& message)
{
    return QStringLiteral("    ") + kFailure + QString::number(number) + QLatin1Char('.') + message +
           QLatin1Char('\n');
}

QString drawing_check_report(const QStringList& problems, const QString& note, const QDateTime& when)
{
    QString text = time_stamp(when) + QStringLiteral("\n") + kInfo +
                   QStringLiteral("数据检查完成,结果如下：\n");
    if (problems.isEmpty()) {
        text += QStringLiteral("       ") + kSuccess + QStringLiteral("数据合理\n");
    } else {
        for (int i = 0; i < problems.size(); ++i)
            text += problem_line(i + 1, problems[i]);
    }
    return text + note;
}

CalcCheckReport calc_check_report(const QStringList& problems, const QDateTime& when)
{
    CalcCheckReport r;
    if (problems.isEmpty())
        return r;
    r.replace_text = time_stamp(when) + QStringLiteral("\n") + kInfo +
                     QStringLiteral("数据检查完成，存在以下问题：\n");
    for (int i = 0; i < problems.size(); ++i)
        r.replace_text += problem_line(i + 1, problems[i]);
    r.append_text = calc_check_failure(when);
    return r;
}

void board_begin(QPlainTextEdit* board)
{
    const QTextDocument* doc = board->document();
    // Appending to an empty board writes into its one empty line.
    board->setProperty(kActionStart, doc->isEmpty() ? 0 : doc->blockCount());
}

void board_replace(QPlainTextEdit* board, const QString& text)
{
    board->setPlainText(text);
    board->setProperty(kActionStart, 0);
    show_action(board);
}

void board_append(QPlainTextEdit* board, const QString& text)
{
    board->appendPlainText(text);
    show_action(board);
}

void board_calc_check_report(QPlainTextEdit* board, const QStringList& problems)
{
    if (problems.isEmpty())
        return;
    board_replace(board, calc_check_report(problems).replace_text);
    board_append(board, calc_check_failure(board_now()));
}

} // namespace core
