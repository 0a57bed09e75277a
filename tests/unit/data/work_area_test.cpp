// The work array's layout and its two overflow checks, run inside a macro
// level so that nothing is asked.
#include <string>

#include <gtest/gtest.h>

#include "data/spectral.hpp"
#include "data/work_area.hpp"
#include "lang/input.hpp"
#include "lang/profile.hpp"

namespace {

// Sizes in words of the 1D, 2D and 3D areas, which lie one after the other in the work array; the
// DATA area is the upper half of the 3D area. The bounds in the tests are sums of these, kept in
// 64 bits and cast where a 32-bit field is set.
const int64_t k1 = kBuildProfile.mem_pro_1d;
const int64_t k2 = kBuildProfile.mem_pro_2d();
const int64_t kMax = kBuildProfile.mem_max;

// Gives each test freshly initialised areas, default sizes and an input level above the terminal.
// These are globals, so TearDown puts the level and the sizes back for whatever runs next. Neither
// method assigns g_data_area directly, so tests that depend on its lost flag set it themselves.
class WorkAreaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        area_init();
        spec_set_defaults();
        g_input.level = LEVEL_TERMINAL + 1;
    }
    void TearDown() override
    {
        g_input.level = LEVEL_TERMINAL;
        spec_set_defaults();
    }
};

TEST_F(WorkAreaTest, LayoutFollowsTheProfile)
{
    EXPECT_EQ(g_work.total, k1 + k2 + kMax);
    // Start positions count from 1, while the pointer differences below count from 0.
    EXPECT_EQ(g_work.area_start[1], 1);
    EXPECT_EQ(g_work.area_start[2], k1 + 1);
    EXPECT_EQ(g_work.area_start[3], k1 + k2 + 1);
    EXPECT_EQ(area_2d() - area_1d(), k1);
    EXPECT_EQ(area_3d() - area_1d(), k1 + k2);
    EXPECT_EQ(area_data() - area_3d(), kMax / 2);
    // Capacity runs from the start of an area to the end of the whole work array, not to the start
    // of the next area, so a 1D set may extend over everything behind it.
    EXPECT_EQ(area_capacity(1), k1 + k2 + kMax);
    EXPECT_EQ(area_capacity(2), k2 + kMax);
    EXPECT_EQ(area_capacity(3), kMax);
    for (int64_t i = 0; i < k1; i += 997) EXPECT_EQ(window_buffer()[i], 1.0f);
    // Steps of 997 can miss the last word, so it is checked separately.
    EXPECT_EQ(window_buffer()[k1 - 1], 1.0f);
    EXPECT_NE(work_vector(), nullptr);
}

TEST_F(WorkAreaTest, CurrentSizeFollowsTheDimension)
{
    struct { int dim; int32_t expected; } cases[] = {{1, 64}, {2, 64}, {3, 512}};
    for (const auto& c : cases) {
        g_spec.dim = c.dim;
        area_update_current_size();
        EXPECT_EQ(g_work.current_size, c.expected) << c.dim;
        EXPECT_EQ(area_current(), area_of_dim(c.dim));
    }
    g_spec.dim = 2;
    g_spec.si1_2d = 3;
    g_spec.si2_2d = 5;
    // The call also derives the stored 2D size from the two side lengths, 3 * 5 = 15, and does not
    // rely on the old size_2d.
    area_update_current_size();
    EXPECT_EQ(g_spec.size_2d, 15);
    EXPECT_EQ(g_work.current_size, 15);
}

// Sizes that would reach past the end of the work array never become the
// current size.
TEST_F(WorkAreaTest, CurrentSizeNeverPassesTheEnd)
{
    g_spec.dim = 3;
    g_spec.si1_3d = g_spec.si2_3d = g_spec.si3_3d = 4096;   // 2^36 words
    area_update_current_size();
    // 2^36 would wrap to 0 in 32 bits, so the product has to be formed in a wider type before it
    // is limited to the capacity of the 3D area.
    EXPECT_EQ(g_work.current_size, kMax);
    g_spec.dim = 1;
    g_spec.si1_1d = -5;
    area_update_current_size();
    // A negative length gives an empty current size, not a negative one.
    EXPECT_EQ(g_work.current_size, 0);
}

