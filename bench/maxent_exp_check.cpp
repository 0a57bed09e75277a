// Compares the sixteen-word MaxEnt exponential with the four-word one on
// every float32 input, all 2^32 bit patterns (about a minute): they must
// give the same bits. Prints the first differences and their count; exits
// 1 if there are any, 2 if the processor lacks the sixteen-word kernels.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "proc/maxent_math.hpp"
#include "proc/maxent_math_wide.hpp"

int main()
{
    if (!me_width_available(16)) {
        std::printf("no sixteen-word kernels on this processor\n");
        return 2;
    }
    const int32_t chunk = 1 << 20;
    std::vector<float> in(chunk), wide(chunk), narrow(chunk);
    int64_t differ = 0;
    for (uint64_t start = 0; start < (uint64_t(1) << 32); start += chunk) {
        for (int32_t i = 0; i < chunk; ++i) {
            const uint32_t bits = uint32_t(start + uint64_t(i));
            std::memcpy(&in[i], &bits, 4);
        }
        wide = in;
        narrow = in;
        mex_exp_n(wide.data(), chunk, true);
        me_exp_n(narrow.data(), chunk);
        for (int32_t i = 0; i < chunk; ++i) {
            if (std::memcmp(&wide[i], &narrow[i], 4) == 0) continue;
            if (differ++ < 20) std::printf("exp(%a): %a against %a\n", in[i], wide[i], narrow[i]);
        }
    }
    std::printf("2^32 inputs, %lld differ\n", (long long)differ);
    return differ == 0 ? 0 : 1;
}
