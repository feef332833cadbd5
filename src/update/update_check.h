#pragma once
// The start-up update check: its entry functions, its settings and its own log.
//
// Settings (QSettings("Tesmorak", "Tesmorak"); an environment variable, when set and not empty,
// takes precedence over its key):
//   update/service_url   TESMORAK_UPDATE_URL          the update query's full address, for example
//                                                     "https://updates.example.com/api/check-update";
//                                                     no default: without a usable http(s) address
//                                                     the check answers at once, with no window and
//                                                     no network traffic
//   update/website_url   TESMORAK_WEBSITE_URL         the maker's web site (probed at its root, opened
//                                                     by the update dialog); default: the root of
//                                                     the service address
//   update/app_id        TESMORAK_UPDATE_APP_ID       the application id sent with the query;
//                                                     default "10001"

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QJsonValue;
class QWidget;

namespace core {
class Logger;
}

namespace update {

inline const QString CURRENT_VERSION = QStringLiteral("Tesmorak_v1.1.0202508");
// How long stopping the query thread waits for it, in milliseconds.
inline constexpr int THREAD_TIMEOUT = 3000;
inline const QString kDefaultAppId = QStringLiteral("10001");
// The longest change notes a reply carries whole, in characters of any script.
inline constexpr qint64 kMaxNotesChars = 700000;
// Bodies longer than this, as sent or as inflated, are refused. It holds the longest notes
// however the server writes them: a character beyond the basic plane, escaped as a surrogate
// pair ("\uD83D\uDE00"), takes 12 bytes; a megabyte more is for the rest of the reply.
inline constexpr qint64 kMaxReplyBytes = kMaxNotesChars * 12 + (1 << 20);

// The configured service address as written, or empty.
QString update_service_url();
// The service address when it is a usable http(s) address, else an empty URL.
QUrl UPDATE_CHECK_URL();
// The maker's web site: the configured http(s) address, else the root of the service address,
// else an empty URL.
QUrl WEBSITE_URL();
QString APP_ID();

// True for an http or https address with a host.
bool is_web_url(const QUrl& url);

// The update reply's rule for a field: present and not null, false, zero or empty.
bool counts_as_set(const QJsonValue& value);

// Sets up "Log/update.log" (appending) and standard error for the logger "update_client", which
// passes nothing on to the process-wide log. Every call replaces the outputs of the last one.
// Throws std::runtime_error when the folder or the file cannot be made.
core::Logger& setup_logging();
// The update log, set up on first use.
core::Logger& logger();

// The most characters of a text that the update log keeps in a record; the window shows a text
// whole, the log need not hold a reason phrase of a megabyte three times.
inline constexpr int kMaxLoggedChars = 2000;
// `text` as a record carries it: longer texts cut, with "…(共 N 个字符)" naming their length.
QString logged(const QString& text);

// Runs the whole check in the checker window and returns its result: "network_error", "exit",
// "continue", "no_update", "error", or nothing when the window was closed before a result (and
// at once, without a window, when no service address is configured).
std::optional<QString> check_for_updates(QWidget* parent = nullptr);

// The start-up check. Answers false exactly when the program must stop (the network probe
// failed, or a forced update was announced); every other outcome and every failure answers true.
bool check_for_updates_simple();

using ResultCallback = std::function<void(const std::optional<QString>&)>;
// Same answer as check_for_updates_simple; calls success_callback or failure_callback with the
// result. A failure (of the check or of a callback) calls success_callback with "error".
bool check_for_updates_with_callback(const ResultCallback& success_callback = {},
                                     const ResultCallback& failure_callback = {});

} // namespace update
