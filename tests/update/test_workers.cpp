/*
 * Drives the network probe and the two background workers against a small HTTP server that answers
 * on the test's own thread. The server is told its answers, a worker or the probe is run, and the
 * test then compares the result with the requests the server counted and, in most worker tests,
 * with the log records held by the fixture. Because the server needs this thread's events, a test
 * has to keep processing them while a request is open; blocking would starve the worker of its
 * answer. Query tests go through one helper that turns the worker's signals into a plain value.
 */
#include <QElapsedTimer>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include "support_server.h"
#include "support_update.h"
#include "update/update_check.h"
#include "update/update_dialog.h"
#include "update/workers.h"

// Test table columns are stored by meta type, so the list of statuses used by
// network_checker_attempts_data has to be a registered one.
Q_DECLARE_METATYPE(QList<int>)

// The network probe and the update query, each against a server on 127.0.0.1.
class WorkersTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs these slots in the order declared. A slot whose name ends in _data is no test
    // itself: it fills the table, and the slot of the same name without the ending then runs once
    // per row.
    void probe_status_data();
    void probe_status();
    void probe_follows_no_redirect();
    void probe_of_a_closed_port();
    void probe_gives_up_on_a_silent_site();
    void network_checker_attempts_data();
    void network_checker_attempts();
    void network_checker_errors_data();
    void network_checker_errors();
    void query_outcome_data();
    void query_outcome();
    void query_sends_its_parameters_data();
    void query_sends_its_parameters();
    void query_follows_redirects();
    void versions_bounded_data();
    void versions_bounded();
    void long_and_compressed_replies_data();
    void long_and_compressed_replies();
    void reply_shapes_named_data();
    void reply_shapes_named();
    void query_failure_records_data();
    void query_failure_records();
    void query_of_a_closed_port();
    void stopped_query_reports_nothing();

private:
    // What one run of an UpdateChecker reported. reply is filled for "found" and error for
    // "error"; otherwise they stay empty. kind may also be "timeout" when nothing was reported in
    // time.
    struct Outcome {
        QString kind; // "found", "none" or "error"
        QJsonObject reply;
        QString error;
    };
    static Outcome run_query(update::UpdateChecker& checker);
};

// Reachable means exactly status 200. The 204 row pins this down: a success status without content
// still counts as unreachable.
void WorkersTest::probe_status_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("reachable");
    QTest::newRow("200") << 200 << true;
    QTest::newRow("204") << 204 << false;
    QTest::newRow("404") << 404 << false;
    QTest::newRow("503") << 503 << false;
}

void WorkersTest::probe_status()
{
    QFETCH(int, status);
    TestServer server;
    CannedAnswer a;
    a.status = status;
    a.reason = "Whatever";
    server.on("/", {a});
    // The probe asks the site's root, whatever path the address names.
    QTEST(update::check_network(QUrl(server.url("/products?x=1"))), "reachable");
    // A single probe sends a single request even when it fails; the repeated attempts belong to
    // NetworkChecker. HEAD spares the transfer of the page.
    QCOMPARE(server.requests.size(), 1);
    QCOMPARE(server.requests[0].method, QByteArray("HEAD"));
    QCOMPARE(server.requests[0].target, QByteArray("/"));
}

void WorkersTest::probe_follows_no_redirect()
{
    TestServer server;
    // The counts below run over the whole loop: four statuses give four HEADs for the root. The
    // target of the redirect has an answer as well, so a probe that followed would show up as a
    // HEAD for /home.
    for (int status : {301, 302, 307, 308}) {
        CannedAnswer moved;
        moved.status = status;
        moved.reason = "Moved";
        moved.headers = {{"Location", server.url("/home").toLatin1()}};
        server.on("/", {moved});
        server.on("/home", {CannedAnswer{}});
        QVERIFY(!update::check_network(QUrl(server.url("/"))));
    }
    QCOMPARE(server.count("HEAD", "/"), 4);
    QCOMPARE(server.count("HEAD", "/home"), 0);
}

