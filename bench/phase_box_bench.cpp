// Speed of one Phase Box step without the screen: the saved copy put back,
// phased with the pivot's ph0' and handed to the 1D curve builder. Every
// click of a step button pays this plus one pixmap copy to the window.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "data/spectral.hpp"
#include "data/work_area.hpp"
#include "gui/display_draw.hpp"
#include "gui/phase_box.hpp"
#include "lang/profile.hpp"

namespace {

// args: words of the 1D spectrum (at most $MEM_PRO_1D of the build).
void BM_phase_box_step(benchmark::State& st)
{
    area_init();
    const auto n = int32_t(std::min<int64_t>(st.range(0), kBuildProfile.mem_pro_1d));
    g_spec.si1_1d = n;
    g_spec.itype_1d = 1;
    float* data = area_1d();
    for (int32_t i = 0; i < n; ++i) data[i] = std::sin(0.01f * float(i));
    box_phase_apply(data, 0.5f, 0, 0.0f, 0.0f, 0);
    static float xs[CURVE_POINTS_MAX], ys[CURVE_POINTS_MAX];
    float ph0 = 0.0f;
    for (auto _ : st) {
        ph0 += 1.0f;
        box_phase_apply(data, 0.3f, 0, ph0, 40.0f, 2);
        float absmax = 0.0f;
        benchmark::DoNotOptimize(disp_make_curve(n, data, absmax, 1.0f, 1, 0.3f, xs, ys));
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(int64_t(st.iterations()) * n);
}
BENCHMARK(BM_phase_box_step)->Arg(32768)->Arg(131072)->Unit(benchmark::kMillisecond);

} // namespace
