#include "update/http_client.h"

#include <QCoreApplication>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QTimer>
#include <algorithm>
#include <optional>
#include <string_view>
#include <zlib.h>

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

// The codings a reply may come in: asked for by name, inflated here. The network layer would
// inflate them itself, but a whole network piece at a time before anyone can count it (64 kB of
// gzip is 64 MB), and its own check of the ratio ends the reply with an error and no end.
constexpr char kAcceptedCodings[] = "gzip, deflate";

// The body as it arrives, decoded from its Content-Encoding into a body of at most `limit` + 1
// bytes: one byte past the limit tells that the reply is too large, and nothing more is inflated.
class BodyDecoder {
public:
    enum class Coding { Identity, Gzip, Deflate, Unsupported };

    explicit BodyDecoder(const QByteArray& content_encoding)
        : named_(content_encoding.trimmed().toLower())
    {
        if (named_.isEmpty() || named_ == "identity")
            coding_ = Coding::Identity;
        else if (named_ == "gzip" || named_ == "x-gzip")
            coding_ = Coding::Gzip;
        else if (named_ == "deflate")
            coding_ = Coding::Deflate;
        else
            coding_ = Coding::Unsupported;
    }
    BodyDecoder(const BodyDecoder&) = delete;
    BodyDecoder& operator=(const BodyDecoder&) = delete;
    ~BodyDecoder()
    {
        if (begun_)
            inflateEnd(&z_);
    }

    Coding coding() const { return coding_; }
    // The coding as the server named it, quoted: it is the server's word.
    QString name() const
    {
        return core::neutralized(core::quoted(std::string_view(named_.constData(), size_t(named_.size())), 100));
    }

    // Adds what `wire` decodes to; false where the data cannot be decoded.
    bool feed(QByteArrayView wire, QByteArray& body, qint64 limit)
    {
        if (coding_ == Coding::Identity) {
            const qsizetype taken = std::min<qint64>(wire.size(), std::max<qint64>(0, limit + 1 - body.size()));
            make_room(body, taken, limit);
            body.append(wire.first(taken));
            return true;
        }
        if (coding_ == Coding::Unsupported)
            return false;
        if (wire.isEmpty())
            return true;
        if (!begun_) {
            // "deflate" is meant as zlib's format; some servers send the bare stream. The first two
            // bytes tell which.
            head_.append(wire);
            if (coding_ == Coding::Deflate && head_.size() < 2)
                return true;
            wire = head_;
            int window = MAX_WBITS + 16; // gzip
            if (coding_ == Coding::Deflate) {
                const int header = (uchar(head_[0]) << 8) | uchar(head_[1]);
                window = (header >> 8 & 0x0f) == Z_DEFLATED && header % 31 == 0 ? MAX_WBITS : -MAX_WBITS;
            }
            if (inflateInit2(&z_, window) != Z_OK)
                return false;
            begun_ = true;
        }
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(wire.data()));
        z_.avail_in = uInt(wire.size());
        while (z_.avail_in > 0 && body.size() <= limit) {
            if (ended_) {
                // A gzip body may hold several members, one after the other.
                if (coding_ != Coding::Gzip || inflateReset(&z_) != Z_OK)
                    return false;
                ended_ = false;
            }
            // Inflated straight into the body.
            const qsizetype old = body.size();
            make_room(body, kPiece, limit);
            const uInt room = uInt(std::min<qint64>(body.capacity() - old, limit + 1 - old));
            body.resize(old + room);
            z_.next_out = reinterpret_cast<Bytef*>(body.data() + old);
            z_.avail_out = room;
            const int r = inflate(&z_, Z_NO_FLUSH);
            body.resize(old + qsizetype(room - z_.avail_out));
            if (r == Z_STREAM_END)
                ended_ = true;
            else if (r != Z_OK)
                return false;
        }
        head_.clear();
        return true;
    }

    // True once the body has ended where its coding says it ends.
    bool complete() const { return coding_ == Coding::Identity || ended_ || (!begun_ && head_.isEmpty()); }

