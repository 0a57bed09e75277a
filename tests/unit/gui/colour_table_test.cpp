// The colour table without X: HSV conversion, the colour file's parser and
// its fall-backs, the built-in and grey tables.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>

#include "gui/colour_table.hpp"
#include "tests/unit/lang/input_fixture.hpp"

namespace {

// Checks the colour table code through three routes: converting single HSV triples, parsing colour
// files, and filling the built-in and grey tables. The parser tests build their input as text,
// with one helper writing a header whose count need not match the triples that follow, and another
// repeating one triple. Results land in a ColourSet, whose separate red, green and blue arrays are
// gathered into one comparable value per entry. Entries 0 to 63 hold the colours, and entry 64 is
// a further white one.
struct Rgb {
    uint16_t r, g, b;
    bool operator==(const Rgb&) const = default;
};


Rgb entry(const ColourSet& s, int i) { return {s.red[i], s.green[i], s.blue[i]}; }

// A component is truncated to 0..255 and then multiplied by 256, so full intensity is 255 * 256 =
// 65280, not 65535. Value 0.8 gives 204 * 256 = 52224.
TEST(Hsv, SectorsAndComponents)
{
    struct Row {
        float h, s, v;
        Rgb want;
    } rows[] = {
        {0, 1, 1, {65280, 0, 0}},         {120, 1, 1, {0, 65280, 0}},     {240, 1, 1, {0, 0, 65280}},
        {60, 1, 1, {65280, 65280, 0}},    {300, 1, 1, {65280, 0, 65024}}, {0, 1, 0.8f, {52224, 0, 0}},
        {90, 0, 0.5f, {32512, 32512, 32512}},
        // Hue brought into [0, 360): these all give red.
        {360, 1, 1, {65280, 0, 0}},       {720, 1, 1, {65280, 0, 0}},     {-360, 1, 1, {65280, 0, 0}},
        // 300 degrees: f = 300 * 0.016666668 - 5 is a little above 0, so q
        // falls just short of 1 and truncates to 254. 30 degrees: t = 0.5,
        // trunc(0.5 * 255) * 256.
        {30, 1, 1, {65280, 127 * 256, 0}},
    };
    for (const Row& r : rows) {
        Rgb c{};
        EXPECT_EQ(color_hsv_to_rgb(r.h, r.s, r.v, c.r, c.g, c.b), 1) << r.h;
        EXPECT_EQ(c, r.want) << r.h << " " << r.s << " " << r.v;
    }
}

TEST(Hsv, InvalidTriplesLeaveTheOutputs)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // 3.0e38 is finite, but neighbouring floats there lie so far apart that subtracting 360 leaves
    // it unchanged.
    struct Row {
        float h, s, v;
    } rows[] = {{0, 1.5f, 1}, {0, -0.1f, 1}, {0, 1, 1.01f}, {0, 1, nan}, {0, nan, 1},
                // A hue that is not a usable number is refused, never looped on.
                {inf, 1, 1}, {-inf, 1, 1}, {nan, 1, 1}, {3.0e38f, 1, 1}};
    for (const Row& r : rows) {
        // Successful conversions give multiples of 256, so 1, 2 and 3 reveal any write made before
        // the refusal.
        Rgb c{1, 2, 3};
        EXPECT_EQ(color_hsv_to_rgb(r.h, r.s, r.v, c.r, c.g, c.b), 0) << r.h << " " << r.s << " " << r.v;
        EXPECT_EQ(c, (Rgb{1, 2, 3}));
    }
}

// A colour file: header, count, four cursor triples, then the table.
std::string colour_file(int count, const std::string& table, const std::string& cursors = "0 0 0 0 0 1 0 0 0 120 1 1\n")
{
    // The second cursor triple sets the arrow foreground and the fourth the crosshair foreground,
    // so the defaults make them white and green.
    return "orvu colours *free comment* " + std::to_string(count) + "\n" + cursors + table;
}

std::string uniform_table(int n, const char* triple)
{
    std::string t;
    for (int i = 0; i < n; ++i) t += std::string(triple) + "\n";
    return t;
}

TEST(ColourFile, ValidFileAndForcedEntries)
{
    ColourSet s;
    ASSERT_TRUE(color_parse_text(colour_file(64, uniform_table(64, "240 1 1")), s));
    EXPECT_EQ(entry(s, 0), (Rgb{0, 0, 65280}));
    EXPECT_EQ(entry(s, 63), (Rgb{0, 0, 65280}));
    EXPECT_EQ(entry(s, 31), (Rgb{0, 0, 0}));           // black whatever the file says
    // The file supplies 64 triples, so this entry cannot come from it; 65535 is also more than a
    // converted triple reaches.
    EXPECT_EQ(entry(s, 64), (Rgb{65535, 65535, 65535}));
    EXPECT_EQ(s.arrow_fg.red, 65280);                  // value 1, saturation 0: white
    EXPECT_EQ(s.cross_fg.green, 65280);
}

TEST(ColourFile, HeaderFaults)
{
    ColourSet s;
    // All 64 triples are present and valid, which leaves the count of 63 as the only reason to
    // refuse.
    EXPECT_FALSE(color_parse_text(colour_file(63, uniform_table(64, "0 1 1")), s));
    EXPECT_FALSE(color_parse_text("only * one star 64 0 0 0", s));
    EXPECT_FALSE(color_parse_text("** no count", s));
    EXPECT_FALSE(color_parse_text("", s));
}

