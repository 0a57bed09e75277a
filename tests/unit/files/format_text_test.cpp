// The S value codes and the key lines of the S and T formats: codes worked
// out by hand in base 64, damaged codes, the header layout and its widened
// size field.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "files/format_s.hpp"
#include "files/format_t.hpp"
#include "files/text_format.hpp"

namespace {

// Checks digit and character against each other in both directions. The position in the string is
// the digit: '0' is 0, 'A' is 10, 'a' is 36, ',' is 62 and '.' is 63.
TEST(SCodes, AlphabetRoundTrip)
{
    const std::string all = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz,.";
    for (int d = 0; d < 64; ++d) {
        EXPECT_EQ(file_s_digit_char(d), all[d]) << d;
        EXPECT_EQ(file_s_char_digit(all[d]), d) << d;
    }
    // Most of these sit just outside a run of the alphabet: '/' and ':' around the decimal digits,
    // '@' and '[' around the capitals, '`' and '{' around the small letters. The two signs must
    // not be digits either, or the end of a code could not be found.
    for (char c : std::string(" +-/:@[`{*#"))
        EXPECT_EQ(file_s_char_digit(c), -1) << c;
}

// Each row is used both ways, so the encoder and the decoder are held to the same table and cannot
// drift apart together. For example, -64 has the digits 0 and 1 (0 + 1*64), which gives "01-".
// Zero takes the plus sign.
TEST(SCodes, EncodeByHand)
{
    struct Case {
        int64_t v;
        const char* code;
    };
    // Digits least significant first, then the sign.
    const Case cases[] = {
        {0, "0+"},
        {1, "1+"},
        {-1, "1-"},
        {9, "9+"},
        {10, "A+"},
        {36, "a+"},
        {62, ",+"},
        {63, ".+"},
        {64, "01+"},
        {-64, "01-"},
        {65, "11+"},
        {4095, "..+"},            // 63 + 63*64
        {4096, "001+"},
        {268435456, "0000G+"},    // 2^28 = 16 * 64^4
        {-134217728, "00008-"},   // -2^27 = -(8 * 64^4)
        {89478485, "LLLL5+"},     // 0x5555555: four 010101 groups, then 101
    };
    for (const auto& c : cases) {
        EXPECT_EQ(file_s_code(c.v), c.code) << c.v;
        // and the decoder takes it back
        std::string s = c.code;
        int64_t back = 0;
        // The decoder takes the digits and the sign apart, so the last character of the code is
        // split off. The ASSERT stops the test before back is compared when nothing was decoded.
        ASSERT_TRUE(file_s_decode_value(s.substr(0, s.size() - 1), s.back(), back)) << c.code;
        EXPECT_EQ(back, c.v) << c.code;
    }
}

// A refused code must leave the caller's value alone.
TEST(SCodes, DecodeValueRefusesDamage)
{
    const struct {
        const char* digits;
        char sign;
    } bad[] = {
        {"", '+'},          // no digit
        {"000000", '+'},    // six digits: more than any value of the format
        {"zzzzzzzzzzzz", '-'},
        {"1 ", '+'},        // a blank inside
        {"1#", '+'},
        {"1", '*'},         // no sign
    };
    for (const auto& b : bad) {
        // A start value that no row encodes, so any write by a failing decode shows.
        int64_t v = 12345;
        EXPECT_FALSE(file_s_decode_value(b.digits, b.sign, v)) << b.digits;
        EXPECT_EQ(v, 12345);
    }
}

struct LineCase {
    const char* name;
    std::string line;
    // The most values the decoder may store. Reaching it ends the line with status 0 even when
    // more codes follow, as in "1+2+3+4+" with room 2.
    int64_t room;
    int status;
    std::vector<float> want;   // values decoded (scale 1)
    // Counted in codes from 0, not in characters: in "1+2+#+" the damaged code is number 2.
    int64_t bad_at;            // when status is 1
};

TEST(SCodes, DecodeLine)
{
    const LineCase cases[] = {
        {"three codes", "1+01-0+", 10, 0, {1, -64, 0}, 0},
        {"blank line", "", 10, 0, {}, 0},
        {"blank after a sign ends the line", "2+ 3+", 10, 0, {2}, 0},
        {"stops at room", "1+2+3+4+", 2, 0, {1, 2}, 0},
        {"ten codes", "1+2+3+4+5+6+7+8+9+A+", 10, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0},
        {"digits without sign", "1+22", 10, 1, {1}, 1},
        {"blank inside a code", "1+2 +", 10, 1, {1}, 1},
        {"character outside the alphabet", "1+2+#+", 10, 1, {1, 2}, 2},
        {"sign without digits", "+", 10, 1, {}, 0},
        // A damaged file with a run of digits must not overflow anything.
        {"too many digits", "1+zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz+", 10, 1, {1}, 1},
        {"six digits", "000000+", 10, 1, {}, 0},
        {"five digits", "0000G+", 10, 0, {268435456.0f}, 0},
    };
    for (const auto& c : cases) {
        // Longer than any room in the table and filled with -7, which no case decodes to, so a
        // store past the decoded values can be seen.
        std::vector<float> out(16, -7.0f);
        int64_t decoded = -1, bad = -1;
        int st = file_s_decode_line(c.line, 1.0, out.data(), c.room, decoded, bad);
        EXPECT_EQ(st, c.status) << c.name;
        EXPECT_EQ(decoded, (int64_t)c.want.size()) << c.name;
        // Exact comparison is right here: with scale 1 the wanted values are integers a float
        // holds exactly, 2^28 included.
        for (size_t i = 0; i < c.want.size(); ++i) EXPECT_EQ(out[i], c.want[i]) << c.name << " " << i;
        // nothing past what was decoded (and never past room)
        for (size_t i = c.want.size(); i < out.size(); ++i) EXPECT_EQ(out[i], -7.0f) << c.name << " " << i;
        // The position is compared for refused lines alone; the 0 in the other rows is a filler.
        if (c.status == 1) {
            EXPECT_EQ(bad, c.bad_at) << c.name;
        }
    }
}

// The scale is max0 / 2^28. Dividing by a power of two changes the exponent and not the digits, so
// the results can be compared exactly: -2^27 * 3 / 2^28 = -1.5.
TEST(SCodes, DecodeScalesByMaxOverNormalisation)
{
    // max0 = 3: 2^28 decodes to 3 exactly, -2^27 to -1.5 exactly.
    float out[2];
    int64_t n = 0, bad = 0;
    ASSERT_EQ(file_s_decode_line("0000G+00008-", 3.0 / 268435456.0, out, 2, n, bad), 0);
    EXPECT_EQ(out[0], 3.0f);
    EXPECT_EQ(out[1], -1.5f);
}

// The data parts report how far they stored, also when they fail part way:
// a read that stops early must not count as having reached the words it
// never wrote.
struct DataPartCase {
    const char* name;
    const char* text;
    // The part should hold rows * len words. The S reader is given no room, so for S cases the
    // product must stay within the 16 words of read_part; "damage at once" uses all 16.
    int64_t rows, len;
    int status;
    std::vector<float> stored;   // the words written, in order
};

// Runs one of the two readers on a text held in memory and returns the whole buffer, unwritten
// words included, so that check_part can look behind the stored ones.
std::vector<float> read_part(bool s_format, const DataPartCase& c, int& st, int64_t& written)
{
    // fmemopen wants a writable buffer and reads from it directly, so this copy has to live until
    // fclose.
    std::string text = c.text;
    // The size leaves out the closing zero byte, so the file ends right after the last newline.
    std::FILE* fp = fmemopen(text.data(), text.size(), "r");
    std::vector<float> out(16, -7.0f);
    testing::internal::CaptureStdout();
    // S is passed a scale of 1, T the room of out, which has to match the 16 above.
    st = s_format ? file_read_s_data(fp, out.data(), c.rows, c.len, 1.0, written)
                  : file_read_t_data(fp, out.data(), c.rows, c.len, 16, written);
    // Ends the capture and drops the text the reader may have printed; without it the output of
    // later tests would be swallowed.
    testing::internal::GetCapturedStdout();
    std::fclose(fp);
    return out;
}

void check_part(bool s_format, const DataPartCase& c)
{
    int st = -1;
    int64_t written = -1;
    std::vector<float> out = read_part(s_format, c, st, written);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(st, c.status);
    EXPECT_EQ(written, (int64_t)c.stored.size());
    // Goes over the whole buffer: stored words first, then -7 to the end, so a reader that stores
    // more than it reports fails too.
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i], i < c.stored.size() ? c.stored[i] : -7.0f) << i;
}

