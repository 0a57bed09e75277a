// The M format: a plain text matrix, one row of the data per line, each
// value in E16.8. A row of more than 1000 values goes on over further
// lines, 1000 values to a line; a row whose last line is full (2000,
// 3000 ... values) is followed by an empty line, so that a reader can tell
// where it ends.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "files/read_finish.hpp"

constexpr int M_VALUES_PER_LINE = 1000;
// Longest line the reader takes: a full line of fields and some slack. A
// longer one is no M file and is refused.
constexpr size_t M_LINE_WIDTH = 16020;

// The number of blank-separated words of a line.
int64_t file_m_count_words(std::string_view line);
// One value in E16.8.
std::string file_m_field(float v);

// Writes rows rows of cols values; an existing file is refused. Prints
// "Error at line" on a failure; returns 0 or 1.
int file_write_m(const std::string& name, const float* data, int64_t rows, int64_t cols);
// Reads the rows of a file into data (at most capacity words): the row
// length is found from the first line that is not blank, and rows are read
// to the end of the file. A row cut short, a value that is not a number or
// not finite, or more rows than the capacity fail the read, and data are
// left as they were. written receives the words stored. rows gives the rows
// read whole (also on failure). Prints "Error at line" on a failure;
// returns 0 or 1,
// or READ_REFUSED when gate refuses the words it is about to store.
int file_read_m(const std::string& name, int64_t capacity, float* data, int64_t& rows, int64_t& cols,
                int64_t& written, ReadSizeGate gate = nullptr);
