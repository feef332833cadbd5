#pragma once
// Handing a saved file to the desktop: the one way the program shows a file in another program.
// A launcher that starts is no proof of a program, so the desktop is asked first which program
// it would use for the file's type; only when it names one is the file handed over.

#include <QString>

#include <functional>
#include <stdexcept>

namespace core {

// The file could not be handed over; what() is the cause in the user's words.
class DesktopError : public std::runtime_error {
public:
    explicit DesktopError(const QString& cause) : std::runtime_error(cause.toStdString()) {}
    QString cause() const { return QString::fromUtf8(what()); }
};

// Hands the file at `path` to the program the desktop names for its type. Throws DesktopError
// when the file is not there, the desktop cannot be asked, does not answer cleanly within a few
// seconds or names no program (or an entry whose program is gone), or the opener fails within a
// moment of its start. Meanwhile the window keeps painting and may be closed (a window deleted on
// close is gone when this returns); what the user clicks or types meanwhile is dropped, never
// replayed after the wait.
void open_with_desktop(const QString& path);

// The hand-over every road uses: open_with_desktop, unless a test has put its own in place.
using DesktopOpener = std::function<void(const QString& path)>;
DesktopOpener& desktop_opener();
void hand_to_desktop(const QString& path);

} // namespace core
