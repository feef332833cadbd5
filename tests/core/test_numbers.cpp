/*
 * Checks how core turns text into doubles and integers, and doubles back into text, through tables
 * of inputs and expected results. Rows built in a slot ending in "_data" feed the slot of the same
 * name, which runs once per row and fetches the columns by name. The throwing and the non-throwing
 * parsers are tested against each other, and finite numbers written as text are read back through
 * core::to_number. The slots share no state, so they can run singly or in any order.
 */
#include <QtTest>
#include <cmath>
#include <limits>

#include "core/numbers.h"

// Qt Test finds its tests through the private slots, so a new check has to be declared there to
// run. A slot ending in "_data" is not a test of its own: it is called to fill the table before
// its namesake runs.
class NumbersTest : public QObject {
    Q_OBJECT
private slots:
    void is_number_data();
    void is_number();
    void value_data();
    void value();
    void to_number_throws();
    void number_text_data();
    void number_text();
    void decimal_text_data();
    void decimal_text();
    void round_to_data();
    void round_to();
    void distinct_text_data();
    void distinct_text();
    void to_int();
    void parse_int_data();
    void parse_int();
};

// The accepted grammar: digits may come from any of the scripts listed and blanks may surround the
// number, while sign and point must be the ASCII ones. An underscore counts only between two
// digits, so "1_000" passes and "1_", "_1", "1__0" and "1_.5" do not.
void NumbersTest::is_number_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    QTest::newRow("integer") << "450" << true;
    QTest::newRow("decimal") << "3.5" << true;
    QTest::newRow("leading point") << ".5" << true;
    QTest::newRow("trailing point") << "5." << true;
    QTest::newRow("exponent") << "1e-05" << true;
    QTest::newRow("capital exponent with sign") << "-2.5E+3" << true;
    QTest::newRow("blanks around") << "  12  " << true;
    QTest::newRow("tab and newline around") << "\t12\n" << true;
    QTest::newRow("ideographic space around") << QString::fromUtf8("\u3000") + "12" + QString::fromUtf8("\u3000") << true;
    QTest::newRow("full-width digits") << QString::fromUtf8("\uFF11\uFF12") << true;
    QTest::newRow("arabic-indic digits") << QString::fromUtf8("\u0661\u0662") << true;
    QTest::newRow("underscore between digits") << "1_000" << true;
    QTest::newRow("underscore in fraction and exponent") << "1_0.2_5e1_0" << true;
    QTest::newRow("inf") << "inf" << true;
    QTest::newRow("Infinity mixed case") << "-InFiNiTy" << true;
    QTest::newRow("nan") << "NaN" << true;
    QTest::newRow("plus nan") << "+nan" << true;
    // Being a number is a matter of form, not of range: 1e999 exceeds the largest double, about
    // 1.8e308, and still counts. The value table expects infinity for it.
    QTest::newRow("huge is still a number") << "1e999" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank only") << "   " << false;
    QTest::newRow("lone point") << "." << false;
    QTest::newRow("lone sign") << "-" << false;
    QTest::newRow("two signs") << "+-1" << false;
    QTest::newRow("blank inside") << "1 000" << false;
    QTest::newRow("comma inside") << "1,5" << false;
    QTest::newRow("hexadecimal") << "0x10" << false;
    QTest::newRow("exponent without digits") << "1e" << false;
    QTest::newRow("exponent sign without digits") << "1e+" << false;
    QTest::newRow("leading underscore") << "_1" << false;
    QTest::newRow("trailing underscore") << "1_" << false;
    QTest::newRow("double underscore") << "1__0" << false;
    QTest::newRow("underscore before point") << "1_.5" << false;
    QTest::newRow("full-width point") << QString::fromUtf8("1\uFF0E5") << false;
    QTest::newRow("full-width minus") << QString::fromUtf8("\uFF0D1") << false;
    QTest::newRow("word with tail") << "infinit" << false;
    QTest::newRow("list text") << "3,10,17" << false;
    // Superscript two has a digit value in Unicode but is not a decimal digit, so a check by digit
    // value alone would let it through.
    QTest::newRow("superscript digit") << QString::fromUtf8("\u00B2") << false;
}

