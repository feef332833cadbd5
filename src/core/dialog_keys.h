#pragma once
// The keys of a dialog, for the program's windows that are dialogs in all but their class: Enter
// presses the button with the focus, else the window's default button while it can be pressed;
// Escape cancels. What a widget with the focus takes itself (an open list its Escape, a text box
// its Enter) never gets this far.

#include <functional>

class QPushButton;
class QWidget;

namespace core {

// `default_button` answers the button that Enter presses, or none; it is asked at each press, so
// it may follow the page on show. `cancel` is what Escape does.
void set_dialog_keys(QWidget* window, std::function<QPushButton*()> default_button,
                     std::function<void()> cancel);

} // namespace core
