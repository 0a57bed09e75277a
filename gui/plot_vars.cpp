// Read-only variables of the plot settings.
#include <span>

#include "gui/plot.hpp"
#include "lang/readonly.hpp"

namespace {

// The flag marks the entries whose getter uses its index; the others ignore it. Values are taken
// from g_plot at each call.
const ReadOnlyVar kVars[] = {
    {"$CX", false, [](int, std::string& v) { return ro_set_real(g_plot.cx, v); }},
    {"$CY", false, [](int, std::string& v) { return ro_set_real(g_plot.cy, v); }},
    {"$CZ", false, [](int, std::string& v) { return ro_set_real(g_plot.cy, v); }},
    {"$VHEIGHT", false, [](int, std::string& v) { return ro_set_real(g_plot.vheight, v); }},
    {"$PLOTOFFSET", true,
     [](int i, std::string& v) {
         // Needed before the choice below, which would give the y offset for index 3 or 0.
         if (i < 1 || i > 2) return false;
         return ro_set_real(i == 1 ? g_plot.plotoffset_x : g_plot.plotoffset_y, v);
     }},
    {"$PLOTAXIS", true,
     [](int i, std::string& v) {
         // Index 1 yields text, 2 and 3 reals; any other index fails with v untouched.
         if (i == 1) return ro_set_text(g_plot.plotaxis_unit, v);
         if (i == 2) return ro_set_real(g_plot.plotaxis_x, v);
         if (i == 3) return ro_set_real(g_plot.plotaxis_y, v);
         return false;
     }},
};

} // namespace

std::span<const ReadOnlyVar> plot_readonly_vars() { return kVars; }
