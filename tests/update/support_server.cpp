#include "support_server.h"

#include <QTcpSocket>
#include <QTimer>
#include <memory>
#include <QUrl>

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
    answers_[path] = std::move(answers);
}

int TestServer::count(const QByteArray& method, const QString& path) const
{
    int n = 0;
    for (const SeenRequest& r : requests)
        if (r.method == method && QUrl(QString::fromLatin1(r.target)).path() == path)
            ++n;
    return n;
}

void TestServer::serve(QTcpSocket* socket)
{
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    socket->setProperty("buffer", buffer);
    if (!buffer.contains("\r\n\r\n") || socket->property("served").toBool())
        return;
    socket->setProperty("served", true);
    const QList<QByteArray> words = buffer.left(buffer.indexOf("\r\n")).split(' ');
    SeenRequest seen{words.value(0), words.value(1)};
    requests.append(seen);
    const QString path = QUrl(QString::fromLatin1(seen.target)).path();
    QList<CannedAnswer>& queue = answers_[path];
    CannedAnswer a;
    if (queue.isEmpty()) {
        a.status = 404;
        a.reason = "Not Found";
    } else {
        a = queue.size() > 1 ? queue.takeFirst() : queue.first();
    }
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
    out += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\nConnection: close\r\n\r\n";
    if (a.trickle_ms <= 0 || a.body.isEmpty()) {
        out += a.body;
        socket->write(out);
        socket->disconnectFromHost();
        return;
    }
    socket->write(out);
    // One byte a tick; the timer dies with the socket, and the body bounds the ticks.
    auto* timer = new QTimer(socket);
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
    for (QTcpSocket* s : std::exchange(held_, {})) {
        if (drop)
            s->abort();
        else
            answer(s, a);
    }
}

quint16 closed_port()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
