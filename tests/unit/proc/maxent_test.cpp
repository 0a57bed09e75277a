// The MaxEnt operators, the response, one iteration per update rule and the
// history, against values worked out by hand from the definitions:
// fft_real(-1, +1) gives word 1 = (sum x)/2, word 2 = -(alternating sum)/2
// and bins X_k = sum x_j exp(-2 pi i j k / L); fft_real(+1, -1) gives
// y_j = x(1) + sum over k = 1 .. L/2-1 of Re(z_k exp(2 pi i j k / L)), the
// Nyquist word being dropped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/spectral.hpp"
#include "data/vec.hpp"
#include "data/work_area.hpp"
#include "lang/profile.hpp"
#include "proc/maxent.hpp"
#include "proc/maxent_math.hpp"
#include "proc/maxent_math_wide.hpp"
#include "proc/processing.hpp"

namespace {

using V = std::vector<float>;

class MaxEntTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        area_init();
        g_maxent = MaxEntParams{};
        g_proc = ProcessingParams{};
        g_maxent_shape = MaxEntShape{};
        vec_fill(window_buffer(), 1.0f, kBuildProfile.mem_pro_1d);
        vec_fill(filter_buffer(), 1.0f, kBuildProfile.mem_pro_1d);
    }
    void TearDown() override
    {
        g_maxent = MaxEntParams{};
        g_maxent_shape = MaxEntShape{};
    }

    static MaxEntShape shape_1d(int32_t l, int32_t d, int nch = 1)
    {
        MaxEntShape s;
        s.dim = 1;
        s.nch = nch;
        s.l = l;
        s.n = l * nch;
        s.d = d;
        return s;
    }
    static MaxEntShape shape_2d(int32_t i1, int32_t i2, int32_t d1, int32_t d2)
    {
        MaxEntShape s;
        s.dim = 2;
        s.i1 = i1;
        s.i2 = i2;
        s.n = i1 * i2;
        s.d1 = d1;
        s.d2 = d2;
        s.d = d1 * d2;
        return s;
    }
};

