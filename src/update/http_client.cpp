#include "update/http_client.h"

#include <QCoreApplication>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace update {

HttpAnswer http_request(const QByteArray& verb, const QUrl& url, int timeout_ms,
                        bool follow_redirects, qint64 max_body)
{
    HttpAnswer answer;
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(timeout_ms);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         follow_redirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                          : QNetworkRequest::ManualRedirectPolicy);
    request.setMaximumRedirectsAllowed(10);

    QNetworkReply* reply = verb == "HEAD" ? manager.head(request) : manager.get(request);
    bool done = false;
    bool too_big = false;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        answer.body += reply->readAll();
        if (answer.body.size() > max_body) {
            too_big = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [&] { done = true; });
    // A local loop, not QEventLoop: QThread::quit ends every QEventLoop of the thread, and a
    // request in flight must not be cut short by it.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    if (too_big) {
        answer.error = QStringLiteral("回复过大 (超过 %1 字节)").arg(max_body);
        answer.error_kind = QStringLiteral("ReplyTooLarge");
    } else {
        answer.body += reply->readAll();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() && reply->error() != QNetworkReply::OperationCanceledError &&
            reply->error() != QNetworkReply::TimeoutError) {
            answer.answered = true;
            answer.status = status.toInt();
            answer.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        } else {
            answer.error = reply->errorString();
            answer.error_kind = QString::fromLatin1(
                QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error()));
        }
    }
    delete reply;
    return answer;
}

} // namespace update
