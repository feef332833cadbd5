/*
 * Runs the update check and turns its outcome into whether the program may go on. Addresses come
 * from the environment or the stored settings, and without a usable service address the check ends
 * with no result before any window exists. Otherwise check_for_updates shows the window, handles
 * events until it is hidden, and takes over its update_result. The two wrappers map that result to
 * a bool, and an exception during the check counts as permission to go on. The log is shared and
 * set up on first use.
 */
#include "update/update_check.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QSettings>
#include <QSslSocket>
#include <cstdio>
#include <exception>
#include <mutex>
#include <stdexcept>

#include "core/logging.h"
#include "update/checker_window.h"

namespace update {

namespace {

const QString kTimeFormat = QStringLiteral("%Y-%m-%d %H:%M:%S");

// The environment variable when set and not empty, else the settings key.
QString setting(const char* env, const QString& key)
{
    // Trimming comes before the test, so a variable holding only blanks falls through to the
    // settings key.
    const QString from_env = qEnvironmentVariable(env).trimmed();
    if (!from_env.isEmpty())
        return from_env;
    return QSettings(QStringLiteral("Tesmorak"), QStringLiteral("Tesmorak"))
        .value(key)
        .toString()
        .trimmed();
}

// Rethrowing is the only way to reach the exception behind the pointer, which must not be null:
// both callers pass current_exception() from inside a catch block.
QString error_text(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("未知错误");
    }
}

// Records the failure of the check itself; the log may be what failed, so this never throws.
void log_failure(const QString& prefix, const QString& text)
{
    try {
        logger().error(prefix + text);
    } catch (...) {
        const QByteArray line = (prefix + text + QLatin1Char('\n')).toUtf8();
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fflush(stdout);
    }
}

// The check cannot run at all: the log or the HTTP client is unavailable.
struct LoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// An https address without a TLS back end would look like a dead network and stop the program.
void require_http_client(const QUrl& service, const QUrl& site)
{
    const bool https = service.scheme().toLower() == QLatin1String("https") ||
                       site.scheme().toLower() == QLatin1String("https");
    if (https && !QSslSocket::supportsSsl())
        throw LoadError("HTTPS is not available (no TLS back end)");
}

bool may_go_on(const std::optional<QString>& result)
{
    // An empty optional compares unequal to both strings, so a check that gave no result lets the
    // program go on, as does any result but these two.
    return !(result == QStringLiteral("network_error") || result == QStringLiteral("exit"));
}

} // namespace

QString update_service_url()
{
    return setting("TESMORAK_UPDATE_URL", QStringLiteral("update/service_url"));
}

bool is_web_url(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

QUrl UPDATE_CHECK_URL()
{
    // Strict parsing makes a malformed address invalid instead of repairing it. The empty QUrl
    // returned then tells check_for_updates to skip the check.
    const QUrl url(update_service_url(), QUrl::StrictMode);
    return is_web_url(url) ? url : QUrl();
}

QUrl WEBSITE_URL()
{
    const QUrl configured(setting("TESMORAK_WEBSITE_URL", QStringLiteral("update/website_url")),
                          QUrl::StrictMode);
    if (is_web_url(configured))
        return configured;
    const QUrl service = UPDATE_CHECK_URL();
    if (service.isEmpty())
        return QUrl();
    // Scheme, host and port stay: a service at /api/check?v=1 on port 8443 gives / on port 8443,
    // without the user info.
    return service.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                            QUrl::RemoveUserInfo)
        .resolved(QUrl(QStringLiteral("/")));
}

QString APP_ID()
{
    const QString id = setting("TESMORAK_UPDATE_APP_ID", QStringLiteral("update/app_id"));
    return id.isEmpty() ? kDefaultAppId : id;
}