// Growing a set prints one line for each area beyond its own that it newly reaches, in layout
// order. A 1D set of k1 + k2 + kMax / 2 + 1 words touches 2D, 3D and DATA, so it prints three
// lines and marks DATA as lost. If DATA was lost already, its line is left out.
TEST_F(WorkAreaTest, NewSizeReportsEveryAreaItReaches)
{
    const std::string o2 = " This overflows the 2D area\n";
    const std::string o3 = " This overflows the 3D area\n";
    const std::string od = " This overflows the \"DATA\" area\n";
    struct Case {
        const char* what;
        int dim;
        int64_t new_size;
        int data_lost_before;
        std::string printed;
        int data_lost_after;
    };
    const Case cases[] = {
        {"1D within its area", 1, k1, 0, "", 0},
        {"1D one word into 2D", 1, k1 + 1, 0, o2, 0},
        {"1D into 3D", 1, k1 + k2 + 1, 0, o2 + o3, 0},
        {"1D into DATA", 1, k1 + k2 + kMax / 2 + 1, 0, o2 + o3 + od, 1},
        {"1D into a lost DATA", 1, k1 + k2 + kMax / 2 + 1, 1, o2 + o3, 1},
        {"2D within", 2, k2, 0, "", 0},
        {"2D into 3D", 2, k2 + 1, 0, o3, 0},
        {"2D into DATA", 2, k2 + kMax / 2 + 1, 0, o3 + od, 1},
        {"3D below DATA", 3, kMax / 2, 0, "", 0},
        {"3D into DATA", 3, kMax / 2 + 1, 0, od, 1},
        {"3D into a lost DATA", 3, kMax, 1, "", 1},
    };
    for (const Case& c : cases) {
        spec_set_defaults();
        g_spec.dim = c.dim;
        // Present sizes of one word make each size in the table a growth; a size no larger than
        // the present one would print nothing.
        g_spec.si1_1d = 1;
        g_spec.si1_2d = g_spec.si2_2d = 1;
        g_spec.si1_3d = g_spec.si2_3d = g_spec.si3_3d = 1;
        g_data_area.lost = c.data_lost_before;
        // Neither valid answer, so the check for 0 proves that the call wrote the result.
        int32_t refused = -1;
        testing::internal::CaptureStdout();
        area_check_new_size(c.new_size, refused);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.what;
        EXPECT_EQ(refused, 0) << c.what;
        EXPECT_EQ(g_data_area.lost, c.data_lost_after) << c.what;
    }
}

TEST_F(WorkAreaTest, ShrinkingOrKeepingTheSizeIsSilent)
{
    g_spec.dim = 1;
    // The present 1D set already reaches 100 words into DATA. Asking for the same size, or for k1
    // + 5, which still covers part of the 2D area, reaches nothing new, so there is no message and
    // DATA is not marked lost.
    g_spec.si1_1d = (int32_t)(k1 + k2 + kMax / 2 + 100);
    g_data_area.lost = 0;
    int32_t refused = -1;
    testing::internal::CaptureStdout();
    area_check_new_size(g_spec.si1_1d, refused);
    area_check_new_size(k1 + 5, refused);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(g_data_area.lost, 0);
}

