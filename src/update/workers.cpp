/*
 * Does the network work of the update check on background threads: a probe of the web site, and a
 * query to the update service about a newer version. One thread repeats its probe up to three
 * times and reports a single yes or no. The other builds the query address, sends it, decodes the
 * JSON reply and reports an update, no update or an error text. Failures along that path are
 * thrown with their kind, stage and address, which the log records before the error signal goes
 * out. The deadline and the silencing flag are atomic, because another thread may set them while a
 * query runs.
 */
#include "update/workers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <exception>
#include <limits>
#include <string_view>
#include <stdexcept>

#include "core/logging.h"
#include "update/http_client.h"
#include "update/update_dialog.h"

namespace update {

namespace {

// Leaves user name and password out of the text; the rest stays percent-encoded, so unusual
// characters appear as escapes.
QString shown_address(const QUrl& url)
{
    return url.toString(QUrl::RemoveUserInfo | QUrl::FullyEncoded);
}

// A failure of the update query, with what the detail record shows.
struct QueryError : std::runtime_error {
    // The base class stores the text as UTF-8 bytes, so whoever catches this must turn what() back
    // with QString::fromUtf8.
    QueryError(const QString& text, QString kind, QString stage, QUrl where = QUrl())
        : std::runtime_error(text.toStdString()), kind(std::move(kind)), stage(std::move(stage)), where(std::move(where))
    {
    }
    QString kind;
    QString stage;
    QUrl where; // the address that failed, after the redirects followed; empty before a request
};

// Atomic because the worker thread reads it at the start of a query, while the setter may run in
// another thread.
std::atomic<int> g_query_timeout_ms{30000};

// A failure of decoding the reply, before it is known to be an object.
struct ReplyShapeError : std::runtime_error {
    ReplyShapeError(const QString& text, QString kind)
        : std::runtime_error(text.toStdString()), kind(std::move(kind))
    {
    }
    QString kind;
};

// Form encoding writes a blank as a plus sign. A real plus is already %2B by then, so the two stay
// apart: "a b+c" becomes "a+b%2Bc".
QByteArray form_encode(const QString& value)
{
    return QUrl::toPercentEncoding(value, QByteArray(), QByteArray(" ")).replace("%20", "+");
}

QString status_error(const HttpAnswer& answer)
{
    // The caller passes only 400 to 599, so one comparison splits them: 499 is a client error, 500
    // a server error.
    const QString side = answer.status < 500 ? QStringLiteral("Client Error")
                                             : QStringLiteral("Server Error");
    // The server's words: UTF-8 where they are, other bytes escaped; whole up to the length of
    // any reason, since the user reads them in the window, and past it cut with its length, so
    // that the address after it can be read too.
    // Direction marks too (quoting leaves them) are written out.
    const QString reason = core::neutralized(core::quoted(
        std::string_view(answer.reason.constData(), size_t(answer.reason.size())), kMaxReasonChars));
    // The last three texts go in through one arg call, which fills its places in a single pass.
    // With chained calls, a "%4" in the server's reason would be replaced by the address.
    return QStringLiteral("%1 %2: %3 for url: %4")
        .arg(answer.status)
        .arg(side, reason, shown_address(answer.url));
}

} // namespace

int query_timeout_ms()
{
    return g_query_timeout_ms;
}

void set_query_timeout_ms(int ms)
{
    g_query_timeout_ms = ms;
}

QJsonObject reply_object(const QByteArray& body)
{
    // A body of blanks alone counts as empty too, and gets its own message instead of a parser
    // error.
    if (body.trimmed().isEmpty())
        throw ReplyShapeError(QStringLiteral("回复为空，不是 JSON"), QStringLiteral("JSONDecodeError"));
    // Kept apart from inner_error below, so that the position in the last message counts from the
    // start of the body itself, without the added bracket.
    QJsonParseError parse_error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parse_error);
    if (parse_error.error == QJsonParseError::NoError && doc.isObject())
        return doc.object();
    if (parse_error.error == QJsonParseError::NoError && doc.isArray())
        throw ReplyShapeError(QStringLiteral("回复是 JSON 数组，不是 JSON 对象"), QStringLiteral("JSONTypeError"));
    // QJsonDocument takes only objects and arrays: a single value of another kind is valid JSON
    // all the same, and is named as what it is.
    QJsonParseError inner_error;
    // Brackets turn a lone value into an array the parser accepts: 42 becomes [42] with one
    // element. A body such as 1,2 gives two elements and is still reported as invalid JSON.
    const QJsonDocument wrapped = QJsonDocument::fromJson("[" + body + "]", &inner_error);
    if (inner_error.error == QJsonParseError::NoError && wrapped.array().size() == 1) {
        const QJsonValue v = wrapped.array().first();
        QString what;
        switch (v.type()) {
        case QJsonValue::Null: what = QStringLiteral("null"); break;
        case QJsonValue::Bool: what = v.toBool() ? QStringLiteral("true") : QStringLiteral("false"); break;
        case QJsonValue::Double: what = QStringLiteral("数字"); break;
        case QJsonValue::String: what = QStringLiteral("字符串"); break;
        default: what = QStringLiteral("值"); break;
        }
        throw ReplyShapeError(QStringLiteral("回复是 JSON %1，不是 JSON 对象").arg(what),
                              QStringLiteral("JSONTypeError"));
    }
    throw ReplyShapeError(QStringLiteral("回复不是有效的 JSON: %1 (位置 %2)")
                              .arg(parse_error.errorString())
                              .arg(parse_error.offset),
                          QStringLiteral("JSONDecodeError"));
}