void WorkersTest::probe_of_a_closed_port()
{
    QVERIFY(!update::check_network(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closed_port()))));
    // An address that is not HTTP has to come back as unreachable too, without an exception
    // reaching the caller.
    QVERIFY(!update::check_network(QUrl(QStringLiteral("ftp://127.0.0.1/"))));
}

void WorkersTest::probe_gives_up_on_a_silent_site()
{
    TestServer server;
    CannedAnswer held;
    held.hold = true;
    server.on("/", {held});
    // The request's own time-out ends the wait; the server never answers.
    QVERIFY(!update::check_network(QUrl(server.url("/"))));
    QCOMPARE(server.count("HEAD", "/"), 1);
}

// The checker stops at the first good probe and gives up after three. In the last row the statuses
// are 503, 503, 503, 200: the verdict is false after three requests, and the 200 is never asked
// for.
void WorkersTest::network_checker_attempts_data()
{
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<bool>("verdict");
    QTest::addColumn<int>("attempts");
    QTest::newRow("at once") << QList<int>{200} << true << 1;
    QTest::newRow("second attempt") << QList<int>{503, 200} << true << 2;
    QTest::newRow("third attempt") << QList<int>{503, 404, 200} << true << 3;
    QTest::newRow("always a redirect") << QList<int>{301} << false << 3;
    QTest::newRow("200 too late") << QList<int>{503, 503, 503, 200} << false << 3;
}

void WorkersTest::network_checker_attempts()
{
    QFETCH(QList<int>, statuses);
    UpdateFixture fx;
    TestServer server;
    QList<CannedAnswer> answers;
    for (int s : statuses) {
        CannedAnswer a;
        a.status = s;
        // The header is there for the 301 row, which needs a target; with the other statuses it
        // has no bearing on the verdict.
        a.headers = {{"Location", "/elsewhere"}};
        answers << a;
    }
    server.on("/", answers);
    // The checker takes no address in its constructor, so the environment has to point at the test
    // server before the thread starts. The path does not matter, since the probe goes to the root.
    qputenv("TESMORAK_UPDATE_URL", server.url("/api/check-update").toUtf8());

    update::NetworkChecker checker;
    QSignalSpy spy(&checker, &update::NetworkChecker::network_result);
    checker.start();
    QVERIFY(spy.wait(20000));
    // Joining blocks this thread and with it the server. That is harmless here because the result
    // has already arrived and no further request is due.
    QVERIFY(checker.wait(5000));
    QCOMPARE(spy.size(), 1);
    QFETCH(bool, verdict);
    QCOMPARE(spy[0][0].toBool(), verdict);
    QTEST(int(server.count("HEAD", "/")), "attempts");
    // The complete log is compared, so an attempt that merely finds the site unreachable must
    // leave no record: 503 followed by 200 yields just the one closing line with True.
    QCOMPARE(fx.records(), QStringList{QStringLiteral("INFO - 网络检查完成，结果: ") +
                                       (verdict ? "True" : "False")});
}

// Two ways for an attempt to fail with an exception instead of a verdict: there is no probe to
// call, or the probe throws an error whose text is empty. The suffix is what the log shows after
// the colon.
void WorkersTest::network_checker_errors_data()
{
    QTest::addColumn<bool>("probe_missing");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("probe cannot be obtained") << true << QStringLiteral("网络检查函数不可用");
    QTest::newRow("error without text") << false << QString();
}

void WorkersTest::network_checker_errors()
{
    QFETCH(bool, probe_missing);
    QFETCH(QString, suffix);
    UpdateFixture fx;
    update::NetworkChecker checker;
    // The probe is a replaceable callable. It is set before start, because the worker thread reads
    // it from then on.
    if (probe_missing)
        checker.probe = nullptr;
    else
        checker.probe = []() -> bool { throw std::runtime_error(""); };
    QSignalSpy spy(&checker, &update::NetworkChecker::network_result);
    checker.start();
    QVERIFY(spy.wait(20000));
    QVERIFY(checker.wait(5000));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy[0][0].toBool(), false);
    // An exception uses up an attempt just as a false verdict does, and it does not end the
    // thread. Three numbered errors are therefore followed by the usual closing record and one
    // false result.
    QCOMPARE(fx.records(),
             (QStringList{QStringLiteral("ERROR - 网络检查异常 (第1次): ") + suffix,
                          QStringLiteral("ERROR - 网络检查异常 (第2次): ") + suffix,
                          QStringLiteral("ERROR - 网络检查异常 (第3次): ") + suffix,
                          QStringLiteral("INFO - 网络检查完成，结果: False")}));
}

