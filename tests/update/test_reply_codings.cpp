// Replies in a Content-Encoding: inflated as they come, bounded by the cap on what they inflate
// to, and refused with their cause where they cannot be read.

#include <QtTest>

#include "support_server.h"
#include "update/http_client.h"
#include "update/update_check.h"

// Each row starts a TestServer of its own with one canned answer, fetches it through
// update::http_request and compares what comes back. Qt Test fills a table by calling the slot of
// the same name ending in _data first, so the two names of a pair have to stay in step.
class ReplyCodingsTest : public QObject {
    Q_OBJECT
private slots:
    void codings_data();
    void codings();
    void codings_a_byte_at_a_time_data();
    void codings_a_byte_at_a_time();
};

void ReplyCodingsTest::codings_data()
{
    // What the server sends and what the client makes of it: the body, or the error, where "{url}"
    // stands for the address and "{cap}" for the cap.
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("coding");
    QTest::addColumn<QByteArray>("sent");
    // The column holds a qint64, and Qt Test stops on a value of another type. The rows therefore
    // write -1LL rather than -1, which would be an int.
    QTest::addColumn<qint64>("length"); // the Content-Length announced; -1 for the one sent
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");

    const QByteArray text = QByteArray(R"({"success": true, "changelog": "修正了塔板孔数计算"})").repeated(50);
    // Packed once and shared: the damaged, shortened and wrongly announced rows below are all made
    // from this stream.
    const QByteArray gzip = packed(text, Packing::Gzip);
    const QString too_large = QStringLiteral("回复过大 (超过 {cap} 字节)");
    QTest::newRow("gzip") << 200 << QByteArray("gzip") << gzip << -1LL << text << QString();
    // The leading blank and the capitals must not matter, and x-gzip is the old name for the same
    // format.
    QTest::newRow("x-gzip, in capitals") << 200 << QByteArray(" X-GZIP") << gzip << -1LL << text << QString();
    // HTTP's deflate means the zlib format, yet some servers send the stream without its zlib
    // header. Both forms have to give the same body.
    QTest::newRow("deflate in zlib's format") << 200 << QByteArray("deflate") << packed(text, Packing::Zlib) << -1LL
                                              << text << QString();
    QTest::newRow("deflate, the bare stream") << 200 << QByteArray("deflate") << packed(text, Packing::Bare) << -1LL
                                              << text << QString();
    // The gzip format lets members follow one another, so the client may not stop at the end of
    // the first: the body is the text with "more" behind it.
    QTest::newRow("gzip in two members") << 200 << QByteArray("gzip") << gzip + packed("more", Packing::Gzip) << -1LL
                                         << text + "more" << QString();
    QTest::newRow("identity") << 200 << QByteArray("identity") << text << -1LL << text << QString();
    // The cap holds for what is inflated, to the byte.
    const QByteArray blanks(update::kMaxReplyBytes, ' ');
    QTest::newRow("gzip to the cap") << 200 << QByteArray("gzip") << packed_blanks(update::kMaxReplyBytes, Packing::Gzip) << -1LL
                                     << blanks << QString();
    // One byte more than the row above, so the pair fixes the limit as inclusive.
    QTest::newRow("gzip to a byte past the cap")
        << 200 << QByteArray("gzip") << packed_blanks(update::kMaxReplyBytes + 1, Packing::Gzip) << -1LL << QByteArray() << too_large;
    QTest::newRow("deflate to the cap") << 200 << QByteArray("deflate")
                                        << packed_blanks(update::kMaxReplyBytes, Packing::Zlib) << -1LL << blanks
                                        << QString();
    QTest::newRow("bare deflate to a byte past the cap")
        << 200 << QByteArray("deflate") << packed_blanks(update::kMaxReplyBytes + 1, Packing::Bare) << -1LL
        << QByteArray() << too_large;
    // 10 * 2^30 is 10 737 418 240 bytes. The LL is needed because an int cannot hold the product.
    QTest::newRow("gzip to 10 GiB") << 200 << QByteArray("gzip") << packed_blanks(10LL << 30, Packing::Gzip) << -1LL << QByteArray()
                                    << too_large;
    // Here the stream itself is small and inflates well within the cap; the announced length of
    // cap + 1 is enough for the refusal.
    QTest::newRow("compressed length past the cap")
        << 200 << QByteArray("gzip") << gzip << update::kMaxReplyBytes + 1 << QByteArray() << too_large;
    // Asked for gzip and deflate only.
    QTest::newRow("br") << 200 << QByteArray("br") << text << -1LL << QByteArray()
                        << QStringLiteral("回复的压缩方式不受支持 (Content-Encoding: br): {url}");
    // The body really is packed twice, so the refusal comes from the list of codings and not from
    // bad data. The error quotes the header's whole value.
    QTest::newRow("two codings") << 200 << QByteArray("gzip, gzip") << packed(gzip, Packing::Gzip) << -1LL
                                 << QByteArray()
                                 << QStringLiteral("回复的压缩方式不受支持 (Content-Encoding: gzip, gzip): {url}");
    QByteArray damaged = gzip;
    // XOR with 0x55 flips four bits, so the byte is certain to change whatever it was. The
    // QByteArray copy detaches on this write and leaves gzip intact for the rows below.
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x55);
    QTest::newRow("gzip damaged") << 200 << QByteArray("gzip") << damaged << -1LL << QByteArray()
                                  << QStringLiteral("回复的压缩数据无效 (gzip): {url}");
    QTest::newRow("not gzip at all") << 200 << QByteArray("gzip") << text << -1LL << QByteArray()
                                     << QStringLiteral("回复的压缩数据无效 (gzip): {url}");
    // What arrives is a valid beginning, so the cause is "incomplete" and not "invalid" as for the
    // damaged stream.
    QTest::newRow("gzip cut short") << 200 << QByteArray("gzip") << gzip.left(gzip.size() / 2) << -1LL << QByteArray()
                                    << QStringLiteral("回复的压缩数据不完整 (gzip): {url}");
    // A length that lies: the client reads what it announces.
    QTest::newRow("length shorter than the gzip") << 200 << QByteArray("gzip") << gzip << qint64(gzip.size() / 2)
                                                  << QByteArray() << QStringLiteral("回复的压缩数据不完整 (gzip): {url}");
    // The gzip is whole, but 100 announced bytes never come. The broken transfer is the cause to
    // report, not the compression.
    QTest::newRow("length longer than the gzip") << 200 << QByteArray("gzip") << gzip << qint64(gzip.size() + 100)
                                                 << QByteArray() << QStringLiteral("服务器在回复完成前关闭了连接: {url}");
    QTest::newRow("length within the cap, gzip past it")
        << 200 << QByteArray("gzip") << packed_blanks(1LL << 30, Packing::Gzip) << -1LL << QByteArray() << too_large;
    // A failing status is the answer, whatever its body.
    QTest::newRow("404 with damaged gzip") << 404 << QByteArray("gzip") << damaged << -1LL << QByteArray() << QString();
}