TEST_F(WorkAreaTest, NewSizeBeyondTheWorkArrayIsRefused)
{
    struct { int dim; int64_t size; } cases[] = {
        {1, k1 + k2 + kMax + 1}, {2, k2 + kMax + 1}, {3, kMax + 1}, {3, int64_t(1) << 40},
    };
    for (const auto& c : cases) {
        spec_set_defaults();
        g_spec.dim = c.dim;
        g_data_area.lost = 0;
        int32_t refused = 0;
        testing::internal::CaptureStdout();
        area_check_new_size(c.size, refused);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(refused, 1) << c.dim;
        EXPECT_NE(out.find("Size too big for operation"), std::string::npos) << out;
        EXPECT_EQ(g_data_area.lost, 0) << "a refused size loses nothing";
    }
    // The last word of each area's reach is still allowed.
    for (int dim : {1, 2, 3}) {
        spec_set_defaults();
        g_spec.dim = dim;
        // Starts as refused, so the call has to clear it.
        int32_t refused = 1;
        testing::internal::CaptureStdout();
        area_check_new_size(area_capacity(dim), refused);
        // Ends the capture; the text is dropped, since the overflow lines have their own test.
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(refused, 0) << dim;
    }
}

// Scratch at 7/8 of the 3D area: every set that reaches it is reported and
// cut to what lies wholly below it.
TEST_F(WorkAreaTest, ScratchCutsEveryDataSetThatReachesIt)
{
    // The number of words of the 3D area that stay below the scratch. Seen from their own starts,
    // a 2D set may reach avail + k2, a 1D set avail + k2 + k1 and a DATA set avail - kMax / 2.
    const int32_t avail = (int32_t)(kMax / 8 * 7);
    g_spec.si1_3d = 1024;
    g_spec.si2_3d = 64;
    g_spec.si3_3d = 64;            // all of the 3D area
    g_spec.size_3d = 1024 * 64 * 64;
    g_spec.si2_2d = 1000;
    // Three more rows of 1000 than fit whole, so the 2D set is over its bound whatever the
    // remainder of the division is.
    g_spec.si1_2d = (int32_t)((avail + k2) / 1000 + 3);
    g_spec.size_2d = g_spec.si1_2d * 1000;
    g_spec.si1_1d = (int32_t)(avail + k2 + k1 + 1);
    g_data_area = DataAreaParams{};
    g_data_area.lost = 0;
    g_data_area.dim = 2;
    g_data_area.si1 = 2048;
    g_data_area.si2 = 1024;        // all of the DATA area
    g_data_area.size = 2048 * 1024;

    int32_t refused = -1;
    testing::internal::CaptureStdout();
    area_check_scratch(avail, refused, 1);
    // The order of the lines is part of the check: 3D first, then 2D, 1D and DATA.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " This overflows the 3D area\n This overflows the 2D area\n"
              " This overflows the 1D area\n This overflows the \"DATA\" area\n");
    EXPECT_EQ(refused, 0);
    // Only the first dimension shrinks, to the number of whole planes of 64 * 64 that fit. With
    // kMax at 1024 * 64 * 64, avail is 3670016 and the 1024 planes become 896.
    EXPECT_EQ(g_spec.si1_3d, avail / (64 * 64));
    EXPECT_EQ(g_spec.si2_3d, 64);
    EXPECT_EQ(g_spec.si1_2d, (avail + k2) / 1000);   // whole rows only
    EXPECT_EQ(g_spec.si2_2d, 1000);
    EXPECT_EQ(g_spec.si1_1d, avail + k2 + k1);
    // The DATA area starts at half of the 3D area, so only this many of its words lie below the
    // scratch. Size and first dimension must be cut together, and the area still counts as not
    // lost.
    const int64_t d = avail - kMax / 2;
    EXPECT_EQ(g_data_area.si1, d / 1024);
    EXPECT_EQ(g_data_area.size, d / 1024 * 1024);
    EXPECT_EQ(g_data_area.lost, 0);
}

TEST_F(WorkAreaTest, ScratchLeavesSetsBelowItAndTheDataWhenAsked)
{
    // The scratch starts exactly where DATA starts, so all 100 words of the DATA set lie in it.
    // Only the last argument, 0, keeps them from being reported and cut.
    const int32_t avail = (int32_t)(kMax / 2);
    g_data_area.lost = 0;
    g_data_area.dim = 1;
    g_data_area.size = g_data_area.si1 = 100;
    int32_t refused = -1;
    testing::internal::CaptureStdout();
    area_check_scratch(avail, refused, 0);   // PUT DATA: the DATA area is left out
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(g_data_area.size, 100);
    EXPECT_EQ(g_spec.si1_3d, 8);

    // A 1D DATA set is cut to the words below the scratch.
    testing::internal::CaptureStdout();
    // Moves the scratch 40 words into DATA, which leaves 40 of the 100 words.
    area_check_scratch(avail + 40, refused, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " This overflows the \"DATA\" area\n");
    EXPECT_EQ(g_data_area.size, 40);
    EXPECT_EQ(g_data_area.si1, 40);
}

