/*
 * Checks the update module's parts that need no window of their own: where its addresses and app
 * id come from, how it reads JSON values as yes or no and as text, where a window is centred, and
 * how its log is written. The tests work on relative paths such as Log/update.log and start with
 * an UpdateFixture wherever they touch settings or files. The log is state shared by the whole
 * process, so a test that breaks its folder sets it up again before it ends. Qt Test runs the
 * slots in the order of their declaration, and the first one depends on that.
 */
#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QtTest>

#include "core/logging.h"
#include "support_update.h"
#include "update/update_check.h"
#include "update/update_dialog.h"
#include "update/window_setup.h"

// The module's settings, its value rules and its own log.
class UpdateModuleTest : public QObject {
    Q_OBJECT
private slots:
    // First, while nothing in the process has used the update log yet.
    void unloadable_module_lets_the_program_go_on();
    void settings_data();
    void settings();
    void counts_as_set_data();
    void counts_as_set();
    void plain_text_data();
    void plain_text();
    void centred_position_data();
    void centred_position();
    void log_set_up_creates_empty_file();
    void log_appends_and_keeps_layout();
    void second_set_up_writes_each_record_once();
    void log_is_not_passed_on();
    void log_folder_that_is_a_file_fails();
};

// Puts a plain file where the log folder belongs, so the module's log cannot be set up, and
// expects the check to answer true, which lets the program start. It has to run before another
// test has set the log up with success.
void UpdateModuleTest::unloadable_module_lets_the_program_go_on()
{
    UpdateFixture fx;
    QVERIFY(QDir(QStringLiteral("Log")).removeRecursively());
    {
        // The inner block closes the file before the check runs, so what the check meets is a
        // finished file named Log.
        QFile f(QStringLiteral("Log"));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // Were the module loaded, this address would make the check fail and stop the program.
    qputenv("TESMORAK_UPDATE_URL", "http://127.0.0.1:1/api/check-update");
    QVERIFY(update::check_for_updates_simple());
    // Going on has to be silent: not even a hidden top-level window may have been made.
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
    // The obstacle goes first, since the folder cannot be created while a file holds its name. The
    // set-up after it gives the tests that follow a working log.
    QVERIFY(QFile::remove(QStringLiteral("Log")));
    update::setup_logging();
}

// Three values, each with an environment variable and a stored setting, and then the three
// results. A usable environment value wins over the setting; a web site that is not given is
// derived from the service address.
void UpdateModuleTest::settings_data()
{
    QTest::addColumn<QString>("env_service");
    QTest::addColumn<QString>("set_service");
    QTest::addColumn<QString>("env_site");
    QTest::addColumn<QString>("set_site");
    QTest::addColumn<QString>("env_app");
    QTest::addColumn<QString>("set_app");
    QTest::addColumn<QString>("check_url");
    QTest::addColumn<QString>("website");
    QTest::addColumn<QString>("app_id");

    const QString svc = QStringLiteral("https://u.example/api/check-update");
    QTest::newRow("fresh install") << "" << "" << "" << "" << "" << "" << "" << "" << "10001";
    QTest::newRow("settings") << "" << svc << "" << "" << "" << "54321" << svc
                              << "https://u.example/" << "54321";
    // The web site follows the service that won, the one from the environment, and not the stored
    // one.
    QTest::newRow("environment first")
        << "http://127.0.0.1:9/api/check-update" << svc << "" << "" << "12345" << "54321"
        << "http://127.0.0.1:9/api/check-update" << "http://127.0.0.1:9/" << "12345";
    // Two blanks are not a value, so the stored setting is used.
    QTest::newRow("blank environment ignored") << "  " << svc << "" << "" << "" << ""
                                               << svc << "https://u.example/" << "10001";
    // A web site given on its own is taken as it stands, with its path; only a derived one is cut
    // down to the host.
    QTest::newRow("own web site") << "" << svc << "" << "https://www.example.com/products" << ""
                                  << "" << svc << "https://www.example.com/products" << "10001";
    // A file address is not one for the browser, so the derived web site takes its place.
    QTest::newRow("web site of another kind ignored")
        << "" << svc << "file:///etc/passwd" << "" << "" << "" << svc << "https://u.example/"
        << "10001";
    // The derived web site keeps the port 8443 but drops the user name, the password, the path and
    // the query. The service address itself keeps them, as the request needs it whole.
    QTest::newRow("service port and credentials") << "" << "https://me:pw@u.example:8443/a/b?x=1"
        << "" << "" << "" << "" << "https://me:pw@u.example:8443/a/b?x=1"
        << "https://u.example:8443/" << "10001";
    // An unusable service leaves a web site of its own untouched, as the two are judged apart.
    QTest::newRow("service not on the web") << "" << "ftp://u.example/api/check-update" << ""
                                            << "https://www.example.com/" << "" << "" << ""
                                            << "https://www.example.com/" << "10001";
    QTest::newRow("relative service") << "" << "api/check-update" << "" << "" << "" << "" << ""
                                      << "" << "10001";
}

void UpdateModuleTest::settings()
{
    UpdateFixture fx;
    QFETCH(QString, env_service);
    QFETCH(QString, set_service);
    QFETCH(QString, env_site);
    QFETCH(QString, set_site);
    QFETCH(QString, env_app);
    QFETCH(QString, set_app);
    QSettings s(QStringLiteral("Tesmorak"), QStringLiteral("Tesmorak"));
    s.setValue("update/service_url", set_service);
    s.setValue("update/website_url", set_site);
    s.setValue("update/app_id", set_app);
    // Writes the settings out before the module reads them through its own access.
    s.sync();
    qputenv("TESMORAK_UPDATE_URL", env_service.toUtf8());
    qputenv("TESMORAK_WEBSITE_URL", env_site.toUtf8());
    qputenv("TESMORAK_UPDATE_APP_ID", env_app.toUtf8());

    // QTEST compares with the named column of the current row, so the expected values need no
    // QFETCH.
    QTEST(update::UPDATE_CHECK_URL().toString(), "check_url");
    QTEST(update::WEBSITE_URL().toString(), "website");
    QTEST(update::APP_ID(), "app_id");
}

// The rule is that of a truth value: absent, null, false, zero and empty texts, arrays and objects
// count as not set. What a container holds does not matter, so [0] is set, and so is the text
// "false".
void UpdateModuleTest::counts_as_set_data()
{
    QTest::addColumn<QByteArray>("json"); // the member "v", or nothing for an absent one
    QTest::addColumn<bool>("set");
    QTest::newRow("absent") << QByteArray() << false;
    QTest::newRow("null") << QByteArray("null") << false;
    QTest::newRow("false") << QByteArray("false") << false;
    QTest::newRow("true") << QByteArray("true") << true;
    QTest::newRow("zero") << QByteArray("0") << false;
    QTest::newRow("zero point zero") << QByteArray("0.0") << false;
    QTest::newRow("negative") << QByteArray("-2") << true;
    // Not rounded to zero: a double holds 1e-300, and the smallest difference from zero counts.
    QTest::newRow("small fraction") << QByteArray("1e-300") << true;
    QTest::newRow("empty text") << QByteArray("\"\"") << false;
    QTest::newRow("text false") << QByteArray("\"false\"") << true;
    QTest::newRow("empty array") << QByteArray("[]") << false;
    QTest::newRow("array") << QByteArray("[0]") << true;
    QTest::newRow("empty object") << QByteArray("{}") << false;
    QTest::newRow("object") << QByteArray("{\"a\":null}") << true;
}

void UpdateModuleTest::counts_as_set()
{
    QFETCH(QByteArray, json);
    // isNull() tells the absent member from the JSON null. QByteArray() gives {} and so an
    // undefined value, while QByteArray("null") gives {"v":null}.
    const QByteArray text = json.isNull() ? "{}" : "{\"v\":" + json + "}";
    const QJsonObject o = QJsonDocument::fromJson(text).object();
    QTEST(update::counts_as_set(o.value(QStringLiteral("v"))), "set");
}

// Texts come back without quotes and with their markup untouched. A JSON number is a double, yet 2
// must read "2" and not "2.0"; true and null read "True" and "None", and an array is written as
// compact JSON.
void UpdateModuleTest::plain_text_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("text");
    QTest::newRow("text") << QByteArray("\"v1.2 <b>x</b>\"") << "v1.2 <b>x</b>";
    QTest::newRow("whole number") << QByteArray("2") << "2";
    QTest::newRow("fraction") << QByteArray("1.5") << "1.5";
    QTest::newRow("true") << QByteArray("true") << "True";
    QTest::newRow("null") << QByteArray("null") << "None";
    QTest::newRow("array") << QByteArray("[\"a\",1]") << "[\"a\",1]";
}

