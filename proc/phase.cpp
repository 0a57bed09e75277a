#include "proc/phase.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "data/fft.hpp"
#include "data/lanes.hpp"
#include "data/minim.hpp"
#include "data/vec.hpp"
#include "lang/interrupt.hpp"
#include "lang/msg.hpp"

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;

// cos and sin of the angle of every point of a line of n points, each
// worked out as a lone point's would be, so one table serves a whole
// command and gives the same words.
struct PhaseTable {
    std::vector<float> c, s;
};

void fill_table(PhaseTable& t, float ph0, float ph1, int32_t n)
{
    t.c.resize(size_t(n));
    t.s.resize(size_t(n));
    const float a0 = ph0 * kDegToRad - ph1 * kDegToRad / 2;
    if (ph1 == 0 || n == 1) {
        // One point sits on the pivot itself.
        const float angle = ph1 == 0 ? a0 : ph0 * kDegToRad;
        const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
        const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
        std::fill(t.c.begin(), t.c.end(), c);
        std::fill(t.s.begin(), t.s.end(), s);
        return;
    }
    const float step = ph1 * kDegToRad;
    for (int32_t i = 0; i < n; ++i) {
        const float angle = a0 + step * static_cast<float>(i) / static_cast<float>(n - 1);
        t.c[size_t(i)] = static_cast<float>(std::cos(static_cast<double>(angle)));
        t.s[size_t(i)] = static_cast<float>(std::sin(static_cast<double>(angle)));
    }
}

// The table of the last call is kept: a macro that phases one spectrum
// after another with the same angles (or a 2D set row after row) pays for
// the cos/sin once. Its storage stays at the largest length asked for:
// handed back to the heap, a table of a long line would come back as fresh
// zeroed pages to be faulted in at every call.

struct KeptTable {
    uint32_t ph0_bits = 0, ph1_bits = 0;
    int32_t n = -1;
    PhaseTable t;
};

uint32_t bits_of(float x)
{
    uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// The table for (ph0, ph1, n); scratch (empty) for no points.
const PhaseTable& phase_table(float ph0, float ph1, int32_t n, PhaseTable& scratch)
{
    static KeptTable kept;
    if (n <= 0) return scratch;
    if (kept.n != n || kept.ph0_bits != bits_of(ph0) || kept.ph1_bits != bits_of(ph1)) {
        kept.n = -1;
        fill_table(kept.t, ph0, ph1, n);
        kept.n = n;
        kept.ph0_bits = bits_of(ph0);
        kept.ph1_bits = bits_of(ph1);
    }
    return kept.t;
}

// Turns the n interleaved points of one line by the table.
void rotate_line(float* data, const PhaseTable& t, int32_t n)
{
    const float* c = t.c.data();
    const float* s = t.s.data();
    int32_t i = 0;
    // Two points to a vector: (re, im) times (c, c) plus (im, re) times
    // (-s, s), the products summed in the same order as below.
    for (; i + 4 <= n; i += 4) {
        using namespace lanes;
        const F4 c4 = load(c + i), s4 = load(s + i);
        float* p = data + 2 * i;
        const F4 x0 = load(p), x1 = load(p + 4);
        const F4 a0 = LANES_PICK1(c4, 0, 0, 1, 1) * x0, a1 = LANES_PICK1(c4, 2, 2, 3, 3) * x1;
        const F4 b0 = LANES_PICK1(s4, 0, 0, 1, 1) * LANES_PICK1(x0, 1, 0, 3, 2);
        const F4 b1 = LANES_PICK1(s4, 2, 2, 3, 3) * LANES_PICK1(x1, 1, 0, 3, 2);
        store(p, a0 + negate_even(b0));
        store(p + 4, a1 + negate_even(b1));
    }
    for (; i < n; ++i) {
        const float re = data[2 * i], im = data[2 * i + 1];
        data[2 * i] = c[i] * re - s[i] * im;
        data[2 * i + 1] = s[i] * re + c[i] * im;
    }
}

// Turns every column point held by the row pair (re, im) by (c, s): the
// F1 rotation done a row at a time instead of a column at a stride.
void rotate_rows(float* re_row, float* im_row, float c, float s, int32_t len)
{
    int32_t j = 0;
    const lanes::F4 c4 = lanes::splat(c), s4 = lanes::splat(s);
    for (; j + 4 <= len; j += 4) {
        const lanes::F4 re = lanes::load(re_row + j), im = lanes::load(im_row + j);
        lanes::store(re_row + j, c4 * re - s4 * im);
        lanes::store(im_row + j, s4 * re + c4 * im);
    }
    for (; j < len; ++j) {
        const float re = re_row[j], im = im_row[j];
        re_row[j] = c * re - s * im;
        im_row[j] = s * re + c * im;
    }
}

// Applies line(data, ph0, ph1, n) to every row or every column.
template <class Line>
void along_axis(float* data, int32_t rows, int32_t row_len, int axis, float* column, Line line)
{
    if (axis == 2) {
        for (int32_t r = 0; r < rows; ++r) {
            line(data + int64_t(r) * row_len, row_len);
            if (g_interrupt) return;
        }
    } else if (axis == 1) {
        for (int32_t c = 1; c <= row_len; ++c) {
            vec_get_strided(column, data, c, rows, row_len);
            line(column, rows);
            vec_put_strided(column, data, c, rows, row_len);
            if (g_interrupt) return;
        }
    }
}

} // namespace

