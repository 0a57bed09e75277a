// The read-only variables: every subsystem lists its names in a table of
// getters; a look-up walks the tables below in order.
#include "lang/readonly.hpp"

#include "lang/format.hpp"
#include "lang/vars.hpp"

namespace {

using TableFn = std::span<const ReadOnlyVar> (*)();

// One line per subsystem table.
const TableFn kTables[] = {
    lang_readonly_vars,
    data_readonly_vars,
    proc_readonly_vars,
    plot_readonly_vars,
    peak_readonly_vars,
    files_readonly_vars,
    display_readonly_vars,
    point_readonly_vars,
};

} // namespace

std::string ro_int(long long v) { return fmt_i(v, 12); }

std::string ro_real(double v) { return fmt_g(v, 24, 12); }

bool readonly_get(const std::string& name, std::string& value)
{
    for (TableFn table : kTables) {
        for (const ReadOnlyVar& v : table()) {
            if (!v.indexed) {
                if (name == v.name) return v.get(0, value);
                continue;
            }
            int index = 0;
            if (var_parse_index(name, v.name, index)) return v.get(index, value);
        }
    }
    return false;
}