// Starts the checker, processes events until its first report, then stops it and returns what was
// reported. Use a fresh checker for each call: the connections made here stay in place and refer
// to this call's local result.
WorkersTest::Outcome WorkersTest::run_query(update::UpdateChecker& checker)
{
    Outcome out;
    // Reports are appended to kind rather than assigned, so a checker that reports twice yields
    // something like "founderror" and fails the comparison. With the checker as context object the
    // lambdas run on the thread it lives in, not on its worker thread.
    QObject::connect(&checker, &update::UpdateChecker::update_found, &checker,
                     [&](const QJsonObject& o) { out.kind += "found"; out.reply = o; });
    QObject::connect(&checker, &update::UpdateChecker::no_update, &checker,
                     [&] { out.kind += "none"; });
    QObject::connect(&checker, &update::UpdateChecker::error_occurred, &checker,
                     [&](const QString& e) { out.kind += "error"; out.error = e; });
    checker.start();
    // The 40 seconds lie above the 30 second query time-out used in these tests, so a stalled
    // query gets to report its own error before the helper gives up.
    if (!QTest::qWaitFor([&] { return !out.kind.isEmpty(); }, 40000))
        out.kind = QStringLiteral("timeout");
    checker.stop(); // the thread has reported; this comes back at once
    // Delivers reports still queued for this thread, so that a second one is seen, and none is
    // left to write into the local result after the return.
    QTest::qWait(0);
    return out;
}

// An update is found when the status is a success, the body is a JSON object within the size cap,
// and both success and has_update count as true. An object that fails the last condition means no
// update; anything else is an error.
void WorkersTest::query_outcome_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("outcome");

    // The extra member is unknown to the checker. It is there to show that the reply is handed on
    // whole, and that an update without latest_version is still announced.
    const QByteArray update = R"({"success": true, "has_update": true, "extra": [1, 2]})";
    QTest::newRow("update") << 200 << update << "found";
    QTest::newRow("no update") << 200 << QByteArray(R"({"success": true, "has_update": false})") << "none";
    QTest::newRow("empty object") << 200 << QByteArray("{}") << "none";
    QTest::newRow("not a success") << 200 << QByteArray(R"({"success": false, "has_update": true})") << "none";
    // Truth goes by emptiness, not by meaning: the non-empty text "false" counts as true, as does
    // the number 1, while 0 and "" count as false.
    QTest::newRow("has_update as text false")
        << 200 << QByteArray(R"({"success": 1, "has_update": "false"})") << "found";
    QTest::newRow("has_update zero") << 200 << QByteArray(R"({"success": true, "has_update": 0})") << "none";
    QTest::newRow("has_update empty text") << 200 << QByteArray(R"({"success": true, "has_update": ""})") << "none";
    QTest::newRow("201 without latest_version") << 201 << update << "found";
    QTest::newRow("404 with an update body") << 404 << update << "error";
    QTest::newRow("503") << 503 << QByteArray() << "error";
    QTest::newRow("HTML page") << 200 << QByteArray("<html><body>hi</body></html>") << "error";
    QTest::newRow("empty body") << 200 << QByteArray() << "error";
    QTest::newRow("204") << 204 << QByteArray() << "error";
    QTest::newRow("cut short") << 200 << QByteArray(R"({"success": true, "has_up)") << "error";
    QTest::newRow("array") << 200 << QByteArray(R"([{"success": true, "has_update": true}])") << "error";
    QTest::newRow("null") << 200 << QByteArray("null") << "error";
    // Blanks before a JSON value are legal, so this body would be a valid update if it were not
    // longer than the cap.
    QTest::newRow("huge body")
        << 200 << QByteArray(update::kMaxReplyBytes, ' ') + QByteArray(R"({"success": true, "has_update": true})")
        << "error";
}

