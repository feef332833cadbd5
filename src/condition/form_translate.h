#pragma once
// The condition-diagram form's texts belong to the translation context "MainWindow", whatever
// namespace its generated class lives in.
#include <QCoreApplication>
#include <QString>

namespace MAIN_DRAW {

inline QString condition_form_tr(const char* text, const char* disambiguation)
{
    return QCoreApplication::translate("MainWindow", text, disambiguation);
}

} // namespace MAIN_DRAW
