/*
 * Rewrites the character maps inside the bytes of a finished PDF so that radicals read as ordinary
 * ideographs. prefer_ideographs walks each begincmap to endcmap stretch line by line and tracks
 * which section it is in; fix_line then overwrites destination codes in place, asking ideograph_of
 * for each replacement. The length of the data never changes, so offsets stored elsewhere in the
 * PDF stay valid.
 */
#include "cad/render/pdf_text.h"

#include <QList>
#include <QString>

namespace cad::render {

namespace {

// The ideograph a radical decomposes to, or 0.
char16_t ideograph_of(char16_t radical)
{
    if (radical < 0x2E80 || radical > 0x2FDF)
        return 0;
    // Compatibility normalisation does the mapping: U+2F47 gives U+65E5. A code that stays itself
    // or grows to several characters counts as no match.
    const QString n = QString(QChar(radical)).normalized(QString::NormalizationForm_KC);
    return n.size() == 1 && n[0].unicode() != radical ? n[0].unicode() : 0;
}

int hex(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Rewrites the four-digit codes of one map line from token `first` on (the tokens before it
// are glyph codes).
void fix_line(char* line, qsizetype size, int first)
{
    int token = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (line[i] != '<')
            continue;
        // In a single mapping such as <0012> <2F47>, `first` is 1: token 0, the glyph code, is
        // left alone and token 1 becomes <65E5>. Codes of another length are only counted.
        if (i + 5 < size && line[i + 5] == '>' && token >= first) {
            int code = 0;
            bool ok = true;
            for (int k = 1; k <= 4; ++k) {
                const int h = hex(line[i + k]);
                ok = ok && h >= 0;
                code = code * 16 + h;
            }
            if (const char16_t to = ok ? ideograph_of(char16_t(code)) : 0) {
                const QByteArray digits = QByteArray::number(to, 16).toUpper().rightJustified(4, '0');
                std::copy(digits.begin(), digits.end(), line + i + 1);
            }
        }
        ++token;
    }
}

} // namespace

QByteArray prefer_ideographs(QByteArray pdf)
{
    qsizetype at = 0;
    while ((at = pdf.indexOf("begincmap", at)) >= 0) {
        const qsizetype end = pdf.indexOf("endcmap", at);
        if (end < 0)
            break;
        // While it is -1, lines lie outside a section and are not touched.
        int first = -1; // destinations start at this token: 2 in a range, 1 in a single mapping
        qsizetype line_start = at;
        for (qsizetype i = at; i <= end; ++i) {
            if (pdf[i] != '\n')
                continue;
            QByteArray line = pdf.mid(line_start, i - line_start);
            if (line.endsWith("beginbfrange")) first = 2;
            else if (line.endsWith("beginbfchar")) first = 1;
            else if (line.startsWith("end")) first = -1;
            else if (first > 0) fix_line(pdf.data() + line_start, i - line_start, first);
            line_start = i + 1;
        }
        at = end;
    }
    return pdf;
}

} // namespace cad::render