// A row may go on over several lines, and words of an unfinished row count: damage after three
// words of row 1 and one of row 2 reports 4. For S a file that ends early gives status 1.
TEST(SDataPart, StoredExtent)
{
    const DataPartCase cases[] = {
        {"whole", " 1+2+\n 3+4+\n", 2, 2, 0, {1, 2, 3, 4}},
        {"row over two lines", " 1+2+\n 3+\n 4+5+6+\n", 2, 3, 0, {1, 2, 3, 4, 5, 6}},
        {"damaged code in row 2", " 1+2+3+\n 1+#+\n", 3, 3, 1, {1, 2, 3, 1}},
        {"file ends in row 2", " 1+2+3+\n", 3, 3, 1, {1, 2, 3}},
        {"damage at once", " #+\n", 4, 4, 1, {}},
    };
    for (const auto& c : cases) check_part(true, c);
}

// Unlike S, an early end has its own status, TEXT_EOF. The last two cases store nothing although
// their first line is readable: a row length of 0, and 5 * 4 = 20 words for a room of 16.
TEST(TDataPart, StoredExtent)
{
    const DataPartCase cases[] = {
        {"whole", "1\n2\n-3.5\n4\n", 2, 2, 0, {1, 2, -3.5f, 4}},
        {"unreadable value", "1\n2\n3\nx\n", 2, 3, 1, {1, 2, 3}},
        {"early end of the file", "1\n2\n", 2, 2, TEXT_EOF, {1, 2}},
        {"zero row length", "1\n", 2, 0, 1, {}},
        {"too big for the room", "1\n", 5, 4, 1, {}},
    };
    for (const auto& c : cases) check_part(false, c);
}

