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

bool first_line_in_view(QPlainTextEdit* board, const QTextBlock& block)
{
    const QRect r = board->cursorRect(QTextCursor(block));
    return r.top() >= 0 && r.bottom() <= board->viewport()->height();
}

// The scroll bar's value that brings the span [from, to) into a view `length` long: the whole
// span where it fits, else its start; as little a move as that takes.
int value_showing(const QScrollBar* bar, int length, int from, int to)
{
    int value = bar->value();
    if (to - from > length || from < value)
        value = from;
    else if (to > value + length)
        value = to - length;
    return std::clamp(value, bar->minimum(), bar->maximum());
}

// On a page that scrolls (a screen smaller than the window's size) the board is brought into
// view, whole where it fits, else its top: what an action wrote never stays below the screen.
void board_into_view(QPlainTextEdit* board)
{
    for (QWidget* w = board->parentWidget(); w; w = w->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(w);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(board))
            continue;
        const QRect r(board->mapTo(area->widget(), QPoint(0, 0)), board->size());
        const QSize view = area->viewport()->size();
        QScrollBar* across = area->horizontalScrollBar();
        QScrollBar* down = area->verticalScrollBar();
        across->setValue(value_showing(across, view.width(), r.left(), r.right() + 1));
        down->setValue(value_showing(down, view.height(), r.top(), r.bottom() + 1));
    }
}

void show_action(QPlainTextEdit* board)
{
    board_into_view(board);
    const QTextDocument* doc = board->document();
    const int start = std::clamp(board->property(kActionStart).toInt(), 0, doc->blockCount() - 1);
    // The end at the bottom: a short action is then in view whole.
    board->moveCursor(QTextCursor::End);
    board->ensureCursorVisible();
    QTextBlock head = doc->findBlockByNumber(start);
    if (first_line_in_view(board, head))
        return;
    while (head.next().isValid() && says_nothing(head.text()))
        head = head.next();
    // Above the view: putting the cursor there brings the line to the top.
    board->setTextCursor(QTextCursor(head));
    board->ensureCursorVisible();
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
