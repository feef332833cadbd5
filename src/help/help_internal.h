#pragma once
// Shared by the help window's source files: ordered-map assignment and code-point text helpers.

#include <QFileInfo>
#include <QList>
#include <QString>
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

// A help page is read only where its real path lies inside the help folder: a page that is a
// link to a file elsewhere is refused, and logged, before a byte of it is read. A path that does
// not exist is left to the reader, which says so.
inline bool refused_outside(const QString& file_path)
{
    if (!QFileInfo::exists(file_path) || inside_help_folder(file_path))
        return false;
    logger().warning(QStringLiteral("拒绝读取帮助目录以外的文件: ") + in_log(file_path));
    return true;
}

} // namespace help::detail