void NumbersTest::is_number()
{
    // The name and type given to QFETCH must match a column added in the data slot; a mismatch
    // fails at run time, not when compiling.
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(core::is_number(text), expected);
    // The yes-or-no check and the parser must agree on the same rows, so a change to the grammar
    // has to reach both.
    QCOMPARE(core::parse_number(text).has_value(), expected);
}

void NumbersTest::value_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::newRow("plain") << "450" << 450.0;
    QTest::newRow("underscores ignored") << "1_000.5" << 1000.5;
    QTest::newRow("full-width") << QString::fromUtf8("\uFF14\uFF15\uFF10") << 450.0;
    QTest::newRow("nearest double") << "0.1" << 0.1;
    // Out-of-range values are results, not errors: too large gives an infinity of the same sign,
    // too small gives zero.
    QTest::newRow("overflow to infinity") << "1e999" << std::numeric_limits<double>::infinity();
    QTest::newRow("negative overflow") << "-1e999" << -std::numeric_limits<double>::infinity();
    QTest::newRow("underflow to zero") << "1e-999" << 0.0;
    QTest::newRow("infinity word") << " -inf " << -std::numeric_limits<double>::infinity();
}

void NumbersTest::value()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    const auto v = core::parse_number(text);
    // QVERIFY leaves the function when it fails, so the dereference below is reached only with a
    // value present.
    QVERIFY(v.has_value());
    QCOMPARE(*v, expected);
}

void NumbersTest::to_number_throws()
{
    // "nan" is valid text and must not throw. NaN is unequal even to itself, hence isnan instead
    // of ==.
    QVERIFY(std::isnan(core::to_number("nan")));
    QVERIFY_THROWS_EXCEPTION(core::NumberError, core::to_number("12a"));
    QVERIFY_THROWS_EXCEPTION(core::NumberError, core::to_number(""));
}

// The text is the shortest that reads back as the same double, with ".0" added to whole numbers.
// Magnitudes from 1e-4 up to but not including 1e16 are written out; other nonzero finite ones
// take an exponent of at least two digits, as in "1e-05".
void NumbersTest::number_text_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whole") << 15075.0 << "15075.0";
    QTest::newRow("zero") << 0.0 << "0.0";
    QTest::newRow("negative zero") << -0.0 << "-0.0";
    QTest::newRow("fraction") << 57.5 << "57.5";
    // The sum is not the double nearest to 0.3, so it takes 17 significant digits to tell the two
    // apart.
    QTest::newRow("shortest of 0.1+0.2") << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("one tenth") << 0.1 << "0.1";
    QTest::newRow("1e-4 stays fixed") << 0.0001 << "0.0001";
    QTest::newRow("below 1e-4 goes exponent") << 0.00001 << "1e-05";
    QTest::newRow("small with digits") << 1.5e-7 << "1.5e-07";
    QTest::newRow("just below 1e16") << 1e15 << "1000000000000000.0";
    // Doubles of this size lie 2 apart, so this is the last one below 1e16 and pins the upper edge
    // of the fixed form.
    QTest::newRow("9999999999999998") << 9999999999999998.0 << "9999999999999998.0";
    QTest::newRow("1e16 goes exponent") << 1e16 << "1e+16";
    QTest::newRow("large with digits") << 1.2345678901234568e+17 << "1.2345678901234568e+17";
    QTest::newRow("three-digit exponent") << 1e-100 << "1e-100";
    QTest::newRow("negative") << -2.675 << "-2.675";
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "inf";
    QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << "-inf";
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "nan";
    QTest::newRow("max") << std::numeric_limits<double>::max() << "1.7976931348623157e+308";
    QTest::newRow("denormal min") << std::numeric_limits<double>::denorm_min() << "5e-324";
}

