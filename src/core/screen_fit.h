#pragma once
// Windows on screens smaller than the sizes they were drawn for (a laptop, a desktop scaled to
// 150 % or 200 %): a window keeps its own size where the screen holds it and otherwise takes the
// screen's available area, frame included, and stands inside it.

#include <QSize>

class QWidget;

namespace core {

// The largest window whose frame fits the available area of the window's screen.
QSize room_on_screen(const QWidget* window);

// Moves the window's frame into the available area where it hangs over its edge.
void keep_on_screen(QWidget* window);

// Bounds the window's size and minimum size by the room on its screen, then keeps it there.
void fit_on_screen(QWidget* window);

// From now on `window` is fitted each time it is shown, when its frame is known.
void fit_on_screen_when_shown(QWidget* window);

} // namespace core
