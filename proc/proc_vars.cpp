// Read-only variables of the processing records.
#include <string>

#include "lang/readonly.hpp"
#include "proc/lp.hpp"
#include "proc/maxent.hpp"
#include "proc/processing.hpp"

ProcessingParams g_proc;
MaxEntParams g_maxent;

namespace {

// The lambda captures nothing, so EXPR must name a global; it is read at each lookup, and a script
// therefore sees the current value, not the one at start-up. The index argument is ignored.
#define RO_INT(NAME, EXPR) {NAME, false, [](int, std::string& v) { return ro_set_int(EXPR, v); }}
#define RO_REAL(NAME, EXPR) {NAME, false, [](int, std::string& v) { return ro_set_real(EXPR, v); }}

const ReadOnlyVar kVars[] = {
    RO_INT("$ROW", g_proc.row),
    RO_INT("$COL", g_proc.col),
    RO_REAL("$CHI2", g_proc.chi2),
    RO_REAL("$NOISE", g_maxent.noise),
    RO_REAL("$SHIFT", g_maxent.shift),
    RO_REAL("$PH0", g_proc.ph0),
    RO_REAL("$PH1", g_proc.ph1),
    RO_REAL("$LB1", g_proc.lb1),
    RO_REAL("$LB2", g_proc.lb2),
    RO_REAL("$LB3", g_proc.lb3),
    RO_REAL("$GB1", g_proc.gb1),
    RO_REAL("$GB2", g_proc.gb2),
    RO_REAL("$GB3", g_proc.gb3),
    RO_INT("$ORDER", g_lp.order),
    RO_INT("$NSVD", g_lp.nsvd),
    RO_INT("$NAR", g_lp.nar),
    RO_INT("$NRT", g_lp.nrt),
    RO_REAL("$RELAX", g_lp.relax),
    RO_REAL("$RCRYST", g_lp.rcryst),
    RO_REAL("$DIST", g_lp.dist),
    {"$CALIBDI", true,
     [](int i, std::string& v) {
         // The index picks one of two separate fields, 1 or 2; any other value returns false and
         // leaves v as it was.
         if (i == 1) return ro_set_real(g_lp.calibdi_1, v);
         if (i == 2) return ro_set_real(g_lp.calibdi_2, v);
         return false;
     }},
};

} // namespace

// The span points into the static table, so it stays valid and callers need no copy.
std::span<const ReadOnlyVar> proc_readonly_vars() { return kVars; }
