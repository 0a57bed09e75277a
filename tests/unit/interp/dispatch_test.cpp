// The dispatcher's own paths that a scripted session cannot reach: the
// interrupt flag at the end of a command, and what an unwinding leaves.
#include <gtest/gtest.h>

#include "interp/dispatch.hpp"
#include "lang/input.hpp"
#include "lang/interrupt.hpp"
#include "lang/status.hpp"
#include "lang/vars.hpp"
#include "tests/unit/lang/input_fixture.hpp"

using namespace orvu_test;

namespace {

class Dispatch : public testing::Test {
protected:
    void SetUp() override
    {
        reset_input();
        var_init();
    }
    void TearDown() override { reset_input(); }
};

TEST_F(Dispatch, InterruptEndsTheCommandAndIsRearmed)
{
    g_interrupt = 1;
    int st = 0;
    std::string out = capture_stdout([&] { st = execute_command("PRINT x PRINT never"); });
    EXPECT_EQ(st, ST_ERROR);
    EXPECT_EQ(out, " x\n ***Aborted by user.\n *** Error in processing command : PRINT\n");
    EXPECT_EQ(g_interrupt, 0);
}

TEST_F(Dispatch, InterruptInAMacroUnwindsEveryLevel)
{
    TempDir dir;
    dir.write("inner.g", "PRINT in\nPRINT never\n");
    dir.write("outer.g", "inner.g\nPRINT never\n");
    g_input.macro_path = dir.path();
    g_interrupt = 1;
    int st = 0;
    std::string out = capture_stdout([&] { st = execute_command("outer.g"); });
    EXPECT_EQ(st, ST_ERROR);
    // The flag is looked at when a command ends: the call of outer.g
    // itself is the first to end.
    EXPECT_EQ(out,
              " ***Aborted by user.\n"
              " *** Aborting execution of command file : outer.g\n"
              " *** At line :          0\n"
              " *** Error in processing command : OUTER.G\n");
    EXPECT_EQ(g_input.level, LEVEL_TERMINAL);
    EXPECT_FALSE(channel_is_open(21));
}

TEST_F(Dispatch, UnwindingDropsTheVariablesOfEveryLevel)
{
    TempDir dir;
    dir.write("inner.g", "SET b = 2\nSET g := 3\nbogus\n");
    dir.write("outer.g", "SET a = 1\ninner.g\n");
    g_input.macro_path = dir.path();
    g_input.context = 20;
    int st = 0;
    capture_stdout([&] { st = execute_command("outer.g"); });
    EXPECT_EQ(st, ST_ERROR);
    EXPECT_EQ(g_input.level, LEVEL_TERMINAL);
    EXPECT_EQ(g_input.context, CONTEXT_GLOBAL);
    EXPECT_TRUE(var_is_missing("$A", 21));
    EXPECT_TRUE(var_is_missing("$B", 22));
    EXPECT_FALSE(var_is_missing("$G", 20));
    EXPECT_FALSE(channel_is_open(21));
    EXPECT_FALSE(channel_is_open(22));
}

TEST_F(Dispatch, MacroEndRestoresTheTerminalContext)
{
    // A terminal context other than the global one (a form's) comes back
    // when the macro ends.
    TempDir dir;
    dir.write("m.g", "PRINT $_\n");
    g_input.macro_path = dir.path();
    g_input.context = 7;
    std::string out = capture_stdout([] { EXPECT_EQ(execute_command("m.g word"), ST_OK); });
    EXPECT_EQ(out, " word\n");
    EXPECT_EQ(g_input.context, 7);
    EXPECT_EQ(g_input.level, LEVEL_TERMINAL);
}

} // namespace
