// The typed parameter readers driven through the line buffer, and the
// small helpers that go with them.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "lang/input.hpp"
#include "lang/params.hpp"
#include "lang/status.hpp"
#include "tests/unit/lang/input_fixture.hpp"

using namespace orvu_test;

namespace {

// The readers work on the global g_input, so it is cleared on both sides of every test. Otherwise
// text left over in the line buffer would answer the next test's question instead of its own
// input.
class TypedReaders : public testing::Test {
protected:
    void SetUp() override { reset_input(); }
    void TearDown() override { reset_input(); }
};

// Each line is put straight into g_input.line, so the reader takes its word from there instead of
// asking. Fractions are cut towards zero (2.9 gives 2, -0.5 gives 0), a K in either case
// multiplies by 1024, and "%" keeps the default. After a failure the variable holds 0, not the
// default of 5.
TEST_F(TypedReaders, Integers)
{
    struct Case {
        const char* line;
        int deflt;
        int status;
        int value;
    };
    const Case cases[] = {
        {"2.9", 0, ST_OK, 2},
        {"-2.9", 0, ST_OK, -2},
        {"4K", 0, ST_OK, 4096},
        {"4k", 0, ST_OK, 4096},
        {"17", 3, ST_OK, 17},
        {"%", 33, ST_OK, 33},
        {"-0.5", 9, ST_OK, 0},
        {"abc", 5, ST_ERROR, 0},
        {"3e10", 5, ST_ERROR, 0},   // does not fit
        {"''", 5, ST_ERROR, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Clears whatever the previous case left behind, for example after a line that could not
        // be read.
        reset_input();
        g_input.line = c.line;
        int v = c.deflt;
        // A marker set before the call, so that the status compared below has to come from the
        // reader.
        int st = -5;
        std::string out = capture_stdout([&] { st = param_get_int(v); });
        EXPECT_EQ(st, c.status);
        EXPECT_EQ(v, c.value);
        // The message is searched for within the output because a more specific one can come
        // before it, as the quoted-string case of YesNo shows.
        if (c.status != ST_OK) {
            EXPECT_NE(out.find(" *** error in reading\n"), std::string::npos) << out;
        }
    }
}

// The two kinds of failure leave different values: text that is no number sets the variable to 0,
// while a number too large for a float leaves the old 3 in place. The limit is about 3.4028e38, so
// 3.4e38 passes and -3.5e38 does not. It also applies to the result of an expression: (1E38*10) is
// 1e39.
TEST_F(TypedReaders, Reals)
{
    struct Case {
        const char* line;
        float deflt;
        int status;
        float value;
    };
    const Case cases[] = {
        {"1.5", 0, ST_OK, 1.5f},
        {"-2.25", 0, ST_OK, -2.25f},
        {"2K", 0, ST_OK, 2048.f},
        {"1.5E2", 0, ST_OK, 150.f},
        {"(0.5)", 0, ST_OK, 0.5f},
        {"%", 7.25f, ST_OK, 7.25f},
        {"x", 3, ST_ERROR, 0},
        // no finite float32: refused, the value stays
        {"1e39", 3, ST_ERROR, 3},
        {"-3.5e38", 3, ST_ERROR, 3},
        {"(1E38*10)", 3, ST_ERROR, 3},
        {"3.4e38", 0, ST_OK, 3.4e38f},
        {"-3.4e38", 0, ST_OK, -3.4e38f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        reset_input();
        g_input.line = c.line;
        float v = c.deflt;
        int st = -5;
        std::string out = capture_stdout([&] { st = param_get_real(v); });
        EXPECT_EQ(st, c.status);
        // Compared exactly, so the reader must produce the same float as the literal in the table,
        // even close to the limit.
        EXPECT_EQ(v, c.value);
        if (c.status != ST_OK) {
            EXPECT_NE(out.find(" *** error in reading\n"), std::string::npos) << out;
        }
    }
}

// An empty line accepts the offered default, so neither variable changes.
TEST_F(TypedReaders, NumberDefaultsShownAtThePrompt)
{
    // One empty line for each of the two readers.
    StdinFeed in("\n\n");
    int i = 42;
    float r = 400;
    // Both prompts go into one capture because the default is written without a line end: the
    // second prompt follows the blanks after 42 on the same line.
    std::string out = capture_stdout([&] {
        EXPECT_EQ(param_get_int(i), ST_OK);
        EXPECT_EQ(param_get_real(r), ST_OK);
    });
    // list-directed defaults, left-adjusted
    EXPECT_EQ(out, " Enter Value :\n 42    Enter Value :\n 400.000000   ");
    EXPECT_EQ(i, 42);
    EXPECT_EQ(r, 400.f);
}

// The first letter decides, in either case, so "nonsense" counts as no. A cancel sets the answer
// but returns ST_ERROR, which callers can take as a reason to stop. After an unknown letter the
// rest of the line is tried first: "maybe n" is answered by its n without a prompt, while "maybe"
// alone has to ask again.
TEST_F(TypedReaders, YesNo)
{
    struct Case {
        const char* line;
        const char* input;   // standard input for further questions
        int status;
        const char* answer;
        const char* out;
    };
    const Case cases[] = {
        {"yes", "", ST_OK, "yes", ""},
        {"y", "", ST_OK, "yes", ""},
        {"No", "", ST_OK, "no", ""},
        {"nonsense", "", ST_OK, "no", ""},
        {"c", "", ST_ERROR, "cancel", ""},
        {"Cancel", "", ST_ERROR, "cancel", ""},
        // another letter: the hint, then "yes" is offered
        {"maybe", "\n", ST_OK, "yes",
         " Please answer with y(es) / n(o) / c(ancel) / ? :\n Enter Value :\n yes   "},
        {"maybe n", "", ST_OK, "no", " Please answer with y(es) / n(o) / c(ancel) / ? :\n"},
        {"'' y", "", ST_ERROR, "error", " Error in getting quotted string\n *** error in reading\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        reset_input();
        StdinFeed in(c.input);
        g_input.line = c.line;
        // Differs from the "yes" offered after the hint, so the "maybe" case shows that this offer
        // does not come from the old answer.
        std::string answer = "no";
        int st = -5;
        std::string out = capture_stdout([&] { st = param_ask_yes_no(answer, "topic"); });
        EXPECT_EQ(st, c.status);
        EXPECT_EQ(answer, c.answer);
        // The whole output is compared, so an empty string in the table also means that no prompt
        // appeared.
        EXPECT_EQ(out, c.out);
    }
}

// The first ten characters of "Yes, certainly" are "Yes, certa". Accepting them with an empty line
// goes through the same first-letter rule, so the variable ends as plain "yes".
TEST_F(TypedReaders, YesNoDefaultIsTheCurrentAnswerCutToTenCharacters)
{
    StdinFeed in("\n");
    std::string answer = "Yes, certainly";
    std::string out = capture_stdout([&] { EXPECT_EQ(param_ask_yes_no(answer, "x"), ST_OK); });
    EXPECT_EQ(out, " Enter Value :\n Yes, certa   ");
    EXPECT_EQ(answer, "yes");
}

// The question mark prints the help text, and the y left on the line then answers the repeated
// question, so no prompt shows up in the output.
TEST_F(TypedReaders, YesNoQuestionMarkShowsTheHelpAndAsksAgain)
{
    TempDir data;
    data.write("help/topic.hlp", "Some help.\n");
    // The help text is looked up below this directory, and the topic passed to the reader gives
    // the file name.
    setenv("ORVU_DATADIR", data.path().c_str(), 1);
    g_input.line = "? y";
    std::string answer = "n";
    std::string out = capture_stdout([&] { EXPECT_EQ(param_ask_yes_no(answer, "topic"), ST_OK); });
    // Removed before the checks, so that later tests do not look for their data in this test's
    // directory.
    unsetenv("ORVU_DATADIR");
    EXPECT_EQ(out, " Some help.\n");
    EXPECT_EQ(answer, "yes");
}

// A unit may be given by its first letter or its full name, in any case, but not by something in
// between: "pp" is refused.
TEST_F(TypedReaders, Units)
{
    struct Case {
        const char* line;
        const char* unit;
        const char* out;
    };
    const Case cases[] = {
        {"h", "HZ", ""},
        {"P", "PPM", ""},
        {"i", "INDEX", ""},
        {"s", "SECOND", ""},
        {"hz", "HZ", ""},
        {"Index", "INDEX", ""},
        {"second", "SECOND", ""},
        {"ppm", "PPM", ""},
        {"pp", "PPM?", " *** Error in unit type\n"},
        {"x", "PPM?", " *** Error in unit type\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        reset_input();
        g_input.line = c.line;
        // Not a valid unit, so an untouched variable cannot be mistaken for one that was set to
        // PPM.
        std::string unit = "PPM?";
        int st = -5;
        std::string out = capture_stdout([&] { st = param_get_unit(unit); });
        EXPECT_EQ(st, c.out[0] ? ST_ERROR : ST_OK);   // a wrong unit fails and keeps the old one
        EXPECT_EQ(unit, c.unit);
        EXPECT_EQ(out, c.out);
    }
}

// The current unit is shown as the default, but the typed p takes precedence over it.
TEST_F(TypedReaders, UnitPrompt)
{
    StdinFeed in("p\n");
    std::string unit = "HZ";
    std::string out = capture_stdout([&] { param_get_unit(unit); });
    EXPECT_EQ(out, "  Enter Unit : h(z) p(pm) i(ndex) s(econd)\n HZ   ");
    EXPECT_EQ(unit, "PPM");
}

// Names starting with a star may be shortened as long as they stay unique. "*p" fits both the
// printer and the plotter and comes back as typed, like a file name, whose case is kept as well.
TEST_F(TypedReaders, Devices)
{
    struct Case {
        const char* line;
        const char* device;
    };
    const Case cases[] = {
        {"*s", "*SCREEN"},
        {"*Screen", "*SCREEN"},
        {"*pr", "*PRINTER"},
        {"*PL", "*PLOTTER"},
        {"*plotter", "*PLOTTER"},
        {"*p", "*p"},
        {"Out.ps", "Out.ps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        reset_input();
        g_input.line = c.line;
        std::string device = "*SCREEN";
        EXPECT_EQ(param_get_device(device), ST_OK);
        EXPECT_EQ(device, c.device);
    }
    // No reset is needed here: the last case's only word has been read, so the reader has to
    // prompt, and the empty line accepts *PLOTTER.
    StdinFeed in("\n");
    std::string device = "*PLOTTER";
    std::string out = capture_stdout([&] { param_get_device(device); });
    EXPECT_EQ(out, " Enter *S(creen), *PR(inter), *PL(otter) or file_name\n *PLOTTER   ");
}

// The code is a sum of 1 for F1, 2 for F2 and 4 for F3, and the order of the digits does not
// matter: F31 and F13 both give 4 + 1 = 5.
TEST_F(TypedReaders, AxisCodes)
{
    struct Case {
        const char* line;
        int code;
    };
    const Case cases[] = {
        {"F1", 1},   {"f2", 2},   {"F12", 3},  {"F21", 3},  {"F3", 4},   {"F13", 5},
        {"f31", 5},  {"F23", 6},  {"F32", 6},  {"F123", 7}, {"F132", 7}, {"F213", 7},
        {"F231", 7}, {"F312", 7}, {"F321", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        reset_input();
        g_input.line = c.line;
        int code = 2;
        EXPECT_EQ(param_get_axis_code(code), ST_OK);
        EXPECT_EQ(code, c.code);
    }
    // In turn: no such axis, an axis given twice, too many digits, no F, and no digit.
    const char* wrong[] = {"F4", "F11", "F1234", "1", "F"};
    for (const char* w : wrong) {
        SCOPED_TRACE(w);
        reset_input();
        g_input.line = w;
        int code = 3;
        int st = -5;
        std::string out = capture_stdout([&] { st = param_get_axis_code(code); });
        EXPECT_EQ(st, ST_ERROR);
        EXPECT_EQ(code, 3);   // kept
        EXPECT_EQ(out, " *** Error in reading\n");
    }
}

// Codes 1 to 7 must survive being turned into text and read back, while 0, 8 and -3 come out as 1.
TEST_F(TypedReaders, AxisCodeDefault)
{
    // The default is the code's text, "F1" for codes outside 2 to 7.
    struct Case {
        int code;
        int kept;
    };
    const Case cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {0, 1}, {8, 1}, {-3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        reset_input();
        g_input.line = "%";
        int code = c.code;
        EXPECT_EQ(param_get_axis_code(code), ST_OK);
        EXPECT_EQ(code, c.kept);
    }
}

// Along a complex axis the window must hold whole pairs, which start at an odd index and end at an
// even one. The window shrinks to get there: 2 to 9 becomes 3 to 8, and 1 to 8 stays.
TEST_F(TypedReaders, WindowParity)
{
    struct Case {
        int itype;
        int in[4];    // row_lo, col_lo, row_hi, col_hi
        int out[4];
    };
    const Case cases[] = {
        {0, {2, 2, 9, 9}, {2, 2, 9, 9}},
        {1, {2, 2, 9, 9}, {2, 3, 9, 8}},   // F2 complex: columns
        {1, {1, 1, 8, 8}, {1, 1, 8, 8}},
        {2, {2, 2, 9, 9}, {3, 2, 8, 9}},   // F1 complex: rows
        {3, {2, 4, 9, 7}, {3, 5, 8, 6}},
        {3, {1, 3, 10, 12}, {1, 3, 10, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.itype);
        // A copy, since the function changes the four bounds in place.
        int w[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
        param_fix_window_parity(w[0], w[1], w[2], w[3], c.itype);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(w[k], c.out[k]) << k;
    }
}

TEST_F(TypedReaders, AxisIsComplex)
{
    // Every code 1..7 against every itype 0..7 in 2D and 3D, from the
    // meaning of the bits: in 3D itype bit 2 is F1, bit 1 F2, bit 0 F3; in
    // 2D bit 1 is F1 and bit 0 F2.
    for (int itype = 0; itype < 8; ++itype) {
        for (int code = 1; code <= 7; ++code) {
            SCOPED_TRACE(std::to_string(itype) + "/" + std::to_string(code));
            bool f1 = code & 1, f2 = code & 2, f3 = code & 4;
            // Every axis named in the code has to be complex; axes that are not named do not
            // matter. Code 0 would pass this formula, yet the table below expects 0 for it, so the
            // loop starts at 1.
            int want3 = (!f1 || (itype & 4)) && (!f2 || (itype & 2)) && (!f3 || (itype & 1));
            EXPECT_EQ(param_axis_is_complex(code, itype, 3), want3);
            // Stays 0 for codes 4 to 7, which include F3, an axis that 2D data does not have.
            int want2 = 0;
            if (code == 1) want2 = itype > 1;
            if (code == 2) want2 = itype % 2 == 1;
            if (code == 3) want2 = itype == 3;
            // Two axes need only two bits, so larger itypes are left out of the 2D check.
            if (itype <= 3) {
                EXPECT_EQ(param_axis_is_complex(code, itype, 2), want2);
            }
        }
    }
    struct Case {
        int code, itype, dim, result;
    };
    // In 1D only itype 1 counts as complex, whatever the code. Codes outside 1 to 7 and dimensions
    // outside 1 to 3 give 0.
    const Case cases[] = {
        {5, 5, 3, 1}, {5, 7, 3, 1}, {5, 1, 3, 0}, {5, 4, 3, 0},
        {1, 1, 1, 1}, {7, 1, 1, 1}, {1, 0, 1, 0}, {1, 3, 1, 0},
        {4, 3, 2, 0}, {0, 3, 2, 0}, {0, 7, 3, 0}, {8, 7, 3, 0}, {1, 7, 4, 0}, {1, 7, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + std::to_string(c.itype) + " " + std::to_string(c.dim));
        EXPECT_EQ(param_axis_is_complex(c.code, c.itype, c.dim), c.result);
    }
}

// The gap is the smallest power of two not below |n|, minus n: 1000 gives 1024 - 1000 = 24 and -3
// gives 4 + 3 = 7. For INT_MIN the result would be 2^32, which does not fit, so INT_MAX is
// expected.
TEST_F(TypedReaders, PowerOfTwoGap)
{
    struct Case {
        int n, gap;
    };
    const Case cases[] = {
        {0, 1}, {1, 0}, {2, 0}, {3, 1}, {5, 3}, {1000, 24}, {1024, 0}, {1025, 1023},
        {-4, 8}, {-3, 7}, {-1, 2}, {INT_MAX, 1}, {INT_MIN, INT_MAX},
    };
    for (const Case& c : cases) EXPECT_EQ(sys_pow2_gap(c.n), c.gap) << c.n;
}

// Negative numbers sort first, repeats collapse to one, and an empty list stays empty.
TEST_F(TypedReaders, SortUnique)
{
    std::vector<int> v = {5, 3, 5, -1, 3, 9, 0, 0};
    sys_sort_unique_ints(v);
    EXPECT_EQ(v, (std::vector<int>{-1, 0, 3, 5, 9}));
    std::vector<int> empty;
    sys_sort_unique_ints(empty);
    EXPECT_TRUE(empty.empty());
}

// Stops at 127 because plain char may be signed, so larger codes could turn negative in the cast.
TEST_F(TypedReaders, NameCharacters)
{
    for (int c = 0; c < 128; ++c) {
        bool want = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        EXPECT_EQ(text_is_name_char((char)c), want) << c;
    }
}

} // namespace
