/*
 * Types raw text into the tab's widgets, reads it back and makes results comparable between runs.
 * Nothing is parsed here, so the tab sees the strings as given, including invalid ones. Another
 * helper runs a Python script as a separate process and reports failure through the returned text.
 */
#include "support_figui.h"

#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryFile>

#include "graphical/fig_window.h"

namespace figui {

QString unstamp(const QString& text)
{
    // The day may be padded with a space, so " 5" and "15" both match.
    static const QRegularExpression stamp(
        QStringLiteral("(Mon|Tue|Wed|Thu|Fri|Sat|Sun) [A-Z][a-z]{2} [ 0-9][0-9] "
                       "[0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}"));
    QString out = text;
    return out.replace(stamp, QStringLiteral("<stamp>"));
}

void fill_fields(graphical::FigMainWindow& tab, const QStringList& six)
{
    auto* ui = tab.ui.get();
    QLineEdit* const edits[] = {ui->fig_lineEdit_XD_LK,       ui->fig_lineEdit_XW_LK,
                                ui->fig_lineEdit_distill_k,   ui->fig_lineEdit_distill_b,
                                ui->fig_lineEdit_stripping_k, ui->fig_lineEdit_stripping_b};
    // value(i) gives an empty string past the end, so a shorter list clears the remaining fields.
    for (int i = 0; i < 6; ++i)
        edits[i]->setText(six.value(i));
}

void fill_table(graphical::FigMainWindow& tab, const QStringList& x, const QStringList& y)
{
    QTableWidget* t = tab.ui->tableWidget;
    // The table owns each new item and deletes the one it replaces; cells beyond the list keep
    // their content.
    for (int c = 0; c < x.size(); ++c)
        t->setItem(0, c, new QTableWidgetItem(x[c]));
    for (int c = 0; c < y.size(); ++c)
        t->setItem(1, c, new QTableWidgetItem(y[c]));
}

QStringList row_texts(const graphical::FigMainWindow& tab, int row)
{
    QStringList out;
    const QTableWidget* t = tab.ui->tableWidget;
    for (int c = 0; c < t->columnCount(); ++c)
        out << (t->item(row, c) ? t->item(row, c)->text() : QStringLiteral("<none>"));
    return out;
}

QString run_python(const QString& script, const QStringList& args)
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/tesmorak-XXXXXX.py"));
    if (!file.open())
        return QStringLiteral("FAILED: no script file");
    file.write(script.toUtf8());
    // The interpreter opens the file by name, so buffered bytes must be written out first.
    file.flush();
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{file.fileName()} + args);
    // An interpreter that can't start also ends here, because waitForFinished then returns false.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("FAILED: ") + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace figui
