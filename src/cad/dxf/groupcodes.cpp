/*
 * Turns (code, value) pairs into the two-line records of ASCII DXF and back. On the way out, each
 * value method gets space from room(), lets put_code() write the code line, adds the value and
 * moves used_ forward; flush() hands the bytes to the device and must be the caller's last call.
 * On the way in, next() leaves the current pair in code_, value_ and line_, and the value stays
 * raw until real(), integer(), handle() or decode() converts it. Reader errors pass through
 * fail_at(), which adds the source name and the line.
 */
#include "cad/dxf/groupcodes.h"

#include "cad/error.h"
#include "core/logging.h"

#include <QIODevice>
#include <QStringDecoder>
#include <charconv>
#include <cmath>
#include <cstring>

namespace cad::dxf {

namespace {
constexpr std::size_t kChunk = 1 << 20;
// Enough for a group code and any number, with its two line ends.
constexpr std::size_t kPairRoom = 64;
}

// Number pairs ask for kPairRoom bytes, so with this size they cause a flush only once more than
// kChunk bytes are waiting.
GroupWriter::GroupWriter(QIODevice& out) : out_(out) { buf_.resize(kChunk + kPairRoom); }

// Does not flush: bytes still in buf_ are dropped, so a writer must be flushed before it goes
// away.
GroupWriter::~GroupWriter() = default;

// Returns the first free byte but leaves used_ alone; the caller advances it after writing. The
// pointer is good only until the next room() call, which may flush or move the buffer.
char* GroupWriter::room(std::size_t n)
{
    if (buf_.size() - used_ < n) {
        flush();
        // used_ is 0 after the flush, so only a text larger than the whole buffer makes it grow.
        if (buf_.size() < n) buf_.resize(n);
    }
    return buf_.data() + used_;
}

// The code right-aligned in three columns, as "%3d\n" would write it.
char* GroupWriter::put_code(char* p, int c)
{
    // Codes below 100 are written digit by digit to skip the general conversion: 5 gives "  5" and
    // 62 gives " 62".
    if (c >= 0 && c < 10) {
        p[0] = ' ';
        p[1] = ' ';
        p[2] = char('0' + c);
        p[3] = '\n';
        return p + 4;
    }
    if (c >= 10 && c < 100) {
        p[0] = ' ';
        p[1] = char('0' + c / 10);
        p[2] = char('0' + c % 10);
        p[3] = '\n';
        return p + 4;
    }
    // Takes codes from 100 up and negative ones. The digits go to tmp first because their number
    // decides the padding: -1 gets one blank, 1071 none.
    char tmp[16];
    const auto res = std::to_chars(tmp, tmp + sizeof tmp, c);
    const std::size_t n = std::size_t(res.ptr - tmp);
    for (std::size_t i = n; i < 3; ++i) *p++ = ' ';
    std::memcpy(p, tmp, n);
    p += n;
    *p++ = '\n';
    return p;
}

void GroupWriter::text(int c, std::string_view value)
{
    // The value is copied as it stands. A line break inside it would shift every later pair by a
    // line, so such text must go through encoded() or content().
    char* p = put_code(room(value.size() + kPairRoom), c);
    std::memcpy(p, value.data(), value.size());
    p += value.size();
    *p++ = '\n';
    used_ = std::size_t(p - buf_.data());
}

std::string GroupWriter::encoded(const QString& value)
{
    // Working byte by byte is fine in UTF-8, where the bytes of a multi-byte character are all
    // 0x80 or above and never equal a line break. CR LF becomes two blanks.
    QByteArray u = value.toUtf8();
    for (char& ch : u)
        if (ch == '\n' || ch == '\r') ch = ' ';
    return std::string(u.constData(), std::size_t(u.size()));
}

void GroupWriter::text(int c, const QString& value)
{
    // The std::string converts to string_view, so this calls the overload above and not itself.
    text(c, encoded(value));
}

void GroupWriter::content(int c, const QString& value)
{
    // The order of the tests matters: line breaks are also below 32 and would otherwise come out
    // as "^J" or "^M". A tab is 9, and 9 + 64 is "I", which gives "^I".
    QString s;
    s.reserve(value.size());
    for (QChar ch : value) {
        if (ch == QLatin1Char('^')) s += QLatin1String("^ ");
        else if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r')) s += QLatin1Char(' ');
        else if (ch.unicode() < 32) s += QLatin1Char('^') + QChar(char16_t(ch.unicode() + 64));
        else s += ch;
    }
    text(c, s);
}

void GroupWriter::real(int c, double v)
{
    char* p = put_code(room(kPairRoom), c);
    if (v == 0) {   // also no "-0.0"
        std::memcpy(p, "0.0\n", 4);
        used_ = std::size_t(p + 4 - buf_.data());
        return;
    }
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    // Only codes 0 to 63 have a cache slot; others are formatted each time. Comparing bit patterns
    // makes a hit mean exactly the same number.
    LastReal* last = c >= 0 && c < kCachedCodes ? &last_[c] : nullptr;
    if (last && last->size && last->bits == bits) {
        std::memcpy(p, last->text, last->size);
        used_ = std::size_t(p + last->size - buf_.data());
        return;
    }
    // The shortest form of a double has at most 24 characters, so it fits here and, with its line
    // end, in the 31 bytes of LastReal::text.
    const auto res = std::to_chars(p, p + 28, v);
    char* end = res.ptr;
    // A whole number such as 5 comes out as "5" and gets ".0" so that it still reads as a real.
    // Text with a point or exponent is left alone, and so are "nan" and "inf", which the letters n
    // and i catch.
    bool plain = true;
    for (char* q = p; q < end; ++q)
        if (*q == '.' || *q == 'e' || *q == 'n' || *q == 'i') plain = false;
    if (plain) {
        *end++ = '.';
        *end++ = '0';
    }
    *end++ = '\n';
    // The stored text includes the line end, so a hit is a single copy.
    if (last) {
        last->bits = bits;
        last->size = std::uint8_t(end - p);
        std::memcpy(last->text, p, last->size);
    }
    used_ = std::size_t(end - buf_.data());
}

void GroupWriter::integer(int c, long long v)
{
    char* p = put_code(room(kPairRoom), c);
    // The longest 64-bit value takes 20 characters with its sign.
    const auto res = std::to_chars(p, p + 24, v);
    *res.ptr = '\n';
    used_ = std::size_t(res.ptr + 1 - buf_.data());
}

void GroupWriter::handle(int c, std::uint64_t h)
{
    char* p = put_code(room(kPairRoom), c);
    // std::to_chars writes hex letters in lower case, so they are raised afterwards: 255 becomes
    // "ff", then "FF".
    const auto res = std::to_chars(p, p + 24, h, 16);
    for (char* q = p; q < res.ptr; ++q)
        if (*q >= 'a' && *q <= 'f') *q = char(*q - 'a' + 'A');
    *res.ptr = '\n';
    used_ = std::size_t(res.ptr + 1 - buf_.data());
}

void GroupWriter::point(int c, const model::Vec3& p)
{
    // With code 10 the coordinates go out under 10, 20 and 30. Each has its own cache slot, so a
    // repeated y is found even when x changes.
    real(c, p[0]);
    real(c + 10, p[1]);
    real(c + 20, p[2]);
}

void GroupWriter::point2(int c, double x, double y)
{
    real(c, x);
    real(c + 10, y);
}

void GroupWriter::flush()
{
    if (used_ == 0) return;
    // A partial write counts as a failure too. used_ is cleared only after the device took
    // everything.
    qint64 n = out_.write(buf_.data(), qint64(used_));
    if (n != qint64(used_)) throw Error("writing the drawing failed: " + out_.errorString().toStdString());
    used_ = 0;
}

// The reader keeps the data for its whole life because value_ points into it; a view from raw()
// must not outlive the reader.
GroupReader::GroupReader(QByteArray data, QString source) : data_(std::move(data)), source_(std::move(source))
{
    // Skips a UTF-8 byte order mark, which would otherwise be read as part of the first group
    // code.
    if (data_.startsWith("\xEF\xBB\xBF")) pos_ = 3;
    if (data_.startsWith("AutoCAD Binary DXF")) {
        // No pair has been read yet, so the line is set by hand for the message.
        line_ = 1;
        fail(QStringLiteral("binary DXF is not supported"));
    }
}

bool GroupReader::read_line(std::string_view& out)
{
    if (pos_ >= std::size_t(data_.size())) return false;
    const char* base = data_.constData();
    std::size_t end = pos_;
    const std::size_t size = std::size_t(data_.size());
    while (end < size && base[end] != '\n') ++end;
    // Drops one CR before the LF, so both kinds of line end work. The last line may lack its line
    // end.
    std::size_t stop = end;
    if (stop > pos_ && base[stop - 1] == '\r') --stop;
    out = std::string_view(base + pos_, stop - pos_);
    pos_ = end < size ? end + 1 : end;
    ++line_no_;
    return true;
}

bool GroupReader::next()
{
    // The fields still hold the last pair, so clearing the flag is enough to deliver it again.
    // Only one pair can be put back, and a second unread() changes nothing.
    if (have_unread_) {
        have_unread_ = false;
        return true;
    }
    std::string_view c;
    if (!read_line(c)) return false;
    // Taken before the value is read, so errors point at the code's line: 1 for the first pair,
    // though two lines are consumed by then.
    line_ = line_no_;
    while (!c.empty() && (c.front() == ' ' || c.front() == '\t')) c.remove_prefix(1);
    while (!c.empty() && (c.back() == ' ' || c.back() == '\t')) c.remove_suffix(1);
    // Only a blank line at the very end is forgiven; elsewhere it fails below as a bad group code.
    if (c.empty() && pos_ >= std::size_t(data_.size())) return false;   // trailing blank line
    int value = 0;
    auto res = std::from_chars(c.data(), c.data() + c.size(), value);
    // The whole line must be a number: "10x" stops at the x and is refused.
    if (res.ec != std::errc() || res.ptr != c.data() + c.size())
        fail(QStringLiteral("expected a group code, found \"%1\"").arg(core::quoted(c)));
    code_ = value;
    // The value keeps its blanks, since they may belong to a text; the number parsers trim for
    // themselves.
    if (!read_line(value_)) fail(QStringLiteral("the file ends after group code %1").arg(code_));
    return true;
}

void GroupReader::unread() { have_unread_ = true; }

QString GroupReader::decode(std::string_view raw) const
{
    QString s;
    if (utf8_) {
        s = QString::fromUtf8(raw.data(), qsizetype(raw.size()));
    } else {
        // The code page counts only when utf8_ is off, and its name is compared without regard to
        // case.
        QString cp = codepage_.toUpper();
        const char* name = nullptr;
        if (cp == QLatin1String("ANSI_936")) name = "GB18030";
        else if (cp == QLatin1String("ANSI_950")) name = "Big5";
        else if (cp == QLatin1String("ANSI_932")) name = "Shift_JIS";
        else if (cp == QLatin1String("ANSI_949")) name = "EUC-KR";
        else if (cp == QLatin1String("ANSI_1251")) name = "windows-1251";
        else if (cp == QLatin1String("ANSI_1250")) name = "windows-1250";
        QByteArray bytes(raw.data(), qsizetype(raw.size()));
        if (name) {
            QStringDecoder dec(name);
            if (dec.isValid()) s = dec.decode(bytes);
        }
        // Reached for a code page not listed above and for one whose decoder Qt does not have.
        // UTF-8 is tried first because wrong bytes show up as errors; Latin-1 accepts any byte, so
        // it comes last. hasError() means something only after the decoding.
        if (s.isNull()) {
            QStringDecoder utf(QStringDecoder::Utf8);
            s = utf.decode(bytes);
            if (utf.hasError()) s = QString::fromLatin1(bytes);
        }
    }
    if (s.contains(QLatin1String("\\U+"))) s = decode_unicode_escapes(s);
    return s;
}

static std::string_view trimmed(std::string_view v)
{
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    // std::from_chars does not accept a leading plus sign.
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    return v;
}

bool GroupReader::parse_real(std::string_view v, double& d)
{
    v = trimmed(v);
    auto res = std::from_chars(v.data(), v.data() + v.size(), d);
    // std::from_chars also reads "inf" and "nan"; isfinite() turns them away. Use d only when the
    // result is true.
    return res.ec == std::errc() && res.ptr == v.data() + v.size() && std::isfinite(d);
}

bool GroupReader::parse_integer(std::string_view v, long long& i)
{
    v = trimmed(v);
    auto res = std::from_chars(v.data(), v.data() + v.size(), i);
    if (res.ec == std::errc() && res.ptr == v.data() + v.size()) return true;
    // Some writers put "1.0" where a whole number belongs.
    double d = 0;
    // For "1.0" the integer parse stops at the point and this branch gives 1, while "1.5" fails
    // the floor test. The 9e18 limit stays below the largest long long, about 9.22e18, so the cast
    // cannot overflow.
    if (parse_real(v, d) && d == std::floor(d) && std::abs(d) < 9e18) {
        i = (long long)d;
        return true;
    }
    return false;
}

double GroupReader::real() const
{
    double d = 0;
    if (!parse_real(value_, d))
        fail(QStringLiteral("group code %1: \"%2\" is not a number")
                 .arg(code_).arg(core::quoted(value_)));
    return d;
}

long long GroupReader::integer() const
{
    long long i = 0;
    if (!parse_integer(value_, i))
        fail(QStringLiteral("group code %1: \"%2\" is not a whole number")
                 .arg(code_).arg(core::quoted(value_)));
    return i;
}

std::optional<std::uint64_t> GroupReader::handle() const
{
    std::uint64_t h = 0;
    std::string_view v = value_;
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    // Either letter case is accepted. An empty value, a "0x" prefix or more than 64 bits gives
    // nothing, and the caller decides whether that matters; hex() makes it an error.
    auto res = std::from_chars(v.data(), v.data() + v.size(), h, 16);
    if (res.ec != std::errc() || res.ptr != v.data() + v.size()) return std::nullopt;
    return h;
}

std::uint64_t GroupReader::hex() const
{
    const std::optional<std::uint64_t> h = handle();
    if (!h)
        fail(QStringLiteral("group code %1: \"%2\" is not a handle")
                 .arg(code_).arg(core::quoted(value_)));
    return *h;
}

// Never returns, which is why hex() can use *h right after its check.
void GroupReader::fail_at(int line, const QString& what) const
{
    // One arg() for all three: a "%2" in a file's name must not take the line's place.
    throw Error(QStringLiteral("%1: line %2: %3").arg(source_, QString::number(line), what).toStdString());
}

QString decode_unicode_escapes(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        // The escape is seven characters long, so the index i + 6 must still lie inside the
        // string.
        if (s[i] == QLatin1Char('\\') && i + 6 < s.size() + 0 && s.mid(i + 1, 2) == QLatin1String("U+")) {
            bool ok = false;
            // Without four valid hex digits the backslash is copied like any other character.
            uint cp = s.mid(i + 3, 4).toUInt(&ok, 16);
            if (ok) {
                out += QChar(char16_t(cp));
                // Together with the loop's own step this skips all seven characters: "\U+00E9"
                // becomes one "é".
                i += 6;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

} // namespace cad::dxf
