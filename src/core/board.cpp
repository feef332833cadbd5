#include "core/board.h"

#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>
#include <utility>

namespace core {

namespace {

// Where the current action's lines begin, kept on the board itself.
constexpr char kActionStart[] = "tesmorak_board_action_start";

// The scroll bar's value that brings the span [from, to) into a view `length` long with as
// little a move as that takes: the whole span where it fits, else its end, where the action's
// last line stands.
int value_showing(const QScrollBar* bar, int length, int from, int to)
{
    int value = bar->value();
    if (to - from > length || to > value + length)
        value = to - length;
    else if (from < value)
        value = from;
    return std::clamp(value, bar->minimum(), bar->maximum());
}

// The board's text from the action's first line in view down to its last line, in the board's
// own coordinates.
QRect action_in_board(QPlainTextEdit* board)
{
    const QTextDocument* doc = board->document();
    const int start = std::clamp(board->property(kActionStart).toInt(), 0, doc->blockCount() - 1);
    const QRect first = board->cursorRect(QTextCursor(doc->findBlockByNumber(start)));
    QTextCursor end(board->document());
    end.movePosition(QTextCursor::End);
    const QRect last = board->cursorRect(end);
    const QPoint at = board->viewport()->mapTo(board, QPoint(0, 0));
    const int top = std::max(first.top(), 0);
    return QRect(QPoint(0, top), QPoint(board->width() - 1, last.bottom())).translated(0, at.y());
}

// On a page that scrolls (a screen smaller than the window's size) the board is brought into
// view whole where it fits; else as much of the action as fits there, down to its last line.
void board_into_view(QPlainTextEdit* board)
{
    for (QWidget* w = board->parentWidget(); w; w = w->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(w);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(board))
            continue;
        const QPoint at = board->mapTo(area->widget(), QPoint(0, 0));
        const QRect whole(at, board->size());
        const QSize view = area->viewport()->size();
        const QRect shown = whole.height() <= view.height() ? whole : action_in_board(board).translated(at);
        QScrollBar* across = area->horizontalScrollBar();
        QScrollBar* down = area->verticalScrollBar();
        // Across, the lines begin at the board's left.
        across->setValue(whole.width() <= view.width()
                             ? value_showing(across, view.width(), whole.left(), whole.right() + 1)
                             : std::clamp(whole.left(), across->minimum(), across->maximum()));
        down->setValue(value_showing(down, view.height(), shown.top(), shown.bottom() + 1));
    }
}

void show_action(QPlainTextEdit* board)
{
    // The end at the bottom of the board: the action's last line is in view, and as much of the
    // action above it as the board holds.
    board->moveCursor(QTextCursor::End);
    board->ensureCursorVisible();
    board_into_view(board);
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
