#pragma once
// Routines that the condition-diagram and tray drawings share.

#include "cad/automation/document.h"

namespace cad {

// Scales every entity of `model_space` whose ObjectID is not 0 by 1 / SCfactor about
// `base_point`. A failing call raises to the caller.
void cad_scaling(Space model_space, int SCfactor, const Point& base_point);

// Replaces the whole text of every text and multi-line text of the document's model space that
// contains `find_text` by `replace_text`. Any error ends the pass silently: texts already
// replaced stay replaced.
void replace_text_in_cad(Document doc, const QString& find_text, const QString& replace_text);

} // namespace cad
