#pragma once
// The text map of a plotted PDF: Qt's PDF writer names each glyph by the lowest code point that
// reaches it, so in CJK fonts, where a Kangxi radical (U+2F00..) shares its glyph with the
// ideograph, "气" and "日" come out of the PDF as "⽓" and "⽇" when its text is copied or
// searched. The map is plain text in the file and every code has four hex digits, so the
// ideograph can take the radical's place without moving a byte.

#include <QByteArray>

namespace cad::render {

// `pdf` with every radical in its ToUnicode maps replaced by the ideograph it stands for.
QByteArray prefer_ideographs(QByteArray pdf);

} // namespace cad::render