void WorkersTest::query_outcome()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, outcome);
    UpdateFixture fx;
    TestServer server;
    server.on("/api/check-update", {json_answer(body, status, "Reason")});
    update::UpdateChecker checker(update::APP_ID(), update::CURRENT_VERSION,
                                  QUrl(server.url("/api/check-update")));
    const Outcome out = run_query(checker);
    QCOMPARE(out.kind, outcome);
    // Unlike the network checker, the query is not repeated after a failure.
    QCOMPARE(server.count("GET", "/api/check-update"), 1);
    if (outcome == QLatin1String("found"))
        QCOMPARE(out.reply, QJsonDocument::fromJson(body).object());
    // Only failures are logged, with two records.
    QCOMPARE(fx.records_at("ERROR").size(), outcome == QLatin1String("error") ? 2 : 0);
    QCOMPARE(fx.records_at("INFO"), QStringList());
}

void WorkersTest::query_sends_its_parameters_data()
{
    QTest::addColumn<QString>("app_id");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("module values")
        << update::APP_ID() << update::CURRENT_VERSION
        << QByteArray("/api/check-update?app_id=10001&current_version=Tesmorak_v1.1.0202508");
    // Form encoding writes a space as "+", so a real plus sign has to become %2B or the server
    // would read it as a space. The "&" and "=" inside the value are escaped to keep them from
    // splitting the parameter, and the Chinese text goes out as percent-coded UTF-8.
    QTest::newRow("form encoded")
        << QStringLiteral("a b&c=d") << QStringLiteral("版本+1")
        << QByteArray("/api/check-update?app_id=a+b%26c%3Dd&current_version=%E7%89%88%E6%9C%AC%2B1");
}

void WorkersTest::query_sends_its_parameters()
{
    QFETCH(QString, app_id);
    QFETCH(QString, version);
    UpdateFixture fx;
    TestServer server;
    server.on("/api/check-update", {json_answer("{}")});
    update::UpdateChecker checker(app_id, version, QUrl(server.url("/api/check-update")));
    QCOMPARE(checker.app_id, app_id);
    QCOMPARE(run_query(checker).kind, QStringLiteral("none"));
    QCOMPARE(server.requests.size(), 1);
    QTEST(server.requests[0].target, "target");
}

void WorkersTest::query_follows_redirects()
{
    UpdateFixture fx;
    TestServer server;
    CannedAnswer moved;
    moved.status = 302;
    moved.reason = "Found";
    // A relative target is resolved against the address asked. The query follows redirects, which
    // the probe refuses to do.
    moved.headers = {{"Location", "/api/v2/check-update"}};
    server.on("/api/check-update", {moved});
    server.on("/api/v2/check-update", {json_answer(R"({"success": true, "has_update": true})")});
    update::UpdateChecker checker("1", "2", QUrl(server.url("/api/check-update")));
    QCOMPARE(run_query(checker).kind, QStringLiteral("found"));
    QCOMPARE(server.count("GET", "/api/v2/check-update"), 1);
}

