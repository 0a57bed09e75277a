// The elementwise work of the MaxEnt iteration over whole slots, fused so
// that each slot is read as few times as possible, on four-float vectors.
//
// Sums and dot products accumulate in float64 in sixteen lanes (lane k
// takes the words k, k+16, ...) added pairwise at the end: a fixed order,
// so the results are the same on every run and machine and at every
// vector width. The terms x*ln(x) are float32 products added in float64.
// The logarithm is a float32 one (at most 3 units in the last place;
// values below the smallest normal float count as it); the exponential is
// computed in float64 and rounded to float32.
#pragma once
#include <cstdint>

// The width of the kernels in words: 4 (SSE2, every x86-64), 8 (AVX2) or
// 16 (AVX-512 F, DQ and VL). All give the same bits; the widest the
// processor has is in use by default. me_use_width refuses (false, nothing
// changed) a width the processor lacks.
bool me_width_available(int words);
bool me_use_width(int words);
int me_width();

// exp(x) rounded to float32.
float me_exp(float x);
// ln(x) for x > 0, float32.
float me_log(float x);
// The same on n words, in place (the kernels below use these).
void me_exp_n(float* x, int32_t n);
void me_log_n(float* x, int32_t n);

double me_sum(const float* x, int32_t n);
double me_dot(const float* x, const float* y, int32_t n);

// v := a - d, or with w: v := (a - d)*w, or with a row factor wi as well:
// v := wi*((a - d)*w). Returns the sum of squares of v; r := k*v, unless r
// is null (only the sum is wanted).
double me_residual(float* r, const float* a, const float* d, int32_t n, float k = 1.0f);
double me_residual_weighted(float* r, const float* a, const float* d, const float* w, int32_t n, float k = 1.0f);
double me_residual_row(float* r, const float* a, const float* d, const float* w, float wi, int32_t n,
                       float k = 1.0f);
// The row form (v := a - d without w) after a := ri*(a*resp), the
// response of the forward operator, and with resp_out r := ri*((k*v)*resp),
// that of the transposed one: the bits of a response pass on each side, in
// one pass. In 1D ri = wi = 1 (a factor 1 changes no bit).
double me_residual_response(float* r, const float* a, const float* resp, float ri, bool resp_out, const float* d,
                            const float* w, float wi, int32_t n, float k);

// S = -sum p*ln(p) over p = x(i)/norm > 0, accumulated in float64 and
// rounded once; 0 when norm is not above 0. With grad, grad(i) :=
// (-ln(p) - S)*(1/norm) where p > 0, else 0.
float me_entropy(const float* x, float norm, int32_t n, float* grad);

// The image statistics of an iteration in two passes over f and gc:
// sum := the sum of f; with norm = escale*float(sum), entropy and grad as
// me_entropy gives them; a := grad.gc, b := grad.grad, c := gc.gc. The
// same values, bit for bit, as those calls and me_sum, me_dot one by one.
struct MeImageSums {
    double sum = 0, a = 0, b = 0, c = 0;
    float entropy = 0;
};
void me_entropy_dots(const float* f, const float* gc, float escale, int32_t n, float* grad, MeImageSums& out);

// g := max(0, (1-a)*f + a*t); sum := the sum of g; returns the sum of
// g*ln(g) over g > 0.
double me_blend_xlogx(float* g, const float* f, const float* t, float a, int32_t n, double& sum);

// out := max(0, (1-a)*x + a*y) (0 where that is NaN), as vec_blend_positive.
void me_blend_positive(float* out, const float* x, const float* y, float a, int32_t n);

// x := (x < explim ? exp(x) : (x + 1 - explim)*explim_exp) * scale.
void me_exp_limited_n(float* x, int32_t n, float explim, float explim_exp, float scale);
// The Wu correction of a target: t := (w*f + 1)*t/(w*t + 1).
void me_wu(float* t, const float* f, float w, int32_t n);
// The target of the exponential rule from gC in one pass: x := -s - k*x,
// then me_exp_limited_n with scale, then (when wu) me_wu with w.
void me_target_limited(float* x, const float* f, float s, float k, float explim, float explim_exp, float scale,
                       bool wu, float w, int32_t n);
// The same target t from x (left as it is), and at once the new image
// f := max(0, (1-step)*f + step*t): the bits of me_target_limited and then
// me_blend_positive(f, f, x, step, n).
void me_target_blend(float* f, float* x, float s, float k, float explim, float explim_exp, float scale, bool wu,
                     float w, float step, int32_t n);
