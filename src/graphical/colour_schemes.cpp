/*
 * Gives each kind of line in the drawing an AutoCAD colour index. get_color looks the line type up
 * in the scheme that current_scheme names and, where it has no entry, takes the next colour of a
 * rotation whose position is color_index. set_scheme, add_custom_scheme and auto_select_scheme
 * change what later lookups find; changing the scheme doesn't restart the rotation.
 */
#include "graphical/colour_schemes.h"

#include <algorithm>
#include <array>
#include <random>

namespace graphical {

FigColorManager fig_color_manager;

namespace {

// A static inside the function is built on first use, so it is ready when fig_color_manager,
// defined above, is constructed. "default" has no "diagonal_line", which therefore takes its
// colour from the rotation.
const std::vector<std::pair<QString, ColorScheme>>& built_in_schemes()
{
    static const std::vector<std::pair<QString, ColorScheme>> schemes = {
        {QStringLiteral("default"),
         {{QStringLiteral("equilibrium_curve"), 1}, {QStringLiteral("distill_line"), 3},
          {QStringLiteral("strip_line"), 4}, {QStringLiteral("step_lines"), 2}}},
        {QStringLiteral("warm"),
         {{QStringLiteral("equilibrium_curve"), 1}, {QStringLiteral("diagonal_line"), 2},
          {QStringLiteral("distill_line"), 6}, {QStringLiteral("strip_line"), 1},
          {QStringLiteral("step_lines"), 2}}},
        {QStringLiteral("cool"),
         {{QStringLiteral("equilibrium_curve"), 5}, {QStringLiteral("diagonal_line"), 4},
          {QStringLiteral("strip_line"), 6}, {QStringLiteral("distill_line"), 5},
          {QStringLiteral("step_lines"), 4}}},
        {QStringLiteral("contrast"),
         {{QStringLiteral("equilibrium_curve"), 1}, {QStringLiteral("diagonal_line"), 7},
          {QStringLiteral("distill_line"), 5}, {QStringLiteral("strip_line"), 2},
          {QStringLiteral("step_lines"), 6}}},
    };
    return schemes;
}

// A linear search, since the vectors keep insertion order; of two equal keys the first is found.
template <class Map>
auto find_key(Map& map, const QString& key)
{
    return std::find_if(map.begin(), map.end(), [&](const auto& e) { return e.first == key; });
}

} // namespace

FigColorManager::FigColorManager()
    : color_schemes(built_in_schemes()), current_scheme(QStringLiteral("default"))
{
}

// The fallback moves the rotation on: asking twice for a line type that the scheme lacks gives two
// colours, say 1 and then 2.
int FigColorManager::get_color(const QString& line_type)
{
    const auto scheme = find_key(color_schemes, current_scheme);
    if (scheme != color_schemes.end()) {
        const auto entry = find_key(scheme->second, line_type);
        if (entry != scheme->second.end())
            return entry->second;
    }
    return get_auto_color();
}

int FigColorManager::get_auto_color()
{
    static constexpr std::array<int, 6> kRotation{1, 2, 3, 4, 5, 6};
    // A color_index of 7 gives 7 % 6 = 1, the second entry, colour 2. The index must not be
    // negative.
    const int code = kRotation[std::size_t(color_index % 6)];
    ++color_index;
    return code;
}

bool FigColorManager::set_scheme(const QString& scheme_name)
{
    if (find_key(color_schemes, scheme_name) == color_schemes.end())
        return false;
    current_scheme = scheme_name;
    return true;
}

void FigColorManager::add_custom_scheme(const QString& scheme_name, const ColorScheme& colors_dict)
{
    const auto it = find_key(color_schemes, scheme_name);
    // If the replaced scheme is the current one, the next get_color already uses the new codes.
    if (it != color_schemes.end())
        it->second = colors_dict;
    else
        color_schemes.emplace_back(scheme_name, colors_dict);
}

QStringList FigColorManager::get_available_schemes() const
{
    QStringList names;
    for (const auto& [name, scheme] : color_schemes)
        names << name;
    return names;
}

bool FigColorManager::auto_select_scheme(const QString& condition)
{
    // "custom" is a marker and no scheme's name: it leads to the shuffle below.
    static const std::vector<std::pair<QString, QString>> kConditions = {
        {QStringLiteral("default"), QStringLiteral("default")},
        {QStringLiteral("presentation"), QStringLiteral("contrast")},
        {QStringLiteral("print"), QStringLiteral("contrast")},
        {QStringLiteral("screen"), QStringLiteral("cool")},
        {QStringLiteral("warm_display"), QStringLiteral("warm")},
        {QStringLiteral("colorful"), QStringLiteral("custom")},
    };
    const auto it = find_key(kConditions, condition);
    if (it == kConditions.end())
        return set_scheme(QStringLiteral("default"));
    if (it->second != QStringLiteral("custom"))
        return set_scheme(it->second);
    // Six different codes for five line types, so no two lines share a colour and one code is left
    // over. A later "colorful" replaces the scheme of that name, so the list doesn't grow again.
    std::array<int, 6> codes{1, 2, 3, 4, 5, 6};
    std::mt19937 generator{std::random_device{}()};
    std::shuffle(codes.begin(), codes.end(), generator);
    add_custom_scheme(QStringLiteral("auto_colorful"),
                      {{QStringLiteral("equilibrium_curve"), codes[0]},
                       {QStringLiteral("diagonal_line"), codes[1]},
                       {QStringLiteral("distill_line"), codes[2]},
                       {QStringLiteral("strip_line"), codes[3]},
                       {QStringLiteral("step_lines"), codes[4]}});
    return set_scheme(QStringLiteral("auto_colorful"));
}

ColorInfo FigColorManager::get_color_info(const QString& line_type)
{
    static const std::array<QString, 7> kNames{
        QStringLiteral("红色"), QStringLiteral("黄色"), QStringLiteral("绿色"),
        QStringLiteral("青色"), QStringLiteral("蓝色"), QStringLiteral("紫色"),
        QStringLiteral("白色/黑色")};
    const int code = get_color(line_type);
    // Code 6 takes the sixth name; a code outside 1 to 7, which a custom scheme may hold, is named
    // by its number, 8 as "颜色8".
    const QString name = code >= 1 && code <= 7 ? kNames[std::size_t(code - 1)]
                                                : QStringLiteral("颜色") + QString::number(code);
    return {code, name};
}

} // namespace graphical
