#pragma once
// The calculation form's texts belong to the translation context "MainWindow", whatever
// namespace its generated class lives in.
#include <QCoreApplication>
#include <QString>

namespace theo_stage_ui {

inline QString theo_stage_tr(const char* text, const char* disambiguation)
{
    return QCoreApplication::translate("MainWindow", text, disambiguation);
}

} // namespace theo_stage_ui
