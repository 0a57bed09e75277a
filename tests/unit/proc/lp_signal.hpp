// Synthetic FIDs for the linear-prediction tests: sums of complex
// exponentials written as interleaved float32 words.
#pragma once

#include <complex>
#include <vector>

namespace lp_signal {

using cd = std::complex<double>;

// Words of sum_j c_j z_j^(k-1), k = 1..n, then extra_words zeros.
inline std::vector<float> exponentials(const std::vector<cd>& z, const std::vector<cd>& c, int n,
                                       int extra_words = 0)
{
    std::vector<float> w(2 * n + extra_words, 0.0f);
    for (int k = 0; k < n; ++k) {
        cd s = 0;
        for (size_t j = 0; j < z.size(); ++j) s += c[j] * std::pow(z[j], k);
        w[2 * k] = static_cast<float>(s.real());
        w[2 * k + 1] = static_cast<float>(s.imag());
    }
    return w;
}

// Point k (from 1) of interleaved words.
inline cd point(const std::vector<float>& w, int k) { return {w[2 * (k - 1)], w[2 * (k - 1) + 1]}; }

} // namespace lp_signal
