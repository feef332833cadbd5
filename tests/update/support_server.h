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
    qint64 content_length = -1; // the Content-Length announced; -1 for the body's own size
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

// `data` compressed as a server sends it: gzip, deflate in zlib's format, or the bare deflate
// stream that some servers send as "deflate".
enum class Packing { Gzip, Zlib, Bare };
QByteArray packed(const QByteArray& data, Packing how);
// `bytes` blanks packed so, made of one compressed mebibyte repeated: a gibibyte of them takes a
// megabyte and a moment to make.
QByteArray packed_blanks(qint64 bytes, Packing how);

// An update reply announcing a forced update whose notes are `notes`, the inside of a JSON string.
QByteArray forced_reply(const QByteArray& notes);
// `text` with every character written as a JSON escape: "\u4FEE", or a surrogate pair.
QByteArray json_escaped(const QString& text);
// Change notes of the most characters a reply carries: Chinese, or characters beyond the basic
// plane (CJK extension B), which take four bytes in UTF-8 and twelve when escaped.
QString longest_notes(bool astral);

// A port on 127.0.0.1 that nothing listens on.
quint16 closed_port();
