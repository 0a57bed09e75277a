// Macro files: the search along the macro path, jumps to a line through the
// line index, label search, and read errors inside a macro.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "interp/dispatch.hpp"
#include "lang/input.hpp"
#include "lang/macro.hpp"
#include "lang/status.hpp"
#include "lang/vars.hpp"
#include "tests/unit/lang/input_fixture.hpp"

using namespace orvu_test;

namespace {

class MacroFile : public testing::Test {
protected:
    void SetUp() override
    {
        reset_input();
        var_init();
    }
    void TearDown() override { reset_input(); }

    // Opens text as the macro file of level 21 and enters that level.
    void enter(const std::string& text)
    {
        ASSERT_TRUE(channel_open(21, dir_.write("m.g", text), "r"));
        g_input.level = 21;
        g_input.context = 21;
        g_input.line_number[21] = 0;
    }
    long lines_read() { return channel(21).lines_read; }

    TempDir dir_;
};

// Ten lines "L1" to "L10".
std::string ten_lines()
{
    std::string t;
    for (int i = 1; i <= 10; ++i) t += "L" + std::to_string(i) + "\n";
    return t;
}

TEST_F(MacroFile, SearchOrder)
{
    TempDir home, a, b, data;
    home.write("macro/only_home.g", "");
    data.write("macro/only_data.g", "");
    a.write("both.g", "");
    b.write("both.g", "");
    b.write("only_b.g", "");
    std::filesystem::create_directories(a.file("dir.g"));
    data.write("macro/dir.g", "");
    setenv("ORVU_DATADIR", data.path().c_str(), 1);
    g_input.home = home.path() + "   ";

    struct Case {
        std::string path;   // macro path
        std::string name;
        std::string found;  // the file opened, blank when none
    };
    const Case cases[] = {
        {a.path() + " " + b.path(), "both.g", a.file("both.g")},
        {a.path() + "  " + b.path() + " ", "only_b.g", b.file("only_b.g")},
        {a.path() + " " + b.path(), "only_home.g", ""},
        {a.path() + " " + b.path(), b.file("only_b.g") + "  ", b.file("only_b.g")},
        // a blank path searches HOME's macro folder, then the data directory's
        {"  ", "only_home.g", home.file("macro/only_home.g")},
        {"", "only_data.g", data.file("macro/only_data.g")},
        {"", "both.g", ""},
        // a directory of that name is no macro file
        {a.path() + " " + data.file("macro"), "dir.g", data.file("macro/dir.g")},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " : " + c.name);
        g_input.macro_path = c.path;
        int st = macro_open_file(c.name, 21);
        if (c.found.empty()) {
            EXPECT_EQ(st, ST_ERROR);
            EXPECT_FALSE(channel_is_open(21));
        } else {
            EXPECT_EQ(st, ST_OK);
            EXPECT_EQ(channel(21).name, c.found);
        }
        channel_close(21);
    }
    unsetenv("ORVU_DATADIR");
}

TEST_F(MacroFile, CurrentDirectoryComesFirst)
{
    TempDir cwd, pathdir;
    cwd.write("m.g", "");
    pathdir.write("m.g", "");
    auto old = std::filesystem::current_path();
    std::filesystem::current_path(cwd.path());
    g_input.macro_path = pathdir.path();
    EXPECT_EQ(macro_open_file("m.g", 22), ST_OK);
    EXPECT_EQ(channel(22).name, "m.g");
    std::filesystem::current_path(old);
}

// A macro named by a FIFO is opened once: opening it to look at it first
// would take the start of what the writer sent. Its lines come whole, and a
// jump back finds them kept.
TEST_F(MacroFile, FifoOpenedOnce)
{
    const std::string path = dir_.file("f.g");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // the test holds the write end, so no open waits; closing it ends the file
    int fd = open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    const std::string text = ten_lines();
    ASSERT_EQ(write(fd, text.data(), text.size()), (ssize_t)text.size());
    g_input.macro_path = "";
    ASSERT_EQ(macro_open_file(path, 21), ST_OK);
    close(fd);
    g_input.level = 21;
    g_input.context = 21;
    g_input.line_number[21] = 0;
    for (int i = 1; i <= 10; ++i) {
        ASSERT_EQ(input_read_line(0), ST_OK);
        EXPECT_EQ(g_input.line, "L" + std::to_string(i));
    }
    EXPECT_EQ(input_read_line(0), ST_END_MACRO);
    EXPECT_EQ(macro_goto_line(3), ST_OK);
    EXPECT_EQ(g_input.line, "L3");
    EXPECT_EQ(input_read_line(0), ST_OK);
    EXPECT_EQ(g_input.line, "L4");
}

