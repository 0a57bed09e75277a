/*
 * Joins the command tables of the modules into one exact, case-sensitive keyword lookup and one
 * flat keyword list. The lookup uses a hash map, while the list walks the tables themselves and so
 * keeps their order and any repeated keyword.
 */
#include <string>
#include <unordered_map>

#include "interp/commands.hpp"

namespace {

// Every command module's table, in the order of the comparison chain.
using TableFn = std::span<const CommandRow> (*)();
const TableFn kTables[] = {
    control_commands,
    env_commands,
    data_param_commands,
    data_edit_commands,
    h_file_commands,
    move_commands,
    arith_commands,
    reorder_commands,
    buffer_commands,
    format_file_commands,
    fft_commands,
    apod_commands,
    phase_commands,
    smooth_commands,
    simu_commands,
    simu_noe_commands,
    matrix_commands,
    cache_commands,
    plot_commands,
    maxent_commands,
    peak_table_commands,
    peak_pick_commands,
    integ_commands,
    fit_commands,
    getc_putc_commands,
    gui_commands,
    point_commands,
    zoom_commands,
    display_commands,
    bcorr_commands,
    lp_commands,
    stacked_commands,
    view3d_commands,
    peak_tool_commands,
    baseline_commands,
    lp_root_commands,
    lp_relax_commands,
    lp_svd_commands,
    contour_commands,
    phase_box_commands,
    box3d_commands,
    form_commands,
};

const std::unordered_map<std::string, CommandFn>& table()
{
    // Built on the first lookup and then kept, so rows that change later go unnoticed.
    static const auto map = [] {
        std::unordered_map<std::string, CommandFn> m;
        // emplace leaves an existing entry alone: when two tables share a keyword, the earlier one
        // in kTables wins, so reordering them can change which command runs.
        for (auto get : kTables)
            for (const CommandRow& row : get()) m.emplace(row.keyword, row.run);
        return m;
    }();
    return map;
}

} // namespace

CommandFn interp_find_command(const std::string& keyword)
{
    auto it = table().find(keyword);
    // Null means that no table has the keyword.
    return it == table().end() ? nullptr : it->second;
}

std::vector<std::string> interp_keywords()
{
    std::vector<std::string> all;
    for (auto get : kTables)
        for (const CommandRow& row : get()) all.emplace_back(row.keyword);
    return all;
}