void check_versions(const QJsonObject& reply)
{
    const QJsonValue latest = reply.value(QStringLiteral("latest_version"));
    // Where latest_version is missing or not an object, toObject gives an empty object, so its
    // version is undefined and the loop skips it.
    const std::pair<QString, QJsonValue> versions[] = {
        {QStringLiteral("当前版本号"), reply.value(QStringLiteral("current_version"))},
        {QStringLiteral("最新版本号"), latest.toObject().value(QStringLiteral("version"))},
    };
    for (const auto& [name, value] : versions) {
        if (value.isUndefined())
            continue;
        // Counts code points rather than UTF-16 units, so a character outside the basic plane
        // counts once. Exactly 100 characters pass, 101 throw.
        const qsizetype chars = QStringView(plain_text(value)).toUcs4().size();
        if (chars > kMaxVersionChars)
            throw ReplyShapeError(QStringLiteral("回复中的%1长达 %2 个字符，不是版本号 (最多 %3 个字符)")
                                      .arg(name)
                                      .arg(chars)
                                      .arg(kMaxVersionChars),
                                  QStringLiteral("MalformedReply"));
    }
}

bool check_network(const QUrl& site, QString* certificate_problem)
{
    try {
        // Cleared before any early return, so the caller never reads a reason left from an earlier
        // probe.
        if (certificate_problem)
            certificate_problem->clear();
        if (!is_web_url(site))
            return false;
        // Keeps only scheme, host and port and then adds the root path: a site path of /a/b?x=1 is
        // probed as /.
        const QUrl root = site.adjusted(QUrl::RemovePath | QUrl::RemoveQuery |
                                        QUrl::RemoveFragment | QUrl::RemoveUserInfo)
                              .resolved(QUrl(QStringLiteral("/")));
        const HttpAnswer answer = http_request("HEAD", root, 3000, false, 0);
        if (certificate_problem && !answer.answered)
            *certificate_problem = answer.certificate_problem;
        // Since redirects are not followed, a 301 counts as a failure just like a 404.
        return answer.answered && answer.status == 200;
    } catch (...) {
        return false;
    }
}

bool check_network(QString* certificate_problem)
{
    return check_network(WEBSITE_URL(), certificate_problem);
}

void NetworkChecker::run()
{
    bool network_ok = false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        try {
            // Thrown inside the loop's try, so a missing probe is logged and tried again like any
            // failed attempt.
            if (!probe)
                throw std::runtime_error("网络检查函数不可用");
            // Emptied before each attempt, so what is left at the signal belongs to the last
            // attempt alone.
            certificate_problem.clear();
            if (probe()) {
                network_ok = true;
                break;
            }
        } catch (const std::exception& e) {
            logger().error(QStringLiteral("网络检查异常 (第%1次): ").arg(attempt + 1) +
                           QString::fromUtf8(e.what()));
        } catch (...) {
            logger().error(QStringLiteral("网络检查异常 (第%1次): ").arg(attempt + 1));
        }
        // No pause after the third attempt. With the default probe's 3 s limit, the report comes
        // after about 11 s at worst: three probes and two pauses.
        if (attempt < 2)
            QThread::sleep(1);
    }
    // Has its own try so that a failing log here cannot keep the result signal from being emitted.
    try {
        logger().info(QStringLiteral("网络检查完成，结果: ") +
                      (network_ok ? QStringLiteral("True") : QStringLiteral("False")));
    } catch (...) {
    }
    emit network_result(network_ok);
}