TEST_F(MacroFile, GotoLineSeeksBackThroughTheIndex)
{
    enter(ten_lines());
    for (int i = 0; i < 6; ++i) ASSERT_EQ(input_read_line(0), ST_OK);
    EXPECT_EQ(g_input.line, "L6");
    EXPECT_EQ(lines_read(), 6);

    struct Step {
        int n;
        const char* line;   // the line buffer afterwards
        int number;         // line_number afterwards
        long reads;         // lines read from the file by the jump
    };
    const Step steps[] = {
        {3, "L3", 3, 0},     // back: the line comes from the index
        {3, "L3", 3, 0},     // the same line: nothing read
        {8, "L8", 8, 2},     // forward past the known lines: the file read on after the last one seen
        {2, "L2", 2, 0},
        {7, "L7", 7, 0},     // forward within the known lines: from the index
        {10, "L10", 10, 2},
        {1, "L1", 1, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.n);
        long before = lines_read();
        EXPECT_EQ(macro_goto_line(s.n), ST_OK);
        EXPECT_EQ(g_input.line, s.line);
        EXPECT_EQ(g_input.line_number[21], s.number);
        EXPECT_EQ(lines_read() - before, s.reads);
    }
    // reading goes on after the line jumped to, from the index
    EXPECT_EQ(input_read_line(0), ST_OK);
    EXPECT_EQ(g_input.line, "L2");
    EXPECT_EQ(g_input.line_number[21], 2);
    EXPECT_EQ(lines_read(), 10);
    // past the last line: the end of the macro, and the lines are still there
    EXPECT_EQ(macro_goto_line(10), ST_OK);
    EXPECT_EQ(input_read_line(0), ST_END_MACRO);
    EXPECT_EQ(macro_goto_line(4), ST_OK);
    EXPECT_EQ(g_input.line, "L4");
    EXPECT_EQ(input_read_line(0), ST_OK);
    EXPECT_EQ(g_input.line, "L5");
}

TEST_F(MacroFile, GotoLineBeyondTheEnd)
{
    enter("a\nb\nc\n");
    EXPECT_EQ(macro_goto_line(7), ST_OK);
    EXPECT_TRUE(is_blank(g_input.line));
    EXPECT_EQ(g_input.line_number[21], 4);
    // the next read ends the macro
    EXPECT_EQ(input_read_line(0), ST_END_MACRO);
    // and the file can still be jumped back into
    EXPECT_EQ(macro_goto_line(2), ST_OK);
    EXPECT_EQ(g_input.line, "b");
    EXPECT_EQ(g_input.line_number[21], 2);
}

// A file longer than the lines kept in memory: jumps back and forth over
// it, and over the same file read from a pipe (which cannot seek back, so
// all its lines are kept), give each line with its number; so do a label
// search and the reads after each.
TEST_F(MacroFile, GotoLineAcrossALongFile)
{
    const int count = 3000;
    std::string text;
    for (int i = 1; i <= count; ++i) text += (i == 2500 ? "=here" : "L" + std::to_string(i)) + "\n";
    auto line = [](int n) { return n == 2500 ? std::string("=here") : "L" + std::to_string(n); };
    const int targets[] = {2000, 1, 64, 65, 66, 129, 3000, 1028, 63, 2000, 65, 2, 2500, 2999, 2500, 1977, 1976};
    for (bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "pipe" : "file");
        if (pipe) {
            std::string path = dir_.write("p.g", text);
            FILE* fp = popen(("cat " + path).c_str(), "r");
            ASSERT_NE(fp, nullptr);
            channel_close(21);
            channel(21).fp = fp;
            g_input.level = 21;
            g_input.context = 21;
            g_input.line_number[21] = 0;
        } else {
            enter(text);
        }
        for (int i = 0; i < 1500; ++i) ASSERT_EQ(input_read_line(0), ST_OK);
        for (int n : targets) {
            SCOPED_TRACE(n);
            ASSERT_EQ(macro_goto_line(n, true), ST_OK);
            EXPECT_EQ(g_input.line, line(n));
            EXPECT_EQ(g_input.line_number[21], n);
            for (int k = n + 1; k <= std::min(n + 3, count); ++k) {
                ASSERT_EQ(input_read_line(0), ST_OK);
                EXPECT_EQ(g_input.line, line(k));
            }
        }
        ASSERT_EQ(macro_find_label("=HERE"), ST_OK);
        EXPECT_EQ(g_input.line_number[21], 2500);
        ASSERT_EQ(input_read_line(0), ST_OK);
        EXPECT_EQ(g_input.line, "L2501");
        ASSERT_EQ(macro_goto_line(count), ST_OK);
        EXPECT_EQ(input_read_line(0), ST_END_MACRO);
        ASSERT_EQ(macro_goto_line(3), ST_OK);
        EXPECT_EQ(g_input.line, "L3");
        if (pipe) {
            pclose(channel(21).fp);
            channel(21).fp = nullptr;
            channel_close(21);
        }
    }
}

