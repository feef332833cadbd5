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
    QByteArray reason; // as the server sent it: bytes, in no declared encoding
    QByteArray body;
    // The address that answered, or the one that failed: the request's own or, after
    // redirects, the last one it was led to.
    QUrl url;
    QString error; // why there is no usable answer, in words the user can act on
    QString error_kind;
    // Why the server's certificate failed verification ("证书已过期"), empty when it did not.
    QString certificate_problem;
};

// Redirects, when followed, lead only to http and https addresses and never from https to
// http; any other is refused and named with where it led. `timeout_ms` bounds the whole
// exchange, from making the connection to the last byte, so a server that trickles its answer
// cannot hold the caller longer. A body longer than `max_body` bytes is refused and reported as
// an error, reading no more than the cap and the network layer's buffer of it; a Content-Length
// past the cap is refused before the body. A body in gzip or deflate is inflated as it comes, and
// the cap holds for what it inflates to: the reply is refused at the byte past it. Other codings,
// and compressed data that is damaged or cut short, are refused with their cause.
HttpAnswer http_request(const QByteArray& verb, const QUrl& url, int timeout_ms,
                        bool follow_redirects, qint64 max_body);

// How much of a reply the network layer holds before this thread has taken it.
inline constexpr qint64 kReadBufferBytes = 64 * 1024;

// The number of redirects a request follows before it gives up.
inline constexpr int kMaxRedirects = 10;

} // namespace update
