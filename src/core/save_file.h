#pragma once
// The one road by which the program writes a file of the user's: a temporary file beside the
// target takes every byte, each write and the final flush to the disk are checked, and only a
// complete file is renamed over the target, and only where the old file may be written. On any
// failure the old file stays as it was and the temporary file is gone. The system's own error number is kept, so the cause can be named.

#include <QByteArray>
#include <QString>

#include <functional>
#include <stdexcept>

class QIODevice;

namespace core {

// A file that could not be saved. what() is the cause in the user's words (save_path.h), with
// the place it names.
class SaveError : public std::runtime_error {
public:
    SaveError(const QString& cause, int error_number);
    QString cause() const { return QString::fromUtf8(what()); }
    // errno as the system said it; the check before writing gives the errno it stands for.
    int error_number() const { return error_number_; }

private:
    int error_number_;
};

// Writes `bytes` as the whole file at `path`. Throws SaveError.
void save_file(const QString& path, const QByteArray& bytes);

// Streams the file: `fill` writes into `out`, a sequential device open for writing. Once a write
// of `out` has failed, the road ends with the system's cause, whatever `fill` throws then; any
// other exception of `fill` is passed on as it is. Either way nothing is left behind.
void save_file(const QString& path, const std::function<void(QIODevice& out)>& fill);

} // namespace core
