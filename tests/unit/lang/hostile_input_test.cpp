// Input that never ends a line, lines too long for their field, a journal
// that cannot be written, and Control-C while a read or an open blocks.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "files/raw_io.hpp"
#include "lang/channels.hpp"
#include "lang/interrupt.hpp"
#include "lang/journal.hpp"
#include "lang/line_read.hpp"
#include "lang/macro.hpp"
#include "lang/msg.hpp"
#include "lang/status.hpp"
#include "tests/unit/lang/input_fixture.hpp"

using namespace orvu_test;

namespace {

struct LineCase {
    const char* what;
    std::string text;
    // The most characters kept of the line; the rest is read and dropped, and cut tells whether
    // anything but blanks was lost.
    size_t keep;
    int status;
    std::string line;
    bool cut;
};

TEST(LineRead, KeepsTheFieldAndSaysWhatWasCut)
{
    // Ten characters past the limit and no line end, so only the limit itself can turn this case
    // into an error.
    const std::string endless(LINE_SKIP_MAX + 10, 'z');
    const LineCase cases[] = {
        {"a short line", "abc\nnext\n", 10, ST_OK, "abc", false},
        {"cut to its field", "abcdef\n", 3, ST_OK, "abc", true},
        {"only blanks past the field are no cut", "ab     \n", 2, ST_OK, "ab", false},
        {"a carriage return before the end goes", "ab\r\n", 10, ST_OK, "ab", false},
        {"a last line without its end", "tail", 10, ST_OK, "tail", false},
        {"an empty line", "\nx\n", 10, ST_OK, "", false},
        {"the end of the file", "", 10, ST_END_MACRO, "", false},
        {"a line just within the skip limit ends", std::string(LINE_SKIP_MAX - 10, 'y') + "\n", 4, ST_OK,
         "yyyy", true},
        {"a line past the skip limit is refused", endless, 4, ST_ERROR, "", false},
    };
    TempDir dir;
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::FILE* fp = std::fopen(dir.write("f", c.text).c_str(), "r");
        ASSERT_NE(fp, nullptr);
        std::string line;
        LineRead r = line_read(fp, line, c.keep);
        EXPECT_EQ(r.status, c.status);
        // After any other status the line and the cut flag are not compared, so those cases fix
        // only the status.
        if (c.status == ST_OK) {
            EXPECT_EQ(line, c.line);
            EXPECT_EQ(r.cut, c.cut);
        }
        std::fclose(fp);
    }
}

TEST(LineRead, DeviceWithoutLineEndsStops)
{
    // The device gives zero bytes without end: neither a newline nor the end of the file ever
    // comes, so the skip limit has to stop the read. The line must not grow past its 256
    // characters meanwhile.
    std::FILE* fp = std::fopen("/dev/zero", "r");
    if (!fp) GTEST_SKIP() << "no /dev/zero";
    std::string line;
    EXPECT_EQ(line_read(fp, line, 256).status, ST_ERROR);
    EXPECT_LE(line.size(), 256u);
    std::fclose(fp);
}

TEST(LineRead, InterruptStopsALongLine)
{
    TempDir dir;
    std::FILE* fp = std::fopen(dir.write("f", std::string(100000, 'a') + "\n").c_str(), "r");
    ASSERT_NE(fp, nullptr);
    // Sets the flag directly, without a signal, so the read has to look at it before the line is
    // done.
    g_interrupt = 1;
    std::string line;
    EXPECT_EQ(line_read(fp, line, 256).status, ST_ERROR);
    // The flag is global and would stop reads in later tests.
    g_interrupt = 0;
    std::fclose(fp);
}

