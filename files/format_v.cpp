#include "files/format_v.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include "files/open_data.hpp"
#include "files/raw_io.hpp"
#include "files/read_finish.hpp"
#include "files/word_check.hpp"
#include "lang/format.hpp"
#include "lang/interrupt.hpp"
#include "lang/msg.hpp"
#include "lang/status.hpp"

namespace {

template <typename T>
T field(const unsigned char* bytes, int at)
{
    T v;
    std::memcpy(&v, bytes + at, sizeof v);
    return v;
}

std::string printf_text(const char* f, long long a, long long b = 0)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, f, a, b);
    return buf;
}

// Blocks read by one call: a progress line is printed after every group.
constexpr int64_t kGroupBlocks = 32;

struct VShortRead {
    int64_t block = 0;       // the block the file or the reading ended in
    bool in_header = false;  // in its block headers, else in its points
    int64_t point_bytes = 0; // bytes of its points read before the end
};

// Reads blocks first..last (1-based) with as few system calls as the
// kernel allows: each block's headers to a scratch buffer (they are not
// used), its points straight into their row. False when the file ends or
// the reading fails (or Control-C interrupts it) first; stop then says
// where.
bool read_v_blocks(int fd, float* buffer, int32_t np, int bhead_bytes, int64_t first, int64_t last,
                   VShortRead& stop)
{
    unsigned char scratch[2 * V_BLOCK_HEADER_BYTES];
    iovec parts[2 * kGroupBlocks];
    int n = 0;
    for (int64_t b = first; b <= last; ++b) {
        parts[n++] = iovec{scratch, (size_t)bhead_bytes};
        parts[n++] = iovec{buffer + (b - 1) * np, (size_t)np * V_POINT_BYTES};
    }
    int at = 0;   // the first part not read in full
    while (at < n) {
        ssize_t k = ::readv(fd, parts + at, n - at);
        if (k < 0 && errno == EINTR && !g_interrupt) continue;
        if (k <= 0) {
            stop.block = first + at / 2;
            stop.in_header = at % 2 == 0;
            if (!stop.in_header) stop.point_bytes = (int64_t)np * V_POINT_BYTES - (int64_t)parts[at].iov_len;
            return false;
        }
        for (size_t got = (size_t)k; got > 0;) {
            iovec& part = parts[at];
            if (got < part.iov_len) {
                part.iov_base = static_cast<char*>(part.iov_base) + got;
                part.iov_len -= got;
                break;
            }
            got -= part.iov_len;
            ++at;
        }
    }
    return true;
}

} // namespace

VFileHeader file_v_header(const unsigned char* b)
{
    VFileHeader h;
    h.nblocks = field<int32_t>(b, 0);
    h.ntraces = field<int32_t>(b, 4);
    h.np = field<int32_t>(b, 8);
    h.ebytes = field<int32_t>(b, 12);
    h.tbytes = field<int32_t>(b, 16);
    h.bbytes = field<int32_t>(b, 20);
    h.version = field<int16_t>(b, 24);
    h.status = field<int16_t>(b, 26);
    h.nbheaders = field<int32_t>(b, 28);
    return h;
}

int file_v_itype(int status)
{
    return (status & V_STATUS_COMPLEX ? 1 : 0) + (status & V_STATUS_HYPERCOMPLEX ? 2 : 0);
}

int file_v_block_header_bytes(const VFileHeader& h)
{
    return (h.nbheaders == 2 ? 2 : 1) * V_BLOCK_HEADER_BYTES;
}

void file_v_int_to_float(float* words, int64_t n)
{
    for (int64_t i = 0; i < n; ++i) {
        int32_t k;
        std::memcpy(&k, words + i, sizeof k);
        words[i] = (float)k;
    }
}

