/*
 * Turns the raw bytes of a parameter block into a printed listing, built up as one string.
 * showpar_run reads the block from the named file and hands it to showpar_report, which calls a
 * decoder at a fixed byte offset for each field and adds the line through append. The decoders
 * keep no state and check no lengths: they rely on showpar_run having refused a file shorter than
 * a block.
 */
#include "tools/showpar.hpp"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace {

// vsnprintf returns the full length even when buf is too small, so a longer text, such as one with
// a long file name, is formatted again into a string of that size. On a format error out stays as
// it was.
[[gnu::format(printf, 2, 3)]] void append(std::string& out, const char* fmt, ...)
{
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0)
        return;
    if (static_cast<std::size_t>(n) < sizeof buf) {
        out.append(buf, static_cast<std::size_t>(n));
        return;
    }
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    // The first pass used up ap, so it must be started again.
    va_start(ap, fmt);
    std::vsnprintf(big.data(), big.size(), fmt, ap);
    va_end(ap);
    big.resize(static_cast<std::size_t>(n));
    out += big;
}

char text6_char(unsigned code)
{
    // 1 becomes 'A' (65) and 31 becomes '_' (95). Code 0 does not get here, as showpar_text6 stops
    // at it.
    if (code < 32)
        return static_cast<char>(code + 64);
    if (code == 32)
        return '@';
    return static_cast<char>(code);
}

}  // namespace

std::int32_t showpar_int24(const unsigned char* b)
{
    std::int32_t v = (b[0] << 16) | (b[1] << 8) | b[2];
    if (v & 0x800000)
        v -= 0x1000000;
    return v;
}

double showpar_real48(const unsigned char* b)
{
    // b3 is left out, as it belongs to the exponent. The 37 bits need a 64-bit integer.
    std::int64_t m = (std::int64_t{b[0]} << 29) | (std::int64_t{b[1]} << 21) | (std::int64_t{b[2]} << 13) |
                     (std::int64_t{b[4] & 0x1F} << 8) | std::int64_t{b[5]};
    if (m & (std::int64_t{1} << 36))
        m -= std::int64_t{1} << 37;
    const int e = (b[3] << 3) | (b[4] >> 5);
    return std::ldexp(static_cast<double>(m), e - 36);
}

std::string showpar_text6(const unsigned char* b)
{
    const unsigned word = (unsigned{b[0]} << 16) | (unsigned{b[1]} << 8) | b[2];
    std::string s;
    for (int shift = 18; shift >= 0; shift -= 6) {
        const unsigned code = (word >> shift) & 0x3F;
        if (code == 0)
            break;
        s += text6_char(code);
    }
    return s;
}

std::string showpar_name12(const unsigned char* b)
{
    std::string s = showpar_text6(b) + showpar_text6(b + 3);
    const std::string ext = showpar_text6(b + 6);
    if (!ext.empty())
        s += "." + ext;
    return s;
}

std::string showpar_text7(const unsigned char* b, std::size_t n)
{
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = static_cast<char>(b[i] & 0x7F);
        if (c == '\0')
            break;
        s += c;
    }
    return s;
}

int showpar_bcd(unsigned char b)
{
    // Nibbles above 9 are not refused: 0x1A gives 20.
    return 10 * (b >> 4) + (b & 0x0F);
}

std::tm showpar_date(const unsigned char* date, const unsigned char* time)
{
    std::tm t{};
    t.tm_mday = showpar_bcd(date[0]);
    t.tm_mon = showpar_bcd(date[1]) - 1;
    t.tm_year = showpar_bcd(date[2]);
    t.tm_hour = showpar_bcd(time[0]);
    t.tm_min = showpar_bcd(time[1]);
    t.tm_sec = showpar_bcd(time[2]);
    t.tm_isdst = -1;
    return t;
}

std::string showpar_report(const unsigned char* block)
{
    std::string out;
    append(out, "NAME:    %s\n", showpar_name12(block + 3).c_str());
    // Wide int: -256 x v would overflow 32 bits for the most negative word.
    const std::int64_t size = showpar_int24(block + 15);
    // A negative word counts in units of 256: -16 gives 4096, so 4 K. The largest result, 2^21,
    // fits an int.
    append(out, "SIZE:    %d K\n", static_cast<int>((size >= 0 ? size : -256 * size) / 1024));
    append(out, "OPR:     %s\n", showpar_text6(block + 36).c_str());
    append(out, "TI:      %s\n", showpar_text7(block + 48, 72).c_str());
    append(out, "AU PROG: %s\n", showpar_name12(block + 309).c_str());
    append(out, "SI:      %d K\n", showpar_int24(block + 120) / 1024);
    append(out, "NE DONE: %d\n", showpar_int24(block + 168));
    append(out, "NS DONE: %d\n", showpar_int24(block + 126));
    append(out, "SF0:     %g Hz\n", showpar_real48(block + 294));
    append(out, "SF:      %g Hz\n", showpar_real48(block + 231));
    append(out, "SW:      %g Hz\n", showpar_real48(block + 159));
    std::tm t = showpar_date(block + 435, block + 438);
    const std::time_t when = std::mktime(&t);
    const char* text = std::ctime(&when);
    // The text from ctime ends in a newline, and so does the substitute for null, so an empty line
    // follows in both cases.
    append(out, "DATE:    %s\n", text ? text : "\n");
    return out;
}

std::string showpar_run(int argc, const char* const* argv, int* status)
{
    std::string out;
    // Failure is set first so that each early return carries it.
    if (status) *status = 1;
    if (argc < 2) {
        append(out, "Usage: %s <filename>\n", argc > 0 && argv[0] ? argv[0] : "showpar");
        return out;
    }
    const char* name = argv[1];
    std::FILE* f = std::fopen(name, "rb");
    if (!f) {
        append(out, "Cannot open file: %s\n", name);
        return out;
    }
    unsigned char block[SHOWPAR_BLOCK_BYTES];
    const std::size_t got = std::fread(block, 1, sizeof block, f);
    std::fclose(f);
    // A read error also shows as a short count. Bytes after the block are not read.
    if (got < sizeof block) {
        append(out, "Cannot read parameter block of %s\n", name);
        return out;
    }
    if (status) *status = 0;
    return showpar_report(block);
}
