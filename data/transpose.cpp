// In-place transposition without a buffer: square blocks are transposed by
// swapping units across the diagonal (tile by tile, for the cache); other
// shapes are cut in two along the longer axis, and the halves are separated
// or merged by recursive block rotations. Equal-sized rotations are plain
// swaps, so power-of-two shapes cost a few streaming passes. Any sizes work.
#include "data/transpose.hpp"

#include <algorithm>
#include <cstddef>

namespace {

using Idx = std::ptrdiff_t;

// Exchanges the adjacent blocks [p, p+a) and [p+a, p+a+b).
void rotate_blocks(float* p, Idx a, Idx b)
{
    if (a == 0 || b == 0) return;
    if (a == b) {
        for (Idx k = 0; k < a; ++k) std::swap(p[k], p[a + k]);
        return;
    }
    std::rotate(p, p + a, p + a + b);
}

// x0 y0 x1 y1 ... (count pairs, sizes sx and sy) -> x0 x1 ... y0 y1 ...
void unshuffle(float* p, Idx count, Idx sx, Idx sy)
{
    if (count <= 1) return;
    const Idx c1 = count / 2, c2 = count - c1;
    unshuffle(p, c1, sx, sy);
    unshuffle(p + c1 * (sx + sy), c2, sx, sy);
    rotate_blocks(p + c1 * sx, c1 * sy, c2 * sx);
}

// The inverse of unshuffle.
void shuffle(float* p, Idx count, Idx sx, Idx sy)
{
    if (count <= 1) return;
    const Idx c1 = count / 2, c2 = count - c1;
    rotate_blocks(p + c1 * sx, c2 * sx, c1 * sy);
    shuffle(p, c1, sx, sy);
    shuffle(p + c1 * (sx + sy), c2, sx, sy);
}

inline void swap_units(float* a, float* b, Idx u)
{
    for (Idx k = 0; k < u; ++k) std::swap(a[k], b[k]);
}

// n x n units of u words, rows contiguous. Tiles of 8 x 8 single words:
// rows a power of two apart share cache sets, and a larger tile's rows
// evict each other before the tile is done.
void transpose_square(float* p, Idx n, Idx u)
{
    const Idx row = n * u;
    const Idx tile = u >= 8 ? 1 : 8 / u;
    for (Idx bi = 0; bi < n; bi += tile) {
        const Idx ei = std::min(bi + tile, n);
        for (Idx bj = bi; bj < n; bj += tile) {
            const Idx ej = std::min(bj + tile, n);
            for (Idx i = bi; i < ei; ++i)
                for (Idx j = std::max(bj, i + 1); j < ej; ++j) swap_units(p + i * row + j * u, p + j * row + i * u, u);
        }
    }
}

// r x c units of u words -> c x r.
void transpose_units(float* p, Idx r, Idx c, Idx u)
{
    if (r <= 1 || c <= 1) return;
    if (r == c) {
        transpose_square(p, r, u);
        return;
    }
    if (c > r) {
        // Rows [A B]: gather all A rows, then all B rows; transpose each part.
        const Idx c1 = c / 2, c2 = c - c1;
        unshuffle(p, r, c1 * u, c2 * u);
        transpose_units(p, r, c1, u);
        transpose_units(p + r * c1 * u, r, c2, u);
    } else {
        // Top and bottom halves transposed on their own, then their rows merged.
        const Idx r1 = r / 2, r2 = r - r1;
        transpose_units(p, r1, c, u);
        transpose_units(p + r1 * c * u, r2, c, u);
        shuffle(p, c, r1 * u, r2 * u);
    }
}

void transpose_planes(float* p, Idx planes, Idx r, Idx c)
{
    for (Idx i = 0; i < planes; ++i) transpose_units(p + i * r * c, r, c, 1);
}

} // namespace

void mat_transpose_axes(float* data, int32_t n1, int32_t n2, int32_t n3, int code)
{
    if (n1 <= 0 || n2 <= 0 || n3 <= 0) return;
    switch (code) {
    case 12:
        transpose_units(data, n1, n2, n3);
        break;
    case 23:
        transpose_planes(data, n1, n2, n3);
        break;
    case 13:
        // (i, j, k) -> (i, k, j) -> (k, i, j) -> (k, j, i)
        transpose_planes(data, n1, n2, n3);
        transpose_units(data, n1, n3, n2);
        transpose_planes(data, n3, n1, n2);
        break;
    default:
        break;
    }
}
