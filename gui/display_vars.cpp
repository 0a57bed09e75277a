// Read-only variables of the display settings and the zoom window.
#include <span>

#include "gui/display_params.hpp"
#include "gui/zoom.hpp"
#include "lang/readonly.hpp"

namespace {

// $ZOOM_2D reports F1 low, F2 low, F1 high, F2 high; the record keeps F2 first.
constexpr int kZoom2dOrder[4] = {1, 0, 3, 2};

// The flag after the name is true for the entries that take an index, and the others ignore
// theirs. Values are read from g_display and g_zoom when a lambda is called, so a lookup sees the
// current setting. An index counts from 1 and is tested before the subscript: $ZOOM_2D with 1
// reads zoom_2d[1], F1 low, while 0 or 5 returns false without touching the array.
const ReadOnlyVar kVars[] = {
    {"$SIGN", false, [](int, std::string& v) { return ro_set_int(g_display.sign, v); }},
    {"$LEVEL", false, [](int, std::string& v) { return ro_set_int(g_display.level, v); }},
    {"$SCALE", false, [](int, std::string& v) { return ro_set_real(g_display.scale, v); }},
    {"$LOGA", false, [](int, std::string& v) { return ro_set_real(g_display.loga, v); }},
    {"$DISP1D", false, [](int, std::string& v) { return ro_set_int(g_display.disp1d, v); }},
    {"$DISP2D", false, [](int, std::string& v) { return ro_set_int(g_display.disp2d, v); }},
    {"$CDISP2D", false, [](int, std::string& v) { return ro_set_int(g_display.cdisp2d, v); }},
    {"$DISP3D", false, [](int, std::string& v) { return ro_set_int(g_display.disp3d, v); }},
    {"$COLOR", false, [](int, std::string& v) { return ro_set_int(g_display.color, v); }},
    {"$SCOLOR", false, [](int, std::string& v) { return ro_set_int(g_display.scolor, v); }},
    {"$CCOLOR", false, [](int, std::string& v) { return ro_set_int(g_display.ccolor, v); }},
    {"$ZOOM", false, [](int, std::string& v) { return ro_set_int(g_zoom.zoom, v); }},
    {"$ZOOM_1D", true,
     [](int i, std::string& v) { return i >= 1 && i <= 2 && ro_set_int(g_zoom.zoom_1d[i - 1], v); }},
    {"$ZOOM_2D", true,
     [](int i, std::string& v) { return i >= 1 && i <= 4 && ro_set_int(g_zoom.zoom_2d[kZoom2dOrder[i - 1]], v); }},
    {"$ZOOM_3D", true,
     [](int i, std::string& v) { return i >= 1 && i <= 6 && ro_set_int(g_zoom.zoom_3d[i - 1], v); }},
};

} // namespace

// The span views the static table without copying it, so it stays valid as long as the program
// runs.
std::span<const ReadOnlyVar> display_readonly_vars() { return kVars; }
