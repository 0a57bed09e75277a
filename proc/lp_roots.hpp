// Polynomial roots of linear prediction: AR coefficients to roots (Newton
// with deflation and polishing, or a derivative-free descent), roots back
// to coefficients, and the tools that invert, clean, reflect, match,
// select and pivot root sets.
//
// A set of coefficients a_1..a_p stands for the prediction-error polynomial
// z^p + a_1 z^(p-1) + ... + a_p. Arrays are 0-based here: a[i-1] is a_i and
// roots[k-1] is root k.
#pragma once
#include <array>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "proc/lp.hpp"

// The Newton finder keeps its polynomials in fixed arrays of this size,
// so it handles degrees up to DPROOTB_MAX - 1.
constexpr int DPROOTB_MAX = 1024;

struct DprootbWork {
    std::array<LpComplex, DPROOTB_MAX> input;     // the polynomial as given
    std::array<LpComplex, DPROOTB_MAX> current;   // the deflated one
    std::array<LpComplex, DPROOTB_MAX> quotient;  // P / (z - root) at the last step
};

// KERR of a search that ran out of steps.
constexpr int DPROOTB_FAILED = 400;

// Roots of c[n] z^n + ... + c[0] (c[n] the leading coefficient, n at most
// DPROOTB_MAX - 1). The root found first is stored last. Returns KERR: 0,
// or DPROOTB_FAILED after 20 n Newton and polishing steps in all, in which
// case the roots not located are 0 and the others stay. With trace given,
// the progress records are appended to it.
int dprootb(int n, const LpComplex* c, LpComplex* roots, DprootbWork& work, std::vector<std::string>* trace);

// The roots of the polynomial of a_1..a_p (the coefficients are reversed
// into dprootb's order). Returns dprootb's KERR; with trace, also the
// record of the return.
int lp_factor(const LpComplex* a, int p, LpComplex* roots, DprootbWork& work, std::vector<std::string>* trace);

// The roots of the polynomial of a_1..a_p by a derivative-free descent
// with deflation, in the order found. poly holds p + 1 entries of work.
// Polls the interrupt flag: false when interrupted (roots then partial).
bool roots_from_ar_descent(const LpComplex* a, int p, LpComplex* roots, LpComplex* poly);

// The coefficients a_1..a_n of the polynomial with roots r_1..r_n.
void roots_to_ar(const LpComplex* roots, int n, LpComplex* a);

// out_i := 1 / in_i. A root of modulus at most 1e-14 has no inverse: its
// out_i is left as it was. Returns the number of such roots.
int roots_invert(LpComplex* out, const LpComplex* in, int n);

// Keeps, in order, the roots of modulus strictly above 1; returns their count.
int roots_clean(LpComplex* roots, int n);

// Every root outside the unit circle becomes z / |z|^2.
void roots_reflect(LpComplex* roots, int n);

// Pairs q forward roots with inverted backward roots, the closest pairs
// first; matched_k is the mean of the pair. distance holds n * n entries
// of work. False (nothing matched) when a backward root is null.
bool roots_match(const LpComplex* forward, const LpComplex* backward, int n, int q, double* distance,
                 LpComplex* matched);

// roots_i := roots_(list_i) for i = 1..count, list ascending (1-based).
void roots_select(LpComplex* roots, const int32_t* list, int count);

// How roots_pivot moved a near-conjugate pair onto the real axis.
enum class PivotKind { both_inside, difference_outside, sum_outside };

struct PivotResult {
    int removed = 0;
    int pivoted = 0;
    std::vector<PivotKind> kinds;   // one per pivot, in order
};

// Pulls near-conjugate pairs inside the cone |Im z| < |Re z| / extent onto
// the real axis, then keeps (in order) the roots with Re z > 0 inside the
// cone. n becomes the number kept.
PivotResult roots_pivot(LpComplex* roots, int& n, double extent);

// The frequency of a root against the spectral width sw: sw * theta / 2pi
// with theta its argument in [0, 2pi).
double roots_frequency(LpComplex z, double sw);

// The indices (1-based) of the roots whose frequency lies within shift of
// centre, followed by 0, in list (at most cap entries in all, the 0
// included). Returns the number of indices before the 0.
int roots_list_frequencies(const LpComplex* roots, int n, double shift, double centre, double sw, int32_t* list,
                           int cap);
