/*
 * Runs the array routines from data/vec.hpp on small hand-worked inputs and compares the results,
 * mostly exactly, with tables or with a reference loop. Each test builds its own vectors, so the
 * tests share no data. The strided copies are the exception in behaviour: their direction
 * alternates from call to call, so one result there depends on the calls made before. Several
 * calls pass the same buffer as input and output, or overlapping parts of it, because the order of
 * reads and writes is part of what is checked. Words beyond the requested count are often preset
 * to a marker such as 9, so that a write too far shows up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "data/vec.hpp"

namespace {

using V = std::vector<float>;
using I = std::vector<int32_t>;

// Gives the raw representation of a float. Comparing these words tells -0.0 from 0.0 and lets a
// NaN equal itself, neither of which == on floats does.
uint32_t bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

float from_bits(uint32_t u)
{
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Pins vec_copy to the result of a loop that runs from the first word to the last. With the output
// one word above the input, each word written is the next one read, so the 1 spreads through the
// whole buffer.
TEST(VecCopy, OverlapDirections)
{
    struct Case {
        const char* what;
        // Both offsets count words into the same six-word buffer, so offset plus n must stay
        // within 6.
        int out_off, in_off, n;
        V want;   // the whole 6-word buffer afterwards
    };
    const Case cases[] = {
        {"disjoint", 3, 0, 3, {1, 2, 3, 1, 2, 3}},
        {"one word down moves every word", 0, 1, 5, {2, 3, 4, 5, 6, 6}},
        {"one word up repeats the first word", 1, 0, 5, {1, 1, 1, 1, 1, 1}},
        {"two words up repeats the first pair", 2, 0, 4, {1, 2, 1, 2, 1, 2}},
        {"onto itself", 0, 0, 6, {1, 2, 3, 4, 5, 6}},
        {"n = 0", 1, 0, 0, {1, 2, 3, 4, 5, 6}},
    };
    for (const auto& c : cases) {
        V buf{1, 2, 3, 4, 5, 6};
        vec_copy(buf.data() + c.out_off, buf.data() + c.in_off, c.n);
        EXPECT_EQ(buf, c.want) << c.what;
    }
}

// The mirror image of the test above, for a loop that runs from the last word down. With output 0,
// input 1 and n = 5, buf[4] takes the 6 from buf[5], then buf[3] takes it from buf[4], and so on
// down.
TEST(VecCopy, BackwardOverlapDirections)
{
    struct Case {
        const char* what;
        int out_off, in_off, n;
        V want;
    };
    const Case cases[] = {
        {"one word up moves every word", 1, 0, 5, {1, 1, 2, 3, 4, 5}},
        {"one word down repeats the last word", 0, 1, 5, {6, 6, 6, 6, 6, 6}},
        {"disjoint", 0, 3, 3, {4, 5, 6, 4, 5, 6}},
    };
    for (const auto& c : cases) {
        V buf{1, 2, 3, 4, 5, 6};
        vec_copy_int_backward(buf.data() + c.out_off, buf.data() + c.in_off, c.n);
        EXPECT_EQ(buf, c.want) << c.what;
    }
}

TEST(VecCopy, MovesBitPatterns)
{
    // Exponent bits all ones with the quiet bit 0x00400000 clear. A copy that passes the value
    // through a floating-point conversion may set that bit and give 0x7fe00001, which the bit
    // comparison would catch.
    const float nan_payload = from_bits(0x7fa00001u);   // signalling NaN with a payload
    V in{-0.0f, nan_payload, std::numeric_limits<float>::infinity()};
    V out(3, 1.0f);
    vec_copy(out.data(), in.data(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bits(out[i]), bits(in[i]));
    // The last word starts as +0.0, which == treats as equal to -0.0, so only the bit comparison
    // proves that the first word travelled all the way up.
    V buf{-0.0f, nan_payload, 7.0f, 0.0f};
    vec_copy(buf.data() + 1, buf.data(), 3);   // overlapping, element loop
    EXPECT_EQ(bits(buf[3]), bits(-0.0f));
    vec_fill(out.data(), nan_payload, 3);
    EXPECT_EQ(bits(out[2]), 0x7fa00001u);

    std::vector<double> d{1.5, -0.0, 3.0}, e(3);
    vec_copy_double(e.data(), d.data(), 3);
    EXPECT_EQ(e, d);
    // The vector comparison accepts either zero at e[1], so the sign needs its own check.
    EXPECT_TRUE(std::signbit(e[1]));
}

// m is the length of the output and k the number of input words. The smaller of the two is copied,
// the rest up to m is zeroed, and words past m keep their 9. With m = 5 and k = 3 that makes three
// copied words and two zeros; with m = 2 the third input word is dropped.
TEST(VecCopy, Padding)
{
    struct Case {
        int m, k;
        V want;
    };
    const Case cases[] = {
        {5, 3, {1, 2, 3, 0, 0}},
        {2, 3, {1, 2, 9, 9, 9}},
        {3, 3, {1, 2, 3, 9, 9}},
        {3, 0, {0, 0, 0, 9, 9}},
    };
    for (const auto& c : cases) {
        const V in{1, 2, 3};
        V out(5, 9.0f), out_b(5, 9.0f);
        vec_copy_pad(out.data(), in.data(), c.m, c.k);
        vec_copy_pad_backward(out_b.data(), in.data(), c.m, c.k);
        EXPECT_EQ(out, c.want) << c.m << " " << c.k;
        EXPECT_EQ(out_b, c.want) << c.m << " " << c.k;
    }
    // Backward, in place, moving a row of 3 one word up into a row of 4.
    V buf{1, 2, 3, 7, 7};
    // The order matters here: buf[3] must take the 3 from buf[2] before buf[2] is overwritten.
    // Starting at the low end would spread the leading 1 instead.
    vec_copy_pad_backward(buf.data() + 1, buf.data(), 4, 3);
    EXPECT_EQ(buf, (V{1, 1, 2, 3, 0}));
}

TEST(VecCopy, StridedCopies)
{
    const V m{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    for (int call = 0; call < 2; ++call) {   // both directions of the shared counter
        V col(3);
        // The arguments after the pointers are a start counted from 1, a count and a stride. Start
        // 2, count 3, stride 4 reads indices 1, 5 and 9, the second column of a matrix with rows
        // of four.
        vec_get_strided(col.data(), m.data(), 2, 3, 4);
        EXPECT_EQ(col, (V{2, 6, 10}));
        V mm = m;
        // The temporary vector lives until the end of the full expression, so its data pointer is
        // valid for the whole call. The same holds for the other temporaries passed this way.
        vec_put_strided(V{-1, -2, -3}.data(), mm.data(), 4, 3, 4);
        EXPECT_EQ(mm, (V{1, 2, 3, -1, 5, 6, 7, -2, 9, 10, 11, -3}));
    }
    // The direction alternates from call to call: an overlapping copy one
    // word up shows it (forward repeats, backward shifts).
    V a{1, 2, 3, 4}, b{1, 2, 3, 4};
    vec_get_strided(a.data() + 1, a.data(), 1, 3, 1);
    vec_get_strided(b.data() + 1, b.data(), 1, 3, 1);
    const V fwd{1, 1, 1, 1}, bwd{1, 1, 2, 3};
    // Which of the two calls runs forward depends on how many strided calls came before, so either
    // assignment is accepted, but the two must differ.
    EXPECT_TRUE((a == fwd && b == bwd) || (a == bwd && b == fwd));
}

TEST(VecMoves, SwapTakeOddConversions)
{
    V x{1, 2, 3}, y{4, 5, 6};
    vec_swap(x.data(), y.data(), 3);
    EXPECT_EQ(x, (V{4, 5, 6}));
    EXPECT_EQ(y, (V{1, 2, 3}));

    V c{1, 10, 2, 20, 3, 30};
    // Keeps the 1st, 3rd and 5th word, here the real parts of three complex points. The second
    // half of c is not checked.
    vec_take_odd(c.data(), c.data(), 3);
    EXPECT_EQ((V{c[0], c[1], c[2]}), (V{1, 2, 3}));

    std::vector<double> d(3);
    vec_float_to_double(d.data(), V{0.5f, -1.25f, 3.0f}.data(), 3);
    EXPECT_EQ(d, (std::vector<double>{0.5, -1.25, 3.0}));
    V f(2);
    vec_double_to_float(f.data(), std::vector<double>{0.1, -2.0}.data(), 2);
    EXPECT_EQ(f, (V{0.1f, -2.0f}));
    // 16777217 is 2^24 + 1, which float32 cannot hold; it lies halfway between two neighbours and
    // rounds to the even one, 16777216.
    vec_int_to_float(f.data(), I{-7, 16777217}.data(), 2);
    EXPECT_EQ(f, (V{-7.0f, 16777216.0f}));
}

// Every other word, for lengths around the four-word steps, into a
// separate buffer, in place, and into a buffer that starts inside the input
// a little after it (where a word written early would be read later one at
// a time): each word read is the one the input held at that moment.
TEST(VecMoves, TakeOddFollowsTheOneAtATimeRule)
{
    // Lengths 1 to 13 cover each remainder modulo four more than once. The last shift, 30, starts
    // the output at word 46, above the highest input word read, 16 + 2 * 12 = 40, so those ranges
    // are separate.
    for (int32_t n = 1; n <= 13; ++n)
        for (int32_t shift : {-1, 0, 1, 3, 2 * 13 + 4}) {
            // input at word 16 of the buffer, output at 16 + shift
            V buf(96);
            // A different value in each word makes any wrong index visible in the comparison.
            for (size_t i = 0; i < buf.size(); ++i) buf[i] = float(i) + 0.25f;
            V want = buf;
            // The reference reads and writes the same buffer, one word at a time. With shift 3,
            // step 1 copies word 18 to word 20 and step 2 reads word 20 again, so word 21 also
            // ends up with 18.25.
            for (int32_t i = 0; i < n; ++i) want[size_t(16 + shift + i)] = want[size_t(16 + 2 * i)];
            vec_take_odd(buf.data() + 16 + shift, buf.data() + 16, n);
            EXPECT_EQ(buf, want) << "n " << n << " shift " << shift;
        }
}

// Truncation drops the fraction, while quantizing multiplies by the scale and rounds halves away
// from zero: -0.25 with scale 2 is -0.5 and gives -1. Values outside the int32 range stop at its
// ends, and NaN gives 0.
TEST(VecMoves, ToIntegerTruncatesAndQuantizeRounds)
{
    struct Case {
        float x;
        int32_t trunc, quant1, quant2;   // truncation, quantize with scale 1 and 2
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {2.5f, 2, 3, 5},
        {-2.5f, -2, -3, -5},
        {2.7f, 2, 3, 5},
        {-2.7f, -2, -3, -5},
        {0.49f, 0, 0, 1},
        {-0.25f, 0, 0, -1},
        {1.25f, 1, 1, 3},
        {3e9f, 2147483647, 2147483647, 2147483647},
        {-3e9f, -2147483647 - 1, -2147483647 - 1, -2147483647 - 1},
        {nan, 0, 0, 0},
    };
    for (const auto& c : cases) {
        int32_t t, q1, q2;
        vec_float_to_int(&t, &c.x, 1);
        vec_quantize(&q1, &c.x, 1, 1.0);
        vec_quantize(&q2, &c.x, 1, 2.0);
        EXPECT_EQ(t, c.trunc) << c.x;
        EXPECT_EQ(q1, c.quant1) << c.x;
        EXPECT_EQ(q2, c.quant2) << c.x;
    }
}

TEST(VecFill, FillsAndReversals)
{
    V x(4);
    vec_fill(x.data(), 2.5f, 3);
    EXPECT_EQ(x, (V{2.5f, 2.5f, 2.5f, 0}));
    V c(6, 9);
    // The count is in complex points, so 2 fills four words and leaves the last two at 9.
    vec_fill_complex(c.data(), 1, -1, 2);
    EXPECT_EQ(c, (V{1, -1, 1, -1, 9, 9}));
    I k(3);
    vec_fill_int(k.data(), -4, 3);
    EXPECT_EQ(k, (I{-4, -4, -4}));

    struct Case {
        V in;
        V want;
    };
    const Case rev[] = {
        {{1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}},
        {{1, 2, 3, 4}, {4, 3, 2, 1}},
        {{1}, {1}},
    };
    // Taken by value, because the reversal works in place and the table is const.
    for (auto c : rev) {
        vec_reverse(c.in.data(), int32_t(c.in.size()));
        EXPECT_EQ(c.in, c.want);
    }
    const Case rev_c[] = {
        {{1, 10, 2, 20, 3, 30}, {3, 30, 2, 20, 1, 10}},
        {{1, 10, 2, 20}, {2, 20, 1, 10}},
    };
    for (auto c : rev_c) {
        // The length is in points, hence the division by 2. Points change places, but the two
        // words within a point keep their order.
        vec_reverse_complex(c.in.data(), int32_t(c.in.size() / 2));
        EXPECT_EQ(c.in, c.want);
    }
    std::vector<double> d{1, 10, 2, 20, 3, 30};
    vec_reverse_double_complex(d.data(), 3);
    EXPECT_EQ(d, (std::vector<double>{3, 30, 2, 20, 1, 10}));
}

TEST(VecShuffle, InterleaveAndSplitHalves)
{
    // The first half goes to the even indices and the second half to the odd ones; the split
    // undoes it.
    V x{1, 2, 3, 4, 10, 20, 30, 40};
    vec_interleave_halves(x.data(), 8);
    EXPECT_EQ(x, (V{1, 10, 2, 20, 3, 30, 4, 40}));
    vec_split_halves(x.data(), 8);
    EXPECT_EQ(x, (V{1, 2, 3, 4, 10, 20, 30, 40}));

    for (int32_t n : {6, 2, 1, 0, 12}) {   // not a power of two above 2: untouched
        // At least one word is allocated, so that for n = 0 there is still a word to show that
        // nothing was written.
        V y(std::size_t(std::max(n, 1)));
        for (std::size_t i = 0; i < y.size(); ++i) y[i] = float(i + 1);
        const V keep = y;
        vec_interleave_halves(y.data(), n);
        EXPECT_EQ(y, keep) << n;
        vec_split_halves(y.data(), n);
        EXPECT_EQ(y, keep) << n;
    }
    // The sign marks the half and the magnitude the position within it. For n = 8 the value -2
    // sits at halves[5] and belongs at mixed[3].
    for (int32_t n = 4; n <= 1024; n *= 2) {
        V halves(n), mixed(n);
        for (int32_t i = 0; i < n / 2; ++i) {
            halves[i] = float(i + 1);
            halves[n / 2 + i] = float(-(i + 1));
            mixed[2 * i] = float(i + 1);
            mixed[2 * i + 1] = float(-(i + 1));
        }
        V y = halves;
        vec_interleave_halves(y.data(), n);
        EXPECT_EQ(y, mixed) << n;
        vec_split_halves(y.data(), n);
        EXPECT_EQ(y, halves) << n;
    }
}

TEST(VecShuffle, ConjugateAndNegateOddPairs)
{
    V out(5, 9);
    // An odd length leaves a last word without a partner; it is not written, so out[4] stays 9.
    vec_conjugate(out.data(), V{1, 2, 3, 4, 5}.data(), 5);
    EXPECT_EQ(out, (V{1, -2, 3, -4, 9}));
    V g(6, 9);
    // Works in whole groups of four words, negating the second pair of each. With n = 6 the last
    // two words form no full group and the output keeps its 9s there.
    vec_negate_odd_pairs(g.data(), V{1, 2, 3, 4, 5, 6}.data(), 6);
    EXPECT_EQ(g, (V{1, 2, -3, -4, 9, 9}));
    V h{1, 2, 3, 4, 5, 6, 7, 8};
    vec_negate_odd_pairs(h.data(), h.data(), 8);
    EXPECT_EQ(h, (V{1, 2, -3, -4, 5, 6, -7, -8}));
}

TEST(VecArith, ElementWise)
{
    struct Case {
        const char* what;
        V got, want;
    };
    const V x{1, -2, 3, -4}, y{2, 2, -1, 0.5f};
    V o(4);
    std::vector<Case> cases;
    vec_abs(o.data(), x.data(), 4);
    // The table stores a copy of o, so the next call can overwrite o freely.
    cases.push_back({"abs", o, {1, 2, 3, 4}});
    o = x;
    vec_add_constant(o.data(), 1.5f, 4);
    cases.push_back({"add constant", o, {2.5f, -0.5f, 4.5f, -2.5f}});
    vec_scale(o.data(), x.data(), 3.0f, 4);
    cases.push_back({"scale", o, {3, -6, 9, -12}});
    // The factor belongs to the second input: the result is x + a * y. With a = 2 the first word
    // is 1 + 2 * 2 = 5, where exchanging the inputs would give 4.
    vec_axpy(o.data(), x.data(), y.data(), 1.0f, 4);
    cases.push_back({"axpy +1", o, {3, 0, 2, -3.5f}});
    vec_axpy(o.data(), x.data(), y.data(), -1.0f, 4);
    cases.push_back({"axpy -1", o, {-1, -4, 4, -4.5f}});
    vec_axpy(o.data(), x.data(), y.data(), 2.0f, 4);
    cases.push_back({"axpy 2", o, {5, 2, 1, -3}});
    vec_mul(o.data(), x.data(), y.data(), 4);
    cases.push_back({"mul", o, {2, -4, -3, -2}});
    // Where x is positive the result is (1 - 0.25) * x + 0.25 * y, elsewhere 0. The first word is
    // 0.75 * 1 + 0.25 * 2 = 1.25.
    vec_blend_positive(o.data(), x.data(), y.data(), 0.25f, 4);
    cases.push_back({"blend", o, {1.25f, 0, 2.0f, 0}});
    vec_min_elementwise(o.data(), x.data(), y.data(), 4);
    cases.push_back({"min", o, {1, -2, -1, -4}});
    vec_max_elementwise(o.data(), x.data(), y.data(), 4);
    cases.push_back({"max", o, {2, 2, 3, 0.5f}});
    vec_mul_complex(o.data(), V{1, 2, 0, 1}.data(), V{3, 4, 0, 1}.data(), 2);
    cases.push_back({"complex product", o, {-5, 10, -1, 0}});
    // Writes one real word per complex point, the factor over the modulus: 10 / 5 = 2 and 10 / 2 =
    // 5. A modulus of 0 or as small as 1e-8 gives 0 instead of a huge quotient.
    vec_inverse_modulus(o.data(), V{3, 4, 1e-8f, 0, 0, -2, 0, 0}.data(), 4, 10.0f);
    cases.push_back({"inverse modulus", o, {2, 0, 5, 0}});
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;

    std::vector<double> dx{1, 2}, dy{0.5, -1}, dout(2);
    vec_axpy_double(dout.data(), dx.data(), dy.data(), 4.0, 2);
    EXPECT_EQ(dout, (std::vector<double>{3, -2}));
    vec_axpy_double(dout.data(), dx.data(), dy.data(), -1.0, 2);
    EXPECT_EQ(dout, (std::vector<double>{0.5, 3}));
}

TEST(VecArith, ScaleRereadsTheFactor)
{
    // The factor is the first word of the output: once written, the new
    // value scales the rest.
    V x{2, 3, 4};
    // Word 0 becomes 2 * 2 = 4, and that 4 then scales 3 and 4. A factor read once at the start
    // would give 4, 6, 8.
    vec_scale(x.data(), x.data(), x[0], 3);
    EXPECT_EQ(x, (V{4, 12, 16}));
}

TEST(VecArith, HypercomplexProduct)
{
    // Two points side by side in a 2 x 4 matrix: rows hold (rr ri) then (ir ii).
    // (1 + 2 i2 + 3 i1 + 4 i1 i2)(5 + 6 i2 + 7 i1 + 8 i1 i2) = 4 - 36 i2 - 18 i1 + 60 i1 i2;
    // the second point multiplies by i1 (0 0 / 1 0): (a, b, c, d) -> (-c, -d, a, b).
    V x{1, 2, 1, 0, 3, 4, 0, 1};
    const V y{5, 6, 0, 0, 7, 8, 1, 0};
    V out(8);
    mat_mul_hypercomplex(out.data(), x.data(), y.data(), 2, 4);
    EXPECT_EQ(out, (V{4, -36, 0, -1, -18, 60, 1, 0}));
    // Each of the four result words of a point needs all four words of x at that point, so they
    // must be read before the first one is written.
    mat_mul_hypercomplex(x.data(), x.data(), y.data(), 2, 4);   // in place
    EXPECT_EQ(x, out);
}

TEST(VecReduce, SumsAndDots)
{
    // Extended accumulation: in float32 1e8 + 1 - 1e8 would give 0.
    EXPECT_EQ(vec_sum(V{1e8f, 1, -1e8f}.data(), 3), 1.0f);
    EXPECT_EQ(vec_sum(V{}.data(), 0), 0.0f);
    EXPECT_EQ(vec_dot(V{1e4f, 1, 1e4f}.data(), V{1e4f, 1, -1e4f}.data(), 3), 1.0f);
    EXPECT_EQ(vec_dot(V{1, 2, 3}.data(), V{4, 5, 6}.data(), 3), 32.0f);
    // Neighbouring float64 values near 1e17 lie 16 apart, so a float64 sum would lose the 1. The
    // expected result needs a more precise accumulation.
    EXPECT_EQ(vec_dot_double(std::vector<double>{1e17, 1, -1e17}.data(), std::vector<double>{1, 1, 1}.data(), 3), 1.0);

    float z[2];
    // Neither factor is conjugated. Conjugating the first would give 12 - 2i here.
    vec_dot_complex(z, V{1, 2, 0, 1}.data(), V{3, 4, 0, 1}.data(), 2);
    EXPECT_EQ(z[0], -6.0f);   // (-5 + 10i) + (-1)
    EXPECT_EQ(z[1], 10.0f);
    vec_dot_complex_mixed(z, std::vector<double>{1, 2, 0, 1}.data(), V{3, 4, 0, 1}.data(), 2);
    EXPECT_EQ(z[0], -6.0f);
    EXPECT_EQ(z[1], 10.0f);
}

TEST(VecReduce, ComplexDotRoundsEachProduct)
{
    // a*a - 1 with a = 1 + 2^-12 is exactly 2^-11 + 2^-24; rounded to float32
    // first, a*a is 1 + 2^-11, so the float32 products give 2^-11, while the
    // float64 accumulation of the mixed form keeps the 2^-24.
    const float a = 1.0f + std::ldexp(1.0f, -12);
    float z[2];
    vec_dot_complex(z, V{a, 0, -1, 0}.data(), V{a, 0, 1, 0}.data(), 2);
    EXPECT_EQ(z[0], std::ldexp(1.0f, -11));
    float zm[2];
    vec_dot_complex_mixed(zm, std::vector<double>{a, 0, -1, 0}.data(), V{a, 0, 1, 0}.data(), 2);
    EXPECT_EQ(zm[0], std::ldexp(1.0f, -11) + std::ldexp(1.0f, -24));
}

// The second argument is the normalising sum, supplied by the caller: the result adds up -p *
// log(p) with p = |x| / sum. A single 1 with sum 4 gives 0.25 * log(4). A sum of 0 returns 0
// without dividing.
TEST(VecReduce, Entropy)
{
    EXPECT_EQ(vec_entropy(V{1, 2}.data(), 0.0f, 2), 0.0f);
    EXPECT_NEAR(vec_entropy(V{1, 1}.data(), 2.0f, 2), std::log(2.0), 1e-7);
    EXPECT_NEAR(vec_entropy(V{-1, 0, 1}.data(), 2.0f, 3), std::log(2.0), 1e-7);   // zero skipped, abs taken
    EXPECT_NEAR(vec_entropy(V{1}.data(), 4.0f, 1), 0.25 * std::log(4.0), 1e-7);
}

// Positions count from 1 and ties go to the first occurrence: in 3, 1, 5, 1, 5 the minimum is at 2
// and the maximum at 3. The absolute form returns magnitudes, so -3, 1, 5, -5 has its maximum 5 at
// position 3.
TEST(VecReduce, MinMax)
{
    struct Case {
        V x;
        float mn, mx;
        int32_t imn, imx;
        bool abs;
    };
    const Case cases[] = {
        {{3, 1, 5, 1, 5}, 1, 5, 2, 3, false},
        {{7}, 7, 7, 1, 1, false},
        {{2, 2, 2}, 2, 2, 1, 1, false},
        {{5, 4, 3, 6}, 3, 6, 3, 4, false},
        {{-3, 1, 5, -5}, 1, 5, 2, 3, true},
        {{-7}, 7, 7, 1, 1, true},
        {{-1, 4, -9, 0}, 0, 9, 4, 3, true},
    };
    for (const auto& c : cases) {
        // Starting values that no case expects, so an output left unset fails the comparison.
        float mn = -99, mx = -99;
        int32_t imn = -1, imx = -1;
        if (c.abs)
            vec_minmax_abs(mn, mx, imn, imx, c.x.data(), int32_t(c.x.size()));
        else
            vec_minmax(mn, mx, imn, imx, c.x.data(), int32_t(c.x.size()));
        EXPECT_EQ(mn, c.mn);
        EXPECT_EQ(mx, c.mx);
        EXPECT_EQ(imn, c.imn);
        EXPECT_EQ(imx, c.imx);
    }
}

TEST(VecIndexed, GathersAndDots)
{
    const V x{10, 20, 30, 40, 50};
    const V y{1, 2, 3, 4, 5};
    const I idx{5, 1, 3};
    V o(3);
    vec_gather(idx.data(), o.data(), x.data(), 3);
    EXPECT_EQ(o, (V{50, 10, 30}));
    vec_mul_indexed(idx.data(), o.data(), x.data(), y.data(), 3);
    EXPECT_EQ(o, (V{250, 10, 90}));
    // Here only x goes through the index list, and y is read in order: the first word is y[0] +
    // 0.5 * x[4] = 1 + 25 = 26. The indexed product above looks up both inputs.
    vec_axpy_gathered(idx.data(), o.data(), y.data(), x.data(), 0.5f, 3);
    EXPECT_EQ(o, (V{26, 7, 18}));
    vec_axpy_gathered(idx.data(), o.data(), y.data(), x.data(), 1.0f, 3);
    EXPECT_EQ(o, (V{51, 12, 33}));
    vec_axpy_gathered(idx.data(), o.data(), y.data(), x.data(), -1.0f, 3);
    EXPECT_EQ(o, (V{-49, -8, -27}));
    EXPECT_EQ(vec_dot_gathered(idx.data(), x.data(), y.data(), 3), 50 * 1 + 10 * 2 + 30 * 3);
    EXPECT_EQ(vec_dot_indexed(idx.data(), x.data(), y.data(), 3), 250 + 10 + 90);

    struct Case {
        I list;
        V want;
    };
    // Copies the words whose positions are not in the list, in order, and returns how many there
    // were. The lists here are ascending; a repeated entry counts once, and the 9 past the end of
    // the input has no effect.
    const Case unlisted[] = {
        {{2, 4}, {10, 30, 50}},
        {{}, {10, 20, 30, 40, 50}},
        {{1, 2, 3, 4, 5}, {}},
        {{1, 5, 9}, {20, 30, 40}},
        {{3, 3}, {10, 20, 40, 50}},
    };
    for (const auto& c : unlisted) {
        V out(5, -1);
        const int32_t w = vec_gather_unlisted(c.list.data(), int32_t(c.list.size()), out.data(), x.data(), 5);
        // Stops the test on a wrong count, because w sets the end of the range read on the next
        // line.
        ASSERT_EQ(w, int32_t(c.want.size()));
        EXPECT_EQ(V(out.begin(), out.begin() + w), c.want);
    }
}

// Running sums divided by the number of words. In complex mode real and imaginary words are summed
// separately, but the divisor stays the word count: the last word of the third case is (-2 + 6) /
// 4 = 1.
TEST(VecOther, RunningIntegral)
{
    struct Case {
        V x;
        int cplx;
        V want;
    };
    const Case cases[] = {
        {{4, 4, 4, 4}, 0, {1, 2, 3, 4}},
        {{4, 4, 4, 4}, 1, {1, 1, 2, 2}},
        {{2, -2, 4, 6}, 1, {0.5f, -0.5f, 1.5f, 1.0f}},
        {{3, 0, 3}, 0, {1, 1, 2}},
    };
    for (auto c : cases) {
        vec_running_integral(c.x.data(), int32_t(c.x.size()), c.cplx);
        EXPECT_EQ(c.x, c.want);
    }
    V keep{1, 2};
    vec_running_integral(keep.data(), 0, 0);
    EXPECT_EQ(keep, (V{1, 2}));
}

// For n coefficients, a(k) is the conjugate of b(n-k) / b(n) for k below n, and a(n) is the
// conjugate of 1 / b(n). Numbers are stored as real and imaginary pairs.
TEST(VecOther, PolyNormaliseReverse)
{
    // b = (1, 2, 4): a = (2/4, 1/4, 1/4).
    std::vector<double> b{1, 0, 2, 0, 4, 0}, a(6);
    vec_poly_normalise_reverse(a.data(), b.data(), 3);
    // The -0.0 entries are what conjugating a zero imaginary part gives, but == accepts either
    // zero, so the sign is not tested.
    EXPECT_EQ(a, (std::vector<double>{0.5, -0.0, 0.25, -0.0, 0.25, -0.0}));
    // b = (i, 2): a(1) = conj(i/2) = -0.5i, a(2) = conj(1/2).
    std::vector<double> c{0, 1, 2, 0}, d(4);
    vec_poly_normalise_reverse(d.data(), c.data(), 2);
    EXPECT_EQ(d[0], 0.0);
    EXPECT_EQ(d[1], -0.5);
    EXPECT_EQ(d[2], 0.5);
    // b = (1, i, 2i, 4i) in place: a(1) = conj(2i/4i) = 0.5, a(2) = conj(i/4i) = 0.25,
    // a(3) = conj(1/4i) = conj(-0.25i) = 0.25i, a(4) = conj(1/4i) = 0.25i.
    std::vector<double> e{1, 0, 0, 1, 0, 2, 0, 4};
    // In place, outputs 1 and 3 each need the input that the other one overwrites, and each
    // quotient needs the last coefficient.
    vec_poly_normalise_reverse(e.data(), e.data(), 4);
    const double want[] = {0.5, 0, 0.25, 0, 0, 0.25, 0, 0.25};
    for (int i = 0; i < 8; ++i) EXPECT_DOUBLE_EQ(e[i], want[i]) << i;
}

} // namespace
