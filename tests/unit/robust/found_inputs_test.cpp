// Inputs the random tests once found faults with, kept as plain cases:
// each runs its lines at the terminal level in a sandbox and must return
// with the state in order, the last line with the status given.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lang/status.hpp"
#include "tests/unit/robust/robust_support.hpp"
#include "tools/swapcache.hpp"

using namespace robust;

namespace {

struct FoundCase {
    const char* fault;                 // what went wrong before
    std::vector<const char*> lines;
    int last_status;
    const char* bounded_file;          // a file that must stay small, or nullptr
};

TEST(FoundInputs, Table)
{
    const FoundCase cases[] = {
        // The text readers read on while the journal they were reading grew
        // by their own "data item not found" messages: no end, and the file
        // grew without bound.
        {"S reader reads the CONNECTed journal", {"CONNECT jr", "READS jr"}, ST_OK, "jr"},
        {"T reader reads the CONNECTed journal", {"CONNECT jr", "READT jr"}, ST_ERROR, "jr"},
        // The last point of a 1D complex window was made even by adding one
        // to it: INT_MAX overflowed.
        {"1D complex window ending at INT_MAX (EXTRACT)", {"DIM 1", "ITYPE 1", "EXTRACT 1 2147483647"}, ST_ERROR,
         nullptr},
        {"1D complex window ending at INT_MAX (EVALN)", {"DIM 1", "ITYPE 1", "EVALN 1 2147483647"}, ST_ERROR,
         nullptr},
    };
    for (const FoundCase& c : cases) {
        Sandbox sb;
        reset_program();
        int st = ST_OK;
        {
            Harness h;
            for (const char* line : c.lines) st = h.run(line);
        }
        EXPECT_EQ(st, c.last_status) << c.fault;
        if (c.bounded_file) {
            std::error_code ec;
            auto size = std::filesystem::file_size(sb.file(c.bounded_file), ec);
            EXPECT_LT(size, 65536u) << c.fault;
        }
        reset_program();
    }
}

// swapcache asked for room for the header size a file declares before
// reading it: a 52-byte file declaring a header of 1,474,836,474 bytes made
// it claim that much memory (found by the fuzzer as a slow input), and
// where memory is limited it said "No memory" of a file that is only short.
// The run is made in a child with its address space bounded; the address
// sanitizer needs all of its own, so it is not run there.
TEST(FoundInputs, SwapcacheHeaderSizeBeyondTheFile)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit cannot be set under the address sanitizer";
#else
    static const unsigned char kInput[] = {
        'H', 'e', 'a', 'd', 'e', 'r', 'S', 'i', 'z', 'e', ' ', ' ', ' ', ' ', '2', '=', '1', '4',
        '7', '4', '8', '3', '6', '4', '7', '4', ' ', ' ', ' ', '=', ' ', ' ', '=', ' ', ' ', ' ',
        ' ', ' ', ' ', 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x11, 0x00, 0x00, 0x00, 0x00};
    Sandbox sb;
    sb.write("in.c", std::string_view(reinterpret_cast<const char*>(kInput), sizeof kInput));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // What the process has now, and 256 MB more.
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t limit = (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE) + ((rlim_t)256 << 20);
        const struct rlimit rl = {limit, limit};
        setrlimit(RLIMIT_AS, &rl);
        std::ostringstream msg;
        const bool ok = swapcache_convert("in.c", "out.c", msg);
        const std::string text = (ok ? "ok " : "failed ") + msg.str();
        ssize_t w = ::write(fds[1], text.data(), text.size());
        (void)w;
        _exit(0);
    }
    ::close(fds[1]);
    std::string text;
    char buf[256];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, (size_t)n);
    ::close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(text, "failed Cannot read header\n");
    EXPECT_FALSE(std::filesystem::exists(sb.file("out.c")));
#endif
}

} // namespace

