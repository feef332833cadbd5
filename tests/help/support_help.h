#pragma once
// Shared by the help tests: a working directory of their own, help folders made on the fly,
// the help log's text and waiting for the web view.

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QtTest>
#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <linux/openat2.h>
#include <memory>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include "help/help_internal.h"
#include "help/help_window.h"
#include "support/refused_calls.h"

namespace helptest {

// Stands in for the desktop's URL handlers.
class Recorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// A fresh working directory for one test.
struct WorkDir {
    QTemporaryDir dir;
    WorkDir() { QDir::setCurrent(dir.path()); }
    QString path(const QString& rel) const { return dir.filePath(rel); }
};

inline void write_file(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

// Pages below the default help folder, given as "category/file.html" and their text.
inline void make_help(const std::vector<std::pair<QString, QByteArray>>& pages)
{
    QDir().mkpath(help::HELP_DIR);
    for (const auto& [rel, text] : pages)
        write_file(help::HELP_DIR + "/" + rel, text);
}

inline QByteArray page(const char* body)
{
    return QByteArray("<html><body>") + body + "</body></html>";
}

inline QString read_log()
{
    QFile f(QStringLiteral("Log/help_system.log"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// The messages of the help log's lines, without time, name and level.
inline QStringList log_messages(const QString& level = QString())
{
    QStringList out;
    for (const QString& line : read_log().split('\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QStringLiteral(" - "));
        if (parts.size() < 4)
            continue;
        if (!level.isEmpty() && parts[2] != level)
            continue;
        out << parts.mid(3).join(QStringLiteral(" - "));
    }
    return out;
}

// Runs a script in the page and waits for its result. Help documents run no scripts of their
// own, so the test's scripts run in a world of their own beside the page's (the same document);
// `main_world` reaches the page's own globals, where the page runs scripts.
inline QVariant js(QWebEngineView* view, const QString& script, bool main_world = false)
{
    QVariant result;
    bool done = false;
    QEventLoop loop;
    const quint32 world = main_world ? QWebEngineScript::MainWorld : QWebEngineScript::ApplicationWorld;
    view->page()->runJavaScript(script, world, [&](const QVariant& v) {
        result = v;
        done = true;
        loop.quit();
    });
    if (!done) {
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return result;
}

// Runs `action` and waits for a page load that succeeds (a load replaced before it ends does not).
template <typename F>
bool wait_load(QWebEngineView* view, F action)
{
    QSignalSpy spy(view, &QWebEngineView::loadFinished);
    action();
    for (int seen = 0;;) {
        for (; seen < spy.count(); ++seen)
            if (spy.at(seen).at(0).toBool())
                return true;
        if (!spy.wait(30000))
            return false;
    }
}

// Clicks by script until a page load succeeds: a click that reaches the page before it takes
// input is lost without a trace, which is a matter of timing, not of routing. A click that got
// through has started a load, which is waited for however slow a busy machine makes it: a second
// click would cut it short.
inline bool click_until_load(QWebEngineView* view, const QString& script, int tries = 5)
{
    for (int i = 0; i < tries; ++i) {
        QSignalSpy started(view, &QWebEngineView::loadStarted);
        QSignalSpy finished(view, &QWebEngineView::loadFinished);
        js(view, script);
        QDeadlineTimer click(4000), load(30000);
        for (int seen = 0;;) {
            for (; seen < finished.count(); ++seen)
                if (finished.at(seen).at(0).toBool())
                    return true;
            const bool loading = started.count() > finished.count();
            if ((loading ? load : click).hasExpired())
                break;
            finished.wait(100);
        }
    }
    return false;
}

// The path that the window's doc_paths holds for a title.
inline QString path_of(const help::HelpWindow& w, const QString& title)
{
    for (const auto& [t, p] : w.doc_paths)
        if (t == title)
            return p;
    return {};
}

// Runs `hook` at the help window's steps while it lives.
struct StepHook {
    explicit StepHook(std::function<void(help::detail::Step, const QString&)> hook)
    {
        help::detail::set_step_hook(std::move(hook));
    }
    ~StepHook() { help::detail::set_step_hook({}); }
    StepHook(const StepHook&) = delete;
    StepHook& operator=(const StepHook&) = delete;
};

// What this thread has read through the system so far, in bytes (the kernel's own count).
inline qint64 bytes_read_by_this_thread()
{
    QFile io(QStringLiteral("/proc/thread-self/io"));
    if (!io.open(QIODevice::ReadOnly))
        qFatal("no /proc/thread-self/io");
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    qFatal("no rchar in /proc/thread-self/io");
}

// Every open of a file in the folders watched, as the kernel reports it, whoever opens it.
class OpenWatch {
public:
    OpenWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~OpenWatch()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;
    bool watch(const QString& folder)
    {
        return fd_ >= 0 && ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN | IN_ACCESS) >= 0;
    }
    // The names of the files opened or read since the last call.
    QStringList opened()
    {
        QStringList names;
        alignas(inotify_event) char buffer[8192];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if (e->len > 0 && !names.contains(QFile::decodeName(e->name)))
                    names << QFile::decodeName(e->name);
                at += ssize_t(sizeof(inotify_event)) + e->len;
            }
        return names;
    }

private:
    int fd_;
};

// Runs `f` on a thread of its own on which openat2 fails with `error`, as it does on a kernel
// without it (ENOSYS) or in a sandbox that forbids it (EPERM); with 0, as the system is. Gives
// back what `f` gives.
template <typename F>
auto with_openat2_failing(int error, F f) -> decltype(f())
{
    decltype(f()) result{};
    std::thread thread([&] {
        if (error != 0) {
            // This thread only: the rest of the test process keeps openat2.
            if (!refused_calls::refuse({SYS_openat2}, error))
                qFatal("cannot refuse openat2: %s", strerror(errno));
            open_how how{};
            how.flags = O_RDONLY | O_CLOEXEC;
            if (::syscall(SYS_openat2, AT_FDCWD, ".", &how, sizeof how) != -1 || errno != error)
                qFatal("openat2 not filtered");
        }
        result = f();
    });
    thread.join();
    return result;
}

inline QString body_text(QWebEngineView* view)
{
    return js(view, QStringLiteral("document.body ? document.body.innerText : ''")).toString();
}

} // namespace helptest

#define HELP_TEST_MAIN(TestClass)                                                   \
    int main(int argc, char** argv)                                                 \
    {                                                                               \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);                 \
        if (::geteuid() == 0)                                                       \
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");                  \
        QApplication app(argc, argv);                                               \
        TestClass t;                                                                \
        return QTest::qExec(&t, argc, argv);                                        \
    }
