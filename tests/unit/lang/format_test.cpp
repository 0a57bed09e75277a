/*
 * Checks by exact comparison the text that the formatters produce, and the reader that turns text
 * back into a double. Expected strings include their blanks, so a column shifted by one fails.
 * ListRecord gathers items through chained calls, after which str() gives one line and
 * file_lines() the lines wrapped for a file. The reader is held to a table of status codes, then
 * to strtod bit for bit.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lang/format.hpp"

namespace {

struct Case {
    std::string got, want;
};

TEST(Format, FixedLayouts)
{
    // A number too wide for its field becomes asterisks, while text is cut to its first
    // characters. -0.001 rounds to zero at two decimals and drops its minus sign; 0.25 fits 3
    // columns only without its leading zero.
    const Case cases[] = {
        {fmt_i(42, 5), "   42"},
        {fmt_i(-42, 3), "-42"},
        {fmt_i(123456, 5), "*****"},
        {fmt_f(3.14159, 8, 3), "   3.142"},
        {fmt_f(-0.5, 6, 2), " -0.50"},
        {fmt_f(-0.001, 6, 2), "  0.00"},
        {fmt_f(12345.678, 6, 2), "******"},
        {fmt_f(0.25, 3, 2), ".25"},
        {fmt_a("abc", 5), "  abc"},
        {fmt_a("abcdef", 3), "abc"},
        {fmt_x(3), "   "},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Format, GLayout)
{
    // With eight significant digits in 15 columns, the fixed form leaves blank the last four,
    // where an exponent would stand. 9.999999999 rounds up to 10.000000 and so shows one decimal
    // fewer, and the three-digit exponent of 1e-120 pushes out the E.
    const Case cases[] = {
        {fmt_g(400, 15, 8), "  400.00000    "},
        {fmt_g(0, 15, 8), "  0.0000000    "},
        {fmt_g(0.5, 15, 8), " 0.50000000    "},
        {fmt_g(-1.5, 15, 8), " -1.5000000    "},
        {fmt_g(12345678, 15, 8), "  12345678.    "},
        {fmt_g(123456789, 15, 8), " 0.12345679E+09"},
        {fmt_g(0.01, 15, 8), " 0.10000000E-01"},
        {fmt_g(-0.01, 15, 8), "-0.10000000E-01"},
        {fmt_g(9.999999999, 15, 8), "  10.000000    "},
        {fmt_g(1e-120, 15, 8), " 0.10000000-119"},
        {fmt_e(1234.56, 12, 4), "  0.1235E+04"},
        {fmt_f(123.4, 6, 0), "  123."},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Format, ListDirected)
{
    // Reals show nine significant digits. 0.001 takes 13 characters fixed against 14 with an
    // exponent, so it stays fixed; 1e9 would need a tenth digit before the point and takes the
    // exponent.
    const Case cases[] = {
        {ld_int(7), " 7"},
        {ld_int(-7), " -7"},
        {ld_real(400), " 400.000000"},
        {ld_real(-1.5), "-1.50000000"},
        {ld_real(0), " 0.00000000"},
        {ld_real(0.125), " 0.125000000"},
        {ld_real(0.001), " 0.00100000005"},   // float32(0.001) is just above it
        {ld_double(0.001), " 0.00100000000"},
        {ld_double(0.0001), " 1.00000000E-04"},   // a tie in length goes to the exponent form
        {ld_double(-0.002), "-0.00200000000"},
        {ld_double(0.0123), " 0.0123000000"},
        {ld_double(123456789), " 123456789."},
        {ld_double(1e9), " 1.00000000E+09"},
        {ld_double(-2.5e-7), "-2.50000000E-07"},
        {ListRecord().text("size:").i(5).i(8).str(), " size: 5 8"},
        {ListRecord().text("Total ").r(1.5f).str(), " Total  1.50000000"},
        // A negative real after a number is set off by one blank; after a
        // text, or as the first item, it keeps its sign position.
        {ListRecord().text("in F2:").r(-0.125).r(-0.25).str(), " in F2:-0.125000000 -0.250000000"},
        {ListRecord().i(3).d(-2.5e-7).str(), "  3 -2.50000000E-07"},
        {ListRecord().r(0.5).r(-0.5).r(0.5).str(), "  0.500000000 -0.500000000 0.500000000"},
        {ListRecord().r(-1).str(), " -1.00000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Format, FileRecordsWrapBeforeColumn80)
{
    ListRecord r;
    for (int k = 0; k < 10; ++k) r.r(1.0);   // 11 characters each
    auto lines = r.file_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 1u + 7 * 11);  // an eighth item would reach column 80
    EXPECT_EQ(lines[1], " " + std::string(" 1.00000000 1.00000000 1.00000000"));
    // In a file, too, negative numbers never touch; each reads back.
    ListRecord neg;
    neg.r(2.0).r(-1.5).r(-0.25);
    lines = neg.file_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "  2.00000000 -1.50000000 -0.250000000");
}

TEST(Format, NumberReader)
{
    struct R {
        const char* text;
        int status;
        double value;
    };
    // Status 0 is a number read, 1 blank text, 2 malformed text. A sign alone can start the
    // exponent: 2.5-1 is 2.5 times 10 to the -1, or 0.25.
    const R cases[] = {
        {"12", 0, 12}, {"  -3.5  x", 0, -3.5}, {"1e3", 0, 1000}, {"1.5D2", 0, 150},
        {"2.5-1", 0, 0.25}, {"+.5", 0, 0.5}, {"7,8", 0, 7}, {"", 1, 0}, {"   ", 1, 0},
        {"abc", 2, 0}, {"1.2.3", 2, 0}, {"-", 2, 0}, {"1e", 2, 0}, {",5", 2, 0},
        {"+7", 0, 7}, {"007/8", 0, 7}, {"+", 2, 0}, {"12x", 2, 0}, {"1-", 2, 0}, {"-+1", 2, 0},
        {"999999999999999", 0, 999999999999999.0}, {"1234567890123456789", 0, 1.234567890123456789e18},
    };
    for (const auto& c : cases) {
        double v = 0;
        EXPECT_EQ(fmt_read_number(c.text, v), c.status) << c.text;
        if (c.status == 0) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
}

// Whole numbers of every length read to the same double as the C library
// reads them, signed zeros included.
TEST(Format, WholeNumbersReadExactly)
{
    // A fixed seed makes the xorshift sequence, and so the digits tested, the same on each run.
    uint64_t x = 88172645463325252ull;
    for (int digits = 1; digits <= 19; ++digits) {
        for (int k = 0; k < 40; ++k) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            std::string t;
            // Three bits give 0 to 7 and k % 3 adds up to 2, so the character stays within '0' to
            // '9'.
            for (int d = 0; d < digits; ++d) t += (char)('0' + (x >> (d * 3) & 7) + (k % 3));
            if (k == 0) t = std::string((size_t)digits, '0');
            if (k == 1) t = std::string((size_t)digits, '9');
            for (const char* sign : {"", "-", "+"}) {
                std::string text = sign + t;
                // Starts at a value no case expects, so a reader that leaves v alone fails.
                double v = 1.5;
                ASSERT_EQ(fmt_read_number("  " + text + " 5", v), 0) << text;
                double ref = std::strtod(text.c_str(), nullptr);
                // Compares bytes because == holds 0.0 and -0.0 equal, which would hide a lost
                // sign.
                EXPECT_EQ(std::memcmp(&v, &ref, sizeof v), 0) << text << " " << v << " " << ref;
            }
        }
    }
}

} // namespace
