#pragma once
// One blocking HTTP exchange for the worker threads: it runs the calling thread's own events
// until the answer is in, so it needs a thread with an event dispatcher (any QThread has one).

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace update {

struct HttpAnswer {
    bool answered = false; // a status line arrived
    int status = 0;
    QString reason;
    QByteArray body;
    QString error; // why there is no usable answer
    QString error_kind;
};

// `timeout_ms` bounds making the connection and every wait for data. A body longer than
// `max_body` bytes is cut off and reported as an error.
HttpAnswer http_request(const QByteArray& verb, const QUrl& url, int timeout_ms,
                        bool follow_redirects, qint64 max_body);

} // namespace update
