// The command-line reader: cutting words, the parameter engine with its
// prompts, "%", "%%", "$_", "<file" and "\" continuation, and the prompt
// stack.
#include <gtest/gtest.h>

#include "lang/input.hpp"
#include "lang/status.hpp"
#include "lang/vars.hpp"
#include "tests/unit/lang/input_fixture.hpp"

using namespace orvu_test;

namespace {

class Reader : public testing::Test {
protected:
    void SetUp() override
    {
        reset_input();
        var_init();
    }
    void TearDown() override { reset_input(); }
};

struct WordCase {
    const char* line;
    int mode;
    int status;
    const char* word;   // expected word (mode 2)
    size_t end;         // expected end (status 0 only)
    const char* out;    // expected terminal output
};

TEST_F(Reader, NextWordForms)
{
    var_set("$X", 20, "five");
    var_set("$A[2]", 20, "two");
    const WordCase cases[] = {
        {"abc def", 2, ST_OK, "abc", 3, ""},
        {"   abc def", 2, ST_OK, "abc", 6, ""},
        {"last", 2, ST_OK, "last", 4, ""},
        {"'a b' c", 2, ST_OK, "a b", 5, ""},
        {"  \"x y\"z", 2, ST_OK, "x y", 7, ""},
        // an expression ends at its closing parenthesis
        {"(1)rest", 2, ST_OK, "(1)", 3, ""},
        {"(a[1](2)) x", 2, ST_OK, "(a[1](2))", 9, ""},
        {"('(' ) x", 2, ST_OK, "('(' )", 6, ""},
        {"$x more", 2, ST_OK, "five", 2, ""},
        {"$a[2]", 2, ST_OK, "two", 5, ""},
        {"$nothing y", 1, ST_OK, "", 8, ""},
        {"abc", 1, ST_OK, "", 3, ""},
        {"''", 2, ST_ERROR, "", 0, " Error in getting quotted string\n"},
        {"'abc", 2, ST_ERROR, "", 0, " Error in getting quotted string\n"},
        {"(1 2", 2, ST_ERROR, "", 0, " Error in getting expression\n"},
        {"('abc)", 2, ST_ERROR, "", 0, " Error in getting quotted string\n"},
        {"$a[]", 2, ST_ERROR, "", 0, " Variable not found $A[]\n"},
        {"$a[2", 2, ST_ERROR, "", 0, " Variable not found $A[2\n"},
        {"abc", 3, ST_ERROR, "", 0, " Error in parsest()\n"},
    };
    for (const WordCase& c : cases) {
        SCOPED_TRACE(c.line);
        std::string word;
        size_t end = 0;
        int st = -5;
        std::string out = capture_stdout([&] { st = input_next_word(c.line, word, end, c.mode); });
        EXPECT_EQ(st, c.status);
        EXPECT_EQ(out, c.out);
        if (c.status == ST_OK) {
            EXPECT_EQ(word, c.word);
            EXPECT_EQ(end, c.end);
        }
    }
}

TEST_F(Reader, UnknownVariableNamesTheUpperCasedName)
{
    std::string word;
    size_t end = 0;
    int st = 0;
    std::string out = capture_stdout([&] { st = input_next_word("$nope", word, end, 2); });
    EXPECT_EQ(st, ST_ERROR);
    // the store may add its own report before the reader's
    EXPECT_NE(out.find(" Variable not found $NOPE\n"), std::string::npos) << out;
}

TEST_F(Reader, ArrayKeysAreUpperCasedWithTheirName)
{
    var_set("$T[B]", 20, "found");
    var_set("$B", 20, "b");
    std::string word;
    size_t end = 0;
    EXPECT_EQ(input_next_word("$t[$b]", word, end, 2), ST_OK);
    EXPECT_EQ(word, "found");
}

struct EngineCase {
    const char* line;       // the line buffer before the read
    const char* deflt;      // the value on entry
    int status;
    const char* value;
    const char* rest;       // the line buffer after the read
};

TEST_F(Reader, ParameterEngineOnTheLine)
{
    const EngineCase cases[] = {
        {"2", "1", ST_OK, "2", ""},
        {"   7 8", "1", ST_OK, "7", " 8"},
        {"'a b' c", "x", ST_OK, "a b", " c"},
        // "%" keeps the current value for this parameter only
        {"% 5", "old", ST_OK, "old", " 5"},
        // "%%" keeps it and stays on the line for the next parameters
        {"%% 5", "old", ST_OK, "old", "%% 5"},
        {"(3) x", "0", ST_OK, "3", " x"},
        {"(4)PRINT", "0", ST_OK, "4", "PRINT"},
        {"<= 3", "0", ST_OK, "<=", " 3"},
        // a failing word drops the rest of the line
        {"'' more words", "x", ST_ERROR, "", ""},
        {"$undefined more", "x", ST_ERROR, "", ""},
    };
    for (const EngineCase& c : cases) {
        SCOPED_TRACE(c.line);
        reset_input();
        g_input.line = c.line;
        std::string value = c.deflt;
        int st = -5;
        capture_stdout([&] { st = param_get_string(value); });
        EXPECT_EQ(st, c.status);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(g_input.line, c.rest);
    }
}

TEST_F(Reader, DoublePercentKeepsEveryFollowingDefault)
{
    g_input.line = "%%";
    std::string a = "1", b = "2";
    EXPECT_EQ(param_get_string(a), ST_OK);
    EXPECT_EQ(param_get_string(b), ST_OK);
    EXPECT_EQ(a, "1");
    EXPECT_EQ(b, "2");
    EXPECT_EQ(g_input.line, "%%");
}

TEST_F(Reader, PromptShowsPushedLinesAndDefault)
{
    StdinFeed in("\n");
    param_push_prompt("first line");
    param_push_prompt("second line");
    std::string value = "12  ";
    int st = -5;
    std::string out = capture_stdout([&] { st = param_get_string(value); });
    EXPECT_EQ(st, ST_OK);
    EXPECT_EQ(out, " first line\n second line\n 12   ");
    // an empty answer keeps the default
    EXPECT_EQ(value, "12");
    EXPECT_EQ(g_prompts.count, 0);
}

TEST_F(Reader, PromptWithoutPushedLineAsksForAValue)
{
    StdinFeed in("9\n");
    std::string value = "1";
    std::string out = capture_stdout([&] { EXPECT_EQ(param_get_string(value), ST_OK); });
    EXPECT_EQ(out, " Enter Value :\n 1   ");
    EXPECT_EQ(value, "9");
}

TEST_F(Reader, TwoWordAnswerFillsTheNextParameter)
{
    StdinFeed in("2 3\n");
    std::string first = "0", second = "0";
    std::string out = capture_stdout([&] {
        EXPECT_EQ(param_get_string(first), ST_OK);
        param_push_prompt("second parameter");
        EXPECT_EQ(param_get_string(second), ST_OK);
    });
    EXPECT_EQ(first, "2");
    EXPECT_EQ(second, "3");
    // only the first prompt was shown
    EXPECT_EQ(out, " Enter Value :\n 0   ");
}

TEST_F(Reader, EndOfInputAtAPromptKeepsTheDefault)
{
    StdinFeed in("");
    std::string value = "keep";
    capture_stdout([&] { EXPECT_EQ(param_get_string(value), ST_OK); });
    EXPECT_EQ(value, "keep");
}

TEST_F(Reader, AnswerIsTakenAsTypedAndCleaned)
{
    StdinFeed in("a\tb\n");
    std::string value = "x";
    capture_stdout([&] { EXPECT_EQ(param_get_string(value), ST_OK); });
    // a control character became a blank, so the answer is two words
    EXPECT_EQ(value, "a");
    EXPECT_EQ(g_input.line, " b");
}

TEST_F(Reader, ContinuationLineAtTheTerminal)
{
    StdinFeed in("7 8\n");
    g_input.line = "  \\";
    std::string value = "0";
    std::string out = capture_stdout([&] { EXPECT_EQ(param_get_string(value), ST_OK); });
    EXPECT_EQ(out, "\\Orvu>");
    EXPECT_EQ(value, "7");
    EXPECT_EQ(g_input.line, " 8");
}

TEST_F(Reader, ContinuationAtTheEndOfInputIsAnErrorNotALoop)
{
    StdinFeed in("");
    g_input.line = "\\";
    std::string value = "0";
    int st = 0;
    capture_stdout([&] { st = param_get_string(value); });
    EXPECT_EQ(st, ST_ERROR);
    EXPECT_EQ(value, "");
    EXPECT_TRUE(is_blank(g_input.line));
}

TEST_F(Reader, ContinuationAsTheLastLineOfAMacroIsAnError)
{
    TempDir dir;
    ASSERT_TRUE(channel_open(21, dir.write("m.g", "PRINT \\\n"), "r"));
    g_input.level = 21;
    g_input.context = 21;
    ASSERT_EQ(input_read_line(0), ST_OK);
    // the command took its keyword; its parameter is the lone "\"
    g_input.line = "\\";
    std::string value = "0";
    int st = 0;
    capture_stdout([&] { st = param_get_string(value); });
    EXPECT_EQ(st, ST_ERROR);
    EXPECT_EQ(g_input.level, 21);
}

TEST_F(Reader, DollarUnderscoreAtTheTerminalPrompts)
{
    StdinFeed in("9\n");
    g_input.line = "$_ 4";
    std::string value = "1";
    std::string out = capture_stdout([&] { EXPECT_EQ(param_get_string(value), ST_OK); });
    EXPECT_EQ(out, " Enter Value :\n 1   ");
    EXPECT_EQ(value, "9");
    EXPECT_EQ(g_input.line, " 4");
}

TEST_F(Reader, DollarUnderscoreAnsweredAtTheTerminalIsNotAvailable)
{
    StdinFeed in("$_\n");
    g_input.line = "";
    std::string value = "1";
    int st = 0;
    std::string out = capture_stdout([&] { st = param_get_string(value); });
    EXPECT_EQ(st, ST_ERROR);
    EXPECT_EQ(out, " Enter Value :\n 1    ***Parameters not available\n");
    EXPECT_EQ(value, "");
}

TEST_F(Reader, MacroArgumentsAreTakenInOrder)
{
    StdinFeed in("30\n");
    g_input.level = 21;
    g_input.context = 21;
    g_input.macro_args[21] = " 10 20";
    g_input.line = "$_ $_";
    std::string a, b, c;
    EXPECT_EQ(param_get_string(a), ST_OK);
    EXPECT_EQ(a, "10");
    EXPECT_EQ(g_input.level, 21);
    EXPECT_EQ(g_input.context, 21);
    EXPECT_EQ(g_input.line, " $_");
    EXPECT_EQ(param_get_string(b), ST_OK);
    EXPECT_EQ(b, "20");
    EXPECT_TRUE(is_blank(g_input.macro_args[21]));
    // a third "$_" finds the arguments used up and asks the user
    g_input.line = "$_";
    std::string out = capture_stdout([&] { EXPECT_EQ(param_get_string(c), ST_OK); });
    EXPECT_EQ(out, " Enter Value :\n    ");
    EXPECT_EQ(c, "30");
    EXPECT_EQ(g_input.level, 21);
    EXPECT_EQ(g_input.context, 21);
}

TEST_F(Reader, DollarUnderscoreClimbsToTheCallersCaller)
{
    g_input.saved_context = 20;
    g_input.level = 22;
    g_input.context = 22;
    g_input.macro_args[21] = " hello there";
    g_input.macro_args[22] = "$_";
    g_input.line = "$_ rest";
    std::string value;
    EXPECT_EQ(param_get_string(value), ST_OK);
    EXPECT_EQ(value, "hello");
    EXPECT_EQ(g_input.level, 22);
    EXPECT_EQ(g_input.context, 22);
    EXPECT_EQ(g_input.line, " rest");
    EXPECT_EQ(g_input.macro_args[21], " there");
    EXPECT_TRUE(is_blank(g_input.macro_args[22]));
}

TEST_F(Reader, FailedClimbIsUndone)
{
    // The caller's arguments run out at the terminal and the user answers
    // "$_": the level must come back to the macro all the same.
    StdinFeed in("$_\n");
    g_input.level = 21;
    g_input.context = 21;
    g_input.macro_args[21] = "";
    g_input.line = "$_";
    std::string value = "v";
    int st = 0;
    capture_stdout([&] { st = param_get_string(value); });
    EXPECT_EQ(st, ST_ERROR);
    EXPECT_EQ(g_input.level, 21);
    EXPECT_EQ(g_input.context, 21);
}

TEST_F(Reader, ClimbToTheTerminalUsesTheSavedContext)
{
    // While climbed, names are looked up in the caller's context.
    g_input.saved_context = 20;
    var_set("$V", 21, "local");
    var_set("$V", 20, "global");
    g_input.level = 21;
    g_input.context = 21;
    g_input.macro_args[21] = "$v";
    g_input.line = "$_";
    std::string value;
    EXPECT_EQ(param_get_string(value), ST_OK);
    EXPECT_EQ(value, "global");
    EXPECT_EQ(g_input.context, 21);
}

TEST_F(Reader, FileLinesAsParameters)
{
    TempDir dir;
    std::string path = dir.write("values.txt", "first line\n  second\n");
    ASSERT_TRUE(channel_open(31, path, "r"));
    const char* expected[] = {"first line", "  second", ""};
    for (const char* e : expected) {
        g_input.line = "<" + path + " tail";
        std::string value = "x";
        EXPECT_EQ(param_get_string(value), ST_OK);
        EXPECT_EQ(value, e);
        EXPECT_EQ(g_input.line, " tail");
    }
    EXPECT_EQ(g_input.eof[31], 1);
}

TEST_F(Reader, FileNotOpened)
{
    TempDir dir;
    // A macro file is no file of OPEN, even under the same name.
    std::string path = dir.write("m.g", "PRINT 1\n");
    ASSERT_TRUE(channel_open(21, path, "r"));
    g_input.line = "<" + path + " more";
    std::string value = "x";
    int st = 0;
    std::string out = capture_stdout([&] { st = param_get_string(value); });
    EXPECT_EQ(st, ST_ERROR);
    EXPECT_EQ(out, " *** File not opened : " + path + "\n");
    EXPECT_EQ(value, "");
    EXPECT_TRUE(is_blank(g_input.line));
}

TEST_F(Reader, PromptStack)
{
    for (int i = 1; i <= 6; ++i) param_push_prompt("line " + std::to_string(i));
    EXPECT_EQ(g_prompts.count, 5);
    EXPECT_EQ(g_prompts.lines[4], "line 5");
    param_push_prompt(std::string(200, 'p'));
    EXPECT_EQ(g_prompts.count, 5);

    // keep: the next push starts a new stack
    g_prompts.keep = 1;
    param_push_prompt(std::string(200, 'q'));
    EXPECT_EQ(g_prompts.count, 1);
    EXPECT_EQ(g_prompts.keep, 0);
    EXPECT_EQ(g_prompts.lines[0], std::string(128, 'q'));

    // a read empties the stack unless keep is set
    g_input.line = "1";
    std::string v;
    param_get_string(v);
    EXPECT_EQ(g_prompts.count, 0);
    param_push_prompt("kept");
    g_prompts.keep = 1;
    g_input.line = "1";
    param_get_string(v);
    EXPECT_EQ(g_prompts.count, 1);
}

TEST_F(Reader, ReadStringDefault)
{
    struct Case {
        const char* input;
        const char* deflt;
        const char* value;
        const char* out;
    };
    const Case cases[] = {
        {"\n", "abc  ", "abc  ", " abc   "},
        {"   \n", "abc", "abc", " abc   "},
        {"  x y\n", "abc", "  x y", " abc   "},
        {"a\x01" "b\n", "", "a b", "    "},
        {"", "stays", "stays", " stays   "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        StdinFeed in(c.input);
        std::string value = c.deflt;
        std::string out = capture_stdout([&] { input_read_string_default(value); });
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(out, c.out);
    }
}

TEST_F(Reader, TerminalPrompt)
{
    std::string out = capture_stdout([] {
        input_show_prompt(0);
        input_show_prompt(1);
        input_set_prompt("");
        input_show_prompt(0);
        input_set_prompt(std::string(300, 'p'));
    });
    EXPECT_EQ(out, "Orvu>\\Orvu>orvu>");
    EXPECT_EQ(g_input.terminal_prompt.size(), 255u);
}

// A command line is journaled by the interpreter that runs it, so the
// reader records only continuation lines; the end of the input records
// nothing (the old buffer was journaled when it was run).
TEST_F(Reader, TerminalLineIsCleanedAndJournaledOnce)
{
    TempDir dir;
    ASSERT_TRUE(journal_create_default(dir.file("orvu.log")));
    StdinFeed in("PRINT\ta  \nmore  \n");
    std::string out = capture_stdout([] { EXPECT_EQ(input_read_line(0), ST_OK); });
    EXPECT_EQ(out, "Orvu>");
    EXPECT_EQ(g_input.line, "PRINT a  ");
    out = capture_stdout([] { EXPECT_EQ(input_read_line(1), ST_OK); });
    EXPECT_EQ(out, "\\Orvu>");
    EXPECT_EQ(g_input.line, "more  ");
    // end of input: status 10, the buffer unchanged
    out = capture_stdout([] { EXPECT_EQ(input_read_line(0), ST_END_MACRO); });
    EXPECT_EQ(g_input.line, "more  ");
    journal_close(false);
    EXPECT_EQ(read_file(dir.file("orvu.log")), " more\n");
}

// A Control-C pressed while the prompt waited for a new command line is
// dropped when the line is read; at a continuation prompt or in a macro
// it stays for the command that runs.
TEST_F(Reader, InterruptIsClearedByANewTerminalLine)
{
    TempDir dir;
    StdinFeed in("one\ntwo\n");
    g_interrupt = 1;
    capture_stdout([] { EXPECT_EQ(input_read_line(0), ST_OK); });
    EXPECT_EQ(g_interrupt, 0);
    g_interrupt = 1;
    capture_stdout([] { EXPECT_EQ(input_read_line(1), ST_OK); });
    EXPECT_EQ(g_interrupt, 1);
    ASSERT_TRUE(channel_open(21, dir.write("m.g", "three\n"), "r"));
    g_input.level = 21;
    EXPECT_EQ(input_read_line(0), ST_OK);
    EXPECT_EQ(g_interrupt, 1);
}

TEST_F(Reader, MacroLinesAreCountedAndEchoedInVerboseMode)
{
    TempDir dir;
    ASSERT_TRUE(journal_create_default(dir.file("orvu.log")));
    ASSERT_TRUE(channel_open(21, dir.write("m.g", "one\x7f\ntwo  \n"), "r"));
    g_input.level = 21;
    EXPECT_EQ(input_read_line(0), ST_OK);
    EXPECT_EQ(g_input.line, "one ");
    EXPECT_EQ(g_input.line_number[21], 1);
    g_input.verbose = 1;
    std::string out = capture_stdout([] { EXPECT_EQ(input_read_line(0), ST_OK); });
    EXPECT_EQ(out, " two\n");
    EXPECT_EQ(g_input.line_number[21], 2);
    EXPECT_EQ(input_read_line(0), ST_END_MACRO);
    EXPECT_EQ(g_input.line_number[21], 2);
    journal_close(false);
    // only the verbose reads are journaled, the last one with the unchanged buffer
    EXPECT_EQ(read_file(dir.file("orvu.log")), " two\n two\n");
}

} // namespace