void ReplyCodingsTest::codings()
{
    QFETCH(int, status);
    QFETCH(QByteArray, coding);
    QFETCH(QByteArray, sent);
    QFETCH(qint64, length);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    TestServer server;
    CannedAnswer answer = json_answer(sent, status, "Whatever");
    answer.headers << qMakePair(QByteArray("Content-Encoding"), coding);
    answer.content_length = length;
    server.on("/reply", {answer});
    const QUrl url(server.url("/reply"));
    // The server's address is known only once it runs, so the table carries placeholders and they
    // are filled in here, in this row's own copy of the text.
    error.replace(QStringLiteral("{url}"), url.toString()).replace(QStringLiteral("{cap}"),
                                                                   QString::number(update::kMaxReplyBytes));
    QElapsedTimer clock;
    clock.start();
    const update::HttpAnswer a = update::http_request("GET", url, 30000, true, update::kMaxReplyBytes);
    // The time is only logged; no row fails for being slow.
    qInfo("%lld ms", qint64(clock.elapsed()));
    QCOMPARE(a.error, error);
    // A 404 still counts as answered: its row expects no error, and then the status and an empty
    // body are compared below.
    QCOMPARE(a.answered, error.isEmpty());
    if (error.isEmpty()) {
        QCOMPARE(a.status, status);
        // Sizes are compared first, so a wrong length shows up as two numbers before the content
        // is looked at.
        QCOMPARE(a.body.size(), body.size());
        QVERIFY(a.body == body);
    }
}

void ReplyCodingsTest::codings_a_byte_at_a_time_data()
{
    // Each byte comes on its own: the format is told from the first two, and a member ends
    // between two pieces.
    QTest::addColumn<QByteArray>("coding");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("body");
    // Kept to 36 bytes, unlike the repeated text above, because each sent byte costs a pause.
    const QByteArray text = R"({"success": true, "notes": "修正"})";
    QTest::newRow("gzip") << QByteArray("gzip") << packed(text, Packing::Gzip) << text;
    // The second member's header arrives split as well, so the inflater has to be set up anew
    // without losing the bytes already taken.
    QTest::newRow("gzip in two members") << QByteArray("gzip") << packed(text, Packing::Gzip) + packed(text, Packing::Gzip)
                                         << text + text;
    QTest::newRow("deflate in zlib's format") << QByteArray("deflate") << packed(text, Packing::Zlib) << text;
    // A zlib header read as a 16-bit number is a multiple of 31, as 0x789C = 30876 = 31 * 996. A
    // bare stream has no header, so its first bytes are already data.
    QTest::newRow("deflate, the bare stream") << QByteArray("deflate") << packed(text, Packing::Bare) << text;
}

void ReplyCodingsTest::codings_a_byte_at_a_time()
{
    QFETCH(QByteArray, coding);
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, body);
    TestServer server;
    CannedAnswer answer = json_answer(sent);
    answer.headers << qMakePair(QByteArray("Content-Encoding"), coding);
    answer.trickle_ms = 1;
    server.on("/reply", {answer});
    const update::HttpAnswer a = update::http_request("GET", QUrl(server.url("/reply")), 30000, true, update::kMaxReplyBytes);
    QCOMPARE(a.error, QString());
    QCOMPARE(a.body, body);
}

// Creates a QCoreApplication only, which is enough for the network and needs no display.
QTEST_GUILESS_MAIN(ReplyCodingsTest)
#include "test_reply_codings.moc"
