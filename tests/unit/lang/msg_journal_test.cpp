// Messages on the terminal and in the journal, CONNECT and DISCONNECT.
#include <gtest/gtest.h>

#include <filesystem>

#include "lang/journal.hpp"
#include "lang/msg.hpp"
#include "lang/status.hpp"
#include "tests/unit/lang/input_fixture.hpp"

using namespace orvu_test;

namespace {

class Messages : public testing::Test {
protected:
    void SetUp() override
    {
        reset_input();
        ASSERT_TRUE(journal_create_default(dir_.file("orvu.log")));
    }
    void TearDown() override { reset_input(); }

    std::string journal()
    {
        std::fflush(nullptr);
        return read_file(dir_.file("orvu.log"));
    }

    TempDir dir_;
};

TEST_F(Messages, TerminalAndJournalForms)
{
    struct Case {
        void (*print)();
        const char* out;
        const char* journal;
    };
    const Case cases[] = {
        {[] { msg_print("hello  "); }, " hello\n", " ;hello\n"},
        {[] { msg_print("   "); }, "  \n", " ;\n"},
        {[] { msg_print(""); }, "  \n", " ;\n"},
        {[] { msg_error("Syntax error."); }, " ***Syntax error.\n", " ;***Syntax error.\n"},
        {[] { msg_error(" Spaced"); }, " *** Spaced\n", " ;*** Spaced\n"},
        {[] { msg_print_int("Memory :", 4096); }, " Memory :      4096\n", " ;Memory :      4096\n"},
        {[] { msg_print_int("n", -7); }, " n        -7\n", " ;n        -7\n"},
        {[] { msg_print_real("v =", 400.0f); }, " v =  400.00000\n", " ;v =  400.00000\n"},
        {[] { msg_print_real("v =", 0.03125f); }, " v = 0.31250000E-01\n", " ;v = 0.31250000E-01\n"},
        {[] { msg_print_real("v =", -1.0e9f); }, " v =-0.10000000E+10\n", " ;v =-0.10000000E+10\n"},
        {[] { msg_print_cstring(""); }, "  \n", " ;\n"},
        {[] { msg_print_cstring("c text"); }, " c text\n", " ;c text\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        std::string before = journal();
        g_journal.printed = 0;
        std::string out = capture_stdout(c.print);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(journal().substr(before.size()), c.journal);
        EXPECT_EQ(g_journal.printed, 1);
    }
}

TEST_F(Messages, LongMessagesAreCut)
{
    std::string out = capture_stdout([] { msg_print(std::string(300, 'x')); });
    EXPECT_EQ(out, " " + std::string(256, 'x') + "\n");
    EXPECT_EQ(journal(), " ;" + std::string(256, 'x') + "\n");
}

TEST_F(Messages, DialogModeErrorGoesToTheMessageBox)
{
    // Without a display the box can only say so; the error text itself is
    // neither printed nor journaled.
    g_gui.dialog_mode = 1;
    std::string out = capture_stdout([] { msg_error("Syntax error."); });
    EXPECT_EQ(out, "Orvu cannot open the display on X server\n");
    EXPECT_EQ(journal(), "");
}

TEST_F(Messages, ConnectAndDisconnect)
{
    std::string a = dir_.file("a.log"), b = dir_.file("b.log");
    std::string out = capture_stdout([&] {
        EXPECT_EQ(journal_connect(a), ST_OK);
        journal_record("typed");
        // a second CONNECT closes the first file
        EXPECT_EQ(journal_connect(b), ST_OK);
        msg_print("to b");
        EXPECT_EQ(journal_disconnect(), ST_OK);
        msg_print("to default");
        EXPECT_EQ(journal_disconnect(), ST_ERROR);
    });
    EXPECT_EQ(out,
              " Connecting journal file to " + a + "\n"
              " Connecting journal file to " + b + "\n"
              " to b\n"
              " Back to orvu.log journal file\n"
              " to default\n"
              " *** Not connected yet\n");
    EXPECT_EQ(read_file(a), " ;Connecting journal file to " + a + "\n typed\n");
    EXPECT_EQ(read_file(b), " ;Connecting journal file to " + b + "\n ;to b\n");
    EXPECT_EQ(journal(),
              " ;Back to orvu.log journal file\n"
              " disconnect\n"
              " ;to default\n"
              " ;*** Not connected yet\n");
}

TEST_F(Messages, ConnectToAnExistingFileFails)
{
    std::string a = dir_.file("a.log");
    std::string old = dir_.write("old.log", "keep me\n");
    std::string out = capture_stdout([&] {
        EXPECT_EQ(journal_connect(a), ST_OK);
        EXPECT_EQ(journal_connect(old), ST_ERROR);
        msg_print("after");
    });
    EXPECT_EQ(out,
              " Connecting journal file to " + a + "\n"
              " *** Unable to connect to " + old + "\n"
              " after\n");
    EXPECT_EQ(read_file(old), "keep me\n");
    EXPECT_EQ(g_journal.active, CH_JOURNAL);
    EXPECT_EQ(journal(), " ;*** Unable to connect to " + old + "\n ;after\n");
}

TEST_F(Messages, CloseKeepsOrRemovesTheDefaultJournal)
{
    msg_print("x");
    journal_close(false);
    EXPECT_TRUE(std::filesystem::exists(dir_.file("orvu.log")));
    std::filesystem::remove(dir_.file("orvu.log"));
    ASSERT_TRUE(journal_create_default(dir_.file("orvu.log")));
    // an existing journal is never overwritten
    EXPECT_FALSE(journal_create_default(dir_.file("orvu.log")));
    journal_close(true);
    EXPECT_FALSE(std::filesystem::exists(dir_.file("orvu.log")));
}

} // namespace
