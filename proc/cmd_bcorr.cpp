// BCORR: baseline correction, line by line along one axis, through pivot
// points that the user names (a straight line or a cubic spline), or the
// automatic correction.
#include <span>
#include <string>
#include <vector>

#include "data/spectral.hpp"
#include "data/vec.hpp"
#include "data/work_area.hpp"
#include "interp/commands.hpp"
#include "interp/data_cmd.hpp"
#include "interp/dispatch.hpp"
#include "lang/format.hpp"
#include "lang/input.hpp"
#include "lang/journal.hpp"
#include "lang/msg.hpp"
#include "lang/params.hpp"
#include "lang/profile.hpp"
#include "lang/status.hpp"
#include "proc/bcorr.hpp"
#include "proc/bcorr_cmd.hpp"

namespace {

// Removes a baseline from 1D, 2D or 3D data that are real along the chosen axis, handing one line
// at a time to bcorr_pivots with the points the user typed. cmd_bcorr reads algorithm, radius,
// axis and pivots in that order and touches the data only once all are accepted. Choice 3 leaves
// early for bcorr_automatic_command, which asks its own questions. read_axis has to run before the
// pivot loop, which depends on the number and bound it sets. Lines with scattered points are
// gathered into the work vector, corrected and put back; lines with adjacent points are corrected
// in place.
constexpr const char* kBadValue = "error with value";
constexpr const char* kNotReal = "dataset should be real, use REAL to change itype";
constexpr const char* kTooBig = "Size too big for operation  ";

// The axis the lines run along: its code, its number for coordinate input
// and the number of points on it.
struct BcorrAxis {
    // Codes are 1, 2 and 4 for F1, F2 and F3, while number counts 1, 2, 3: F3 has code 4 and
    // number 3, and a typed code of 3 is refused.
    int code = 2;
    int number = 1;
    int32_t bound = 0;
};

int read_axis(BcorrAxis& axis)
{
    const SpectralParams& s = g_spec;
    // 1D data have one axis, so no question is asked. The code stays 2 but the coordinate number
    // is 1.
    if (s.dim == 1) {
        axis = {2, 1, s.si1_1d};
        if (param_axis_is_complex(1, s.itype_1d, 1) != 0) return interp_fail(kNotReal);
        return ST_OK;
    }
    int code = 1;
    param_push_prompt(s.dim == 2 ? "in F1 or F2 ?   " : "in F1, F2, or F3 ?  ");
    if (param_get_axis_code(code) != ST_OK) return interp_fail(kBadValue);
    if (s.dim == 2) {
        if (code == 1)
            axis = {1, 1, s.si1_2d};
        else if (code == 2)
            axis = {2, 2, s.si2_2d};
        else
            return interp_fail(kBadValue);
        if (param_axis_is_complex(code, s.itype_2d, 2) != 0) return interp_fail(kNotReal);
        return ST_OK;
    }
    if (code == 1)
        axis = {1, 1, s.si1_3d};
    else if (code == 2)
        axis = {2, 2, s.si2_3d};
    else if (code == 4)
        axis = {4, 3, s.si3_3d};
    else
        return interp_fail(kBadValue);
    if (param_axis_is_complex(code, s.itype_3d, 3) != 0) return interp_fail(kNotReal);
    return ST_OK;
}

// The problems of one line are printed and the command goes on.
void correct_line(float* line, int32_t n, const std::vector<int>& pivots, int radius, int algorithm)
{
    const BcorrResult r =
        bcorr_pivots(line, n, pivots.data(), static_cast<int32_t>(pivots.size()), radius, algorithm);
    if (r == BcorrResult::refused) term_line(ListRecord().text("Wrong parameters").str());
    if (r == BcorrResult::spline_error) term_line(ListRecord().text("Errors during spline computation").str());
}

// A line that is not the last axis goes through the WorkVector.
void correct_strided(float* matrix, int64_t start, int32_t n, int32_t stride, const std::vector<int>& pivots,
                     int radius, int algorithm)
{
    // The start word counts from 1. In a 2D set with 8 points in F2, the F1 line at k = 3 takes
    // words 3, 11, 19 and so on, with stride 8.
    float* w = work_vector();
    vec_get_strided(w, matrix, start, n, stride);
    correct_line(w, n, pivots, radius, algorithm);
    vec_put_strided(w, matrix, start, n, stride);
}

int cmd_bcorr()
{
    const SpectralParams& s = g_spec;
    int algorithm = 1;
    param_push_prompt("Enter algorithm:  (1) linear (2) spline (3) automatic : ");
    if (param_get_int(algorithm) != ST_OK || algorithm < 1 || algorithm > 3) return interp_fail(kBadValue);
    if (algorithm == 3) return bcorr_automatic_command();

    int radius = 1;
    param_push_prompt("Enter radius for each point ");
    if (param_get_int(radius) != ST_OK || radius < 0) return interp_fail(kBadValue);
    // Only in 1D is the line length known before the axis question, so only there is the radius
    // compared with it; a radius equal to the length passes.
    if (s.dim == 1 && radius > s.si1_1d) return interp_fail(kBadValue);

    BcorrAxis axis;
    if (read_axis(axis) != ST_OK) return ST_ERROR;

    const int32_t list_max = kBuildProfile.mem_pro_1d - 1;
    std::vector<int> pivots;
    for (;;) {
        // Set back to 0 on each turn, so the default offered to the reader is the value that ends
        // the list.
        int index = 0;
        param_push_prompt("Enter index for each point, enter 0 to end. ");
        if (param_get_coordinate(index, axis.number) != ST_OK) return interp_fail(kBadValue);
        if (index == 0) break;
        if (index < 0 || index > axis.bound) return interp_fail("Outside data-set limits ");
        if (static_cast<int32_t>(pivots.size()) >= list_max) return interp_fail("Too many points ");
        pivots.push_back(index);
    }
    // The linear choice accepts a list of one entry, the spline asks for three.
    if (pivots.size() < (algorithm == 1 ? 1u : 3u)) return interp_fail(kBadValue);
    sys_sort_unique_ints(pivots);
    if (g_input.verbose) {
        ListRecord rec;
        for (int p : pivots) rec.i(p);
        term_line(rec.str());
        // The terminal shows the whole record; the journal gets it without its first character.
        journal_record(rec.str().substr(1));
    }

    const int32_t mem_1d = kBuildProfile.mem_pro_1d;
    if (s.dim == 1) {
        correct_line(area_1d(), s.si1_1d, pivots, radius, algorithm);
    } else if (s.dim == 2) {
        float* d = area_2d();
        if (axis.code == 1) {
            // The limit applies to lines that pass through the work vector. The F2 branch needs no
            // such test because its rows are contiguous and are not copied.
            if (s.si1_2d > mem_1d) return interp_fail(kTooBig);
            for (int32_t k = 1; k <= s.si2_2d; ++k)
                correct_strided(d, k, s.si1_2d, s.si2_2d, pivots, radius, algorithm);
        } else {
            for (int32_t r = 0; r < s.si1_2d; ++r)
                correct_line(d + static_cast<int64_t>(r) * s.si2_2d, s.si2_2d, pivots, radius, algorithm);
        }
    } else {
        float* d = area_3d();
        const int64_t plane = static_cast<int64_t>(s.si2_3d) * s.si3_3d;
        if (axis.code == 1) {
            if (s.si1_3d > mem_1d) return interp_fail(kTooBig);
            for (int64_t k = 1; k <= plane; ++k)
                correct_strided(d, k, s.si1_3d, static_cast<int32_t>(plane), pivots, radius, algorithm);
        } else if (axis.code == 2) {
            if (s.si2_3d > mem_1d) return interp_fail(kTooBig);
            // For each F1 plane, k picks the F3 column. With si2 = 4 and si3 = 8, i = 1 and k = 3
            // start at word 35 and go on with 43, 51 and 59.
            for (int32_t i = 0; i < s.si1_3d; ++i)
                for (int32_t k = 1; k <= s.si3_3d; ++k)
                    correct_strided(d, i * plane + k, s.si2_3d, s.si3_3d, pivots, radius, algorithm);
        } else {
            // F1 and F2 are run through as one row number: with si2 = 4 and si3 = 8, row 5 is
            // offset 40, the second row of the second plane.
            const int64_t rows = static_cast<int64_t>(s.si1_3d) * s.si2_3d;
            for (int64_t r = 0; r < rows; ++r) correct_line(d + r * s.si3_3d, s.si3_3d, pivots, radius, algorithm);
        }
    }
    // Reached even if correct_line printed a refusal for some lines, because other lines may have
    // changed.
    dc_data_changed();
    return ST_OK;
}

const CommandRow kRows[] = {
    {"BCORR", cmd_bcorr},
};

} // namespace

std::span<const CommandRow> bcorr_commands() { return kRows; }
