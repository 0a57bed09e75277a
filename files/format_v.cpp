#include "files/format_v.hpp"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "files/open_data.hpp"
#include "files/raw_io.hpp"
#include "lang/format.hpp"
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
    unsigned char bhead[2 * V_BLOCK_HEADER_BYTES];
    const int bhead_bytes = file_v_block_header_bytes(h);
    for (int64_t b = 1; b <= count; ++b) {
        if (!raw_read_full(fd, bhead, (size_t)bhead_bytes)) {
            term_line(printf_text("read error 2 %lld", 1));
            ::close(fd);
            return ST_ERROR;
        }
        float* row = buffer + (b - 1) * h.np;
        written = b * h.np;
        if (!raw_read_full(fd, row, (size_t)h.np * V_POINT_BYTES)) {
            term_line(printf_text("read error 3 %lld", b));
            ::close(fd);
            return ST_ERROR;
        }
        if (b % 32 == 0) term_line(printf_text(" read FID # %lld", b));
        if (!is_float) file_v_int_to_float(row, h.np);
    }
    ::close(fd);
    nblocks = (int32_t)count;
    np = h.np;
    return ST_OK;
}