// The limit is 100 characters for the latest and the current version alike. A version that is not
// text is measured as compact JSON: 60 times "1," gives 120 characters, the last 1 makes 121, and
// the two brackets bring it to 123.
void WorkersTest::versions_bounded_data()
{
    // The announced update's members, and what the query makes of them; "{n}" in the error is
    // the length the server sent.
    QTest::addColumn<QByteArray>("members");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("error");
    // Left open after the version key: a row adds the value and closes the inner object, and
    // versions_bounded closes the outer one.
    const QByteArray latest_of = R"("current_version": "v1", "latest_version": {"changelog": "notes", "version": )";
    QTest::newRow("version of the most characters")
        << latest_of + '"' + QByteArray(100, 'v') + "\"}" << "found" << QString();
    // This character takes three bytes in UTF-8, so the value is 300 bytes long yet exactly at the
    // limit. Characters are counted, not bytes.
    QTest::newRow("Chinese version of the most characters")
        << latest_of + '"' + QByteArray("版").repeated(100) + "\"}" << "found" << QString();
    QTest::newRow("version one character too long")
        << latest_of + '"' + QByteArray(101, 'v') + "\"}" << "error"
        << QStringLiteral("回复中的最新版本号长达 101 个字符，不是版本号 (最多 100 个字符)");
    QTest::newRow("version of a million characters")
        << latest_of + '"' + QByteArray(1000000, 'v') + "\"}" << "error"
        << QStringLiteral("回复中的最新版本号长达 1000000 个字符，不是版本号 (最多 100 个字符)");
    // Shown in its plain form: its length is the one that counts.
    QTest::newRow("version as a long list")
        << latest_of + "[" + QByteArray("1,").repeated(60) + "1]}" << "error"
        << QStringLiteral("回复中的最新版本号长达 123 个字符，不是版本号 (最多 100 个字符)");
    // The latest version is fine here, so the error must name the current one.
    QTest::newRow("current version too long")
        << R"("current_version": ")" + QByteArray(300000, 'c') +
               R"(", "latest_version": {"changelog": "notes", "version": "v2"})"
        << "error" << QStringLiteral("回复中的当前版本号长达 300000 个字符，不是版本号 (最多 100 个字符)");
    // Long notes are the notes; a missing version is the dialog's to name.
    QTest::newRow("long notes")
        << R"("current_version": "v1", "latest_version": {"version": "v2", "changelog": ")" +
               QByteArray(700000, 'n') + "\"}"
        << "found" << QString();
    QTest::newRow("no version") << QByteArray(R"("latest_version": {"changelog": "notes"})") << "found"
                                << QString();
}

void WorkersTest::versions_bounded()
{
    QFETCH(QByteArray, members);
    QFETCH(QString, outcome);
    QFETCH(QString, error);
    UpdateFixture fx;
    TestServer server;
    server.on("/api/check-update", {json_answer(R"({"success": true, "has_update": true, )" + members + "}")});
    // Without an update the versions are not read at all.
    server.on("/api/no-update", {json_answer(R"({"success": true, "has_update": false, )" + members + "}")});
    update::UpdateChecker checker("1", "2", QUrl(server.url("/api/check-update")));
    const Outcome out = run_query(checker);
    QCOMPARE(out.kind, outcome);
    QCOMPARE(out.error, error);
    if (!error.isEmpty())
        QCOMPARE(fx.records_at("ERROR").value(0), QStringLiteral("检查更新异常: ") + error);
    // The same members, overlong versions included, must give "none" once has_update is false. A
    // second checker is needed because run_query leaves its connections on the first.
    update::UpdateChecker quiet("1", "2", QUrl(server.url("/api/no-update")));
    QCOMPARE(run_query(quiet).kind, QStringLiteral("none"));
}

