// Rows of a real 2D data set as vectors: the symmetric eigenproblem, the
// back product of a set of vectors, and the rotation of pairs of vectors
// that makes their negative parts as small as possible.
#pragma once
#include <cstdint>

// Longest vector a rotated pair may hold.
constexpr int32_t ROT_VECTOR_MAX = 1024;

// The state of ROTATION: the pair under search, copied out of the matrix.
struct RotationPair {
    int32_t vectors = 0;       // number of vectors (rows)
    int32_t length = 0;        // points per vector
    int32_t first = 0, second = 0;   // indices of the current pair (1-based)
    float w1[ROT_VECTOR_MAX] = {};
    float w2[ROT_VECTOR_MAX] = {};
};
extern RotationPair g_rot_pair;

// The penalty of the pair in g_rot_pair turned by angle (radians): the sum
// over the points of (u - |u|)^2 + (v - |v|)^2 of the turned vectors u, v.
// 0 when neither turned vector is negative anywhere.
float rot_negative_penalty(float angle);

// Turns every pair of the n rows of m points (m <= ROT_VECTOR_MAX) against
// each other, sweeps times, by the angle that minimises their penalty
// (bracketing then Brent with line_iter iterations and tol). Rows change in
// place, each accepted rotation at once.
void rot_columns(float* matrix, int32_t n, int32_t m, int32_t sweeps, int32_t line_iter, float tol, int verbose);

// out(i, j) := sum over k of in(k, i)*in(k, j): a columns x columns square
// matrix from rows x columns input; out and in must not overlap.
void rot_back_product(float* out, const float* in, int32_t rows, int32_t columns);

// All eigenvalues and eigenvectors of the symmetric n x n matrix a (row
// order), of which only row i, columns i..n is read. The eigenvalues come
// back ascending in w and eigenvector j as row j of a. Returns 0, or the
// solver's non-zero code when an eigenvalue was not found.
int rot_eigen_symmetric(double* a, double* w, int32_t n);
