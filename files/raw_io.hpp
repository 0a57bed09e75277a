// Whole reads and writes on POSIX file descriptors, for the formats that
// are plain byte streams.
#pragma once
#include <cerrno>
#include <cstddef>
#include <unistd.h>

#include "lang/interrupt.hpp"

// True when all n bytes were read (false at an early end, an error, or a
// read that Control-C interrupted).
inline bool raw_read_full(int fd, void* buf, size_t n)
{
    char* p = static_cast<char*>(buf);
    while (n > 0) {
        ssize_t k = ::read(fd, p, n);
        if (k < 0 && errno == EINTR && !g_interrupt) continue;
        if (k <= 0) return false;
        p += k;
        n -= (size_t)k;
    }
    return true;
}

inline bool raw_write_full(int fd, const void* buf, size_t n)
{
    const char* p = static_cast<const char*>(buf);
    while (n > 0) {
        ssize_t k = ::write(fd, p, n);
        if (k < 0 && errno == EINTR && !g_interrupt) continue;
        if (k <= 0) return false;
        p += k;
        n -= (size_t)k;
    }
    return true;
}
