/*
 * Converts between texts and numbers, and rounds numbers. Floating-point texts pass through one
 * grammar check that rewrites them as plain ASCII for strtod to read; whole numbers have a
 * separate loop that saturates. Printing takes the shortest round-trip digits and chooses a layout
 * for them, while rounding prints a decimal and reads it back. Nothing is kept between calls, so
 * they may come in any order.
 */
#include "core/numbers.h"

#include <QList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace core {

NumberError::NumberError(const QString& t, bool whole)
    : std::invalid_argument((whole ? "invalid literal for int() with base 10: '" + t + "'"
                                   : "could not convert string to float: '" + t + "'")
                                .toStdString()),
      text(t)
{
}

namespace {

// Normalises a number text to plain ASCII (digits, sign, point, exponent, letters of inf/nan),
// or gives nothing when the text breaks the grammar.
std::optional<std::string> normalise(const QString& s)
{
    // Whole code points, so a digit outside the basic plane counts as one character and not as two
    // surrogates.
    const QList<uint> cps = s.toUcs4();
    qsizetype b = 0, e = cps.size();
    while (b < e && QChar::isSpace(char32_t(cps[b])))
        ++b;
    while (e > b && QChar::isSpace(char32_t(cps[e - 1])))
        --e;
    if (b == e)
        return std::nullopt;

    std::string out;
    qsizetype i = b;
    if (cps[i] == '+' || cps[i] == '-')
        out.push_back(char(cps[i++]));
    if (i == e)
        return std::nullopt;

    // Words: inf, infinity, nan in any case.
    {
        std::string word;
        for (qsizetype k = i; k < e; ++k) {
            const uint c = cps[k];
            if (c >= 128)
                break;
            word.push_back(char(std::tolower(int(c))));
        }
        if (qsizetype(word.size()) == e - i && (word == "inf" || word == "infinity" || word == "nan"))
            return out + word;
    }

    // The category test shuts out characters like superscript two, which have a digit value but
    // are not decimal digits.
    auto digit = [](uint c) -> int {
        const int d = QChar::digitValue(char32_t(c));
        if (d < 0 || QChar::category(char32_t(c)) != QChar::Number_DecimalDigit)
            return -1;
        return d;
    };
    // Digits with single underscores between them; returns how many digits were read.
    auto digits = [&](qsizetype& k) -> int {
        // Counts this run only, so an underscore cannot open the fraction or the exponent. "1_000"
        // becomes "1000", while "1__0" and "1_" stop at the underscore and fail the end check.
        int n = 0;
        while (k < e) {
            const int d = digit(cps[k]);
            if (d >= 0) {
                out.push_back(char('0' + d));
                ++n;
                ++k;
            } else if (cps[k] == '_' && n > 0 && k + 1 < e && digit(cps[k + 1]) >= 0) {
                ++k;
            } else {
                break;
            }
        }
        return n;
    };

    int intDigits = digits(i);
    int fracDigits = 0;
    if (i < e && cps[i] == '.') {
        out.push_back('.');
        ++i;
        fracDigits = digits(i);
    }
    // One side of the point may be empty: ".5" and "5." pass, "." alone does not.
    if (intDigits + fracDigits == 0)
        return std::nullopt;
    if (i < e && (cps[i] == 'e' || cps[i] == 'E')) {
        out.push_back('e');
        ++i;
        if (i < e && (cps[i] == '+' || cps[i] == '-'))
            out.push_back(char(cps[i++]));
        if (digits(i) == 0)
            return std::nullopt;
    }
    if (i != e)
        return std::nullopt;
    return out;
}

} // namespace

bool is_number(const QString& s)
{
    return normalise(s).has_value();
}

std::optional<double> parse_number(const QString& s)
{
    const auto n = normalise(s);
    if (!n)
        return std::nullopt;
    const std::string& t = *n;
    const bool neg = !t.empty() && t[0] == '-';
    const std::string body = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? t.substr(1) : t;
    if (body == "inf" || body == "infinity")
        return neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    if (body == "nan")
        return neg ? -std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::quiet_NaN();
    // strtod rounds to nearest and gives +-HUGE_VAL (infinity) on overflow, as wanted.
    return std::strtod(t.c_str(), nullptr);
}

double to_number(const QString& s)
{
    const auto v = parse_number(s);
    if (!v)
        throw NumberError(s);
    return *v;
}

std::optional<long long> parse_int(const QString& s)
{
    const QList<uint> cps = s.toUcs4();
    qsizetype b = 0, e = cps.size();
    while (b < e && QChar::isSpace(char32_t(cps[b])))
        ++b;
    while (e > b && QChar::isSpace(char32_t(cps[e - 1])))
        --e;
    bool negative = false;
    if (b < e && (cps[b] == '+' || cps[b] == '-'))
        negative = cps[b++] == '-';
    if (b == e)
        return std::nullopt;
    auto digit = [](uint c) {
        return QChar::category(char32_t(c)) == QChar::Number_DecimalDigit ? QChar::digitValue(char32_t(c)) : -1;
    };
    constexpr long long kMax = std::numeric_limits<long long>::max();
    long long value = 0;
    bool previous_digit = false;
    for (qsizetype i = b; i < e; ++i) {
        const int d = digit(cps[i]);
        if (d >= 0) {
            // Tests before multiplying, since signed overflow is undefined. After
            // 922337203685477580, a 7 gives exactly kMax, while an 8 lowers the bound to
            // 922337203685477579 and saturates. Once at kMax the value stays there, but later
            // characters are still checked.
            value = value > (kMax - d) / 10 ? kMax : value * 10 + d;
            previous_digit = true;
        } else if (cps[i] == '_' && previous_digit && i + 1 < e && digit(cps[i + 1]) >= 0) {
            previous_digit = false;
        } else {
            return std::nullopt;
        }
    }
    return negative ? -value : value;
}

