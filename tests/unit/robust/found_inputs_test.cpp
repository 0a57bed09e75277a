// Inputs the random tests once found faults with, kept as plain cases:
// each runs its lines at the terminal level in a sandbox and must return
// with the state in order, the last line with the status given.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lang/status.hpp"
#include "tests/unit/robust/robust_support.hpp"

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

} // namespace
