#include "core/logging.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/save_file.h"
#include "core/save_path.h"

namespace core {

QString level_name(Level level)
{
    switch (level) {
    case Level::Debug: return QStringLiteral("DEBUG");
    case Level::Info: return QStringLiteral("INFO");
    case Level::Warning: return QStringLiteral("WARNING");
    case Level::Error: return QStringLiteral("ERROR");
    case Level::Critical: return QStringLiteral("CRITICAL");
    }
    return QStringLiteral("LEVEL");
}

namespace {

QString format_time(const QDateTime& now, const QString& fmt)
{
    if (fmt.isEmpty())
        return now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss,zzz"));
    const std::time_t t = now.toSecsSinceEpoch();
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[128];
    const size_t n = std::strftime(buf, sizeof buf, fmt.toUtf8().constData(), &tm);
    return QString::fromUtf8(buf, qsizetype(n));
}

std::mutex& registry_mutex()
{
    static std::mutex m;
    return m;
}

} // namespace

Logger::Logger(QString name) : name_(std::move(name)) {}

Logger::~Logger()
{
    remove_outputs();
}

void Logger::add_stderr_output(bool with_name, const QString& time_format)
{
    std::lock_guard lock(mutex_);
    LogOutput o;
    o.kind = LogOutput::Kind::Stderr;
    o.with_name = with_name;
    o.time_format = time_format;
    struct stat st {};
    o.regular = ::fstat(STDERR_FILENO, &st) == 0 && S_ISREG(st.st_mode);
    const int flags = ::fcntl(STDERR_FILENO, F_GETFL);
    o.append = flags >= 0 && (flags & O_APPEND);
    outputs_.push_back(o);
}

namespace {

std::runtime_error log_file_failure(const QString& path, const QString& cause)
{
    return std::runtime_error(
        (QStringLiteral("无法打开日志文件 ") + QFileInfo(path).absoluteFilePath() + QStringLiteral("：") + cause)
            .toStdString());
}

// Opens the log for appending as a save target is opened: what the name leads to is looked at
// first without being opened for writing (a device is not touched), and the open itself never
// waits (a named pipe without a reader would hold the start for ever). Only a regular file, or a
// link to one, is a log.
int open_log(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    const int look = ::open(native.constData(), O_PATH | O_CLOEXEC);
    if (look >= 0) {
        const bool looked = ::fstat(look, &st) == 0;
        ::close(look);
        if (looked && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
            throw log_file_failure(path, not_a_file_cause(st.st_mode));
    }
    const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        // Put there meanwhile: a named pipe nobody reads, or a socket, refuses the open itself.
        if (::stat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
            throw log_file_failure(path, not_a_file_cause(st.st_mode));
        // Through a link, what is wrong is the place it names, as the save roads say.
        if (error != ELOOP && ::lstat(native.constData(), &st) == 0 && S_ISLNK(st.st_mode))
            throw log_file_failure(path, link_cause(error, path));
        throw log_file_failure(path, system_cause(error));
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        const int error = errno;
        ::close(fd);
        throw log_file_failure(path, system_cause(error));
    }
    if (!S_ISREG(opened.st_mode)) {
        ::close(fd);
        throw log_file_failure(path, not_a_file_cause(opened.st_mode));
    }
    // Writing a regular file does not wait; the flag was for the open.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// One record in one write, whole or not at all. A record whose end would pass the file-size
// limit is not begun; one the disk took only in part is taken back, so that no later record is
// glued to a cut line, unless something was written after it meanwhile.
void write_record(const LogOutput& o, const QByteArray& bytes)
{
    const int fd = o.kind == LogOutput::Kind::File ? o.fd : STDERR_FILENO;
    if (o.regular) {
        rlimit limit {};
        struct stat st {};
        if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && ::fstat(fd, &st) == 0) {
            const off_t at = o.append ? st.st_size : ::lseek(fd, 0, SEEK_CUR);
            if (at >= 0 && rlim_t(at) + rlim_t(bytes.size()) > limit.rlim_cur)
                return;
        }
    }
    const char* p = bytes.constData();
    size_t left = size_t(bytes.size());
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n > 0) {
            p += n;
            left -= size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    const size_t written = size_t(bytes.size()) - left;
    if (left == 0 || written == 0 || !o.regular)
        return;
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    struct stat now {};
    if (end >= off_t(written) && ::fstat(fd, &now) == 0 && now.st_size == end)
        (void)::ftruncate(fd, end - off_t(written));
}

} // namespace

void Logger::add_file_output(const QString& path, bool with_name, const QString& time_format)
{
    // A line past the file-size limit is then lost, not the program.
    take_file_size_limit_as_failure();
    const int fd = open_log(path);
    std::lock_guard lock(mutex_);
    LogOutput o;
    o.kind = LogOutput::Kind::File;
    o.path = path;
    o.with_name = with_name;
    o.time_format = time_format;
    o.fd = fd;
    o.regular = true;
    o.append = true;
    outputs_.push_back(o);
}

int Logger::output_count() const
{
    std::lock_guard lock(mutex_);
    return int(outputs_.size());
}

void Logger::remove_outputs()
{
    std::lock_guard lock(mutex_);
    for (auto& o : outputs_)
        if (o.fd >= 0)
            ::close(o.fd);
    outputs_.clear();
}

bool Logger::accepts(Level level) const
{
    int effective = level_;
    if (effective == 0 && this != &root_logger())
        effective = root_logger().level_;
    if (effective == 0)
        effective = int(Level::Warning);
    return int(level) >= effective;
}

void Logger::emit_record(const QString& logger_name, Level level, const QString& message)
{
    std::lock_guard lock(mutex_);
    const QDateTime now = QDateTime::currentDateTime();
    for (auto& o : outputs_) {
        QString line = format_time(now, o.time_format) + QStringLiteral(" - ");
        if (o.with_name)
            line += logger_name + QStringLiteral(" - ");
        line += level_name(level) + QStringLiteral(" - ") + message + QLatin1Char('\n');
        if (o.kind == LogOutput::Kind::Stderr)
            std::fflush(stderr);   // what the program printed before comes first
        write_record(o, line.toUtf8());
    }
}

void Logger::log(Level level, const QString& message)
{
    if (!accepts(level))
        return;
    emit_record(name_, level, message);
    if (propagate_ && this != &root_logger())
        root_logger().emit_record(name_, level, message);
}

Logger& root_logger()
{
    static Logger root(QStringLiteral("root"));
    return root;
}

Logger& get_logger(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String("root"))
        return root_logger();
    static std::map<QString, std::unique_ptr<Logger>> loggers;
    std::lock_guard lock(registry_mutex());
    auto& slot = loggers[name];
    if (!slot)
        slot = std::make_unique<Logger>(name);
    return *slot;
}

void make_log_folder()
{
    if (::mkdir("Log", 0777) == 0)
        return;
    const int error_number = errno;
    if (QFileInfo(QStringLiteral("Log")).isDir())
        return;
    throw std::runtime_error((QStringLiteral("无法创建日志文件夹 ") + QDir::current().absoluteFilePath(QStringLiteral("Log")) +
                              QStringLiteral("：") +
                              (error_number == EEXIST ? not_a_folder_cause(QStringLiteral("Log")) : system_cause(error_number)))
                                 .toStdString());
}

void setup_logging()
{
    make_log_folder();
    Logger& root = root_logger();
    if (root.output_count() > 0)
        return;
    root.set_level(Level::Info);
    root.add_stderr_output();
    root.add_file_output(QStringLiteral("Log//tsmain.log"));
}

namespace {

QString escaped_byte(uint v)
{
    return QStringLiteral("\\x") + QString::number(v, 16).rightJustified(2, QLatin1Char('0')).toUpper();
}

// Characters that reorder or hide the text around them: every format character (all direction
// controls are among them).
bool is_format(char32_t c)
{
    return QChar::category(c) == QChar::Other_Format;
}

QString escaped_code_point(char32_t c)
{
    return QStringLiteral("\\u") + QString::number(uint(c), 16).rightJustified(4, QLatin1Char('0')).toUpper();
}

// One code point as the quoted text shows it.
void append_quoted(QString& out, char32_t c)
{
    switch (c) {
    case '\\': out += QStringLiteral("\\\\"); return;
    case '"': out += QStringLiteral("\\\""); return;
    case '\n': out += QStringLiteral("\\n"); return;
    case '\r': out += QStringLiteral("\\r"); return;
    case '\t': out += QStringLiteral("\\t"); return;
    default: break;
    }
    // Control characters, the two Unicode line breaks and the direction overrides would break
    // or disguise the line.
    const bool hidden = QChar::category(c) == QChar::Other_Control || c == 0x2028 || c == 0x2029 ||
                        is_format(c);
    if (hidden)
        out += c < 0x100 ? escaped_byte(uint(c)) : escaped_code_point(c);
    else
        out += QString::fromUcs4(&c, 1);
}

QString cut(const QString& text, int shown, int max_chars, qsizetype bytes)
{
    if (shown <= max_chars)
        return text;
    return text + QStringLiteral("…(共 %1 字节)").arg(bytes);
}

} // namespace

QString quoted(std::string_view raw, int max_chars)
{
    QString out;
    int shown = 0;
    const auto* b = reinterpret_cast<const unsigned char*>(raw.data());
    const size_t n = raw.size();
    for (size_t i = 0; i < n;) {
        if (shown == max_chars) {
            ++shown;
            break;
        }
        const unsigned char c = b[i];
        int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool valid = len > 0 && i + size_t(len) <= n;
        for (int k = 1; valid && k < len; ++k) {
            valid = (b[i + size_t(k)] & 0xC0) == 0x80;
            cp = (cp << 6) | (b[i + size_t(k)] & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode are no UTF-8 either.
        static const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        valid = valid && cp >= least[len] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
        if (!valid) {
            out += escaped_byte(c);
            ++i;
        } else {
            append_quoted(out, cp);
            i += size_t(len);
        }
        ++shown;
    }
    return cut(out, shown, max_chars, qsizetype(n));
}

QString quoted(const QString& text, int max_chars)
{
    QString out;
    int shown = 0;
    for (const char32_t c : text.toUcs4()) {
        if (shown == max_chars) {
            ++shown;
            break;
        }
        append_quoted(out, c);
        ++shown;
    }
    return cut(out, shown, max_chars, text.toUtf8().size());
}

QString neutralized(const QString& text)
{
    bool any = false;
    for (const QChar ch : text)
        any = any || ch.category() == QChar::Other_Format || ch.isSurrogate();
    if (!any)
        return text;
    QString out;
    out.reserve(text.size() + 16);
    for (const char32_t c : text.toUcs4()) {
        // The joiners shape Arabic, Indic and emoji text and reorder nothing: they stay.
        if (is_format(c) && c != 0x200C && c != 0x200D)
            out += escaped_code_point(c);
        else
            out += QString::fromUcs4(&c, 1);
    }
    return out;
}

} // namespace core
