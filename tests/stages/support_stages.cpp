/*
 * Supports the calculation tab's tests: it masks time stamps in the board text, types eight texts
 * into the form, supplies a worked example for it and runs Python scripts from a temporary file.
 */
#include "support_stages.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>

#include "stages/caltn_window.h"

namespace support {

QString unstamp(const QString& text)
{
    // Compiled once and kept for later calls; a one-digit day may be padded with a blank.
    static const QRegularExpression stamp(
        QStringLiteral("(Mon|Tue|Wed|Thu|Fri|Sat|Sun) [A-Z][a-z]{2} [ 0-9][0-9] "
                       "[0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}"));
    QString out = text;
    return out.replace(stamp, QStringLiteral("<stamp>"));
}

void fill(stages::caltnMainWindow& tab, const QStringList& eight)
{
    auto* ui = tab.ui.get();
    QLineEdit* const edits[] = {ui->lineEdit_XF_LK,     ui->lineEdit_XD_LK,     ui->lineEdit_XW_LK,
                                ui->lineEdit_alpha,     ui->lineEdit_distill_k, ui->lineEdit_distill_b,
                                ui->lineEdit_stripping_k, ui->lineEdit_stripping_b};
    // value(i) gives an empty text past the end, so a short list empties the remaining fields.
    for (int i = 0; i < 8; ++i)
        edits[i]->setText(eight.value(i));
}

QStringList worked_example()
{
    // The lines meet where 0.7x + 0.285 = 1.3x - 0.015, at x 0.5 and y 0.635.
    return {"0.5", "0.95", "0.05", "2.5", "0.7", "0.285", "1.3", "-0.015"};
}

QString run_python(const QString& script, const QStringList& args)
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/tesmorak-XXXXXX.py"));
    if (!file.open())
        return QStringLiteral("FAILED: no script file");
    file.write(script.toUtf8());
    // Python opens the file by name, so the buffered bytes must be written first.
    file.flush();
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{file.fileName()} + args);
    // waitForFinished() is also false after a failed start or when 60 seconds run out.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("FAILED: ") + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace support
