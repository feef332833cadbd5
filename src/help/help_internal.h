#pragma once
// Shared by the help window's source files: ordered-map assignment and code-point text helpers.

#include <QByteArray>
#include <QFileInfo>
#include <QList>
#include <functional>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/descriptor.h"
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

// The same for a name as the system holds it, bytes that are no UTF-8 written out ("\xFF").
inline QString in_log(std::string_view bytes)
{
    return core::quoted(bytes, 4096);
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
    enum class Result { Read, Outside, Missing, NotPermitted, Folder, NotAFile, TooLarge, TooLargeToShow, ControlCharacter, Failed };
    Result result = Result::Failed;
    QByteArray bytes;
    QString cause; // what the system said, in the user's words, for NotAFile and Failed
    // For TooLarge: the size the open file had, or -1 when it grew past the limit while it was
    // read. For TooLargeToShow: the length of the page as the web view would be handed it.
    qint64 size = -1;
};

// What a page's text may be: the web view shows no page from a larger file (kPageLimit), so none
// is read. The files a page loads (pictures, style sheets) are not turned into a page's text and
// may be larger, within a bound of their own.
inline constexpr qint64 kServedFileLimit = 64 * 1024 * 1024;

// The help folder, held open by the one name that is followed to it (it may be a link, as a
// per-user tree's is): every file below it is reached from this descriptor, so that no name on
// the way can lead out of it, however the folders below are renamed or exchanged meanwhile.
class HelpFolder {
public:
    explicit HelpFolder(const QString& path);
    explicit operator bool() const { return bool(fd_); }
    int fd() const { return fd_.get(); }
    // The names below the folder of an absolute or working-directory path that starts with one
    // of the folder's own paths (as given, or its real path); none for any other path. ".." is
    // kept: it is resolved on the way down, as the system resolves it.
    std::optional<QList<QByteArray>> below(const QString& path) const;
    std::optional<QList<QByteArray>> below(const QList<QByteArray>& absolute_names) const;
    // The folder's real path as the system keeps it for the descriptor.
    const QString& real_path() const { return real_path_; }

private:
    core::Descriptor fd_;
    QList<QByteArray> given_;
    QList<QByteArray> real_;
    QString real_path_;
};

// Where a walk below the help folder ended: the file opened, or the system's error number, or
// that the names lead out of the folder (then nothing was opened on the way that lies outside).
struct Reached {
    core::Descriptor fd;
    int error = 0;
    bool outside = false;
};

// Opens `names` below the folder held open at the end of `chain` (folders below `folder`, each
// opened from the one before; empty for the folder itself) with `flags` (O_PATH to find a file
// without opening it). Links are followed as the system follows them, as long as they stay
// inside: a relative link is resolved where it lies, an absolute one only when it names a place
// below one of the folder's own paths, and ".." never climbs above the folder. The system does
// that itself where it can (openat2 with RESOLVE_BENEATH); where it cannot, or where a link or
// ".." leads above the folder it started in (an absolute link, ".." out of a chapter), the walk
// goes one name at a time, each opened from the folder before without following links.
Reached reach(const HelpFolder& folder, const std::vector<int>& chain, const QList<QByteArray>& names, int flags);

// Opens the file at `path` and reads it from that same descriptor, at most `limit` bytes: its
// size is judged on the open file before a byte is read, and no read asks for more than the
// limit and one byte, so a file that grows meanwhile is refused (TooLarge) as soon as it has
// passed the limit. With a `wall`, the path is opened below that folder (`reach`): a path or a
// link that leads out is refused (Outside) without anything outside being opened, and a page
// moved out of it while it is opened is refused too, no byte of it read. A path that holds a
// control character is refused before anything is judged (ControlCharacter). Every file is
// opened without waiting and without becoming the controlling terminal, and only a regular
// file is read: a pipe or a device is named for what it is (NotAFile). Without a wall any file
// is read.
FileRead read_file(const QString& path, const QString* wall, qint64 limit);

// For tests: the steps between which the file system may change under the help window. The hook
// runs at each with the path concerned; none is set in the program.
enum class Step {
    SizeJudged,   // a file's size is judged, its bytes not yet read
    FolderToOpen, // the catalogue found a sub-folder in its parent's listing and opens it next
    FolderToList, // the catalogue holds a folder open and lists it next
    FileToOpen,   // a file's path is judged to lie below the help folder, and it is opened next
};
void set_step_hook(std::function<void(Step, const QString& path)> hook);
void step(Step at, const QString& path);

// Registers the scheme under which the help view gets the files its pages load; before the first
// web view of the process is made.
void register_help_file_scheme();

// A page's text as the reader gives it (`HelpWindow::_read_file_content`), read through
// read_file within kPageLimit: one log record for each failure, and `why` set to what refused it.
std::optional<QString> read_page(const QString& path, const QString* wall, FileRead* why = nullptr);

// A page of the help folder as the window shows it and the search searches it: read as
// read_page reads it inside the help folder, and refused (TooLargeToShow, with its log record)
// where the web view could not take it (`past_the_view`), so that the search lists no page the
// view would refuse.
std::optional<QString> read_shown_page(const QString& path, FileRead* why = nullptr);

// The one page limit, for documents and generated pages alike: the web view takes a page's text
// as a data URL, percent-encoded, of at most kPageLimit characters (data_url_length). The length
// a page needs where it is past that; none where the view takes it.
std::optional<qsizetype> past_the_view(const QString& html);

// What the view says of a page that it cannot show, as it says of any page too large for it.
QString too_large_text(const FileRead& why);

} // namespace help::detail
