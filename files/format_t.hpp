// The T format: the header of the text formats, then every value on a line
// of its own in G15.8.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// Writes planes x rows rows of len values of data as a T file, with the
// parameters of $DIM. Prints its own messages; returns 0 when written.
int file_write_t(const float* data, int64_t planes, int64_t rows, int64_t len,
                 const std::string& name);
// Reads a T file into the area of the file's dimension and sets the
// parameters. Returns 0 or a failure status.
int file_read_t(const std::string& name);
// The data part: rows rows of len values, one per line, into data (room
// words there). Returns 0, 1 after a message, or 10 at an early end of the
// file (no message). written receives how many words from data on were
// stored, also when the reading failed part way.
int file_read_t_data(std::FILE* fp, float* data, int64_t rows, int64_t len, int64_t room,
                     int64_t& written);
