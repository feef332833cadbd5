#include "core/desktop.h"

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
