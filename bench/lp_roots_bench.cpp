// The roots of linear prediction at the largest order the program allows
// (FIT_MAX = 720 coefficients, the profile-16M build): Newton's search
// with polishing (AR->RT) and the derivative-free descent (AR->RT2) on the
// Burg coefficients of a noisy FID of 20 lines, and RT->PK's fit of 720
// roots to 4096 points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

#include "proc/lp.hpp"
#include "proc/lp_burg.hpp"
#include "proc/lp_relax.hpp"
#include "proc/lp_roots.hpp"

namespace {

constexpr int32_t kOrder = 720;
constexpr int32_t kPoints = 4096;

const std::vector<float>& fid()
{
    static const std::vector<float> d = [] {
        std::vector<float> x(2 * (size_t)kPoints);
        std::mt19937 gen(11);
        std::normal_distribution<double> noise(0.0, 0.01);
        for (int32_t k = 0; k < kPoints; ++k) {
            std::complex<double> s = 0;
            for (int j = 0; j < 20; ++j)
                s += std::polar((1.0 + j % 4) * std::exp(-k * (0.0005 + 0.0002 * j)), k * (0.31 * j - 2.9));
            x[2 * k] = (float)(s.real() + noise(gen));
            x[2 * k + 1] = (float)(s.imag() + noise(gen));
        }
        return x;
    }();
    return d;
}

const std::vector<LpComplex>& coefficients()
{
    static const std::vector<LpComplex> a = [] {
        std::vector<LpComplex> c(kOrder), f(kPoints), b(kPoints);
        double power = 0;
        lp_burg(fid().data(), kPoints, kOrder, power, c.data(), f.data(), b.data());
        return c;
    }();
    return a;
}

void BM_ar_to_roots_newton(benchmark::State& state)
{
    std::vector<LpComplex> roots(kOrder);
    static DprootbWork work;
    int kerr = 0;
    for (auto _ : state) {
        kerr = lp_factor(coefficients().data(), kOrder, roots.data(), work, nullptr);
        benchmark::DoNotOptimize(roots.data());
    }
    state.counters["kerr"] = kerr;
}
BENCHMARK(BM_ar_to_roots_newton)->Unit(benchmark::kMillisecond);

void BM_ar_to_roots_descent(benchmark::State& state)
{
    std::vector<LpComplex> roots(kOrder), poly(kOrder + 1);
    for (auto _ : state) {
        roots_from_ar_descent(coefficients().data(), kOrder, roots.data(), poly.data());
        benchmark::DoNotOptimize(roots.data());
    }
}
BENCHMARK(BM_ar_to_roots_descent)->Unit(benchmark::kMillisecond);

void BM_roots_to_peaks(benchmark::State& state)
{
    // 720 well separated lines (the noise roots of Burg at this order
    // make the normal equations singular, which ends the fit early).
    std::vector<LpComplex> roots(kOrder);
    for (int32_t j = 0; j < kOrder; ++j) roots[j] = std::polar(0.999, 2 * M_PI * (j + 0.5) / kOrder);
    std::vector<float> f(kOrder), w(kOrder), a(kOrder), p(kOrder);
    std::vector<int> ipvt(kOrder);
    double dev = 0;
    int status = 0;
    for (auto _ : state) {
        status = (int)roots_to_peaks(roots.data(), kOrder, fid().data(), kPoints, 2.0 * kPoints, 0,
                                     {f.data(), w.data(), a.data(), p.data()}, ipvt.data(), dev);
        benchmark::DoNotOptimize(a.data());
    }
    state.counters["status"] = status;
}
BENCHMARK(BM_roots_to_peaks)->Unit(benchmark::kMillisecond);

} // namespace
