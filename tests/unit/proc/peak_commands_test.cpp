// POINT->PK on points placed on the stack (the mouse is not needed), and
// the list-directed record reader of the peak file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "data/spectral.hpp"
#include "data/work_area.hpp"
#include "files/list_read.hpp"
#include "files/text_format.hpp"
#include "gui/point_stack.hpp"
#include "interp/dispatch.hpp"
#include "lang/input.hpp"
#include "lang/status.hpp"
#include "proc/peaks.hpp"

namespace {

// Fixture for POINT->PK. The point stack, the peak tables and the data area are globals, so they
// are reset before each test and most of them again after it.
class PointToPeak : public ::testing::Test {
protected:
    void SetUp() override
    {
        area_init();
        spec_set_defaults();
        peak_set_defaults();
        g_points = PointStack{};
        g_input.level = LEVEL_TERMINAL;
    }
    void TearDown() override
    {
        spec_set_defaults();
        peak_set_defaults();
        g_points = PointStack{};
    }
    // Runs one command with stdout captured and returns its status. The text replaces what out
    // held, so check a message before the next run.
    static int run(const std::string& line)
    {
        testing::internal::CaptureStdout();
        int st = execute_command(line);
        out = testing::internal::GetCapturedStdout();
        return st;
    }
    static void push(int32_t x, int32_t y)
    {
        PointStack& p = g_points;
        // The shift runs from the top down so that no point is overwritten before it is copied,
        // which frees index 0 for the newest. It writes at index npoint, so the arrays need a free
        // slot.
        for (int i = p.npoint; i > 0; --i) {
            p.pointx[i] = p.pointx[i - 1];
            p.pointy[i] = p.pointy[i - 1];
        }
        p.pointx[0] = x;
        p.pointy[0] = y;
        ++p.npoint;
    }
    static inline std::string out;
};

TEST_F(PointToPeak, EmptyStackIsRefused)
{
    EXPECT_EQ(run("POINT->PK"), ST_ERROR);
    EXPECT_NE(out.find("Command not available."), std::string::npos);
    EXPECT_EQ(g_pk1d.npk1d, 0);
}

TEST_F(PointToPeak, OneDimensionAppendsInStackOrder)
{
    ASSERT_EQ(run("DIM 1"), ST_OK);
    ASSERT_EQ(run("CHSIZE 16"), ST_OK);
    area_1d()[4] = 7;    // point 5
    area_1d()[10] = -2;  // point 11
    // Only the count is raised, standing for a peak already in the table: the new ones must land
    // at indices 1 and 2.
    g_pk1d.npk1d = 1;
    push(11, 1);
    push(5, 1);          // most recent first
    ASSERT_EQ(run("POINT->PK"), ST_OK);
    // The message counts the peaks added by this command, not the 3 now in the table.
    EXPECT_NE(out.find("Number of added peak :         2"), std::string::npos);
    ASSERT_EQ(g_pk1d.npk1d, 3);
    EXPECT_EQ(g_pk1d.pk1d_f[1], 5.0f);
    EXPECT_EQ(g_pk1d.pk1d_a[1], 7.0f);
    EXPECT_EQ(g_pk1d.pk1d_f[2], 11.0f);
    EXPECT_EQ(g_pk1d.pk1d_a[2], -2.0f);
    EXPECT_EQ(g_pk1d.pk1d_w[2], 3.0f);
    EXPECT_EQ(g_pk1d.pk1d_p[2], 0.0f);
    EXPECT_EQ(g_pk1d.pk1d_t[2], 0.0f);
}

TEST_F(PointToPeak, TwoDimensionsReadTheClickedPoint)
{
    ASSERT_EQ(run("DIM 2"), ST_OK);
    ASSERT_EQ(run("CHSIZE 8 8"), ST_OK);
    // Rows of 8 columns follow one another, so this is index 2 * 8 + 5 = 21.
    area_2d()[(3 - 1) * 8 + 6 - 1] = 4;   // row 3, column 6
    push(6, 3);
    ASSERT_EQ(run("POINT->PK"), ST_OK);
    ASSERT_EQ(g_pk2d.npk2d, 1);
    EXPECT_EQ(g_pk2d.pk2d_f2f[0], 6.0f);
    EXPECT_EQ(g_pk2d.pk2d_f1f[0], 3.0f);
    EXPECT_EQ(g_pk2d.pk2d_a[0], 4.0f);
    EXPECT_EQ(g_pk2d.pk2d_f1w[0], 3.0f);
}

TEST_F(PointToPeak, ThreeDimensionsPlaceByThePlaneAxis)
{
    // For a click at x 6, y 3 on plane 5, the plane number goes to the plane axis, y to the lower
    // of the two other axes and x to the higher: axis 2 gives F1 3, F2 5, F3 6.
    struct Case {
        int axis;
        float f1, f2, f3;
    } cases[] = {{1, 5, 3, 6}, {2, 3, 5, 6}, {3, 3, 6, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        ASSERT_EQ(run("DIM 3"), ST_OK);
        g_spec.si1_2d = g_spec.si2_2d = 8;
        area_2d()[(3 - 1) * 8 + 6 - 1] = 9;
        g_spec.plane_axis = c.axis;
        g_spec.plane_number = 5;
        // SetUp runs once for the whole test, so each case has to empty the table and the stack
        // itself.
        g_pk3d.npk3d = 0;
        g_points = PointStack{};
        push(6, 3);
        ASSERT_EQ(run("POINT->PK"), ST_OK);
        ASSERT_EQ(g_pk3d.npk3d, 1);
        EXPECT_EQ(g_pk3d.pk3d_f1f[0], c.f1);
        EXPECT_EQ(g_pk3d.pk3d_f2f[0], c.f2);
        EXPECT_EQ(g_pk3d.pk3d_f3f[0], c.f3);
        EXPECT_EQ(g_pk3d.pk3d_a[0], 9.0f);
    }
}

TEST_F(PointToPeak, StopsAtTheTableCapacity)
{
    ASSERT_EQ(run("DIM 1"), ST_OK);
    ASSERT_EQ(run("CHSIZE 16"), ST_OK);
    const int32_t cap = peak_max();
    // Leaves room for two of the five points: the command must keep those two and still report an
    // error.
    g_pk1d.npk1d = cap - 2;
    for (int k = 0; k < 5; ++k) push(2 + k, 1);
    EXPECT_EQ(run("POINT->PK"), ST_ERROR);
    EXPECT_NE(out.find("Number of added peak :         2"), std::string::npos);
    EXPECT_NE(out.find("Size too big for operation"), std::string::npos);
    EXPECT_EQ(g_pk1d.npk1d, cap);
    EXPECT_EQ(g_pk1d.pk1d_f.size(), (size_t)cap);
}

// ---------------------------------------------------------------------------

std::FILE* text_file(const char* text)
{
    std::FILE* fp = std::tmpfile();
    std::fputs(text, fp);
    // C requires repositioning between writing and reading the same stream.
    std::rewind(fp);
    return fp;
}

TEST(ListReader, RecordsSpanLinesAndSkipTheirRest)
{
    std::FILE* fp = text_file(" 3 trailing words\n 1.5 2\n\n  -3e1, 4 5 extra\n6 7 8 9 10\n 11\n");
    ListReader in(fp);
    int64_t n = 0;
    ASSERT_EQ(in.read_int(n), ST_OK);
    EXPECT_EQ(n, 3);
    double v[5] = {};
    // The blank line is passed over and the comma separates like a space, giving 1.5, 2, -30, 4,
    // 5.
    ASSERT_EQ(in.read(v, 5), ST_OK);   // over three lines, "extra" skipped
    EXPECT_EQ(v[0], 1.5);
    EXPECT_EQ(v[2], -30.0);
    EXPECT_EQ(v[4], 5.0);
    ASSERT_EQ(in.read(v, 2), ST_OK);   // the rest of "6 7 8 9 10" is skipped
    EXPECT_EQ(v[1], 7.0);
    ASSERT_EQ(in.read(v, 1), ST_OK);
    EXPECT_EQ(v[0], 11.0);
    EXPECT_EQ(in.read(v, 1), TEXT_EOF);
    std::fclose(fp);
}

TEST(ListReader, BadItemsAndEarlyEnds)
{
    struct Case {
        const char* text;
        bool integer;
        int status;
    } cases[] = {
        {"abc\n", true, 2},  {"3.5\n", true, 2}, {"", true, TEXT_EOF}, {"1 2\n", false, TEXT_EOF},
        {"1 x 3\n", false, 2}, {"-4\n", true, ST_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::FILE* fp = text_file(c.text);
        ListReader in(fp);
        // The real-number cases ask for three values, so "1 2" ends one short and gives TEXT_EOF.
        if (c.integer) {
            int64_t n = 0;
            EXPECT_EQ(in.read_int(n), c.status);
        } else {
            double v[3];
            EXPECT_EQ(in.read(v, 3), c.status);
        }
        std::fclose(fp);
    }
}

} // namespace