void UpdateModuleTest::plain_text()
{
    QFETCH(QByteArray, json);
    const QJsonObject o = QJsonDocument::fromJson("{\"v\":" + json + "}").object();
    QTEST(update::plain_text(o.value(QStringLiteral("v"))), "text");
}

void UpdateModuleTest::centred_position_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QPoint>("pos");
    // Half the free room on each side: (1920 - 300) / 2 = 810 and (1080 - 200) / 2 = 440.
    QTest::newRow("checker on full HD") << QSize(1920, 1080) << QSize(300, 200) << QPoint(810, 440);
    QTest::newRow("dialog on full HD") << QSize(1920, 1080) << QSize(500, 350) << QPoint(710, 365);
    QTest::newRow("checker on 1366") << QSize(1366, 768) << QSize(300, 200) << QPoint(533, 284);
    QTest::newRow("dialog on 1366") << QSize(1366, 768) << QSize(500, 350) << QPoint(433, 209);
    // Fixes the rounding and the lack of a lower bound. Halving each size first gives 399 - 250 =
    // 149 and 149 - 175 = -26, while (299 - 350) / 2 would cut off towards zero and give -25. The
    // window may start above the screen.
    QTest::newRow("dialog on a small screen")
        << QSize(799, 299) << QSize(500, 350) << QPoint(149, -26);
}

