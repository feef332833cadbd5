/*
 * Drives the whole update check through its entry functions and compares the result, the texts on
 * screen, the log records and the requests the server got. A test names its server through
 * environment variables and then calls an entry function, which returns only once the check has
 * ended. Whatever must be seen or clicked meanwhile is done by a step that watch() runs from a
 * timer while that call is under way. Steps copy what they see into locals, and the comparisons
 * follow after the call. Since no event loop runs between the calls, tests send the deferred
 * deletes by hand.
 */
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QtTest>

#include "support_server.h"
#include "support_update.h"
#include "update/checker_window.h"
#include "update/update_check.h"
#include "update/update_dialog.h"
#include "update/workers.h"

// Receives the URLs that QDesktopServices would otherwise hand to the system, so that a click on
// the web site button opens no browser and can be counted.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices finds this by the name "open" through the meta-object, so it must stay a
    // slot taking one QUrl; a rename would only show at run time.
    void open(const QUrl& url) { opened << url; }
};

// The whole start-up check through its entry functions, against a server on 127.0.0.1.
class CheckSequenceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void outcomes_data();
    void outcomes();
    void network_failure_stops_the_program();
    void server_failures_named_as_shown_data();
    void server_failures_named_as_shown();
    void forced_update_with_long_notes_holds_the_start_data();
    void forced_update_with_long_notes_holds_the_start();
    void long_reasons_read_to_the_address_data();
    void long_reasons_read_to_the_address();
    void statuses_in_order();
    void user_closes_during_probe();
    void user_closes_during_query();
    void close_during_closing_delay_keeps_result();
    void unconfigured_check_goes_on_at_once_data();
    void unconfigured_check_goes_on_at_once();
    void failing_callbacks();

private:
    // Shared by the whole run, because the URL handlers stay registered from initTestCase to
    // cleanupTestCase. Tests that count its URLs clear it first.
    UrlRecorder recorder_;
};

namespace {

// Finds the window among the top-level widgets, as the entry functions hand out no pointer to it.
// Hidden windows are passed over, so null means not yet shown, hidden or gone. The pointer is good
// for the current tick only: look it up again in the next one.
update::UpdateCheckerWindow* checker_window()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<update::UpdateCheckerWindow*>(w); c && c->isVisible())
            return c;
    return nullptr;
}

// Works like checker_window() for the dialog. Tests use it both to act on the dialog and, after
// the check, to show that none came up.
update::UpdateDialog* visible_dialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<update::UpdateDialog*>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// Calls `step` every few milliseconds while the check runs, until it answers true; bounded so
// that a check that never gets there cannot keep the timer alive.
void watch(QObject* owner, std::function<bool()> step)
{
    // The owner deletes the timer. Tests declare the owner after the locals their step captures by
    // reference, so it is destroyed first, also when a failed comparison returns early; otherwise
    // a tick could write to locals that no longer exist.
    auto* timer = new QTimer(owner);
    // Held through a pointer because a lambda that is not mutable cannot change an int it captured
    // by value.
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, ticks, step] {
        // A step that answers true ends the watch without being counted; otherwise it ends after
        // 20000 ticks, at 2 ms each no sooner than 40 seconds. The timer is inside its own signal
        // here, hence deleteLater and not delete.
        if (step() || ++*ticks > 20000)
            timer->deleteLater();
    });
    // The interval must stay short: statuses_in_order misses a status that comes and goes between
    // two ticks.
    timer->start(2);
}

// What one call did. An empty success or failure can mean either that the callback got no value or
// that it was not called; `calls`, which counts both callbacks together, tells the two apart.
struct Run {
    std::optional<QString> success, failure;
    int calls = 0;
    bool answer = false;
};

Run run_with_callback()
{
    Run run;
    run.answer = update::check_for_updates_with_callback(
        [&](const std::optional<QString>& r) { run.success = r; ++run.calls; },
        [&](const std::optional<QString>& r) { run.failure = r; ++run.calls; });
    // Deletes what the check left to deleteLater. Without this it would linger into the test's
    // next steps, as no event loop is running here to do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return run;
}

// `force` is raw JSON put inside latest_version, right after the changelog, so it has to bring its
// own leading comma: with , "force_update": true the object ends in "notes", "force_update":
// true}}. An empty `force` leaves the field out.
QByteArray update_reply(const QByteArray& force)
{
    return R"({"success": true, "has_update": true, "current_version": "v1",
               "latest_version": {"version": "v2", "changelog": "notes")" + force + "}}";
}

} // namespace

