#include "update/http_client.h"

#include <QCoreApplication>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QTimer>
#include <algorithm>

#include "core/numbers.h"

namespace update {

namespace {

// What the user can act on for each way a server certificate fails verification.
QString certificate_problem(const QSslError& e, const QUrl& url)
{
    switch (e.error()) {
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
        return QStringLiteral("证书是自签名的，不受信任");
    case QSslError::CertificateExpired:
        return QStringLiteral("证书已过期");
    case QSslError::CertificateNotYetValid:
        return QStringLiteral("证书尚未生效 (请检查本机日期和时间)");
    case QSslError::HostNameMismatch:
        return QStringLiteral("证书不属于主机 ") + url.host();
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::CertificateUntrusted:
        return QStringLiteral("证书的签发机构不受信任");
    case QSslError::CertificateRevoked:
        return QStringLiteral("证书已被吊销");
    default:
        return QStringLiteral("证书无效 (%1)").arg(e.errorString());
    }
}

// Qt's own texts name the symptom ("Operation canceled") rather than the cause.
QString cause_of(QNetworkReply::NetworkError error, const QString& detail, const QUrl& url,
                 const QString& certificate)
{
    const QString where = url.toString(QUrl::RemoveUserInfo | QUrl::FullyEncoded);
    if (error == QNetworkReply::SslHandshakeFailedError && !certificate.isEmpty())
        return QStringLiteral("服务器证书未通过验证: %1: %2").arg(certificate, where);
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("服务器拒绝连接: ") + where;
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("服务器在回复完成前关闭了连接: ") + where;
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("找不到服务器 %1: %2").arg(url.host(), where);
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral("重定向超过 %1 次，服务器可能在循环重定向: %2").arg(kMaxRedirects).arg(where);
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("服务器重定向到不安全的地址 (从 HTTPS 到 HTTP): ") + where;
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("安全连接失败 (证书或 TLS 握手): %1 (%2)").arg(where, detail);
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return QStringLiteral("网络不可用: %1 (%2)").arg(where, detail);
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("代理服务器出错: %1 (%2)").arg(where, detail);
    default:
        return QStringLiteral("网络请求失败: %1 (%2)").arg(where, detail);
    }
}

} // namespace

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
    request.setMaximumRedirectsAllowed(kMaxRedirects);

    const bool head = verb == "HEAD";
    QNetworkReply* reply = head ? manager.head(request) : manager.get(request);
    // Without a bound the network thread reads as fast as the server sends, whatever this thread
    // has taken: a long reply would be in memory before it is refused.
    reply->setReadBufferSize(kReadBufferBytes);
    bool done = false;
    bool too_big = false;
    auto refuse = [&] {
        too_big = true;
        answer.body.clear();
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        // A length announced past the cap is refused before a byte of the body is read. A HEAD
        // answer announces the length of a body that it does not send.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (!head && !too_big && length.isValid() && length.toLongLong() > max_body)
            refuse();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        if (too_big)
            return;
        answer.body += reply->read(max_body + 1 - answer.body.size());
        if (answer.body.size() > max_body)
            refuse();
    });
    // The handshake's failure says only that it failed; these say why.
    QStringList problems;
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [&](const QList<QSslError>& errors) {
        for (const QSslError& e : errors)
            if (const QString p = certificate_problem(e, reply->url()); !problems.contains(p))
                problems << p;
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [&] { done = true; });
    // The transfer time-out only bounds each wait for data; this bounds the whole exchange.
    QTimer overall;
    overall.setSingleShot(true);
    QObject::connect(&overall, &QTimer::timeout, reply, [&] { reply->abort(); });
    overall.start(timeout_ms);
    // A local loop, not QEventLoop: QThread::quit ends every QEventLoop of the thread, and a
    // request in flight must not be cut short by it.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    overall.stop();
    answer.certificate_problem = problems.join(QStringLiteral("；"));

    const QNetworkReply::NetworkError error = reply->error();
    if (!too_big && error != QNetworkReply::OperationCanceledError) {
        answer.body += reply->read(std::max<qint64>(0, max_body + 1 - answer.body.size()));
        if (answer.body.size() > max_body) {
            too_big = true;
            answer.body.clear();
        }
    }
    if (too_big) {
        answer.error = QStringLiteral("回复过大 (超过 %1 字节)").arg(max_body);
        answer.error_kind = QStringLiteral("ReplyTooLarge");
    } else if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) {
        // Nothing but the two time-outs cancels a request here.
        answer.error = QStringLiteral("请求超时: %1 秒内没有收到完整的回复: %2")
                           .arg(core::number_text(timeout_ms / 1000.0),
                                url.toString(QUrl::RemoveUserInfo | QUrl::FullyEncoded));
        answer.error_kind = QStringLiteral("Timeout");
    } else {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Errors below 100 are the connection's (closed early, redirect loop), not the server's
        // status: an answer cut short is no answer.
        if (status.isValid() && (error == QNetworkReply::NoError || error >= 100)) {
            answer.answered = true;
            answer.status = status.toInt();
            answer.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        } else {
            answer.error = cause_of(error, reply->errorString(), url, answer.certificate_problem);
            answer.error_kind = QString::fromLatin1(
                QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error));
        }
    }
    delete reply;
    return answer;
}

} // namespace update