void WorkersTest::long_and_compressed_replies_data()
{
    // What the server sends, in what coding, and what the query makes of it; "{cap}" in the
    // error stands for the cap on a reply's bytes, "{url}" for the address asked.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("coding");
    QTest::addColumn<QString>("notes"); // those the reply found carries
    QTest::addColumn<QString>("error");
    const QString chinese = longest_notes(false);
    const QString astral = longest_notes(true);
    const QString too_large = QStringLiteral("回复过大 (超过 {cap} 字节)");
    QTest::newRow("Chinese notes") << forced_reply(chinese.toUtf8()) << QByteArray() << chinese << QString();
    QTest::newRow("Chinese notes, escaped") << forced_reply(json_escaped(chinese)) << QByteArray() << chinese << QString();
    QTest::newRow("notes beyond the basic plane") << forced_reply(astral.toUtf8()) << QByteArray() << astral << QString();
    // The longest way to write the longest notes, and the rest of the reply up to the cap.
    const QByteArray worst = forced_reply(json_escaped(astral));
    // Fills the reply with trailing blanks, legal after a JSON value, to exactly the cap. This row
    // must be accepted and the next, one byte longer, refused. It relies on worst being no longer
    // than the cap; otherwise nothing is added and the row fails.
    const QByteArray at_cap = worst + QByteArray(update::kMaxReplyBytes - worst.size(), ' ');
    QTest::newRow("notes beyond the basic plane, escaped, to the cap") << at_cap << QByteArray() << astral << QString();
    QTest::newRow("a byte past the cap") << at_cap + ' ' << QByteArray() << QString() << too_large;
    QTest::newRow("gzip of Chinese notes") << packed(forced_reply(chinese.toUtf8()), Packing::Gzip) << QByteArray("gzip")
                                           << chinese << QString();
    // Blanks pack down to a tiny part of their size, so the cap has to hold for the unpacked
    // bytes. The error expected is the one about size, not a time-out or a complaint about the
    // JSON.
    QTest::newRow("gzip to 100 MiB") << packed_blanks(100LL << 20, Packing::Gzip) << QByteArray("gzip") << QString() << too_large;
    QTest::newRow("gzip to 1 GiB") << packed_blanks(1LL << 30, Packing::Gzip) << QByteArray("gzip") << QString() << too_large;
    QTest::newRow("deflate to 1 GiB") << packed_blanks(1LL << 30, Packing::Zlib) << QByteArray("deflate")
                                        << QString() << too_large;
    // The empty body marks this row as the one where the server holds its answer back.
    QTest::newRow("stall") << QByteArray() << QByteArray() << QString()
                           << QStringLiteral("请求超时: 2.0 秒内没有收到完整的回复: {url}");
}

void WorkersTest::long_and_compressed_replies()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, coding);
    QFETCH(QString, notes);
    QFETCH(QString, error);
    UpdateFixture fx;
    TestServer server;
    CannedAnswer answer = json_answer(body);
    if (!coding.isEmpty())
        answer.headers << qMakePair(QByteArray("Content-Encoding"), coding);
    // A server that takes the request and sends nothing; the deadline is shortened for it alone.
    const bool stall = body.isEmpty();
    answer.hold = stall;
    server.on("/api/check-update", {answer});
    // The time-out is shared by all queries, so it is set before the checker starts and put back
    // by the guard. The guard also covers a failing QCOMPARE, which returns from the test early.
    update::set_query_timeout_ms(stall ? 2000 : 30000);
    const auto restore = qScopeGuard([] { update::set_query_timeout_ms(30000); });
    update::UpdateChecker checker("1", "2", QUrl(server.url("/api/check-update")));
    // The cap and the server's port are known only at run time, so the placeholders are filled in
    // here. request_url gives the address with its parameters, as the error text shows it.
    error.replace(QStringLiteral("{cap}"), QString::number(update::kMaxReplyBytes))
        .replace(QStringLiteral("{url}"), checker.request_url().toString());
    QElapsedTimer clock;
    clock.start();
    const Outcome out = run_query(checker);
    // The time taken is printed for the reader and not checked.
    qInfo("%s in %lld ms", qPrintable(out.kind), qint64(clock.elapsed()));
    // The reply's end decides, not the deadline: every failure but the stall names its cause.
    QCOMPARE(out.error, error);
    QCOMPARE(out.kind, error.isEmpty() ? QStringLiteral("found") : QStringLiteral("error"));
    if (error.isEmpty()) {
        const QJsonObject latest = out.reply.value(QStringLiteral("latest_version")).toObject();
        // Comparing the full text shows that unpacking and unescaping lost nothing, even at the
        // greatest length.
        QCOMPARE(latest.value(QStringLiteral("changelog")).toString(), notes);
        QVERIFY(update::is_forced_update(out.reply));
    } else {
        QCOMPARE(fx.records_at("ERROR").value(0), QStringLiteral("检查更新异常: ") + error);
    }
}

