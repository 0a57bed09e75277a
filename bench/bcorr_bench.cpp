// Speed of the automatic baseline correction (BCORR 3) over the rows of a
// 1024 x 4096 set, next to one 2D transform of the same set in the same
// run: the ratio says how many transforms a baseline correction costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "data/fft.hpp"
#include "lang/profile.hpp"
#include "proc/bcorr_auto.hpp"

namespace {

constexpr int32_t kRows = 1024, kCols = 4096;
constexpr std::size_t kWords = std::size_t(kRows) * kCols;

// Rows of noise on a curved baseline, with a few Lorentzian lines each.
const std::vector<float>& spectrum_rows()
{
    static const std::vector<float> words = [] {
        std::vector<float> v(kWords);
        std::mt19937 gen(77);
        std::normal_distribution<float> noise(0.0f, 1.0f);
        std::uniform_real_distribution<float> where(100.0f, kCols - 100.0f);
        for (int32_t r = 0; r < kRows; ++r) {
            float* row = v.data() + std::size_t(r) * kCols;
            const float lines[3] = {where(gen), where(gen), where(gen)};
            for (int32_t i = 0; i < kCols; ++i) {
                const float x = float(i) / kCols;
                float y = 20.0f + 30.0f * x - 15.0f * x * x + noise(gen);
                for (float c : lines) y += 500.0f / (1.0f + (i - c) * (i - c) / 9.0f);
                row[i] = y;
            }
        }
        return v;
    }();
    return words;
}

void BM_bcorr_auto_rows(benchmark::State& st)
{
    const int32_t cap = kBuildProfile.bcorr_max();
    std::unique_ptr<float[]> store(new float[std::size_t(cap) * BCORR_WORK_VECTORS]());
    BcorrWork w = bcorr_work_over(store.get(), cap);
    std::vector<float> m(kWords);
    int64_t passes = 0;
    for (auto _ : st) {
        m = spectrum_rows();
        passes = 0;
        BaselineParams p;   // the start-up settings
        for (int32_t r = 0; r < kRows; ++r) {
            float* row = m.data() + std::size_t(r) * kCols;
            std::copy(row, row + kCols, w.v);
            passes += bcorr_auto_vector(p, w, kCols, 0, BcorrWindow{});
            std::copy(w.v, w.v + kCols, row);
        }
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(kWords));
    st.counters["passes_per_row"] = double(passes) / kRows;
}

void BM_ft_same_set(benchmark::State& st)
{
    std::vector<float> m(kWords);
    for (auto _ : st) {
        m = spectrum_rows();
        fft_real_rows_cols(m.data(), kRows, kCols, 1, 1, 3);
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(kWords));
}

void BM_copy_same_set(benchmark::State& st)
{
    std::vector<float> m(kWords);
    for (auto _ : st) {
        m = spectrum_rows();
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_bcorr_auto_rows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ft_same_set)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_copy_same_set)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
