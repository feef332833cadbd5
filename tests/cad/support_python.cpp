/*
 * Runs a script in the system's Python and gathers its output; a run not finished within 120 s
 * keeps exit code -1, so checks for zero fail.
 */
#include "support_python.h"

#include <QProcess>

PythonRun run_python(const QString& script, const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    PythonRun r;
    if (!p.waitForFinished(120000)) {
        r.err = QStringLiteral("python did not finish: ") + p.errorString();
        return r;
    }
    r.exit_code = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}