void WorkersTest::reply_shapes_named_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error"); // empty: an object
    QTest::newRow("object") << QByteArray(R"( {"success": true} )") << QString();
    QTest::newRow("empty") << QByteArray() << QStringLiteral("回复为空，不是 JSON");
    QTest::newRow("blanks") << QByteArray(" \r\n ") << QStringLiteral("回复为空，不是 JSON");
    QTest::newRow("null") << QByteArray("null") << QStringLiteral("回复是 JSON null，不是 JSON 对象");
    QTest::newRow("false") << QByteArray(" false\n") << QStringLiteral("回复是 JSON false，不是 JSON 对象");
    QTest::newRow("number") << QByteArray("-1.5e3") << QStringLiteral("回复是 JSON 数字，不是 JSON 对象");
    // A JSON string whose content looks like an object is still a string; it must not be decoded a
    // second time.
    QTest::newRow("text") << QByteArray(R"("{}")") << QStringLiteral("回复是 JSON 字符串，不是 JSON 对象");
    QTest::newRow("array") << QByteArray("[{}]") << QStringLiteral("回复是 JSON 数组，不是 JSON 对象");
    // Two values side by side are no JSON text at all, although each alone would be one.
    QTest::newRow("two values") << QByteArray("1, 2") << QStringLiteral("回复不是有效的 JSON");
    QTest::newRow("HTML") << QByteArray("<html></html>") << QStringLiteral("回复不是有效的 JSON");
    QTest::newRow("null and more") << QByteArray("null x") << QStringLiteral("回复不是有效的 JSON");
}

// Calls the decoder directly, without server or thread. It returns the object or throws a
// runtime_error; the checks on error in both branches make a row fail when it takes the wrong one.
void WorkersTest::reply_shapes_named()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    try {
        const QJsonObject o = update::reply_object(body);
        QVERIFY2(error.isEmpty(), "decoded as an object");
        QCOMPARE(o.value(QStringLiteral("success")), QJsonValue(true));
    } catch (const std::runtime_error& e) {
        QVERIFY2(!error.isEmpty(), e.what());
        // The message is UTF-8 and is compared by its beginning, so further detail may follow the
        // named cause.
        QVERIFY2(QString::fromUtf8(e.what()).startsWith(error), e.what());
    }
}

// A redirect of "closed" is no path but a marker for a port where nobody listens.
void WorkersTest::query_failure_records_data()
{
    // Where the query is led ("" for nowhere) and what the server that fails answers; in the
    // texts "{asked}" stands for the address asked, "{failed}" for the one that failed.
    QTest::addColumn<QString>("redirect");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("kind");
    QTest::newRow("failing status where asked")
        << "" << "404 Client Error: Not Found for url: {asked}" << "HTTPError";
    QTest::newRow("failing status after a redirect")
        << "/fail503" << "503 Server Error: Service Unavailable for url: {failed}" << "HTTPError";
    QTest::newRow("refused after a redirect")
        << "closed" << QStringLiteral("服务器拒绝连接: {failed}") << "ConnectionRefusedError";
}

