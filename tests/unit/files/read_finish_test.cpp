// What a read command leaves behind: the marks and the WINDOW weights for
// each kind of ending, and the DATA area's lost mark when a read runs into it.
#include <gtest/gtest.h>

#include "data/spectral.hpp"
#include "data/work_area.hpp"
#include "files/read_finish.hpp"
#include "gui/gui.hpp"
#include "interp/dispatch.hpp"
#include "lang/profile.hpp"

namespace {

// Every value set here differs from what a successful read leaves (weights 1, $ABSMAX 0, loaded 1,
// zoom 0 when reset, refresh 1), so a field that read_finish skips shows up as still dirty. Loaded
// is 7 because both endings write it: 1 on success, 0 on failure.
void dirty_state()
{
    area_init();
    float* w = window_buffer();
    for (int i = 0; i < kBuildProfile.mem_pro_1d; ++i) w[i] = 0.25f;
    g_spec.absmax = 9.0f;
    g_interp.data_loaded = 7;
    g_zoom.zoom = 1;
    g_windows.refresh = 0;
}

// Exact comparison is enough, since 0.25 and 1.0 have exact float representations and the weights
// are only stored, not computed.
bool window_all(float v)
{
    const float* w = window_buffer();
    for (int i = 0; i < kBuildProfile.mem_pro_1d; ++i)
        if (w[i] != v) return false;
    return true;
}

TEST(ReadFinish, Table)
{
    struct Case {
        const char* what;
        ReadFinish how;
        int status;
        // Not the status itself but 0 or 1: status 2 gives result 1.
        int result;
        float window;     // every weight afterwards
        float absmax;
        int loaded;
        int zoom;
        int refresh;
    };
    // The first three rows show that the second member of how clears $ABSMAX and the third resets
    // the zoom. The failure rows set both, yet 9.0 and zoom 1 stay: on failure only the loaded
    // mark and, with WindowReset::always, the weights change.
    const Case cases[] = {
        {"success, all", {WindowReset::on_success, true, true, true}, 0, 0, 1.0f, 0.0f, 1, 0, 1},
        {"success keeps $ABSMAX and zoom", {WindowReset::on_success, false, false, true}, 0, 0, 1.0f,
         9.0f, 1, 1, 1},
        {"success without weights", {WindowReset::never, true, false, true}, 0, 0, 0.25f, 0.0f, 1, 1,
         1},
        {"success, always", {WindowReset::always, true, false, false}, 0, 0, 1.0f, 0.0f, 1, 1, 1},
        {"failure leaves weights of on_success", {WindowReset::on_success, true, true, true}, 2, 1,
         0.25f, 9.0f, 0, 1, 0},
        {"failure resets weights of always", {WindowReset::always, true, true, false}, 1, 1, 1.0f,
         9.0f, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share the global state, so each one starts dirty again.
        dirty_state();
        testing::internal::CaptureStdout();
        EXPECT_EQ(read_finish(c.how, c.status), c.result);
        // Ends the capture before the checks below, so that their failure reports reach the real
        // stdout.
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(window_all(c.window));
        EXPECT_EQ(g_spec.absmax, c.absmax);
        EXPECT_EQ(g_interp.data_loaded, c.loaded);
        EXPECT_EQ(g_zoom.zoom, c.zoom);
        EXPECT_EQ(g_windows.refresh, c.refresh);
        bool message = c.status != 0 && c.how.fail_message;
        EXPECT_EQ(out, message ? " ***Error in reading.\n" : "");
    }
}

// The end is counted from the start of the area of its own dimension and is exclusive: an end
// equal to the distance to the DATA area leaves the mark at 0, one word more sets it. That
// distance shrinks by m1 for dimension 2 and by m1 + m2 for dimension 3.
TEST(ReadFinish, ExtentReachingTheDataAreaMarksItLost)
{
    area_init();
    const int64_t m1 = kBuildProfile.mem_pro_1d, m2 = kBuildProfile.mem_pro_2d(),
                  half = kBuildProfile.mem_max / 2;
    struct Case {
        int dim;
        int64_t end;
        int lost;
    };
    // The DATA area starts m1 + m2 + half words into the work array.
    const Case cases[] = {
        {1, m1 + m2 + half, 0},      {1, m1 + m2 + half + 1, 1}, {2, m2 + half, 0},
        {2, m2 + half + 1, 1},       {3, half, 0},               {3, half + 1, 1},
        {3, 0, 0},                   {1, 100, 0},
    };
    for (const Case& c : cases) {
        // Cleared for each row, or a mark set by an earlier one would carry over.
        g_data_area.lost = 0;
        read_note_extent(c.dim, c.end);
        EXPECT_EQ(g_data_area.lost, c.lost) << "dim " << c.dim << " end " << c.end;
    }
}

// The lead words of a read that may replace data to keep: the data set of
// every dimension and the DATA area while it holds something, counted from
// where the read stores.
TEST(ReadFinish, KeptWordsAreThoseOfTheDataSets)
{
    area_init();
    spec_set_defaults();
    const int64_t mem_max = kBuildProfile.mem_max;
    const int64_t pro_2d = kBuildProfile.mem_pro_2d();
    struct Case {
        const char* what;
        int32_t si1_1d, si1_2d, si2_2d, si3_3d;   // 3D sets are 1 x 1 x si3_3d
        int32_t data_size;
        int lost;
        float* dst;
        int64_t n;
        // The distance from dst to the end of the last kept set in reach, at most n. Gaps count
        // too: a 1D read over a 2 x 3 set in the 2D area keeps mem_pro_1d + 6 words, though the 1D
        // set has only 4. Starting 4 words into a 2 x 5 set leaves 10 - 4 = 6.
        int64_t kept;
    };
    const Case cases[] = {
        {"the 2D set alone", 4, 3, 5, 0, 0, 1, area_2d(), 100, 15},
        {"a read shorter than the 2D set", 4, 3, 5, 0, 0, 1, area_2d(), 10, 10},
        {"no set in reach", 4, 0, 0, 0, 0, 1, area_2d(), 100, 0},
        {"the 1D set is before the 2D area", 40, 0, 0, 0, 0, 1, area_2d(), 100, 0},
        {"a 1D read runs over the 2D set", 4, 2, 3, 0, 0, 1, area_1d(), kBuildProfile.mem_pro_1d + 10,
         kBuildProfile.mem_pro_1d + 6},
        {"a 2D read reaching the 3D set", 4, 2, 2, 7, 0, 1, area_2d(), pro_2d + 100, pro_2d + 7},
        {"a 2D read stopping before the 3D area", 4, 2, 2, 7, 0, 1, area_2d(), pro_2d, 4},
        {"the DATA area holding something", 4, 2, 2, 7, 64, 0, area_3d(), mem_max, mem_max / 2 + 64},
        {"the DATA area lost", 4, 2, 2, 7, 64, 1, area_3d(), mem_max, 7},
        {"a read behind the 2D set (CONCAT)", 4, 2, 5, 0, 0, 1, area_2d() + 10, 100, 0},
        {"a read starting inside the 2D set", 4, 2, 5, 0, 0, 1, area_2d() + 4, 100, 6},
    };
    for (const Case& c : cases) {
        g_spec.si1_1d = c.si1_1d;
        g_spec.si1_2d = c.si1_2d;
        g_spec.si2_2d = c.si2_2d;
        // With two lengths of 1, si3_3d alone is the word count of the 3D set, and 0 makes it
        // empty.
        g_spec.si1_3d = g_spec.si2_3d = 1;
        g_spec.si3_3d = c.si3_3d;
        g_data_area.size = c.data_size;
        // A set mark overrides the size: with 64 words in DATA, the read from area_3d() keeps
        // mem_max / 2 + 64 words while lost is 0, but only the 7 of the 3D set once it is 1.
        g_data_area.lost = c.lost;
        EXPECT_EQ(read_kept_words(c.dst, c.n), c.kept) << c.what;
    }
    // Outside the work array every word counts as kept.
    float own[8];
    EXPECT_EQ(read_kept_words(own, 8), 8);
}

} // namespace
