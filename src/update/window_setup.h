#pragma once
// What both update windows do while they are built: settle their two font families and stand in
// the middle of the primary screen.

#include <QPoint>
#include <QSize>
#include <QString>

class QWidget;

namespace update {

struct FontFamilies {
    QString regular;
    QString bold;
};

// The families of the regular and the bold font file, each "Source Han Sans SC" where its file
// gives none. Never throws.
FontFamilies resolve_font_families();

// Top-left corner that centres `window` on `screen`, rounding halves toward minus infinity.
QPoint centred_position(const QSize& screen, const QSize& window);

// Moves `window` to the middle of the primary screen; a failure is logged and leaves it in place.
void center_on_primary_screen(QWidget* window);

} // namespace update