// A command line too long for its field is refused each time the macro
// comes to it, also when a jump brings it back from the index; a comment
// line as long is read.
TEST_F(MacroFile, LongLineRefusedAgainAfterAJump)
{
    enter("a\n" + std::string(300, 'x') + "\n;" + std::string(300, 'c') + "\nd\n");
    ASSERT_EQ(input_read_line(0), ST_OK);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        std::string out = capture_stdout([] { EXPECT_EQ(input_read_line(0), ST_ERROR); });
        EXPECT_NE(out.find(INPUT_LINE_TOO_LONG), std::string::npos);
        EXPECT_EQ(input_read_line(0), ST_OK);
        EXPECT_EQ(g_input.line.size(), 256u);
        EXPECT_EQ(input_read_line(0), ST_OK);
        EXPECT_EQ(g_input.line, "d");
        ASSERT_EQ(macro_goto_line(1), ST_OK);
    }
    EXPECT_EQ(lines_read(), 4);
}

TEST_F(MacroFile, GotoLineBlanksControlCharacters)
{
    enter("x\ty\x7fz\nnext\n");
    EXPECT_EQ(macro_goto_line(1), ST_OK);
    EXPECT_EQ(g_input.line, "x y z");
}

TEST_F(MacroFile, FindLabel)
{
    enter("PRINT a\n"
          "\n"
          "   =LOOPS\n"
          "=loop and other words\n"
          "=LOOP\n"
          "=\tEND\n"
          "PRINT b\n");
    struct Case {
        const char* label;
        int status;
        int number;   // line_number of the label line
        const char* line;
    };
    const Case cases[] = {
        {"=LOOP", ST_OK, 4, "=loop and other words"},
        {"=LOOPS", ST_OK, 3, "   =LOOPS"},
        {"=LOO", ST_ERROR, 0, ""},
        {"=NOPE", ST_ERROR, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // start somewhere in the middle: the search starts at the top
        ASSERT_EQ(macro_goto_line(6), ST_OK);
        EXPECT_EQ(macro_find_label(c.label), c.status);
        if (c.status == ST_OK) {
            EXPECT_EQ(g_input.line_number[21], c.number);
            EXPECT_EQ(g_input.line, c.line);
        }
    }
    // reading goes on after the label line
    ASSERT_EQ(macro_find_label("=LOOP"), ST_OK);
    EXPECT_EQ(input_read_line(0), ST_OK);
    EXPECT_EQ(g_input.line, "=LOOP");
    EXPECT_EQ(g_input.line_number[21], 5);
}

// A stream whose every read fails with the error number 10, the same
// number as the end-of-macro status.
ssize_t failing_read(void*, char*, size_t)
{
    errno = ECHILD;
    return -1;
}

FILE* failing_stream()
{
    cookie_io_functions_t io{};
    io.read = failing_read;
    return fopencookie(nullptr, "r", io);
}

TEST_F(MacroFile, ReadErrorIsAnErrorNotTheEnd)
{
    static_assert(ECHILD == ST_END_MACRO);
    channel(21).fp = failing_stream();
    channel(21).name = "broken.g";
    g_input.level = 21;
    g_input.context = 21;
    EXPECT_EQ(input_read_line(0), ST_ERROR);
    // the line counts all the same
    EXPECT_EQ(g_input.line_number[21], 1);
}

TEST_F(MacroFile, ReadErrorInAMacroUnwinds)
{
    channel(21).fp = failing_stream();
    channel(21).name = "broken.g";
    g_input.level = 21;
    g_input.context = 21;
    g_input.macro_name[21] = "broken.g";
    int st = 0;
    std::string out = capture_stdout([&] { st = execute_command(""); });
    EXPECT_EQ(st, ST_ERROR);
    EXPECT_EQ(g_input.level, LEVEL_TERMINAL);
    EXPECT_EQ(out.rfind(" ***Error in reading.\n"
                        " *** Aborting execution of command file : broken.g\n"
                        " *** At line :          1\n",
                        0),
              0u)
        << out;
    EXPECT_FALSE(channel_is_open(21));
}

} // namespace
