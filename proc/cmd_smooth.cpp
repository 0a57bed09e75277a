// SMOOTH and MEDIAN: moving average and median filter of the current real
// data set, in place.
#include <span>
#include <string>

#include "data/spectral.hpp"
#include "data/work_area.hpp"
#include "interp/commands.hpp"
#include "interp/data_cmd.hpp"
#include "interp/dispatch.hpp"
#include "lang/input.hpp"
#include "lang/msg.hpp"
#include "lang/params.hpp"
#include "lang/profile.hpp"
#include "lang/status.hpp"
#include "proc/scratch.hpp"
#include "proc/smooth.hpp"

namespace {

constexpr const char* kNotReal = "dataset should be real, use REAL to change itype";

int fail_reading() { return interp_fail("Error in reading."); }

// Reads one integer after its prompt line(s); false when it cannot be read.
bool read_int(const char* prompt, int& value)
{
    // A null prompt adds no line of its own; the 1D branches use this because the heading they
    // pushed already asks the whole question.
    if (prompt) param_push_prompt(prompt);
    return param_get_int(value) == ST_OK;
}

// A window or rank that does not fit leaves the data as they were and
// fails the command.
int refused()
{
    term_line(" Error in parameters");
    return ST_ERROR;
}

// Checks the data type before any prompt, reads one window length per dimension, and hands the
// data to the matching filter. The change notice comes last, so a failed read or a refused window
// returns without it.
int cmd_smooth()
{
    SpectralParams& s = g_spec;
    if (spec_itype(s.dim) != 0) return interp_fail(kNotReal);
    param_push_prompt("Enter number of points for smoothing:");
    if (s.dim == 1) {
        // The window starts at 3, and read_int gets it by reference, so the value is set before
        // the prompt.
        int k = 3;
        if (!read_int(nullptr, k)) return fail_reading();
        if (!smooth_moving_average_1d(area_1d(), s.si1_1d, k)) return refused();
    } else if (s.dim == 2) {
        int k1 = 3, k2 = 3;
        if (!read_int("In F1:  ", k1) || !read_int("In F2:  ", k2)) return fail_reading();
        if (!smooth_moving_average_2d(area_2d(), s.si1_2d, s.si2_2d, k1, k2)) return refused();
    } else {
        int k1 = 3, k2 = 3, k3 = 3;
        if (!read_int("In F1:  ", k1) || !read_int("In F2:  ", k2) || !read_int("In F3:  ", k3))
            return fail_reading();
        if (!smooth_moving_average_3d(area_3d(), s.si1_3d, s.si2_3d, s.si3_3d, k1, k2, k3)) return refused();
    }
    dc_data_changed();
    return ST_OK;
}

int cmd_median()
{
    SpectralParams& s = g_spec;
    // 3D data are turned away first, so the else branch below only has to deal with the two-window
    // case.
    if (s.dim == 3) return dc_fail_dim(s.dim);
    if (spec_itype(s.dim) != 0) return interp_fail(kNotReal);
    param_push_prompt("Enter number of points for median filter:");
    // The rank offered is the middle of the window: a true median.
    if (s.dim == 1) {
        int k = 3;
        if (!read_int(nullptr, k)) return fail_reading();
        // Ranks count from 1: k = 5 gives 5 - 2 = 3 and k = 4 gives 4 - 2 = 2, the lower of the
        // two middle points. A length of 0 or less offers rank 1, and the length itself still goes
        // to the filter, which can refuse it.
        int r = k > 0 ? k - k / 2 : 1;
        if (!read_int("Enter index:", r)) return fail_reading();
        if (!smooth_median_1d(area_1d(), s.si1_1d, k, r, scratch_vector(), scratch_vector_size(), work_vector(),
                              kBuildProfile.mem_pro_1d))
            return refused();
    } else {
        int k1 = 3, k2 = 3;
        if (!read_int("In F1:  ", k1) || !read_int("In F2:  ", k2)) return fail_reading();
        // The product is formed in 64 bits because two large int windows would overflow an int. 3
        // by 3 gives 9 points and rank 5; 3 by 4 gives 12 and rank 6. A product outside the int
        // range falls back to rank 1.
        const long long count = static_cast<long long>(k1) * k2;
        int r = count > 0 && count < 2147483647LL ? static_cast<int>((count + 1) / 2) : 1;
        if (!read_int("Enter index:", r)) return fail_reading();
        if (!smooth_median_2d(area_2d(), s.si1_2d, s.si2_2d, k1, k2, r, scratch_vector(), scratch_vector_size(),
                              work_vector(), kBuildProfile.mem_pro_1d))
            return refused();
    }
    dc_data_changed();
    return ST_OK;
}

const CommandRow kRows[] = {
    {"SMOOTH", cmd_smooth},
    {"MEDIAN", cmd_median},
};

} // namespace

// The span only refers to kRows, which has static storage, so it stays valid after the return.
std::span<const CommandRow> smooth_commands() { return kRows; }
