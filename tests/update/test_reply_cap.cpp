// A reply far past the update query's cap is refused while it streams: the client takes the cap
// and its network buffer, not the reply, also where the reply is compressed and the cap holds for
// what it inflates to. The fetch runs in a child process of its own, so that
// its peak memory is its own; the server runs here and counts what it got to send.

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QtTest>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "support_server.h"
#include "update/http_client.h"
#include "update/update_check.h"

namespace {

constexpr qint64 kReplyBytes = 100LL * 1024 * 1024;

// The peak resident size of this process so far, in kB.
qint64 peak_kb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// The child: one small request to settle the network stack, then the long one.
int fetch(const QString& small, const QString& large)
{
    update::http_request("GET", QUrl(small), 30000, true, update::kMaxReplyBytes);
    const qint64 before = peak_kb();
    const update::HttpAnswer a = update::http_request("GET", QUrl(large), 60000, true, update::kMaxReplyBytes);
    const qint64 after = peak_kb();
    std::printf("kind=%s body=%lld grew_kb=%lld\n", qPrintable(a.error_kind), (long long)a.body.size(),
                (long long)(after - before));
    return 0;
}

// How the long reply is framed: chunked, with a Content-Length, or with neither, ended by closing
// the connection, and then it never ends; the last two also in gzip, as members of a gibibyte each
// (8 GiB with a length, which the cap on the wire lets through).
enum class Framing { Chunked, Length, Endless, GzipLength, GzipEndless };

// Serves "/small" with a short body and anything else with kReplyBytes of body (without end when
// Endless), from a thread of its own that writes as fast as the system takes it, as a server on
// a fast line does. `sent` counts what the system took.
class StreamServer {
public:
    explicit StreamServer(Framing framing) : framing_(framing)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener_, 4);
        socklen_t len = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(2); });
    }
    ~StreamServer()
    {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }
    QString url(const char* path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path); }
    std::atomic<qint64> sent{0};

private:
    void serve(int connections)
    {
        for (int c = 0; c < connections; ++c) {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0)
                return;
            // A time-out on every write, so that a client that stops reading ends the loop.
            timeval tv{5, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
            QByteArray request;
            char buf[4096];
            while (!request.contains("\r\n\r\n")) {
                const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                request.append(buf, n);
            }
            if (request.startsWith("GET /small ")) {
                send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
            } else if (framing_ == Framing::GzipLength || framing_ == Framing::GzipEndless) {
                const QByteArray member = packed_blanks(1LL << 30, Packing::Gzip);
                const bool endless = framing_ == Framing::GzipEndless;
                send_all(fd, "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n" +
                                 (endless ? QByteArray("Connection: close")
                                          : "Content-Length: " + QByteArray::number(8 * member.size())) +
                                 "\r\n\r\n");
                for (int n = 0; endless || n < 8; ++n)
                    if (!send_all(fd, member))
                        break;
            } else {
                const bool chunked = framing_ == Framing::Chunked;
                send_all(fd, chunked ? QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n")
                         : framing_ == Framing::Length
                             ? "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(kReplyBytes) + "\r\n\r\n"
                             : QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"));
                const QByteArray piece(64 * 1024, 'x');
                const QByteArray chunk = chunked ? QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n" : piece;
                for (qint64 body = 0; framing_ == Framing::Endless || body < kReplyBytes; body += piece.size())
                    if (!send_all(fd, chunk))
                        break;
                if (chunked)
                    send_all(fd, "0\r\n\r\n");
            }
            ::close(fd);
        }
    }
    bool send_all(int fd, const QByteArray& bytes)
    {
        for (qsizetype off = 0; off < bytes.size();) {
            const ssize_t n = ::send(fd, bytes.constData() + off, size_t(bytes.size() - off), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            off += n;
            sent += n;
        }
        return true;
    }
    Framing framing_;
    int listener_ = -1;
    quint16 port_ = 0;
    std::thread thread_;
};

} // namespace

class ReplyCapTest : public QObject {
    Q_OBJECT
private slots:
    void long_reply_refused_while_it_streams_data();
    void long_reply_refused_while_it_streams();
};

void ReplyCapTest::long_reply_refused_while_it_streams_data()
{
    QTest::addColumn<int>("framing");
    QTest::newRow("chunked") << int(Framing::Chunked);
    QTest::newRow("content length") << int(Framing::Length);
    QTest::newRow("no length, never ends") << int(Framing::Endless);
    QTest::newRow("gzip of 8 GiB with a length") << int(Framing::GzipLength);
    QTest::newRow("gzip, no length, never ends") << int(Framing::GzipEndless);
}

void ReplyCapTest::long_reply_refused_while_it_streams()
{
    QFETCH(int, framing);
    StreamServer server{Framing(framing)};
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--fetch"), server.url("/small"), server.url("/update")});
    QVERIFY(child.waitForStarted());
    QVERIFY(child.waitForFinished(90000));
    QCOMPARE(child.exitCode(), 0);
    const QString out = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^kind=(\\w*) body=(\\d+) grew_kb=(-?\\d+)$")).match(out);
    QVERIFY2(m.hasMatch(), qPrintable(out));
    QCOMPARE(m.captured(1), QStringLiteral("ReplyTooLarge"));
    // The client's peak grows by little more than the cap, and the server got to send only what
    // the two sides' buffers hold beyond it.
    const qint64 grew = m.captured(3).toLongLong() * 1024;
    qInfo("%s sent=%lld", qPrintable(out), qint64(server.sent));
    QVERIFY2(grew < update::kMaxReplyBytes + (8 << 20), qPrintable(out));
    QVERIFY2(qint64(server.sent) < update::kMaxReplyBytes + (24 << 20), qPrintable(QString::number(qint64(server.sent))));
}

int main(int argc, char** argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--fetch") == 0) {
        QCoreApplication app(argc, argv);
        return fetch(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QCoreApplication app(argc, argv);
    ReplyCapTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_reply_cap.moc"
