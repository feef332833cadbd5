#pragma once
// Shared by the help window's source files: ordered-map assignment and code-point text helpers.

#include <QList>
#include <QString>
#include <string>

#include "help/help_window.h"

namespace help::detail {

inline const QString kLoggerName = QStringLiteral("help_system");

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

} // namespace help::detail
