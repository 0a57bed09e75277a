// Typed parameter readers: each shows the current value as the default,
// reads it through param_get_string and converts and checks the answer.
// All return a status (0 or 1).
#pragma once
#include <string>
#include <vector>

int param_get_real(float& value);
int param_get_int(int& value);
// The caller pushes the question first. answer becomes "yes", "no",
// "cancel" (status 1) or "error" (status 1).
int param_ask_yes_no(std::string& answer, const std::string& help_topic);
// value in internal units (a whole spectral width is 6283.1855), read in Hz.
int param_get_hertz(float& value, float specw);
// unit becomes "INDEX", "PPM", "HZ" or "SECOND"; any other answer fails
// and leaves it.
int param_get_unit(std::string& unit);
// A point index along an axis (1..3), typed as a number with an optional
// unit letter H, P, S or I.
int param_get_coordinate(int& index, int axis);
// "*SCREEN", "*PRINTER", "*PLOTTER" or a file name.
int param_get_device(std::string& device);
// Axis-set code: F1 1, F2 2, F12 3, F3 4, F13 5, F23 6, F123 7. Any other
// word fails, leaving code as it was.
int param_get_axis_code(int& code);
std::string axis_code_text(int code);
// A rectangle of the current data (1D: col_lo and col_hi only).
int param_get_window(int& col_lo, int& row_lo, int& col_hi, int& row_hi);
void param_fix_window_parity(int& row_lo, int& col_lo, int& row_hi, int& col_hi, int itype);
int param_axis_is_complex(int code, int itype, int dim);

// Small helpers shared by the readers and the commands.
bool text_is_name_char(char c);
int sys_pow2_gap(int n);                 // 2^k - n, 2^k the smallest power of two >= |n|
void sys_sort_unique_ints(std::vector<int>& list);
constexpr float SPECW_UNIT = 6283.1855f; // a whole spectral width in internal units
