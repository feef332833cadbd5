#include "core/desktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

#include <optional>

namespace core {

namespace {

// The first line that `program` prints, or nothing when it does not run to its end in time.
std::optional<QString> answer_of(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit) {
        p.kill();
        p.waitForFinished(1000);
        return std::nullopt;
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).trimmed();
}

QString no_program(const QString& file, const QString& type)
{
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (!suffix.isEmpty())
        return QStringLiteral("未安装可打开 .%1 文件的程序").arg(suffix);
    return QStringLiteral("未安装可打开此类文件（%1）的程序").arg(type);
}

// The folders the desktop's opener looks in for the entry it named, in its order.
QStringList application_folders()
{
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/share");
    QString system = qEnvironmentVariable("XDG_DATA_DIRS");
    if (system.isEmpty())
        system = QStringLiteral("/usr/local/share/:/usr/share/");
    QStringList folders;
    for (const QString& dir : (home + QLatin1Char(':') + system).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders << dir + QStringLiteral("/applications");
    return folders;
}

// The entry `id` ("vendor-app.desktop" may also stand as "vendor/app.desktop") below `folder`.
QString find_entry(const QString& folder, const QString& id, int depth = 0)
{
    QStringList names{id};
    if (const qsizetype dash = id.indexOf(QLatin1Char('-')); dash > 0)
        names << id.left(dash) + QLatin1Char('/') + id.mid(dash + 1);
    for (const QString& name : names)
        if (QFileInfo(folder + QLatin1Char('/') + name).isFile())
            return folder + QLatin1Char('/') + name;
    if (depth < 8)
        for (const QString& sub : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (const QString found = find_entry(folder + QLatin1Char('/') + sub, id, depth + 1); !found.isEmpty())
                return found;
    return {};
}

// The program that the entry's Exec line starts, as written there.
QString exec_program(const QString& entry)
{
    QFile f(entry);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    bool in_entry = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('[')))
            in_entry = line == QLatin1String("[Desktop Entry]");
        else if (in_entry && line.startsWith(QLatin1String("Exec="))) {
            const QString command = line.mid(5).trimmed();
            if (command.startsWith(QLatin1Char('"')))
                return command.mid(1).section(QLatin1Char('"'), 0, 0);
            return command.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
        }
    }
    return {};
}

// An entry left behind by a program that is gone is still named by the desktop, and its opener
// then fails after it has started: the program is looked for first, as the opener would run it.
void check_program_is_there(const QString& id, const QString& file, const QString& type)
{
    QString entry;
    for (const QString& folder : application_folders())
        if (entry = find_entry(folder, id); !entry.isEmpty())
            break;
    const QString program = entry.isEmpty() ? QString() : exec_program(entry);
    if (program.isEmpty())
        return;   // nothing to tell: the opener has the last word
    const bool there = program.contains(QLatin1Char('/')) ? QFileInfo(program).isExecutable() && QFileInfo(program).isFile()
                                                         : !QStandardPaths::findExecutable(program).isEmpty();
    if (!there)
        throw DesktopError(no_program(file, type) + QStringLiteral("（%1 要运行的 %2 不存在）").arg(id, program));
}

} // namespace

void open_with_desktop(const QString& path)
{
    const QString file = QFileInfo(path).absoluteFilePath();
    if (!QFileInfo(file).isFile())
        throw DesktopError(QStringLiteral("文件不存在：") + file);
    const QString xdg_mime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdg_mime.isEmpty())
        throw DesktopError(QStringLiteral("无法询问桌面用哪个程序打开文件（找不到 xdg-mime）"));
    // The type as the desktop itself sees it, so the answer is the one its opener goes by.
    QString type = answer_of(xdg_mime, {QStringLiteral("query"), QStringLiteral("filetype"), file})
                       .value_or(QString())
                       .section(QLatin1Char(';'), 0, 0)
                       .trimmed();
    if (type.isEmpty())
        type = QMimeDatabase().mimeTypeForFile(file).name();
    const std::optional<QString> program =
        answer_of(xdg_mime, {QStringLiteral("query"), QStringLiteral("default"), type});
    if (!program)
        throw DesktopError(QStringLiteral("桌面没有回答用哪个程序打开文件（xdg-mime 未能运行）"));
    if (program->isEmpty())
        throw DesktopError(no_program(file, type));
    check_program_is_there(*program, file, type);
    // The desktop's own opener starts the program it named: the same tools that answered above.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty() || !QProcess::startDetached(opener, {file}))
        throw DesktopError(QStringLiteral("无法启动打开文件的程序（%1）").arg(*program));
}

DesktopOpener& desktop_opener()
{
    static DesktopOpener opener = open_with_desktop;
    return opener;
}

void hand_to_desktop(const QString& path)
{
    desktop_opener()(path);
}

} // namespace core
