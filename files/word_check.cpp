#include "files/word_check.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <unistd.h>

#include "lang/interrupt.hpp"

namespace {

typedef int32_t I4 __attribute__((vector_size(16)));

// Words per check of the vector loop: a clean block costs one test.
constexpr int64_t kBlock = 256;

// The scans' buffer: small enough to stay in the second-level cache
// between the copy from the page cache and the check.
constexpr size_t kPieceBytes = 1024 * 1024;
alignas(64) unsigned char g_piece[kPieceBytes];

} // namespace

int64_t read_first_not_finite(const float* words, int64_t n)
{
    // An exponent of all ones is NaN or an infinity: the lanes of a block
    // are or-ed together and the block tested once.
    const I4 exp = {0x7f800000, 0x7f800000, 0x7f800000, 0x7f800000};
    int64_t i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        I4 any = {0, 0, 0, 0};
        for (int64_t k = i; k < i + kBlock; k += 8) {
            I4 a, b;
            std::memcpy(&a, words + k, sizeof a);
            std::memcpy(&b, words + k + 4, sizeof b);
            any |= ((a & exp) == exp) | ((b & exp) == exp);
        }
        if (any[0] | any[1] | any[2] | any[3]) break;
    }
    for (; i < n; ++i) {
        // Bytewise: a scan's words need not lie on a word boundary.
        uint32_t w;
        std::memcpy(&w, words + i, sizeof w);
        if ((w & 0x7f800000u) == 0x7f800000u) return i;
    }
    return -1;
}

bool FileScan::fill(size_t need)
{
    // What is left moves to the front (a word may straddle two pieces).
    const size_t left = len_ - pos_;
    if (left > 0 && pos_ > 0) std::memmove(g_piece, g_piece + pos_, left);
    base_ += (int64_t)pos_;
    len_ = left;
    pos_ = 0;
    while (len_ < need && !failed_) {
        ssize_t k = ::pread(fd_, g_piece + len_, kPieceBytes - len_, (off_t)(base_ + (int64_t)len_));
        if (k < 0 && errno == EINTR && !g_interrupt) continue;
        if (k < 0) failed_ = true;
        if (k <= 0) break;
        len_ += (size_t)k;
    }
    return len_ >= need;
}

bool FileScan::get(void* dst, size_t n)
{
    if (len_ - pos_ < n && !fill(n)) return false;
    std::memcpy(dst, g_piece + pos_, n);
    pos_ += n;
    return true;
}

void FileScan::skip(int64_t n)
{
    if (n <= (int64_t)(len_ - pos_)) {
        pos_ += (size_t)n;
        return;
    }
    base_ += (int64_t)pos_ + n;
    len_ = pos_ = 0;
}

WordScan FileScan::check(int64_t n)
{
    WordScan s;
    while (s.there < n) {
        if (len_ - pos_ < sizeof(float) && !fill(sizeof(float))) break;
        const int64_t words = std::min<int64_t>((int64_t)((len_ - pos_) / sizeof(float)), n - s.there);
        const int64_t bad = read_first_not_finite(reinterpret_cast<const float*>(g_piece + pos_), words);
        const int64_t stepped = bad >= 0 ? bad + 1 : words;
        pos_ += (size_t)stepped * sizeof(float);
        if (bad >= 0) {
            s.bad = s.there + bad;
            s.there += stepped;
            return s;
        }
        s.there += words;
    }
    s.failed = failed_;
    return s;
}

WordScan read_check_words(int fd, int64_t at, int64_t n)
{
    FileScan scan(fd, at);
    return scan.check(n);
}

bool read_recheck_words(float* words, int64_t n)
{
    int64_t bad = read_first_not_finite(words, n);
    if (bad < 0) return true;
    for (; bad < n; ++bad)
        if (!std::isfinite(words[bad])) words[bad] = 0.0f;
    return false;
}
