// Pins the exact float words PHASE and AUTOPHASE produce on small fixed
// inputs, so that reworking the kernels for speed cannot change a bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "proc/phase.hpp"

namespace {

using V = std::vector<float>;

// Fixed words from an integer recurrence: the same on every library.
V fixed_words(size_t n, uint32_t seed)
{
    V v(n);
    uint32_t s = seed;
    for (float& x : v) {
        s = s * 1664525u + 1013904223u;
        x = float(int32_t(s >> 8) - (1 << 23)) / float(1 << 20);
    }
    return v;
}

// FNV-1a over the bit patterns of the words.
uint64_t bits_hash(const float* p, size_t n)
{
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i) {
        uint32_t w;
        std::memcpy(&w, p + i, 4);
        for (int b = 0; b < 4; ++b) {
            h ^= (w >> (8 * b)) & 0xffu;
            h *= 1099511628211ull;
        }
    }
    return h;
}

uint32_t bits(float f)
{
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

struct PinnedCase {
    const char* what;
    int32_t rows, row_len;   // rows 0: one line of row_len words
    float ph0, ph1;
    int axis;
    uint64_t want;
};

const PinnedCase kPinned[] = {
        {"1D ph1", 0, 2048, 37.5f, -123.25f, 0, 0x4d9e60f08ea180c3ull},
        {"1D ph0 only", 0, 2048, -71.0f, 0.0f, 0, 0x5b065b0ca8d58749ull},
        {"1D one point", 0, 2, 12.0f, 300.0f, 0, 0x4f0d4322c11fcda1ull},
        {"F2 ph1", 16, 512, 15.0f, 250.0f, 2, 0x98dd9a4141c311d7ull},
        {"F2 ph0 only", 16, 512, 91.0f, 0.0f, 2, 0x63e947a95ab6c631ull},
        {"F1 ph1", 64, 96, -33.0f, 181.5f, 1, 0x57e0f8fe66063dceull},
        {"F1 ph0 only", 64, 96, 44.0f, 0.0f, 1, 0xe5fd504fd54d3610ull},
        {"F1 odd rows", 7, 10, 10.0f, 90.0f, 1, 0xae35fe1921c6b842ull},
};

void run_pinned(const PinnedCase& c)
{
    const size_t words = size_t(c.rows ? c.rows : 1) * c.row_len;
    V m = fixed_words(words, 7u + uint32_t(c.row_len));
    if (c.rows == 0) {
        phase_correct(m.data(), c.ph0, c.ph1, c.row_len / 2);
    } else {
        V column(c.rows);
        phase_correct_2d(m.data(), c.rows, c.row_len, c.ph0, c.ph1, c.axis, column.data());
    }
    EXPECT_EQ(bits_hash(m.data(), m.size()), c.want) << c.what;
}

TEST(PhaseBits, PhaseCorrectOutputsArePinned)
{
    for (const PinnedCase& c : kPinned) run_pinned(c);
}

// The cos/sin table of one call is kept for the next: every order of calls
// (the same angles and length again, the same length with other angles,
// other lengths) gives the pinned words.
TEST(PhaseBits, KeptTablesGiveThePinnedWords)
{
    const size_t n = std::size(kPinned);
    for (size_t k = 0; k < n; ++k) {
        run_pinned(kPinned[k]);
        run_pinned(kPinned[k]);
    }
    for (size_t k = n; k-- > 0;) run_pinned(kPinned[k]);
    for (size_t k = 0; k < 2 * n; ++k) run_pinned(kPinned[(k * 5) % n]);
}

// Each call gets the table of its own angles and length, whatever the call
// before used: the same ph0 with another ph1, another length, and angles
// equal as numbers but not as words (0 and -0, whose zero words differ in
// sign). The words are checked against the per-point rule.
TEST(PhaseBits, KeptTablesFollowEveryArgument)
{
    struct Call {
        float ph0, ph1;
        int32_t n;
    };
    const Call calls[] = {
        {30, -45, 64}, {30, -45, 64}, {30, 45, 64}, {30, 45, 65}, {30, 45, 1}, {31, 45, 65},
        {0.0f, 0.0f, 4}, {-0.0f, 0.0f, 4}, {0.0f, -0.0f, 4}, {0.0f, 0.0f, 4}, {30, -45, 64},
    };
    const float k = 0.017453292f;
    for (const Call& c : calls) {
        V m = fixed_words(size_t(2 * c.n), 11u);
        for (size_t i = 0; i < m.size(); i += 3) m[i] = (i / 3) % 2 ? 0.0f : -0.0f;
        const V in = m;
        phase_correct(m.data(), c.ph0, c.ph1, c.n);
        const float a0 = c.ph0 * k - c.ph1 * k / 2;
        for (int32_t i = 0; i < c.n; ++i) {
            float a = a0;
            if (c.n == 1) a = c.ph1 == 0 ? a0 : c.ph0 * k;
            else if (c.ph1 != 0) a = a0 + c.ph1 * k * float(i) / float(c.n - 1);
            const float co = float(std::cos(double(a))), si = float(std::sin(double(a)));
            const float re = in[size_t(2 * i)], im = in[size_t(2 * i + 1)];
            ASSERT_EQ(bits(m[size_t(2 * i)]), bits(co * re - si * im)) << c.ph0 << " " << c.ph1 << " " << i;
            ASSERT_EQ(bits(m[size_t(2 * i + 1)]), bits(si * re + co * im)) << c.ph0 << " " << c.ph1 << " " << i;
        }
    }
}

TEST(PhaseBits, AutophasePhasesAndDataArePinned)
{
    const int32_t si1 = 32, si2 = 64;
    V m = fixed_words(size_t(si1) * si2, 99u);
    // A strong misphased peak on top so that the search has something to do.
    m[size_t(16) * si2 + 30] += 40.0f;
    m[size_t(16) * si2 + 31] += 25.0f;
    m[size_t(17) * si2 + 30] += -18.0f;
    m[size_t(17) * si2 + 31] += 9.0f;
    V copy(m.size()), column(si1);
    struct Case {
        int order;
        uint32_t want[4];
        uint64_t want_data;
    };
    const Case cases[] = {
        {0, {0x44559882, 0x00000000, 0xc54e57b1, 0x00000000}, 0xdcaded0824bc8f8eull},
        {1, {0x435f62d0, 0xc2a74601, 0xc4132820, 0xc3395b83}, 0x6b1ce72efe8095d9ull},
    };
    for (const Case& c : cases) {
        V data = m;
        AutoPhaseData d{data.data(), copy.data(), column.data(), si1, si2, 0};
        float p[4] = {5.0f, 0.0f, -5.0f, 0.0f};
        phase_auto(d, p[0], p[1], p[2], p[3], 10, 4, c.order, 0);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(bits(p[k]), c.want[k]) << "order " << c.order << " phase " << k;
        EXPECT_EQ(bits_hash(data.data(), data.size()), c.want_data) << "order " << c.order;
    }
}

} // namespace