void WorkersTest::query_failure_records()
{
    QFETCH(QString, redirect);
    QFETCH(QString, error);
    QFETCH(QString, kind);
    UpdateFixture fx;
    TestServer server;
    // Written out by hand with the parameters 7 and 8, which must match those given to the checker
    // below, because errors name the full address.
    const QString asked = server.url("/api/check-update?app_id=7&current_version=8");
    QString failed = asked;
    if (redirect.isEmpty()) {
        server.on("/api/check-update", {json_answer("{}", 404, "Not Found")});
    } else {
        // The failing address carries no parameters: the redirect's target is used as it stands,
        // and the query does not add its own again. For "/fail503" the error text thus ends in the
        // server's address plus /fail503.
        failed = redirect == QLatin1String("closed")
                     ? QStringLiteral("http://127.0.0.1:%1/api/check-update").arg(closed_port())
                     : server.url(redirect);
        CannedAnswer moved;
        moved.status = 302;
        moved.reason = "Found";
        moved.headers = {{"Location", failed.toUtf8()}};
        server.on("/api/check-update", {moved});
        server.on("/fail503", {json_answer("{}", 503, "Service Unavailable")});
    }
    error.replace(QStringLiteral("{asked}"), asked).replace(QStringLiteral("{failed}"), failed);
    update::UpdateChecker checker("7", "8", QUrl(server.url("/api/check-update")));
    const Outcome out = run_query(checker);
    QCOMPARE(out.kind, QStringLiteral("error"));
    QCOMPARE(out.error, error);
    const QStringList errors = fx.records_at("ERROR");
    // A failure leaves a short record with the message shown to the user, then a longer one that
    // starts with the kind of error and the same message and continues over several lines.
    QCOMPARE(errors.size(), 2);
    QCOMPARE(errors[0], QStringLiteral("检查更新异常: ") + out.error);
    QVERIFY2(errors[1].startsWith(QStringLiteral("异常详情: ") + kind + ": " + out.error + "\n"),
             qPrintable(errors[1]));
    QVERIFY(errors[1].count(QLatin1Char('\n')) >= 2);
    // The detail names the server that failed and, after a redirect, where it was led from.
    const QStringList details = errors[1].split(QLatin1Char('\n'));
    QVERIFY2(details.contains(QStringLiteral("  地址: ") + failed), qPrintable(errors[1]));
    // The first check wants the exact line naming the address asked, present just when there was a
    // redirect. The second makes sure that no other line speaks of a redirect.
    QCOMPARE(details.contains(QStringLiteral("  重定向自: ") + asked), !redirect.isEmpty());
    QCOMPARE(details.filter(QStringLiteral("重定向自")).size(), redirect.isEmpty() ? 0 : 1);
}

void WorkersTest::query_of_a_closed_port()
{
    UpdateFixture fx;
    update::UpdateChecker checker(
        "1", "2", QUrl(QStringLiteral("http://127.0.0.1:%1/api/check-update").arg(closed_port())));
    const Outcome out = run_query(checker);
    QCOMPARE(out.kind, QStringLiteral("error"));
    // The wording is left open here; what counts is that the user gets some text and that the log
    // has the same.
    QVERIFY(!out.error.isEmpty());
    QCOMPARE(fx.records_at("ERROR").value(0), QStringLiteral("检查更新异常: ") + out.error);
}

void WorkersTest::stopped_query_reports_nothing()
{
    UpdateFixture fx;
    TestServer server;
    CannedAnswer held;
    held.hold = true;
    server.on("/api/check-update", {held});
    update::UpdateChecker checker("1", "2", QUrl(server.url("/api/check-update")));
    int reports = 0;
    connect(&checker, &update::UpdateChecker::no_update, &checker, [&] { ++reports; });
    connect(&checker, &update::UpdateChecker::update_found, &checker, [&] { ++reports; });
    connect(&checker, &update::UpdateChecker::error_occurred, &checker, [&] { ++reports; });
    checker.start();
    // Waits until the request has reached the server. Stopping earlier might catch the thread
    // before it asked anything, which would be a different case.
    QTRY_COMPARE_WITH_TIMEOUT(server.count("GET", "/api/check-update"), 1, 10000);
    // The query is in flight: stop gives up waiting after THREAD_TIMEOUT and silences it.
    checker.stop();
    // stop returns without ending the thread by force, so it is still waiting for the held answer.
    QVERIFY(checker.isRunning());
    // This body would normally be reported as no update, so silence afterwards shows that stop
    // took effect. The answer also lets the thread finish, which it must before checker is
    // destroyed, since Qt aborts when a running QThread is destroyed.
    server.release_held(json_answer("{}"));
    // The server answers from this thread's events, so wait by processing them.
    QTRY_VERIFY_WITH_TIMEOUT(checker.isFinished(), 10000);
    // A report sent from the thread would be queued for this one; the short wait gives it the
    // chance to arrive and be counted.
    QTest::qWait(50);
    QCOMPARE(reports, 0);
}

// The class and its Q_OBJECT are defined in a .cpp file, so the generated moc code has to be
// included after it, as the next line does.
QTEST_MAIN(WorkersTest)
#include "test_workers.moc"
