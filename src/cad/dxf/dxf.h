#pragma once
// DXF files: our writer (R2010, UTF-8) and a reader for what other programs write (R12 onwards).

#include "cad/model/drawing.h"

#include <QByteArray>
#include <QString>

class QIODevice;

namespace cad::dxf {

// Writes the whole drawing as DXF R2010 (AC1024). Throws cad::Error when the device fails.
void write_dxf(const model::Drawing& dwg, QIODevice& out);

// Writes through the save road (core/save_file.h): the whole file replaces `path`, or the old one
// stays. A failure is a cad::Error of kind Save whose text is the cause in the user's words.
void save_dxf(const model::Drawing& dwg, const QString& path);

// Loads what the model holds and skips the rest; an unreadable file is a cad::Error naming
// `source` and the line where reading failed.
model::Drawing read_dxf(const QByteArray& data, const QString& source);
model::Drawing load_dxf(const QString& path);

} // namespace cad::dxf
