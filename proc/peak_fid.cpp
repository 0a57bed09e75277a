/*
 * Builds a time signal by summing one decaying complex exponential per line into an interleaved
 * real/imaginary buffer that is cleared first.
 */
#include "proc/peak_fid.hpp"

#include <cmath>

#include "data/vec.hpp"
#include "interp/data_cmd.hpp"
#include "lang/format.hpp"
#include "lang/msg.hpp"

void lp_peaks_to_fid(int32_t n, float* data, const float* amp, float* width, const float* phase,
                     const float* pos, int32_t count, float sw, float offset)
{
    // Runs ahead of the early returns, so negative widths are replaced even when no point gets
    // written.
    for (int32_t i = 0; i < count; ++i) {
        if (!(width[i] < 0)) continue;
        dc_print_record(ListRecord().text("Be careful : a width is  negative !").r(width[i]).i(i + 1).str());
        width[i] = 1.0f;
    }
    if (sw == 0) {
        msg_print("Can't compute the fid : spectral width is nul");
        return;
    }
    if (n <= 0) return;
    vec_fill(data, 0.0f, 2 * n);
    const float pi = 3.14159265f;
    for (int32_t i = 0; i < count; ++i) {
        const float w = width[i];
        // Zero and NaN widths add nothing.
        if (!(w > 0)) continue;
        // Scaling by the width offsets the faster decay: for small h the sum over k nears a/h,
        // which no longer depends on w.
        const float a = amp[i] * w;
        const float h = pi * w / std::fabs(sw);
        // Phase step per point: pos = offset gives -pi, pos = offset + sw/2 gives 0.
        const float omega = (pos[i] - offset) * 2.0f * pi / sw - pi;
        const float phi = phase[i] * 0.017453294f;
        for (int32_t k = 0; k < n; ++k) {
            const float g = (float)((double)a * std::exp(-(double)h * k));
            const double angle = (double)omega * k + phi;
            data[2 * k] = (float)(data[2 * k] + g * std::cos(angle));
            data[2 * k + 1] = (float)(data[2 * k + 1] + g * std::sin(angle));
        }
    }
    vec_negate_odd_pairs(data, data, 2 * n);
}