void phase_correct(float* data, float ph0, float ph1, int32_t n)
{
    PhaseTable scratch;
    rotate_line(data, phase_table(ph0, ph1, n, scratch), n);
}

void phase_correct_2d(float* data, int32_t rows, int32_t row_len, float ph0, float ph1, int axis, float*)
{
    if (axis == 2) {
        const int32_t n = row_len / 2;
        PhaseTable scratch;
        const PhaseTable& t = phase_table(ph0, ph1, n, scratch);
        for (int32_t r = 0; r < rows; ++r) {
            rotate_line(data + int64_t(r) * row_len, t, n);
            if (g_interrupt) return;
        }
    } else if (axis == 1) {
        // Point k of every column is the row pair (2k, 2k+1); an odd last
        // row has no partner and stays as it is.
        const int32_t n = rows / 2;
        PhaseTable scratch;
        const PhaseTable& t = phase_table(ph0, ph1, n, scratch);
        for (int32_t k = 0; k < n; ++k) {
            float* re = data + int64_t(2 * k) * row_len;
            rotate_rows(re, re + row_len, t.c[size_t(k)], t.s[size_t(k)], row_len);
            if (g_interrupt) return;
        }
    }
}

void phase_hilbert_1d(float* data, float ph0, float ph1, int32_t n, float* buf, int32_t buf_words)
{
    if (int64_t(2) * n > buf_words) {
        msg_print("*** Size too big for operation");
        return;
    }
    vec_copy(buf, data, n);
    float* im = buf + n;
    vec_copy(im, data, n);
    // The imaginary part: the spectrum turned by -90 degrees and back.
    fft_real(im, n, -1, 1);
    const float scale = 2.0f / static_cast<float>(n);
    vec_scale(im, im, scale, n);
    // The zero-frequency and Nyquist terms (the packed first pair) have no
    // Hilbert transform; turning the pair would move one into the other.
    im[0] = 0;
    if (n > 1) im[1] = 0;
    phase_correct(im + 2, -90.0f, 0.0f, n / 2 - 1);
    fft_real(im, n, 1, -1);
    vec_interleave_halves(buf, 2 * n);
    phase_correct(buf, ph0, ph1, n);
    vec_take_odd(data, buf, n);
}

void phase_hilbert_2d(float* data, int32_t rows, int32_t row_len, float ph0, float ph1, int axis, float* column,
                      float* buf, int32_t buf_words)
{
    along_axis(data, rows, row_len, axis, column,
               [&](float* line, int32_t words) { phase_hilbert_1d(line, ph0, ph1, words, buf, buf_words); });
}

// ---- automatic phasing ---------------------------------------------------

namespace {

AutoPhaseData* g_auto = nullptr;   // the set the objective works on

// Phases the working copy by x and returns the normalisation N.
double phase_copy(const float* x)
{
    AutoPhaseData& d = *g_auto;
    const int32_t words = d.si1 * d.si2;
    vec_copy(d.copy, d.data, words);
    phase_correct_2d(d.copy, d.si1, d.si2, x[0] * kRadToDeg, x[2] * kRadToDeg, 1, d.column);
    phase_correct_2d(d.copy, d.si1, d.si2, x[1] * kRadToDeg, x[3] * kRadToDeg, 2, d.column);
    return double(d.si1) * double(d.si2) * double(d.absmax);
}

// Negative values weigh ten times as much as positive ones.
float weight(float v) { return v <= 0 ? 10.0f : 1.0f; }

} // namespace