void CheckSequenceTest::initTestCase()
{
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder_, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder_, "open");
}

void CheckSequenceTest::cleanupTestCase()
{
    // The handlers hold for the whole process, so they are removed while recorder_ still exists.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

void CheckSequenceTest::outcomes_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("action"); // what the user does in the update dialog
    QTest::addColumn<QString>("result"); // "None" for no result
    // What the entry function returns: false in the rows that end in "exit". It also decides which
    // callback is expected to get the result.
    QTest::addColumn<bool>("answer");

    QTest::newRow("no update") << 200 << QByteArray(R"({"success": true, "has_update": false})")
                               << "" << "no_update" << true;
    // Without a force_update field the update counts as optional, so the program goes on.
    QTest::newRow("optional update confirmed") << 200 << update_reply("") << "confirm" << "continue" << true;
    QTest::newRow("optional update escaped")
        << 200 << update_reply(R"(, "force_update": false)") << "escape" << "continue" << true;
    QTest::newRow("forced update, web site")
        << 200 << update_reply(R"(, "force_update": true)") << "website" << "exit" << false;
    QTest::newRow("forced update escaped")
        << 200 << update_reply(R"(, "force_update": true)") << "escape" << "exit" << false;
    // The field is the text "false", not the JSON boolean, and the update still counts as forced.
    QTest::newRow("forced as text, window closed")
        << 200 << update_reply(R"(, "force_update": "false")") << "close" << "exit" << false;
    // The body announces an update, yet no dialog is expected: a bad status settles the outcome
    // whatever the body says.
    QTest::newRow("bad status") << 500 << update_reply("") << "" << "error" << true;
    QTest::newRow("bad JSON") << 200 << QByteArray("{oops") << "" << "error" << true;
    QTest::newRow("update without latest_version")
        << 200 << QByteArray(R"({"success": true, "has_update": true, "current_version": "v1"})")
        << "" << "None" << true;
}

void CheckSequenceTest::outcomes()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, action);
    QFETCH(QString, result);
    QFETCH(bool, answer);
    UpdateFixture fx;
    TestServer server;
    server.on("/", {CannedAnswer{}});
    server.on("/api/check-update", {json_answer(body, status, "Reason")});
    qputenv("TESMORAK_UPDATE_URL", server.url("/api/check-update").toUtf8());
    recorder_.opened.clear();

    // Starts as false, so the test also fails if the watcher never met a dialog.
    bool window_hidden_under_dialog = false;
    QObject owner;
    if (!action.isEmpty()) {
        watch(&owner, [&] {
            update::UpdateDialog* d = visible_dialog();
            if (!d)
                return false;
            // Looked at before the click, while the dialog is still open; afterwards the check may
            // already have moved on.
            window_hidden_under_dialog = checker_window() == nullptr;
            if (action == QLatin1String("confirm"))
                QTest::mouseClick(d->confirm_btn, Qt::LeftButton);
            else if (action == QLatin1String("website"))
                QTest::mouseClick(d->website_btn, Qt::LeftButton);
            else if (action == QLatin1String("close"))
                d->close();
            else
                QTest::keyClick(d, Qt::Key_Escape);
            return true;
        });
    }
    const Run run = run_with_callback();
    QCOMPARE(run.answer, answer);
    QCOMPARE(run.calls, 1);
    // A callback that was not called would read as "None" here too, which is why the count of
    // calls is compared first.
    const std::optional<QString> got = answer ? run.success : run.failure;
    QCOMPARE(got.value_or(QStringLiteral("None")), result);
    if (!action.isEmpty())
        QVERIFY(window_hidden_under_dialog);
    QCOMPARE(server.count("HEAD", "/"), 1);
    // The probe comes before the query, so the last request is the query, with the program's id
    // and version added to the configured address.
    QCOMPARE(server.requests.last().target,
             QByteArray("/api/check-update?app_id=10001&current_version=Tesmorak_v1.1.0202508"));
    QCOMPARE(recorder_.opened.size(), action == QLatin1String("website") ? 1 : 0);

    const QStringList info = fx.records_at("INFO");
    QCOMPARE(info, (QStringList{QStringLiteral("网络检查完成，结果: True"),
                                QStringLiteral("更新检查完成，结果: ") + result}));
    const QStringList errors = fx.records_at("ERROR");
    if (result == QLatin1String("error")) {
        // The first record holds the cause and the third repeats it as the text shown. mid(8) cuts
        // off the first record's prefix: six Chinese characters, a colon and a blank.
        QCOMPARE(errors.size(), 3);
        QVERIFY(errors[0].startsWith(QStringLiteral("检查更新异常: ")));
        QCOMPARE(errors[2], QStringLiteral("显示错误信息: ") + errors[0].mid(8));
    } else if (result == QLatin1String("None")) {
        // Nothing is shown, but the log says why.
        QCOMPARE(errors, QStringList{QStringLiteral("更新信息不完整，未显示更新对话框: 更新信息缺少字段: latest_version")});
    } else {
        QCOMPARE(errors, QStringList());
    }
}

