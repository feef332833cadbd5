#pragma once
#include <QString>

#include <exception>
#include <stdexcept>
#include <string>

namespace cad {

// What went wrong, where the user can act on it: a name that an edited template lacks, or a
// coordinate that is not a finite number, a file that could not be saved (the text is the cause,
// the subject the path). Everything else is `Other`.
enum class ErrorKind { Other, MissingLayer, MissingBlock, MissingDimStyle, NotFinite, Save };

// Every failure of the drawing engine: a clear message naming the thing at fault.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
    Error(ErrorKind kind, const QString& subject, const std::string& message)
        : std::runtime_error(message), kind_(kind), subject_(subject)
    {
    }

    ErrorKind kind() const { return kind_; }
    // The missing name, or the call that met the coordinate.
    const QString& subject() const { return subject_; }

private:
    ErrorKind kind_ = ErrorKind::Other;
    QString subject_;
};

// The cause in Chinese for the board when `e` is an engine error the user can act on; empty
// otherwise (the engine's own words then stand).
QString user_cause(const std::exception& e);

} // namespace cad
