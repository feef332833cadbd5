#pragma once
// The message board of every tab: time stamps, stamped entries, status texts and the data-check
// reports, the two ways of writing (replace the whole text, or append a paragraph) and what stays
// in view after an action.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

class QPlainTextEdit;

namespace core {

// Status markers.
inline const QString kInfo = QStringLiteral("\u2139\uFE0F");   // ℹ️
inline const QString kSuccess = QStringLiteral("\u2705");       // ✅
inline const QString kFailure = QStringLiteral("\u274C");       // ❌
inline const QString kProgress = QStringLiteral("\u23F3");      // ⏳
inline const QString kWarning = QStringLiteral("\u26A0\uFE0F"); // ⚠️

// The time the boards stamp: now, unless a clock is set (the build's pictures of the boards take
// a fixed one, so that the same sources make the same pictures).
QDateTime board_now();
void set_board_clock(std::function<QDateTime()> clock);

// "Mon Dec  5 09:03:07 2026": English names in every locale, the day blank-padded to two places.
QString time_stamp(const QDateTime& when = board_now());

// The time stamp followed directly by `text`.
QString stamped(const QString& text, const QDateTime& when = board_now());

// "\n......" + marker + message + "......" (+ "\n" when asked).
QString status_text(const QString& marker, const QString& message, bool trailing_newline = false);

// One problem line: "    ❌" + number + "." + message + "\n".
QString problem_line(int number, const QString& message);

// The report of a drawing tab: stamp, header, the problem lines or the pass line, then the note.
QString drawing_check_report(const QStringList& problems, const QString& note = QString(),
                             const QDateTime& when = board_now());

// The report of a calculation tab, which reports problems only: the replace text (stamp, header,
// lines) and the appended failure entry. Both are empty when there is no problem.
struct CalcCheckReport {
    QString replace_text;
    QString append_text;
    bool empty() const { return replace_text.isEmpty(); }
};
CalcCheckReport calc_check_report(const QStringList& problems,
                                  const QDateTime& when = board_now());

// Writing to a board. An action is what one handler writes: board_replace begins one at the top,
// board_begin at the end of what the board holds. After every write the board shows the action's
// last line at its bottom, with as much of the action above it as the board holds: a short action
// whole. Only where the action's verdict (its last "......✅" or "......❌" line) is followed by
// more detail than the board holds (a solution's plates, a calculation's steps) does the verdict
// head the view instead, with as much of its detail below it as fits. On a page that scrolls (a
// small screen) the board itself comes into view, whole where the view holds it, else as much as
// fits of what it shows of the action: down to its last line, or from its verdict.
void board_begin(QPlainTextEdit* board);
void board_replace(QPlainTextEdit* board, const QString& text);
void board_append(QPlainTextEdit* board, const QString& text);

// Writes a calculation tab's problem report: replaces the text with the stamped header and
// lines, then appends the failure entry with a stamp of its own, taken when it is written.
void board_calc_check_report(QPlainTextEdit* board, const QStringList& problems);

} // namespace core
