// No data file holds a value that is not finite faithfully: the text
// formats would print asterisks or scale every value to zero, the binary
// ones carry words that every reader refuses as damage. So the writers
// refuse data holding such a value and write nothing.
#pragma once
#include <cstdint>

// Prints the refusal as an error.
void write_refuse_not_finite();
// True when the n words of data are all finite; otherwise the refusal is
// printed and false returned.
bool write_data_finite(const float* data, int64_t n);