bool same_float(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void expect_words(const float* got, const V& want, float tol = 1e-6f)
{
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << "word " << i + 1;
}

TEST_F(MaxEntTest, ForwardOfADelta1d)
{
    // A unit image at word 3 of 8: bins exp(-i*pi*k/2).
    struct Case {
        const char* what;
        int32_t l, d;
        V want;
    };
    const Case cases[] = {
        {"image as long as the data", 8, 8, {0.5f, -0.5f, 0, -1, -1, 0, 0, 1}},
        {"data shorter: cut", 8, 6, {0.5f, -0.5f, 0, -1, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        V image(c.l, 0.0f), out(16, 7.0f);
        image[2] = 1;
        maxent_forward_1d(out.data(), image.data(), shape_1d(c.l, c.d));
        expect_words(out.data(), c.want);
    }
    // Data longer than the image: the words beyond the image are 0.
    V image(4, 0.0f), out(8, 7.0f);
    image[1] = 2;
    maxent_forward_1d(out.data(), image.data(), shape_1d(4, 6));
    expect_words(out.data(), {1, 1, 0, -2, 0, 0});
}

TEST_F(MaxEntTest, ForwardAddsChannelsAndAppliesTheResponse)
{
    // Two channels of 4 words; the delta sits in channel 2 at word 2 and
    // reaches channel 1's words through the sum.
    V image{0, 0, 0, 0, 0, 1, 0, 0}, out(8, 7.0f);
    maxent_forward_1d(out.data(), image.data(), shape_1d(4, 4, 2));
    expect_words(out.data(), {0.5f, 0.5f, 0, -1});

    // The response of channel c starts at word (c-1)*D + 1; with SUMCONS the
    // first word keeps its unfiltered value.
    g_maxent.filter_on = 1;
    float* r = filter_buffer();
    for (int i = 0; i < 4; ++i) r[i] = 3, r[4 + i] = 2;
    V single{0, 1, 0, 0}, got(4);
    maxent_forward_1d(got.data(), single.data(), shape_1d(4, 4));
    expect_words(got.data(), {1.5f, 1.5f, 0, -3});
    maxent_forward_1d(out.data(), image.data(), shape_1d(4, 4, 2));
    expect_words(out.data(), {1, 1, 0, -2});
    g_maxent.sumcons = 1;
    maxent_forward_1d(got.data(), single.data(), shape_1d(4, 4));
    expect_words(got.data(), {0.5f, 1.5f, 0, -3});
}

TEST_F(MaxEntTest, TransposeOfOneExponential1d)
{
    // Data point k = exp(-2 pi i k q / 8) with q = 2: the image is
    // 1 + sum cos(2 pi k (j - q) / 8) over k = 1..3, which the dropped
    // Nyquist word leaves at 4 on the line, 1 at odd distances, 0 at even.
    V data(8);
    for (int k = 0; k < 4; ++k) {
        const double a = -2.0 * M_PI * k * 2 / 8;
        data[2 * k] = float(std::cos(a));
        data[2 * k + 1] = float(std::sin(a));
    }
    V image(8, 7.0f);
    maxent_transpose_1d(image.data(), data.data(), shape_1d(8, 8));
    expect_words(image.data(), {0, 1, 4, 1, 0, 1, 0, 1}, 1e-5f);

    // Shorter data are padded with zeros: only the first point remains,
    // whose real part spreads evenly.
    maxent_transpose_1d(image.data(), data.data(), shape_1d(8, 1));
    expect_words(image.data(), {1, 1, 1, 1, 1, 1, 1, 1});

    // Each channel gets the same data through its own response.
    g_maxent.filter_on = 1;
    float* r = filter_buffer();
    for (int i = 0; i < 2; ++i) r[i] = 2, r[2 + i] = -1;
    V two(8);
    const V first_point{3, 5};
    maxent_transpose_1d(two.data(), first_point.data(), shape_1d(4, 2, 2));
    // One point of data: y_j = its real part times the channel's response.
    expect_words(two.data(), {6, 6, 6, 6, -3, -3, -3, -3});
}

TEST_F(MaxEntTest, TwoDimensionalOperators)
{
    // A unit image at (1,1) of 4 x 4: every row bin is (0.5, -0.5, 1, 0)
    // on row 1; the columns spread it as (1/2, -1/2, 1, 0) times that word.
    V image(16, 0.0f), out(32, 7.0f);
    image[0] = 1;
    maxent_forward_2d(out.data(), image.data(), shape_2d(4, 4, 4, 4));
    expect_words(out.data(), {0.25f, -0.25f, 0.5f, 0, -0.25f, 0.25f, -0.5f, 0, 0.5f, -0.5f, 1, 0, 0, 0, 0, 0});
    // Data of 2 x 2: the first two rows and columns; data of 5 x 6: padded.
    maxent_forward_2d(out.data(), image.data(), shape_2d(4, 4, 2, 2));
    expect_words(out.data(), {0.25f, -0.25f, -0.25f, 0.25f});
    maxent_forward_2d(out.data(), image.data(), shape_2d(4, 4, 5, 6));
    expect_words(out.data(), {0.25f, -0.25f, 0.5f, 0, 0, 0, -0.25f, 0.25f, -0.5f, 0, 0, 0});
    for (int i = 18; i < 30; ++i) EXPECT_EQ(out[i], 0.0f) << i;

    // The transpose of data (1, 0 | 0, 0) in a 4 x 4 image: a constant 1.
    V data{1, 0, 0, 0};
    maxent_transpose_2d(out.data(), data.data(), shape_2d(4, 4, 2, 2));
    expect_words(out.data(), V(16, 1.0f));

    // The separable response: F2 factor first, then F1, on the image grid.
    g_maxent.filter_on = 1;
    float* r = filter_buffer();
    const float f[] = {2, 1, 1, 1, 3, 1, 1, 1};
    for (int i = 0; i < 8; ++i) r[i] = f[i];
    maxent_forward_2d(out.data(), image.data(), shape_2d(4, 4, 2, 2));
    expect_words(out.data(), {1.5f, -0.75f, -0.5f, 0.25f});
}

TEST_F(MaxEntTest, Filter2ScalesEachChannelToMeanSquareOne)
{
    g_maxent.filter = 2;
    float* r = filter_buffer();
    const V blocks{3, 3, 3, 3, 0, 0, 0, 0, 1, -1, 2, 0};
    for (size_t i = 0; i < blocks.size(); ++i) r[i] = blocks[i];
    testing::internal::CaptureStdout();
    maxent_prepare_filter_for(1, 4, 0, 4, 3);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said, " Channel 2 is wrong!\n");
    // 36/4 -> 1: 3 becomes 1; an empty block stays 0; 6/4 -> sqrt(4/6).
    const float s = std::sqrt(4.0f / 6.0f);
    expect_words(r, {1, 1, 1, 1, 0, 0, 0, 0, s, -s, 2 * s, 0});

    // 2D: the F2 and F1 factors of each channel on their own.
    // F2 (6 words): 24/6 -> 1, scale 1/2; F1 (4 words): 64/4 -> 1, scale 1/4.
    const V factors{2, 2, 0, 0, 0, 4, 4, 4, 4, 4};
    for (size_t i = 0; i < factors.size(); ++i) r[i] = factors[i];
    maxent_prepare_filter_for(2, 4, 6, 0, 1);
    expect_words(r, {1, 1, 0, 0, 0, 2, 1, 1, 1, 1});
}

TEST_F(MaxEntTest, Filter1BuildsTheWindowsOfTheResponse)
{
    g_maxent.filter = 1;
    g_proc.lb1 = 4000;
    maxent_prepare_filter_for(1, 4, 0, 4, 1);
    // exp(-lb*0.00025*(i-1)) with i the first word of each complex point:
    // (1, 1, e^-2, e^-2).
    const float e = std::exp(-2.0f);
    expect_words(filter_buffer(), {1, 1, e, e});
    g_maxent.filter = 0;
    maxent_prepare_filter_for(1, 4, 0, 4, 1);
    expect_words(filter_buffer(), {1, 1, 1, 1});
}

// One iteration on 16 points: the data a delta of height 4 at word 1,
// noise 1. The start image is the constant 4/16 = 0.25 (the transpose of
// the data is 4 everywhere), so A f = (2, 0, ...), R = (-2, 0, ...),
// chi2 = 4, gC = -4 everywhere, S = ln 16, lambda = (S/4)/4, Q = 3S/4,
// k = lambda*Ah = S/4 with Ah = 4, and k*gC = -S on every word.
class MaxEntIteration : public MaxEntTest {
protected:
    void start(int algo)
    {
        MaxEntShape& s = g_maxent_shape;
        s = shape_1d(16, 16);
        g_data_area = DataAreaParams{};
        g_data_area.size = g_data_area.si1 = 16;
        g_data_area.dim = 1;
        g_data_area.itype = 1;
        g_data_area.lost = 0;
        float* d = maxent_slot(4);
        vec_fill(d, 0.0f, 16);
        d[0] = 4;
        g_maxent.noise = 1;
        g_maxent.algo = algo;
        maxent_init();
    }
    static float image(int i) { return maxent_slot(0)[i]; }
};

// In 1D with one channel and an image at least as long as the data, the
// residual pass applies the response of both operators itself. The
// chi-square and the gradient must keep the bits of the operators applied
// one by one: the weights and the words of the image beyond the data
// included, and with SUMCONS on (its first word kept out; the passes stay
// separate then). ALGO 2 leaves t = f + (gS - lambda*gC) in slot 3, which
// gives gC back.
TEST_F(MaxEntTest, ResidualPassTakesTheResponseOfBothOperators)
{
    for (const int sumcons : {0, 1})
        for (const int32_t l : {64, 128}) {
            SCOPED_TRACE(testing::Message() << "SUMCONS " << sumcons << ", image " << l);
            const int32_t d = 64;
            g_maxent = MaxEntParams{};
            g_maxent_shape = shape_1d(l, d);
            g_maxent.sumcons = sumcons;
            g_maxent.algo = 2;
            g_maxent.noise = 0.5f;
            g_maxent.noise2 = 0.25f;
            g_maxent.filter_on = 1;
            g_maxent.iter_count = 1;   // weighted from the second iteration on
            uint32_t seed = 99;
            auto next = [&seed] {
                seed = seed * 1664525u + 1013904223u;
                return float(seed >> 8) / 16777216.0f;
            };
            float* f = maxent_slot(0);
            float* data = maxent_slot(4);
            for (int32_t i = 0; i < l; ++i) f[i] = 0.1f + next();
            for (int32_t i = 0; i < d; ++i) {
                data[i] = 4 * next() - 2;
                window_buffer()[i] = 0.5f + next();
                filter_buffer()[i] = 0.9f * std::exp(-0.03f * float(i));
            }
            // The reference: the operators one by one.
            const V f0(f, f + l);
            V a(l), r(d), gc(l), gs(l);
            maxent_forward(a.data(), f, 1);
            const float two = 2.0f / g_maxent.noise2;
            double rr = me_residual_weighted(r.data(), a.data(), data, window_buffer(), d, two);
            if (sumcons == 1) {
                const float u0 = a[0] - data[0], r0 = u0 * window_buffer()[0];
                r[0] = two * u0;
                rr += double(u0) * double(u0) - double(r0) * double(r0);
            }
            maxent_transpose(gc.data(), r.data(), 1);
            MeImageSums sums;
            me_entropy_dots(f0.data(), gc.data(), g_maxent.escale, l, gs.data(), sums);

            maxent_iteration(0);
            EXPECT_TRUE(same_float(g_maxent.chi2, float(rr) / g_maxent.noise2));
            const float* t = maxent_slot(3);
            for (int32_t i = 0; i < l; ++i) {
                const float want = f0[i] + (gs[i] - g_maxent.lambda * gc[i]);
                EXPECT_TRUE(same_float(t[i], want)) << "word " << i << ": " << t[i] << " " << want;
            }
        }
}

// The same in 2D, where the response and the weights are separable and
// the residual is taken row by row (SUMCONS off, image the size of the
// data, from the second iteration on).
TEST_F(MaxEntTest, ResidualPassTakesTheResponseOfBothOperators2d)
{
    const int32_t i1 = 8, i2 = 32;
    g_maxent = MaxEntParams{};
    g_maxent_shape = shape_2d(i1, i2, i1, i2);
    g_maxent.algo = 2;
    g_maxent.noise = 0.5f;
    g_maxent.noise2 = 0.25f;
    g_maxent.filter_on = 1;
    g_maxent.iter_count = 1;
    uint32_t seed = 7;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / 16777216.0f;
    };
    const int32_t n = i1 * i2;
    float* f = maxent_slot(0);
    float* data = maxent_slot(4);
    for (int32_t i = 0; i < n; ++i) {
        f[i] = 0.1f + next();
        data[i] = 4 * next() - 2;
    }
    for (int32_t j = 0; j < i1 + i2; ++j) {
        window_buffer()[j] = 0.5f + next();
        filter_buffer()[j] = 0.9f * std::exp(-0.05f * float(j % i2));
    }
    const V f0(f, f + n);
    V a(n), r(n), gc(n), gs(n);
    maxent_forward(a.data(), f, 2);
    const float two = 2.0f / g_maxent.noise2;
    double rr = 0;
    for (int32_t i = 0; i < i1; ++i)
        rr += me_residual_row(r.data() + i * i2, a.data() + i * i2, data + i * i2, window_buffer(),
                              window_buffer()[i2 + i], i2, two);
    maxent_transpose(gc.data(), r.data(), 2);
    MeImageSums sums;
    me_entropy_dots(f0.data(), gc.data(), g_maxent.escale, n, gs.data(), sums);

    maxent_iteration(0);
    EXPECT_TRUE(same_float(g_maxent.chi2, float(rr) / g_maxent.noise2));
    const float* t = maxent_slot(3);
    for (int32_t i = 0; i < n; ++i) {
        const float want = f0[i] + (gs[i] - g_maxent.lambda * gc[i]);
        EXPECT_TRUE(same_float(t[i], want)) << "word " << i << ": " << t[i] << " " << want;
    }
}

TEST_F(MaxEntIteration, StartImage)
{
    start(1);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(image(i), 0.25f);
    EXPECT_EQ(g_maxent.noise2, 1.0f);
}

TEST_F(MaxEntIteration, FirstIterationPerUpdateRule)
{
    const double S = std::log(16.0);
    struct Case {
        int algo;
        double target;  // t on every word
    };
    const Case cases[] = {
        {0, std::exp(-1.0 + S)},    // exp(-1 - k gC)
        {1, 1.0 * 4},               // exp_limited(-S + S) * Ah, EXPLIM 0: (0 + 1 - 0) * e^0
        {2, 0.25 + S / 4},          // f + (gS - lambda gC), gS = 0
        {3, 0.25 + S / 4},          // f + d, d = gS - lambda gC the first direction
        {101, 1.0 * 4},             // no Wu correction on the first iteration
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.algo);
        start(c.algo);
        maxent_iteration(0);
        const MaxEntParams& p = g_maxent;
        EXPECT_FLOAT_EQ(p.chi2, 4.0f);
        EXPECT_FLOAT_EQ(p.entropy, float(S));
        EXPECT_FLOAT_EQ(p.lambda, float(S / 16));
        EXPECT_FLOAT_EQ(p.q, float(0.75 * S));
        EXPECT_EQ(p.cos_angle, 0.0f);
        EXPECT_FLOAT_EQ(p.image_sum, 4.0f);
        // Fixed STEP 1.2: f := max(0, -0.2 f + 1.2 t).
        const double want = -0.2 * 0.25 + 1.2 * c.target;
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(image(i), want, 2e-6 * want) << "word " << i;
    }
}