void CheckSequenceTest::network_failure_stops_the_program()
{
    UpdateFixture fx;
    TestServer server;
    // The service would answer if asked, so the zero requests counted below show that the failed
    // probe alone kept the query from being made.
    server.on("/api/check-update", {json_answer("{}")});
    qputenv("TESMORAK_UPDATE_URL", server.url("/api/check-update").toUtf8());
    qputenv("TESMORAK_WEBSITE_URL",
            QStringLiteral("http://127.0.0.1:%1/").arg(closed_port()).toUtf8());

    QString status, style;
    // Values that the expected outcome cannot have, as with query_made below: if the watcher never
    // sees a result, the comparisons fail.
    int bar_max = -1, bar_value = -1;
    bool query_made = true;
    QObject owner;
    watch(&owner, [&] {
        update::UpdateCheckerWindow* w = checker_window();
        // The window stays up for a while after its result is set, and that is when its closing
        // texts can be read.
        if (!w || !w->update_result)
            return false;
        status = w->status_label->text();
        style = w->status_label->styleSheet();
        bar_max = w->progress_bar->maximum();
        bar_value = w->progress_bar->value();
        query_made = w->update_checker != nullptr;
        return true;
    });
    QVERIFY(!update::check_for_updates_simple());
    QCOMPARE(status, QStringLiteral("网络连接失败，无法检查更新，即将退出软件"));
    QCOMPARE(style, QStringLiteral("color: #E74C3C; margin: 10px; font-weight: bold;"));
    // A maximum of 1 with value 1 is a full bar. While the check runs the maximum is 0, which Qt
    // draws as a busy bar.
    QCOMPARE(bar_max, 1);
    QCOMPARE(bar_value, 1);
    QVERIFY(!query_made);
    QCOMPARE(server.requests.size(), 0);
    // A failed probe is an outcome, not an error: both records are at INFO, and the exact list
    // rules out any other record.
    QCOMPARE(fx.records(), (QStringList{QStringLiteral("INFO - 网络检查完成，结果: False"),
                                        QStringLiteral("INFO - 更新检查完成，结果: network_error")}));
}

