#include <QTemporaryDir>
#include <QtTest>

#include "core/logging.h"

class LoggingTest : public QObject {
    Q_OBJECT
private slots:
    void setup_twice_keeps_two_outputs();
    void own_file_loggers_do_not_propagate();

private:
    QTemporaryDir dir_;
};

static QStringList lines_of(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    lines.removeAll(QString());
    return lines;
}

void LoggingTest::setup_twice_keeps_two_outputs()
{
    QVERIFY(dir_.isValid());
    QVERIFY(QDir::setCurrent(dir_.path()));
    // An existing log is appended to, never emptied.
    QDir().mkpath("Log");
    {
        QFile f("Log/tsmain.log");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("earlier line\n");
    }
    core::setup_logging();
    core::setup_logging();
    QCOMPARE(core::root_logger().output_count(), 2);

    core::Logger& module = core::get_logger("module");
    QCOMPARE(&module, &core::get_logger("module"));
    module.info("drawn once");
    module.debug("below the level");
    module.error(QStringLiteral("错误: 失败"));

    const QStringList lines = lines_of("Log/tsmain.log");
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QStringLiteral("earlier line"));
    const QStringList fields = lines[1].split(QStringLiteral(" - "));
    QCOMPARE(fields.size(), 4);
    QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d,\\d{3}$").match(fields[0]).hasMatch());
    QCOMPARE(fields[1], QStringLiteral("module"));
    QCOMPARE(fields[2], QStringLiteral("INFO"));
    QCOMPARE(fields[3], QStringLiteral("drawn once"));
    QCOMPARE(lines[2].section(QStringLiteral(" - "), 1), QStringLiteral("module - ERROR - 错误: 失败"));
}

void LoggingTest::own_file_loggers_do_not_propagate()
{
    QVERIFY(QDir::setCurrent(dir_.path()));
    core::setup_logging();
    const int before = lines_of("Log/tsmain.log").size();
    core::Logger& upd = core::get_logger("update_client");
    upd.set_propagate(false);
    upd.set_level(core::Level::Info);
    upd.add_file_output("Log/update.log", false, "%Y-%m-%d %H:%M:%S");
    upd.info(QStringLiteral("检查更新"));
    QCOMPARE(lines_of("Log/tsmain.log").size(), before);
    const QStringList lines = lines_of("Log/update.log");
    QCOMPARE(lines.size(), 1);
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d - INFO - 检查更新$"))
                .match(lines[0]).hasMatch());
}

QTEST_APPLESS_MAIN(LoggingTest)
#include "test_logging.moc"
