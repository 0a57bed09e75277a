/*
 * Holds the steps that readers share around storing data: the size gate and scratch room before
 * it, the count of words worth protecting, and the state changes after it. The area calculations
 * turn the 1-based area_start values into 0-based word offsets, with the DATA area starting
 * mem_max / 2 words after the 3D area.
 */
#include "files/read_finish.hpp"

#include <algorithm>
#include <new>

#include "data/spectral.hpp"
#include "data/work_area.hpp"
#include "gui/gui.hpp"
#include "interp/dispatch.hpp"
#include "lang/msg.hpp"
#include "lang/profile.hpp"
#include "lang/status.hpp"


namespace {

void reset_window() { window_reset_to_ones(); }

} // namespace

int read_finish(const ReadFinish& how, int status)
{
    if (status == READ_REFUSED) return ST_ERROR;
    // Done before the status test so that a failed read resets the weights too.
    if (how.window == WindowReset::always) reset_window();
    if (status != ST_OK) {
        g_interp.data_loaded = 0;
        if (how.fail_message) msg_error("Error in reading.");
        return ST_ERROR;
    }
    if (how.window == WindowReset::on_success) reset_window();
    if (how.absmax_unknown) g_spec.absmax = 0;
    g_interp.data_loaded = 1;
    if (how.zoom_off) g_zoom.zoom = 0;
    g_windows.refresh = 1;
    return ST_OK;
}

void read_note_extent(int dim, int64_t end_word)
{
    int d = dim == 2 || dim == 3 ? dim : 1;
    // 0-based word offsets in the work array.
    int64_t end = (int64_t)(g_work.area_start[d] - 1) + end_word;
    // With area_start[3] = 1001 and mem_max = 1000, data_start is 1500. A 1D read from
    // area_start[1] = 1 may end at 1500, as the end is exclusive; 1501 marks the area lost.
    int64_t data_start = (int64_t)(g_work.area_start[3] - 1) + kBuildProfile.mem_max / 2;
    if (end_word > 0 && end > data_start) g_data_area.lost = 1;
}

int64_t read_kept_words(const float* dst, int64_t n)
{
    // Compared as addresses: a destination outside the work array keeps all.
    const auto addr = [](const float* p) { return reinterpret_cast<uintptr_t>(p); };
    if (!g_work.words || addr(dst) < addr(g_work.words) || addr(dst) >= addr(g_work.words + g_work.total)) return n;
    const int64_t from = (int64_t)((addr(dst) - addr(g_work.words)) / sizeof(float));
    const SpectralParams& sp = g_spec;
    const auto at = [](int d) { return (int64_t)(g_work.area_start[d] - 1); };
    // Products are widened to 64 bits before multiplying. A DATA area already marked lost counts
    // as zero words and so protects nothing.
    struct Range {
        int64_t begin, words;
    } kept[4] = {
        {at(1), sp.si1_1d},
        {at(2), (int64_t)sp.si1_2d * sp.si2_2d},
        {at(3), (int64_t)sp.si1_3d * sp.si2_3d * sp.si3_3d},
        {at(3) + kBuildProfile.mem_max / 2, g_data_area.lost == 1 ? 0 : (int64_t)g_data_area.size},
    };
    int64_t k = 0;
    for (const Range& r : kept) {
        if (r.words <= 0 || r.begin >= from + n || r.begin + r.words <= from) continue;
        // The result is a leading length, not a sum of overlaps: with from = 0 and n = 100, a
        // range of 30 words at 20 gives 50, including the 20 words before it. The furthest end
        // among the ranges wins.
        k = std::max(k, std::min(r.begin + r.words, from + n) - from);
    }
    return k;
}

bool read_accept_size(int64_t words)
{
    // The DATA area is marked lost by read_note_extent once words really
    // reach it, not when the overflow is accepted: a read that fails
    // early leaves it whole.
    const int32_t lost = g_data_area.lost;
    int32_t refused = 0;
    area_check_new_size(words, refused);
    // Puts back the mark as it was before the check, whatever area_check_new_size did to it.
    g_data_area.lost = lost;
    return refused == 0;
}

std::unique_ptr<float[]> read_scratch(int64_t words)
{
    // The lower bound of 1 also keeps a negative count from becoming a huge size_t.
    return std::unique_ptr<float[]>(new (std::nothrow) float[(size_t)std::max<int64_t>(words, 1)]);
}