void CheckSequenceTest::server_failures_named_as_shown_data()
{
    QTest::addColumn<QString>("server"); // what the update service does wrong
    // The status line after "检查更新失败: ", with the query's address for "{address}".
    QTest::addColumn<QString>("cause");
    // The server's port is not known until the test itself starts the server, so the rows carry a
    // placeholder that is replaced there.
    const QString address = QStringLiteral("{address}");
    QTest::newRow("trickles a valid reply")
        << "trickle" << QStringLiteral("请求超时: 1.0 秒内没有收到完整的回复: ") + address;
    QTest::newRow("redirects in a loop")
        << "loop" << QStringLiteral("重定向超过 10 次，服务器可能在循环重定向: ") + address;
    QTest::newRow("answers null") << "null" << QStringLiteral("回复是 JSON null，不是 JSON 对象");
    QTest::newRow("answers a JSON text") << "string" << QStringLiteral("回复是 JSON 字符串，不是 JSON 对象");
    QTest::newRow("markup in its reason phrase")
        << "markup"
        << QStringLiteral("503 Server Error: <b>Down</b> for <i>maintenance</i> &amp; more for url: ") + address;
    // Control characters appear as visible escapes: the single byte 1B becomes the four characters
    // \x1B, and the printable text around it stays as it is.
    QTest::newRow("control characters in its reason phrase")
        << "control" << QStringLiteral("500 Server Error: Oops\\x1B[2J\\x07 for url: ") + address;
    // Read as UTF-8 where it is: only the bytes that are no UTF-8 are escaped.
    QTest::newRow("UTF-8 reason phrase")
        << "utf8" << QStringLiteral("500 Server Error: 服务器内部错误 for url: ") + address;
    QTest::newRow("reason phrase with stray bytes")
        << "stray" << QStringLiteral("502 Server Error: 网关\\xFF\\xFE错误 for url: ") + address;
    // Shown raw, U+202E would turn the rest around, so that txt.exe would read as exe.txt.
    // Escaped, the text keeps the order in which it was sent.
    QTest::newRow("direction controls in its reason phrase")
        << "bidi" << QStringLiteral("500 Server Error: 错误\\u200F\\u202Etxt.exe for url: ") + address;
    // 212 bytes: shown whole, not cut as a log line would be.
    QTest::newRow("long reason phrase")
        << "long" << QStringLiteral("503 Server Error: ") + QStringLiteral("维护中").repeated(11) +
                         QString(113, QLatin1Char('x')) + QStringLiteral(" for url: ") + address;
    // Longer than any reason: its first part and its length, so that the address after it is
    // read too.
    QTest::newRow("reason phrase of 300 000 bytes")
        << "huge" << QStringLiteral("503 Server Error: ") + QString(300, QLatin1Char('x')) +
                         QStringLiteral("…(共 300000 字节) for url: ") + address;
    // The message names both the refused target, in quotes, and the query's own address after it.
    QTest::newRow("redirect to a local file")
        << "file" << QStringLiteral("已拒绝服务器的重定向: 只跟随到 http 或 https 地址，服务器却重定向到 "
                                    "\"file:///etc/passwd\": ") + address;
    QTest::newRow("redirect to a scheme with no handler")
        << "ftp" << QStringLiteral("已拒绝服务器的重定向: 只跟随到 http 或 https 地址，服务器却重定向到 "
                                   "\"ftp://127.0.0.1/update\": ") + address;
    // The server led to refused, not the one that sent the redirect.
    QTest::newRow("refused after a redirect to https")
        << "https" << QStringLiteral("服务器拒绝连接: {refusing}");
    // A version longer than any: a malformed reply, not a dialog that takes minutes to lay out.
    QTest::newRow("version of a million characters")
        << "version"
        << QStringLiteral("回复中的最新版本号长达 1000000 个字符，不是版本号 (最多 100 个字符)");
    // A megabyte that inflates to a gibibyte: refused as it inflates, at once and as too large.
    QTest::newRow("gzip to 1 GiB") << "gzip" << QStringLiteral("回复过大 (超过 %1 字节)").arg(update::kMaxReplyBytes);
}

