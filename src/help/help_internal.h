#pragma once
// Shared by the help window's source files: ordered-map assignment and code-point text helpers.

#include <QFileInfo>
#include <QList>
#include <QString>
#include <optional>
#include <string>

#include "core/logging.h"
#include "help/help_window.h"

namespace help::detail {

inline const QString kLoggerName = QStringLiteral("help_system");

// A name or an address from the help folder or a page, as a log line carries it: one line of text
// whatever it holds (a file may be named with a line break), and whole as long as a path may be.
inline QString in_log(const QString& text)
{
    return core::quoted(text, 4096);
}

inline void assign(OrderedMap& map, const QString& key, const QString& value)
{
    for (auto& [k, v] : map)
        if (k == key) {
            v = value;
            return;
        }
    map.emplace_back(key, value);
}

inline std::u32string code_points(const QString& s)
{
    const QList<uint> cps = s.toUcs4();
    return std::u32string(cps.begin(), cps.end());
}

inline QString from_code_points(const std::u32string& s, size_t pos = 0, size_t n = std::u32string::npos)
{
    const std::u32string part = s.substr(pos, n);
    return QString::fromUcs4(part.data(), qsizetype(part.size()));
}

// Lower case one code point at a time, so that positions stay those of the original text.
inline std::u32string lower_cps(const QString& s)
{
    std::u32string out = code_points(s);
    for (char32_t& c : out)
        c = QChar::toLower(c);
    return out;
}

// A file as it was read: its bytes, or why there are none.
struct FileRead {
    enum class Result { Read, Outside, Missing, NotPermitted, Folder, NotAFile, Failed };
    Result result = Result::Failed;
    QByteArray bytes;
    QString cause; // what the system said, in the user's words, for NotAFile and Failed
};

// Opens the file at `path` and reads it whole from that same descriptor. With a `wall`, the file
// read is the one whose real path (the system's own, for the open descriptor) lies inside that
// folder: a page swapped for a link to a file elsewhere between any check and the read is
// refused, and no byte of it is read. A name that already leads outside is refused before it is
// opened at all. Without a wall any file is read.
FileRead read_file(const QString& path, const QString* wall);

// Registers the scheme under which the help view gets the files its pages load; before the first
// web view of the process is made.
void register_help_file_scheme();

// A page's text as the reader gives it (`HelpWindow::_read_file_content`), read through
// read_file: one log record for each failure, and `outside` set for a page refused at the wall.
std::optional<QString> read_page(const QString& path, const QString* wall, bool* outside = nullptr);

} // namespace help::detail