TEST(ColourFile, InvalidTripleBlackensTheRest)
{
    // 10 + 1 + 53 makes the full 64 triples, so the black entries come from the saturation of 1.5
    // and not from a short file.
    std::string table = uniform_table(10, "0 1 1") + "0 1.5 1\n" + uniform_table(53, "0 1 1");
    ColourSet s;
    ASSERT_TRUE(color_parse_text(colour_file(64, table), s));
    EXPECT_EQ(entry(s, 9), (Rgb{65280, 0, 0}));
    for (int i = 10; i < 64; ++i) EXPECT_EQ(entry(s, i), (Rgb{0, 0, 0})) << i;
    // So does a hue that is no number at all.
    ASSERT_TRUE(color_parse_text(colour_file(64, uniform_table(3, "0 1 1") + "inf 1 1\n" + uniform_table(60, "0 1 1")), s));
    EXPECT_EQ(entry(s, 2), (Rgb{65280, 0, 0}));
    EXPECT_EQ(entry(s, 3), (Rgb{0, 0, 0}));
    EXPECT_EQ(entry(s, 40), (Rgb{0, 0, 0}));
}

TEST(ColourFile, CutShortRepeatsTheLastTriple)
{
    ColourSet s;
    ASSERT_TRUE(color_parse_text(colour_file(64, "0 1 1\n120 1 1\n"), s));
    EXPECT_EQ(entry(s, 0), (Rgb{65280, 0, 0}));
    EXPECT_EQ(entry(s, 1), (Rgb{0, 65280, 0}));
    EXPECT_EQ(entry(s, 50), (Rgb{0, 65280, 0}));
    // Repeating the last triple does not override the forced black entry.
    EXPECT_EQ(entry(s, 31), (Rgb{0, 0, 0}));
}

TEST(ColourFile, InvalidCursorsAndAnUnreadCrosshair)
{
    // Invalid cursor triples: backgrounds black, foregrounds white; an
    // invalid crosshair foreground means the table is not read at all.
    ColourSet s;
    // A leftover value shows that the unread table is blackened, not left as it was.
    s.red[5] = 999;
    ASSERT_TRUE(color_parse_text(colour_file(64, uniform_table(64, "0 1 1"), "0 2 0 0 2 0 0 2 0 0 2 0\n"), s));
    EXPECT_EQ(s.arrow_bg.red, 0);
    EXPECT_EQ(s.arrow_fg.red, 65535);
    EXPECT_EQ(s.cross_fg.blue, 65535);
    EXPECT_EQ(entry(s, 5), (Rgb{0, 0, 0}));
    EXPECT_EQ(entry(s, 64), (Rgb{65535, 65535, 65535}));
}

TEST(ColourFile, HomeThenSystemThenBuiltIn)
{
    orvu_test::TempDir dir;
    std::string home = dir.file("home.col"), sys = dir.file("sys.col"), none = dir.file("absent");
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // color_read_file opens it.
    std::ofstream(home) << colour_file(63, uniform_table(64, "0 1 1"));      // invalid count
    std::ofstream(sys) << colour_file(64, uniform_table(64, "120 1 1"));
    ColourSet s;
    color_read_file(s, home, sys);
    EXPECT_EQ(entry(s, 0), (Rgb{0, 65280, 0}));
    // Opening the stream again truncates the file, so the valid table replaces the refused one and
    // home now wins over sys.
    std::ofstream(home) << colour_file(64, uniform_table(64, "240 1 1"));
    color_read_file(s, home, sys);
    EXPECT_EQ(entry(s, 0), (Rgb{0, 0, 65280}));
    ColourSet builtin, fallback;
    color_default_table(builtin);
    color_read_file(fallback, none, none);
    for (int i = 0; i < 65; ++i) EXPECT_EQ(entry(fallback, i), entry(builtin, i)) << i;
}

TEST(BuiltInTables, DefaultAndGrey)
{
    ColourSet s;
    color_default_table(s);
    // Hue 360, which is red: entry 30 stands at 303.75, and 15 steps of 3.75 degrees lead here.
    // Likewise 31 steps down from 236.25 at entry 32 reach 120, green, at entry 63.
    EXPECT_EQ(entry(s, 15), (Rgb{65280, 0, 0}));
    EXPECT_EQ(entry(s, 63), (Rgb{0, 65280, 0}));
    EXPECT_EQ(entry(s, 31), (Rgb{0, 0, 0}));
    EXPECT_EQ(entry(s, 64), (Rgb{65535, 65535, 65535}));
    Rgb want{};
    color_hsv_to_rgb(236.25f, 1, 1, want.r, want.g, want.b);
    EXPECT_EQ(entry(s, 32), want);
    color_hsv_to_rgb(303.75f, 1, 1, want.r, want.g, want.b);
    EXPECT_EQ(entry(s, 30), want);
    EXPECT_EQ(s.arrow_fg.red, 52224);
    EXPECT_EQ(s.cross_bg.red, 0);

    ColourSet g;
    color_grey_table(g);
    EXPECT_EQ(g.red[0], 56 * 256);
    EXPECT_EQ(g.red[63], 255 * 256);
    // Integer division comes first: 1990 / 63 = 31, plus 56 is 87, times 256 is 22272.
    EXPECT_EQ(g.red[10], (10 * 199 / 63 + 56) * 256);
    EXPECT_EQ(g.red[31], 0);
    EXPECT_EQ(g.red[64], 65535);
    EXPECT_EQ(g.green[10], 0);
    EXPECT_EQ(g.arrow_fg.red, 65535);
}

} // namespace
