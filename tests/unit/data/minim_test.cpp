/*
 * Runs the one-dimensional and multi-parameter minimisers on functions whose minima are known in
 * closed form, and compares points, values and work done. The plain test functions add to g_calls,
 * so a test can clear it and then bound the number of evaluations. The line functions for the
 * multi-parameter search get only a step t; bowl_line finds its line in the global g_line_min, so
 * it has meaning only while that holds a current line. Results returned with a point are compared
 * exactly with the function at that point.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "data/minim.hpp"

namespace {

int g_calls = 0;

float parabola(float t)   // vertex at 2, value 1
{
    ++g_calls;
    return (t - 2.0f) * (t - 2.0f) + 1.0f;
}
float shifted_square(float t)   // (t - 5)^2
{
    ++g_calls;
    return (t - 5.0f) * (t - 5.0f);
}
float left_square(float t)   // (t + 3)^2: downhill towards negative t
{
    ++g_calls;
    return (t + 3.0f) * (t + 3.0f);
}
float flat(float)
{
    ++g_calls;
    return 4.0f;
}
float cosine(float t)
{
    ++g_calls;
    return std::cos(t);
}
float quartic(float t)   // minimum at t = 1, not a parabola
{
    ++g_calls;
    const float d = t - 1.0f;
    return d * d * d * d + 0.5f * d * d;
}

// Rows give the start points a, b, c and the expected minimum; the second runs from high to low,
// since the order of the ends must not matter. The iteration argument 0 does not mean no
// iterations: these runs still converge.
TEST(Minim, BrentFindsKnownMinima)
{
    struct Case {
        const char* what;
        LineFunc f;
        float a, b, c, xmin, fmin;
    };
    const Case cases[] = {
        {"parabola", parabola, 0, 1, 5, 2, 1},
        {"parabola, ends given in reverse", parabola, 5, 3, 0, 2, 1},
        {"cosine", cosine, 2, 3, 4, 3.14159265f, -1},
        {"quartic", quartic, -2, 0.5f, 3, 1, 0},
    };
    for (const auto& c : cases) {
        const float tol = 1e-4f;
        // No row expects -99, so an output left unwritten fails.
        float xmin = -99, fmin = -99;
        minim_brent(c.a, c.b, c.c, c.f, tol, 0, xmin, fmin, 0);
        // The stop rule leaves x within about 2*tol1 of the minimum (the
        // flat bottom of a float32 function may take a little more).
        const float tol1 = tol * std::fabs(c.xmin) + 1e-8f;
        EXPECT_NEAR(xmin, c.xmin, 4 * tol1 + 1e-3f) << c.what;
        EXPECT_NEAR(fmin, c.fmin, 1e-6f) << c.what;
        // Exact equality holds because fmin must be the value computed at the returned xmin, not
        // one estimated from a fitted parabola.
        EXPECT_EQ(fmin, c.f(xmin)) << c.what;
    }
}

TEST(Minim, BrentOnAQuadraticNeedsFewIterations)
{
    g_calls = 0;
    float xmin, fmin;
    minim_brent(0, 1, 5, parabola, 1e-4f, 0, xmin, fmin, 0);
    EXPECT_NEAR(xmin, 2.0f, 3e-4f);
    // Golden section alone shrinks the width 5 by 0.618 a step and needs about 18 steps to get
    // below 1e-3, so a bound of 12 shows that parabolic steps are taken.
    EXPECT_LE(g_calls, 12);
    // The iteration count caps the work.
    g_calls = 0;
    minim_brent(0, 1, 5, cosine, 1e-7f, 3, xmin, fmin, 0);
    // One evaluation at the middle start point, then one for each of the 3 iterations allowed. The
    // tolerance of 1e-7 is tight enough that the limit ends the run, not convergence.
    EXPECT_EQ(g_calls, 1 + 3);
}

TEST(Minim, BracketsAround)
{
    struct Case {
        const char* what;
        LineFunc f;
        float vertex;
    };
    const Case cases[] = {
        {"(t-5)^2 from 0, 1", shifted_square, 5},
        {"(t+3)^2 from 0, 1: the start points are swapped", left_square, -3},
        {"(t-2)^2+1", parabola, 2},
    };
    for (const auto& c : cases) {
        // From 0 and 1, shifted_square falls (25 to 16) and the search goes on upwards.
        // left_square rises (9 to 16), so the two points change places and the search goes down.
        float a = 0, b = 1, cc, fa, fb, fc;
        minim_bracket(a, b, cc, fa, fb, fc, c.f, 0);
        EXPECT_EQ(fa, c.f(a)) << c.what;
        EXPECT_EQ(fb, c.f(b)) << c.what;
        EXPECT_EQ(fc, c.f(cc)) << c.what;
        EXPECT_LE(fb, fa) << c.what;
        EXPECT_LT(fb, fc) << c.what;
        EXPECT_LT(std::min(a, cc), c.vertex) << c.what;
        EXPECT_GT(std::max(a, cc), c.vertex) << c.what;
        // After a swap the triple runs downwards, so both orders are valid, but b must lie
        // strictly between the ends.
        EXPECT_TRUE((a < b && b < cc) || (cc < b && b < a)) << c.what;
    }
}

TEST(Minim, BracketStopsOnAFlatFunction)
{
    g_calls = 0;
    float a = 0, b = 1, c, fa, fb, fc;
    minim_bracket(a, b, c, fa, fb, fc, flat, 0);
    // With equal values everywhere fb < fc can never come true, so a search waiting only for that
    // would not end, or would push c to infinity. The bound on calls and the finite c rule out
    // both.
    EXPECT_LT(g_calls, 200);
    EXPECT_EQ(fb, 4.0f);
    EXPECT_TRUE(std::isfinite(c));
}

// Objective over two parameters: (x - 1)^2 + 4 (y + 2)^2, minimum 0 at (1, -2).
float bowl(const float* p)
{
    return (p[0] - 1) * (p[0] - 1) + 4 * (p[1] + 2) * (p[1] + 2);
}
void bowl_grad(const float* p, float* g)
{
    g[0] = 2 * (p[0] - 1);
    g[1] = 8 * (p[1] + 2);
}
// Evaluates bowl at line_point + t * line_dir. The line search has to fill g_line_min before it
// calls this.
float bowl_line(float t)
{
    float q[2];
    for (int k = 0; k < 2; ++k) q[k] = g_line_min.line_point[k] + t * g_line_min.line_dir[k];
    return bowl(q);
}

TEST(Minim, LineSearchMovesToTheMinimumAlongTheLine)
{
    // From (0, -2) along (1, 0): the minimum is at t = 1.
    float p[2] = {0, -2}, xi[2] = {1, 0};
    float fmin = -1;
    minim_line_search(bowl_line, p, xi, 2, fmin, 50, 1e-5f, 0);
    EXPECT_NEAR(p[0], 1.0f, 1e-3f);
    // Exact, because the direction has 0 here and any finite step adds nothing to -2.
    EXPECT_EQ(p[1], -2.0f);
    EXPECT_NEAR(xi[0], 1.0f, 1e-3f);   // the step taken
    EXPECT_EQ(xi[1], 0.0f);
    EXPECT_NEAR(fmin, 0.0f, 1e-6f);
    // xi comes back scaled to the step taken, while g_line_min still holds the start point and
    // direction as they were passed in.
    EXPECT_EQ(g_line_min.line_dir[0], 1.0f);   // the line searched
    EXPECT_EQ(g_line_min.line_point[0], 0.0f);
}

TEST(Minim, ConjugateGradientFindsTheMinimum)
{
    float p[2] = {4, 3};
    float value = 0;
    // The start value is 9 + 4 * 25 = 109. On a quadratic in two variables, exact line searches
    // along conjugate directions need two iterations, so 20 is ample.
    minim_conjugate_gradient(bowl, bowl_line, bowl_grad, 2, p, 20, 50, 1e-6f, value, 0);
    EXPECT_NEAR(p[0], 1.0f, 1e-2f);
    EXPECT_NEAR(p[1], -2.0f, 1e-2f);
    EXPECT_NEAR(value, 0.0f, 1e-4f);
    EXPECT_EQ(value, bowl(p));
}

int g_grads = 0;
float constant_func(const float*) { return 3.0f; }
void zero_grad(const float*, float* g)
{
    ++g_grads;
    g[0] = g[1] = 0;
}
float constant_line(float) { return 3.0f; }

TEST(Minim, ZeroGradientStopsAfterTheFirstIteration)
{
    float p[2] = {1, 2};
    float value = 0;
    g_grads = 0;
    minim_conjugate_gradient(constant_func, constant_line, zero_grad, 2, p, 50, 10, 1e-4f, value, 0);
    // A second gradient would lead to gam, which divides by the squared length of the old
    // gradient, here 0. The run has to end before that.
    EXPECT_EQ(g_grads, 1);
    EXPECT_EQ(p[0], 1.0f);
    EXPECT_EQ(p[1], 2.0f);
    EXPECT_EQ(value, 3.0f);
}

// f(p) = p^2 in "1D step" mode, by hand: gradient 2 at p = 1, step 2, so
// the first trial is p = 1 - 4 = -3, f = 9 (worse than 1): the point is
// kept and the step becomes 0.5*2*1/9 = 1/9. Then gradient -6 at -3:
// gam = ((-6) + (-2))*(-6) / 4 = 12, direction 6 + 12*(-2) = -18, trial
// p = -3 + (-18)/9 = -5.
float square1(const float* p) { return p[0] * p[0]; }
void square1_grad(const float* p, float* g) { g[0] = 2 * p[0]; }
float unused_line(float) { return 0; }

TEST(Minim, StepModeKeepsAWorsePointAndShrinksTheStep)
{
    struct Case {
        int iters;
        float p, value;
    };
    const Case cases[] = {{1, -3, 9}, {2, -5, 25}};
    for (const auto& c : cases) {
        float p[1] = {1};
        // In this mode value goes in as the step and comes out as the objective at the final p: 9
        // at -3, 25 at -5. The 0 passed after the iteration count selects the mode, and the line
        // function plays no part.
        float value = 2;   // the initial step
        minim_conjugate_gradient(square1, unused_line, square1_grad, 1, p, c.iters, 0, 1e-6f, value, 0);
        EXPECT_FLOAT_EQ(p[0], c.p) << c.iters;
        EXPECT_FLOAT_EQ(value, c.value) << c.iters;
    }
}

TEST(Minim, TooManyParametersChangeNothing)
{
    // A count of 101 is already refused. Had the run started, value would have become 3, the
    // constant objective, instead of staying 7.
    std::vector<float> p(101, 1.0f);
    float value = 7;
    testing::internal::CaptureStdout();
    minim_conjugate_gradient(constant_func, constant_line, zero_grad, 101, p.data(), 10, 10, 1e-4f, value, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " Should not have more than 101  variables.\n");
    EXPECT_EQ(value, 7.0f);
    EXPECT_EQ(p, std::vector<float>(101, 1.0f));
}

TEST(Minim, VerboseTraceGoesToTheTerminal)
{
    testing::internal::CaptureStdout();
    float xmin, fmin;
    minim_brent(0, 1, 5, parabola, 1e-4f, 2, xmin, fmin, 1);
    const std::string out = testing::internal::GetCapturedStdout();
    // rfind with position 0 matches only at the start of the text, so this line must come first.
    // It shows the middle start point 1 and parabola(1) = 2.
    EXPECT_EQ(out.rfind(" Brent x,v(x)   : 1.00000000 2.00000000\n", 0), 0u) << out;
    EXPECT_NE(out.find(" Brent: golden\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" Brent: iters   : 2\n"), std::string::npos) << out;
}

} // namespace
