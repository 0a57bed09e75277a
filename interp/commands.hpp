// The keyword table. Each command module contributes one table of rows;
// keywords.cpp lists the tables. A word that is no keyword is a macro call.
#pragma once
#include <span>
#include <string>
#include <vector>

// A command reads its parameters from the line with the parameter readers
// and returns a status: 0, 1 (error reported), -1 (quit) or 10 (end the
// current macro).
using CommandFn = int (*)();

struct CommandRow {
    const char* keyword;   // upper case; synonyms are rows of their own
    CommandFn run;
};

// Looks a keyword up (already upper-cased, at most 32 characters).
CommandFn interp_find_command(const std::string& keyword);
// Every keyword of the table, in the order of the comparison chain.
std::vector<std::string> interp_keywords();

// The tables of the command modules.
std::span<const CommandRow> env_commands();
std::span<const CommandRow> control_commands();
std::span<const CommandRow> data_param_commands();
std::span<const CommandRow> data_edit_commands();
std::span<const CommandRow> h_file_commands();
std::span<const CommandRow> move_commands();
std::span<const CommandRow> arith_commands();
std::span<const CommandRow> reorder_commands();
std::span<const CommandRow> buffer_commands();
std::span<const CommandRow> format_file_commands();
std::span<const CommandRow> fft_commands();
std::span<const CommandRow> apod_commands();
std::span<const CommandRow> phase_commands();
std::span<const CommandRow> smooth_commands();
std::span<const CommandRow> simu_commands();
std::span<const CommandRow> simu_noe_commands();
std::span<const CommandRow> matrix_commands();
std::span<const CommandRow> cache_commands();
std::span<const CommandRow> plot_commands();
std::span<const CommandRow> maxent_commands();
std::span<const CommandRow> peak_table_commands();
std::span<const CommandRow> peak_pick_commands();
std::span<const CommandRow> integ_commands();
std::span<const CommandRow> fit_commands();
std::span<const CommandRow> getc_putc_commands();
std::span<const CommandRow> gui_commands();
std::span<const CommandRow> point_commands();
std::span<const CommandRow> zoom_commands();
std::span<const CommandRow> display_commands();
std::span<const CommandRow> bcorr_commands();
std::span<const CommandRow> lp_commands();
std::span<const CommandRow> stacked_commands();
std::span<const CommandRow> view3d_commands();
std::span<const CommandRow> peak_tool_commands();
std::span<const CommandRow> baseline_commands();
std::span<const CommandRow> lp_root_commands();
std::span<const CommandRow> lp_relax_commands();
std::span<const CommandRow> lp_svd_commands();
std::span<const CommandRow> contour_commands();
std::span<const CommandRow> phase_box_commands();
std::span<const CommandRow> box3d_commands();
std::span<const CommandRow> form_commands();
