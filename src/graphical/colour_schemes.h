#pragma once
// The colour schemes of the graphical solution's drawing: line type -> AutoCAD colour index.

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace graphical {

// Line type -> colour code, in insertion order.
using ColorScheme = std::vector<std::pair<QString, int>>;

struct ColorInfo {
    int code = 0;
    QString name;
};

class FigColorManager {
public:
    FigColorManager();

    // The current scheme's code for `line_type`, else the next automatic colour.
    int get_color(const QString& line_type);
    // 1, 2, 3, 4, 5, 6, 1, ... across all callers.
    int get_auto_color();
    // False (and nothing changes) for a name that is not a scheme.
    bool set_scheme(const QString& scheme_name);
    // Adds or replaces (in place) a scheme; the current scheme's name stays.
    void add_custom_scheme(const QString& scheme_name, const ColorScheme& colors_dict);
    QStringList get_available_schemes() const;
    // Chooses a scheme for a usage condition ("colorful": a new random scheme "auto_colorful").
    bool auto_select_scheme(const QString& condition = QStringLiteral("default"));
    // The code as get_color gives it, with its Chinese name.
    ColorInfo get_color_info(const QString& line_type);

    std::vector<std::pair<QString, ColorScheme>> color_schemes;
    QString current_scheme;
    bool auto_rotate = true;
    int color_index = 0;
};

// The program-wide manager the drawing takes its colours from; its scheme stays "default".
extern FigColorManager fig_color_manager;

} // namespace graphical
