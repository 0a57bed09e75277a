// No data file holds a value that is not finite faithfully: the text
// formats would print asterisks or scale every value to zero, the binary
// ones carry words that every reader refuses as damage. So the writers
// refuse data holding such a value and write nothing.
#pragma once
#include <cstdint>
#include <string>

// Prints the refusal as an error.
void write_refuse_not_finite();
// True when the n words of data are all finite; otherwise the refusal is
// printed and false returned.
bool write_data_finite(const float* data, int64_t n);
// True when path names something other than a regular file (a pipe, a
// device): what is written to it is gone at once, so a writer checks its
// data whole before the first byte, where a file is checked piece by piece
// as it is written and never committed when refused.
bool write_goes_direct(const std::string& path);