long long to_integer(const QString& s)
{
    const auto v = parse_int(s);
    if (!v)
        throw NumberError(s, true);
    return *v;
}

namespace {

// Shortest round-trip digits, laid out as Python's repr lays them out or, with `fixed`, always
// without an exponent.
QString shortest_text(double v, bool fixed)
{
    // NaN and infinity must leave here, as the code below relies on digits and an exponent being
    // present. A NaN loses its sign.
    if (std::isnan(v))
        return QStringLiteral("nan");
    if (std::isinf(v))
        return v < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");

    // Shortest round-trip digits, then laid out the way Python's repr lays them out.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    std::string sign;
    if (sci[0] == '-') {
        sign = "-";
        sci.erase(0, 1);
    }
    const auto epos = sci.find('e');
    std::string digits = sci.substr(0, epos);
    const int exp10 = std::stoi(sci.substr(epos + 1));
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    // 15075 arrives as "1.5075e+04": digits "15075", exp10 4, decpt 5. Zero arrives as "0e+00" and
    // gets decpt 1, hence "0.0".
    const int decpt = exp10 + 1; // value = 0.DIGITS * 10^decpt

    std::string out;
    // Plain layout runs from 0.0001 (decpt -3) to just below 1e16 (decpt 16); 1e-05 has decpt -4
    // and 1e16 has 17, so both take the exponent unless `fixed` is set.
    if (fixed || (decpt > -4 && decpt <= 16)) {
        if (decpt <= 0) {
            out = "0." + std::string(size_t(-decpt), '0') + digits;
        } else if (size_t(decpt) >= digits.size()) {
            out = digits + std::string(size_t(decpt) - digits.size(), '0') + ".0";
        } else {
            out = digits.substr(0, size_t(decpt)) + "." + digits.substr(size_t(decpt));
        }
    } else {
        out = digits.substr(0, 1);
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        const int e = decpt - 1;
        char ebuf[16];
        std::snprintf(ebuf, sizeof ebuf, "e%c%02d", e < 0 ? '-' : '+', std::abs(e));
        out += ebuf;
    }
    return QString::fromStdString(sign + out);
}

} // namespace

QString number_text(double v)
{
    return shortest_text(v, false);
}

QString decimal_text(double v)
{
    return shortest_text(v, true);
}

QString distinct_text(double v, int places, std::span<const double> apart)
{
    // Leaving early keeps the logarithm below finite, since converting an infinite or NaN double
    // to int is undefined.
    if (!std::isfinite(v))
        return number_text(v);
    // Past the usual places, at least the first significant digit: 5e-07 never reads as 1e-06.
    const int first_digit = v == 0 ? places : int(std::ceil(-std::log10(std::abs(v))));
    // For 5e-07 beside 1e-07 with one place, both round to 0 at p = 1; p = 2 to 6 are passed over
    // because first_digit is 7, and p = 7 gives the value itself.
    for (int p = places;; ++p) {
        const double r = round_to(v, p);
        // Every value reads back from its shortest text, so this ends at the latest there.
        if (r == v)
            return number_text(v);
        // The usual places are accepted even when they give zero, provided no other value rounds
        // alike. Entries equal to `v` are ignored, or a duplicate would force out its full digits.
        if ((p == places || p >= first_digit) &&
            std::none_of(apart.begin(), apart.end(), [&](double o) { return o != v && round_to(o, p) == r; }))
            return number_text(r);
    }
}

QString plate_subscript(long long n)
{
    QString s;
    for (const QChar c : QString::number(n))
        s += c == u'-' ? QChar(0x208B) : QChar(0x2080 + (c.unicode() - '0'));
    return s;
}

double round_to(double v, int ndigits)
{
    if (!std::isfinite(v) || v == 0.0)
        return v;
    // No double changes when rounded this finely, and the cut also bounds the buffer below.
    if (ndigits > 340)
        return v;
    if (ndigits < 0) {
        // 1250 to -2 places becomes 12.5, which rounds to the even 12 and gives 1200. When the
        // power overflows, the step exceeds twice the largest double, so the result is a signed
        // zero.
        const double p = std::pow(10.0, -ndigits);
        if (!std::isfinite(p))
            return std::copysign(0.0, v);
        return round_to(v / p, 0) * p;
    }
    // glibc prints the exact binary value rounded half to even: the rule wanted here.
    std::string buf(size_t(ndigits) + 400, '\0');
    const int n = std::snprintf(buf.data(), buf.size(), "%.*f", ndigits, v);
    buf.resize(size_t(n));
    const double r = std::strtod(buf.c_str(), nullptr);
    return r == 0.0 ? std::copysign(0.0, v) : r;
}

long long floor_div(long long a, long long b)
{
    // Built-in division truncates: -7 / 2 gives -3 with a remainder, and the differing signs lower
    // it to -4. `b` must not be 0.
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

long long to_int(double v)
{
    if (std::isnan(v))
        throw std::domain_error("cannot convert float NaN to integer");
    if (std::isinf(v))
        throw std::domain_error("cannot convert float infinity to integer");
    const double t = std::trunc(v);
    // The bound is 2^63, which a double holds exactly, unlike the largest long long. Hence 2^63
    // itself is refused but -2^63 is accepted; casting a value outside would be undefined.
    if (t >= 9.2233720368547758e18 || t < -9.2233720368547758e18)
        throw std::domain_error("integer out of range");
    return static_cast<long long>(t);
}

} // namespace core
