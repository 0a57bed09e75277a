// Skipping a block of a macro file: nested blocks of any kind are counted,
// the candidate at depth 0 is accepted or refused by mode, and the line
// buffer then holds the rest of the accepted line.
#include <gtest/gtest.h>

#include <string>

#include "lang/channels.hpp"
#include "lang/input.hpp"
#include "lang/macro.hpp"
#include "lang/status.hpp"
#include "lang/vars.hpp"
#include "tests/unit/lang/input_fixture.hpp"

using namespace orvu_test;

namespace {

struct Row {
    const char* name;
    const char* body;   // the lines after the one that starts the skip
    int mode;
    int status;
    int elsif;          // expected flag in mode 2
    int line;           // line number reached (the skip starts after line 1)
    const char* rest;   // line buffer after success
};

const Row kRows[] = {
    {"endif", "A\nENDIF x\n", 1, ST_OK, 0, 3, " x"},
    {"blank lines count", "\n\nendif\n", 1, ST_OK, 0, 4, ""},
    {"else in mode 2", "PRINT a\nELSE PRINT b\n", 2, ST_OK, 0, 3, " PRINT b"},
    {"elsif in mode 2", "ElsIf (1) THEN\n", 2, ST_OK, 1, 2, " (1) THEN"},
    {"endif in mode 2", "ENDIF\n", 2, ST_OK, 0, 2, ""},
    {"mode 3 passes else", "ELSIF 1 THEN\nELSE\nENDIF z\n", 3, ST_OK, 0, 4, " z"},
    {"mode 1 refuses else", "ELSE\nENDIF\n", 1, ST_ERROR, 0, 0, ""},
    {"endwhile", "x\nENDWHILE\n", 4, ST_OK, 0, 3, ""},
    {"endfor", "ENDFOR ; c\n", 5, ST_OK, 0, 2, " ; c"},
    {"wrong kind of end", "ENDIF\nENDWHILE\n", 4, ST_ERROR, 0, 0, ""},
    {"end of file", "PRINT a\n", 1, ST_ERROR, 0, 0, ""},
    {"nested blocks of any kind",
     "WHILE 1\nIF 1 THEN\nELSE\nENDIF\nFOR i = 1 TO 2\nENDWHILE\nENDFOR\nENDIF done\n", 1, ST_OK, 0, 9,
     " done"},
    {"kinds are not matched while nested", "IF 1 THEN\nENDFOR\nENDWHILE\n", 4, ST_OK, 0, 4, ""},
    {"else inside a nested block", "IF 1 THEN\nELSE\nELSIF 1 THEN\nENDIF\nELSE\n", 2, ST_OK, 0, 6, ""},
    {"one-line IF opens nothing", "IF 1 PRINT a\nIF (1) ENDIF\nENDIF\n", 1, ST_OK, 0, 4, ""},
    {"IF without a word after it", "IF 1\nENDIF\n", 1, ST_OK, 0, 3, ""},
    {"quoted THEN opens", "IF $x 'then'\nENDIF\nENDIF\n", 1, ST_OK, 0, 4, ""},
    {"a missing variable after the condition opens nothing", "IF 1 $nothen\nENDIF\n", 1, ST_OK, 0, 3, ""},
    {"expression condition with blanks", "IF ( $a == 1 ) THEN\nENDIF\nENDIF\n", 1, ST_OK, 0, 4, ""},
    {"keywords only as first word", "PRINT ENDIF\n; ENDIF\n=ENDIF\nENDIFX\nENDIF\n", 1, ST_OK, 0, 6, ""},
    {"control characters are blanks", "ENDIF\tx\n", 1, ST_OK, 0, 2, " x"},
};

class MacroSkip : public testing::TestWithParam<Row> {
protected:
    void SetUp() override { reset_input(); }
    void TearDown() override { reset_input(); }
    TempDir dir_;
};

TEST_P(MacroSkip, Row)
{
    const Row& r = GetParam();
    std::string path = dir_.write("m.g", std::string("START\n") + r.body);
    ASSERT_TRUE(channel_open(21, path, "r"));
    g_input.level = g_input.context = 21;
    g_input.line_number[21] = 0;
    ASSERT_EQ(input_read_line(0), ST_OK);   // line 1, where the skip starts
    g_input.line.clear();
    int elsif = -1;
    int st = macro_skip_block(r.mode, elsif);
    EXPECT_EQ(st, r.status);
    if (st != ST_OK) return;
    EXPECT_EQ(g_input.line_number[21], r.line);
    EXPECT_EQ(g_input.line, r.rest);
    if (r.mode == 2) {
        EXPECT_EQ(elsif, r.elsif);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MacroSkip, testing::ValuesIn(kRows), [](const auto& info) {
    std::string n = info.param.name;
    for (char& c : n)
        if (!std::isalnum((unsigned char)c)) c = '_';
    return n;
});

// After a skip the line index knows every line read, so a jump back lands
// on the right line without reading the file from its start.
TEST_F(MacroSkip, JumpBackAfterASkip)
{
    std::string path = dir_.write("m.g", "WHILE 1\nA\nB\nENDWHILE\nC\n");
    ASSERT_TRUE(channel_open(21, path, "r"));
    g_input.level = g_input.context = 21;
    g_input.line_number[21] = 0;
    ASSERT_EQ(input_read_line(0), ST_OK);
    int elsif = 0;
    ASSERT_EQ(macro_skip_block(4, elsif), ST_OK);
    EXPECT_EQ(g_input.line_number[21], 4);
    ASSERT_EQ(macro_goto_line(1), ST_OK);
    EXPECT_EQ(g_input.line, "WHILE 1");
    ASSERT_EQ(macro_goto_line(5), ST_OK);
    EXPECT_EQ(g_input.line, "C");
    EXPECT_EQ(g_input.line_number[21], 5);
    ASSERT_EQ(macro_goto_line(3), ST_OK);
    EXPECT_EQ(g_input.line, "B");
}

// The word after a skipped IF's condition is read as a parameter: a "$"
// word or an expression giving THEN opens a block, and a lone "\" takes
// the next line. A skipped line never prompts, and never consumes a macro
// argument or a line of an OPENed file.
TEST_F(MacroSkip, WordAfterTheConditionOfASkippedIf)
{
    struct Case {
        const char* name;
        const char* body;
        int line;   // line of the accepted ENDIF (mode 1)
    };
    const Case cases[] = {
        {"variable holding THEN", "IF 1 $w_then\nENDIF\nENDIF\n", 4},
        {"variable holding a command", "IF 1 $w_cmd\nENDIF\n", 3},
        {"expression giving THEN", "IF 1 ('th' // 'en')\nENDIF\nENDIF\n", 4},
        {"THEN on a continuation line", "IF 1 \\\nTHEN\nENDIF\nENDIF\n", 5},
        {"ENDIF on a continuation line belongs to the IF", "IF 1 \\\nENDIF\nENDIF\n", 4},
        {"macro argument not taken", "IF 1 $_\nENDIF\n", 3},
        {"OPENed file not read", "IF 1 <f.txt\nENDIF\n", 3},
        {"nothing after the condition", "IF 1\nENDIF\n", 3},
    };
    var_init();
    var_set("$W_THEN", 21, "then");
    var_set("$W_CMD", 21, "PRINT");
    std::string text = dir_.write("f.txt", "THEN\n");
    for (const Case& c : cases) {
        std::string path = dir_.write("m.g", std::string("START\n") + c.body);
        ASSERT_TRUE(channel_open(21, path, "r"));
        ASSERT_TRUE(channel_open(30, text, "r"));
        channel(30).name = "f.txt";
        g_input.level = g_input.context = 21;
        g_input.line_number[21] = 0;
        g_input.macro_args[21] = "THEN";
        ASSERT_EQ(input_read_line(0), ST_OK);
        g_input.line = "rest of the IF line";
        StdinFeed answer("THEN\n");
        int elsif = 0, st = ST_ERROR;
        EXPECT_EQ(capture_stdout([&] { st = macro_skip_block(1, elsif); }), "") << c.name;
        EXPECT_EQ(st, ST_OK) << c.name;
        EXPECT_EQ(g_input.line_number[21], c.line) << c.name;
        EXPECT_EQ(g_input.macro_args[21], "THEN") << c.name;
        std::string first;
        EXPECT_EQ(channel_read_line(30, first), ST_OK) << c.name;
        EXPECT_EQ(first, "THEN") << c.name;
        channel_close(21);
        channel_close(30);
    }
    var_init();
}

} // namespace
