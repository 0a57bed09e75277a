// Parameter block decoders against hand-worked byte patterns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/showpar.hpp"

namespace {

using Bytes = std::vector<unsigned char>;

// The rows cover both sides of the sign bit: 0x7FFFFF stays 8388607, while 0x800000 becomes
// 8388608 - 16777216 = -8388608. In 0x000080 the top bit is set only in the last byte, which must
// not count as a sign.
TEST(ShowparInt24, SignedBigEndian)
{
    struct Case {
        Bytes b;
        std::int32_t v;
    };
    const Case cases[] = {
        {{0x00, 0x00, 0x00}, 0},
        {{0x00, 0x00, 0x80}, 128},
        {{0x00, 0x08, 0x00}, 2048},
        {{0x12, 0x34, 0x56}, 1193046},
        {{0x7F, 0xFF, 0xFF}, 8388607},
        {{0x80, 0x00, 0x00}, -8388608},
        {{0xFF, 0xFF, 0xFF}, -1},
        {{0xFF, 0xFF, 0xF0}, -16},
    };
    // In the failure message the bytes go through int, because an unsigned char would be streamed
    // as a character.
    for (const Case& c : cases)
        EXPECT_EQ(showpar_int24(c.b.data()), c.v) << int(c.b[0]) << " " << int(c.b[1]) << " " << int(c.b[2]);
}

// Comparing doubles exactly works here: a 37-bit mantissa fits in the 53 bits of a double and
// ldexp changes only the exponent, so nothing is rounded.
TEST(ShowparReal48, MantissaAndExponent)
{
    struct Case {
        Bytes b;
        double v;
    };
    // The row with 0x98 worked out: M = 152 x 2^29 - 2^37 = -104 x 2^29, which is -13/16 of 2^36,
    // and E = 0x40 >> 5 = 2, giving -3.25. Rows with zeros in b0 to b2 single out the low bits:
    // 0x1F, 0xFF in b4 and b5 is M = 8191 with E still 0.
    const Case cases[] = {
        {{0x40, 0x00, 0x00, 0x00, 0x00, 0x00}, 0.5},             // M = 2^35, E = 0
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 0.0},
        {{0x60, 0x00, 0x00, 0x00, 0x40, 0x00}, 3.0},             // 0.75, E = 2 from b4's top bits
        {{0x40, 0x00, 0x00, 0x01, 0x00, 0x00}, 128.0},           // E = 8 from b3
        {{0x4E, 0x20, 0x00, 0x01, 0xA0, 0x00}, 5000.0},          // 5000/8192, E = 13
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x01}, std::ldexp(1.0, -36)},
        {{0x00, 0x00, 0x00, 0x00, 0xE1, 0x00}, std::ldexp(1.0, -21)},  // M = 256, E = 7: exponent bits stay out of M
        {{0x00, 0x00, 0x00, 0x00, 0x1F, 0xFF}, 8191.0 * std::ldexp(1.0, -36)},
        // Negative mantissas: the sign is bit 36, the top bit of b0.
        {{0xC0, 0x00, 0x00, 0x00, 0x00, 0x00}, -0.5},
        {{0x80, 0x00, 0x00, 0x00, 0x00, 0x00}, -1.0},
        {{0x98, 0x00, 0x00, 0x00, 0x40, 0x00}, -3.25},           // -13/16 x 4
        {{0xFF, 0xFF, 0xFF, 0x00, 0x1F, 0xFF}, -std::ldexp(1.0, -36)},  // M = -1
    };
    for (const Case& c : cases)
        EXPECT_EQ(showpar_real48(c.b.data()), c.v) << "expected " << c.v;
}

TEST(ShowparText6, CodesAndEnd)
{
    struct Case {
        Bytes b;
        const char* text;
    };
    // The codes straddle the byte borders: 0x04 0x20 0xC4 is 000001 000010 000011 000100. The row
    // with 31, 32, 33 and 63 sits around the point where the mapping changes: 31 + 64 is '_', 32
    // is '@', and from 33 on the code is the ASCII value itself.
    const Case cases[] = {
        {{0x04, 0x20, 0xC4}, "ABCD"},   // 1 2 3 4
        {{0x00, 0xFF, 0xFF}, ""},       // first code 0: nothing after it counts
        {{0x04, 0x20, 0x04}, "AB"},     // 1 2 0 4
        {{0x7E, 0x08, 0x7F}, "_@!?"},   // 31 32 33 63
        {{0xC3, 0x9E, 0xAE}, "09:."},   // 48 57 58 46
        {{0xC7, 0x20, 0x00}, "12"},     // 49 50 0 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(showpar_text6(c.b.data()), c.text);
}

TEST(ShowparName12, JoinAndExtension)
{
    struct Case {
        Bytes b;
        const char* text;
    };
    // The third word 0x4C 0x54 0x80 holds the codes 19 5 18 0, "SER". Each word ends on its own,
    // so an empty first word does not stop the second, and 0x03 0xFF 0xFF counts as empty because
    // its first code is 0 whatever follows.
    const Case cases[] = {
        {{0x04, 0x20, 0xC4, 0xC7, 0x20, 0x00, 0x4C, 0x54, 0x80}, "ABCD12.SER"},
        {{0x00, 0x20, 0xC4, 0xC7, 0x20, 0x00, 0x4C, 0x54, 0x80}, "12.SER"},   // empty first word
        {{0x04, 0x20, 0xC4, 0xC7, 0x20, 0x00, 0x00, 0x00, 0x00}, "ABCD12"},   // empty third: no "."
        {{0x04, 0x20, 0xC4, 0x00, 0x00, 0x00, 0x03, 0xFF, 0xFF}, "ABCD"},
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x4C, 0x54, 0x80}, ".SER"},
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(showpar_name12(c.b.data()), c.text);
}

