/*
 * Finds and edits "key = value" lines in a header text of fixed size, moves that text to and from
 * a descriptor, and works out how a data set is cut into blocks. Readers and the editor share one
 * line search, so a key matches by the same rule in both. For an existing file,
 * header_read_from_file yields the text that cache_check_header expects in f.header and turns into
 * the record's geometry. For a new file, cache_format_set_geometry goes from sizes to header lines
 * and record. Edits change memory only; header_write_to_file puts the bytes in the file.
 */
#include "files/cache_format.hpp"

#include "data/sizes.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// Larger headers are refused rather than allocated.
constexpr int64_t kMaxHeaderSize = 1 << 24;
// Largest block accepted from a file, in values (64 MB).
constexpr int64_t kMaxBlockValues = 1 << 24;

// The header text ends at its first zero byte.
std::string_view text_of(std::string_view header)
{
    size_t nul = header.find('\0');
    return nul == std::string_view::npos ? header : header.substr(0, nul);
}

// Offset just behind the text: 0 for a header with no line, the byte after
// the newline that "0000" follows, or npos when the text has no end.
size_t text_end(std::string_view text)
{
    if (text.substr(0, 4) == "0000") return 0;
    // The newline is part of the search, so zeros inside a value such as 10000 do not end the
    // text.
    size_t p = text.find("\n0000");
    return p == std::string_view::npos ? p : p + 1;
}

// The offset of the line of key, or npos. A key matches at the start of a
// line, followed by blanks, "=" and a blank or the line's end, so "Dim"
// never finds "Dim1", nor "Dim1" the line of a key "Dim1=x" that an older
// file may hold.
size_t find_key_line(std::string_view text, std::string_view key, size_t& eq)
{
    // An empty key would otherwise match a line that starts with "=".
    if (key.empty()) return std::string_view::npos;
    // With no end found, npos is cut to the text's length, so the lines of such a header can still
    // be read.
    size_t limit = std::min(text_end(text), text.size());
    for (size_t p = 0; p < limit;) {
        if (text.compare(p, key.size(), key) == 0) {
            size_t q = p + key.size();
            while (q < text.size() && text[q] == ' ') ++q;
            const bool sep = q < text.size() && text[q] == '=' &&
                             (q + 1 == text.size() || text[q + 1] == ' ' || text[q + 1] == '\n');
            if (sep) {
                eq = q;
                return p;
            }
        }
        size_t nl = text.find('\n', p);
        if (nl == std::string_view::npos) break;
        p = nl + 1;
    }
    return std::string_view::npos;
}

// Text without leading digits gives 0, and a number out of range is clamped: 3000000000 becomes
// 2147483647.
int32_t parse_int(const std::string& s)
{
    long long v = std::strtoll(s.c_str(), nullptr, 10);
    return (int32_t)std::clamp<long long>(v, INT32_MIN, INT32_MAX);
}

// Loops because pread may return fewer bytes than asked. Reaching the end of the file is not a
// failure here: the result is true with got below n, so callers must compare got themselves.
bool read_at(int fd, char* buf, size_t n, int64_t offset, size_t& got)
{
    got = 0;
    while (got < n) {
        ssize_t k = ::pread(fd, buf + got, n - got, (off_t)(offset + (int64_t)got));
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) return false;
        if (k == 0) break;
        got += (size_t)k;
    }
    return true;
}

// The view is given its length, 2, because a plain literal would stop before the zero byte. Either
// byte in a value would break the header: a newline starts another line, a zero byte ends the
// text.
bool has_line_break(std::string_view s) { return s.find_first_of(std::string_view("\n\0", 2)) != s.npos; }

} // namespace