// The thread gets no parent, so its creator has to manage its lifetime. The three values are const
// members, which lets run read them without a lock.
UpdateChecker::UpdateChecker(QString app_id, QString current_version, QUrl service_url)
    : QThread(nullptr),
      app_id(std::move(app_id)),
      current_version(std::move(current_version)),
      service_url(std::move(service_url))
{
}

QUrl UpdateChecker::request_url() const
{
    QUrl url = service_url;
    // A query already in the service address is kept, and the two parameters follow it after an
    // ampersand. The fully encoded form is plain ASCII, so Latin-1 loses nothing.
    QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
    if (!query.isEmpty())
        query += '&';
    query += "app_id=" + form_encode(app_id) + "&current_version=" + form_encode(current_version);
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

void UpdateChecker::run()
{
    try {
        try {
            const QUrl url = request_url();
            if (!is_web_url(url))
                throw QueryError(QStringLiteral("更新服务地址无效: ") + url.toString(),
                                 QStringLiteral("InvalidUrl"), QStringLiteral("准备请求"));
            const HttpAnswer answer = http_request("GET", url, query_timeout_ms(), true, kMaxReplyBytes);
            // An answer without an address falls back to the one asked, so the error record still
            // names a place.
            const QUrl where = answer.url.isEmpty() ? url : answer.url;
            if (!answer.answered)
                throw QueryError(answer.error, answer.error_kind, QStringLiteral("发送请求"), where);
            // Other statuses go on to the decoder; a 204 with no body, for example, then fails
            // there as an empty reply.
            if (answer.status >= 400 && answer.status <= 599)
                throw QueryError(status_error(answer), QStringLiteral("HTTPError"),
                                 QStringLiteral("检查状态"), where);
            QJsonObject reply;
            bool found = false;
            try {
                reply = reply_object(answer.body);
                found = counts_as_set(reply.value(QStringLiteral("success"))) &&
                        counts_as_set(reply.value(QStringLiteral("has_update")));
                // A version no version can be would hold the dialog, and with it the start,
                // while it is laid out.
                if (found)
                    check_versions(reply);
            } catch (const ReplyShapeError& e) {
                // Rethrown as a QueryError to add the stage and address, which the decoding
                // functions do not know.
                throw QueryError(QString::fromUtf8(e.what()), e.kind, QStringLiteral("解析回复"), where);
            }
            if (silenced_)
                return;
            if (found)
                emit update_found(reply);
            else
                emit no_update();
        } catch (const QueryError& e) {
            const QString text = QString::fromUtf8(e.what());
            logger().error(QStringLiteral("检查更新异常: ") + logged(text));
            // The server that failed, and where the query was led to it from.
            const QUrl asked = request_url();
            const QUrl where = e.where.isEmpty() ? asked : e.where;
            QString detail = QStringLiteral("%1: %2\n  阶段: %3\n  地址: %4")
                                 .arg(e.kind, logged(text), e.stage, shown_address(where));
            // Compared without user name and password, so that a difference in those alone is not
            // reported as a redirect.
            if (where.adjusted(QUrl::RemoveUserInfo) != asked.adjusted(QUrl::RemoveUserInfo))
                detail += QStringLiteral("\n  重定向自: ") + shown_address(asked);
            logger().error(QStringLiteral("异常详情: ") + detail);
            // A silenced thread still writes its log records; only the signal is held back.
            if (!silenced_)
                emit error_occurred(text);
        } catch (const std::exception& e) {
            const QString text = QString::fromUtf8(e.what());
            logger().error(QStringLiteral("检查更新异常: ") + logged(text));
            logger().error(QStringLiteral("异常详情: ") + QStringLiteral("std::exception: ") + logged(text));
            if (!silenced_)
                emit error_occurred(text);
        }
    } catch (...) {
        // The log itself failed; the window still learns of the failure.
        if (!silenced_)
            emit error_occurred(QStringLiteral("未知错误"));
    }
}

void UpdateChecker::stop()
{
    // quit only ends an event loop, and run starts none, so the wait below is what gives the query
    // time to finish. After a time-out the thread is still running, and the object must outlive
    // it, since destroying a running QThread aborts the program.
    quit();
    if (!wait(THREAD_TIMEOUT))
        silenced_ = true;
}

} // namespace update
