// Speed of the FFT kernels, the 2D drivers and the axis transposition, with
// FFTW (single precision, planned with FFTW_MEASURE) as a yardstick on the
// same data sizes. Every transform runs in place on a fresh copy of the
// input (a repeated in-place transform would grow into infinities); the
// copy is timed on its own as "copy" so it can be taken off.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <cstdint>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "data/fft.hpp"
#include "data/transpose.hpp"

namespace {

// A buffer aligned to 2 MiB (more than FFTW's SIMD code wants) that asks
// for huge pages, as the program's work array does: both sides run on the
// same kind of memory.
struct Buffer {
    static constexpr std::size_t kAlign = std::size_t(1) << 21;
    float* p;
    std::size_t n;
    explicit Buffer(std::size_t words) : p(nullptr), n(words)
    {
        const std::size_t bytes = (words * sizeof(float) + kAlign - 1) / kAlign * kAlign;
        p = static_cast<float*>(std::aligned_alloc(kAlign, bytes));
        if (!p) throw std::bad_alloc();
        madvise(p, bytes, MADV_HUGEPAGE);
    }
    ~Buffer() { std::free(p); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
};

std::vector<float> random_words(std::size_t n)
{
    std::mt19937 gen(12345);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (auto& x : v) x = d(gen);
    return v;
}

void set_counters(benchmark::State& st, std::size_t words)
{
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(words * sizeof(float)));
}

// ---- baseline: the copy every transform benchmark includes ---------------

void BM_copy(benchmark::State& st)
{
    const std::size_t words = std::size_t(st.range(0));
    const auto src = random_words(words);
    Buffer buf(words);
    for (auto _ : st) {
        std::memcpy(buf.p, src.data(), words * sizeof(float));
        benchmark::ClobberMemory();
    }
    set_counters(st, words);
}

// ---- 1D complex: nn points (2*nn words) ----------------------------------

void BM_fft_complex(benchmark::State& st)
{
    const int32_t nn = int32_t(st.range(0));
    const auto src = random_words(2 * std::size_t(nn));
    Buffer buf(src.size());
    for (auto _ : st) {
        std::memcpy(buf.p, src.data(), src.size() * sizeof(float));
        fft_complex(buf.p, nn, 1);
        benchmark::ClobberMemory();
    }
    set_counters(st, src.size());
}

void BM_fftw_complex(benchmark::State& st)
{
    const int nn = int(st.range(0));
    const auto src = random_words(2 * std::size_t(nn));
    Buffer buf(src.size());
    auto* c = reinterpret_cast<fftwf_complex*>(buf.p);
    fftwf_plan plan = fftwf_plan_dft_1d(nn, c, c, FFTW_BACKWARD, FFTW_MEASURE);
    for (auto _ : st) {
        std::memcpy(buf.p, src.data(), src.size() * sizeof(float));
        fftwf_execute(plan);
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(plan);
    set_counters(st, src.size());
}

// ---- 1D real: n words -------------------------------------------------------

void BM_fft_real(benchmark::State& st)
{
    const int32_t n = int32_t(st.range(0));
    const auto src = random_words(std::size_t(n));
    Buffer buf(src.size());
    for (auto _ : st) {
        std::memcpy(buf.p, src.data(), src.size() * sizeof(float));
        fft_real(buf.p, n, 1, 1);
        benchmark::ClobberMemory();
    }
    set_counters(st, src.size());
}

void BM_fftw_real(benchmark::State& st)
{
    // In place: the r2c output needs two more words.
    const int n = int(st.range(0));
    const auto src = random_words(std::size_t(n));
    Buffer buf(src.size() + 2);
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, buf.p, reinterpret_cast<fftwf_complex*>(buf.p), FFTW_MEASURE);
    for (auto _ : st) {
        std::memcpy(buf.p, src.data(), src.size() * sizeof(float));
        fftwf_execute(plan);
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(plan);
    set_counters(st, src.size());
}

// ---- 2D: 1024 x 1024 words (complex: up to 4096 x 4096), rows (code 1),
// columns (2) or both (3) ----------------------------------------------------

constexpr int32_t kRows = 1024, kCols = 1024;
constexpr std::size_t kWords2d = std::size_t(kRows) * kCols;

void BM_fft_complex_2d(benchmark::State& st)
{
    const int code = int(st.range(0));
    const int32_t side = int32_t(st.range(1));
    const std::size_t words = std::size_t(side) * side;
    const auto src = random_words(words);
    Buffer buf(words);
    for (auto _ : st) {
        std::memcpy(buf.p, src.data(), words * sizeof(float));
        fft_complex_rows_cols(buf.p, side / 2, side / 2, 1, code);
        benchmark::ClobberMemory();
    }
    set_counters(st, words);
}

void BM_fft_real_2d(benchmark::State& st)
{
    const int code = int(st.range(0));
    const auto src = random_words(kWords2d);
    Buffer buf(kWords2d);
    for (auto _ : st) {
        std::memcpy(buf.p, src.data(), kWords2d * sizeof(float));
        fft_real_rows_cols(buf.p, kRows, kCols, 1, 1, code);
        benchmark::ClobberMemory();
    }
    set_counters(st, kWords2d);
}

// The same transforms as fft_complex_rows_cols: rows of interleaved points,
// then every word column as points split over adjacent rows (FFTW's split
// format with a stride of two rows).
void BM_fftw_complex_2d(benchmark::State& st)
{
    const int code = int(st.range(0));
    const int side = int(st.range(1));
    const std::size_t words = std::size_t(side) * side;
    const auto src = random_words(words);
    Buffer buf(words);
    fftwf_plan rows = nullptr, cols = nullptr;
    if (code % 2 == 1) {
        auto* c = reinterpret_cast<fftwf_complex*>(buf.p);
        const int n = side / 2;
        rows = fftwf_plan_many_dft(1, &n, side, c, nullptr, 1, n, c, nullptr, 1, n, FFTW_BACKWARD, FFTW_MEASURE);
    }
    if (code / 2 == 1) {
        fftwf_iodim dim{side / 2, 2 * side, 2 * side};
        fftwf_iodim many{side, 1, 1};
        // The split interface has no sign: swapping the real and imaginary
        // parts gives the other exponent sign.
        cols = fftwf_plan_guru_split_dft(1, &dim, 1, &many, buf.p + side, buf.p, buf.p + side, buf.p,
                                         FFTW_MEASURE);
    }
    for (auto _ : st) {
        std::memcpy(buf.p, src.data(), words * sizeof(float));
        if (rows) fftwf_execute(rows);
        if (cols) fftwf_execute(cols);
        benchmark::ClobberMemory();
    }
    if (rows) fftwf_destroy_plan(rows);
    if (cols) fftwf_destroy_plan(cols);
    set_counters(st, words);
}

// A real 2D transform of the same 1024 x 1024 words (out of place, the
// r2c layout needs more room than the input).
void BM_fftw_real_2d(benchmark::State& st)
{
    const auto src = random_words(kWords2d);
    Buffer in(kWords2d);
    Buffer out(std::size_t(kRows) * (kCols / 2 + 1) * 2);
    fftwf_plan plan = fftwf_plan_dft_r2c_2d(kRows, kCols, in.p, reinterpret_cast<fftwf_complex*>(out.p),
                                            FFTW_MEASURE);
    for (auto _ : st) {
        std::memcpy(in.p, src.data(), kWords2d * sizeof(float));
        fftwf_execute(plan);
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(plan);
    set_counters(st, kWords2d);
}

// ---- in-place exchange of two axes -------------------------------------------

// Arguments: n1, n2, n3, code. Each iteration transposes the result of the
// one before, so the sizes swap every time.
void BM_transpose(benchmark::State& st)
{
    int32_t n[3] = {int32_t(st.range(0)), int32_t(st.range(1)), int32_t(st.range(2))};
    const int code = int(st.range(3));
    const std::size_t words = std::size_t(n[0]) * n[1] * n[2];
    auto data = random_words(words);
    const int a = code / 10 - 1, b = code % 10 - 1;
    for (auto _ : st) {
        mat_transpose_axes(data.data(), n[0], n[1], n[2], code);
        std::swap(n[a], n[b]);
        benchmark::ClobberMemory();
    }
    set_counters(st, words);
}

// FFTW's in-place transposition of a 2D matrix (a rank-0 guru plan).
void BM_fftw_transpose(benchmark::State& st)
{
    int r = int(st.range(0)), c = int(st.range(1));
    const std::size_t words = std::size_t(r) * c;
    Buffer buf(words);
    const auto src = random_words(words);
    std::memcpy(buf.p, src.data(), words * sizeof(float));
    fftwf_iodim dims[2] = {{r, c, 1}, {c, 1, r}};
    fftwf_plan fwd = fftwf_plan_guru_r2r(0, nullptr, 2, dims, buf.p, buf.p, nullptr, FFTW_MEASURE);
    fftwf_iodim back[2] = {{c, r, 1}, {r, 1, c}};
    fftwf_plan bwd = fftwf_plan_guru_r2r(0, nullptr, 2, back, buf.p, buf.p, nullptr, FFTW_MEASURE);
    if (!fwd || !bwd) {
        st.SkipWithError("FFTW has no in-place plan for this shape");
        return;
    }
    std::memcpy(buf.p, src.data(), words * sizeof(float));
    bool forward = true;
    for (auto _ : st) {
        fftwf_execute(forward ? fwd : bwd);
        forward = !forward;
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(fwd);
    fftwf_destroy_plan(bwd);
    set_counters(st, words);
}

void lengths(benchmark::internal::Benchmark* b)
{
    for (int64_t n = 256; n <= 65536; n *= 4) b->Arg(n);
}

// On a shared machine the fastest of several repetitions is the steadiest
// figure: other load only ever adds time.
double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

} // namespace

#define ORVU_BENCH(fn) BENCHMARK(fn)->ComputeStatistics("min", fastest)

ORVU_BENCH(BM_copy)->Apply(lengths)->Arg(2 * 65536)->Arg(int64_t(kWords2d));
ORVU_BENCH(BM_fft_complex)->Apply(lengths);
ORVU_BENCH(BM_fftw_complex)->Apply(lengths);
ORVU_BENCH(BM_fft_real)->Apply(lengths);
ORVU_BENCH(BM_fftw_real)->Apply(lengths);
// Second argument: the side of the square matrix in words; 2048 and 4096
// are the 4M- and 16M-word sets of the pipeline benchmark.
void sides_2d(benchmark::internal::Benchmark* b)
{
    for (int64_t side : {1024, 2048, 4096})
        for (int64_t code : {1, 2, 3}) b->Args({code, side});
}
ORVU_BENCH(BM_fft_complex_2d)->Apply(sides_2d)->Unit(benchmark::kMillisecond);
ORVU_BENCH(BM_fftw_complex_2d)->Apply(sides_2d)->Unit(benchmark::kMillisecond);
ORVU_BENCH(BM_fft_real_2d)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
ORVU_BENCH(BM_fftw_real_2d)->Unit(benchmark::kMillisecond);
ORVU_BENCH(BM_transpose)
    ->Args({1, 1024, 1024, 23})
    ->Args({1, 2048, 512, 23})
    ->Args({64, 64, 64, 12})
    ->Args({64, 64, 64, 13})
    ->Args({64, 64, 64, 23})
    ->Unit(benchmark::kMillisecond);
ORVU_BENCH(BM_fftw_transpose)->Args({1024, 1024})->Args({2048, 512})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
