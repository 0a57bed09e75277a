// One line of a text stream, read with a bound. The line is kept up to its
// field width; the rest of a longer line is skipped, but only up to
// LINE_SKIP_MAX characters, so that input without line ends (a device, a
// damaged file) cannot keep a reader busy or grow a line without end.
// Control-C stops the reading.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

// Longest line any reader passes over before it gives up on it.
constexpr size_t LINE_SKIP_MAX = size_t(1) << 20;

struct LineRead {
    int status = 0;       // ST_OK, ST_END_MACRO at the end, ST_ERROR
    bool cut = false;     // characters other than blanks were dropped after keep
    bool eintr = false;   // ST_ERROR came from a read interrupted by a signal
};

// Reads up to the next '\n' (not kept; a '\r' before it is dropped too).
// ST_END_MACRO only when the stream ends before any character. A read
// error, a line longer than LINE_SKIP_MAX and the interrupt flag give
// ST_ERROR, also part way through a line.
LineRead line_read(std::FILE* fp, std::string& line, size_t keep);
