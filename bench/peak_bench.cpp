// PEAK on a 2048 x 2048 2D set holding a few thousand peaks (the 2880 of
// the profile-16M table), next to one plain pass over the same words: the
// pick reads the data twice along its rows, and the grouping of close
// peaks must stay quadratic in the peak count, never cubic.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "proc/peak_pick.hpp"
#include "proc/peaks.hpp"

namespace {

constexpr int32_t kSide = 2048;
constexpr int32_t kCap = 2880;

// Low noise everywhere and about 3000 peaks, many of them in close pairs
// so that the grouping has work to do.
const std::vector<float>& matrix()
{
    static const std::vector<float> d = [] {
        std::vector<float> m((size_t)kSide * kSide);
        std::mt19937 gen(7);
        std::uniform_real_distribution<float> noise(0.0f, 1.0f);
        for (float& x : m) x = noise(gen);
        std::uniform_int_distribution<int32_t> pos(3, kSide - 4);
        std::uniform_real_distribution<float> amp(10.0f, 100.0f);
        for (int k = 0; k < 1500; ++k) {
            const int32_t r = pos(gen), c = pos(gen);
            m[(size_t)(r - 1) * kSide + c - 1] = amp(gen);
            m[(size_t)(r + 1) * kSide + c] = amp(gen);   // a close neighbour
        }
        return m;
    }();
    return d;
}

PeakTable2D table()
{
    PeakTable2D t;
    for (auto* c : {&t.pk2d_f2f, &t.pk2d_f2w, &t.pk2d_a, &t.pk2d_f1f, &t.pk2d_f1w, &t.pk2d_aerr, &t.pk2d_t})
        c->assign(kCap, 0.0f);
    return t;
}

Pick2D scan()
{
    Pick2D s;
    s.data = matrix().data();
    s.si1 = s.si2 = kSide;
    s.min = 5;
    s.max = 1000;
    s.f1 = peak_scan_range(kSide, false, 0, 0);
    s.f2 = s.f1;
    return s;
}

void BM_plain_pass(benchmark::State& st)
{
    const std::vector<float>& m = matrix();
    for (auto _ : st) {
        float sum = 0;
        for (float x : m) sum += x;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_plain_pass)->Unit(benchmark::kMillisecond);

// The whole PEAK in 2D: the pick, then the grouping at radius arg.
void BM_peak_2d(benchmark::State& st)
{
    PeakTable2D t = table();
    std::vector<int32_t> buf(4 * kCap + 2 > kSide ? 4 * kCap + 2 : kSide);
    const Pick2D s = scan();
    int32_t n = 0;
    for (auto _ : st) {
        bool full = false;
        n = peak_pick_2d(s, t, kCap, full, buf.data(), (int64_t)buf.size());
        if (st.range(0) > 0) peak_group_2d((int32_t)st.range(0), n, t, buf.data());
        benchmark::DoNotOptimize(t.pk2d_f1w.data());
    }
    st.counters["peaks"] = n;
}
BENCHMARK(BM_peak_2d)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

// The grouping alone on a full table where every peak is within reach
// of many others (radius 4000 covers the whole matrix): the worst case of
// the relinking.
void BM_group_all_close(benchmark::State& st)
{
    PeakTable2D t = table();
    std::vector<int32_t> buf(4 * kCap + 2);
    for (int32_t k = 0; k < kCap; ++k) {
        t.pk2d_f1f[k] = (float)(1 + k % 50);
        t.pk2d_f2f[k] = (float)(1 + k / 50);
        t.pk2d_a[k] = (float)(k % 97);
    }
    for (auto _ : st) {
        for (int32_t k = 0; k < kCap; ++k) t.pk2d_f1w[k] = 3;
        peak_group_2d(4000, kCap, t, buf.data());
        benchmark::DoNotOptimize(t.pk2d_f1w.data());
    }
}
BENCHMARK(BM_group_all_close)->Unit(benchmark::kMillisecond);

} // namespace