TEST_F(MaxEntIteration, SecondIterationOfTheConjugateGradient)
{
    // The image stays constant, so gS stays 0 and the direction is
    // -lambda*gC. Iteration 1: lambda := 0.5 lambda + 0.5*5*lambda (the
    // trial is lambda itself when a = 0), beta = d1 (d1 - d0) / d0^2.
    start(3);
    maxent_iteration(0);
    g_maxent.iter_count = 1;
    const double S = std::log(16.0);
    const double f1 = -0.2 * 0.25 + 1.2 * (0.25 + S / 4);
    const double d0 = S / 4;
    const double r0 = 16 * f1 / 2 - 4;
    const double lambda = 3 * S / 16;
    const double d1 = -lambda * 2 * r0;
    const double beta = d1 * (d1 - d0) / (d0 * d0);
    const double t = f1 + d1 + beta * d0;
    maxent_iteration(0);
    EXPECT_NEAR(g_maxent.chi2, r0 * r0, 1e-4 * r0 * r0);
    EXPECT_NEAR(g_maxent.lambda, lambda, 1e-6);
    const double want = std::max(0.0, -0.2 * f1 + 1.2 * t);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(image(i), want, 1e-4 * std::max(1.0, want)) << i;
}

TEST_F(MaxEntIteration, ZeroPreviousDirectionStopsTheStep)
{
    start(3);
    maxent_iteration(0);
    g_maxent.iter_count = 1;
    vec_fill(maxent_slot(6), 0.0f, 16);
    const float before = image(5);
    maxent_iteration(0);
    EXPECT_EQ(g_maxent.step, 0.0f);
    EXPECT_EQ(image(5), before);
}