void NumbersTest::number_text()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(core::number_text(value), expected);
    // The infinities and NaN are checked by their text alone; finite values must also survive the
    // way back.
    if (std::isfinite(value))
        QCOMPARE(core::to_number(core::number_text(value)), value);
}

// Unlike number_text, this form has no exponent at either end of the range: 5e-06 becomes
// "0.000005" and 1.5e17 is written out with all its zeros.
void NumbersTest::decimal_text_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("small") << 5e-06 << "0.000005";
    QTest::newRow("small with digits") << -1.25e-7 << "-0.000000125";
    QTest::newRow("ordinary") << 0.25 << "0.25";
    QTest::newRow("whole") << 3.0 << "3.0";
    QTest::newRow("large") << 1e16 << "10000000000000000.0";
    QTest::newRow("large with digits") << 1.5e17 << "150000000000000000.0";
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "nan";
}

void NumbersTest::decimal_text()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(core::decimal_text(value), expected);
    if (std::isfinite(value))
        QCOMPARE(core::to_number(core::decimal_text(value)), value);
}

void NumbersTest::round_to_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("places");
    QTest::addColumn<double>("expected");
    // The binary value of 2.675 lies below the half, so it rounds down.
    QTest::newRow("2.675 binary below half") << 2.675 << 2 << 2.67;
    QTest::newRow("0.125 exact tie to even") << 0.125 << 2 << 0.12;
    QTest::newRow("0.375 exact tie to even") << 0.375 << 2 << 0.38;
    QTest::newRow("2.5 to even") << 2.5 << 0 << 2.0;
    QTest::newRow("3.5 to even") << 3.5 << 0 << 4.0;
    QTest::newRow("-0.5 to even") << -0.5 << 0 << -0.0;
    QTest::newRow("three places") << 0.4444444 << 3 << 0.444;
    QTest::newRow("0.0005 binary above half") << 0.0005 << 3 << 0.001;
    QTest::newRow("1.0005 binary below half") << 1.0005 << 3 << 1.0;
    // Negative places round left of the point: 1250 is 12.5 hundreds, a tie, and goes to the even
    // 12, giving 1200.
    QTest::newRow("negative places") << 1250.0 << -2 << 1200.0;
    QTest::newRow("nothing to round") << 1.5 << 3 << 1.5;
    QTest::newRow("many places") << 0.1 << 20 << 0.1;
}

void NumbersTest::round_to()
{
    QFETCH(double, value);
    QFETCH(int, places);
    QFETCH(double, expected);
    const double r = core::round_to(value, places);
    QCOMPARE(r, expected);
    // -0.0 compares equal to 0.0, so the sign needs a check of its own; rounding -0.5 to no places
    // must keep the minus.
    QCOMPARE(std::signbit(r), std::signbit(expected));
}

using Values = QList<double>;

// Four places are the starting point, and more are used while the text would match that of a
// different value in the list. With 0.30004 beside 0.3, four places give "0.3" for both, so a
// fifth is shown.
void NumbersTest::distinct_text_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<Values>("apart");
    QTest::addColumn<QString>("expected");
    // Four places are enough where nothing near reads the same.
    QTest::newRow("noise rounded away") << 0.5000000000000001 << Values{0, 1, 0.4} << "0.5";
    QTest::newRow("four places") << 0.123456 << Values{0, 1} << "0.1235";
    QTest::newRow("equal values stay equal") << 0.4 << Values{0.4} << "0.4";
    QTest::newRow("nothing to tell apart") << 1e-6 << Values{} << "0.0";
    // More places where four would make two different values read alike.
    QTest::newRow("small beside 0") << 1e-6 << Values{0, 1} << "1e-06";
    // Precision grows just far enough to differ from 0: seven places give "1e-07", and the
    // remaining digits of 1.2345e-7 stay hidden.
    QTest::newRow("smaller beside 0") << 1.2345e-7 << Values{0, 1} << "1e-07";
    QTest::newRow("at least one true digit") << 5e-7 << Values{0, 1e-7} << "5e-07";
    QTest::newRow("near 1 beside 1") << 0.9999995 << Values{0, 1} << "0.9999995";
    QTest::newRow("just below 1") << 0.99996 << Values{1} << "0.99996";
    QTest::newRow("noise that decides") << 0.4000000000000001 << Values{0.4} << "0.4000000000000001";
    QTest::newRow("neighbour") << 0.30004 << Values{0.3} << "0.30004";
    // Zero keeps its plain text; it is the small neighbour that must show more digits.
    QTest::newRow("0 beside a small value") << 0.0 << Values{1e-6} << "0.0";
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << Values{0} << "nan";
}

