#include "core/desktop.h"

#include "core/logging.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace core {

namespace {

// How long the desktop's tools may take: both questions to xdg-mime together, and the opener's
// own verdict (an opener still running then has started the program, which runs as long as the
// user keeps it).
constexpr int kAnswerMs = 3000;
constexpr int kVerdictMs = 1500;

bool on_gui_thread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// What the user does with mouse, keys, wheel, touch or pen, or drops onto a window.
bool is_user_input(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// While the desktop is asked, the window keeps painting and may be closed, but what the user
// does with it is dropped: a loop that only excludes input defers it, and a click made during
// the wait would then land after it, on a second dialog or on whatever has moved under the
// pointer. Input already on its way when the wait ends is dropped with it.
class DroppedInput : public QObject {
public:
    DroppedInput()
    {
        if (on_gui_thread())
            QCoreApplication::instance()->installEventFilter(this);
    }
    ~DroppedInput() override
    {
        if (!on_gui_thread())
            return;
        try {
            if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
                QGuiApplication::sync();
            else
                QCoreApplication::processEvents();
        } catch (...) {
        }
        QCoreApplication::instance()->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        return event->spontaneous() && is_user_input(event->type());
    }
};

// Waits at most `ms` for `p` to end. On the GUI thread the window keeps painting meanwhile; the
// caller holds a DroppedInput, so no click can start another road while this one waits.
bool wait_for_end(QProcess& p, int ms)
{
    if (p.state() == QProcess::NotRunning)
        return true;
    if (!on_gui_thread())
        return p.waitForFinished(ms);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&p, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(ms);
    // A quitting application ends this loop early too; the caller sees a process still running.
    loop.exec();
    return p.state() == QProcess::NotRunning;
}

struct Answer {
    enum Kind { Clean, Failed, NotRun, TooSlow } kind;
    QString line;   // the first line printed, for a clean answer only
    int status = 0; // the exit status, for a failed one
};

// What `program` answers by `deadline`: only a clean end (status 0) counts. One that does not
// end in time is killed with everything it started, and reaped.
Answer answer_of(const QString& program, const QStringList& arguments, const QDeadlineTimer& deadline)
{
    if (deadline.hasExpired())
        return {Answer::TooSlow, {}};
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setChildProcessModifier([] { ::setpgid(0, 0); });
    p.start(program, arguments);
    const bool started = p.waitForStarted(int(deadline.remainingTime()));
    if (!started && !deadline.hasExpired())
        return {Answer::NotRun, {}};
    // Still starting when the time ran out counts as slow.
    if (!started || !wait_for_end(p, int(deadline.remainingTime()))) {
        if (const qint64 pid = p.processId(); pid > 0)
            ::kill(-pid_t(pid), SIGKILL);
        p.kill();
        p.waitForFinished(kAnswerMs);
        return {Answer::TooSlow, {}};
    }
    if (p.exitStatus() != QProcess::NormalExit)
        return {Answer::NotRun, {}};
    if (p.exitCode() != 0)
        return {Answer::Failed, {}, p.exitCode()};
    return {Answer::Clean,
            QString::fromLocal8Bit(p.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).trimmed()};
}

[[noreturn]] void no_answer(const Answer& a)
{
    if (a.kind == Answer::TooSlow)
        throw DesktopError(QStringLiteral("桌面没有及时回答用哪个程序打开文件（xdg-mime 在 %1 秒内没有结束）")
                               .arg(kAnswerMs / 1000));
    if (a.kind == Answer::Failed)
        throw DesktopError(QStringLiteral("桌面无法回答用哪个程序打开文件（xdg-mime 报告失败，状态 %1）").arg(a.status));
    throw DesktopError(QStringLiteral("桌面没有回答用哪个程序打开文件（xdg-mime 未能运行）"));
}

// Starts the desktop's opener on `file` and waits a moment for its verdict. An opener that is
// still running has started the program; it is reaped when it ends, and never killed with this
// program.
void run_opener(const QString& opener, const QString& file, const QString& program)
{
    auto* p = new QProcess;
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->setStandardInputFile(QProcess::nullDevice());
    p->start(opener, {file});
    if (!p->waitForStarted(kVerdictMs)) {
        delete p;
        throw DesktopError(QStringLiteral("无法启动打开文件的程序（%1）").arg(program));
    }
    if (!wait_for_end(*p, kVerdictMs)) {
        QObject::connect(p, &QProcess::finished, p, [p, file](int status, QProcess::ExitStatus how) {
            if (how != QProcess::NormalExit || status != 0)
                root_logger().warning(QStringLiteral("打开文件的程序后来报告失败（状态 %1）：%2").arg(status).arg(file));
            p->deleteLater();
        });
        return;
    }
    const bool crashed = p->exitStatus() != QProcess::NormalExit;
    const int status = p->exitCode();
    delete p;
    if (crashed)
        throw DesktopError(QStringLiteral("打开文件的程序（%1）未能启动（xdg-open 异常结束）").arg(program));
    if (status != 0)
        throw DesktopError(QStringLiteral("打开文件的程序（%1）未能启动（xdg-open 报告失败，状态 %2）").arg(program).arg(status));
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
    const DroppedInput dropped;
    // Both questions together: two slow answers hold the window no longer than one.
    const QDeadlineTimer deadline(kAnswerMs);
    // The type as the desktop itself sees it, so the answer is the one its opener goes by.
    const Answer filetype =
        answer_of(xdg_mime, {QStringLiteral("query"), QStringLiteral("filetype"), file}, deadline);
    if (filetype.kind == Answer::TooSlow)
        no_answer(filetype); // a desktop that hangs is not asked twice
    QString type = filetype.line.section(QLatin1Char(';'), 0, 0).trimmed();
    if (type.isEmpty())
        type = QMimeDatabase().mimeTypeForFile(file).name();
    const Answer program =
        answer_of(xdg_mime, {QStringLiteral("query"), QStringLiteral("default"), type}, deadline);
    if (program.kind != Answer::Clean)
        no_answer(program);
    if (program.line.isEmpty())
        throw DesktopError(no_program(file, type));
    check_program_is_there(program.line, file, type);
    // The desktop's own opener starts the program it named: the same tools that answered above.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        throw DesktopError(QStringLiteral("无法启动打开文件的程序（%1）").arg(program.line));
    run_opener(opener, file, program.line);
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