TEST_F(MaxEntIteration, LineSearchFindsALowerValue)
{
    // ALGO 11: the step is Brent's abscissa on (0, 0, STEPMAX).
    start(11);
    maxent_iteration(0);
    const float step = g_maxent.step;
    EXPECT_GT(step, 0.0f);
    EXPECT_LE(step, 1.2f);
}

TEST_F(MaxEntIteration, GuardsAgainstZeroChiSquare)
{
    // Data matched exactly by the start image: chi2 = 0 keeps LAMBDA.
    start(1);
    vec_fill(maxent_slot(0), 0.0f, 16);
    vec_fill(maxent_slot(4), 0.0f, 16);
    g_maxent.lambda = 0.125f;
    maxent_iteration(0);
    EXPECT_EQ(g_maxent.chi2, 0.0f);
    EXPECT_EQ(g_maxent.lambda, 0.125f);
    EXPECT_FALSE(std::isnan(g_maxent.q));
}

TEST_F(MaxEntIteration, RunStopsAndKeepsAtMostAThousandEntries)
{
    start(1);
    g_spec.dim = 1;
    g_spec.si1_1d = 16;
    g_maxent.filter = 0;
    // Lambda held at 0: the flat image is its own target, so the run goes
    // the whole way without diverging.
    g_maxent.lambcont = 0;
    g_maxent.overit = 1;
    g_maxent.iter = 1004;
    g_maxent.ndisp = 0;
    testing::internal::CaptureStdout();
    maxent_run(0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_maxent.iter_count, 1005);
    EXPECT_EQ(maxent_history_length(), HISTORY_MAX);
    EXPECT_FLOAT_EQ(g_maxent_history.chi[0], 4.0f / 16);
    EXPECT_FLOAT_EQ(g_maxent_history.ent[0], 1.0f);

    // ITER 0 ignores OVERIT and stops once chi2/D < 1.
    start(1);
    g_maxent.iter_count = 0;
    g_maxent.overit = 1;
    g_maxent.iter = 0;
    testing::internal::CaptureStdout();
    maxent_run(0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_maxent.overit, 0);
    // chi2/D = 0.25 after iteration 0.
    EXPECT_EQ(g_maxent.iter_count, 1);
    EXPECT_NE(out.find(" iter=   0  chisquare= 0.25000    "), std::string::npos) << out;
}