// A line that ends right after "=" gives an empty value with CS_OK. Otherwise the value starts two
// bytes after "=", past the one blank, and runs to the newline with further blanks kept. When the
// key is missing, value is left untouched.
int header_find_value(std::string_view header, std::string& value, std::string_view key)
{
    std::string_view text = text_of(header);
    size_t eq = 0;
    if (find_key_line(text, key, eq) == std::string_view::npos) return CS_NO_KEY;
    if (eq + 1 >= text.size() || text[eq + 1] == '\n') {
        value.clear();
        return CS_OK;
    }
    size_t start = std::min(eq + 2, text.size());
    size_t nl = text.find('\n', start);
    value = std::string(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    return CS_OK;
}

int header_get_int(std::string_view header, int32_t& value, std::string_view key)
{
    std::string s;
    int st = header_find_value(header, s, key);
    if (st == CS_OK) value = parse_int(s);
    return st;
}

// Text that is no number reads as 0 with CS_OK; one too large for a float, such as 1e60, becomes
// infinite and gives CS_BAD_VALUE.
int header_get_float(std::string_view header, float& value, std::string_view key)
{
    std::string s;
    int st = header_find_value(header, s, key);
    if (st != CS_OK) return st;
    // A value that is not finite is refused and value kept: the caller
    // tells it from a missing key by the status.
    const float v = std::strtof(s.c_str(), nullptr);
    if (!std::isfinite(v)) return CS_BAD_VALUE;
    value = v;
    return st;
}

int header_get_double(std::string_view header, double& value, std::string_view key)
{
    std::string s;
    int st = header_find_value(header, s, key);
    if (st != CS_OK) return st;
    const double v = std::strtod(s.c_str(), nullptr);
    if (!std::isfinite(v)) return CS_BAD_VALUE;
    value = v;
    return st;
}

// The value is changed only on CS_OK, so a caller can preset a default.
int header_get_typed(std::string_view header, double& value, std::string_view key, int type_code)
{
    int st = CS_BAD_VALUE;
    if (type_code == HT_INT) {
        int32_t v = 0;
        st = header_get_int(header, v, key);
        if (st == CS_OK) value = v;
    } else if (type_code == HT_FLOAT) {
        float v = 0;
        st = header_get_float(header, v, key);
        if (st == CS_OK) value = v;
    } else if (type_code == HT_DOUBLE) {
        st = header_get_double(header, value, key);
    }
    return st;
}

std::string header_format_int(int32_t v) { return std::to_string(v); }

// Ten significant digits are enough for a float to read back unchanged; 0.1f is stored as
// 0.1000000015.
std::string header_format_float(float v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10g", (double)v);
    return buf;
}

std::string header_format_double(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15lg", v);
    return buf;
}

std::string header_empty(int size) { return std::string((size_t)std::max(size, 0), '0'); }

bool header_key_storable(std::string_view key)
{
    if (key.empty() || key.size() > kMaxHeaderKey || key.substr(0, 4) == "0000") return false;
    // Unsigned, so that bytes from 0x80 up are not negative and do not fall under the blank test.
    for (unsigned char c : key)
        if (c <= ' ' || c == '=' || c == 0x7f) return false;
    return true;
}

// Works on a copy, so a refused edit (no room, no end) never loses the old
// line of the key.
int header_edit(std::string& header, std::string_view key, std::string_view value)
{
    if (!header_key_storable(key) || value.empty() || has_line_break(value)) return CS_BAD_VALUE;
    std::string h = header;
    const size_t size = h.size();
    size_t at = 0;
    // A text that starts with "0000" has no lines, so there is nothing to remove and the new line
    // goes to offset 0.
    if (text_of(h).substr(0, 4) != "0000") {
        std::string_view text = text_of(h);
        size_t eq = 0;
        size_t p = find_key_line(text, key, eq);
        if (p != std::string_view::npos) {
            size_t nl = text.find('\n', p);
            if (nl == std::string_view::npos) return CS_NO_END;
            // The removed line's length is added back as "0" at the end, which keeps the header's
            // size. An edited key therefore moves behind the other lines.
            h.erase(p, nl - p + 1);
            h.append(nl - p + 1, '0');
        }
        // The text is taken from h afresh, because the erase shifted the bytes that the earlier
        // view described.
        size_t end = text_end(text_of(h));
        if (end == std::string_view::npos) return CS_NO_END;
        at = end;
    }
    const size_t k = key.size(), v = value.size();
    // Keeps at least four "0" behind the new line, so the text still has its end. For "Dim1" and
    // "512" the line takes 19 bytes and the test demands at least 23 from at onwards.
    if (at + std::max<size_t>(k, 12) + v + 7 >= size) return CS_HEADER_FULL;
    std::string line(key);
    // Short keys are padded to 13 characters so that the "=" signs line up; longer ones get a
    // single blank.
    line.append(k < 13 ? 13 - k : 1, ' ');
    line += "= ";
    line += value;
    line += '\n';
    // Whatever stood behind the text is padding: make it "0" again, so no
    // old bytes join the text.
    h.replace(at, size - at, size - at, '0');
    h.replace(at, line.size(), line);
    header = std::move(h);
    return CS_OK;
}

int header_set_value(CacheFile& f, std::string_view value, std::string_view key)
{
    if (f.mode == CM_READ) return CS_ACCESS;
    int st = header_edit(f.header, key, value);
    if (st == CS_OK) f.head_dirty = 1;
    return st;
}

// A double holds every int32_t and float exactly, so one parameter can carry all three types.
int header_set_typed(CacheFile& f, double value, std::string_view key, int type_code)
{
    std::string text;
    switch (type_code) {
    case HT_INT: text = header_format_int((int32_t)value); break;
    case HT_FLOAT: text = header_format_float((float)value); break;
    case HT_DOUBLE: text = header_format_double(value); break;
    default: return CS_BAD_VALUE;
    }
    int st = header_set_value(f, text, key);
    // The record follows the header only after the edit succeeded, so the two agree on the type.
    if (st == CS_OK && key == "Type") f.type = (int32_t)value;
    return st;
}

// The size is itself a header line, so a first block of kNewHeaderSize bytes is read to find it,
// then the whole header again from offset 0. A file shorter than that first block is refused. Both
// outputs are set only on success.
int header_read_from_file(int fd, std::string& header, int32_t& headsz)
{
    std::string first(kNewHeaderSize, '\0');
    size_t got = 0;
    if (!read_at(fd, first.data(), first.size(), 0, got) || got < first.size()) return CS_BAD_HEADER;
    int32_t size = 0;
    if (header_get_int(first, size, "HeaderSize") != CS_OK) return CS_NO_HEADERSIZE;
    int64_t h = size;
    // The values 1 and 2 count units of 16384 bytes, so 2 means 32768.
    if (h == 1 || h == 2) h *= 16384;
    if (h < 32 || h > kMaxHeaderSize) return CS_BAD_HEADER;
    std::string all((size_t)h, '\0');
    if (!read_at(fd, all.data(), all.size(), 0, got) || got < all.size()) return CS_BAD_HEADER;
    header = std::move(all);
    headsz = (int32_t)h;
    return CS_OK;
}

int header_write_to_file(CacheFile& f)
{
    // A header too full to take the new Absmax is written all the same (its
    // other lines may have changed) and stays marked changed: every write
    // reports the failure until a shorter line makes room.
    const int absmax = header_set_typed(f, f.absmax0, "Absmax", HT_FLOAT);
    size_t done = 0;
    while (done < f.header.size()) {
        ssize_t k = ::pwrite(f.id, f.header.data() + done, f.header.size() - done, (off_t)done);
        if (k < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as failure, or the loop might never end. Once Absmax was
        // set, head_dirty is still 1 here, so the header stays due for writing.
        if (k <= 0) return CS_WRITE_FAILED;
        done += (size_t)k;
    }
    f.head_dirty = absmax != CS_OK;
    return absmax;
}

// Starts from a block of 1024 x 1 x 1 and moves factors of two between the axes, which keeps the
// product at 1024. The aim is about as many blocks along each axis. Sizes must be at least 1,
// since they are used as divisors.
BlockShape cache_new_shape(int dim, int32_t size1, int32_t size2, int32_t size3)
{
    BlockShape s;
    int32_t s1 = kBlockValues, s2 = 1, s3 = 1;
    const double d1 = size1, d2 = size2, d3 = size3;
    if (dim == 2) {
        // For 512 x 2048, r is 4: halving passes 32 x 32 (ratio 1) and stops at 16 x 64 (ratio 4),
        // giving 32 blocks along both axes.
        double r = d2 / d1;
        if (r > 1.0 / 1024) {
            do {
                s1 /= 2;
                s2 *= 2;
            } while (!((double)s2 / s1 >= r || s1 == 1));
        }
    } else if (dim == 3) {
        // Here s2 stands for the second and third extents together, to be split below. A cube of
        // 64 gives r = 1 and stops at s1 = 8, s2 = 128.
        double r = d2 * d3 / (d1 * d1);
        if (r > 1.0 / (1024.0 * 1024.0)) {
            do {
                s1 /= 2;
                s2 *= 2;
            } while (!((double)s2 / ((double)s1 * s1) >= r || s1 == 1));
        }
        // Shares s2 out between the last two axes by their size ratio. The cube's 128 goes through
        // 64 x 2, 32 x 4 and 16 x 8 to 8 x 16.
        while ((double)s3 / s2 < d3 / d2 && s2 > 1) {
            s2 /= 2;
            s3 *= 2;
        }
    }
    s.szblk[0] = s1;
    s.szblk[1] = s2;
    s.szblk[2] = s3;
    const int32_t d[3] = {size1, dim >= 2 ? size2 : 1, dim == 3 ? size3 : 1};
    // Division rounded up, without a sum that could overflow: 100 points in blocks of 16 give 99 /
    // 16 + 1 = 7.
    for (int j = 0; j < 3; ++j) s.nbblock[j] = (d[j] - 1) / s.szblk[j] + 1;
    return s;
}

namespace {

// Sizes of at least 1, block counts that cover them, blocks of a sane size
// and block numbers that fit in 31 bits.
bool geometry_fits(const CacheFile& f)
{
    const int32_t d[3] = {f.size1, f.size2, f.size3};
    const int32_t s[3] = {f.szblk1, f.szblk2, f.szblk3};
    const int32_t n[3] = {f.nbblock1, f.nbblock2, f.nbblock3};
    int64_t values = 1, blocks = 1;
    for (int j = 0; j < 3; ++j) {
        if (d[j] < 1 || s[j] < 1 || n[j] < 1) return false;
        if ((int64_t)n[j] * s[j] < d[j]) return false;
        values *= s[j];
        blocks *= n[j];
        // Tested on each pass, so the running products stay small enough that the next
        // multiplication fits in 64 bits.
        if (values > kMaxBlockValues || blocks > INT32_MAX) return false;
    }
    return true;
}

} // namespace

int cache_check_header(CacheFile& f)
{
    const std::string& h = f.header;
    int32_t dim = 0;
    if (header_get_int(h, dim, "Dim") != CS_OK) return CS_NO_DIM;
    if (dim < 1 || dim > 3) return CS_BAD_GEOMETRY;
    // A failed read leaves its variable alone, so a header without these keys counts as version 1,
    // release 0.
    int32_t version = 1, release = 0;
    header_get_int(h, version, "Cacheversion");
    header_get_int(h, release, "Cacherelease");
    if (100 * (int64_t)version + release > 200) return CS_TOO_NEW;

    int32_t size[3] = {1, 1, 1}, nb[3] = {1, 1, 1}, sz[3] = {1, 1, 1};
    static const char* const kDim[3] = {"Dim1", "Dim2", "Dim3"};
    static const char* const kNb[3] = {"Nbblock1", "Nbblock2", "Nbblock3"};
    static const char* const kSz[3] = {"Szblk1", "Szblk2", "Szblk3"};
    // Axes beyond dim are not looked up and keep size 1 and one block.
    for (int j = dim - 1; j >= 0; --j) {
        if (header_get_int(h, size[j], kDim[j]) != CS_OK) return CS_NO_SIZE;
        if (header_get_int(h, nb[j], kNb[j]) != CS_OK) return CS_NO_BLOCKING;
    }
    int32_t type = 0;
    header_get_int(h, type, "Type");
    float absmax = 0;
    header_get_float(h, absmax, "Absmax");
    if (!(absmax > 0)) absmax = 0;

    if (version == 1) {
        // Version 1 headers need no Szblk keys: the shape follows from the dimension, with 4096
        // values a block in each case.
        static const int32_t kFixed[3][3] = {{4096, 1, 1}, {64, 64, 1}, {16, 16, 16}};
        for (int j = 0; j < 3; ++j) sz[j] = kFixed[dim - 1][j];
    } else {
        for (int j = dim - 1; j >= 0; --j)
            if (header_get_int(h, sz[j], kSz[j]) != CS_OK) return CS_NO_BLOCKING;
    }

    f.cacheversion = version;
    f.cacherelease = release;
    f.dimension = dim;
    f.size1 = size[0];
    f.size2 = size[1];
    f.size3 = size[2];
    f.nbblock1 = nb[0];
    f.nbblock2 = nb[1];
    f.nbblock3 = nb[2];
    f.szblk1 = sz[0];
    f.szblk2 = sz[1];
    f.szblk3 = sz[2];
    f.type = type;
    f.absmax0 = absmax;
    // The check reads the record, so the fields are filled first. After CS_BAD_GEOMETRY they hold
    // the refused values and must not be used.
    if (!geometry_fits(f)) return CS_BAD_GEOMETRY;
    // Computed after the check, which limits this product to kMaxBlockValues, so it fits in 32
    // bits.
    f.szblk_tot = sz[0] * sz[1] * sz[2];
    return CS_OK;
}

int cache_format_set_geometry(CacheFile& f, int dim, int32_t size1, int32_t size2, int32_t size3)
{
    if (dim < 1 || dim > 3) return CS_BAD_GEOMETRY;
    if (dim < 2) size2 = 1;
    if (dim < 3) size3 = 1;
    if (size1 < 1 || size2 < 1 || size3 < 1) return CS_BAD_GEOMETRY;
    BlockShape s = cache_new_shape(dim, size1, size2, size3);
    // Tested before any header line is written, so a refused geometry leaves both header and
    // record as they were.
    if (size_product(s.nbblock[0], s.nbblock[1], s.nbblock[2]) > INT32_MAX) return CS_BAD_GEOMETRY;

    const int32_t size[3] = {size1, size2, size3};
    static const char* const kDim[3] = {"Dim1", "Dim2", "Dim3"};
    static const char* const kNb[3] = {"Nbblock1", "Nbblock2", "Nbblock3"};
    static const char* const kSz[3] = {"Szblk1", "Szblk2", "Szblk3"};
    // Each step runs only while st is CS_OK. If a line fails, those before it stay in the header,
    // but the record's geometry fields are not touched.
    int st = header_set_typed(f, dim, "Dim", HT_INT);
    for (int j = 0; j < dim && st == CS_OK; ++j) st = header_set_typed(f, size[j], kDim[j], HT_INT);
    for (int j = 0; j < dim && st == CS_OK; ++j) st = header_set_typed(f, s.szblk[j], kSz[j], HT_INT);
    for (int j = 0; j < dim && st == CS_OK; ++j) st = header_set_typed(f, s.nbblock[j], kNb[j], HT_INT);
    if (st != CS_OK) return st;

    f.dimension = dim;
    f.size1 = size1;
    f.size2 = size2;
    f.size3 = size3;
    f.szblk1 = s.szblk[0];
    f.szblk2 = s.szblk[1];
    f.szblk3 = s.szblk[2];
    f.nbblock1 = s.nbblock[0];
    f.nbblock2 = s.nbblock[1];
    f.nbblock3 = s.nbblock[2];
    f.szblk_tot = s.szblk[0] * s.szblk[1] * s.szblk[2];
    return CS_OK;
}