// The same line can be a key in one flavour and unknown in the other: the name is "name=" in S and
// "nom=" in T, and max0 belongs to S. Blanks around a key are ignored, but case counts.
TEST(TextHeader, Keys)
{
    struct Case {
        const char* line;
        TextFlavour f;
        TextKey key;
    };
    const Case cases[] = {
        {" dim=", TextFlavour::s, TextKey::dim},
        {"dim=   ", TextFlavour::t, TextKey::dim},
        {" name=", TextFlavour::s, TextKey::name},
        {" name=", TextFlavour::t, TextKey::unknown},
        {" nom=", TextFlavour::t, TextKey::name},
        {" nom=", TextFlavour::s, TextKey::unknown},
        {" size3=", TextFlavour::s, TextKey::size3},
        {" offset2=", TextFlavour::t, TextKey::offset2},
        {" max0=", TextFlavour::s, TextKey::max0},
        {" max0=", TextFlavour::t, TextKey::unknown},
        {" normalisation=", TextFlavour::s, TextKey::normalisation},
        {" data:", TextFlavour::t, TextKey::data},
        {" dim= 2", TextFlavour::s, TextKey::unknown},   // a value after the key
        {" DIM=", TextFlavour::s, TextKey::unknown},
        {" size4=", TextFlavour::s, TextKey::unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(text_key_of(c.line, c.f), c.key) << c.line;
}

// Keys and values take turns, one line each, and "data:" closes the header without a value. The
// name is padded to 256 characters. Reals show eight digits, so the point moves with the size, and
// a minus sign takes the place of a blank. The normalisation, 2^28, is written without being set
// in h.
TEST(TextHeader, LinesOf2dS)
{
    TextHeader h;
    h.dim = 2;
    h.name = "x.s";
    h.size[0] = 3;
    h.size[1] = 25;
    h.itype = 1;
    h.specw[0] = 1000;
    h.specw[1] = 2500.5f;
    h.offset[0] = -12.25f;
    h.offset[1] = 0;
    h.max0 = 3;
    std::vector<std::string> want = {
        " dim=",     " 2",
        " name=",    "x.s" + std::string(253, ' '),
        " size1=",   "    3",
        " size2=",   "   25",
        " itype=",   "    1",
        " specw1=",  "  1000.0000    ",
        " specw2=",  "  2500.5000    ",
        " offset1=", " -12.250000    ",
        " offset2=", "  0.0000000    ",
        " max0=",    "  3.0000000    ",
        " normalisation=", "  268435456.000000    ",
        " data:",
    };
    EXPECT_EQ(text_header_lines(h, TextFlavour::s), want);
}

// In one dimension the size, specw and offset lines stop at 1, and T has no max0 or normalisation.
// The type and the offset are not set here, so their zeros come from the defaults of TextHeader.
TEST(TextHeader, LinesOf1dT)
{
    TextHeader h;
    h.dim = 1;
    h.name = "y.t";
    h.size[0] = 8;
    h.specw[0] = 6283.1855f;
    std::vector<std::string> want = {
        " dim=", " 1", " nom=", "y.t" + std::string(253, ' '), " size1=", "    8",
        " itype=", "    0", " specw1=", "  6283.1855    ", " offset1=", "  0.0000000    ", " data:",
    };
    EXPECT_EQ(text_header_lines(h, TextFlavour::t), want);
}

TEST(TextHeader, SizeFieldWidens)
{
    // 99999 still fits five columns; 100000 would be "*****" and unreadable.
    EXPECT_EQ(text_fmt_size(99999, 5), "99999");
    // Once widened, the field keeps one leading blank and grows as needed: seven characters here,
    // nine for 16777216.
    EXPECT_EQ(text_fmt_size(100000, 5), " 100000");
    EXPECT_EQ(text_fmt_size(16777216, 5), " 16777216");
    EXPECT_EQ(text_fmt_size(4, 5), "    4");
    int64_t v = 0;
    ASSERT_EQ(text_parse_int(text_fmt_size(100000, 5), v), 0);
    EXPECT_EQ(v, 100000);
}

// An empty or blank field reads as 0 with status 0, while text that is not one whole integer gives
// 2. The limit lies at 18 digits: the 19-digit row is refused although it would still fit an
// int64_t.
TEST(TextHeader, ParseInt)
{
    struct Case {
        const char* text;
        int status;
        int64_t v;
    };
    const Case cases[] = {
        {"    3", 0, 3},   {" -12 ", 0, -12}, {"+7", 0, 7},       {"", 0, 0},
        {"     ", 0, 0},   {"1 2", 2, 0},     {"3.5", 2, 0},      {"abc", 2, 0},
        {"-", 2, 0},       {"123456789012345678", 0, 123456789012345678},
        {"1234567890123456789", 2, 0},   // beyond what any size can be
    };
    for (const auto& c : cases) {
        int64_t v = 0;
        EXPECT_EQ(text_parse_int(c.text, v), c.status) << c.text;
        if (c.status == 0) {
            EXPECT_EQ(v, c.v) << c.text;
        }
    }
}

// Covers plain and exponent notation; 0.12345679E+09 is 123456790. A blank field counts as 0 and
// must overwrite the value left by the call before.
TEST(TextHeader, ParseReal)
{
    double v = -1;
    EXPECT_EQ(text_parse_real("  6283.1855    ", v), 0);
    EXPECT_DOUBLE_EQ(v, 6283.1855);
    EXPECT_EQ(text_parse_real(" 0.12345679E+09", v), 0);
    EXPECT_DOUBLE_EQ(v, 123456790.0);
    EXPECT_EQ(text_parse_real("   ", v), 0);
    EXPECT_EQ(v, 0.0);
    EXPECT_NE(text_parse_real("x1", v), 0);
}

// The last dimension in use is the row length and the product of those before it the number of
// rows: for 3 x 4 x 5 that is 12 rows of 5. One dimension is a single row.
TEST(TextHeader, DataShape)
{
    const int64_t size[3] = {3, 4, 5};
    struct Case {
        int dim;
        int64_t rows, len;
    };
    const Case cases[] = {{1, 1, 3}, {2, 3, 4}, {3, 12, 5}, {0, 0, 0}, {4, 0, 0}};
    for (const auto& c : cases) {
        // Start at -1 so that dimensions 0 and 4 prove that both results are set to 0, not left
        // untouched.
        int64_t r = -1, l = -1;
        text_data_shape(c.dim, size, r, l);
        EXPECT_EQ(r, c.rows) << c.dim;
        EXPECT_EQ(l, c.len) << c.dim;
    }
}

} // namespace
