// Speed of phase correction: PHASE along F2 and F1 of a 2D set, and the
// criterion AUTOPHASE evaluates at every step of its search (a copy of the
// set phased along both axes). A rotation repeated in place stays bounded,
// so the kernels run on the same buffer without a fresh copy.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "proc/phase.hpp"

namespace {

std::vector<float> random_words(std::size_t n)
{
    std::mt19937 gen(4321);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (auto& x : v) x = d(gen);
    return v;
}

// args: rows, row length, axis (1 or 2), ph1 (degrees).
void BM_phase_2d(benchmark::State& st)
{
    const auto rows = int32_t(st.range(0)), len = int32_t(st.range(1));
    const int axis = int(st.range(2));
    const float ph1 = float(st.range(3));
    std::vector<float> m = random_words(std::size_t(rows) * len);
    std::vector<float> column(static_cast<std::size_t>(rows));
    for (auto _ : st) {
        phase_correct_2d(m.data(), rows, len, 30.0f, ph1, axis, column.data());
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(int64_t(st.iterations()) * rows * len);
}
BENCHMARK(BM_phase_2d)
    ->Args({2048, 2048, 2, 0})
    ->Args({2048, 2048, 2, 120})
    ->Args({2048, 2048, 1, 0})
    ->Args({2048, 2048, 1, 120})
    ->Args({4096, 4096, 1, 120})
    ->Unit(benchmark::kMillisecond);

// args: si1, si2.
void BM_autophase_criterion(benchmark::State& st)
{
    const auto si1 = int32_t(st.range(0)), si2 = int32_t(st.range(1));
    std::vector<float> m = random_words(std::size_t(si1) * si2), copy(m.size());
    std::vector<float> column(static_cast<std::size_t>(si1));
    AutoPhaseData d{m.data(), copy.data(), column.data(), si1, si2, 1.0f};
    phase_auto_use(&d);
    const float x[4] = {0.3f, -0.2f, 0.5f, 1.1f};
    for (auto _ : st) benchmark::DoNotOptimize(phase_auto_criterion(x));
    phase_auto_use(nullptr);
    st.SetItemsProcessed(int64_t(st.iterations()) * si1 * si2);
}
BENCHMARK(BM_autophase_criterion)->Args({1024, 1024})->Unit(benchmark::kMillisecond);

} // namespace