// A DATA area already marked lost is never reported, whatever it held.
TEST_F(WorkAreaTest, ScratchIgnoresALostDataArea)
{
    g_data_area.lost = 1;
    g_data_area.dim = 1;
    // Fills DATA to its end, past the 3/8 of kMax that lie below the scratch, so the lost flag is
    // what keeps the call silent.
    g_data_area.size = g_data_area.si1 = (int32_t)(kMax / 2);
    int32_t refused = -1;
    testing::internal::CaptureStdout();
    area_check_scratch((int32_t)(kMax / 8 * 7), refused, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(g_data_area.size, kMax / 2);
}

// A 3D set in the DATA area keeps whole planes below the scratch.
TEST_F(WorkAreaTest, ScratchCutsACubeInTheDataAreaToWholePlanes)
{
    g_data_area.lost = 0;
    g_data_area.dim = 3;
    g_data_area.si1 = 100;
    g_data_area.si2 = 10;
    g_data_area.si3 = 7;
    g_data_area.size = 7000;
    // The scratch leaves 1000 words of DATA. A plane holds 10 * 7 = 70 words, 14 planes take 980,
    // and the 20 words over are given up so that the set stays a complete cube.
    const int32_t avail = (int32_t)(kMax / 2 + 1000);   // room for 14 planes of 70
    int32_t refused = -1;
    testing::internal::CaptureStdout();
    area_check_scratch(avail, refused, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " This overflows the \"DATA\" area\n");
    EXPECT_EQ(g_data_area.si1, 14);
    EXPECT_EQ(g_data_area.size, 14 * 70);
    EXPECT_EQ(g_data_area.si2, 10);
    EXPECT_EQ(g_data_area.lost, 0) << "cutting is not losing";
}

// At the terminal the user is asked (the answer comes from the command
// line here); any answer but yes leaves every size and the DATA area as
// they were.
TEST_F(WorkAreaTest, RefusedOverflowChangesNothing)
{
    struct Case {
        const char* answer;
        int32_t refused;
    } cases[] = {{"n", 1}, {"c", 1}, {"y", 0}};
    for (const Case& c : cases) {
        spec_set_defaults();
        // Starts from a clean input state each time, so that nothing of the previous answer is
        // left to be read.
        g_input = InputState{};
        g_input.level = LEVEL_TERMINAL;
        g_input.line = c.answer;
        g_spec.si1_3d = 1024;
        g_spec.si2_3d = g_spec.si3_3d = 64;
        g_spec.size_3d = (int32_t)kMax;
        g_data_area.lost = 0;
        g_data_area.dim = 1;
        g_data_area.size = g_data_area.si1 = (int32_t)(kMax / 2);
        int32_t refused = -1;
        testing::internal::CaptureStdout();
        area_check_scratch((int32_t)(kMax / 8 * 7), refused, 1);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(refused, c.refused) << c.answer;
        EXPECT_EQ(g_spec.si1_3d, c.refused ? 1024 : kMax / 8 * 7 / 4096) << c.answer;
        // On yes the DATA set keeps 7/8 - 1/2 = 3/8 of kMax; otherwise it keeps its full half.
        EXPECT_EQ(g_data_area.size, c.refused ? kMax / 2 : kMax / 8 * 3) << c.answer;
        EXPECT_EQ(g_data_area.lost, 0) << c.answer;

        // The same answers to a new size that reaches the DATA area.
        spec_set_defaults();
        g_input = InputState{};
        g_input.level = LEVEL_TERMINAL;
        // The second check asks its own question, so the answer has to be supplied again.
        g_input.line = c.answer;
        g_spec.dim = 3;
        g_data_area.lost = 0;
        testing::internal::CaptureStdout();
        // One word into DATA is enough to raise the question. On yes DATA is marked lost, on any
        // refusal it stays valid.
        area_check_new_size(kMax / 2 + 1, refused);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(refused, c.refused) << c.answer;
        EXPECT_EQ(g_data_area.lost, c.refused ? 0 : 1) << c.answer;
    }
    // TearDown sets only the level, so the rest of the input state, including the answer line, is
    // cleared here.
    g_input = InputState{};
    g_input.level = LEVEL_TERMINAL + 1;
}

// Each line of the scratch check appears one word past its bound, not at it.
TEST_F(WorkAreaTest, ScratchBoundsAreExact)
{
    const int32_t avail = (int32_t)(kMax / 8 * 7);
    const int64_t d = avail - kMax / 2;
    struct Case {
        const char* what;
        int64_t size_3d, size_2d, si1_1d, data_size;
        std::string printed;
    } cases[] = {
        {"all at their bounds", avail, avail + k2, avail + k2 + k1, d, ""},
        {"3D one over", avail + 1, 0, 0, 0, " This overflows the 3D area\n"},
        {"2D one over", 0, avail + k2 + 1, 0, 0, " This overflows the 2D area\n"},
        {"1D one over", 0, 0, avail + k2 + k1 + 1, 0, " This overflows the 1D area\n"},
        {"DATA one over", 0, 0, 0, d + 1, " This overflows the \"DATA\" area\n"},
    };
    for (const Case& c : cases) {
        spec_set_defaults();
        g_spec.size_3d = (int32_t)c.size_3d;
        // With the other dimensions at 1 a plane or row is one word, so the first dimension equals
        // the size.
        g_spec.si2_3d = g_spec.si3_3d = 1;
        g_spec.si1_3d = (int32_t)c.size_3d;
        g_spec.size_2d = (int32_t)c.size_2d;
        g_spec.si2_2d = 1;
        g_spec.si1_2d = (int32_t)c.size_2d;
        g_spec.si1_1d = (int32_t)c.si1_1d;
        g_data_area = DataAreaParams{};
        g_data_area.lost = 0;
        g_data_area.size = g_data_area.si1 = (int32_t)c.data_size;
        int32_t refused = -1;
        testing::internal::CaptureStdout();
        area_check_scratch(avail, refused, 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.what;
        EXPECT_EQ(refused, 0) << c.what;
    }
}

} // namespace

namespace {

// The weights are set back to 1 after every hand-out of the buffer, also
// when a reset before found nothing to do; a pointer kept from before a
// reset still sees the ones.
TEST_F(WorkAreaTest, WindowResetAfterEveryHandOut)
{
    const int n = kBuildProfile.mem_pro_1d;
    // Exact comparison is right here, since 1 has an exact float form and the reset is expected to
    // store just that.
    auto all_ones = [n](const float* w) {
        for (int i = 0; i < n; ++i)
            if (w[i] != 1.0f) return false;
        return true;
    };
    float* w = window_buffer();
    w[0] = 0.5f;
    w[n - 1] = -2.0f;
    window_reset_to_ones();
    EXPECT_TRUE(all_ones(w));
    // No buffer was handed out since the last reset, so this one has nothing to restore; the loop
    // below checks that a later hand-out is still noticed.
    window_reset_to_ones();
    EXPECT_TRUE(all_ones(w));
    for (int k : {1, n / 2, n - 1}) {
        SCOPED_TRACE(k);
        // Each pass writes through a new hand-out, at the second word, the middle and the last
        // one, but checks through the old pointer w. That works only if the buffer stays at the
        // same address.
        window_buffer()[k] = 0.0f;
        window_reset_to_ones();
        window_reset_to_ones();
        EXPECT_TRUE(all_ones(w));
    }
}

} // namespace
