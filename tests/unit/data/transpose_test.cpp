#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "data/transpose.hpp"

namespace {

using V = std::vector<float>;

// Where the exchanged layout puts every word, written out point by point.
V naive(const V& in, int n1, int n2, int n3, int code)
{
    V out(in.size());
    for (int i = 0; i < n1; ++i)
        for (int j = 0; j < n2; ++j)
            for (int k = 0; k < n3; ++k) {
                const float v = in[(std::size_t(i) * n2 + j) * n3 + k];
                std::size_t to = 0;
                if (code == 12) to = (std::size_t(j) * n1 + i) * n3 + k;   // (n2, n1, n3)
                if (code == 13) to = (std::size_t(k) * n2 + j) * n1 + i;   // (n3, n2, n1)
                if (code == 23) to = (std::size_t(i) * n3 + k) * n2 + j;   // (n1, n3, n2)
                out[to] = v;
            }
    return out;
}

V numbered(std::size_t n)
{
    V v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = float(i);
    return v;
}

TEST(Transpose, EveryPowerOfTwoShapeAndCode)
{
    for (int n1 = 1; n1 <= 32; n1 *= 2)
        for (int n2 = 1; n2 <= 32; n2 *= 2)
            for (int n3 = 1; n3 <= 32; n3 *= 2)
                for (int code : {12, 13, 23}) {
                    const V in = numbered(std::size_t(n1) * n2 * n3);
                    V got = in;
                    mat_transpose_axes(got.data(), n1, n2, n3, code);
                    ASSERT_EQ(got, naive(in, n1, n2, n3, code)) << n1 << "x" << n2 << "x" << n3 << " code " << code;
                }
}

TEST(Transpose, SizesOtherThanPowersOfTwo)
{
    // The unexchanged axis of code 13 may have any size; the method takes
    // any size on every axis.
    const int shapes[][3] = {{4, 3, 8}, {8, 5, 2}, {2, 7, 2}, {3, 5, 7}, {1, 6, 10}, {6, 1, 9}, {5, 3, 1}, {12, 1, 20}};
    for (const auto& s : shapes)
        for (int code : {12, 13, 23}) {
            const V in = numbered(std::size_t(s[0]) * s[1] * s[2]);
            V got = in;
            mat_transpose_axes(got.data(), s[0], s[1], s[2], code);
            ASSERT_EQ(got, naive(in, s[0], s[1], s[2], code)) << s[0] << "x" << s[1] << "x" << s[2] << " code " << code;
        }
}

TEST(Transpose, LargeMatrixAndUnknownCode)
{
    // Big enough to cross the tiles of the square pass.
    const V in = numbered(std::size_t(256) * 128);
    V got = in;
    mat_transpose_axes(got.data(), 1, 256, 128, 23);
    EXPECT_EQ(got, naive(in, 1, 256, 128, 23));
    got = in;
    mat_transpose_axes(got.data(), 1, 256, 128, 21);
    EXPECT_EQ(got, in);
}

} // namespace
