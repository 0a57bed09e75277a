// Synthetic free induction decays: damped complex exponentials and gaussian
// noise. Pure kernels over the data; the prompts live in the commands.
#pragma once
#include <cstdint>
#include <vector>

// Angles in degrees become radians with this single-precision factor.
constexpr float SIMU_DEG = 0.017453294f;
constexpr float SIMU_PI = 3.1415927f;
constexpr float SIMU_2PI = 6.2831855f;

// One axis of a line, tabulated per step along the axis: cos and sin of
// the angle and the decay. Tabulating keeps the trigonometry out of the
// inner loops of 2D and 3D.
struct SimuAxisTable {
    std::vector<float> c, s, e;
};
// Step t = 0..n-1 at time t*time_step: angle t*w + phi, decay exp(-t*decay).
SimuAxisTable simu_axis_table(int32_t n, float time_step, float w, float phi, float decay);

// Adds one line to size words of complex 1D data: point k (t = k-1) gets
// amp*exp(-t*decay) times cos, sin of t*w + phi.
void simu_add_line_1d(float* data, int32_t size, float amp, float w, float phi, float decay);

// Hypercomplex (amplitude modulated) 2D: row pair p, column pair u get the
// four products of cos/sin along F1 and F2 times e1[p]*e2[u]*amp.
// Phase modulated 2D: row r, column pair u get cos, sin(u*w2 + phi2 + r*w1 + phi1)
// times exp(-(r/2)*decay1)*exp(-u*decay2)*amp. Both stop at the next row
// (pair) once the interrupt flag is set; they return false then.
bool simu_add_line_2d_amplitude(float* m, int32_t si1, int32_t si2, float amp,
                                const SimuAxisTable& f1, const SimuAxisTable& f2);
bool simu_add_line_2d_phase(float* m, int32_t si1, int32_t si2, float amp, float w1, float phi1,
                            float decay1, float w2, float phi2, float decay2);
// The first two rows (amplitude) or the first row (phase) and the first
// pair of words of every row multiplied by factor.
void simu_scale_first_2d(float* m, int32_t si1, int32_t si2, int modulation, float factor);
// Every second complex point negated; amplitude modulation also negates
// the row pairs 2, 4, ... (rows 3-4, 7-8, ...).
void simu_alternate_2d(float* m, int32_t si1, int32_t si2, int modulation);

// 3D: hypercomplex (the tables hold one entry per pair of words along each
// axis, eight words a point) or real (one entry per word, cosines only).
bool simu_add_line_3d(float* m, int32_t si1, int32_t si2, int32_t si3, bool hypercomplex, float amp,
                      const SimuAxisTable& f1, const SimuAxisTable& f2, const SimuAxisTable& f3);
// The first F1 plane, the first row of every other plane and then the
// first word of every row multiplied by factor.
void simu_scale_first_3d(float* m, int32_t si1, int32_t si2, int32_t si3, float factor);

// Adds amount times a unit gaussian to each of the n words.
void simu_add_noise(float* data, int64_t n, float amount, int32_t& seed);