// The value is written against the whole list, then each unequal neighbour against the value
// alone, so the distinction is checked from both sides. Neighbours equal to the value are skipped,
// as they may read the same.
void NumbersTest::distinct_text()
{
    QFETCH(double, value);
    QFETCH(Values, apart);
    QFETCH(QString, expected);
    const QString text = core::distinct_text(value, 4, apart);
    QCOMPARE(text, expected);
    // What is told apart is what the reader sees: each neighbour's own text differs.
    for (double o : apart)
        if (o != value && std::isfinite(value))
            QVERIFY2(core::distinct_text(o, 4, Values{value}) != text, qPrintable(text));
}

// Conversion drops the fraction towards zero, so -2.9 gives -2, and NaN or infinity throws because
// no integer stands for it.
void NumbersTest::to_int()
{
    QCOMPARE(core::to_int(2.9), 2LL);
    QCOMPARE(core::to_int(-2.9), -2LL);
    QVERIFY_THROWS_EXCEPTION(std::domain_error, core::to_int(std::numeric_limits<double>::quiet_NaN()));
    QVERIFY_THROWS_EXCEPTION(std::domain_error, core::to_int(std::numeric_limits<double>::infinity()));
    // Floor division rounds down, not towards zero: -7 / 2 is -3.5 and gives -4, where the C++
    // operator gives -3.
    QCOMPARE(core::floor_div(-7, 2), -4LL);
    QCOMPARE(core::floor_div(7, 2), 3LL);
}

void NumbersTest::parse_int_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qlonglong>("value");
    QTest::newRow("plain") << "17" << true << 17LL;
    QTest::newRow("blanks and sign") << " +3 " << true << 3LL;
    QTest::newRow("negative") << "-2" << true << -2LL;
    QTest::newRow("underscore") << "1_0" << true << 10LL;
    QTest::newRow("full-width") << QString::fromUtf8("\uFF11\uFF10") << true << 10LL;
    // Too many digits is not a failure: the result stops at the largest 64-bit signed value, 2^63
    // - 1.
    QTest::newRow("too large saturates") << "99999999999999999999999" << true << 9223372036854775807LL;
    // Integer text is judged by its form, so "3.0" and "1e1" are refused although their values are
    // whole. The 0 in the refused rows is not compared.
    QTest::newRow("decimal point") << "3.0" << false << 0LL;
    QTest::newRow("exponent") << "1e1" << false << 0LL;
    QTest::newRow("empty") << "" << false << 0LL;
    QTest::newRow("sign only") << "-" << false << 0LL;
    QTest::newRow("double underscore") << "1__0" << false << 0LL;
    QTest::newRow("inf") << "inf" << false << 0LL;
}

void NumbersTest::parse_int()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qlonglong, value);
    const auto v = core::parse_int(text);
    QCOMPARE(v.has_value(), valid);
    // Both entry points must agree: where parse_int yields a value, to_integer returns the same
    // one, and where it yields none, to_integer throws NumberError.
    if (valid) {
        QCOMPARE(*v, value);
        QCOMPARE(core::to_integer(text), value);
    } else {
        QVERIFY_THROWS_EXCEPTION(core::NumberError, core::to_integer(text));
    }
}

QTEST_APPLESS_MAIN(NumbersTest)
#include "test_numbers.moc"
