/*
 * Reads and writes fixed-column text records, and sums damped cosine/sine products into a 2D
 * hypercomplex data block. The parsers cut each line by column and convert the pieces, where a
 * blank number counts as 0 and malformed text makes the parse fail. The FID builder takes atoms
 * and peaks already in memory, tabulates the F2 factors once, then adds every peak to one row pair
 * after another. Its only shared state is the interrupt flag, polled between row pairs.
 */
#include "proc/simu_noe.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "files/text_format.hpp"
#include "lang/format.hpp"
#include "lang/interrupt.hpp"
#include "proc/simu.hpp"

namespace {

constexpr float kTwoPi = 6.283185f;

// Columns first..first+width-1 (1-based) of a line, blank-padded: a short
// line reads as if it went on in blanks.
std::string field(std::string_view line, size_t first, size_t width)
{
    std::string f;
    // substr throws when its start lies past the end, so a line too short to reach this column
    // skips it and the field comes out all blank.
    if (first - 1 < line.size()) f = std::string(line.substr(first - 1, width));
    f.resize(width, ' ');
    return f;
}

// An In field: blank is 0, else an optional sign and digits.
bool read_int_field(const std::string& f, int32_t& v)
{
    const std::string t = trim(f);
    if (t.empty()) {
        v = 0;
        return true;
    }
    size_t p = (t[0] == '+' || t[0] == '-') ? 1 : 0;
    // A sign with no digit after it fails; v keeps its old value on every failure.
    if (p == t.size()) return false;
    for (size_t i = p; i < t.size(); ++i)
        if (t[i] < '0' || t[i] > '9') return false;
    v = (int32_t)std::strtol(t.c_str(), nullptr, 10);
    return true;
}

// An Fw.d field: blank is 0; digits without a point carry d implied decimals.
bool read_real_field(const std::string& f, int decimals, float& v)
{
    const std::string t = trim(f);
    if (t.empty()) {
        v = 0;
        return true;
    }
    // Outer blanks are already trimmed, so a blank found here lies inside the number, as in "1 2",
    // and fails the field.
    if (t.find_first_of(" ,/") != std::string::npos) return false;
    double x;
    if (fmt_read_float(t, x) != 0) return false;
    // With 2 decimals "1234" becomes 12.34, while "12.5" and "1e3" are taken as written because a
    // point or an exponent letter turns the scaling off.
    if (t.find_first_of(".eEdDqQ") == std::string::npos) x /= std::pow(10.0, decimals);
    v = (float)x;
    return true;
}

std::string f_field(double v, int w, int d) { return fmt_f(v, w, d); }

// One axis of a peak: exp(-t*width) times cos, sin(2*pi*(shift - centre)*t).
struct AxisTerm {
    float c, s;
};
AxisTerm axis_term(float t, float shift, float centre, float width)
{
    // The width is used directly as the decay rate, with no factor of pi; at t = 0 the pair is (1,
    // 0).
    const float p = std::exp(-t * width);
    const float a = kTwoPi * (shift - centre) * t;
    return {p * std::cos(a), p * std::sin(a)};
}

} // namespace

bool noe_parse_shift_record(std::string_view line, ShiftRecord& r)
{
    // a4,1x,a3,1x,i3,3x,f6.2,3x,f6.1
    r.atom = field(line, 1, 4);
    r.residue = field(line, 6, 3);
    r.number_text = field(line, 10, 3);
    // Evaluation stops at the first bad field, so after a false return r is partly filled: the
    // texts are set but later numbers are old.
    return read_int_field(r.number_text, r.number) && read_real_field(field(line, 16, 6), 2, r.shift) &&
           read_real_field(field(line, 25, 6), 1, r.width);
}

std::string noe_format_shift_record(const ShiftRecord& r)
{
    return text_pad(r.atom, 4) + " " + text_pad(r.residue, 3) + " " + fmt_i(r.number, 3) + "   " +
           f_field(r.shift, 6, 2) + "   " + f_field(r.width, 6, 1);
}

// Uses the column text rather than the parsed number, so the digits keep their alignment: "HA  "
// and " 12" give "HA   12".
std::string noe_atom_key(const ShiftRecord& r) { return text_pad(r.atom, 4) + text_pad(r.number_text, 3); }

