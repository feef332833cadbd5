#pragma once
#include <QString>
#include <functional>

namespace stages {

// Hands a saved file to the desktop's default application for its type; throws
// std::runtime_error when none takes it. Replaceable, so tests open nothing.
using FileOpener = std::function<void(const QString& path)>;
FileOpener& file_opener();

void open_with_default_app(const QString& path);

} // namespace stages