// A run that diverges stops at the first iteration whose numbers are not
// finite floats or whose image has become all zero; that iteration is not
// counted, and the image is the one the iteration before it started from
// (here worked out by hand: 0.25 the start image, 4.75 after iteration 0).
TEST_F(MaxEntIteration, DivergingRunStopsWithTheLastSoundImage)
{
    struct Case {
        const char* what;
        int lambcont;
        float lambda;    // LAMBDA, kept when lambcont is 0
        float data;      // the data word 1
        const char* why; // what the run returns
        int count;       // iterations counted
        float image;     // every word of the image left
    };
    const float inf = INFINITY, nan = NAN;
    const Case cases[] = {
        // Iteration 1 triples lambda (gS = 0), its target underflows and
        // the image falls to 0: iteration 2 would start from nothing.
        {"image falls to zero", 1, 0, 4, "MaxEnt stopped at iteration 2: the image is all zero", 2, 4.75f},
        // k = 4e35, the target 6.4e36 and the image 7.68e36 a word: its
        // sum is still a float, R.R = (8 f - 4)^2 no longer.
        {"chi-square past the float range", 0, 1e35f, 4, "MaxEnt stopped at iteration 1: chi-square overflows", 1,
         0.25f},
        {"lambda infinite", 0, inf, 4, "MaxEnt stopped at iteration 0: lambda overflows", 0, 0.25f},
        {"lambda not a number", 0, nan, 4, "MaxEnt stopped at iteration 0: lambda is not a number", 0, 0.25f},
        // Zero data: the image is empty from the start and stays so;
        // nothing has become empty, the run goes on to the ITER limit.
        {"image empty from the start", 1, 0, 0, "", 6, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_maxent = MaxEntParams{};
        start(1);
        maxent_slot(4)[0] = c.data;
        maxent_init();
        g_spec.dim = 1;
        g_spec.si1_1d = 16;
        g_maxent.filter = 0;
        g_maxent.ndisp = 0;
        g_maxent.iter = 5;
        g_maxent.overit = 1;   // chi2/D is below 1 from the start
        g_maxent.lambcont = c.lambcont;
        g_maxent.lambda = c.lambda;
        g_maxent.iter_count = 0;
        testing::internal::CaptureStdout();
        const std::string why = maxent_run(0);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(g_maxent.iter_count, c.count);
        EXPECT_EQ(maxent_history_length(), c.count);
        // The stopped iteration is not printed, the one before it is.
        auto printed = [&out](int k) {
            char tag[32];
            std::snprintf(tag, sizeof tag, " iter=%4d ", k);
            return out.find(tag) != std::string::npos;
        };
        EXPECT_FALSE(printed(c.count)) << out;
        if (c.count > 0) {
            EXPECT_TRUE(printed(c.count - 1)) << out;
        }
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(image(i), c.image, 2e-6f * c.image) << "word " << i;
    }
}

// Whatever way an iteration changed the image (the fixed step folded into
// the target, a line search that used the slot of the copy, a bracketing,
// steepest descent, conjugate gradient, the exponential rule), an
// iteration stopped after it puts back the image it started from.
TEST_F(MaxEntIteration, StoppedIterationPutsBackTheImageBeforeIt)
{
    for (const int algo : {1, 11, 21, 2, 3, 0}) {
        SCOPED_TRACE(algo);
        g_maxent = MaxEntParams{};
        start(algo);
        EXPECT_EQ(maxent_iteration(0), "");
        EXPECT_NE(image(0), 0.25f);
        g_maxent.iter_count = 1;
        g_maxent.lambcont = 0;
        g_maxent.lambda = NAN;
        EXPECT_EQ(maxent_iteration(0), "lambda is not a number");
        for (int i = 0; i < 16; ++i) EXPECT_EQ(image(i), 0.25f) << "word " << i;
    }
}

TEST(MaxEntMath, EntropyAndItsGradient)
{
    // p = (1/4, 3/4): S = -(1/4 ln 1/4 + 3/4 ln 3/4); zero words are skipped.
    const V x{1, 0, 3};
    V g(3, 9.0f);
    const double s = -(0.25 * std::log(0.25) + 0.75 * std::log(0.75));
    EXPECT_NEAR(me_entropy(x.data(), 4, 3, g.data()), s, 1e-6);
    EXPECT_NEAR(g[0], (-std::log(0.25) - s) / 4, 1e-6);
    EXPECT_EQ(g[1], 0.0f);
    EXPECT_NEAR(g[2], (-std::log(0.75) - s) / 4, 1e-6);
    EXPECT_EQ(me_entropy(x.data(), 0, 3, g.data()), 0.0f);
    EXPECT_EQ(g[0], 0.0f);
}

TEST(MaxEntMath, ExpLimitedHasALinearTail)
{
    g_maxent = MaxEntParams{};
    g_maxent.explim = 1;
    g_maxent.explim_exp = std::exp(1.0f);
    EXPECT_FLOAT_EQ(maxent_exp_limited(0.5f), std::exp(0.5f));
    EXPECT_FLOAT_EQ(maxent_exp_limited(3), 3 * std::exp(1.0f));
    g_maxent = MaxEntParams{};
}

} // namespace

namespace {

// Distance in units of the last place between two floats of one sign.
int64_t ulps(float a, float b)
{
    int32_t ia, ib;
    std::memcpy(&ia, &a, 4);
    std::memcpy(&ib, &b, 4);
    return std::llabs(int64_t(ia) - int64_t(ib));
}

TEST(MaxEntMath, LogIsAccurateOverTheFloatRange)
{
    // Floats from the smallest normal one to the largest, in the vector
    // path (groups of four) and the scalar one.
    int64_t worst = 0;
    std::vector<float> xs;
    for (uint32_t bits = 0x00800000u; bits < 0x7f800000u; bits += 997u * 1024u) {
        float x;
        std::memcpy(&x, &bits, 4);
        xs.push_back(x);
    }
    std::vector<float> got = xs;
    me_log_n(got.data(), int32_t(got.size()));
    for (size_t i = 0; i < xs.size(); ++i) {
        const float want = float(std::log(double(xs[i])));
        worst = std::max(worst, ulps(got[i], want));
        EXPECT_EQ(me_log(xs[i]), got[i]) << xs[i];
    }
    EXPECT_LE(worst, 3);
    // Where the mantissa passes that of sqrt(2) the split x = 2^e * m moves
    // to the next e, and at the ends of each binade: a split off by one
    // would be ln 2 out.
    for (uint32_t exponent : {1u, 2u, 100u, 126u, 127u, 128u, 200u, 254u}) {
        for (uint32_t mant : {0u, 1u, 0x3504f0u, 0x3504f2u, 0x3504f3u, 0x3504f4u, 0x3504f5u, 0x350500u, 0x7fffffu}) {
            const uint32_t bits = exponent << 23 | mant;
            float x;
            std::memcpy(&x, &bits, 4);
            EXPECT_LE(ulps(me_log(x), float(std::log(double(x)))), 3) << x;
        }
    }
    EXPECT_EQ(me_log(1.0f), 0.0f);
    // Subnormal values count as the smallest normal one.
    EXPECT_EQ(me_log(1e-40f), me_log(FLT_MIN));
}

TEST(MaxEntMath, ExpIsFloat64RoundedToFloat32)
{
    int64_t worst = 0;
    std::vector<float> xs;
    for (double x = -110; x <= 95; x += 0.01234) xs.push_back(float(x));
    std::vector<float> got = xs;
    me_exp_n(got.data(), int32_t(got.size()));
    for (size_t i = 0; i < xs.size(); ++i) {
        const float want = float(std::exp(double(xs[i])));
        if (std::isinf(want) || want == 0) {
            EXPECT_EQ(got[i], want) << xs[i];
            continue;
        }
        worst = std::max(worst, ulps(got[i], want));
    }
    EXPECT_LE(worst, 1);
    EXPECT_EQ(me_exp(0.0f), 1.0f);
    EXPECT_EQ(me_exp(-INFINITY), 0.0f);
    EXPECT_EQ(me_exp(INFINITY), INFINITY);
    EXPECT_TRUE(std::isnan(me_exp(NAN)));
}

TEST(MaxEntMath, FusedKernelsMatchPlainSums)
{
    // Sums in sixteen lanes against a plain float64 sum, a length that leaves
    // a tail; the blend and its x ln x against a direct loop.
    std::vector<float> f(103), t(103), g(103);
    for (int i = 0; i < 103; ++i) {
        f[i] = float(i % 7) * 0.5f;
        t[i] = float((i * 5) % 11) - 3.0f;
    }
    double plain = 0, xl = 0, sum = 0;
    for (int i = 0; i < 103; ++i) plain += double(f[i]) * t[i];
    EXPECT_NEAR(me_dot(f.data(), t.data(), 103), plain, 1e-12);
    const double got = me_blend_xlogx(g.data(), f.data(), t.data(), 0.25f, 103, sum);
    double want_sum = 0;
    for (int i = 0; i < 103; ++i) {
        const float v = std::max(0.0f, 0.75f * f[i] + 0.25f * t[i]);
        EXPECT_EQ(g[i], v) << i;
        want_sum += v;
        if (v > 0) xl += double(v) * std::log(double(v));
    }
    EXPECT_NEAR(sum, want_sum, 1e-12);
    EXPECT_NEAR(got, xl, 1e-5 * std::abs(xl));
}

} // namespace

