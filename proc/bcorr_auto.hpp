// Automatic baseline correction of one line: the line is smoothed, cut
// into baseline and signal points, a baseline is estimated from the
// baseline points alone and subtracted, pass after pass until the
// correction becomes small against the line.
//
// Every step works on the work vectors of a BcorrWork, so the steps can be
// run one by one on vectors of any capacity. The repeated steps (passes,
// averaging passes, cluster iterations) stop early on Control-C, leaving
// their vectors half made: a caller that sees the interrupt flag keeps
// nothing of them. Point indices in segments are 1-based, as the user sees
// them; arrays are 0-based.
#pragma once
#include <cstdint>
#include <string>

// The settings of the automatic correction (start-up values = BCORRP0).
struct BaselineParams {
    int32_t smooth1 = 11;      // units digit 1: moving average; tens digit 1: hysteresis
    int32_t segm1 = 12;        // 0..4, +10 morphological filtering
    int32_t segm2 = 0;         // 0 one segment, 1 from the WINDOW buffer, 2 automatic
    int32_t approx = 11;       // units: 0 moving average, 1 Legendre; tens: interpolate signal; hundreds: elastic
    int32_t degre = 10;        // highest polynomial degree
    int32_t nsegm = 0;         // segments of the last line corrected
    float morphob = 3;         // half-widths in window units
    float morphos = 0;
    float winma = 2;
    float winma2 = 5;
    int32_t iterma2 = 2;
    int32_t blciter = 10;      // passes per line at most
    float winsegm2 = 4;
    float winlin = 10;
    int32_t dcalgo = 10;       // cluster features: +1 value, +10 1st, +100 2nd derivative
    int32_t dciter = 30;
    int32_t dcdistance = 0;    // 0 sum of absolute differences, 1 Euclidean
    float blcu = 4;
    float blcv = 2;
    float blcw = 0.01f;        // passes stop when rms(correction) <= blcw * rms(line)
    float sdb = 0;
    float sds = 0;
    float scb = 0;
    float scs = 0;
    float dcfactor = 10000;
    float levelsegm2 = 0.2f;
    float levelhyste = 0.01f;
    int32_t blocbase = 1024;   // window unit: u = (n-1)/blocbase + 1
    std::string text;          // the DCALGO line of the listing
};
extern BaselineParams g_baseline;

constexpr int32_t BCORR_DEGREE_MAX = 10;
constexpr int32_t BCORR_SEGMENT_MAX = 11;
constexpr int32_t BCORR_WORK_VECTORS = 21;

// The triangular factor R (A = QR) of the sampled polynomials of one
// segment length: it depends on the length alone, so the lines of a 2D set
// and the passes of a line share it with the basis vectors.
struct BcorrFitFactor {
    int32_t len = 0;   // 0: none yet
    int32_t degree = -1;
    double r[BCORR_DEGREE_MAX + 1][BCORR_DEGREE_MAX + 1] = {};
};

// The 21 work vectors, capacity words each. The basis vectors hold the
// Legendre polynomials sampled on the points of the last segment length
// fitted, from -1 at its first point to 1 at its last.
struct BcorrWork {
    int32_t capacity = 0;
    float* feature[3] = {};
    float* basis[BCORR_DEGREE_MAX + 1] = {};
    float* spare = nullptr;
    float* v = nullptr;    // the line being corrected
    float* w1 = nullptr;   // the line less its mean
    float* w2 = nullptr;   // smoothed, later the 1st derivative
    float* w3 = nullptr;   // 2nd derivative
    float* m = nullptr;    // mask (1 baseline, 0 signal), later the baseline-only data
    float* w4 = nullptr;   // baseline estimate
    BcorrFitFactor fit;    // of the basis vectors as they stand
};
// The vectors laid one after the other over 21*capacity words.
BcorrWork bcorr_work_over(float* words, int32_t capacity);
// The program's own vectors, BCORR_MAX words each, allocated at first use
// (apart from the data areas, so nothing saved there is touched).
BcorrWork& bcorr_work();