int file_read_v(float* buffer, int64_t room, int32_t& nblocks, int32_t& np, const std::string& name_in,
                int first_only, int32_t& itype, int64_t& written, ReadSizeGate gate)
{
    written = 0;
    const std::string name = trim_right(name_in);
    term_line("File-name is: " + name);
    bool not_regular = false;
    int fd = file_open_data(name, not_regular);
    if (fd < 0) {
        term_line("unable to open file " + name);
        return ST_ERROR;
    }
    unsigned char head[V_FILE_HEADER_BYTES];
    if (!raw_read_full(fd, head, sizeof head)) {
        term_line(printf_text("read error 1 %lld", 1));
        ::close(fd);
        return ST_ERROR;
    }
    const VFileHeader h = file_v_header(head);
    term_line(printf_text(" nblock= %lld, size=%lld ", h.nblocks, h.np));

    // Sizes that would make no data set, or points this reader cannot
    // convert, are refused before anything is stored.
    if (h.nblocks <= 0 || h.np <= 0) {
        term_line(" wrong block count or block size in the file header");
        ::close(fd);
        return ST_ERROR;
    }
    if (h.ebytes != V_POINT_BYTES) {
        term_line(printf_text(" points of %lld bytes are not supported, only of %lld bytes", h.ebytes,
                              V_POINT_BYTES));
        ::close(fd);
        return ST_ERROR;
    }
    if (h.np > room) {
        term_line(printf_text(" one block of %lld points does not fit in %lld words", h.np, room));
        ::close(fd);
        return ST_ERROR;
    }

    int64_t count = first_only == 1 ? 1 : h.nblocks;
    if (count * h.np > room) {
        count = room / h.np;
        term_write(printf_text(" truncated to %lld  blocks", count));
    }
    if (gate && !gate(count * h.np)) {
        ::close(fd);
        return READ_REFUSED;
    }
    itype = file_v_itype(h.status);
    const bool is_float = (h.status & V_STATUS_FLOAT) != 0;
    const int bhead_bytes = file_v_block_header_bytes(h);
    const auto progress_below = [&](int64_t b) {
        for (int64_t g = kGroupBlocks; g < b; g += kGroupBlocks) term_line(printf_text(" read FID # %lld", g));
    };
    // Float points that would land on data to keep are checked in the file
    // before any is stored, and the blocks after them are read first: one
    // that is not finite refuses the file with the data as they were.
    // int32 points always convert to finite values.
    int64_t checked = 0;   // blocks checked before the reading
    bool head_whole = true;
    if (is_float) {
        const int64_t kept = read_kept_words(buffer, count * h.np);
        FileScan scan(fd, V_FILE_HEADER_BYTES);
        for (int64_t b = 1; b <= count && (b - 1) * h.np < kept; ++b) {
            scan.skip(bhead_bytes);
            const WordScan s = scan.check(h.np);
            if (s.bad >= 0) {
                progress_below(b);
                term_line(printf_text("read error 3 %lld", b));
                ::close(fd);
                return ST_ERROR;
            }
            checked = b;
            // The file ends in these blocks: they are read in order below,
            // which reports where.
            if (!s.good(h.np)) head_whole = false;
            if (!head_whole) break;
        }
    }
    // Blocks first..last, in groups that end where a progress line is due;
    // false after the error line (and the progress lines before it).
    const auto read_blocks = [&](int64_t first_block, int64_t last_block) {
        const int64_t stride = bhead_bytes + (int64_t)h.np * V_POINT_BYTES;
        if (::lseek(fd, (off_t)(V_FILE_HEADER_BYTES + (first_block - 1) * stride), SEEK_SET) < 0) {
            progress_below(first_block);
            term_line(printf_text("read error 2 %lld", 1));
            return false;
        }
        for (int64_t first = first_block; first <= last_block;) {
            const int64_t last = std::min(last_block, (first - 1) / kGroupBlocks * kGroupBlocks + kGroupBlocks);
            VShortRead stop;
            const bool whole = read_v_blocks(fd, buffer, h.np, bhead_bytes, first, last, stop);
            // The points that came, the words of a block cut short included.
            float* const came = buffer + (first - 1) * h.np;
            const int64_t came_words = ((whole ? last : stop.block - 1) - first + 1) * h.np + stop.point_bytes / V_POINT_BYTES;
            written = std::max(written, (whole ? last : stop.in_header ? stop.block - 1 : stop.block) * h.np);
            if (!is_float) {
                file_v_int_to_float(came, came_words);
            } else if (!read_recheck_words(came, came_words)) {
                // The file changed after it was checked.
                progress_below(first);
                term_line(printf_text("read error 3 %lld", first));
                return false;
            }
            if (!whole) {
                progress_below(stop.block);
                if (stop.in_header)
                    term_line(printf_text("read error 2 %lld", 1));
                else
                    term_line(printf_text("read error 3 %lld", stop.block));
                return false;
            }
            first = last + 1;
        }
        return true;
    };
    // The blocks that hold nothing to keep, then those checked (or all in
    // order when the file ends among those).
    const bool read = head_whole ? read_blocks(checked + 1, count) && read_blocks(1, checked) : read_blocks(1, count);
    ::close(fd);
    if (!read) return ST_ERROR;
    progress_below(count + 1);
    nblocks = (int32_t)count;
    np = h.np;
    return ST_OK;
}
