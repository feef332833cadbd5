// The graphical tab's log set-up: it configures the process-wide log only when nothing has, so
// a tab built after start-up writes every record once.

#include "core/logging.h"
#include "graphical/fig_cad.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

class TestFigLogging : public QObject {
    Q_OBJECT
private slots:
    void a_file_named_log_is_an_error();
    void configures_once_and_then_changes_nothing();
    void cleanupTestCase();
};

void TestFigLogging::a_file_named_log_is_an_error()
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath("Log"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    bool threw = false;
    try {
        graphical::setup_fig_logging();
    } catch (const std::runtime_error&) {
        threw = true;
    }
    QDir::setCurrent(previous);
    QVERIFY(threw);
    QCOMPARE(core::root_logger().output_count(), 0);
}

void TestFigLogging::configures_once_and_then_changes_nothing()
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    QCOMPARE(core::root_logger().output_count(), 0);
    graphical::setup_fig_logging();
    QCOMPARE(core::root_logger().output_count(), 2); // the console, then the file
    // As the tab's constructor finds it after start-up: an existing folder, a configured log.
    graphical::setup_fig_logging();
    QCOMPARE(core::root_logger().output_count(), 2);

    core::Logger& logger = core::get_logger("moudule_fig");
    logger.debug("below the level");
    logger.info("图解记录");
    QFile file(dir.filePath("Log/tsmain.log"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QCOMPARE(text.count('\n'), 1);
    QVERIFY2(text.endsWith(" - moudule_fig - INFO - 图解记录\n"), qPrintable(text));
    core::root_logger().remove_outputs();
    QDir::setCurrent(previous);
}

void TestFigLogging::cleanupTestCase()
{
    core::root_logger().remove_outputs();
}

QTEST_APPLESS_MAIN(TestFigLogging)
#include "test_fig_logging.moc"
