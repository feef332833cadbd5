#pragma once
#include <QString>
#include <optional>

class QApplication;

namespace core {

// The family the forms name; it is mapped to whatever family the font files bring.
inline const QString kFormFamily = QStringLiteral("Source Han Sans SC");

// Registers "fonts/SourceHanSansSC-Regular.otf" and "-Bold.otf" (on every call) and returns the
// first family of the regular file for "r"/"R", of the bold file for "b"/"B", else nothing.
std::optional<QString> load_fonts(const QString& mode);

// Makes the bold family at 9 points the application font; false when there is none.
bool set_font(QApplication& app);

} // namespace core