TEST(ShowparText7, TopBitClearedZeroEnds)
{
    // 0xD4 and 0xB1 are 'T' (0x54) and '1' (0x31) with the top bit set. The 0x41 behind the zero
    // must not show although the length covers it; with length 3 no zero is met and the length
    // ends the text.
    const Bytes b = {0xD4, 0x65, 0x73, 0x74, 0x20, 0xB1, 0x00, 0x41};
    EXPECT_EQ(showpar_text7(b.data(), b.size()), "Test 1");
    EXPECT_EQ(showpar_text7(b.data(), 3), "Tes");
    EXPECT_EQ(showpar_text7(b.data(), 0), "");
    const Bytes high = {0xC1, 0x80, 0x42};   // 0x80 loses its top bit: a zero
    EXPECT_EQ(showpar_text7(high.data(), high.size()), "A");
}

TEST(ShowparDate, BcdFields)
{
    struct Case {
        unsigned char b;
        int v;
    };
    // 0x59 must give 10 x 5 + 9 = 59, where a plain binary reading would give 89.
    const Case cases[] = {{0x00, 0}, {0x09, 9}, {0x10, 10}, {0x59, 59}, {0x96, 96}, {0x99, 99}};
    for (const Case& c : cases)
        EXPECT_EQ(showpar_bcd(c.b), c.v) << int(c.b);

    // The results are in the terms of struct tm: month 0x02 becomes 1 because January is 0, and
    // year 0x96 stays 96 because years count from 1900.
    const unsigned char date[] = {0x14, 0x02, 0x96};
    const unsigned char time[] = {0x13, 0x45, 0x30};
    const std::tm t = showpar_date(date, time);
    EXPECT_EQ(t.tm_mday, 14);
    EXPECT_EQ(t.tm_mon, 1);
    EXPECT_EQ(t.tm_year, 96);
    EXPECT_EQ(t.tm_hour, 13);
    EXPECT_EQ(t.tm_min, 45);
    EXPECT_EQ(t.tm_sec, 30);
    EXPECT_EQ(t.tm_isdst, -1);   // left to the system
}

// The report line starting with the label, from a block of zeros with the
// given bytes at the given offset.
std::string report_line(std::size_t offset, const Bytes& bytes, const std::string& label)
{
    Bytes block(SHOWPAR_BLOCK_BYTES, 0);
    std::copy(bytes.begin(), bytes.end(), block.begin() + static_cast<std::ptrdiff_t>(offset));
    const std::string r = showpar_report(block.data());
    // The newline in front ties the match to the start of a line. The first line, NAME, has no
    // newline before it and so cannot be looked up this way.
    const std::size_t at = r.find("\n" + label);
    if (at == std::string::npos)
        return "(no " + label + ")";
    return r.substr(at + 1, r.find('\n', at + 1) - at - 1);
}