// Sends Control-C to the calling thread after a pause, as a user would
// while it waits.
class DelayedInterrupt {
public:
    // Signals go to the thread that constructs the object, so it must be built in the thread that
    // is going to block.
    DelayedInterrupt() : target_(pthread_self())
    {
        // Armed before the worker starts, since an unhandled SIGINT ends the whole process.
        sys_arm_interrupt();
        worker_ = std::thread([this] {
            // The first signal goes out after about 300 ms, then one every 100 ms, for at most 50
            // rounds or 5 seconds. Repeating matters: a signal that lands just before the blocking
            // call starts would not wake it, but the next one does.
            for (int i = 0; i < 50 && !done_; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                if (i >= 2) pthread_kill(target_, SIGINT);
            }
        });
    }
    ~DelayedInterrupt()
    {
        // The worker may send one more signal after done_ is set, as it tests the flag before it
        // sleeps. Joining first keeps that signal from setting g_interrupt again after it is
        // cleared.
        done_ = true;
        worker_.join();
        g_interrupt = 0;
    }

private:
    pthread_t target_;
    std::atomic<bool> done_{false};
    std::thread worker_;
};

TEST(Interrupt, EndsAnOpenBlockedOnAFifo)
{
    TempDir dir;
    std::string fifo = dir.file("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    reset_input();
    int st;
    {
        // The inner block ends the signals before the result is checked and the channel closed.
        DelayedInterrupt ctrl_c;
        st = macro_open_file(fifo, 21);   // no writer: open() blocks
    }
    EXPECT_EQ(st, ST_ERROR);
    channel_close(21);
}

TEST(Interrupt, EndsAReadBlockedOnAFifo)
{
    TempDir dir;
    std::string fifo = dir.file("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Read and write ends in one: the open does not block, the read does.
    int fd = ::open(fifo.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    char buf[16];
    bool got;
    {
        DelayedInterrupt ctrl_c;
        // Nothing is ever written, and the descriptor's own write end keeps the read from seeing
        // an end of file, so only the signal can end it.
        got = raw_read_full(fd, buf, sizeof buf);
    }
    EXPECT_FALSE(got);
    ::close(fd);
}

class JournalFailure : public testing::Test {
protected:
    void SetUp() override
    {
        reset_input();
        // Opening /dev/full works but writing to it fails for want of space. A skip here also
        // skips the test body.
        if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    }
    void TearDown() override { reset_input(); }
};

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    // Searching on from p + 1 counts overlapping matches too: "aa" is found twice in "aaa".
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

TEST_F(JournalFailure, WarnsOncePerJournalNamingTheFile)
{
    // A journal on a full disk: every write fails.
    ASSERT_TRUE(channel_open(CH_JOURNAL, "/dev/full", "w"));
    g_journal.active = CH_JOURNAL;
    std::string out = capture_stdout([] {
        for (int i = 0; i < 60; ++i) msg_print("line " + std::to_string(i));
        journal_record("typed");
    });
    EXPECT_EQ(count(out, "*** Warning: unable to write the journal file /dev/full"), 1u) << out;
    // The last message still reaches standard output, so a failing journal does not stop the
    // printing.
    EXPECT_NE(out.find(" line 59\n"), std::string::npos);
    EXPECT_TRUE(g_journal.any_write_failed);

    // Another journal on the same disk is a journal of its own: warned once more.
    ASSERT_TRUE(channel_open(CH_CONNECT, "/dev/full", "w"));
    // The failure flag is kept per channel; while it is false, the next failed write on this
    // channel counts as its first and warns.
    g_journal.write_failed[CH_CONNECT] = false;
    g_journal.active = CH_CONNECT;
    out = capture_stdout([] {
        for (int i = 0; i < 10; ++i) msg_print("more");
    });
    EXPECT_EQ(count(out, "*** Warning: unable to write the journal file"), 1u) << out;
}

TEST_F(JournalFailure, AGoodJournalSaysNothing)
{
    TempDir dir;
    ASSERT_TRUE(journal_create_default(dir.file("orvu.log")));
    std::string out = capture_stdout([] { msg_print("fine"); });
    // An exact match: the message with its leading blank, and no warning around it.
    EXPECT_EQ(out, " fine\n");
    EXPECT_FALSE(g_journal.any_write_failed);
}

} // namespace
