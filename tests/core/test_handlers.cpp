// What the tabs share for their handlers and threads: a replaced thread object lives until its run
// has ended, and a failed handler is logged and reported on the board without throwing.

#include "core/guard.h"
#include "core/logging.h"
#include "core/threads.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <stdexcept>

namespace {

// Runs until released.
class Held : public QThread {
public:
    // Starts with nothing to acquire, so run() blocks until the test releases it once.
    QSemaphore release;
    void run() override { release.acquire(); }
};

} // namespace

class HandlersTest : public QObject {
    Q_OBJECT
private slots:
    void running_thread_is_deleted_once_it_ends();
    void ended_thread_is_deleted();
    void other_objects_are_left_alone();
    void failed_handler_is_logged_and_reported_data();
    void failed_handler_is_logged_and_reported();
};

void HandlersTest::running_thread_is_deleted_once_it_ends()
{
    auto* thread = new Held;
    // QPointer turns null when the object is deleted, so the test can watch the deletion without
    // touching freed memory.
    const QPointer<Held> alive = thread;
    thread->start();
    core::retire_thread(thread);
    // The wait runs the event loop, so a deletion posted too early would be carried out here and
    // noticed.
    QTest::qWait(100);
    QVERIFY(alive);  // never while it runs
    thread->release.release();
    QTRY_VERIFY(!alive);
}

void HandlersTest::ended_thread_is_deleted()
{
    auto* thread = QThread::create([] {});
    const QPointer<QThread> alive = thread;
    thread->start();
    QVERIFY(thread->wait(10000));
    QCoreApplication::processEvents(); // its finished signal has been delivered before retiring
    core::retire_thread(thread);
    QTRY_VERIFY(!alive);

    core::retire_thread(nullptr);
    // A thread that was never started will not emit finished(), so its deletion cannot wait for
    // that signal.
    auto* never_started = new QThread;
    const QPointer<QThread> idle = never_started;
    core::retire_thread(never_started);
    QTRY_VERIFY(!idle);
}

void HandlersTest::other_objects_are_left_alone()
{
    QObject object;
    const QPointer<QObject> alive = &object;
    core::retire_thread(&object);
    QCoreApplication::processEvents();
    // processEvents() need not carry out a posted deletion, so it is forced here. The object lives
    // on the stack and must not be deleted by anyone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(alive);
}

void HandlersTest::failed_handler_is_logged_and_reported_data()
{
    QTest::addColumn<bool>("standard");
    QTest::addColumn<QString>("error");
    QTest::newRow("standard exception") << true << QStringLiteral("坏了");
    QTest::newRow("anything else") << false << QStringLiteral("未知错误");
}

void HandlersTest::failed_handler_is_logged_and_reported()
{
    QFETCH(bool, standard);
    QFETCH(QString, error);
    QTemporaryDir dir;
    core::Logger& log = core::get_logger("module_test");
    log.add_file_output(dir.filePath("test.log"));
    QPlainTextEdit board;
    board.setPlainText("earlier");
    bool after = false;
    core::guarded(
        [&] {
            if (standard) throw std::runtime_error("坏了");
            // An int is no std::exception and carries no text, so the handler gets the fixed
            // wording 未知错误.
            throw 42;
            after = true;
        },
        [&](const QString& e) { core::report_handler_failure(&board, "module_test", "打开失败", e); });
    // The logger is found by name and shared by both rows; an output left on it would carry over
    // into the next one.
    log.remove_outputs();
    QVERIFY(!after);
    const QStringList lines = board.toPlainText().split('\n');
    QCOMPARE(lines.first(), "earlier");
    QCOMPARE(lines.last(), "......❌打开失败：" + error + "......");
    QFile file(dir.filePath("test.log"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The log has an ASCII colon and a space before the error, where the board has a full-width
    // colon.
    QVERIFY(QString::fromUtf8(file.readAll()).trimmed().endsWith("module_test - ERROR - 打开失败: " + error));
}

QTEST_MAIN(HandlersTest)
#include "test_handlers.moc"
