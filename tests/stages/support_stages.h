#pragma once
// Helpers shared by the calculation tab's tests.

#include <QString>
#include <QStringList>

namespace stages {
class caltnMainWindow;
}

namespace support {

// The board text with every time stamp replaced by "<stamp>".
QString unstamp(const QString& text);

// Fills the eight fields in the order xf, xd, xw, alpha, distill k, distill b, strip k, strip b.
void fill(stages::caltnMainWindow& tab, const QStringList& eight);

// The α 2.5 worked example, in field order.
QStringList worked_example();

// Runs `script` with /usr/bin/python3 and the arguments; returns its standard output, or a
// text beginning with "FAILED" and the error output.
QString run_python(const QString& script, const QStringList& args = {});

} // namespace support
