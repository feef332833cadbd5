#pragma once
// The tray-layout form's texts belong to the translation context "MainWindow", whatever
// namespace its generated class lives in.
#include <QCoreApplication>
#include <QString>

namespace MAIN_DRAW_TB {

inline QString tray_form_tr(const char* text, const char* disambiguation)
{
    return QCoreApplication::translate("MainWindow", text, disambiguation);
}

} // namespace MAIN_DRAW_TB
