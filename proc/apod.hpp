// Window functions that multiply a data vector point by point, the point
// operations on complex data, and the separable windows of 3D data sets.
//
// A complex flag of 1 means the vector holds interleaved (re, im) pairs:
// the pair starting at word i (i = 1, 3, 5 ...) gets the window value of
// word i, so the windows count complex points. lb, gb and J are in the unit
// in which a whole spectral width is 6283.1855.
#pragma once
#include <cstdint>

// exp(-lb*0.00025*(i-1)); word (pair) 1 is left as it is.
void apod_exponential(float* x, int32_t n, float lb, int cplx);
// exp(-(c*(i-1))^2), c = gb*0.0005/(4*sqrt(ln 2)).
void apod_gaussian(float* x, int32_t n, float gb, int cplx);
// mode 'A': sin(J*0.00025*(i-1)); 'P': cos(...), on real data the last
// word is left; any other mode does nothing.
void apod_jmult(float* x, int32_t n, float j, char mode, int cplx);
// sin(b + s*(i-1)), a = 2*(1-shift), b = (a-1)*pi/a, s = pi/(a*(n-1)):
// shift 0 is a cosine bell, 0.5 a sine bell. n <= 1 does nothing.
void apod_sine_bell(float* x, int32_t n, float shift, int cplx);
// The square of the sine bell above.
void apod_squared_sine_bell(float* x, int32_t n, float shift, int cplx);
// Rises as i/a over words 1..a and falls as (n-i+1)/(n-b+1) over b..n.
// Bad points (a <= 0, b < a, b > n) print a message and change nothing.
// On complex data a and b are made odd (a at most n) and given back.
void apod_trapeze(float* x, int32_t n, int32_t& a, int32_t& b, int cplx);
// The trapezoid of one axis of a 2D or 3D window: every axis starts from the
// points as typed (a0, b0); a complex axis gives back in a, b the odd points
// it used.
void apod_trapeze_axis(float* part, int32_t n, int cplx, int32_t a0, int32_t b0, int32_t& a, int32_t& b);

// x(j) := |(x(2j-1), x(2j))| for j = 1..n/2; n := n/2.
void phase_modulus(float* x, int32_t& n);
// Complex point k (k = 1..npts) times exp(-i*pi*(k-1)^2/npts).
void apod_gauss_cpx(float* x, int32_t npts);

// Hypercomplex cube to real cube: every size halves, each new point is the
// root of the sum of squares of its 8 words; compacted in place.
void phase_modulus_3d(float* c, int32_t& si1, int32_t& si2, int32_t& si3);
// Keeps the real part along the axes of mode (1 F1, 2 F2, 4 F3 and sums),
// halving their sizes; any other mode does nothing.
void phase_real_3d(float* c, int32_t& si1, int32_t& si2, int32_t& si3, int mode);

// The 3D windows: w is scratch of si1+si2+si3 words that receives the F3,
// then the F2, then the F1 window. Axis complex flags come from itype
// (F1 bit 2, F2 bit 1, F3 bit 0). A value of 0 leaves its axis alone.
void apod_exponential_3d(float* w, float* c, int32_t si1, int32_t si2, int32_t si3, float lb1, float lb2,
                         float lb3, int itype);
void apod_gaussian_3d(float* w, float* c, int32_t si1, int32_t si2, int32_t si3, float gb1, float gb2,
                      float gb3, int itype);
// Axis code: odd F1, (code/2) odd F2, code > 3 F3. Each axis gets the
// caller's two points; a and b come back as an axis made them odd.
void apod_trapeze_3d(float* w, float* c, int32_t si1, int32_t si2, int32_t si3, int code, int32_t& a,
                     int32_t& b, int itype);
void apod_sine_bell_3d(float* w, float* c, int32_t si1, int32_t si2, int32_t si3, int code, float shift,
                       int itype);
void apod_squared_sine_bell_3d(float* w, float* c, int32_t si1, int32_t si2, int32_t si3, int code,
                               float shift, int itype);
// cube(i, j, k) *= (w1(i)*w2(j)) * w3(k), with w laid out as above. Stops
// after an F1 plane when interrupted.
void apod_apply_window_3d(const float* w, float* c, int32_t si1, int32_t si2, int32_t si3);