void phase_auto_use(AutoPhaseData* d) { g_auto = d; }

float phase_auto_criterion(const float* x)
{
    const double norm = phase_copy(x);
    const AutoPhaseData& d = *g_auto;
    double sum = 0;
    for (int32_t i = 0; i < d.si1; i += 2)
        for (int32_t j = 0; j < d.si2; j += 2) {
            const float v = d.copy[int64_t(i) * d.si2 + j];
            sum += weight(v) * v;
        }
    return static_cast<float>(-sum / norm);
}

float phase_auto_line(float t)
{
    float x[4];
    for (int k = 0; k < 4; ++k) x[k] = g_line_min.line_point[k] + t * g_line_min.line_dir[k];
    return phase_auto_criterion(x);
}

void phase_auto_gradient(const float* x, float* grad)
{
    const double norm = phase_copy(x);
    const AutoPhaseData& d = *g_auto;
    double g[4] = {0, 0, 0, 0};
    // The ramp of phase_correct turns point k of n by ph1 (k/(n-1) - 1/2),
    // which for its real word w (0-based) of a line of SI words is
    // (w + 1 - SI/2)/(SI - 2). A single complex point has no ramp.
    const double ramp1 = d.si1 > 2 ? 1.0 / double(d.si1 - 2) : 0.0;
    const double ramp2 = d.si2 > 2 ? 1.0 / double(d.si2 - 2) : 0.0;
    for (int32_t i = 0; i < d.si1; i += 2) {
        const float* row = d.copy + int64_t(i) * d.si2;
        // The F1 imaginary part of a point lies one row below it (when the
        // row count is odd the last real row has none).
        const float* im_row = i + 1 < d.si1 ? row + d.si2 : nullptr;
        const double off1 = double((i + 1) - d.si1 / 2) * ramp1;
        for (int32_t j = 0; j < d.si2; j += 2) {
            const float w = weight(row[j]);
            const double im1 = im_row ? im_row[j] : 0.0;
            const double im2 = j + 1 < d.si2 ? row[j + 1] : 0.0;
            const double off2 = double((j + 1) - d.si2 / 2) * ramp2;
            g[0] += w * im1;
            g[1] += w * im2;
            g[2] += w * off1 * im1;
            g[3] += w * off2 * im2;
        }
    }
    for (int k = 0; k < 4; ++k) grad[k] = static_cast<float>(g[k] / norm);
}

void phase_auto(AutoPhaseData& d, float& ph0_f1, float& ph1_f1, float& ph0_f2, float& ph1_f2, int32_t max_iter,
                int32_t line_iter, int order_flag, int verbose)
{
    if (d.absmax == 0) {
        float lo = 0, hi = 0;
        int32_t ilo = 0, ihi = 0;
        vec_minmax_abs(lo, hi, ilo, ihi, d.data, d.si1 * d.si2);
        d.absmax = hi;
    }
    if (d.absmax == 0) return;   // all zero: every phase is as good as any
    g_auto = &d;
    float x[4] = {ph0_f1 * kDegToRad, ph0_f2 * kDegToRad, ph1_f1 * kDegToRad, ph1_f2 * kDegToRad};
    // The line function reads all four words of the line state; a search
    // over the two zero-order phases sets only the first two, so the
    // others must hold this run's first-order phases, not the last
    // four-parameter search's.
    for (int k = 0; k < 4; ++k) {
        g_line_min.line_point[k] = x[k];
        g_line_min.line_dir[k] = 0;
    }
    const int32_t n = order_flag != 0 ? 4 : 2;
    float value = 1.0f;   // the first step of the simple step mode
    minim_conjugate_gradient(phase_auto_criterion, phase_auto_line, phase_auto_gradient, n, x, max_iter, line_iter,
                             1e-6f, value, verbose);
    g_auto = nullptr;
    ph0_f1 = x[0] / kDegToRad;
    ph0_f2 = x[1] / kDegToRad;
    ph1_f1 = x[2] / kDegToRad;
    ph1_f2 = x[3] / kDegToRad;
    phase_correct_2d(d.data, d.si1, d.si2, ph0_f1, ph1_f1, 1, d.column);
    phase_correct_2d(d.data, d.si1, d.si2, ph0_f2, ph1_f2, 2, d.column);
}
