#pragma once
// Helpers shared by the graphical tab's widget tests.

#include <QString>
#include <QStringList>

namespace graphical {
class FigMainWindow;
}

namespace figui {

// The board text with every time stamp replaced by "<stamp>".
QString unstamp(const QString& text);

// The six fields in the order xd, xw, distill k, distill b, strip k, strip b.
void fill_fields(graphical::FigMainWindow& tab, const QStringList& six);

// Writes the x row and the y row into the table from column 0 on.
void fill_table(graphical::FigMainWindow& tab, const QStringList& x, const QStringList& y);

// The texts of one table row, a cell without an item as "<none>".
QStringList row_texts(const graphical::FigMainWindow& tab, int row);

// Runs `script` with /usr/bin/python3 and the arguments; returns its standard output, or a
// text beginning with "FAILED" and the error output.
QString run_python(const QString& script, const QStringList& args = {});

} // namespace figui
