// List-directed reading of records from a text file: one read takes its
// values from as many lines as it needs, and the rest of the last line it
// used is skipped, so the next read starts on a fresh line.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

class ListReader {
public:
    explicit ListReader(std::FILE* fp) : fp_(fp) {}
    // n numbers of one record. 0 when all were read, TEXT_EOF when the file
    // ended first, 2 for an item that is no number (or none a float32 holds).
    int read(double* out, int n);
    // One integer record (digits with an optional sign).
    int read_int(int64_t& out);

private:
    int next_item(std::string& item);
    std::FILE* fp_;
    std::string line_;
    size_t pos_ = 0;
    bool have_line_ = false;
};
