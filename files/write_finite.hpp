// No data file holds a value that is not finite faithfully: the text
// formats would print asterisks or scale every value to zero, the binary
// ones carry words that every reader refuses as damage. So the writers
// refuse data holding such a value and write nothing.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>

#include "files/word_check.hpp"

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

// What a write of checked pieces came to.
enum class Put { ok, failed, not_finite };

// Hands the n words of data to put(words, count) a piece at a time, each
// piece checked just before, while it is in the cache anyway: a value that
// is not finite stops the write before its piece is written.
template <class PutWords> Put write_checked_pieces(const float* data, int64_t n, PutWords put)
{
    constexpr int64_t kPiece = 16384;
    for (int64_t i = 0; i < n; i += kPiece) {
        const int64_t m = std::min(kPiece, n - i);
        if (read_first_not_finite(data + i, m) >= 0) return Put::not_finite;
        if (!put(data + i, m)) return Put::failed;
    }
    return Put::ok;
}