// Tests the value's content, not its text: 0, "", [], {}, null and undefined give false, while "0"
// and [0] give true.
bool counts_as_set(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool: return value.toBool();
    case QJsonValue::Double: return value.toDouble() != 0.0;
    case QJsonValue::String: return !value.toString().isEmpty();
    case QJsonValue::Array: return !value.toArray().isEmpty();
    case QJsonValue::Object: return !value.toObject().isEmpty();
    default: return false;
    }
}

core::Logger& setup_logging()
{
    core::make_log_folder();
    core::Logger& log = core::get_logger(QStringLiteral("update_client"));
    log.set_level(core::Level::Info);
    // Outputs are cleared before the two are added, so a repeated setup does not write each line
    // twice.
    log.remove_outputs();
    log.add_file_output(QStringLiteral("Log") + QDir::separator() + QStringLiteral("update.log"),
                        false, kTimeFormat);
    log.add_stderr_output(false, kTimeFormat);
    log.set_propagate(false);
    return log;
}

core::Logger& logger()
{
    static std::mutex mutex;
    static bool ready = false;
    std::lock_guard lock(mutex);
    if (!ready) {
        setup_logging();
        // Set only after setup has returned: if it throws, the lock is released, the flag stays
        // false and the next call tries again.
        ready = true;
    }
    return core::get_logger(QStringLiteral("update_client"));
}

QString logged(const QString& text)
{
    if (text.size() <= kMaxLoggedChars)
        return text;
    qsizetype keep = kMaxLoggedChars;
    // A cut between the halves of a surrogate pair would leave a broken character. With a limit of
    // 10 and a pair at indexes 9 and 10, 9 units are kept; the count appended is that of the whole
    // text.
    if (text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.left(keep) + QStringLiteral("…(共 %1 个字符)").arg(text.size());
}

std::optional<QString> check_for_updates(QWidget* parent)
{
    core::Logger& log = logger();
    const QUrl service = UPDATE_CHECK_URL();
    if (service.isEmpty())
        return std::nullopt;
    require_http_client(service, WEBSITE_URL());
    auto* window = new UpdateCheckerWindow(parent);
    window->show();
    while (window->isVisible()) {
        // Visibility changes only inside event handling, so waiting for the next event loses
        // nothing and keeps the core free.
        try {
            // An exception that reaches this call is dropped, so the wait ends only when the
            // window is no longer visible.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        } catch (...) {
        }
    }
    // Copied out first, because the window that holds it is then handed to deleteLater.
    const std::optional<QString> result = window->update_result;
    log.info(QStringLiteral("更新检查完成，结果: ") + result.value_or(QStringLiteral("None")));
    window->deleteLater();
    return result;
}

bool check_for_updates_simple()
{
    try {
        // Called ahead of the check so that a log that cannot be set up is reported under its own
        // prefix.
        logger();
    } catch (...) {
        log_failure(QStringLiteral("无法导入更新模块: "), error_text(std::current_exception()));
        return true;
    }
    try {
        return may_go_on(check_for_updates(nullptr));
    } catch (const LoadError& e) {
        log_failure(QStringLiteral("无法导入更新模块: "), QString::fromUtf8(e.what()));
    } catch (...) {
        log_failure(QStringLiteral("更新检查过程出错: "), error_text(std::current_exception()));
    }
    return true;
}

bool check_for_updates_with_callback(const ResultCallback& success_callback,
                                     const ResultCallback& failure_callback)
{
    try {
        const std::optional<QString> result = check_for_updates(nullptr);
        if (may_go_on(result)) {
            if (success_callback)
                success_callback(result);
            return true;
        }
        // The result is never empty here: it is "network_error" or "exit".
        if (failure_callback)
            failure_callback(result);
        return false;
    } catch (...) {
        log_failure(QStringLiteral("更新检查过程出错: "), error_text(std::current_exception()));
    }
    // Reached only after an exception, which the caller sees as the result "error" together with
    // true.
    if (success_callback)
        success_callback(QStringLiteral("error"));
    return true;
}

} // namespace update