namespace {

// Inputs for the bit-for-bit comparisons: positive values over many
// octaves, zeros, negatives, subnormals, and lengths around the vector
// widths so that every tail path runs.
std::vector<float> mixed_words(int32_t n, uint32_t seed)
{
    std::vector<float> x(n);
    for (int32_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const float u = float(seed >> 8) / 16777216.0f;
        switch (i % 11) {
        case 3: x[i] = 0; break;
        case 7: x[i] = -u; break;
        case 9: x[i] = 1e-41f * (1 + u); break;
        default: x[i] = std::ldexp(0.5f + u, int(seed % 40) - 20); break;
        }
    }
    return x;
}

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

const int32_t kLengths[] = {0, 1, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 31, 32, 33, 47, 103, 256, 1000, 4099};

// me_entropy_dots against me_sum, me_entropy and me_dot called one by one;
// with nonneg, an image without negative words (the usual one), signed
// zeros among them.
void check_image_sums(float escale, bool nonneg = false)
{
    for (int32_t n : kLengths) {
        SCOPED_TRACE(n);
        std::vector<float> f = mixed_words(n, 7u + n);
        const std::vector<float> gc = mixed_words(n, 99u + n);
        if (nonneg)
            for (int32_t i = 0; i < n; ++i) f[i] = i % 11 == 5 ? -0.0f : std::fabs(f[i]);
        std::vector<float> g1(n), g2(n);
        MeImageSums got;
        me_entropy_dots(f.data(), gc.data(), escale, n, g1.data(), got);
        const double sum = me_sum(f.data(), n);
        const float ent = me_entropy(f.data(), escale * float(sum), n, g2.data());
        EXPECT_TRUE(same_bits(got.sum, sum));
        EXPECT_TRUE(same_bits(got.entropy, ent)) << got.entropy << " " << ent;
        EXPECT_TRUE(same_bits(got.a, me_dot(g2.data(), gc.data(), n)));
        EXPECT_TRUE(same_bits(got.b, me_dot(g2.data(), g2.data(), n)));
        EXPECT_TRUE(same_bits(got.c, me_dot(gc.data(), gc.data(), n)));
        for (int32_t i = 0; i < n; ++i) EXPECT_TRUE(same_bits(g1[i], g2[i])) << i;
    }
}

// me_target_limited against the target loop, me_exp_limited_n and me_wu.
void check_target(bool wu)
{
    for (int32_t n : kLengths) {
        SCOPED_TRACE(n);
        std::vector<float> x = mixed_words(n, 3u + n), ref = x;
        const std::vector<float> f = mixed_words(n, 5u + n);
        const float s = 2.3f, k = -1.7f, explim = 0.75f, ex = std::exp(0.75f), scale = 3.5f, w = 0.4f;
        me_target_limited(x.data(), f.data(), s, k, explim, ex, scale, wu, w, n);
        for (int32_t i = 0; i < n; ++i) ref[i] = -s - k * ref[i];
        me_exp_limited_n(ref.data(), n, explim, ex, scale);
        if (wu) me_wu(ref.data(), f.data(), w, n);
        for (int32_t i = 0; i < n; ++i) EXPECT_TRUE(same_bits(x[i], ref[i])) << i << " " << x[i] << " " << ref[i];
    }
}

// me_target_blend against me_target_limited and then me_blend_positive;
// a NaN and an infinity among the targets' inputs.
void check_target_blend(bool wu)
{
    for (int32_t n : kLengths) {
        SCOPED_TRACE(n);
        std::vector<float> x = mixed_words(n, 31u + n), f = mixed_words(n, 37u + n);
        if (n > 20) {
            x[18] = NAN;
            x[19] = -1e30f;
        }
        std::vector<float> t = x, want = f;
        const float s = 0.4f, k = 2.1f, explim = 1.5f, ex = std::exp(1.5f), scale = 0.75f, w = 0.6f;
        me_target_limited(t.data(), want.data(), s, k, explim, ex, scale, wu, w, n);
        me_blend_positive(want.data(), want.data(), t.data(), 1.2f, n);
        const std::vector<float> x0 = x;
        me_target_blend(f.data(), x.data(), s, k, explim, ex, scale, wu, w, 1.2f, n);
        for (int32_t i = 0; i < n; ++i) {
            EXPECT_TRUE(same_bits(f[i], want[i])) << i << " " << f[i] << " " << want[i];
            EXPECT_TRUE(same_bits(x[i], x0[i])) << i;
        }
    }
}

// me_residual_response against a response pass on each side of the
// residual: a := a*q, the residual, then r := r*q.
void check_residual_response()
{
    for (int32_t n : kLengths) {
        SCOPED_TRACE(n);
        const std::vector<float> a = mixed_words(n, 41u + n), q = mixed_words(n, 43u + n);
        const std::vector<float> d = mixed_words(n, 47u + n), w = mixed_words(n, 53u + n);
        for (const bool weighted : {false, true})
            for (const bool keep : {false, true}) {
                std::vector<float> aq(n), want(n), got(n);
                for (int32_t i = 0; i < n; ++i) aq[i] = a[i] * q[i];
                const double rr_want = weighted ? me_residual_weighted(want.data(), aq.data(), d.data(), w.data(), n, -1.5f)
                                                : me_residual(want.data(), aq.data(), d.data(), n, -1.5f);
                for (int32_t i = 0; i < n; ++i) want[i] = want[i] * q[i];
                const double rr = me_residual_response(keep ? got.data() : nullptr, a.data(), q.data(), 1.0f, keep,
                                                       d.data(), weighted ? w.data() : nullptr, 1.0f, n, -1.5f);
                EXPECT_TRUE(same_bits(rr, rr_want)) << weighted << keep;
                if (keep) {
                    for (int32_t i = 0; i < n; ++i) EXPECT_TRUE(same_bits(got[i], want[i])) << i;
                }
                // A row of the 2D form: a := ri*(a*q), v := wi*((a - d)*w), r := ri*((k*v)*q).
                const float ri = 0.8f, wi = 1.3f;
                for (int32_t i = 0; i < n; ++i) aq[i] = ri * (a[i] * q[i]);
                const double rr_row_want = weighted
                                               ? me_residual_row(want.data(), aq.data(), d.data(), w.data(), wi, n, -1.5f)
                                               : me_residual(want.data(), aq.data(), d.data(), n, -1.5f);
                for (int32_t i = 0; i < n; ++i) want[i] = ri * (want[i] * q[i]);
                const double rr_row = me_residual_response(keep ? got.data() : nullptr, a.data(), q.data(), ri, keep,
                                                           d.data(), weighted ? w.data() : nullptr, wi, n, -1.5f);
                EXPECT_TRUE(same_bits(rr_row, rr_row_want)) << weighted << keep;
                if (keep) {
                    for (int32_t i = 0; i < n; ++i) EXPECT_TRUE(same_bits(got[i], want[i])) << i;
                }
            }
    }
}

// The kernel widths this processor can run, narrowest first; the widest
// is back in use when the test ends.
std::vector<int> widths_here()
{
    std::vector<int> w;
    for (int words : {4, 8, 16})
        if (me_width_available(words)) w.push_back(words);
    return w;
}

struct WidestAfter {
    ~WidestAfter() { me_use_width(widths_here().back()); }
};

// me_blend_positive against vec_blend_positive, a NaN and infinities
// among the words.
void check_blend()
{
    for (int32_t n : kLengths) {
        SCOPED_TRACE(n);
        std::vector<float> x = mixed_words(n, 21u + n), y = mixed_words(n, 23u + n), got(n), want(n);
        if (n > 20) {
            x[18] = NAN;
            y[19] = INFINITY;
            x[20] = -INFINITY;
        }
        for (float a : {0.3f, 1.0f, 0.0f}) {
            me_blend_positive(got.data(), x.data(), y.data(), a, n);
            vec_blend_positive(want.data(), x.data(), y.data(), a, n);
            for (int32_t i = 0; i < n; ++i) EXPECT_TRUE(same_bits(got[i], want[i])) << i << " " << a;
        }
    }
}

TEST(MaxEntMath, FusedPassesGiveTheBitsOfTheSeparateOnes)
{
    WidestAfter restore;
    for (const int words : widths_here()) {
        SCOPED_TRACE(words);
        ASSERT_TRUE(me_use_width(words));
        check_image_sums(1.0f);
        check_image_sums(1.0f, true);
        check_image_sums(0.5f);
        // A norm that is not above 0: no entropy, a gradient of zeros.
        check_image_sums(-1.0f);
        check_target(false);
        check_target(true);
        check_target_blend(false);
        check_target_blend(true);
        check_residual_response();
        check_blend();
    }
}

TEST(MaxEntMath, KernelWidths)
{
    WidestAfter restore;
    EXPECT_TRUE(me_width_available(4));
    EXPECT_EQ(me_width(), widths_here().back());
    for (int words : {0, 2, 12, 32}) EXPECT_FALSE(me_use_width(words)) << words;
    EXPECT_EQ(me_width(), widths_here().back());
    EXPECT_TRUE(me_use_width(4));
    EXPECT_EQ(me_width(), 4);
}

TEST(MaxEntMath, WideKernelsGiveTheBitsOfTheNarrowOnes)
{
    const std::vector<int> widths = widths_here();
    if (widths.size() < 2) GTEST_SKIP() << "only the four-word kernels on this processor";
    WidestAfter restore;
    for (int32_t n : kLengths) {
        SCOPED_TRACE(n);
        const std::vector<float> f = mixed_words(n, 11u + n), t = mixed_words(n, 13u + n);
        const std::vector<float> w = mixed_words(n, 17u + n);
        struct Out {
            std::vector<float> g, grad, x, r[3], blend;
            double xlogx = 0, sum = 0, rr[3] = {}, rr_only[3] = {};
            MeImageSums sums;
        };
        std::vector<Out> out(widths.size());
        for (size_t wide = 0; wide < widths.size(); ++wide) {
            ASSERT_TRUE(me_use_width(widths[wide]));
            Out& o = out[wide];
            o.g.resize(n);
            o.grad.resize(n);
            o.x = t;
            o.xlogx = me_blend_xlogx(o.g.data(), f.data(), t.data(), 0.625f, n, o.sum);
            me_entropy_dots(f.data(), t.data(), 1.0f, n, o.grad.data(), o.sums);
            me_target_limited(o.x.data(), f.data(), 1.5f, 0.75f, 0.0f, 1.0f, 2.0f, true, 0.3f, n);
            o.blend.resize(n);
            me_blend_positive(o.blend.data(), f.data(), t.data(), 0.375f, n);
            // The three residual forms, with the scaled residual and the
            // sum of squares alone.
            for (int form = 0; form < 3; ++form) {
                o.r[form].resize(n);
                for (float* r : {o.r[form].data(), static_cast<float*>(nullptr)}) {
                    double& rr = r ? o.rr[form] : o.rr_only[form];
                    if (form == 0) rr = me_residual(r, f.data(), t.data(), n, 0.5f);
                    if (form == 1) rr = me_residual_weighted(r, f.data(), t.data(), w.data(), n, -3.0f);
                    if (form == 2) rr = me_residual_row(r, f.data(), t.data(), w.data(), 0.7f, n, 1.25f);
                }
            }
        }
        for (size_t k = 1; k < out.size(); ++k) {
            SCOPED_TRACE(widths[k]);
            EXPECT_TRUE(same_bits(out[0].xlogx, out[k].xlogx));
            EXPECT_TRUE(same_bits(out[0].sum, out[k].sum));
            EXPECT_TRUE(same_bits(out[0].sums.entropy, out[k].sums.entropy));
            for (double MeImageSums::*m : {&MeImageSums::sum, &MeImageSums::a, &MeImageSums::b, &MeImageSums::c})
                EXPECT_TRUE(same_bits(out[0].sums.*m, out[k].sums.*m));
            for (int32_t i = 0; i < n; ++i) {
                EXPECT_TRUE(same_bits(out[0].g[i], out[k].g[i])) << i;
                EXPECT_TRUE(same_bits(out[0].grad[i], out[k].grad[i])) << i;
                EXPECT_TRUE(same_bits(out[0].x[i], out[k].x[i])) << i;
                EXPECT_TRUE(same_bits(out[0].blend[i], out[k].blend[i])) << i;
            }
            for (int form = 0; form < 3; ++form) {
                EXPECT_TRUE(same_bits(out[0].rr[form], out[k].rr[form])) << form;
                EXPECT_TRUE(same_bits(out[0].rr[form], out[k].rr_only[form])) << form;
                for (int32_t i = 0; i < n; ++i) EXPECT_TRUE(same_bits(out[0].r[form][i], out[k].r[form][i])) << i;
            }
        }
    }
}

// Every kernel width gives the exponential of the scalar me_exp: floats
// over the whole clamped range at a stride (about 4.5 million, every
// exponent and both signs), the 256 floats around each clamp, the overflow
// and the subnormal thresholds, and the values beyond. The sixteen-word
// kernels reach the float64 value by a shorter way and fall back to the
// series near halfway points, so their two ways are compared as well.
// (All 2^32 inputs: orvu_maxent_exp_check, built with the benchmarks.)
TEST(MaxEntMath, EveryWidthGivesTheScalarExponential)
{
    WidestAfter restore;
    std::vector<float> xs;
    auto add_bits = [&xs](uint32_t bits) {
        float x;
        std::memcpy(&x, &bits, 4);
        xs.push_back(x);
    };
    // Positive floats up to 89 (0x42b20000), negative ones down to -104
    // (0xc2d00000), zeros and subnormals included.
    for (uint32_t bits = 0; bits <= 0x42b20000u; bits += 499u) add_bits(bits);
    for (uint32_t bits = 0x80000000u; bits <= 0xc2d00000u; bits += 499u) add_bits(bits);
    for (float edge : {89.0f, -104.0f, -87.0f, -87.33654f, -103.27893f, 88.72284f, 0.0f}) {
        uint32_t b;
        std::memcpy(&b, &edge, 4);
        for (uint32_t d = 0; d < 128; ++d) {
            add_bits(b + d);
            add_bits(b - d);
        }
    }
    for (float x : {NAN, INFINITY, -INFINITY, 1e30f, -1e30f}) xs.push_back(x);
    std::vector<float> alone(xs.size());
    for (size_t i = 0; i < xs.size(); ++i) alone[i] = me_exp(xs[i]);
    for (const int words : widths_here()) {
        SCOPED_TRACE(words);
        ASSERT_TRUE(me_use_width(words));
        std::vector<float> got = xs;
        me_exp_n(got.data(), int32_t(got.size()));
        int64_t differ = 0;
        for (size_t i = 0; i < xs.size(); ++i)
            if (!same_bits(got[i], alone[i]) && differ++ < 10) ADD_FAILURE() << "exp(" << xs[i] << ")";
        EXPECT_EQ(differ, 0);
    }
    if (me_width_available(16)) {
        std::vector<float> fast = xs, plain = xs;
        while (fast.size() % 16) {
            fast.push_back(1.0f);
            plain.push_back(1.0f);
        }
        mex_exp_n(fast.data(), int32_t(fast.size()), true);
        mex_exp_n(plain.data(), int32_t(plain.size()), false);
        int64_t differ = 0;
        for (size_t i = 0; i < fast.size(); ++i)
            if (!same_bits(fast[i], plain[i]) && differ++ < 10) ADD_FAILURE() << "table exp(" << xs[i] << ")";
        EXPECT_EQ(differ, 0);
    }
}

} // namespace
