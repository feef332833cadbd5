#pragma once
// Number texts as the program reads and writes them everywhere: one grammar for what counts as a
// number, one way to print a double, one rounding rule.

#include <QString>
#include <optional>
#include <span>
#include <stdexcept>

namespace core {

// Thrown where a text must be a number and is not.
class NumberError : public std::invalid_argument {
public:
    explicit NumberError(const QString& text, bool whole = false);
    QString text;
};

// True exactly when `s` is a number text: optional Unicode white space, an optional sign, a decimal
// numeral (single underscores between digits allowed, any Unicode decimal digit counts) or
// inf / infinity / nan in any case, optional white space.
bool is_number(const QString& s);

// The value of a number text (nearest double; too large gives infinity), or nothing.
std::optional<double> parse_number(const QString& s);

// The value of a number text; throws NumberError when `s` is none.
double to_number(const QString& s);

// The value of a whole-number text as the drawing reads plate numbers: optional Unicode white
// space, an optional sign, decimal digits (any Unicode decimal digit) with single underscores
// between them, optional white space. Values beyond the range saturate at its limits.
std::optional<long long> parse_int(const QString& s);

// The value of a whole-number text; throws NumberError when `s` is none.
long long to_integer(const QString& s);

// The shortest text that reads back as `v`: "15075.0", "0.0001", "1e-05", "1e+16", "inf", "nan".
QString number_text(double v);

// The same digits in ordinary decimal notation, never with an exponent: "0.000005", "1.0",
// "10000000000000000.0".
QString decimal_text(double v);

// `v` rounded to `places` decimals and written by number_text, with as many more places as it
// takes to tell it apart from each value of `apart` that differs from it, rounded alike (and
// then at least to its first significant digit): beside 0, 1e-06 reads "1e-06", not "0.0", and
// 5e-07 beside 1e-07 "5e-07"; 0.5000000000000001 beside 0.4 reads "0.5".
QString distinct_text(double v, int places, std::span<const double> apart);

// `n` in the subscript digits U+2080 .. U+2089 (and U+208B for a minus): 72 -> "₇₂".
QString plate_subscript(long long n);

// `v` rounded to `ndigits` decimal places, ties to even on the exact binary value (2.675 -> 2.67).
double round_to(double v, int ndigits);

// Whole-number division and remainder that round toward minus infinity.
long long floor_div(long long a, long long b);

// Truncation of a double toward zero to a whole number; throws std::domain_error for a value
// that is not finite or does not fit.
long long to_int(double v);

} // namespace core
