// Read-only variables of the point stack.
#include <span>

#include "gui/point_stack.hpp"
#include "lang/readonly.hpp"

namespace {

bool entry(const int32_t* column, int i, std::string& v)
{
    // Bounded by the live count, since dropped points linger in the arrays. With npoint 2, index 2
    // reads column[1] and index 3 fails.
    if (i < 1 || i > g_points.npoint) return false;
    return ro_set_int(column[i - 1], v);
}

// Captureless lambdas, so each names its column of g_points itself.
const ReadOnlyVar kVars[] = {
    {"$POINTX", true, [](int i, std::string& v) { return entry(g_points.pointx, i, v); }},
    {"$POINTY", true, [](int i, std::string& v) { return entry(g_points.pointy, i, v); }},
    {"$NPOINT", false, [](int, std::string& v) { return ro_set_int(g_points.npoint, v); }},
    {"$BUTTON", false, [](int, std::string& v) { return ro_set_int(g_points.button, v); }},
};

} // namespace

std::span<const ReadOnlyVar> point_readonly_vars() { return kVars; }