void UpdateModuleTest::centred_position()
{
    QFETCH(QSize, screen);
    QFETCH(QSize, window);
    QTEST(update::centred_position(screen, window), "pos");
}

// The fixture alone has to leave the folder and an empty file behind; nothing is logged here.
void UpdateModuleTest::log_set_up_creates_empty_file()
{
    UpdateFixture fx;
    QVERIFY(QFileInfo(QStringLiteral("Log")).isDir());
    QFileInfo file(QStringLiteral("Log/update.log"));
    QVERIFY(file.exists());
    QCOMPARE(file.size(), 0);
}

void UpdateModuleTest::log_appends_and_keeps_layout()
{
    UpdateFixture fx;
    {
        // Replaces the file's content while the module is already set up, so the next set-up finds
        // a file with a line in it and must append to it.
        QFile f(QStringLiteral("Log/update.log"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old line\n");
    }
    update::setup_logging();
    update::logger().info(QStringLiteral("更新检查完成，结果: None"));
    update::logger().error(QStringLiteral("异常详情: first\nsecond"));
    // Below the log's level, so it must not appear among the lines counted below.
    update::logger().debug(QStringLiteral("dropped"));
    update::logger().warning(QStringLiteral("kept"));

    QFile f(QStringLiteral("Log/update.log"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    // Six pieces: the old line, the INFO line, the two lines of the ERROR record, the WARNING line
    // and the empty piece behind the last line break.
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines[0], QStringLiteral("old line"));
    const QRegularExpression head(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d - INFO - 更新检查完成，结果: None$"));
    QVERIFY2(head.match(lines[1]).hasMatch(), qPrintable(lines[1]));
    QVERIFY(lines[2].endsWith(QStringLiteral(" - ERROR - 异常详情: first")));
    // A message of two lines gets its time and level only once, so its second line stands bare.
    QCOMPARE(lines[3], QStringLiteral("second"));
    QVERIFY(lines[4].endsWith(QStringLiteral(" - WARNING - kept")));
    QCOMPARE(lines[5], QString());
}

void UpdateModuleTest::second_set_up_writes_each_record_once()
{
    UpdateFixture fx;
    update::setup_logging();
    // The fixture has set the log up already, so outputs that were added instead of replaced would
    // number more than two here and write the record twice.
    QCOMPARE(update::logger().output_count(), 2);
    update::logger().info(QStringLiteral("once"));
    QCOMPARE(fx.records(), QStringList{QStringLiteral("INFO - once")});
}

void UpdateModuleTest::log_is_not_passed_on()
{
    UpdateFixture fx;
    core::Logger& root = core::root_logger();
    // At Info the root logger would take an error record, so an empty tsmain.log shows that the
    // record never reached it and was not just filtered out.
    root.set_level(core::Level::Info);
    root.add_file_output(QStringLiteral("Log/tsmain.log"));
    update::logger().error(QStringLiteral("only here"));
    // The root logger is shared by the process too, so its file output is taken off again before
    // the checks, which may leave the test early.
    root.remove_outputs();
    QCOMPARE(QFileInfo(QStringLiteral("Log/tsmain.log")).size(), 0);
    QCOMPARE(fx.records(), QStringList{QStringLiteral("ERROR - only here")});
}

// The same obstacle as in the first test, but with the set-up called directly, so that its
// exception comes through to the caller.
void UpdateModuleTest::log_folder_that_is_a_file_fails()
{
    UpdateFixture fx;
    QVERIFY(QDir(QStringLiteral("Log")).removeRecursively());
    {
        QFile f(QStringLiteral("Log"));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, update::setup_logging());
    // Later tests get a working log again.
    QVERIFY(QFile::remove(QStringLiteral("Log")));
    update::setup_logging();
}

QTEST_MAIN(UpdateModuleTest)
#include "test_update_module.moc"
