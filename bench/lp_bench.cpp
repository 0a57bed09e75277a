// Speed of SVD linear prediction at the largest orders the builds allow:
// order = rows = FIT_MAX (360 in profile 4M, 720 in profile 16M), so the
// Hankel matrix is square. DT->SVD is the matrix build, the decomposition
// and the turn of V^H into V; each step is timed on its own, with the
// decomposition without vectors as the yardstick of what the vectors
// cost. The Cadzow step (SVD->DT) and SVD->AR use every singular value,
// their worst case. Burg (DT->AR) at AR_MAX on a full 1D area for scale.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

#include "proc/lp.hpp"
#include "proc/lp_burg.hpp"
#include "lang/system.hpp"
#include "proc/lp_svd.hpp"

extern "C" {
void zgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, LpComplex* a, const int* lda, double* s,
             LpComplex* u, const int* ldu, LpComplex* vt, const int* ldvt, LpComplex* work, const int* lwork,
             double* rwork, int* info, size_t jobu_len, size_t jobvt_len);
}

namespace {

// The program keeps the BLAS on one thread from start-up on; so do the
// timings.
const bool kSingleThread = (sys_blas_single_thread(), true);

// A noisy FID of n points: a few damped lines and white noise.
std::vector<float> fid(int32_t n)
{
    std::mt19937 gen(77);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    std::vector<float> w(2 * static_cast<size_t>(n));
    const double f[3] = {0.05, 0.13, -0.21}, d[3] = {0.001, 0.003, 0.002};
    for (int32_t k = 0; k < n; ++k) {
        std::complex<double> s = 0;
        for (int j = 0; j < 3; ++j) s += std::polar(std::exp(-d[j] * k), 2 * 3.141592653589793 * f[j] * k);
        w[2 * k] = static_cast<float>(s.real()) + noise(gen);
        w[2 * k + 1] = static_cast<float>(s.imag()) + noise(gen);
    }
    return w;
}

// The square case: order columns and order rows from 2*order+1 points.
struct Problem {
    int32_t order, rows;
    std::vector<float> data;
    std::vector<LpComplex> h, s, u, v, work;
    explicit Problem(int32_t p)
        : order(p), rows(p), data(fid(2 * p + 1)), h(size_t(p) * p), s(p), u(size_t(p) * p), v(size_t(p) * p),
          work(size_t(p) * p + 3 * size_t(p))
    {
        svd_hankel_matrix(data.data(), order, rows, h.data());
    }
};

void BM_svd_hankel(benchmark::State& st)
{
    Problem pb(int32_t(st.range(0)));
    for (auto _ : st) {
        svd_hankel_matrix(pb.data.data(), pb.order, pb.rows, pb.h.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_svd_hankel)->Arg(360)->Arg(720)->Unit(benchmark::kMillisecond);

// The whole decomposition of DT->SVD (matrix rebuilt each time, since the
// decomposition destroys it).
void BM_svd_decompose(benchmark::State& st)
{
    Problem pb(int32_t(st.range(0)));
    for (auto _ : st) {
        svd_hankel_matrix(pb.data.data(), pb.order, pb.rows, pb.h.data());
        if (svd_decompose(pb.h.data(), pb.rows, pb.order, pb.s.data(), pb.u.data(), pb.v.data()) != 0)
            st.SkipWithError("decomposition failed");
    }
}
BENCHMARK(BM_svd_decompose)->Arg(360)->Arg(720)->Unit(benchmark::kMillisecond);

// The singular values alone: what the decomposition costs without U and V.
void BM_svd_values_only(benchmark::State& st)
{
    Problem pb(int32_t(st.range(0)));
    const int m = pb.rows, n = pb.order, one = 1;
    std::vector<double> sv(n), rwork(5 * size_t(n));
    int info = 0, lwork = -1;
    LpComplex query;
    zgesvd_("N", "N", &m, &n, pb.h.data(), &m, sv.data(), nullptr, &one, nullptr, &one, &query, &lwork, rwork.data(),
            &info, 1, 1);
    lwork = int(query.real());
    std::vector<LpComplex> work(size_t(lwork) + 1);
    for (auto _ : st) {
        svd_hankel_matrix(pb.data.data(), pb.order, pb.rows, pb.h.data());
        zgesvd_("N", "N", &m, &n, pb.h.data(), &m, sv.data(), nullptr, &one, nullptr, &one, work.data(), &lwork,
                rwork.data(), &info, 1, 1);
        benchmark::DoNotOptimize(sv.data());
    }
}
BENCHMARK(BM_svd_values_only)->Arg(360)->Arg(720)->Unit(benchmark::kMillisecond);

// LAPACK's SVD by QR iteration with the same full vectors: the other way
// to the same decomposition, which DT->SVD does not take.
void BM_svd_qr_iteration(benchmark::State& st)
{
    Problem pb(int32_t(st.range(0)));
    const int m = pb.rows, n = pb.order;
    std::vector<double> sv(n), rwork(5 * size_t(std::min(m, n)) + 1);
    int info = 0, lwork = -1;
    LpComplex query;
    zgesvd_("A", "A", &m, &n, pb.h.data(), &m, sv.data(), pb.u.data(), &m, pb.v.data(), &n, &query, &lwork,
            rwork.data(), &info, 1, 1);
    lwork = int(query.real());
    std::vector<LpComplex> work(size_t(lwork) + 1);
    for (auto _ : st) {
        svd_hankel_matrix(pb.data.data(), pb.order, pb.rows, pb.h.data());
        zgesvd_("A", "A", &m, &n, pb.h.data(), &m, sv.data(), pb.u.data(), &m, pb.v.data(), &n, work.data(), &lwork,
                rwork.data(), &info, 1, 1);
        if (info != 0) st.SkipWithError("decomposition failed");
    }
}
BENCHMARK(BM_svd_qr_iteration)->Arg(360)->Arg(720)->Unit(benchmark::kMillisecond);

void BM_svd_to_data(benchmark::State& st)
{
    Problem pb(int32_t(st.range(0)));
    svd_decompose(pb.h.data(), pb.rows, pb.order, pb.s.data(), pb.u.data(), pb.v.data());
    std::vector<float> out = pb.data;
    for (auto _ : st) {
        svd_to_data(pb.s.data(), pb.order, out.data(), pb.order, pb.rows, pb.u.data(), pb.v.data(), pb.work.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_svd_to_data)->Arg(360)->Arg(720)->Unit(benchmark::kMillisecond);

void BM_svd_to_ar(benchmark::State& st)
{
    Problem pb(int32_t(st.range(0)));
    svd_decompose(pb.h.data(), pb.rows, pb.order, pb.s.data(), pb.u.data(), pb.v.data());
    std::vector<LpComplex> a(pb.order), b(pb.order);
    for (auto _ : st) {
        svd_to_ar_forward(pb.s.data(), pb.order, pb.data.data(), a.data(), pb.order, pb.rows, pb.u.data(),
                          pb.v.data(), pb.work.data());
        svd_to_ar_backward(pb.s.data(), pb.order, pb.data.data(), b.data(), pb.order, pb.rows, pb.u.data(),
                           pb.v.data(), pb.work.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_svd_to_ar)->Arg(360)->Arg(720)->Unit(benchmark::kMillisecond);

// args: points, order.
void BM_burg(benchmark::State& st)
{
    const auto n = int32_t(st.range(0)), p = int32_t(st.range(1));
    const std::vector<float> x = fid(n);
    std::vector<LpComplex> a(p), f(n), b(n);
    double power = 0;
    for (auto _ : st) {
        lp_burg(x.data(), n, p, power, a.data(), f.data(), b.data());
        benchmark::DoNotOptimize(a.data());
    }
    st.SetItemsProcessed(int64_t(st.iterations()) * n * p);
}
BENCHMARK(BM_burg)->Args({16384, 720})->Args({65536, 1440})->Unit(benchmark::kMillisecond);

} // namespace
