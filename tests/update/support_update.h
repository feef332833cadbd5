#pragma once
// Shared fixture of the update tests: a fresh working directory with its own update log, the
// user's settings out of reach and the update environment variables cleared.

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class UpdateFixture {
public:
    // `with_fonts` links the program's font folder into the working directory.
    explicit UpdateFixture(bool with_fonts = true);
    ~UpdateFixture();
    QString path() const { return dir_->path(); }
    // The update log's records as "LEVEL - message", continuation lines joined with "\n";
    // records whose layout is wrong come back as "BAD: " and the line.
    QStringList records() const;
    QStringList records_at(const QString& level) const;

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString previous_;
};

// Points QSettings at a folder of the test's own, once per process.
void isolate_settings();
