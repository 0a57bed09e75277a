// Maximum entropy reconstruction: a non-negative real image f whose
// predicted data A f match the measured data d (chi-square down to the
// number of data words) while its entropy grows.
//
// A run works in the 3D area, cut into eight slots of $MEM_MAX/8 words:
// 0 the image, 2 the entropy gradient, 3 the residual, the chi-square
// gradient and then the target image, 4 the data (the DATA area starts
// there), 5 a trial image of the line search, turned in place into its
// predicted data, 6 the previous and 7 the conjugate direction. Nothing is
// allocated while it runs.
#pragma once
#include <cstdint>
#include <string>

struct MaxEntParams {
    float lambda = 0;        // LAMBDA: Lagrange multiplier of chi-square
    float lambda_trial = 0;  // lambda proposed by the last iteration
    float lambsp = 5.0f;     // LAMBSP: factor on the proposed lambda
    float entropy = 1.0f;    // S of the last iteration
    float image_sum = 1.0f;  // sum of the image
    float increm = 0.5f;     // INCREM: relaxation of the lambda update
    float noise = 0;         // $NOISE: noise level of the data
    float shift = 0;         // $SHIFT: overall baseline offset
    float step = 1.2f;       // step of the last iteration: STEP, or what the line search found
    float noise2 = 0;        // noise squared, 1.0 when the noise is 0
    float q = 1.0f;          // Q = S - lambda*chi2
    float chi2 = 0;          // chi-square of the last iteration (not divided by the data size)
    float cos_angle = 1.0f;  // cosine between the gradients of S and chi2
    float ivalue = 1.0f;     // IVALUE: level of the starting image
    float filter_norm = 0;   // norm of the response, per run
    float stepmax = 1.2f;    // STEPMAX: outer limit of the line search
    float escale = 1.0f;     // ESCALE: scale of the entropy normaliser
    float tolerance = 0.01f; // TOLERANCE: of the line search (also used by other fits)
    int iter_count = 0;      // iterations done; 0: the next run starts afresh
    int algo = 111;          // ALGO: units update rule, tens step search, hundreds Wu correction
    int overit = 0;          // OVERIT: 1 ignores the chi-square stop
    int output = 0;          // OUTPUT: 1 prints the image after each iteration
    int iter = 10;           // ITER: limit of the cumulative count, 0 until converged
    int miniter = 4;         // MINITER: line-search iterations (also AUTOPHASE)
    int filter = 1;          // FILTER: 0 none, 1 automatic, 2 experimental
    int lambcont = 1;        // LAMBCONT: lambda control 0, 1 or 2
    int ndisp = 5;           // NDISP: display every n iterations, 0 never
    float explim_exp = 1.0f; // exp(EXPLIM)
    float explim = 0;        // EXPLIM: start of the linear tail of the exponential
    int filter_on = 0;       // the response is applied in this run
    int sumcons = 0;         // SUMCONS: the first data word stays out of the response and weights
    int nchannel = 1;        // NCHANNEL
    char multiplet = 0;      // J-modulation mode of JCONS and JMULT, 'P' or 'A'; 0 until set
    float fixed_step = 1.2f; // STEP: the step when no line search runs; a search never changes it

    // The first data word that SUMCONS 1 set aside, and the data set it
    // came from (dim 0: nothing kept).
    float sumcons_word = 0;
    int sumcons_dim = 0;
    int32_t sumcons_size = 0;
    int sumcons_itype = 0;
};
extern MaxEntParams g_maxent;

constexpr int32_t HISTORY_MAX = 1000;

// Element k is written after iteration k while k < HISTORY_MAX.
struct MaxEntHistory {
    float ent[HISTORY_MAX];   // S / ln N
    float chi[HISTORY_MAX];   // chi2 / D
    float lamb[HISTORY_MAX];  // lambda
    float conv[HISTORY_MAX];  // 1 - cos_angle
    float step[HISTORY_MAX];  // step
    float sum[HISTORY_MAX];   // image sum
};
extern MaxEntHistory g_maxent_history;

// The words held by the history: the iteration count, at most HISTORY_MAX.
int32_t maxent_history_length();

// Sizes of a run. 1D: n = nch*l image words, channel c at (c-1)*l; data of
// d words. 2D: the first channel is an i1 x i2 image (n = i1*i2*nch words
// in all), the data d1 x d2 = d words.
struct MaxEntShape {
    int dim = 1;
    int nch = 1;
    int32_t n = 0;
    int32_t l = 0;
    int32_t d = 0;
    int32_t i1 = 0, i2 = 0;
    int32_t d1 = 0, d2 = 0;
};
// The shape the operators use; maxent_run sets it from the sizes.
extern MaxEntShape g_maxent_shape;

// The shape of the image in the current data area ($SI1_2D counting
// nch channels when rows_hold_channels) against the data of the DATA area.
MaxEntShape maxent_shape_of_current(bool rows_hold_channels);
// Whether the slots, the data area and the response buffer hold a run of
// this shape: the commands refuse it otherwise ("Size too big for operation").
bool maxent_shape_fits(const MaxEntShape& s);

// FilterBuffer: $MEM_PRO_1D words, the response per channel. 1D: channel
// c at word (c-1)*d. 2D: the F2 factor (i2 words) then the F1 factor.
float* filter_buffer();
// Slot k (0..7) of the 3D area.
float* maxent_slot(int k);

// Runs iterations until a stop condition. The image is in slot 0, the
// data in slot 4, DataAreaParams and the image sizes are set. A run that
// diverges (an iteration whose chi-square, entropy, image sum or lambda is
// not a finite float, or whose image has become all zero) is stopped at
// that iteration, which is neither printed nor counted, with the image of
// the iteration before it back in slot 0; the text returned says where
// and why ("" for a run that ended normally).
std::string maxent_run(int verbose);
// One iteration; "" or, when its numbers show the run diverging, why (the
// image is then left as the last sound iteration of the run had it).
std::string maxent_iteration(int verbose);
void maxent_init();
float maxent_line_function(float t);
float maxent_exp_limited(float x);

// Fills FilterBuffer for FILTER and the run's shape.
void maxent_prepare_filter();
// The same for explicit sizes: 1D fills n1 words and normalises
// FILTER 2 blocks of block words; 2D fills the factors of n2 and n1 words.
void maxent_prepare_filter_for(int dim, int32_t n1, int32_t n2, int32_t block, int nch);

// The response operator A (image -> data) and its transpose, by dim, with
// g_maxent_shape. out must hold max(image, data) words.
void maxent_forward(float* out, const float* image, int dim);
void maxent_transpose(float* image, const float* data, int dim);
void maxent_forward_1d(float* out, const float* image, const MaxEntShape& s);
void maxent_forward_2d(float* out, const float* image, const MaxEntShape& s);
void maxent_transpose_1d(float* image, const float* data, const MaxEntShape& s);
void maxent_transpose_2d(float* image, const float* data, const MaxEntShape& s);
