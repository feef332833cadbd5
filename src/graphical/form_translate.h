#pragma once
// The graphical-solution form's texts belong to the translation context "MainWindow", whatever
// namespace its generated class lives in.
#include <QCoreApplication>
#include <QString>

namespace fig_stage_ui {

inline QString fig_stage_tr(const char* text, const char* disambiguation)
{
    return QCoreApplication::translate("MainWindow", text, disambiguation);
}

} // namespace fig_stage_ui
