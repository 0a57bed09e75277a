// Steps shared by the commands that move, edit and reorder the data sets
// of the work array.
#pragma once
#include <cstdint>
#include <string>

// The build sizes, as plain numbers.
int32_t dc_mem_1d();
int32_t dc_mem_2d();
int32_t dc_mem_max();

// "Command not available in dim " with the dimension (list-directed).
int dc_fail_dim(int dim);
// The values of the current data changed: the maximum is recomputed by
// whoever needs it, and the displays are redrawn after the line.
void dc_data_changed();
void dc_refresh();
// A list-directed record printed through msg_print: the record keeps its
// own leading blank and msg_print adds one more.
void dc_print_record(const std::string& record);

bool dc_is_pow2(int64_t n);

// Reads an axis-set code after a prompt; default is the code offered. A
// word that is no axis set, or one naming an axis the data of $DIM lack,
// fails ("Error in reading." is the caller's) and leaves code as it was.
int dc_read_axis(const char* prompt, int& code);
// The code offered for an axis number 1..3 (3 is shown as F3, code 4).
int dc_axis_to_code(int axis);

// Draws the new 1D data at once when the 1D display is on and the input
// level allows it.
void dc_show_1d();
