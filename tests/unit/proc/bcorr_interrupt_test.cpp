// BCORR 3 and Control-C: the driver polls between lines and the repeated
// steps poll within a line, and whatever the moment, the command ends as
// aborted with the whole data set as it was.
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "data/spectral.hpp"
#include "data/work_area.hpp"
#include "interp/dispatch.hpp"
#include "lang/input.hpp"
#include "lang/interrupt.hpp"
#include "lang/status.hpp"
#include "proc/bcorr_auto.hpp"

namespace {

class BcorrInterrupt : public ::testing::Test {
protected:
    void SetUp() override
    {
        area_init();
        spec_set_defaults();
        g_baseline = BaselineParams{};
        g_input.level = LEVEL_TERMINAL;
        g_input.debug = 0;
    }
    void TearDown() override
    {
        g_interrupt = 0;
        g_input.debug = 0;
        spec_set_defaults();
    }
    static int run(const std::string& line)
    {
        testing::internal::CaptureStdout();
        const int st = execute_command(line);
        out = testing::internal::GetCapturedStdout();
        return st;
    }
    static inline std::string out;
};

// The words of the current data set.
float* words_now(int64_t& n)
{
    const SpectralParams& s = g_spec;
    if (s.dim == 1) {
        n = s.si1_1d;
        return area_1d();
    }
    if (s.dim == 2) {
        n = int64_t(s.si1_2d) * s.si2_2d;
        return area_2d();
    }
    n = int64_t(s.si1_3d) * s.si2_3d * s.si3_3d;
    return area_3d();
}

// Lines of noise on a slope with a peak in the middle, different in every
// line, so that a corrected line never equals the line it was.
void fill_lines(float* d, int64_t n, int32_t line)
{
    for (int64_t i = 0; i < n; ++i) {
        const int64_t at = i % line, which = i / line;
        const float peak = 100.0f / (1.0f + float((at - line / 2) * (at - line / 2)) / 4.0f);
        d[i] = 5.0f + 0.1f * float(at) + peak + float((i * 7919) % 13) * 0.05f + float(which);
    }
}

// Control-C as a user presses it: a real SIGINT to the thread that runs
// the command, once `ready` holds. A command still running long after it
// ends the test program, which fails the test at once instead of after
// the half hour the correction may take.
class ControlC {
public:
    explicit ControlC(std::function<bool()> ready) : target_(pthread_self())
    {
        sigaction(SIGINT, nullptr, &before_);
        sys_arm_interrupt();
        worker_ = std::thread([this, ready] {
            while (!done_ && !ready()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (done_) return;
            pthread_kill(target_, SIGINT);
            sent_ = true;
            for (int i = 0; i < 2000 && !done_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!done_) {
                std::fputs("BCORR 3 still runs 20 s after Control-C\n", stderr);
                std::abort();
            }
        });
    }
    ~ControlC()
    {
        done_ = true;
        worker_.join();
        g_interrupt = 0;
        sigaction(SIGINT, &before_, nullptr);
    }
    bool sent() const { return sent_; }

private:
    pthread_t target_;
    struct sigaction before_ {};
    std::atomic<bool> done_{false}, sent_{false};
    std::thread worker_;
};

std::function<bool()> after_ms(int ms)
{
    const auto at = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    return [at] { return std::chrono::steady_clock::now() >= at; };
}

TEST_F(BcorrInterrupt, TwoDimensionsStopBeforeTheFirstLine)
{
    ASSERT_EQ(run("DIM 2 CHSIZE 3 64"), ST_OK);
    std::fill(area_2d(), area_2d() + 3 * 64, 5.0f);
    g_interrupt = 1;
    EXPECT_EQ(run("BCORR 3 F2"), ST_ERROR);
    EXPECT_NE(out.find("***Aborted by user."), std::string::npos) << out;
    EXPECT_EQ(g_interrupt, 0);
    EXPECT_TRUE(std::all_of(area_2d(), area_2d() + 3 * 64, [](float v) { return v == 5.0f; }));
}

TEST_F(BcorrInterrupt, ThreeDimensionsStopBeforeTheFirstLine)
{
    ASSERT_EQ(run("DIM 3 CHSIZE 2 2 64"), ST_OK);
    float* d = area_3d();
    std::fill(d, d + 2 * 2 * 64, 5.0f);
    // A moving average wider than the line: the estimate is the mean, so
    // a line that were corrected would become 0.
    g_baseline.smooth1 = 0;
    g_baseline.segm1 = 0;
    g_baseline.approx = 0;
    g_baseline.winma2 = 100;
    g_baseline.iterma2 = 1;
    g_baseline.blciter = 1;
    g_interrupt = 1;
    EXPECT_EQ(run("BCORR 3 F3"), ST_ERROR);
    EXPECT_NE(out.find("***Aborted by user."), std::string::npos) << out;
    EXPECT_TRUE(std::all_of(d, d + 256, [](float v) { return v == 5.0f; }));
}

// Settings under which one line takes about half an hour: Control-C ends
// the line, and the command, with the data as they were.
TEST_F(BcorrInterrupt, EndsALineThatRunsOn)
{
    struct Case {
        const char* what;
        const char* data;       // sets the data set's shape
        const char* settings;
        const char* command;
        int32_t line;           // points of a line in memory order
    };
    const Case cases[] = {
        {"1D, averaging passes", "DIM 1 CHSIZE 64", "APPROX 10 ITERMA2 2147483647", "BCORR 3", 64},
        {"1D, averaging passes, signal to zero", "DIM 1 CHSIZE 64", "APPROX 0 ITERMA2 2147483647", "BCORR 3", 64},
        {"1D, elastic passes", "DIM 1 CHSIZE 64", "APPROX 110 ITERMA2 2147483647", "BCORR 3", 64},
        {"1D, elastic passes, signal to zero", "DIM 1 CHSIZE 64", "APPROX 100 ITERMA2 2147483647", "BCORR 3", 64},
        {"1D, staged: estimate", "DIM 1 CHSIZE 64", "APPROX 10 ITERMA2 2147483647 DEBUG 1", "BCORR 3 3", 64},
        {"1D, staged: correction", "DIM 1 CHSIZE 64", "APPROX 110 ITERMA2 2147483647 DEBUG 1", "BCORR 3 4", 64},
        {"2D, along F2", "DIM 2 CHSIZE 3 64", "APPROX 10 ITERMA2 2147483647", "BCORR 3 F2", 64},
        {"2D, along F1", "DIM 2 CHSIZE 64 3", "APPROX 110 ITERMA2 2147483647", "BCORR 3 F1", 3},
        {"3D, along F3", "DIM 3 CHSIZE 2 2 64", "APPROX 10 ITERMA2 2147483647", "BCORR 3 F3", 64},
        {"3D, along F2", "DIM 3 CHSIZE 2 64 2", "APPROX 10 ITERMA2 2147483647", "BCORR 3 F2", 2},
        {"3D, along F1", "DIM 3 CHSIZE 64 2 2", "APPROX 110 ITERMA2 2147483647", "BCORR 3 F1", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_baseline = BaselineParams{};
        g_input.debug = 0;
        ASSERT_EQ(run(c.data), ST_OK);
        ASSERT_EQ(run(c.settings), ST_OK);
        int64_t n = 0;
        float* d = words_now(n);
        fill_lines(d, n, c.line);
        const std::vector<float> before(d, d + n);
        int st;
        {
            ControlC ctrl_c(after_ms(200));
            st = run(c.command);
            EXPECT_TRUE(ctrl_c.sent());
        }
        EXPECT_EQ(st, ST_ERROR);
        EXPECT_NE(out.find("***Aborted by user."), std::string::npos) << out;
        EXPECT_TRUE(std::equal(d, d + n, before.begin())) << "the data changed";
    }
}

// Control-C once the first lines are done: they go back as they were.
TEST_F(BcorrInterrupt, LinesDoneGoBack)
{
    struct Case {
        const char* what;
        const char* data;
        const char* command;
        int64_t first_word;   // a word of the first line corrected
    };
    const Case cases[] = {
        {"2D, along F2", "DIM 2 CHSIZE 400 64", "BCORR 3 F2", 32},
        {"2D, along F1", "DIM 2 CHSIZE 64 400", "BCORR 3 F1", 32 * 400},
        {"3D, along F3", "DIM 3 CHSIZE 20 20 64", "BCORR 3 F3", 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Some milliseconds a line: the command runs for seconds.
        g_baseline = BaselineParams{};
        g_baseline.approx = 10;
        g_baseline.iterma2 = 20000;
        ASSERT_EQ(run(c.data), ST_OK);
        int64_t n = 0;
        float* d = words_now(n);
        fill_lines(d, n, 7);
        const std::vector<float> before(d, d + n);
        // The first line is back in the data set once its word changed
        // (read from here while the command runs).
        const volatile float* watched = d + c.first_word;
        const float was = before[c.first_word];
        int st;
        {
            ControlC ctrl_c([watched, was] { return *watched != was; });
            st = run(c.command);
            EXPECT_TRUE(ctrl_c.sent());
        }
        EXPECT_EQ(st, ST_ERROR);
        EXPECT_NE(out.find("***Aborted by user."), std::string::npos) << out;
        EXPECT_TRUE(std::equal(d, d + n, before.begin())) << "lines stayed corrected";
    }
}

} // namespace
