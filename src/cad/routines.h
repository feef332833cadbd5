#pragma once
// Routines that the condition-diagram and tray drawings share.

#include "cad/automation/document.h"

#include <stdexcept>

namespace cad {

// A drawing that could not be saved at the user's path. what() is the whole cause as the drawing
// tabs show it after "绘制失败：": the save road's words, which name the file and why.
class SaveFailure : public std::runtime_error {
public:
    explicit SaveFailure(const QString& cause) : std::runtime_error(cause.toStdString()) {}
    QString cause() const { return QString::fromUtf8(what()); }
};

// Saves the drawing at the user's `path`. A save that the engine can explain in the user's words
// (refused by the system, or a coordinate that is not finite) throws SaveFailure with them;
// anything else stays the engine's own error.
void save_drawing(Document doc, const QString& path);

// Scales every entity of `model_space` whose ObjectID is not 0 by 1 / SCfactor about
// `base_point`. A failing call raises to the caller.
void cad_scaling(Space model_space, int SCfactor, const Point& base_point);

// Replaces the whole text of every text and multi-line text of the document's model space that
// contains `find_text` by `replace_text`. Any error ends the pass silently: texts already
// replaced stay replaced.
void replace_text_in_cad(Document doc, const QString& find_text, const QString& replace_text);

} // namespace cad
