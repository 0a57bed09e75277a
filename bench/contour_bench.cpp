// Contour lines of a 2048 x 2048 2D set at 16 levels of each sign, next to
// one plain pass over the same words: the tracer visits every sample once
// per level of a block until a level finds nothing, so the ratio shows what
// the early end of a block saves on a map that is mostly noise.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "gui/contour_trace.hpp"

namespace {

constexpr int kSide = 2048;

// Low noise of both signs and a few hundred gaussian peaks, some negative.
const std::vector<float>& matrix()
{
    static const std::vector<float> d = [] {
        std::vector<float> m((size_t)kSide * kSide);
        std::mt19937 gen(11);
        std::normal_distribution<float> noise(0.0f, 1.0f);
        for (float& x : m) x = noise(gen);
        std::uniform_int_distribution<int> pos(8, kSide - 9);
        std::uniform_real_distribution<float> amp(50.0f, 1000.0f);
        for (int k = 0; k < 400; ++k) {
            const int r = pos(gen), c = pos(gen);
            const float a = (k % 5 == 0 ? -1.0f : 1.0f) * amp(gen);
            for (int dr = -6; dr <= 6; ++dr)
                for (int dc = -6; dc <= 6; ++dc)
                    m[(size_t)(r + dr) * kSide + c + dc] += a * std::exp(-0.15f * (float)(dr * dr + dc * dc));
        }
        return m;
    }();
    return d;
}

class Counter : public ContourSink {
public:
    int64_t points = 0;
    void line(int count, const float*, const float*) override { points += count; }
};

void BM_contour_plain_pass(benchmark::State& st)
{
    const std::vector<float>& m = matrix();
    for (auto _ : st) {
        float sum = 0.0f;
        for (float v : m) sum += std::fabs(v);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_contour_plain_pass)->Unit(benchmark::kMillisecond);

// sign 0: a positive pass and a negative pass, 16 levels each.
void BM_contour_2d(benchmark::State& st)
{
    const std::vector<float>& m = matrix();
    float levels[16];
    contour_levels(1000.0f, 1.0f, 16, 1.0f, levels);
    ContourGrid g;
    g.data = m.data();
    g.stride = kSide;
    g.nc = g.nr = kSide;
    int64_t points = 0;
    for (auto _ : st) {
        Counter c;
        contour_trace(g, levels, 16, (int)st.range(0), c);
        points = c.points;
        benchmark::DoNotOptimize(points);
    }
    st.counters["points"] = (double)points;
}
BENCHMARK(BM_contour_2d)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