TEST(ShowparReport, SizeAndSiInKilo)
{
    struct Case {
        std::size_t offset;
        Bytes b;
        const char* line;
    };
    // Each offset is three times a word number: 15 is word 5, counted from 0. A negative SIZE is
    // scaled by 256, so 0xFFFFF0, or -16, gives 4096 and prints 4 K. SI is only divided: 0xFFF7FF
    // is -2049, which is cut to -2.
    const Case cases[] = {
        {15, {0x01, 0x00, 0x00}, "SIZE:    64 K"},
        {15, {0x00, 0x03, 0xFF}, "SIZE:    0 K"},
        {15, {0xFF, 0xFF, 0xFF}, "SIZE:    0 K"},        // 256 div 1024
        {15, {0xFF, 0xFF, 0xFC}, "SIZE:    1 K"},
        {15, {0xFF, 0xFF, 0xF0}, "SIZE:    4 K"},
        {15, {0x80, 0x00, 0x00}, "SIZE:    2097152 K"},  // 256 x 2^23 needs more than 32 bits
        {120, {0x00, 0x08, 0x00}, "SI:      2 K"},
        {120, {0x00, 0x07, 0xFF}, "SI:      1 K"},
        {120, {0xFF, 0xFF, 0xFF}, "SI:      0 K"},         // toward zero
        {120, {0xFF, 0xF7, 0xFF}, "SI:      -2 K"},
        {168, {0xFF, 0xFF, 0xFE}, "NE DONE: -2"},
        {126, {0x00, 0x00, 0x80}, "NS DONE: 128"},
        {294, {0x40, 0x00, 0x00, 0x00, 0x00, 0x00}, "SF0:     0.5 Hz"},
        {231, {0x98, 0x00, 0x00, 0x00, 0x40, 0x00}, "SF:      -3.25 Hz"},
        {159, {0x4E, 0x20, 0x00, 0x01, 0xA0, 0x00}, "SW:      5000 Hz"},
    };
    for (const Case& c : cases) {
        // Four characters are enough to tell "SF0:" from "SF: " and "SIZE" from "SI: ".
        const std::string label = std::string(c.line).substr(0, 4);
        EXPECT_EQ(report_line(c.offset, c.b, label), c.line);
    }
}

TEST(ShowparReport, LineOrderAndBlankAfterDate)
{
    const Bytes block(SHOWPAR_BLOCK_BYTES, 0);
    const std::string r = showpar_report(block.data());
    const char* labels[] = {"NAME:    ", "SIZE:    ", "OPR:     ", "TI:      ", "AU PROG: ", "SI:      ",
                            "NE DONE: ", "NS DONE: ", "SF0:     ", "SF:      ", "SW:      ", "DATE:    "};
    std::size_t pos = 0;
    for (const char* l : labels) {
        EXPECT_EQ(r.compare(pos, std::string(l).size(), l), 0) << "at " << l << " in\n" << r;
        // If a line end were missing, npos + 1 would wrap to 0 and the next comparison would start
        // at NAME again, so the test fails instead of reading past the text.
        pos = r.find('\n', pos) + 1;
    }
    // The 24-character date and its own newline, then the line end: an
    // empty line is all that follows.
    EXPECT_EQ(r.substr(pos), "\n") << r;
    // The zero date bytes decode to day 0 and month -1, which mktime brings into range, so a date
    // of full length is still expected.
    const std::size_t date = r.find("DATE:    ");
    EXPECT_EQ(r.size() - date, 9u + 24 + 2);
    EXPECT_EQ(r.substr(r.size() - 2), "\n\n");
}

TEST(ShowparRun, MessagesOfEveryPath)
{
    const char* none[] = {"showpar"};
    EXPECT_EQ(showpar_run(1, none), "Usage: showpar <filename>\n");

    const std::string missing = testing::TempDir() + "showpar_no_such_file";
    // A file left under this name would let the open succeed.
    std::remove(missing.c_str());
    const char* open_args[] = {"showpar", missing.c_str()};
    EXPECT_EQ(showpar_run(2, open_args), "Cannot open file: " + missing + "\n");

    const std::string path = testing::TempDir() + "showpar_short_block";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // One byte less than a block is the longest file that must be refused.
    const Bytes shortblock(SHOWPAR_BLOCK_BYTES - 1, 0);
    std::fwrite(shortblock.data(), 1, shortblock.size(), f);
    std::fclose(f);
    // The extra argument must have no effect. The array points into path, which has to stay
    // unchanged while the array is in use.
    const char* short_args[] = {"showpar", path.c_str(), "ignored"};
    EXPECT_EQ(showpar_run(3, short_args), "Cannot read parameter block of " + path + "\n");

    // Every failure gives a non-zero exit status; a listed block gives 0.
    struct Case {
        int argc;
        const char* const* argv;
        int status;
    } cases[] = {{1, none, 1}, {2, open_args, 1}, {3, short_args, 1}};
    for (const Case& c : cases) {
        // -1 is neither of the two exit statuses, so a run that never sets status is caught.
        int status = -1;
        showpar_run(c.argc, c.argv, &status);
        EXPECT_EQ(status, c.status) << c.argc;
    }
    // Opening with "wb" empties the short file before a full block goes in. short_args still names
    // it, so the same arguments now lead to success.
    f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const Bytes block(SHOWPAR_BLOCK_BYTES, 0);
    std::fwrite(block.data(), 1, block.size(), f);
    std::fclose(f);
    int status = -1;
    showpar_run(2, short_args, &status);
    EXPECT_EQ(status, 0);
    std::remove(path.c_str());
}

}  // namespace
