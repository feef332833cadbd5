#pragma once
// What both update windows do while they are built: settle their two font families and stand in
// the middle of the primary screen.

#include <QPoint>
#include <QSize>
#include <QString>

class QLabel;
class QScrollArea;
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

// Makes `label` show outside text as it is (plain text, never markup), wrapped to the window's
// width, and returns a frameless scroll area around it for texts longer than the window (and
// sideways for a word longer than a line, such as an address).
QScrollArea* plain_scrolling_text(QLabel* label);
// Gives the area at least the height of its label's first line, once the label has its styles.
void keep_first_line_in_view(QScrollArea* area);

} // namespace update
