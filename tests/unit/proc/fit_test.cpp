// Line shapes and the fitter: derivatives against central differences,
// recovery of known lines, the completion of the fit list, and a singular
// curvature matrix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lang/status.hpp"
#include "proc/fit.hpp"
#include "proc/peaks.hpp"

namespace {

// d(model)/d(a[k]) by central differences in double precision.
double numeric_derivative(float (*model)(int32_t, float*, double), std::vector<float> a, int k, double x)
{
    const double h = 1e-3 * std::max(1.0, (double)std::fabs(a[k]));
    std::vector<float> up = a, down = a;
    up[k] = (float)(a[k] + h);
    down[k] = (float)(a[k] - h);
    const double hh = (double)up[k] - (double)down[k];
    return ((double)model((int32_t)a.size(), up.data(), x) - (double)model((int32_t)a.size(), down.data(), x)) / hh;
}

TEST(FitModels, DerivativesMatchDifferences)
{
    struct Case {
        const char* what;
        bool two_d;
        std::vector<float> a;
        std::vector<double> xs;
    } cases[] = {
        {"1D Lorentz", false, {3, 10, 4, SHAPE_LORENTZ}, {7.5, 10.2, 13}},
        {"1D Gauss", false, {-2, 20, 5, SHAPE_GAUSS}, {17, 21.5, 24}},
        {"1D two lines", false, {3, 10, 4, SHAPE_LORENTZ, 1.5f, 14, 6, SHAPE_GAUSS}, {11, 13.3}},
        // 2D: row length 50; x = 50*row + column.
        {"2D Lorentz", true, {4, 12, 3, 7, 5, SHAPE_LORENTZ, 50}, {50.0 * 8 + 13, 50.0 * 6 + 11.5}},
        {"2D Gauss", true, {4, 12, 3, 7, 5, SHAPE_GAUSS, 50}, {50.0 * 8 + 13, 50.0 * 7 + 14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto model = c.two_d ? fit_model_2d : fit_model_1d;
        auto deriv = c.two_d ? fit_model_derivatives_2d : fit_model_derivatives_1d;
        const int per = c.two_d ? 6 : 4;
        for (double x : c.xs) {
            std::vector<float> a = c.a, dyda(a.size());
            deriv((int32_t)a.size(), a.data(), x, dyda.data());
            for (size_t k = 0; k < a.size(); ++k) {
                const bool fitted = (int)(k % per) < per - 1 && (!c.two_d || k + 1 < a.size());
                if (!fitted) {
                    EXPECT_EQ(dyda[k], 0.0f) << "shape or N, k " << k;
                    continue;
                }
                const double want = numeric_derivative(model, c.a, (int)k, x);
                EXPECT_NEAR(dyda[k], want, 2e-3 * std::max(1.0, std::fabs(want))) << "k " << k << " x " << x;
            }
        }
    }
}

TEST(FitModels, HalfHeightAtHalfWidthAndAbsoluteWidths)
{
    EXPECT_FLOAT_EQ(fit_lorentz(2, 10, 4, 12), 1.0f);
    EXPECT_NEAR(fit_gauss(2, 10, 4, 12), 1.0f, 1e-6);
    // A negative width is used, and left in the vector, as its absolute value.
    std::vector<float> a = {2, 10, -4, SHAPE_LORENTZ};
    EXPECT_FLOAT_EQ(fit_model_1d(4, a.data(), 12), 1.0f);
    EXPECT_EQ(a[2], 4.0f);
    // A bad shape ends the sum there and becomes Lorentz.
    std::vector<float> b = {2, 10, 4, 7, 5, 10, 4, SHAPE_LORENTZ};
    testing::internal::CaptureStdout();
    EXPECT_EQ(fit_model_1d(8, b.data(), 10), 0.0f);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("ERROR in sub. FLOGAU"), std::string::npos);
    EXPECT_EQ(b[3], (float)SHAPE_LORENTZ);
}

struct Synthetic {
    std::vector<double> x;
    std::vector<float> y, w;
};

Synthetic line_1d(float amp, float pos, float width, int shape, int n)
{
    Synthetic s;
    for (int k = 1; k <= n; ++k) {
        s.x.push_back(k);
        s.y.push_back(shape == SHAPE_GAUSS ? fit_gauss(amp, pos, width, k) : fit_lorentz(amp, pos, width, k));
        s.w.push_back(1);
    }
    return s;
}

FitProblem problem(const Synthetic& s, int iter)
{
    FitProblem p;
    p.x = s.x.data();
    p.y = s.y.data();
    p.weight = s.w.data();
    p.npts = (int32_t)s.x.size();
    p.noise = 1;
    p.tolerance = 0;
    p.iter = iter;
    p.model = fit_model_1d;
    p.derivatives = fit_model_derivatives_1d;
    return p;
}

TEST(FitLevenbergMarquardt, RecoversKnownLines)
{
    for (int shape : {SHAPE_LORENTZ, SHAPE_GAUSS}) {
        SCOPED_TRACE(shape);
        const Synthetic s = line_1d(100, 30.3f, 6, shape, 64);
        std::vector<float> a = {80, 29, 8, (float)shape};
        std::vector<int32_t> lista = {1, 2, 3, 0};
        float chi2 = -1;
        testing::internal::CaptureStdout();
        const int st = fit_levenberg_marquardt(problem(s, 50), a.data(), 4, lista.data(), 3, chi2);
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(st, ST_OK);
        EXPECT_NEAR(a[0], 100, 1e-2);
        EXPECT_NEAR(a[1], 30.3, 1e-3);
        EXPECT_NEAR(a[2], 6, 1e-3);
        EXPECT_LT(chi2, 1e-4);
        EXPECT_EQ(lista[3], 4);   // completed with the shape, never fitted
        EXPECT_EQ(a[3], (float)shape);
    }
}

TEST(FitLevenbergMarquardt, FixedParametersStayAndIterZeroDoesNothing)
{
    const Synthetic s = line_1d(50, 20, 4, SHAPE_LORENTZ, 40);
    std::vector<float> a = {40, 20, 5, SHAPE_LORENTZ};
    std::vector<int32_t> lista = {1, 3, 0, 0};   // position fixed
    float chi2 = 0;
    testing::internal::CaptureStdout();
    ASSERT_EQ(fit_levenberg_marquardt(problem(s, 40), a.data(), 4, lista.data(), 2, chi2), ST_OK);
    EXPECT_EQ(a[1], 20.0f);
    EXPECT_NEAR(a[0], 50, 1e-2);
    EXPECT_EQ(lista[2], 2);
    std::vector<float> b = {40, 21, 5, SHAPE_LORENTZ};
    std::vector<int32_t> l2 = {1, 2, 3, 0};
    ASSERT_EQ(fit_levenberg_marquardt(problem(s, 0), b.data(), 4, l2.data(), 3, chi2), ST_OK);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(b[0], 40.0f);
    EXPECT_EQ(b[1], 21.0f);
}

TEST(FitLevenbergMarquardt, ARepeatedIndexFails)
{
    const Synthetic s = line_1d(50, 20, 4, SHAPE_LORENTZ, 40);
    struct Case {
        std::vector<int32_t> lista;
        int32_t mfit;
    } cases[] = {{{2, 2, 0, 0}, 2}, {{1, 9, 0, 0}, 2}, {{1, 2, 3, 1, 2}, 5}};
    for (const Case& c : cases) {
        std::vector<float> a = {40, 21, 5, SHAPE_LORENTZ};
        std::vector<int32_t> lista = c.lista;
        float chi2 = 0;
        testing::internal::CaptureStdout();
        EXPECT_EQ(fit_levenberg_marquardt(problem(s, 5), a.data(), 4, lista.data(), c.mfit, chi2), ST_ERROR);
        EXPECT_NE(testing::internal::GetCapturedStdout().find("*** MRQMIN: failure in index"), std::string::npos);
        EXPECT_EQ(a[1], 21.0f);
    }
}

TEST(FitLevenbergMarquardt, SingularCurvatureTakesAGradientStep)
{
    // The second line lies so far away that its derivatives are all 0:
    // its row of the curvature matrix is empty, the factorisation fails
    // and the step is 0.01 of the gradient, which is 0 for that line.
    const Synthetic s = line_1d(100, 20, 4, SHAPE_LORENTZ, 40);
    std::vector<float> a = {90, 20, 4, SHAPE_LORENTZ, 7, 1e6f, 1, SHAPE_GAUSS};
    std::vector<int32_t> lista = {1, 5, 0, 0, 0, 0, 0, 0};
    float chi2 = 0;
    FitProblem p = problem(s, 3);
    p.verbose = 1;
    testing::internal::CaptureStdout();
    ASSERT_EQ(fit_levenberg_marquardt(p, a.data(), 8, lista.data(), 2, chi2), ST_OK);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Singularity in LEVENBERG/SGECO !"), std::string::npos);
    EXPECT_EQ(a[4], 7.0f);
    EXPECT_GT(a[0], 90.0f);   // a gradient step towards 100 was taken
    EXPECT_LE(a[0], 100.5f);
}

TEST(FitVectorPacking, RoomForTheLargest2dTable)
{
    EXPECT_GE(fit_vector_size(), 6 * (2 * 360 / 3 + 1) + 1);
    EXPECT_GE((int32_t)g_fit.a.size(), fit_vector_size());
}

} // namespace

// ---------------------------------------------------------------------------
// PEAK then LINEFIT on the spectrum of the real FID (tests/fixtures), cut
// to 16384 complex points so that it fits this build's 1D area.

#include "data/spectral.hpp"
#include "data/work_area.hpp"
#include "gui/gui.hpp"
#include "interp/dispatch.hpp"
#include "lang/input.hpp"
#include "proc/maxent.hpp"
#include "proc/processing.hpp"

namespace {

int run(const std::string& line)
{
    testing::internal::CaptureStdout();
    const int st = execute_command(line);
    testing::internal::GetCapturedStdout();
    return st;
}

TEST(RealSpectrum, TallestLineFitsAndIntegratesNearTheMaximum)
{
    area_init();
    spec_set_defaults();
    peak_set_defaults();
    g_input.level = LEVEL_TERMINAL;
    const std::string fid = std::string(ORVU_TEST_SHARE) + "/../tests/fixtures/h1-600mhz-s2pul.fid";
    for (const std::string& line : std::vector<std::string>{"DIM 2", "READV " + fid, "CHSIZE 1 32768", "ROW 1", "DIM 1", "ITYPE 1", "FT",
                                   "MODULUS", "MAX", "EVALN 1 2000"})
        ASSERT_EQ(run(line), ST_OK) << line;
    const int32_t n = g_spec.si1_1d;
    ASSERT_EQ(n, 16384);
    const float* y = area_1d();
    int32_t imax = 0;
    for (int32_t k = 1; k < n; ++k)
        if (y[k] > y[imax]) imax = k;
    ASSERT_EQ(run("MINIMAX (" + std::to_string(y[imax] / 10) + ") " + std::to_string(y[imax] * 2)), ST_OK);
    ASSERT_EQ(run("PEAK"), ST_OK);
    int32_t best = 0;
    for (int32_t k = 1; k < g_pk1d.npk1d; ++k)
        if (g_pk1d.pk1d_a[k] > g_pk1d.pk1d_a[best]) best = k;
    ASSERT_EQ(g_pk1d.pk1d_f[best], (float)(imax + 1));
    ASSERT_EQ(run("PKSELECT " + std::to_string(best + 1) + " 0"), ST_OK);

    // The chi-square of the starting line, as the fit counts it.
    std::vector<float> a = {g_pk1d.pk1d_a[0], g_pk1d.pk1d_f[0], g_pk1d.pk1d_w[0], SHAPE_LORENTZ};
    // The fit runs over a window of 41 points around the line.
    g_zoom.zoom = 1;
    g_zoom.zoom_1d[0] = imax + 1 - 20;
    g_zoom.zoom_1d[1] = imax + 1 + 20;
    double chi0 = 0;
    for (int32_t k = g_zoom.zoom_1d[0]; k <= g_zoom.zoom_1d[1]; ++k) {
        const double d = (y[k - 1] - fit_model_1d(4, a.data(), k)) / g_maxent.noise;
        chi0 += d * d;
    }
    const int32_t npts = 41;
    ASSERT_EQ(run("LINEFIT LORENTZ"), ST_OK);
    g_zoom = ZoomState{};
    EXPECT_LT(g_proc.chi2, chi0 / npts);
    EXPECT_LE(std::fabs(g_pk1d.pk1d_f[0] - (float)(imax + 1)), 1.0f);
    EXPECT_GT(g_pk1d.pk1d_w[0], 0.0f);

    // INTEG on the same line: the volume (amplitude * width) holds at
    // least the line's own point and its extent stays around it.
    ASSERT_EQ(run("PKSELECT 1 0"), ST_OK);
    g_pk1d.pk1d_f[0] = (float)(imax + 1);
    ASSERT_EQ(run("INTEG 10 0 0"), ST_OK);
    const float volume = g_pk1d.pk1d_a[0] * g_pk1d.pk1d_w[0];
    EXPECT_GT(volume, y[imax]);
    EXPECT_GE(g_pk1d.pk1d_w[0], 1.0f);
    EXPECT_LT(g_pk1d.pk1d_w[0], 200.0f);
    spec_set_defaults();
    peak_set_defaults();
}

// The help says how the area of a fitted line follows from PKLIST's
// Volume column (amplitude x width in points): the factors it gives are
// the sums of the program's own line shapes over the points, measured.
TEST(FitModels, HelpGivesTheAreaOfAFittedLine)
{
    auto text_of = [](const char* name) {
        std::ifstream in(std::string(ORVU_TEST_SHARE) + "/help/" + name);
        std::stringstream s;
        s << in.rdbuf();
        std::string t = s.str();
        std::replace(t.begin(), t.end(), '\n', ' ');
        return t;
    };
    auto digits = [](double v) {
        char b[32];
        std::snprintf(b, sizeof b, "%.3f", v);
        return std::string(b);
    };
    // A line 8 points wide; the Lorentzian's tails beyond a million points
    // hold 3e-6 of its area.
    const double amp = 3, width = 8, pos = 0.3;
    double lorentz = 0, gauss = 0;
    for (int k = -1000000; k <= 1000000; ++k) {
        lorentz += fit_lorentz((float)amp, (float)pos, (float)width, k);
        gauss += fit_gauss((float)amp, (float)pos, (float)width, k);
    }
    lorentz /= amp * width;
    gauss /= amp * width;
    EXPECT_NEAR(lorentz, M_PI / 2, 1e-4);
    // In 2D the model is the product of the shape along each axis.
    std::vector<float> a = {2, 12, 3, 7, 5, SHAPE_GAUSS, 50};
    EXPECT_NEAR(fit_model_2d(7, a.data(), 50.0 * 8 + 13), 2 * fit_gauss(1, 12, 3, 13) * fit_gauss(1, 7, 5, 8), 1e-6);
    for (const char* name : {"linefit.hlp", "pklist.hlp"}) {
        const std::string t = text_of(name);
        for (double f : {lorentz, gauss, lorentz * lorentz, gauss * gauss})
            EXPECT_NE(t.find(digits(f)), std::string::npos) << name << " does not give the factor " << digits(f);
    }
    const std::string topic = text_of("fit.hlp");
    EXPECT_NE(topic.find("pi/2"), std::string::npos) << "fit.hlp: the Lorentzian's factor";
    EXPECT_NE(topic.find(digits(gauss)), std::string::npos) << "fit.hlp: the Gaussian's factor " << digits(gauss);
}

} // namespace
