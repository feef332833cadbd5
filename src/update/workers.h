#pragma once
// The two worker threads of the check. Each does all of its work in `run`, touches no widget and
// ends by emitting one signal.

#include <QJsonObject>
#include <QString>
#include <QThread>
#include <QUrl>
#include <atomic>
#include <functional>

#include "update/update_check.h"

namespace update {

// One HEAD request to the root of `site` (3 s time-out, no redirect): true exactly on status 200.
// Never throws; every failure gives false. `certificate_problem`, when given, receives why the
// site's certificate failed verification, or the empty text.
bool check_network(const QUrl& site, QString* certificate_problem = nullptr);
// The same for the configured web site.
bool check_network(QString* certificate_problem = nullptr);

// 网络检查线程
class NetworkChecker : public QThread {
    Q_OBJECT
public:
    // Why the last attempt failed when the site answered with a certificate that failed
    // verification, else empty. Written before network_result, read on its report.
    QString certificate_problem;
    // The probe that each attempt calls; an empty one counts as a probe that cannot be obtained.
    std::function<bool()> probe = [this] { return check_network(&certificate_problem); };

signals:
    void network_result(bool network_ok);

protected:
    // 运行网络检查
    void run() override;
};

// The update query's one deadline in milliseconds, from sending the request to the reply's last
// byte: 30 s. The tests shorten it.
int query_timeout_ms();
void set_query_timeout_ms(int ms);

// The update reply decoded from the body. Throws std::runtime_error naming why there is none:
// an empty body, text that is not JSON, or JSON that is not an object (null, an array, ...).
QJsonObject reply_object(const QByteArray& body);

// The most characters a version in an update reply has: a version is a short name on one line.
inline constexpr int kMaxVersionChars = 100;

// The most characters of a server's reason phrase that an error text carries; a longer one is
// cut there and its length given. A reason is a few words: the checker window shows the error
// for two seconds, and the address after the reason must be in view in that time.
inline constexpr int kMaxReasonChars = 300;

// Throws std::runtime_error naming the version when the announced update's `current_version` or
// `latest_version` -> `version` is longer than any version (kMaxVersionChars): such a reply is
// malformed. A missing version is left to the dialog, which names it.
void check_versions(const QJsonObject& reply);

// 更新检查线程
class UpdateChecker : public QThread {
    Q_OBJECT
public:
    UpdateChecker(QString app_id, QString current_version, QUrl service_url = UPDATE_CHECK_URL());

    const QString app_id;
    const QString current_version;
    const QUrl service_url;

    // 停止线程: asks the thread to quit and waits up to THREAD_TIMEOUT; a thread still running
    // then reports nothing more.
    void stop();

    // The query's address with its two parameters, form-encoded.
    QUrl request_url() const;

signals:
    void update_found(const QJsonObject& update_info);
    void no_update();
    void error_occurred(const QString& error_msg);

protected:
    // 运行更新检查
    void run() override;

private:
    std::atomic<bool> silenced_{false};
};

} // namespace update
