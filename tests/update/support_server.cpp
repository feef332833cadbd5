/*
 * Canned HTTP answers are served from a loopback socket, and the free functions make the bodies
 * and texts to put in them. A request arrives through readyRead in serve, which records it, takes
 * an answer from the queue of its path and passes it to answer, or parks the socket in held_ until
 * release_held is called. What has been read from a socket, and whether it was served, is kept in
 * dynamic properties of that socket. Both packing functions compress through deflated. The server
 * works from signals, so the event loop must run for a request to be answered.
 */
#include "support_server.h"

#include <QTcpSocket>
#include <QTimer>
#include <memory>
#include <QUrl>

#include "update/update_check.h"
#include <zlib.h>

CannedAnswer json_answer(const QByteArray& body, int status, const QByteArray& reason)
{
    CannedAnswer a;
    a.status = status;
    a.reason = reason;
    a.body = body;
    a.headers = {{"Content-Type", "application/json"}};
    return a;
}

TestServer::TestServer()
{
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = server_.nextPendingConnection()) {
            // Moves ownership from server_ to this object. Sockets stay alive until it is
            // destroyed, so the raw pointers in held_ outlast a client that hangs up.
            s->setParent(this);
            connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
        }
    });
}

TestServer::~TestServer()
{
    server_.close();
}

QString TestServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

void TestServer::on(const QString& path, QList<CannedAnswer> answers)
{
    // Replaces what is left of an earlier queue for this path.
    answers_[path] = std::move(answers);
}

int TestServer::count(const QByteArray& method, const QString& path) const
{
    int n = 0;
    // The query is left out of the comparison: a request for "/a?x=1" counts for "/a".
    for (const SeenRequest& r : requests)
        if (r.method == method && QUrl(QString::fromLatin1(r.target)).path() == path)
            ++n;
    return n;
}

void TestServer::serve(QTcpSocket* socket)
{
    // A request may arrive in several reads, so the bytes gather in a property until the blank
    // line that ends the headers. Once "served" is set, further bytes on the connection get no
    // second answer.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    socket->setProperty("buffer", buffer);
    if (!buffer.contains("\r\n\r\n") || socket->property("served").toBool())
        return;
    socket->setProperty("served", true);
    const QList<QByteArray> words = buffer.left(buffer.indexOf("\r\n")).split(' ');
    SeenRequest seen{words.value(0), words.value(1)};
    requests.append(seen);
    const QString path = QUrl(QString::fromLatin1(seen.target)).path();
    // operator[] makes an empty queue for a path never set up, which then answers 404.
    QList<CannedAnswer>& queue = answers_[path];
    CannedAnswer a;
    if (queue.isEmpty()) {
        a.status = 404;
        a.reason = "Not Found";
    } else {
        // With answers A and B queued, the first request takes A and each later one gets a copy of
        // B.
        a = queue.size() > 1 ? queue.takeFirst() : queue.first();
    }
    // Done before the length is worked out, so a HEAD answer announces 0 unless content_length is
    // set.
    if (seen.method == "HEAD")
        a.body.clear();
    if (a.hold) {
        held_.append(socket);
        return;
    }
    answer(socket, a);
}

void TestServer::answer(QTcpSocket* socket, const CannedAnswer& a)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(a.status) + ' ' + a.reason + "\r\n";
    for (const auto& [name, value] : a.headers)
        out += name + ": " + value + "\r\n";
    // A content_length above the body's size makes the connection close before the announced bytes
    // have come.
    out += "Content-Length: " + QByteArray::number(a.content_length < 0 ? a.body.size() : a.content_length) +
           "\r\nConnection: close\r\n\r\n";
    if (a.trickle_ms <= 0 || a.body.isEmpty()) {
        out += a.body;
        socket->write(out);
        socket->disconnectFromHost();
        return;
    }
    socket->write(out);
    // One byte a tick; the timer dies with the socket, and the body bounds the ticks.
    auto* timer = new QTimer(socket);
    // Shared because the lambda is not mutable and could not advance a counter of its own. With
    // body "abc", ticks send offsets 0, 1 and 2, and the third tick also closes the connection.
    auto sent = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, socket, [socket, timer, sent, body = a.body] {
        if (socket->state() != QAbstractSocket::ConnectedState) {
            timer->stop();
            return;
        }
        socket->write(body.mid((*sent)++, 1));
        if (*sent >= body.size()) {
            timer->stop();
            socket->disconnectFromHost();
        }
    });
    timer->start(a.trickle_ms);
}

void TestServer::release_held(const CannedAnswer& a, bool drop)
{
    // held_ is emptied before the loop, so a second call does not touch the same sockets again.
    // The hold flag of the answer is not looked at here.
    for (QTcpSocket* s : std::exchange(held_, {})) {
        if (drop)
            s->abort();
        else
            answer(s, a);
    }
}

