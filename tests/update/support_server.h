#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for the update tests. Each path has a queue of canned
// answers (the last one repeats); every request is recorded. Answers close the connection.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

struct CannedAnswer {
    int status = 200;
    QByteArray reason = "OK";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    bool hold = false; // accept the request and answer nothing until release_held()
    int trickle_ms = 0; // send the body one byte every so many milliseconds
};

struct SeenRequest {
    QByteArray method;
    QByteArray target; // path and query as sent
};

CannedAnswer json_answer(const QByteArray& body, int status = 200, const QByteArray& reason = "OK");

class TestServer : public QObject {
    Q_OBJECT
public:
    TestServer();
    ~TestServer() override;

    quint16 port() const { return server_.serverPort(); }
    QString url(const QString& path) const;
    void on(const QString& path, QList<CannedAnswer> answers);
    QList<SeenRequest> requests;
    int count(const QByteArray& method, const QString& path) const;
    // Answers the held requests with `answer` (or just drops them when `drop`).
    void release_held(const CannedAnswer& answer, bool drop = false);

private:
    void serve(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const CannedAnswer& a);
    QTcpServer server_;
    QMap<QString, QList<CannedAnswer>> answers_;
    QList<QTcpSocket*> held_;
};

// A port on 127.0.0.1 that nothing listens on.
quint16 closed_port();