void CheckSequenceTest::server_failures_named_as_shown()
{
    QFETCH(QString, server);
    QFETCH(QString, cause);
    UpdateFixture fx;
    TestServer service;
    service.on("/", {CannedAnswer{}});
    // Serves as the redirect's target and in the expected text, so it is worked out once: a second
    // closed_port() could give another port.
    const QString refusing = QStringLiteral("https://127.0.0.1:%1/api/check-update").arg(closed_port());
    cause.replace(QStringLiteral("{refusing}"), refusing);
    if (server == QLatin1String("trickle")) {
        // A valid reply, one byte a tenth of a second: without one deadline for the whole
        // query it would arrive whole after some seconds and read as "no update".
        CannedAnswer slow = json_answer(R"({"success": true, "has_update": false, "pad": "........"})");
        // The body has 57 bytes, so at this pace it takes about 5.7 seconds, well past the
        // deadline of one second set below, although no single wait is longer than a tenth of a
        // second.
        slow.trickle_ms = 100;
        service.on("/api/check-update", {slow});
    } else if (server == QLatin1String("loop")) {
        CannedAnswer there, back;
        there.status = back.status = 302;
        there.reason = back.reason = "Found";
        there.headers = {{"Location", "/api/elsewhere"}};
        back.headers = {{"Location", "/api/check-update"}};
        service.on("/api/check-update", {there});
        service.on("/api/elsewhere", {back});
    } else if (server == QLatin1String("null")) {
        service.on("/api/check-update", {json_answer("null")});
    } else if (server == QLatin1String("string")) {
        // The body is valid JSON, but a bare string. The expected message names its kind and
        // repeats nothing of its content.
        service.on("/api/check-update", {json_answer(R"("<b>no</b>")")});
    } else if (server == QLatin1String("control")) {
        service.on("/api/check-update", {json_answer("{}", 500, "Oops\x1b[2J\x07")});
    } else if (server == QLatin1String("utf8")) {
        service.on("/api/check-update", {json_answer("{}", 500, "服务器内部错误")});
    } else if (server == QLatin1String("stray")) {
        service.on("/api/check-update", {json_answer("{}", 502, "网关\xff\xfe错误")});
    } else if (server == QLatin1String("long")) {
        // 11 times 9 bytes plus 113 make 212 bytes, but only 11 times 3 plus 113, that is 146,
        // characters.
        const QByteArray reason = QByteArray("维护中").repeated(11) + QByteArray(113, 'x');
        QCOMPARE(reason.size(), 212);
        service.on("/api/check-update", {json_answer("{}", 503, reason)});
    } else if (server == QLatin1String("bidi")) {
        // E2 80 8F and E2 80 AE are U+200F and U+202E in UTF-8. The last escape ends at the t; a
        // letter from a to f in its place would be read as part of the number.
        service.on("/api/check-update", {json_answer("{}", 500, "错误\xe2\x80\x8f\xe2\x80\xaetxt.exe")});
    } else if (server == QLatin1String("huge")) {
        service.on("/api/check-update", {json_answer("{}", 503, QByteArray(300000, 'x'))});
    } else if (server == QLatin1String("file") || server == QLatin1String("ftp") ||
               server == QLatin1String("https")) {
        CannedAnswer moved;
        moved.status = 302;
        moved.reason = "Found";
        const QByteArray to = server == QLatin1String("file")  ? QByteArray("file:///etc/passwd")
                              : server == QLatin1String("ftp") ? QByteArray("ftp://127.0.0.1/update")
                                                               : refusing.toUtf8();
        moved.headers = {{"Location", to}};
        service.on("/api/check-update", {moved});
    } else if (server == QLatin1String("version")) {
        // The raw text stops just after the opening quote of the version. The digits follow, then
        // the closing quote and the two braces.
        service.on("/api/check-update",
                   {json_answer(R"({"success": true, "has_update": true, "current_version": "v1",
                                    "latest_version": {"changelog": "notes", "version": ")" +
                                QByteArray(1000000, '9') + "\"}}")});
    } else if (server == QLatin1String("gzip")) {
        CannedAnswer bomb = json_answer(packed_blanks(1LL << 30, Packing::Gzip));
        // Without this header the client would take the packed bytes for the JSON itself, and the
        // row would test a malformed reply instead of an oversized one.
        bomb.headers << qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip"));
        service.on("/api/check-update", {bomb});
    } else {
        // The "markup" row ends up here, and so would a row whose name has no branch above.
        service.on("/api/check-update",
                   {json_answer("{}", 503, "<b>Down</b> for <i>maintenance</i> &amp; more")});
    }
    qputenv("TESMORAK_UPDATE_URL", service.url("/api/check-update").toUtf8());
    // The deadline is what the trickling server meets; the others answer at once, however long
    // a busy machine takes to read a long answer.
    if (server == QLatin1String("trickle"))
        update::set_query_timeout_ms(1000);

    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    QObject owner;
    watch(&owner, [&] {
        update::UpdateCheckerWindow* w = checker_window();
        // An update_result that is still unset is unequal to any text, so this also waits until
        // there is a result.
        if (!w || w->update_result != QStringLiteral("error"))
            return false;
        shown = w->status_label->text();
        format = w->status_label->textFormat();
        return true;
    });
    const std::optional<QString> result = update::check_for_updates();
    // Put back before the first comparison, because a failed QCOMPARE returns at once and would
    // leave the short deadline to the tests that follow.
    update::set_query_timeout_ms(30000);
    QCOMPARE(result, std::optional<QString>(QStringLiteral("error")));
    const QString address =
        service.url("/api/check-update?app_id=10001&current_version=Tesmorak_v1.1.0202508");
    cause.replace(QStringLiteral("{address}"), address);
    QCOMPARE(shown, QStringLiteral("检查更新失败: ") + cause);
    // Server words are shown as they came, never as markup.
    QCOMPARE(format, Qt::PlainText);
    const QStringList errors = fx.records_at("ERROR");
    if (cause.size() <= update::kMaxLoggedChars) {
        QCOMPARE(errors.value(0), QStringLiteral("检查更新异常: ") + cause);
    } else {
        // Each record holds the start of the text and its length, not the whole.
        QCOMPARE(errors.size(), 3);
        for (const QString& record : errors) {
            // The 200 characters leave room for the record's prefix and the note of the length.
            QVERIFY(record.size() < update::kMaxLoggedChars + 200);
            QVERIFY(record.contains(cause.left(update::kMaxLoggedChars)));
            QVERIFY(record.contains(QStringLiteral("…(共 %1 个字符)").arg(cause.size())));
        }
    }
    // The redirects alternate between the two addresses. Of the ten that are followed, the 1st,
    // 3rd, 5th, 7th and 9th lead here, which makes five.
    if (server == QLatin1String("loop"))
        QVERIFY(service.count("GET", "/api/elsewhere") >= 5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void CheckSequenceTest::forced_update_with_long_notes_holds_the_start_data()
{
    QTest::addColumn<bool>("gzip");
    QTest::newRow("700 000 Chinese characters") << false;
    QTest::newRow("the same in gzip") << true;
}

void CheckSequenceTest::forced_update_with_long_notes_holds_the_start()
{
    // Notes of the most characters a reply carries: the dialog shows them whole, and the program
    // does not start, however the dialog ends.
    QFETCH(bool, gzip);
    UpdateFixture fx;
    TestServer server;
    server.on("/", {CannedAnswer{}});
    const QString notes = longest_notes(false);
    CannedAnswer answer = json_answer(forced_reply(notes.toUtf8()));
    if (gzip) {
        // Only the transfer changes: the same JSON is packed, so both rows expect the same text in
        // the dialog.
        answer.body = packed(answer.body, Packing::Gzip);
        answer.headers << qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip"));
    }
    server.on("/api/check-update", {answer});
    qputenv("TESMORAK_UPDATE_URL", server.url("/api/check-update").toUtf8());
    QString shown;
    bool website_only = false;
    QObject owner;
    watch(&owner, [&] {
        update::UpdateDialog* d = visible_dialog();
        if (!d)
            return false;
        shown = d->changelog_label->text();
        // A forced update offers the web site only. Confirming would mean going on with the old
        // version, so that button must not show.
        website_only = d->website_btn->isVisible() && !d->confirm_btn->isVisible();
        d->close();
        return true;
    });
    QVERIFY(!update::check_for_updates_simple());
    // The label's prefix is 6 characters long: four Chinese ones, a colon and a blank.
    QCOMPARE(shown.size(), notes.size() + 6);
    QVERIFY(shown == QStringLiteral("更新说明: ") + notes);
    QVERIFY(website_only);
    QCOMPARE(fx.records_at("INFO").value(1), QStringLiteral("更新检查完成，结果: exit"));
    QCOMPARE(fx.records_at("ERROR"), QStringList());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void CheckSequenceTest::long_reasons_read_to_the_address_data()
{
    QTest::addColumn<QByteArray>("reason");
    QTest::addColumn<QString>("shown"); // the reason as the status line gives it
    // Exactly at the limit: the reason appears whole, with no note of its length.
    QTest::newRow("a reason of the most characters")
        << QByteArray(update::kMaxReasonChars, 'R') << QString(update::kMaxReasonChars, QLatin1Char('R'));
    // Thousands of lines at the window's width, laid out whole: the address would be far out of
    // view, and the layout alone would outlast the two seconds.
    QTest::newRow("300 000 letters without a blank")
        << QByteArray(300000, 'R')
        << QString(update::kMaxReasonChars, QLatin1Char('R')) + QStringLiteral("…(共 300000 字节)");
    // The cut counts characters and the note counts bytes: 33333 times 9 bytes are 299997, while
    // three characters a word fill the limit with kMaxReasonChars / 3 words.
    QTest::newRow("300 000 bytes of Chinese")
        << QByteArray("维护中").repeated(33333)
        << QStringLiteral("维护中").repeated(update::kMaxReasonChars / 3) + QStringLiteral("…(共 299997 字节)");
}

void CheckSequenceTest::long_reasons_read_to_the_address()
{
    // The window shows its error for two seconds: in that time the whole line, the address of the
    // server at its end included, is in view, wrapped to the window's width.
    QFETCH(QByteArray, reason);
    QFETCH(QString, shown);
    UpdateFixture fx;
    TestServer service;
    service.on("/", {CannedAnswer{}});
    service.on("/api/check-update", {json_answer("{}", 503, reason)});
    qputenv("TESMORAK_UPDATE_URL", service.url("/api/check-update").toUtf8());
    const QString address = service.url("/api/check-update?app_id=10001&current_version=Tesmorak_v1.1.0202508");
    const QString status = QStringLiteral("检查更新失败: 503 Server Error: ") + shown + QStringLiteral(" for url: ") + address;

    QString text;
    bool in_view = false;
    int lines = 0;
    QObject owner;
    watch(&owner, [&] {
        update::UpdateCheckerWindow* w = checker_window();
        if (!w || w->update_result != QStringLiteral("error"))
            return false;
        text = w->status_label->text();
        // The height the wrapped text needs at the label's present width. Comparing it with the
        // viewport tells whether the line can be read without scrolling.
        const int needed = w->status_label->heightForWidth(w->status_label->width());
        lines = needed / w->status_label->fontMetrics().lineSpacing();
        in_view = w->status_scroll->viewport()->height() >= needed && w->width() == 300 &&
                  w->screen()->availableGeometry().contains(w->frameGeometry());
        // The watch goes on until the text is in view, as the window may take some ticks to grow.
        // If that does not happen, the values of the last look remain for the message below.
        return in_view;
    });
    QCOMPARE(update::check_for_updates(), std::optional<QString>(QStringLiteral("error")));
    QCOMPARE(text, status);
    QVERIFY2(in_view, qPrintable(QString("%1 lines").arg(lines)));
    // Shows that the text really wrapped; a line that fits without wrapping would prove little
    // about the window's growth.
    QVERIFY(lines > 3);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void CheckSequenceTest::statuses_in_order()
{
    UpdateFixture fx;
    TestServer server;
    server.on("/", {CannedAnswer{}});
    CannedAnswer held;
    // The server keeps the query waiting until release_held, so the status shown during the query
    // lasts long enough to be seen.
    held.hold = true;
    server.on("/api/check-update", {held});
    qputenv("TESMORAK_UPDATE_URL", server.url("/api/check-update").toUtf8());

    QStringList statuses;
    QList<int> bar_max;
    QObject owner;
    watch(&owner, [&] {
        update::UpdateCheckerWindow* w = checker_window();
        if (!w)
            return false;
        const QString s = w->status_label->text();
        // Recorded only when the text changes, and the bar's maximum along with it, so the two
        // lists stay in step.
        if (statuses.isEmpty() || statuses.last() != s) {
            statuses << s;
            bar_max << w->progress_bar->maximum();
        }
        // Released only when the status has been seen and the request has arrived. The reply has
        // no has_update field, which is expected to count as no update.
        if (s == QStringLiteral("正在检查更新...") && server.count("GET", "/api/check-update") == 1)
            server.release_held(json_answer(R"({"success": true})"));
        // Tested after the text has been recorded, so the closing status is still noted in the
        // last tick.
        return w->update_result.has_value();
    });
    QCOMPARE(update::check_for_updates(), std::optional<QString>(QStringLiteral("no_update")));
    QCOMPARE(statuses, (QStringList{QStringLiteral("正在检查网络连接..."),
                                    QStringLiteral("网络连接正常，正在检查更新..."),
                                    QStringLiteral("正在检查更新..."),
                                    QStringLiteral("已是最新版本，正在进入软件")}));
    QCOMPARE(bar_max, (QList<int>{0, 0, 0, 1}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void CheckSequenceTest::user_closes_during_probe()
{
    UpdateFixture fx;
    TestServer server;
    CannedAnswer held;
    held.hold = true;
    server.on("/", {held, CannedAnswer{}});
    // Were the check to go on after the close, this reply would bring up a dialog; that gives the
    // checks for no query and no dialog their force.
    server.on("/api/check-update", {json_answer(update_reply(R"(, "force_update": true)"))});
    qputenv("TESMORAK_UPDATE_URL", server.url("/api/check-update").toUtf8());

    // Follows the probe without owning it and turns null when the probe is deleted, which is how
    // the test sees that it cleans up after itself.
    QPointer<update::NetworkChecker> probe;
    QObject owner;
    watch(&owner, [&] {
        update::UpdateCheckerWindow* w = checker_window();
        // Waits until the request has reached the server, so that the window closes while the
        // probe is truly under way.
        if (!w || server.count("HEAD", "/") == 0)
            return false;
        probe = w->network_checker;
        w->close();
        return true;
    });
    const Run run = run_with_callback();
    // Closing the window is no failure: the success callback gets no value and the program may
    // start.
    QVERIFY(run.answer);
    QCOMPARE(run.success, std::optional<QString>());
    QCOMPARE(run.calls, 1);
    QVERIFY(probe);
    // The window is gone; the probe finishes later, reaches nobody and deletes itself.
    server.release_held({}, true);
    QTRY_VERIFY_WITH_TIMEOUT(probe.isNull(), 20000);
    // Gives a query wrongly started by the late probe time to reach the server before the requests
    // are counted.
    QTest::qWait(200);
    QCOMPARE(server.count("GET", "/api/check-update"), 0);
    QVERIFY(!visible_dialog());
    // The reverse of the usual order: the check has ended before the probe reports.
    QCOMPARE(fx.records_at("INFO"), (QStringList{QStringLiteral("更新检查完成，结果: None"),
                                                 QStringLiteral("网络检查完成，结果: True")}));
}

void CheckSequenceTest::user_closes_during_query()
{
    UpdateFixture fx;
    TestServer server;
    server.on("/", {CannedAnswer{}});
    CannedAnswer held;
    held.hold = true;
    server.on("/api/check-update", {held});
    qputenv("TESMORAK_UPDATE_URL", server.url("/api/check-update").toUtf8());

    QPointer<update::UpdateChecker> query;
    QObject owner;
    watch(&owner, [&] {
        update::UpdateCheckerWindow* w = checker_window();
        if (!w || server.count("GET", "/api/check-update") == 0)
            return false;
        query = w->update_checker;
        w->close();
        return true;
    });
    QCOMPARE(update::check_for_updates(), std::optional<QString>());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(query);
    // The answer is still held, so the query outlives the window, and the entry function returned
    // without waiting for it.
    QVERIFY(query->isRunning());
    server.release_held(json_answer(update_reply(R"(, "force_update": true)")));
    QTRY_VERIFY_WITH_TIMEOUT(query.isNull(), 20000);
    QVERIFY(!visible_dialog());
}

void CheckSequenceTest::close_during_closing_delay_keeps_result()
{
    UpdateFixture fx;
    TestServer server;
    server.on("/", {CannedAnswer{}});
    server.on("/api/check-update", {json_answer("", 404, "Not Found")});
    qputenv("TESMORAK_UPDATE_URL", server.url("/api/check-update").toUtf8());
    QObject owner;
    watch(&owner, [&] {
        update::UpdateCheckerWindow* w = checker_window();
        // A result in a window still on screen means the closing delay. Closing it now must keep
        // "error", whereas closing before there is a result, as in the two tests above, gives
        // none.
        if (!w || !w->update_result)
            return false;
        w->close();
        return true;
    });
    QCOMPARE(update::check_for_updates(), std::optional<QString>(QStringLiteral("error")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void CheckSequenceTest::unconfigured_check_goes_on_at_once_data()
{
    QTest::addColumn<QString>("service");
    QTest::newRow("nothing configured") << QString();
    QTest::newRow("not a web address") << QStringLiteral("file:///tmp/api/check-update");
}

void CheckSequenceTest::unconfigured_check_goes_on_at_once()
{
    QFETCH(QString, service);
    UpdateFixture fx;
    TestServer server;
    qputenv("TESMORAK_UPDATE_URL", service.toUtf8());
    // A live server, so that a probe made despite the missing service would be counted below.
    qputenv("TESMORAK_WEBSITE_URL", server.url("/").toUtf8());
    bool window_seen = false;
    QObject owner;
    watch(&owner, [&] {
        window_seen = window_seen || checker_window();
        // Does not end the watch, so that a window appearing at any moment up to the end of the
        // wait is noticed.
        return false;
    });
    QVERIFY(update::check_for_updates_simple());
    // The timer ticks only in an event loop, and the check may return without running one. This
    // wait gives the watcher its ticks and a late window or request the time to show up.
    QTest::qWait(100);
    QVERIFY(!window_seen);
    QCOMPARE(server.requests.size(), 0);
    QCOMPARE(fx.records(), QStringList());
}

void CheckSequenceTest::failing_callbacks()
{
    UpdateFixture fx;
    TestServer server;
    server.on("/", {CannedAnswer{}});
    server.on("/api/check-update", {json_answer(R"({"success": true, "has_update": false})")});
    qputenv("TESMORAK_UPDATE_URL", server.url("/api/check-update").toUtf8());

    // A success callback that fails is called once more, with "error"; a second failure
    // reaches the caller.
    QStringList calls;
    auto failing = [&](const std::optional<QString>& r) {
        // Noted before the throw, so that both calls are on record.
        calls << r.value_or(QStringLiteral("None"));
        throw std::runtime_error("callback broke");
    };
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, update::check_for_updates_with_callback(failing));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(calls, (QStringList{QStringLiteral("no_update"), QStringLiteral("error")}));
    // One record only: the second failure goes to the caller and is not logged.
    QCOMPARE(fx.records_at("ERROR"), QStringList{QStringLiteral("更新检查过程出错: callback broke")});

    // No callbacks: it only answers.
    QVERIFY(update::check_for_updates_with_callback());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The widgets need the QApplication made here. The include below it is required because the
// Q_OBJECT classes are defined in a .cpp file.
QTEST_MAIN(CheckSequenceTest)
#include "test_check_sequence.moc"
