// Read-only variables of the data model: the spectral parameters, the
// points of the current data and the current unit.
#include <string>

#include "data/spectral.hpp"
#include "data/units.hpp"
#include "data/work_area.hpp"
#include "lang/format.hpp"
#include "lang/readonly.hpp"

namespace {

// The lambda reads g_spec when it is called, so a lookup sees the present value, not the one at
// start-up. The index argument is ignored.
#define RO_INT(NAME, FIELD) {NAME, false, [](int, std::string& v) { return ro_set_int(g_spec.FIELD, v); }}
#define RO_REAL(NAME, FIELD) {NAME, false, [](int, std::string& v) { return ro_set_real(g_spec.FIELD, v); }}

// Entries marked true use their index argument; those marked false ignore it.
const ReadOnlyVar kVars[] = {
    {"$VAL", true,
     [](int i, std::string& v) {
         // The index is 1-based and is tested before the data is touched; 0 or anything past
         // current_size returns false and leaves v as it was.
         if (i < 1 || i > g_work.current_size) return false;
         return ro_set_real(area_current()[i - 1], v);
     }},
    RO_INT("$SI1_1D", si1_1d),
    RO_INT("$SI1_2D", si1_2d),
    RO_INT("$SI2_2D", si2_2d),
    RO_INT("$SI1_3D", si1_3d),
    RO_INT("$SI2_3D", si2_3d),
    RO_INT("$SI3_3D", si3_3d),
    RO_INT("$ITYPE_1D", itype_1d),
    RO_INT("$ITYPE_2D", itype_2d),
    RO_INT("$ITYPE_3D", itype_3d),
    RO_INT("$DIM", dim),
    RO_REAL("$ABSMAX", absmax),
    {"$PLANE", true,
     [](int i, std::string& v) {
         // Index 2 gives the plane number and index 1 the axis name; any other index fails.
         if (i == 2) return ro_set_int(g_spec.plane_index, v);
         if (i != 1) return false;
         static const char* kAxis[] = {" ", "F1", "F2", "F3"};
         int a = g_spec.plane_axis;
         // An axis outside 1..3 falls back to entry 0, a single blank, so the table is never read
         // out of bounds: 2 gives F2, 0 or 7 gives the blank.
         v = kAxis[a >= 1 && a <= 3 ? a : 0];
         return true;
     }},
    RO_REAL("$SPECW_1D", specw_1d),
    RO_REAL("$SPECW_1_2D", specw_1_2d),
    RO_REAL("$SPECW_2_2D", specw_2_2d),
    RO_REAL("$SPECW_1_3D", specw_1_3d),
    RO_REAL("$SPECW_2_3D", specw_2_3d),
    RO_REAL("$SPECW_3_3D", specw_3_3d),
    RO_REAL("$OFFSET_1D", offset_1d),
    RO_REAL("$OFFSET_1_2D", offset_1_2d),
    RO_REAL("$OFFSET_2_2D", offset_2_2d),
    RO_REAL("$OFFSET_1_3D", offset_1_3d),
    RO_REAL("$OFFSET_2_3D", offset_2_3d),
    RO_REAL("$OFFSET_3_3D", offset_3_3d),
    RO_REAL("$FREQ", freq),
    RO_REAL("$FREQ_1D", freq_1d),
    RO_REAL("$FREQ_1_2D", freq_1_2d),
    RO_REAL("$FREQ_2_2D", freq_2_2d),
    RO_REAL("$FREQ_1_3D", freq_1_3d),
    RO_REAL("$FREQ_2_3D", freq_2_3d),
    RO_REAL("$FREQ_3_3D", freq_3_3d),
    // The unit as stored: 8 blank-padded characters.
    {"$UNIT", false,
     [](int, std::string& v) {
         v = g_unit.text;
         // This fixes the length at 8 either way: three characters gain five blanks, and a longer
         // text would be cut.
         v.resize(8, ' ');
         return true;
     }},
};

#undef RO_INT
#undef RO_REAL

} // namespace

// The span refers to a static array, so it stays valid after the return, and its size follows the
// table when entries are added.
std::span<const ReadOnlyVar> data_readonly_vars() { return kVars; }