private:
    // The least room inflated into at a time.
    static constexpr qsizetype kPiece = 64 * 1024;

    // Room for `n` more bytes: the body grows by doubling, up to the limit and its one byte more.
    static void make_room(QByteArray& body, qsizetype n, qint64 limit)
    {
        if (body.capacity() - body.size() < n)
            body.reserve(std::min<qint64>(limit + 1, std::max<qint64>(2 * body.capacity(), body.size() + n)));
    }

    QByteArray named_;
    Coding coding_ = Coding::Identity;
    z_stream z_{};
    bool begun_ = false;
    bool ended_ = false;
    QByteArray head_; // the first bytes, until the stream can be begun
};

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

    // The codings are asked for by name, so the network layer hands the body on as it came.
    request.setRawHeader("Accept-Encoding", kAcceptedCodings);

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
    // The address in use: a failure after a redirect is the failure of the server led to.
    QUrl current = url;
    // The bound holds for the bytes that come and for what they decode to, as they come.
    std::optional<BodyDecoder> decoder;
    qint64 wire = 0;
    QString undecodable;
    auto failing_status = [&] {
        const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        return code >= 400 && code <= 599;
    };
    bool ignored = false; // a failing status's body, which cannot be decoded: read and dropped
    auto cannot_decode = [&](const QString& why) {
        answer.body.clear();
        // A failing status is the answer, whatever its body holds.
        if (failing_status()) {
            ignored = true;
            return;
        }
        undecodable = why;
        reply->abort();
    };
    auto take = [&] {
        while (!too_big && undecodable.isEmpty() && reply->bytesAvailable() > 0) {
            const QByteArray piece = reply->read(kReadBufferBytes);
            if (piece.isEmpty())
                break;
            wire += piece.size();
            if (!decoder)
                decoder.emplace(reply->rawHeader("Content-Encoding"));
            if (!ignored && decoder->coding() == BodyDecoder::Coding::Unsupported)
                cannot_decode(QStringLiteral("回复的压缩方式不受支持 (Content-Encoding: %1): %2")
                                  .arg(decoder->name(), address(current)));
            else if (!ignored && !decoder->feed(piece, answer.body, max_body))
                cannot_decode(QStringLiteral("回复的压缩数据无效 (%1): %2").arg(decoder->name(), address(current)));
            if (wire > max_body || answer.body.size() > max_body)
                refuse();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        // A length announced past the cap is refused before a byte of the body is read. A HEAD
        // answer announces the length of a body that it does not send.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (!head && !too_big && length.isValid() && length.toLongLong() > max_body)
            refuse();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
    // The handshake's failure says only that it failed; these say why.
    QStringList problems;
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [&](const QList<QSslError>& errors) {
        for (const QSslError& e : errors)
            if (const QString p = certificate_problem(e, reply->url()); !problems.contains(p))
                problems << p;
    });
    QString refused;
    QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl& target) {
        current = target;
        // The body to come is the next server's, in its own coding.
        decoder.reset();
        wire = 0;
        answer.body.clear();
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
    if (!too_big && undecodable.isEmpty() && refused.isEmpty() && error != QNetworkReply::OperationCanceledError) {
        take();
        if (!too_big && !ignored && error == QNetworkReply::NoError && decoder && !decoder->complete())
            undecodable = QStringLiteral("回复的压缩数据不完整 (%1): %2").arg(decoder->name(), address(current));
    }
    if (!refused.isEmpty()) {
        answer.error = refused;
        answer.error_kind = QStringLiteral("RedirectRefused");
    } else if (too_big) {
        answer.error = QStringLiteral("回复过大 (超过 %1 字节)").arg(max_body);
        answer.error_kind = QStringLiteral("ReplyTooLarge");
    } else if (!undecodable.isEmpty()) {
        answer.error = undecodable;
        answer.body.clear();
        answer.error_kind = QStringLiteral("ContentDecodingError");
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
