// The refresh of the displays on a real X server (bench/refresh/run.sh
// starts an Xvfb for it): a 2048 x 2048 2D image and a 131072-point 1D
// curve, each next to a plain copy of the same words in the same run, so
// the ratio says how many copies one redraw after a command line costs.
// Each refresh waits for the server to finish (XSync), so the drawing on
// the server side is counted too. Arg 1: the maximum is scanned again (as
// after a command that changed the data); arg 0: the known maximum is used.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "data/spectral.hpp"
#include "data/work_area.hpp"
#include "gui/display_params.hpp"
#include "gui/gui.hpp"
// The bench needs the program's own connection to wait for the server.
#include "gui/x_session.hpp"

namespace {

constexpr int kPoints1d = 131072;
constexpr int kSide = 2048;

// Noise and Lorentzian lines of both signs.
void fill(float* d, int64_t n, int seed)
{
    std::mt19937 gen((unsigned)seed);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    for (int64_t i = 0; i < n; ++i) d[i] = noise(gen);
    std::uniform_int_distribution<int64_t> where(0, n - 1);
    for (int k = 0; k < 200; ++k) {
        const int64_t c = where(gen);
        const float a = (k % 4 == 0 ? -500.0f : 1000.0f);
        for (int64_t i = std::max<int64_t>(c - 40, 0); i < std::min<int64_t>(c + 40, n); ++i) {
            const float x = (float)(i - c) / 3.0f;
            d[i] += a / (1.0f + x * x);
        }
    }
}

// The work array with the data of both displays, once.
void set_up_data()
{
    static bool done = false;
    if (done) return;
    done = true;
    area_init();
    fill(area_1d(), kPoints1d, 3);
    fill(area_2d(), (int64_t)kSide * kSide, 5);
}

// Opens the X session and both display windows once.
bool set_up()
{
    static int state = 0;   // 0 not tried, 1 ready, 2 failed
    if (state) return state == 1;
    state = 2;
    set_up_data();
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "DISPLAY is not set: run bench/refresh/run.sh\n");
        return false;
    }
    if (!gui_open_session()) return false;
    g_gui.config_graph = 1;
    g_windows.window_ids[1] = disp_open_1d_window(16.8f, 8.4f, "1D Display");
    g_windows.window_ids[2] = disp_open_2d_window(15.0f, 15.0f, "2D Display", 1);
    if (!g_windows.window_ids[1] || !g_windows.window_ids[2]) return false;
    g_display.disp1d = 1;
    g_display.disp2d = 1;
    state = 1;
    return true;
}

void refresh_and_wait()
{
    disp_refresh_all();
    XSync(g_session.display, False);
}

void BM_refresh_1d(benchmark::State& st)
{
    if (!set_up()) {
        st.SkipWithError("no display");
        return;
    }
    g_spec.dim = 1;
    g_spec.si1_1d = kPoints1d;
    g_spec.itype_1d = 0;
    g_spec.absmax = 0.0f;
    refresh_and_wait();
    for (auto _ : st) {
        if (st.range(0)) g_spec.absmax = 0.0f;
        refresh_and_wait();
    }
}
BENCHMARK(BM_refresh_1d)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_copy_1d(benchmark::State& st)
{
    std::vector<float> to(kPoints1d);
    set_up_data();
    const float* from = area_1d();
    for (auto _ : st) {
        std::copy(from, from + kPoints1d, to.data());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_copy_1d)->Unit(benchmark::kMicrosecond);

void BM_refresh_2d(benchmark::State& st)
{
    if (!set_up()) {
        st.SkipWithError("no display");
        return;
    }
    g_spec.dim = 2;
    g_spec.si1_2d = kSide;
    g_spec.si2_2d = kSide;
    g_spec.itype_2d = 0;
    g_spec.absmax = 0.0f;
    refresh_and_wait();
    for (auto _ : st) {
        if (st.range(0)) g_spec.absmax = 0.0f;
        refresh_and_wait();
    }
}
BENCHMARK(BM_refresh_2d)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One round trip to the server alone: the fixed part of every refresh.
void BM_x_round_trip(benchmark::State& st)
{
    if (!set_up()) {
        st.SkipWithError("no display");
        return;
    }
    for (auto _ : st) XSync(g_session.display, False);
}
BENCHMARK(BM_x_round_trip)->Unit(benchmark::kMicrosecond);

void BM_copy_2d(benchmark::State& st)
{
    std::vector<float> to((size_t)kSide * kSide);
    set_up_data();
    const float* from = area_2d();
    for (auto _ : st) {
        std::copy(from, from + (size_t)kSide * kSide, to.data());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_copy_2d)->Unit(benchmark::kMicrosecond);

} // namespace
