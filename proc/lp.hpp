// Linear prediction: the settings and results shared by the LP commands
// (Burg, SVD, polynomial roots, roots to peaks), the arrays where they keep
// coefficients, roots and decompositions between commands, and the checks
// and listing they have in common.
//
// Data are the current complex 1D set: n = si1_1d/2 points x_1..x_n.
// Forward coefficients a_1..a_p predict x_k = -sum a_i x_{k-i}, backward
// ones b_1..b_p predict x_k = -sum b_j x_{k+j}.
#pragma once
#include <complex>
#include <cstdint>
#include <vector>

using LpComplex = std::complex<double>;

struct LpParams {
    double power = 0;             // prediction-error power of the last Burg estimate
    float freqlist_shift = 0;     // maximum distance of FREQLIST
    float freqlist_center = 0;    // centre of FREQLIST
    float relax = 0;              // $RELAX: relaxation rate or slope
    float calibdi_2 = 0;          // $CALIBDI[2]: reference relaxation rate
    float calibdi_1 = 0;          // $CALIBDI[1]: reference distance
    float dist = 0;               // $DIST
    float rcryst = 0;             // $RCRYST
    float rcryst_chi2 = 0;        // chi-square of RCRYST
    int32_t order = 10;           // $ORDER
    int32_t lp_size = 10;         // data size of the SVD commands and RT->PK, in words
    int32_t nsvd = 0;             // $NSVD: singular values kept
    int32_t meth = 0;             // proton-pair code of METH
    int32_t svd_rows = 0;         // rows of the SVD data matrix
    int32_t svd_cols = 0;         // its columns (the SVD order)
    int32_t nrt = 0;              // $NRT: roots in each of the three root arrays
    int32_t nar = 0;              // $NAR: coefficients in the two AR arrays
};
extern LpParams g_lp;

// Storage of the LP commands, apart from the data areas so that no data
// set is overwritten. Sized once from the build profile at the first use.
// Matrices are column-major. The coefficient, root and singular value
// arrays keep their contents between commands; the rest is work space of
// one command.
struct LpArrays {
    std::vector<LpComplex> u;          // U of the SVD, FIT_MAX^2, leading dimension svd_rows
    std::vector<LpComplex> v;          // V of the SVD (not V^H), FIT_MAX^2, leading dimension svd_cols
    std::vector<LpComplex> hankel;     // SVD data matrix, FIT_MAX^2, leading dimension svd_rows
    std::vector<LpComplex> fwd_err;    // Burg forward errors ($MEM_PRO_1D/2)
    std::vector<LpComplex> bwd_err;    // Burg backward errors ($MEM_PRO_1D/2)
    std::vector<LpComplex> square;     // AR_MAX^2: the Gram matrix of RT->PK, the distance table of RTMATCH
    std::vector<int32_t> ipvt;         // AR_MAX pivot indices of the complex LU of RT->PK
    std::vector<LpComplex> singular;   // AR_MAX singular values, descending, imaginary parts 0
    std::vector<LpComplex> work1;      // AR_MAX
    std::vector<LpComplex> work2;      // AR_MAX
    std::vector<LpComplex> work3;      // 8 AR_MAX
    std::vector<LpComplex> ar_forward;     // AR_MAX forward coefficients a_1..a_nar
    std::vector<LpComplex> ar_backward;    // AR_MAX backward coefficients b_1..b_nar
    std::vector<LpComplex> root_matched;   // AR_MAX matched roots
    std::vector<LpComplex> root_forward;   // AR_MAX roots of the forward polynomial
    std::vector<LpComplex> root_backward;  // AR_MAX roots of the backward polynomial
};
// The arrays, allocated (zero) at the first call.
LpArrays& lp_arrays();

// The checks that most LP commands run first, in this order: itype_1d 1,
// $DIM 1, si1_1d <= size_max (pass 0 to skip the size). Each failure ends
// the command through interp_fail and returns 1.
int lp_check_data(int32_t size_max);
// "Order should be smaller than: " and the limit, as one list-directed
// line through interp_fail; returns 1. Other texts of the same layout
// ("... should be smaller than: ") take the text as well.
int lp_fail_limit(const char* text, long long limit);
int lp_fail_order_limit(long long limit);

// Backward coefficients from forward ones: b_i = a_{p-i}/a_p, b_p = 1/a_p
// (roots 1/z for forward roots z); a copy of a when a_p is exactly 0.
void lp_backward_from_forward(const LpComplex* a, int32_t p, LpComplex* b);

// Reads "From which element ?" (default 1) and "To which element ?  "
// (default count); 1 when a read fails or the bounds are not
// 1 <= from <= to <= count (the caller gives the message).
int lp_read_range(int32_t count, int& from, int& to);

// Lists entries from..to (1-based) of a complex array: the real part and
// the imaginary part each on a line of its own (F15.6), on the terminal
// and then as plain records in the journal.
void lp_list_array(const LpComplex* array, int32_t from, int32_t to);
