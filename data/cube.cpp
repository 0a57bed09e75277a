/*
 * Copies sub-cubes, planes and diagonals between a flat 3D array and packed output. The layout
 * decides the method: runs along F3 and whole F1 planes are contiguous and go through vec_copy,
 * while steps along F2 are n3 words apart and move word by word. Indices are not checked here, so
 * callers must keep them within the sizes.
 */
#include "data/cube.hpp"

#include <algorithm>
#include <cstddef>

#include "data/mat.hpp"
#include "data/vec.hpp"
#include "lang/format.hpp"
#include "lang/msg.hpp"

namespace {

// Word offset of point (i, j, k), 1-based.
inline std::ptrdiff_t pt(int32_t i, int32_t j, int32_t k, int32_t n2, int32_t n3)
{
    // Widening before the first product keeps large cubes from overflowing 32 bits. With n2 = 4
    // and n3 = 8, point (2, 3, 5) is at (1*4 + 2)*8 + 4 = 52.
    return (std::ptrdiff_t(i - 1) * n2 + (j - 1)) * n3 + (k - 1);
}

// The diagonal stepping over two sizes (na, nb): calls f(p, ia, ib) for
// every output line p with its indices along a and b.
template <class F>
void diagonal_steps(int32_t na, int32_t nb, F f)
{
    // An empty axis yields no lines and would otherwise be a divisor of zero below.
    if (na <= 0 || nb <= 0) return;
    if (nb >= na) {
        // The shorter axis holds its index for r lines while the longer one advances: na = 2, nb =
        // 4 gives the pairs (1,1), (1,2), (2,3), (2,4).
        const int32_t r = nb / na;
        for (int32_t i = 1; i <= na; ++i)
            for (int32_t s = 1; s <= r; ++s) f((i - 1) * r + s, i, (i - 1) * r + s);
    } else {
        const int32_t r = na / nb;
        for (int32_t j = 1; j <= nb; ++j)
            for (int32_t s = 1; s <= r; ++s) f((j - 1) * r + s, (j - 1) * r + s, j);
    }
}

} // namespace

void cube_extract(float* c, int32_t& n1, int32_t& n2, int32_t& n3, int32_t i1, int32_t i2, int32_t j1,
                  int32_t j2, int32_t k1, int32_t k2)
{
    const int32_t o2 = n2, o3 = n3;
    const int32_t run = k2 - k1 + 1;
    std::ptrdiff_t w = 0;
    for (int32_t i = i1; i <= i2; ++i)
        for (int32_t j = j1; j <= j2; ++j) {
            // Compacting in place depends on ascending order: w never gets ahead of the source
            // offset, so no run still to be read is overwritten. A run may overlap its own source,
            // as when k 2..8 of the first row moves down by one word.
            vec_copy(c + w, c + pt(i, j, k1, o2, o3), run);
            w += run;
        }
    n1 = i2 - i1 + 1;
    n2 = j2 - j1 + 1;
    n3 = run;
}

void cube_get_plane_f1(float* out, const float* c, int32_t, int32_t n2, int32_t n3, int32_t index)
{
    vec_copy(out, c + pt(index, 1, 1, n2, n3), n2 * n3);
}

void cube_get_plane_f2(float* out, const float* c, int32_t n1, int32_t n2, int32_t n3, int32_t index)
{
    for (int32_t i = 1; i <= n1; ++i) vec_copy(out + std::ptrdiff_t(i - 1) * n3, c + pt(i, index, 1, n2, n3), n3);
}

void cube_get_plane_f3(float* out, const float* c, int32_t n1, int32_t n2, int32_t n3, int32_t index)
{
    for (int32_t i = 1; i <= n1; ++i) {
        const float* src = c + pt(i, 1, index, n2, n3);
        float* dst = out + std::ptrdiff_t(i - 1) * n2;
        // Neighbours along F2 at a fixed F3 index are n3 words apart, so they are gathered singly.
        for (int32_t j = 0; j < n2; ++j) dst[j] = src[std::ptrdiff_t(j) * n3];
    }
}

void cube_put_plane_f1(const float* in, float* c, int32_t, int32_t n2, int32_t n3, int32_t index)
{
    vec_copy(c + pt(index, 1, 1, n2, n3), in, n2 * n3);
}

void cube_put_plane_f2(const float* in, float* c, int32_t n1, int32_t n2, int32_t n3, int32_t index)
{
    for (int32_t i = 1; i <= n1; ++i) vec_copy(c + pt(i, index, 1, n2, n3), in + std::ptrdiff_t(i - 1) * n3, n3);
}

void cube_put_plane_f3(const float* in, float* c, int32_t n1, int32_t n2, int32_t n3, int32_t index)
{
    for (int32_t i = 1; i <= n1; ++i) {
        float* dst = c + pt(i, 1, index, n2, n3);
        const float* src = in + std::ptrdiff_t(i - 1) * n2;
        for (int32_t j = 0; j < n2; ++j) dst[std::ptrdiff_t(j) * n3] = src[j];
    }
}

void cube_diagonal_plane(float* out, const float* c, int32_t n1, int32_t n2, int32_t n3, int mode)
{
    // Each mode is a sum with F1 as 1, F2 as 2 and F3 as 4, so F13 is 5.
    switch (mode) {
    case 3:   // F12: runs along F3
        diagonal_steps(n1, n2, [&](int32_t p, int32_t i, int32_t j) {
            vec_copy(out + std::ptrdiff_t(p - 1) * n3, c + pt(i, j, 1, n2, n3), n3);
        });
        break;
    case 6: {   // F23: the diagonal of every F1 plane
        // Output rows are spaced by the longer of the two axes, the length of one plane's
        // diagonal.
        const int32_t len = std::max(n2, n3);
        for (int32_t i = 1; i <= n1; ++i)
            mat_diagonal(out + std::ptrdiff_t(i - 1) * len, c + pt(i, 1, 1, n2, n3), n2, n3);
        break;
    }
    case 5:   // F13: lines along F2
        diagonal_steps(n1, n3, [&](int32_t p, int32_t i, int32_t k) {
            float* dst = out + std::ptrdiff_t(p - 1) * n2;
            for (int32_t j = 1; j <= n2; ++j) dst[j - 1] = c[pt(i, j, k, n2, n3)];
        });
        break;
    default:
        term_line(ListRecord().text("error with value").str());
        break;
    }
}