struct BcorrSegments {
    int32_t count = 0;
    int32_t start[BCORR_SEGMENT_MAX] = {};
    int32_t end[BCORR_SEGMENT_MAX] = {};
};

// WINDOW values of the line's own axis; points past len count as 1 (the
// value of a window never set).
struct BcorrWindow {
    const float* w = nullptr;
    int32_t len = 0;
    float at(int32_t i) const { return (w && i >= 1 && i <= len) ? w[i - 1] : 1.0f; }   // 1-based
};

// ---- the steps --------------------------------------------------------------

int32_t bcorr_window_unit(int32_t n, int32_t blocbase);
int32_t bcorr_half_width(float setting, int32_t unit);   // int(setting * unit)
double bcorr_rms(const float* x, int32_t n);
void bcorr_remove_mean(const float* in, float* out, int32_t n);
void bcorr_smooth_hysteresis(const float* x, float* y, int32_t n, float level);
// Half-width m points; with whole_line a window as wide as the line gives
// the mean everywhere, else windows are clipped to the line.
void bcorr_moving_average(const float* in, float* out, int32_t n, int32_t m, bool whole_line);
// x becomes its 1st derivative; d2 (when not null, not x) gets the 2nd.
void bcorr_derivatives(float* x, float* d2, int32_t n);
// Returns the deviation b of the last repetition.
float bcorr_segment_stddev(const float* x, float* m, int32_t n, float blcu, float blcv);
void bcorr_segment_derivatives(const float* d1, const float* d2, float* m, int32_t n, const BaselineParams& p);
// Fills the feature vectors from w1 and w2; returns how many.
int32_t bcorr_cluster_features(const BaselineParams& p, BcorrWork& w, int32_t n);
void bcorr_cluster_kmeans(const BaselineParams& p, BcorrWork& w, int32_t n, int32_t features, int verbose);
// tmp: n words of scratch.
void bcorr_morphological_filter(float* m, float* tmp, int32_t n, int32_t unit, float morphob, float morphos);
void bcorr_segment_interactive(const float* m, int32_t n, const BcorrWindow& win, BcorrSegments& seg);
void bcorr_segment_automatic(const float* v, const float* m, int32_t n, const BaselineParams& p, BcorrSegments& seg);
// m: the mask in, the baseline-only data out.
void bcorr_linear_interpolation(const BaselineParams& p, BcorrWork& w, int32_t n);
void bcorr_iterated_moving_average(float* m, float* w4, int32_t n, int32_t h, int32_t passes);
void bcorr_min_envelope_average(float* m, float* w4, const float* v, int32_t n, int32_t h, int32_t passes);
// The polynomials 0..degre on len points into the basis vectors, with
// their factor.
void bcorr_basis_functions(BcorrWork& w, int32_t degre, int32_t len);
// The least-squares polynomial of every segment into w4, joined by cubics;
// a segment of L points carries a degree of at most L - 1.
void bcorr_least_squares(BcorrWork& w, int32_t n, int32_t degre, const BcorrSegments& seg);
// Fills w4 (1-based a..b) with the cubic matching the values and slopes.
void bcorr_cubic_join(float* w4, int32_t n, int32_t a, double ya, double da, int32_t b, double yb, double db);

// ---- the pass ---------------------------------------------------------------

enum class BcorrStage {
    smooth,        // w2 smoothed
    derivatives,   // w2 1st, w3 2nd derivative of the smoothed line
    segment,       // segments found, m the baseline-only data
    estimate,      // w4 the baseline estimate
    correct,       // v -= w4
};
// One pass on v[0..n-1] up to a stage. Sets p.nsegm from the
// segmentation.
void bcorr_pass(BaselineParams& p, BcorrWork& w, int32_t n, int verbose, const BcorrWindow& win, BcorrSegments& seg,
                BcorrStage upto);
// Corrects v[0..n-1] pass after pass until the stop test holds; returns
// the number of passes run.
int32_t bcorr_auto_vector(BaselineParams& p, BcorrWork& w, int32_t n, int verbose, const BcorrWindow& win);
