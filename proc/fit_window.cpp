/*
 * Returns the whole data range, or the zoom limits clipped to it so that no bound leaves the data
 * on its own side.
 */
#include "proc/fit_window.hpp"

#include <algorithm>

#include "data/spectral.hpp"
#include "gui/zoom.hpp"

FitWindow fit_window()
{
    const SpectralParams& s = g_spec;
    const ZoomState& z = g_zoom;
    FitWindow w;
    if (s.dim == 1) {
        w.lo1 = 1, w.hi1 = s.si1_1d;
        if (z.zoom == 1) w.lo1 = std::max(1, z.zoom_1d[0]), w.hi1 = std::min(s.si1_1d, z.zoom_1d[1]);
    } else {
        w.lo1 = 1, w.hi1 = s.si1_2d, w.lo2 = 1, w.hi2 = s.si2_2d;
        if (z.zoom == 1) {
            // zoom_2d holds both lower bounds before both upper ones, F2 first in each pair.
            w.lo2 = std::max(1, z.zoom_2d[0]), w.lo1 = std::max(1, z.zoom_2d[1]);
            w.hi2 = std::min(s.si2_2d, z.zoom_2d[2]), w.hi1 = std::min(s.si1_2d, z.zoom_2d[3]);
        }
    }
    return w;
}
