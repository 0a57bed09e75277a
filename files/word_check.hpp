// Float words read from binary data files (H, L, V, cache): none that is
// NaN or infinite is ever stored. A reader checks the file's words in
// pieces before it reads them into place, so that a refused file leaves the
// data as they were without a second copy of them.
#pragma once
#include <cstddef>
#include <cstdint>

// The index of the first of the n words that is not finite, or -1. The
// words need not be aligned.
int64_t read_first_not_finite(const float* words, int64_t n);

// What a check of a file's words found.
struct WordScan {
    int64_t there = 0;    // words found in the file (at most n; the bad one the last)
    int64_t bad = -1;     // index of the first that is not finite, or -1
    bool failed = false;  // a read error (or Control-C) stopped the check
    bool good(int64_t n) const { return there == n && bad < 0 && !failed; }
};

// Reads a file forward from a byte offset, a piece at a time with pread
// (the file offset is left alone), through one small buffer that every
// scan shares (one scan at a time): a reader takes its frames from it and
// checks its words where they lie, with one system call per piece.
class FileScan {
public:
    FileScan(int fd, int64_t at) : fd_(fd), base_(at) {}
    // The next n bytes (at most a few words) into dst; false when the file
    // ends first or a read fails.
    bool get(void* dst, size_t n);
    // Steps over n bytes.
    void skip(int64_t n);
    // Checks the next n words and steps over those that are there; stops
    // at the first that is not finite.
    WordScan check(int64_t n);
    // Byte offset of the next byte.
    int64_t at() const { return base_ + (int64_t)pos_; }

private:
    bool fill(size_t need);
    int fd_;
    int64_t base_;      // file offset of the buffer's first byte
    size_t len_ = 0;    // bytes in the buffer
    size_t pos_ = 0;    // the next byte
    bool failed_ = false;
};

// The n words at byte offset at of the file open on fd, checked.
WordScan read_check_words(int fd, int64_t at, int64_t n);

// Words a reader has just read into place from a file it checked before:
// true when all are finite. When the file changed in between, the words
// that are not finite are set to 0, so that none is kept, and it is false.
bool read_recheck_words(float* words, int64_t n);
