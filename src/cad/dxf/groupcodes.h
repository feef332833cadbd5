#pragma once
// The DXF group-code layer: (code, value) pairs in ASCII DXF. Both the writer and the reader go
// through it, so numbers, handles and text encoding are handled in one place.

#include "cad/model/drawing.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class QIODevice;

namespace cad::dxf {

// Our application id for extended data. A drawing in mole fractions has no length unit, and
// other CAD programs draw a layer's line weight (hundredths of a millimetre) in drawing units
// there: its layers say "default" in the standard group and keep their plot weight under this
// name, which our reader takes back.
inline constexpr const char* kOwnApp = "TESMORAK";

// Buffers pairs and streams them to a device in large chunks. Codes and numbers are formatted
// by hand and std::to_chars straight into the buffer: this is the inner loop of every save.
class GroupWriter {
public:
    explicit GroupWriter(QIODevice& out);
    ~GroupWriter();

    void text(int code, std::string_view value);
    void text(int code, const char* value) { text(code, std::string_view(value)); }
    void text(int code, const QString& value);    // UTF-8; line breaks become blanks
    // Text contents in caret notation: "^" as "^ ", control characters as "^I", ...; line
    // breaks become blanks
    void content(int code, const QString& value);
    void real(int code, double value);           // shortest text that reads back
    void integer(int code, long long value);
    void handle(int code, std::uint64_t h);      // upper-case hex
    void point(int code, const model::Vec3& p);  // code, code + 10, code + 20
    void point2(int code, double x, double y);

    void flush();       // throws cad::Error when the device refuses the data

    // What text(code, QString) writes for `value`, for names written over and over.
    static std::string encoded(const QString& value);

private:
    // Makes room for `n` more bytes (flushing, or growing for one oversized value).
    char* room(std::size_t n);
    static char* put_code(char* p, int c);
    QIODevice& out_;
    std::string buf_;
    std::size_t used_ = 0;
    // The last number written under each small code: holes share radii and rows share their
    // y, so most numbers of a big drawing were formatted a moment ago.
    struct LastReal {
        std::uint64_t bits = 0;
        std::uint8_t size = 0;   // 0: nothing yet
        char text[31];
    };
    static constexpr int kCachedCodes = 64;
    LastReal last_[kCachedCodes];
};

// Reads pairs from the whole file in memory, keeping the line of each pair for error messages.
class GroupReader {
public:
    GroupReader(QByteArray data, QString source);

    // Next pair; false at the end of the data.
    bool next();
    // Makes the last pair the next one again.
    void unread();
    int code() const { return code_; }
    std::string_view raw() const { return value_; }
    int line() const { return line_; }

    bool is(int c, std::string_view v) const { return code_ == c && value_ == v; }
    QString text() const { return decode(value_); }
    double real() const;
    long long integer() const;
    std::uint64_t hex() const;
    // The value as a handle, or nothing where it is none.
    std::optional<std::uint64_t> handle() const;

    // Text of raw bytes in the file's encoding.
    QString decode(std::string_view raw) const;
    // Numbers of raw values; false when the value is none.
    static bool parse_real(std::string_view v, double& out);
    static bool parse_integer(std::string_view v, long long& out);

    void set_utf8(bool utf8) { utf8_ = utf8; }
    void set_codepage(const QString& codepage) { codepage_ = codepage; }

    [[noreturn]] void fail(const QString& what) const { fail_at(line_, what); }
    [[noreturn]] void fail_at(int line, const QString& what) const;

private:
    bool read_line(std::string_view& out);
    QByteArray data_;
    QString source_;
    std::size_t pos_ = 0;
    int line_no_ = 0;      // lines consumed
    int code_ = -1;
    std::string_view value_;
    int line_ = 0;         // line of the current pair's code
    bool have_unread_ = false;
    bool utf8_ = true;
    QString codepage_;
};

// "\U+XXXX" escapes of older files to characters.
QString decode_unicode_escapes(const QString& s);

} // namespace cad::dxf
