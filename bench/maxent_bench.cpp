// Speed of a MaxEnt iteration next to the transforms it needs. An iteration
// makes one forward and one transposed operator, plus one forward per point
// of the line search (at most MINITER of them; its point at 0 is free).
// Each benchmark times whole iterations on a running reconstruction and,
// between blocks of them, the operators alone; the counters give
//   transforms_us  the transforms of one iteration, from the operator times
//   ratio          iteration time / transforms_us (target: at most 1.5)
// The second argument is the width of the elementwise kernels in words:
// 16 (AVX-512) or 8 (AVX2) where the processor has them, 4 (SSE2) on every
// x86-64; a width the processor lacks is skipped.
#include <benchmark/benchmark.h>

#include <ctime>
#include <cmath>
#include <cstdint>

#include "data/spectral.hpp"
#include "data/vec.hpp"
#include "data/work_area.hpp"
#include "lang/profile.hpp"
#include "proc/maxent.hpp"
#include "proc/maxent_math.hpp"
#include "proc/processing.hpp"

namespace {

// A 2D or 1D data set of decaying lines and fixed pseudo-noise in slot 4,
// a started image in slot 0, LB on so the response is applied.
void set_up(int dim, int32_t d1, int32_t d2, int algo)
{
    area_init();
    MaxEntParams& p = g_maxent;
    p = MaxEntParams{};
    p.noise = 0.05f;
    p.algo = algo;
    g_proc = ProcessingParams{};
    g_proc.lb1 = 3.0f;
    g_proc.lb2 = 3.0f;
    for (int32_t i = 0; i < kBuildProfile.mem_pro_1d; ++i) window_buffer()[i] = 1.0f;
    float* d = maxent_slot(4);
    const int32_t words = d1 * d2;
    uint32_t seed = 12345;
    for (int32_t i = 0; i < words; ++i) {
        const int32_t r = i / d2, c = i % d2;
        const double t = double(c / 2) + double(r / 2);
        const double phase = 0.9 * (c / 2) + 0.4 * (r / 2);
        const double sig = 10 * std::exp(-t / 60.0) * ((c + r) % 2 == 0 ? std::cos(phase) : std::sin(phase));
        seed = seed * 1664525u + 1013904223u;
        d[i] = float(sig + 0.05 * ((seed >> 8) / 16777216.0 - 0.5));
    }
    DataAreaParams& a = g_data_area;
    a.dim = dim;
    a.size = words;
    a.si1 = dim == 2 ? d1 : words;
    a.si2 = dim == 2 ? d2 : 0;
    a.itype = dim == 2 ? 3 : 1;
    a.lost = 0;
    MaxEntShape& s = g_maxent_shape;
    s = MaxEntShape{};
    s.dim = dim;
    s.d = words;
    s.d1 = a.si1;
    s.d2 = a.si2;
    if (dim == 2) {
        s.i1 = d1;
        s.i2 = d2;
        s.n = d1 * d2;
    } else {
        s.l = s.n = words;
    }
    maxent_prepare_filter();
    p.filter_on = 1;
    p.filter_norm = 1.0f;
    maxent_init();
    // The first iteration is a special one; time the ones after it.
    maxent_iteration(0);
    p.iter_count = 1;
}

// CPU time of this thread: on a shared machine other load adds wall time
// to one measurement and not the other.
double cpu_seconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
}

double seconds_per_call(void (*op)(float*, const float*, int), float* out, const float* in, int dim, int reps)
{
    op(out, in, dim);
    const double t0 = cpu_seconds();
    for (int i = 0; i < reps; ++i) op(out, in, dim);
    return (cpu_seconds() - t0) / reps;
}

void run(benchmark::State& st, int dim, int32_t d1, int32_t d2, int algo)
{
    const int widest = me_width();
    if (!me_use_width(int(st.range(1)))) {
        st.SkipWithError("kernel width not available on this processor");
        return;
    }
    set_up(dim, d1, d2, algo);
    const int points = algo / 10 % 10 == 0 ? 0 : g_maxent.miniter;
    // The operators are timed in short runs between blocks of iterations,
    // so that both see the machine at the same speed: a shared machine
    // drifts by 10-30% within seconds, which moved the ratio as much when
    // they were timed before and after only. The runs are long enough to
    // time the operators at their best, with their words in the cache, as
    // the runs before and after did: 8 calls in 1D gave transforms 4-6%
    // slower, and so a lower ratio.
    const int block = dim == 2 ? 4 : 32, reps = dim == 2 ? 4 : 32;
    double iter_time = 0, op_time = 0;
    int64_t op_runs = 0, done = 0;
    const auto time_operators = [&] {
        const double fwd = seconds_per_call(maxent_forward, maxent_slot(5), maxent_slot(0), dim, reps);
        const double tr = seconds_per_call(maxent_transpose, maxent_slot(5), maxent_slot(4), dim, reps);
        op_time += fwd * (1 + points) + tr;
        ++op_runs;
    };
    double t_block = cpu_seconds();
    for (auto _ : st) {
        if (!maxent_iteration(0).empty()) {
            // The run diverged and would stop here (in 1D after about a
            // hundred iterations): start it afresh, untimed, so that only
            // sound iterations are timed (this partial one counts as one).
            st.PauseTiming();
            const double t0 = cpu_seconds();
            set_up(dim, d1, d2, algo);
            t_block += cpu_seconds() - t0;
            st.ResumeTiming();
        }
        g_maxent.iter_count += 1;
        benchmark::ClobberMemory();
        if (++done % block == 0) {
            iter_time += cpu_seconds() - t_block;
            st.PauseTiming();
            time_operators();
            st.ResumeTiming();
            t_block = cpu_seconds();
        }
    }
    // The iterations after the last block; a run too short for one block
    // (the library's first trial runs) times the operators once at the end.
    iter_time += cpu_seconds() - t_block;
    if (op_runs == 0) time_operators();
    const double per_iter = iter_time / double(done);
    const double transforms = op_time / double(op_runs);
    st.counters["transforms_us"] = transforms * 1e6;
    st.counters["ratio"] = per_iter / transforms;
    me_use_width(widest);
}

void BM_maxent_1d(benchmark::State& st) { run(st, 1, 1, 4096, int(st.range(0))); }
void BM_maxent_2d(benchmark::State& st) { run(st, 2, 256, 512, int(st.range(0))); }

} // namespace

// ALGO 101: fixed step (two transforms); 111: line minimisation.
BENCHMARK(BM_maxent_1d)->ArgsProduct({{101, 111}, {16, 8, 4}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_maxent_2d)->ArgsProduct({{101, 111}, {16, 8, 4}})->Unit(benchmark::kMillisecond);
