#pragma once
// Shared by the help window's source files: ordered-map assignment and code-point text helpers.

#include <QFileInfo>
#include <QList>
#include <functional>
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

// A path that holds a NUL or another control character: the system would open another file
// than the one named (a NUL ends the name it is given), so such a path is neither judged nor
// opened. No page or picture of the help folder is named so.
bool holds_control(const QString& path);

// A file as it was read: its bytes, or why there are none.
struct FileRead {
    enum class Result { Read, Outside, Missing, NotPermitted, Folder, NotAFile, TooLarge, ControlCharacter, Failed };
    Result result = Result::Failed;
    QByteArray bytes;
    QString cause; // what the system said, in the user's words, for NotAFile and Failed
    // For TooLarge: the size the open file had, or -1 when it grew past the limit while it was
    // read.
    qint64 size = -1;
};

// What a page's text may be: the web view shows no page from a larger file (kPageLimit), so none
// is read. The files a page loads (pictures, style sheets) are not turned into a page's text and
// may be larger, within a bound of their own.
inline constexpr qint64 kServedFileLimit = 64 * 1024 * 1024;

// Opens the file at `path` and reads it from that same descriptor, at most `limit` bytes: its
// size is judged on the open file before a byte is read, and no read asks for more than the
// limit and one byte, so a file that grows meanwhile is refused (TooLarge) as soon as it has
// passed the limit. With a `wall`, the file read is the one whose real path (the system's own,
// for the open descriptor) lies inside that folder: a page swapped for a link to a file
// elsewhere between any check and the read is refused, and no byte of it is read. A name that
// already leads outside is refused before it is opened at all, and a path that holds a control
// character before anything is judged (ControlCharacter). Without a wall any file is read.
FileRead read_file(const QString& path, const QString* wall, qint64 limit);

// For tests: the steps between which the file system may change under the help window. The hook
// runs at each with the path concerned; none is set in the program.
enum class Step {
    SizeJudged,   // a file's size is judged, its bytes not yet read
    FolderToOpen, // the catalogue found a sub-folder in its parent's listing and opens it next
    FolderToList, // the catalogue holds a folder open and lists it next
};
void set_step_hook(std::function<void(Step, const QString& path)> hook);
void step(Step at, const QString& path);

// Registers the scheme under which the help view gets the files its pages load; before the first
// web view of the process is made.
void register_help_file_scheme();

// A page's text as the reader gives it (`HelpWindow::_read_file_content`), read through
// read_file within kPageLimit: one log record for each failure, and `why` set to what refused it.
std::optional<QString> read_page(const QString& path, const QString* wall, FileRead* why = nullptr);

// What the view says of a page that it cannot show, as it says of any page too large for it.
QString too_large_text(qint64 size);

} // namespace help::detail
