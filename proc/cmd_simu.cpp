// SIMU, SIMUN and ADDNOISE: synthetic FIDs, one more line, gaussian noise.
// Each keeps its answers as the defaults of its next use.
#include <algorithm>
#include <span>
#include <string>

#include "data/sizes.hpp"
#include "data/spectral.hpp"
#include "data/units.hpp"
#include "data/vec.hpp"
#include "data/work_area.hpp"
#include "interp/commands.hpp"
#include "interp/data_cmd.hpp"
#include "interp/dispatch.hpp"
#include "lang/format.hpp"
#include "lang/input.hpp"
#include "lang/interrupt.hpp"
#include "lang/msg.hpp"
#include "lang/params.hpp"
#include "lang/status.hpp"
#include "proc/maxent.hpp"
#include "proc/simu.hpp"

namespace {

// One synthetic line as SIMU keeps it. 1D uses index 0 of the arrays, 2D indexes 0 and 1, 3D all
// three, so index 0 is F1 even where the dialogue asks for F2 or F3 first.
struct SimuLine {
    float amp = 1;
    float freq[3] = {0, 0, 0};   // per axis, F1 first
    float t2[3] = {0, 0, 0};
    float phase[3] = {0, 0, 0};
};

// The last SIMU answers for one dimension. N has to match the upper limit given to ask_count in
// the same command (20, 10 and 12), since count is the bound of the loops that index lines.
template <int N>
struct SimuKept {
    SimuLine lines[N];
    int count = 1;
    float noise = 0;
    int32_t seed = 0;
    // In 2D this is phase (0) or amplitude (1) modulation, in 3D real (0) or hypercomplex (1); 1D
    // does not use it.
    int modulation = 1;
};
SimuKept<20> g_kept_1d;
SimuKept<10> g_kept_2d;
SimuKept<12> g_kept_3d;

// SIMUN: per dimension the value typed in the unit, linewidth (internal
// units) and phase of each axis.
struct LineKept {
    float amp = 1;
    float pos[3] = {0, 0, 0};
    float lw[3] = {0, 0, 0};
    float phase[3] = {0, 0, 0};
    int modulation = 1;
};
// Indexed by dimension minus one, so the answers of 1D, 2D and 3D do not mix.
LineKept g_line_kept[3];

// Separate from the noise that SIMU keeps, so the defaults of ADDNOISE do not follow those of
// SIMU.
struct NoiseKept {
    float amount = 0;
    int32_t seed = 0;
};
NoiseKept g_noise_kept;

int fail_reading() { return interp_fail("Error in reading."); }

// A failed read leaves the kept answer as it was.
bool ask_real(const char* prompt, float& v)
{
    param_push_prompt(prompt);
    float r = v;
    if (param_get_real(r) != ST_OK) return false;
    v = r;
    return true;
}

bool ask_int(const char* prompt, int& v)
{
    param_push_prompt(prompt);
    int r = v;
    if (param_get_int(r) != ST_OK) return false;
    v = r;
    return true;
}

// Ends the retry loops: when it returns false, a rejected answer becomes a failure of the command
// instead of another prompt.
bool may_ask_again() { return input_may_ask_again(); }

// A decay time, asked again until positive; 1.0 is offered for a kept 0.
bool ask_t2(const char* prompt, float& t2)
{
    // Done before the prompt, so that accepting the default of a line never filled in gives a
    // usable decay time; the callers divide by it.
    if (t2 == 0) t2 = 1.0f;
    for (;;) {
        if (!ask_real(prompt, t2)) return false;
        if (t2 > 0) return true;
        msg_print("t2 Should not be 0");
        if (!may_ask_again()) return false;
    }
}

// Accepts 0 to most, both included. With 0 the line loops do nothing and the data hold nothing but
// the noise, if there is any.
bool ask_count(const char* prompt, int& n, int most)
{
    do {
        if (!ask_int(prompt, n)) return false;
        if (n >= 0 && n <= most) return true;
    } while (may_ask_again());
    return false;
}

void push_title(int k) { param_push_prompt(ld_int(k) + "th line"); }

// Noise amount and seed; seed only when asked for it.
bool ask_noise(float& noise, int32_t& seed, bool seed_always)
{
    if (!ask_real("amount of noise", noise)) return false;
    // Without noise the seed has no use, so 1D skips the question. 2D and 3D pass seed_always and
    // put it even for an amount of 0, so their dialogue has a fixed length.
    if (noise == 0 && !seed_always) return true;
    int s = seed;
    if (!ask_int("enter seed", s)) return false;
    seed = s;
    return true;
}

// A complex axis stores pairs of words, so its size must be even: 6 holds three pairs, while 7 is
// refused. Zero and negative sizes fail in both cases.
bool size_ok(int64_t n, bool complex) { return n >= 1 && !(complex && n % 2 != 0); }

// The new data set must fit and not overwrite other areas unannounced.
bool grow_to(int64_t words)
{
    int32_t refused = 0;
    area_check_new_size(words, refused);
    return !refused;
}

// Common ending of SIMU, SIMUN and ADDNOISE. Call it once the data and their parameters are in
// place, as it marks the data as loaded and signals the change. SIMUN hands back the current
// g_maxent.noise to leave that value alone.
void finish(float noise)
{
    g_maxent.noise = noise;
    g_interp.data_loaded = 1;
    dc_data_changed();
}

// Fills the whole 1D capacity with ones, not just the size in use, so that no older window is left
// beyond the new data.
void window_to_one()
{
    float* w = window_buffer();
    for (int32_t i = 0; i < dc_mem_1d(); ++i) w[i] = 1.0f;
}

int simu_1d()
{
    SpectralParams& s = g_spec;
    auto& kp = g_kept_1d;
    float sw = s.specw_1d;
    // The width is divided by further down, so it has to be positive; it is held in a local and
    // reaches g_spec once accepted.
    do {
        if (!ask_real("Spectral width :", sw)) return fail_reading();
        if (sw > 0) break;
        if (!may_ask_again()) return fail_reading();
    } while (true);
    s.specw_1d = sw;
    s.offset_1d = 0;
    int size = s.si1_1d;
    do {
        if (!ask_int("data size", size)) return fail_reading();
        // The limit is a sixteenth of dc_mem_max(), much tighter than in 2D and 3D, where the full
        // product may reach dc_mem_max().
        if (size_ok(size, true) && size <= dc_mem_max() / 16) break;
        if (!may_ask_again()) return fail_reading();
    } while (true);
    if (!ask_count("number of line", kp.count, 20)) return fail_reading();
    for (int l = 0; l < kp.count; ++l) {
        SimuLine& ln = kp.lines[l];
        push_title(l + 1);
        // The || chain stops at the first failed answer. Answers given before it are already in
        // the kept line and are offered next time.
        if (!ask_real("   amplitude", ln.amp) || !ask_real("   frequence", ln.freq[0]) ||
            !ask_t2("   t2 (in sec)", ln.t2[0]) || !ask_real("   phase", ln.phase[0]))
            return fail_reading();
    }
    if (!ask_noise(kp.noise, kp.seed, false)) return fail_reading();
    // Must come before the area is fetched and cleared: a refusal leaves the data words as they
    // were.
    if (!grow_to(size)) return ST_ERROR;

    float* d = area_1d();
    std::fill(d, d + size, 0.0f);
    for (int l = 0; l < kp.count; ++l) {
        const SimuLine& ln = kp.lines[l];
        // Hz become radians per complex point, less pi: with sw = 1000, a frequency of 500 gives 0
        // and 250 gives -pi/2. The -pi is made up for by the sign alternation below, which turns
        // the signal by pi a point. Damping is per point too: a t2 of 0.5 s gives 1 / 500 = 0.002.
        simu_add_line_1d(d, size, ln.amp, SIMU_2PI * ln.freq[0] / sw - SIMU_PI, ln.phase[0] * SIMU_DEG,
                         1.0f / (sw * ln.t2[0]));
    }
    if (kp.noise != 0) simu_add_noise(d, size, kp.noise, kp.seed);
    // Comes after all lines and the noise, so the whole signal is alternated once. SIMUN relies on
    // finding the data in this state.
    vec_negate_odd_pairs(d, d, size);
    s.si1_1d = size;
    s.itype_1d = 1;
    window_to_one();
    finish(kp.noise);
    return ST_OK;
}

int simu_2d()
{
    SpectralParams& s = g_spec;
    auto& kp = g_kept_2d;
    float sw1 = s.specw_1_2d, sw2 = s.specw_2_2d;
    do {
        // Both widths are asked again if either is not positive, with the last answers as
        // defaults.
        if (!ask_real(" spectral width in F1", sw1) || !ask_real(" spectral width in F2", sw2))
            return fail_reading();
        if (sw1 > 0 && sw2 > 0) break;
        if (!may_ask_again()) return fail_reading();
    } while (true);
    s.specw_1_2d = sw1;
    s.specw_2_2d = sw2;
    s.offset_1_2d = s.offset_2_2d = 0;
    int si1 = s.si1_2d, si2 = s.si2_2d;
    do {
        if (!ask_int("data size in dim1:", si1) || !ask_int("data size in dim2:", si2)) return fail_reading();
        // F1 is not held to an even size yet, because that depends on the modulation, which is
        // asked next. F2 is complex in both modulations.
        if (size_ok(si1, false) && size_ok(si2, true) && size_product(si1, si2) <= dc_mem_max()) break;
        if (!may_ask_again()) return fail_reading();
    } while (true);
    // Only the two known modulations build anything.
    do {
        if (!ask_int("phase(0) or amplitude(1) modulation", kp.modulation)) return fail_reading();
        if (kp.modulation == 0 || kp.modulation == 1) break;
        if (!may_ask_again()) return fail_reading();
    } while (true);
    const int mod = kp.modulation;
    // Amplitude modulation also pairs the rows of F1, so si1 / 2 must come out whole. Phase
    // modulation takes an odd si1.
    if (mod == 1 && si1 % 2 != 0) return interp_fail("Data size must be even.");
    if (!ask_count("number of lines:", kp.count, 10)) return fail_reading();
    for (int l = 0; l < kp.count; ++l) {
        SimuLine& ln = kp.lines[l];
        push_title(l + 1);
        if (!ask_real("   amplitude", ln.amp) || !ask_real("   frequency in dim2:", ln.freq[1]) ||
            !ask_real("   frequency in dim1:", ln.freq[0]) || !ask_t2("   t2 in dim2", ln.t2[1]) ||
            !ask_t2("   t2 in dim1", ln.t2[0]) || !ask_real("   phase in dim2:", ln.phase[1]) ||
            !ask_real("    phase in dim1:", ln.phase[0]))
            return fail_reading();
    }
    if (!ask_noise(kp.noise, kp.seed, true)) return fail_reading();
    const int64_t total = size_product(si1, si2);
    if (!grow_to(total)) return ST_ERROR;

    float* m = area_2d();
    std::fill(m, m + total, 0.0f);
    for (int l = 0; l < kp.count; ++l) {
        const SimuLine& ln = kp.lines[l];
        // F2 carries the -pi shift in both modulations. F1 has it in amplitude modulation alone;
        // the phase branch passes 2 pi f / sw1 unshifted. simu_alternate_2d is given the
        // modulation and must agree with this choice.
        const float w2 = SIMU_2PI * ln.freq[1] / sw2 - SIMU_PI;
        const float d1 = 1.0f / (sw1 * ln.t2[0]), d2 = 1.0f / (sw2 * ln.t2[1]);
        const float phi1 = ln.phase[0] * SIMU_DEG, phi2 = ln.phase[1] * SIMU_DEG;
        bool done;
        if (mod == 1) {
            const float w1 = SIMU_2PI * ln.freq[0] / sw1 - SIMU_PI;
            // Tables hold one entry per complex point, hence half of the size in words: an si2 of
            // 512 gives 256 entries.
            done = simu_add_line_2d_amplitude(m, si1, si2, ln.amp, simu_axis_table(si1 / 2, 1, w1, phi1, d1),
                                              simu_axis_table(si2 / 2, 1, w2, phi2, d2));
        } else {
            done = simu_add_line_2d_phase(m, si1, si2, ln.amp, SIMU_2PI * ln.freq[0] / sw1, phi1, d1, w2, phi2, d2);
        }
        // A false result ends the adding of lines but not the command: what has been built so far
        // is still scaled, given noise and published as the current data.
        if (!done) break;
    }
    // The first points are halved before the noise goes in, so the noise keeps the same amplitude
    // everywhere. SIMUN multiplies by 2 to undo this step before it adds a line.
    simu_scale_first_2d(m, si1, si2, mod, 0.5f);
    if (kp.noise != 0) simu_add_noise(m, total, kp.noise, kp.seed);
    simu_alternate_2d(m, si1, si2, mod);
    s.si1_2d = si1;
    s.si2_2d = si2;
    s.size_2d = (int32_t)total;
    // The type must agree with the layout just built: 3 for amplitude modulation, where both axes
    // are complex, 1 for phase modulation.
    s.itype_2d = mod == 1 ? 3 : 1;
    window_to_one();
    finish(kp.noise);
    return ST_OK;
}

int simu_3d()
{
    SpectralParams& s = g_spec;
    auto& kp = g_kept_3d;
    if (!ask_int("HyperComplex(1) or Real(0)", kp.modulation)) return fail_reading();
    // Unlike in 2D, a value other than 0 or 1 ends the command at once, before any size is asked.
    if (kp.modulation != 0 && kp.modulation != 1) return ST_ERROR;
    const bool hyper = kp.modulation == 1;
    int n[3] = {s.si1_3d, s.si2_3d, s.si3_3d};
    for (;;) {
        if (!ask_int("data size in dim1:", n[0]) || !ask_int("data size in dim2:", n[1]) ||
            !ask_int("data size in dim3:", n[2]))
            return fail_reading();
        // Hypercomplex data need an even size on all three axes; real data take any size from 1.
        // The product must also fit in memory, or all three sizes are asked again.
        if (size_ok(n[0], hyper) && size_ok(n[1], hyper) && size_ok(n[2], hyper) &&
            size_product(n[0], n[1], n[2]) <= dc_mem_max())
            break;
        if (!may_ask_again()) return fail_reading();
    }
    if (!ask_count("number of lines:", kp.count, 12)) return fail_reading();
    for (int l = 0; l < kp.count; ++l) {
        SimuLine& ln = kp.lines[l];
        push_title(l + 1);
        if (!ask_real("   amplitude", ln.amp) || !ask_real("   frequency in dim3:", ln.freq[2]) ||
            !ask_real("   frequency in dim2:", ln.freq[1]) || !ask_real("   frequency in dim1:", ln.freq[0]) ||
            !ask_real("   t2 in dim3", ln.t2[2]) || !ask_real("   t2 in dim2", ln.t2[1]) ||
            !ask_real("   t2 in dim1", ln.t2[0]) || !ask_real("   phase in dim3:", ln.phase[2]) ||
            !ask_real("   phase in dim2:", ln.phase[1]) || !ask_real("    phase in dim1:", ln.phase[0]))
            return fail_reading();
    }
    if (!ask_noise(kp.noise, kp.seed, true)) return fail_reading();
    const int64_t total = size_product(n[0], n[1], n[2]);
    if (!grow_to(total)) return ST_ERROR;

    float* m = area_3d();
    std::fill(m, m + total, 0.0f);
    // Radians per word and decay times in words; hypercomplex steps two
    // words a point along each axis.
    const int step = hyper ? 2 : 1;
    for (int l = 0; l < kp.count; ++l) {
        const SimuLine& ln = kp.lines[l];
        // One table per axis. For 64 words, hypercomplex data get 32 entries taken 2 words apart
        // and real data 64 entries 1 word apart. Frequencies and decay times go in as typed, with
        // no spectral width involved.
        SimuAxisTable t[3];
        for (int a = 0; a < 3; ++a)
            t[a] = simu_axis_table(n[a] / step, (float)step, ln.freq[a], ln.phase[a], 1.0f / ln.t2[a]);
        if (!simu_add_line_3d(m, n[0], n[1], n[2], hyper, ln.amp, t[0], t[1], t[2])) break;
    }
    // Halved before the noise, as in 2D. No alternation follows, so the angles above carry no -pi
    // shift either.
    simu_scale_first_3d(m, n[0], n[1], n[2], 0.5f);
    if (kp.noise != 0) simu_add_noise(m, total, kp.noise, kp.seed);
    s.si1_3d = n[0];
    s.si2_3d = n[1];
    s.si3_3d = n[2];
    s.size_3d = (int32_t)total;
    s.itype_3d = hyper ? 7 : 0;
    // The frequencies were given per word rather than in Hz, so no width was asked for and all
    // axes get the same unit width with zero offset.
    s.specw_1_3d = s.specw_2_3d = s.specw_3_3d = SPECW_UNIT;
    s.offset_1_3d = s.offset_2_3d = s.offset_3_3d = 0;
    finish(kp.noise);
    return ST_OK;
}

// Any dimension other than 1 or 2 is handled as 3D.
int cmd_simu()
{
    switch (g_spec.dim) {
    case 1: return simu_1d();
    case 2: return simu_2d();
    default: return simu_3d();
    }
}

// ---- SIMUN -----------------------------------------------------------------

// A failure of the line reader: its own message, then the command's.
int line_fail(const char* text)
{
    msg_print(text);
    return fail_reading();
}

// Indexed by the result of unit_kind, so the order must stay HZ, PPM, INDEX here and in the first
// index of kPosPrompt.
const char* const kPosPrompt1d[3] = {" frequence", "chemical shift", "position index"};
const char* const kPosPrompt[3][3] = {
    {" frequence in dim 1", " frequence in dim 2", " frequence in dim 3"},
    {"chemical shift in dim 1", "chemical shift in dim 2", "chemical shift in dim 3"},
    {"position index in dim 1", "position index in dim 2", "position index in dim 3"},
};
const char* const kLwPrompt[3] = {" linewidth (in Hz) in dim 1", " linewidth (in Hz) in dim 2",
                                   " linewidth (in Hz) in dim 3"};
const char* const kPhasePrompt[3] = {" phase in dim 1", " phase in dim 2", " phase in dim 3"};

// 0 HZ, 1 PPM, 2 INDEX, -1 any other unit.
int unit_kind()
{
    // The comparison is exact, upper case included. Callers must stop on -1 before they use the
    // result as an index into the prompt tables.
    const std::string& u = g_unit.text;
    return u == "HZ" ? 0 : u == "PPM" ? 1 : u == "INDEX" ? 2 : -1;
}

// The typed position in Hz along the axis.
bool position_to_hz(int kind, float pos, const AxisDesc& ax, float& hz)
{
    if (kind == 0) {
        hz = pos;
        return true;
    }
    // PPM goes through the index to reach Hz, while a typed index starts at the second step
    // directly. Either conversion can fail, and hz is then not to be used.
    float index = pos;
    if (kind == 1 && unit_ppm_to_index(pos, ax.n, ax.sw, ax.off, ax.f, index) != ST_OK) return false;
    return unit_index_to_hz(index, ax.n, ax.sw, ax.off, hz) == ST_OK;
}

// Reads the positions, linewidths and phases of naxes axes; the frequency
// of each axis comes back in hz. 0 ok, else the command's status.
int read_line_axes(LineKept& k, int dim, int naxes, int kind, float hz[3])
{
    // The questions are grouped by kind rather than by axis: all positions, then all linewidths,
    // then all phases. Scripted answers depend on this order.
    for (int a = 0; a < naxes; ++a) {
        const char* prompt = dim == 1 ? kPosPrompt1d[kind] : kPosPrompt[kind][a];
        if (!ask_real(prompt, k.pos[a])) return line_fail("Error with value");
    }
    for (int a = 0; a < naxes; ++a) {
        const AxisDesc ax = unit_axis_of(dim, dim == 1 ? 1 : a + 1);
        // Positions are converted before the linewidths are asked, so one that cannot be converted
        // ends the dialogue early.
        if (!position_to_hz(kind, k.pos[a], ax, hz[a])) return line_fail("Error with value");
    }
    for (int a = 0; a < naxes; ++a) {
        const AxisDesc ax = unit_axis_of(dim, dim == 1 ? 1 : a + 1);
        param_push_prompt(dim == 1 ? " linewidth (in Hz)" : kLwPrompt[a]);
        if (param_get_hertz(k.lw[a], ax.sw) != ST_OK) return line_fail("Error with value");
        // Zero passes and means no decay at all; a negative linewidth would make the signal grow
        // with time.
        if (k.lw[a] < 0) return line_fail("t2 Should not be 0");
    }
    for (int a = 0; a < naxes; ++a)
        if (!ask_real(dim == 1 ? " phase" : kPhasePrompt[a], k.phase[a])) return line_fail("Error with value");
    return ST_OK;
}

// Adds a line to the current 1D data by taking them back to their state before the final steps,
// adding, and redoing those steps. The old points come out with their former values.
int simun_1d()
{
    SpectralParams& s = g_spec;
    LineKept& k = g_line_kept[0];
    if (!ask_real(" amplitude", k.amp)) return line_fail("Error with value");
    const int kind = unit_kind();
    if (kind < 0) return line_fail("Error with unit value");
    float hz[3] = {};
    if (read_line_axes(k, 1, 1, kind, hz) != ST_OK) return ST_ERROR;

    const int32_t size = s.si1_1d;
    float* d = area_1d();
    const bool has_first = size >= 2;
    // Doubled here and halved at the end, so the new line alone enters its first pair at half
    // height: an old value of 4 becomes 8, a line value of 10 makes it 18, and halving gives 9 = 4
    // + 5. The size test keeps the two accesses inside the data.
    if (has_first) d[0] *= 2, d[1] *= 2;
    vec_negate_odd_pairs(d, d, size);
    // The offset is removed first, since hz is a position on the axis: with an offset of 100 and a
    // width of 1000, 600 Hz counts as 500 and gives an angle of 0.
    simu_add_line_1d(d, size, k.amp, (hz[0] - s.offset_1d) * SIMU_2PI / s.specw_1d - SIMU_PI,
                     k.phase[0] * SIMU_DEG, k.lw[0] * 0.0005f);
    vec_negate_odd_pairs(d, d, size);
    s.itype_1d = 1;
    if (has_first) d[0] *= 0.5f, d[1] *= 0.5f;
    finish(g_maxent.noise);
    return ST_OK;
}

int simun_2d()
{
    SpectralParams& s = g_spec;
    LineKept& k = g_line_kept[1];
    // The answer decides how the existing data are read, undone and labelled; the type stored with
    // them is not consulted, so it must match the way they were made.
    if (!ask_int("phase(0) or amplitude(1) modulation", k.modulation)) return line_fail("Error with value");
    if (k.modulation != 0 && k.modulation != 1)
        return line_fail("Data should be in amplitude(1) or  phase(0) modulation");
    if (!ask_real(" amplitude", k.amp)) return line_fail("Error with value");
    const int kind = unit_kind();
    if (kind < 0) return line_fail("Error with unit value");
    float hz[3] = {};
    if (read_line_axes(k, 2, 2, kind, hz) != ST_OK) return ST_ERROR;

    const int mod = k.modulation;
    const int32_t si1 = s.si1_2d, si2 = s.si2_2d;
    float* m = area_2d();
    const float phi1 = k.phase[0] * SIMU_DEG, phi2 = k.phase[1] * SIMU_DEG;
    const float d1 = k.lw[0] * 0.0005f, d2 = k.lw[1] * 0.0005f;
    // Kept without the -pi because the phase branch needs it so; the amplitude branch subtracts it
    // when it builds its table.
    const float f1 = (hz[0] - s.offset_1_2d) * SIMU_2PI / s.specw_1_2d;
    const float w2 = (hz[1] - s.offset_2_2d) * SIMU_2PI / s.specw_2_2d - SIMU_PI;
    // Scaling and alternation are undone here and reapplied after the line is added. All four
    // calls need the same modulation, or the old data would not be restored.
    simu_scale_first_2d(m, si1, si2, mod, 2.0f);
    simu_alternate_2d(m, si1, si2, mod);
    if (mod == 1)
        simu_add_line_2d_amplitude(m, si1, si2, k.amp, simu_axis_table(si1 / 2, 1, f1 - SIMU_PI, phi1, d1),
                                   simu_axis_table(si2 / 2, 1, w2, phi2, d2));
    else
        simu_add_line_2d_phase(m, si1, si2, k.amp, f1, phi1, d1, w2, phi2, d2);
    simu_alternate_2d(m, si1, si2, mod);
    simu_scale_first_2d(m, si1, si2, mod, 0.5f);
    s.itype_2d = mod == 1 ? 3 : 1;
    finish(g_maxent.noise);
    return ST_OK;
}

int simun_3d()
{
    SpectralParams& s = g_spec;
    LineKept& k = g_line_kept[2];
    // The amplitude offered in 3D is 1 each time, not the previous answer; the other answers are
    // kept.
    k.amp = 1.0f;
    if (!ask_real(" amplitude", k.amp)) return line_fail("Error with value");
    const int kind = unit_kind();
    if (kind < 0) return line_fail("Error with unit value");
    float hz[3] = {};
    if (read_line_axes(k, 3, 3, kind, hz) != ST_OK) return ST_ERROR;

    const int32_t n[3] = {s.si1_3d, s.si2_3d, s.si3_3d};
    const float sw[3] = {s.specw_1_3d, s.specw_2_3d, s.specw_3_3d};
    const float off[3] = {s.offset_1_3d, s.offset_2_3d, s.offset_3_3d};
    // 3D data carry no sign alternation: the line goes in unshifted.
    SimuAxisTable t[3];
    // Data are taken as hypercomplex on all axes: n / 2 entries per table, true passed to
    // simu_add_line_3d, and type 7 stored at the end.
    for (int a = 0; a < 3; ++a)
        t[a] = simu_axis_table(n[a] / 2, 1, (hz[a] - off[a]) * SIMU_2PI / sw[a], k.phase[a] * SIMU_DEG,
                               k.lw[a] * 0.0005f);
    float* m = area_3d();
    // Same doubling and halving as in 1D and 2D: old first points return to their values and the
    // new line gets its own halved.
    simu_scale_first_3d(m, n[0], n[1], n[2], 2.0f);
    simu_add_line_3d(m, n[0], n[1], n[2], true, k.amp, t[0], t[1], t[2]);
    simu_scale_first_3d(m, n[0], n[1], n[2], 0.5f);
    s.itype_3d = 7;
    finish(g_maxent.noise);
    return ST_OK;
}

int cmd_simun()
{
    switch (g_spec.dim) {
    case 1: return simun_1d();
    case 2: return simun_2d();
    default: return simun_3d();
    }
}

int cmd_addnoise()
{
    NoiseKept& k = g_noise_kept;
    if (!ask_real("amount of noise", k.amount)) return line_fail("Error with value");
    // $NOISE drives MaxEnt: only an accepted amount reaches it (in finish).
    if (k.amount < 0) return line_fail("noise should be positive");
    // With an amount of 0 no seed is asked and the data stay as they are, but finish still records
    // 0 as the current noise.
    if (k.amount != 0) {
        int seed = k.seed;
        if (!ask_int("enter seed", seed)) return line_fail("Error with value");
        k.seed = seed;
        simu_add_noise(area_current(), g_work.current_size, k.amount, k.seed);
    }
    finish(k.amount);
    return ST_OK;
}

const CommandRow kRows[] = {
    {"SIMU", cmd_simu},
    {"SIMUN", cmd_simun},
    {"ADDNOISE", cmd_addnoise},
};

} // namespace

// The span refers to a table of static duration, so it stays valid for the whole run.
std::span<const CommandRow> simu_commands() { return kRows; }
