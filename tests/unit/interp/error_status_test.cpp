// A command that prints an error fails: a macro stops there and a piped run
// ends with status 1. Every command runs here, in 1D, 2D and 3D on small
// real and complex data sets, with answers it cannot use: axis words that
// cannot be read or that name an axis the dimension lacks, modes outside
// the listed ones, windows and limits that do not fit the data. Whatever a
// command makes of the answer, an error it prints must come with its
// failure. And a command whose first answer is an axis (the axis reader
// refuses "Q") must fail, printing or not, on an axis the data lack.
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "interp/commands.hpp"
#include "lang/status.hpp"
#include "tests/unit/interp/command_run.hpp"
#include "tests/unit/robust/robust_support.hpp"

namespace {

using orvu_test::error_lines;
using orvu_test::OutputFile;

// Not run: they leave the process or the sandbox, or (ITER 0) let MAXENT
// run until it converges.
const std::set<std::string> kNotRun = {"SH", "CD", "EXIT", "BYE", "QUIT", "ITER"};

// The data a command finds: DIM, then these lines.
struct Shape {
    const char* name;   // also the test's name
    int dim;
    std::vector<std::string> lines;
};
const Shape kShapes[] = {
    {"real_1D_16", 1, {"CHSIZE 16", "ITYPE 0", "ONE"}},
    {"complex_1D_16", 1, {"CHSIZE 16", "ITYPE 1", "ONE"}},
    {"hypercomplex_2D_4x4", 2, {"CHSIZE 4 4", "ITYPE 3", "ONE"}},
    {"real_2D_8x16", 2, {"CHSIZE 8 16", "ITYPE 0", "ONE"}},
    {"hypercomplex_3D_4x8x8", 3, {"CHSIZE 4 8 8", "ITYPE 7", "ONE"}},
    {"real_3D_4x8x8", 3, {"CHSIZE 4 8 8", "ITYPE 0", "ONE"}},
};

// What follows the keyword: unreadable and foreign axis words, modes out
// of range, windows and limits that do not fit 16 points; the ones after
// a number reach a command's second question. "Q" comes before the
// foreign axes: it tells whether the command reads an axis first.
const std::vector<std::string> kAnswers = {
    "Q", "F4", "F3", "F123", "0", "-7", "2", "4", "100", "1 7 F1", "30 0 F2", "1 X", "2 F4", "100 100",
};

// Axes 1D and 2D data lack.
const std::set<std::string> kForeign = {"F3", "F13", "F23", "F123"};

// Commands whose axis is not one of the current data: the directions of
// the plot axes and of the 3D view, the axes of the joined file.
const std::set<std::string> kOtherAxes = {"PLOTAXIS", "GRID", "AXIS3D", "GETC", "PUTC"};

// What the axis reader prints for a word that is no axis.
const std::string kAxisUnreadable = "*** Error in reading";

// What the redraw after a line says when SCALE is 0: a notice of the
// display, whatever the line held, not an error of the command.
const std::string kRefreshNotice = "*** no Display, SCALE is null";

struct Failure {
    std::string shape, line, errors;
};

std::vector<Failure> sweep(const Shape& shape)
{
    std::vector<Failure> failures;
    robust::Sandbox box;
    for (const std::string& keyword : interp_keywords()) {
        if (kNotRun.count(keyword)) continue;
        bool reads_axis = false;
        for (const std::string& answer : kAnswers) {
            robust::reset_program();
            robust::Harness h;
            h.run("DIM " + std::to_string(shape.dim));
            for (const std::string& l : shape.lines) h.run(l);
            OutputFile out(box);
            const std::string line = keyword + " " + answer;
            const int st = h.run(line);
            const std::vector<std::string> errors = error_lines(out.take());
            if (st == ST_OK && !errors.empty() && errors.front() != kRefreshNotice)
                failures.push_back({shape.name, line, errors.front()});
            if (answer == "Q")
                for (const std::string& e : errors) reads_axis = reads_axis || e == kAxisUnreadable;
            if (st == ST_OK && reads_axis && shape.dim < 3 && kForeign.count(answer) && !kOtherAxes.count(keyword))
                failures.push_back({shape.name, line, "an axis the data lack, taken"});
        }
    }
    return failures;
}

std::string report(const std::vector<Failure>& failures)
{
    std::string r;
    for (const Failure& f : failures) r += "\n  " + f.shape + ": " + f.line + "  ->  " + f.errors;
    return r;
}

class ErrorStatus : public testing::TestWithParam<size_t> {};

TEST_P(ErrorStatus, PrintedErrorsFailTheCommand)
{
    std::vector<Failure> f = sweep(kShapes[GetParam()]);
    EXPECT_TRUE(f.empty()) << f.size() << " commands printed an error and succeeded, or took an axis the data lack:"
                           << report(f);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ErrorStatus, testing::Range<size_t>(0, std::size(kShapes)),
                         [](const testing::TestParamInfo<size_t>& i) { return std::string(kShapes[i.param].name); });

} // namespace
