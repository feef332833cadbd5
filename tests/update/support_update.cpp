/*
 * Each fixture works in a temporary directory and reads back the log written there. The order in
 * the constructor matters: settings are redirected before they are cleared, and the directory is
 * changed before logging is set up. The destructor leaves the directory before dir_ removes it.
 */
#include "support_update.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>

#include "update/update_check.h"

void isolate_settings()
{
    // Static, so that later calls reuse the same folder and it lasts until the process ends.
    static QTemporaryDir settings_dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_dir.path());
}

UpdateFixture::UpdateFixture(bool with_fonts)
    : dir_(std::make_unique<QTemporaryDir>()), previous_(QDir::currentPath())
{
    isolate_settings();
    // The settings folder is shared by the fixtures of a process, so values left by an earlier one
    // are cleared.
    QSettings(QStringLiteral("Tesmorak"), QStringLiteral("Tesmorak")).clear();
    for (const char* name : {"TESMORAK_UPDATE_URL", "TESMORAK_WEBSITE_URL", "TESMORAK_UPDATE_APP_ID"})
        qunsetenv(name);
    QDir::setCurrent(dir_->path());
    if (with_fonts)
        QFile::link(QStringLiteral(TESMORAK_RUN_DIR "/fonts"), QStringLiteral("fonts"));
    update::setup_logging();
}

UpdateFixture::~UpdateFixture()
{
    QDir::setCurrent(previous_);
}

QStringList UpdateFixture::records() const
{
    QFile f(dir_->filePath(QStringLiteral("Log/update.log")));
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("BAD: no update.log")};
    static const QRegularExpression head(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d - (INFO|ERROR) - (.*)$"));
    QStringList out;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        // A line that does not match the head continues the record before it; with no record yet,
        // it is marked BAD.
        const auto m = head.match(line);
        if (m.hasMatch())
            out << m.captured(1) + QStringLiteral(" - ") + m.captured(2);
        else if (!out.isEmpty())
            out.last() += QLatin1Char('\n') + line;
        else if (!line.isEmpty())
            out << QStringLiteral("BAD: ") + line;
    }
    // The newline that ends the file yields an empty last line, which the loop joined to the last
    // record.
    if (!out.isEmpty() && out.last().endsWith(QLatin1Char('\n')))
        out.last().chop(1);
    return out;
}

QStringList UpdateFixture::records_at(const QString& level) const
{
    QStringList out;
    for (const QString& r : records())
        if (r.startsWith(level + QStringLiteral(" - ")))
            out << r.mid(level.size() + 3);
    return out;
}
