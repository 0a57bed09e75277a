// Read-only variables of the command language: file names, paths, build
// sizes, configuration, random numbers and the macro argument mark.
#include <cstdint>

#include "data/stats.hpp"
#include "gui/gui.hpp"
#include "interp/dispatch.hpp"
#include "lang/format.hpp"
#include "lang/input.hpp"
#include "lang/profile.hpp"
#include "lang/readonly.hpp"
#include "lang/startup.hpp"
#include "lang/system.hpp"

namespace {

// The seed of the random numbers the variables draw; -1 starts the
// sequence afresh.
int32_t g_seed = -1;

// None of these names is indexed, so readonly_get compares the whole name and passes 0, which the
// getters ignore. Each getter works out its text at look-up, so changes to the file names or macro
// path show at once. var_get searches the stored variables first, so a stored one with the same
// name hides the entry here.
const ReadOnlyVar kVars[] = {
    {"$NAME", false, [](int, std::string& v) { return ro_set_text(g_file_names.name, v); }},
    {"$PKNAME", false, [](int, std::string& v) { return ro_set_text(g_file_names.pkname, v); }},
    {"$RUZIRORO", false, [](int, std::string& v) { return ro_set_text(g_input.macro_path, v); }},
    {"$HOME", false, [](int, std::string& v) { return ro_set_text(g_input.home, v); }},
    {"$MEM_PRO_1D", false, [](int, std::string& v) { return ro_set_int(kBuildProfile.mem_pro_1d, v); }},
    {"$MEM_PRO_2D", false, [](int, std::string& v) { return ro_set_int(kBuildProfile.mem_pro_2d(), v); }},
    {"$MEM_PRO_3D", false, [](int, std::string& v) { return ro_set_int(kBuildProfile.mem_pro_3d(), v); }},
    {"$VAR_MAX", false, [](int, std::string& v) { return ro_set_int(kBuildProfile.var_max, v); }},
    {"$MEM_MAX", false, [](int, std::string& v) { return ro_set_int(kBuildProfile.mem_max, v); }},
    {"$CONFIG_OS", false, [](int, std::string& v) { return ro_set_text(sys_config_os_text(), v); }},
    {"$CONFIG_WIN", false, [](int, std::string& v) { return ro_set_text(disp_graphics_name(), v); }},
    {"$CONFIG_GRAPH", false, [](int, std::string& v) { return ro_set_text(g_gui.config_graph ? "1" : "0", v); }},
    {"$CONFIG_PLOT", false, [](int, std::string& v) { return ro_set_text(plot_driver_name(), v); }},
    {"$VERSION", false, [](int, std::string& v) { return ro_set_text(ORVU_VERSION, v); }},
    {"$RANDOMG", false, [](int, std::string& v) { return ro_set_real(rand_gaussian(g_seed), v); }},
    {"$RANDOM", false, [](int, std::string& v) { return ro_set_real(rand_uniform(g_seed), v); }},
    {"$RANDOMZ", false,
     [](int, std::string& v) {
         // Resetting before the draw makes this number the first of a fresh sequence. The seed is
         // shared, so the reset also affects later $RANDOM and $RANDOMG look-ups.
         g_seed = -1;
         return ro_set_real(rand_uniform(g_seed), v);
     }},
    {"$ARG", false,
     [](int, std::string& v) {
         // The level test comes first, so macro_args is not indexed at terminal level. Arguments
         // made only of blanks count as none and give "0".
         bool words = g_input.level > LEVEL_TERMINAL && !is_blank(g_input.macro_args[g_input.level]);
         return ro_set_text(words ? "1" : "0", v);
     }},
};

} // namespace

// The span takes its length from the array, so a new line in the table needs no count changed. The
// array is static, so the span stays valid after the return.
std::span<const ReadOnlyVar> lang_readonly_vars() { return kVars; }