bool noe_parse_corma_record(std::string_view line, CormaRecord& r)
{
    // a7,x,a7,3x,f7.3,f10.5
    r.first = field(line, 1, 7);
    r.second = field(line, 9, 7);
    return read_real_field(field(line, 19, 7), 3, r.value) && read_real_field(field(line, 26, 10), 5, r.intensity);
}

bool noe_parse_corma_frequency(std::string_view line, int32_t& mhz) { return read_int_field(field(line, 33, 3), mhz); }

std::string noe_save_header()
{
    return " Atom1     chem sh    width     Atom2                     chem sh   width        intensity";
}

std::string noe_save_line(const NoeAtom& f1, const NoeAtom& f2, float intensity)
{
    // x,2(a7,2x,2(2x,f6.2,3x)),2x,f10.5
    std::string s = " ";
    for (const NoeAtom* a : {&f1, &f2})
        s += text_pad(a->name, 7) + "    " + f_field(a->shift, 6, 2) + "     " + f_field(a->width, 6, 2) + "   ";
    return s + "  " + f_field(intensity, 10, 5);
}

bool simu_noe_fid_2d(float* data, int32_t si1, int32_t si2, const std::vector<NoeAtom>& atoms,
                     const std::vector<NoePeak>& peaks, const NoeWindow& w, float& sw1, float& sw2)
{
    sw1 = w.max1 - w.min1;
    sw2 = w.max2 - w.min2;
    // Steps count single words, two per complex point, so points lie 1/sw apart. A 1000 Hz window
    // gives dt = 0.0005 s and 0.001 s per point; a shift 250 Hz above the centre then turns a
    // quarter circle per point. Both window widths must be non-zero.
    const float dt1 = 1.0f / (2.0f * sw1), dt2 = 1.0f / (2.0f * sw2);
    const float c1 = (w.max1 + w.min1) / 2.0f, c2 = (w.max2 + w.min2) / 2.0f;
    // Peaks are accumulated with +=, so the block must start at zero.
    std::fill(data, data + (int64_t)si1 * si2, 0.0f);

    // The F2 factors depend only on the F2 atom: one table per atom used,
    // so the inner loop holds no transcendental function.
    const int32_t pairs2 = si2 / 2;
    // Maps an atom index to its table, -1 meaning none yet; peaks sharing an F2 atom share one
    // table.
    std::vector<int32_t> table_of(atoms.size(), -1);
    std::vector<std::vector<AxisTerm>> tables;
    for (const NoePeak& pk : peaks) {
        if (table_of[pk.f2] >= 0) continue;
        table_of[pk.f2] = (int32_t)tables.size();
        const NoeAtom& b = atoms[pk.f2];
        std::vector<AxisTerm> t(pairs2);
        for (int32_t u = 0; u < pairs2; ++u) t[u] = axis_term(dt2 * (float)(2 * u), b.shift, c2, b.width);
        tables.push_back(std::move(t));
    }

    for (int32_t p = 0; p < si1 / 2; ++p) {
        float* r0 = data + (int64_t)2 * p * si2;
        float* r1 = r0 + si2;
        const float t1 = dt1 * (float)(2 * p);
        for (const NoePeak& pk : peaks) {
            const NoeAtom& a = atoms[pk.f1];
            const AxisTerm f1 = axis_term(t1, a.shift, c1, a.width);
            const float cc = pk.intensity * f1.c, ss = pk.intensity * f1.s;
            const std::vector<AxisTerm>& t = tables[table_of[pk.f2]];
            for (int32_t u = 0; u < pairs2; ++u) {
                r0[2 * u] += t[u].c * cc;
                r0[2 * u + 1] += t[u].s * cc;
                r1[2 * u] += t[u].c * ss;
                r1[2 * u + 1] += t[u].s * ss;
            }
        }
        // Polled after a complete row pair, so no pair is left half summed; stopping here also
        // skips the halving below.
        if (g_interrupt) return false;
    }
    // The t = 0 points count half, which keeps a discrete Fourier transform from adding a constant
    // offset to the spectrum.
    simu_scale_first_2d(data, si1, si2, 1, 0.5f);
    return true;
}