quint16 closed_port()
{
    // The system picks a free port for port 0; closing the listener leaves its number with nobody
    // behind it.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

namespace {

// Deflates `data` with `flush` and the window of `bits` (zlib's convention for the format).
QByteArray deflated(const QByteArray& data, int bits, int flush)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, bits, 9, Z_DEFAULT_STRATEGY);
    // The single deflate call below must fit its whole output here, so 64 bytes are added to
    // zlib's bound for what a flush appends.
    QByteArray out(int(deflateBound(&z, uLong(data.size()))) + 64, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, flush);
    out.resize(out.size() - qsizetype(z.avail_out));
    deflateEnd(&z);
    return out;
}

} // namespace

QByteArray packed(const QByteArray& data, Packing how)
{
    // zlib reads the format from the window bits. MAX_WBITS is 15, so gzip passes 31, zlib's
    // format 15 and the bare stream -15.
    const int bits = how == Packing::Gzip ? MAX_WBITS + 16 : how == Packing::Zlib ? MAX_WBITS : -MAX_WBITS;
    return deflated(data, bits, Z_FINISH);
}

// Compresses one piece, repeats it, and adds the container's header and trailer by hand. For 3 MiB
// and 5 blanks, that is three copies of the piece and then the 5 blanks deflated separately.
QByteArray packed_blanks(qint64 bytes, Packing how)
{
    // Each piece ends in a full flush: it stands alone, so the same bytes can follow one another.
    constexpr qint64 kPiece = 1 << 20;
    const QByteArray blanks(kPiece, ' ');
    const QByteArray piece = deflated(blanks, -MAX_WBITS, Z_FULL_FLUSH);
    const QByteArray rest = blanks.left(qsizetype(bytes % kPiece));
    const auto* piece_bytes = reinterpret_cast<const Bytef*>(blanks.constData());
    // The check the format ends with, of the whole: CRC-32 for gzip, Adler-32 for zlib's format.
    const bool gzip = how == Packing::Gzip;
    const auto sum = gzip ? crc32 : adler32;
    const auto combine = gzip ? crc32_combine : adler32_combine;
    // Calling sum with a null buffer returns the checksum's starting value, 0 for CRC-32 and 1 for
    // Adler-32.
    const uLong piece_sum = sum(sum(0, nullptr, 0), piece_bytes, uInt(kPiece));
    uLong check = sum(0, nullptr, 0);
    QByteArray out = gzip ? QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10)
                   : how == Packing::Zlib ? QByteArray("\x78\xda", 2) : QByteArray();
    out.reserve(qsizetype(bytes / kPiece + 1) * piece.size() + 64);
    for (qint64 n = 0; n < bytes / kPiece; ++n) {
        out += piece;
        // Derives the checksum of the joined data from the two sums and the piece's length,
        // without reading the blanks again.
        check = combine(check, piece_sum, kPiece);
    }
    out += deflated(rest, -MAX_WBITS, Z_FULL_FLUSH);
    check = sum(check, reinterpret_cast<const Bytef*>(rest.constData()), uInt(rest.size()));
    out += QByteArray("\x03\x00", 2); // the last block, empty
    auto put = [&out](quint32 word, bool little) {
        // Little-endian writes 0x01020304 as 04 03 02 01, otherwise as 01 02 03 04. gzip stores
        // its trailer the first way, zlib's format the second.
        for (int i = 0; i < 4; ++i)
            out += char((word >> (little ? 8 * i : 24 - 8 * i)) & 0xff);
    };
    if (gzip) {
        put(quint32(check), true);
        // gzip keeps the length modulo 2^32, which the cast gives: 5 GiB is stored as 1073741824.
        put(quint32(bytes), true);
    } else if (how == Packing::Zlib) {
        put(quint32(check), false);
    }
    return out;
}

QByteArray forced_reply(const QByteArray& notes)
{
    return R"({"success": true, "has_update": true, "current_version": "Tesmorak_v1.1.0202508",
               "latest_version": {"version": "Tesmorak_v1.2.0202601", "force_update": true, "changelog": ")" +
           notes + "\"}}";
}

QByteArray json_escaped(const QString& text)
{
    QByteArray out;
    out.reserve(text.size() * 6);
    for (const QChar c : text)
        out += "\\u" + QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out;
}

QString longest_notes(bool astral)
{
    const QString piece = astral ? QString::fromUcs4(U"\U00020000\U00020001\U00020002\U00020003\U00020004")
                                 : QStringLiteral("修正了塔板孔数计算，");
    // Counts code points, not UTF-16 units: the astral piece is 5 characters in 10 units. The
    // division rounds down, so the text does not exceed the limit.
    const qsizetype chars = QStringView(piece).toUcs4().size();
    return piece.repeated(update::kMaxNotesChars / chars);
}
