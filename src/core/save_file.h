#pragma once
// The one road by which the program writes a file of the user's: a temporary file beside the
// target takes every byte, each write and the final flush to the disk are checked, and only a
// complete file is renamed over the target, and only where the old file may be written. On any
// failure the old file stays as it was and the temporary file is gone. The system's own error
// number is kept, so the cause can be named.
//
// The temporary has no name while it is written (a file system that cannot make such a file gets
// a short hidden one of a few names of that file's own, which a later save of it removes when its
// writer is gone and it still bears the temporary's mark, so a file of the user's at such a name
// stays: no save reads the folder), and from its first byte on it is readable by no one
// the old file kept out: it takes the old file's access list and mode, its group where the saver
// may give it, and its owner too where the saver is root, then its other extended attributes
// where the file system takes them. Where the list cannot be kept, the users it names lose their
// access; nobody gains any. A new file is linked in complete under its own name. Only a regular
// file (or a link to one) is replaced; anything else at the target is refused with what it is, and
// so is a folder or file whose attributes (chattr +a, +i) keep it from being replaced.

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

// A write past the file-size limit (ulimit -f) then fails with EFBIG, which the road names,
// instead of ending the process with SIGXFSZ. Every program calls this first; the road and the
// log call it too, so no program that writes through them can be ended that way. A handler
// someone installed stays.
void take_file_size_limit_as_failure();

} // namespace core
