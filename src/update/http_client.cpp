#include "update/http_client.h"

#include <QCoreApplication>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QTimer>
#include <algorithm>

#include "core/logging.h"
#include "core/numbers.h"

namespace update {

namespace {

QString address(const QUrl& url)
{
    return url.toString(QUrl::RemoveUserInfo | QUrl::FullyEncoded);
}

bool web_scheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QString quoted_address(const QUrl& url)
{
    return QLatin1Char('"') + core::neutralized(core::quoted(url.toString(QUrl::RemoveUserInfo), 1000)) +
           QLatin1Char('"');
}

// Why a redirect from `from` to `to` is not followed, or empty when it is.
QString redirect_refusal(const QUrl& from, const QUrl& to)
{
    // The target is the server's word: quoted, whatever it holds.
    const QString target = quoted_address(to);
    if (!web_scheme(to) || to.host().isEmpty())
        return QStringLiteral("已拒绝服务器的重定向: 只跟随到 http 或 https 地址，服务器却重定向到 %1: %2")
            .arg(target, address(from));
    if (from.scheme().toLower() == QLatin1String("https") && to.scheme().toLower() == QLatin1String("http"))
        return QStringLiteral("已拒绝服务器的重定向: 从 HTTPS 到不安全的 HTTP 地址 %1: %2").arg(target, address(from));
    return QString();
}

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
    const QString where = address(url);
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
    // The address in use: a failure after a redirect is the failure of the server led to.
    QUrl current = url;
    QString refused;
    QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl& target) { current = target; });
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
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A redirect that the network layer would not follow (to a scheme it has no handler for)
    // ends as the redirect's own answer: it is refused like the others, not read as the reply.
    if (follow_redirects && (error == QNetworkReply::NoError || error >= 100 ||
                             error == QNetworkReply::InsecureRedirectError) &&
        status.isValid() && status.toInt() >= 300 && status.toInt() < 400) {
        const QVariant target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
        const QByteArray location = reply->rawHeader("Location");
        const QUrl to = target.isValid() ? current.resolved(target.toUrl())
                                         : current.resolved(QUrl::fromEncoded(location));
        if (!location.isEmpty() || target.isValid()) {
            refused = redirect_refusal(current, to);
            if (refused.isEmpty())
                refused = QStringLiteral("已拒绝服务器的重定向: 无法跟随到 %1: %2")
                              .arg(quoted_address(to), address(current));
        }
    }
    answer.url = current;
    if (!too_big && refused.isEmpty() && error != QNetworkReply::OperationCanceledError) {
        answer.body += reply->read(std::max<qint64>(0, max_body + 1 - answer.body.size()));
        if (answer.body.size() > max_body) {
            too_big = true;
            answer.body.clear();
        }
    }
    if (!refused.isEmpty()) {
        answer.error = refused;
        answer.error_kind = QStringLiteral("RedirectRefused");
    } else if (too_big) {
        answer.error = QStringLiteral("回复过大 (超过 %1 字节)").arg(max_body);
        answer.error_kind = QStringLiteral("ReplyTooLarge");
    } else if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) {
        // Nothing but the two time-outs cancels a request here.
        answer.error = QStringLiteral("请求超时: %1 秒内没有收到完整的回复: %2")
                           .arg(core::number_text(timeout_ms / 1000.0), address(current));
        answer.error_kind = QStringLiteral("Timeout");
    } else {
        // Errors below 100 are the connection's (closed early, redirect loop), not the server's
        // status: an answer cut short is no answer.
        if (status.isValid() && (error == QNetworkReply::NoError || error >= 100)) {
            answer.answered = true;
            answer.status = status.toInt();
            // The network layer hands the phrase on as Latin-1: that gives back its bytes.
            answer.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().toLatin1();
        } else {
            // A loop is named by where it started, any other failure by the server that failed.
            answer.error = cause_of(error, reply->errorString(),
                                    error == QNetworkReply::TooManyRedirectsError ? url : current,
                                    answer.certificate_problem);
            answer.error_kind = QString::fromLatin1(
                QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error));
        }
    }
    delete reply;
    return answer;
}

} // namespace update
