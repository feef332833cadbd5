#pragma once
// The process-wide log and the named loggers. Records of a logger without outputs of its own go to
// the root log; the help and update loggers keep their own files and pass nothing on.

#include <QString>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace core {

enum class Level { Debug = 10, Info = 20, Warning = 30, Error = 40, Critical = 50 };

QString level_name(Level level);

// One output of a logger: standard error or a file opened for appending. Each record goes out
// in one write, whole or not at all: a record that would pass the file-size limit (ulimit -f) or
// that the disk takes only in part leaves nothing behind, so the next record starts a line.
struct LogOutput {
    enum class Kind { Stderr, File } kind = Kind::Stderr;
    QString path;
    // Line layout: with the logger's name ("time - name - LEVEL - text") or without it.
    bool with_name = true;
    // Time format: empty for "2026-12-21 13:45:49,123", else a strftime-style format.
    QString time_format;
    int fd = -1; // owned for a file
    // Where the record goes is a regular file (a log file, or standard error led to one), and
    // whether it is appended to: then the file-size limit is looked at before each record.
    bool regular = false;
    bool append = false;
};

class Logger {
public:
    explicit Logger(QString name);
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    const QString& name() const { return name_; }

    void log(Level level, const QString& message);
    void debug(const QString& m) { log(Level::Debug, m); }
    void info(const QString& m) { log(Level::Info, m); }
    void warning(const QString& m) { log(Level::Warning, m); }
    void error(const QString& m) { log(Level::Error, m); }
    void critical(const QString& m) { log(Level::Critical, m); }

    // Outputs of this logger itself. Opening a file output creates no folder and never waits:
    // only a regular file (or a link to one) is taken, so a named pipe or a device at the log's
    // name is refused instead of holding up the start. It throws std::runtime_error naming the
    // cause in Chinese when the file cannot be opened.
    void add_stderr_output(bool with_name = true, const QString& time_format = QString());
    void add_file_output(const QString& path, bool with_name = true,
                         const QString& time_format = QString());
    int output_count() const;
    void remove_outputs();

    // A level of 0 means none of its own: the root's level applies.
    void set_level(Level level) { level_ = int(level); }
    void set_propagate(bool on) { propagate_ = on; }

private:
    friend Logger& get_logger(const QString&);
    void emit_record(const QString& logger_name, Level level, const QString& message);
    bool accepts(Level level) const;

    QString name_;
    int level_ = 0;
    bool propagate_ = true;
    mutable std::mutex mutex_;
    std::vector<LogOutput> outputs_;
};

// The logger of that name, created on first use; the empty name or "root" gives the root log.
Logger& get_logger(const QString& name);
Logger& root_logger();

// What came from a file, as a log line or message may carry it: printable characters as they
// are; backslash, double quote, control characters and bytes that are no UTF-8 escaped ("\\",
// "\"", "\n", "\t", "\r", "\x1B"); more than `max_chars` characters cut with "…" and the whole
// length in bytes. The result is one line of text whatever the file holds.
QString quoted(std::string_view raw, int max_chars = 80);
QString quoted(const QString& text, int max_chars = 80);

// A name, version or note as the user reads it in a tree, title, list or label: direction
// controls (U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069) and the other invisible format
// characters (Unicode category Cf: zero widths, soft hyphen, byte order mark, tags) shown as their
// escape "\u202E", the form `quoted` gives them, so no text is reordered or hidden. The zero-width
// joiner and non-joiner, which shape Arabic, Indic and emoji text, and everything else, line
// breaks included, are kept as they stand.
QString neutralized(const QString& text);

// Configures the process-wide log once: the folder "Log", level INFO, standard error and
// "Log//tsmain.log". A later call only makes sure the folder exists. Throws std::runtime_error
// when the folder or the file cannot be made.
void setup_logging();

// Makes the folder "Log" in the working directory where it is missing; a folder (or a link to
// one) that is there will do. Throws std::runtime_error naming the folder and the cause.
void make_log_folder();

} // namespace core
