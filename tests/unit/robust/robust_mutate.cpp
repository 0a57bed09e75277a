/*
 * Damages valid input at random so that readers can be tested against it. Binary data is changed
 * in place as one byte string, while text is split into lines, damaged line by line and joined
 * again, with a flag carrying whether the last line had its newline. Each call applies one to
 * three damages, and each works on what the one before left, so offsets and line counts may have
 * shifted by then. All randomness comes from the Rng passed in: adding or removing a draw changes
 * every later input of a seed.
 */
#include "tests/unit/robust/robust_mutate.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

namespace robust {

const std::vector<int32_t>& interesting_ints()
{
    // Some entries sit where a byte count wraps in 32 bits: 1073741824 * 4 is 4294967296, which
    // wraps to 0, while 1073741823 * 4 still fits unsigned. The int32 minimum is written as a
    // subtraction because 2147483648 does not fit an int.
    static const std::vector<int32_t> v = {
        0, 1, -1, 2, 3, 4, 7, 8, 12, 16, 28, 56, 255, 256, 1000, 1001, 4096, 32767, 32768, 65535,
        65536, 262144, 524288, 1048576, 2097152, 4194304, 536870911, 536870912, 1073741823,
        1073741824, 2147483647, -2147483647 - 1, -2, -4, -8, -65536, 0x7ffffff0, -0x7ffffff0,
    };
    return v;
}

const std::vector<float>& interesting_floats()
{
    // 2147483520 is the largest float below 2^31 and so still converts to int32; the next entry,
    // 2147483648, is the first that does not.
    static const std::vector<float> v = {
        0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 1.5f, 2.0f, 3.0f, 1000.0f, 65536.0f, 1048576.0f,
        1.0e9f, 2147483520.0f, 2147483648.0f, 4294967296.0f, 1.0e30f, -1.0e30f,
        std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
        std::numeric_limits<float>::denorm_min(),
        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN(),
    };
    return v;
}

const std::vector<std::string>& interesting_number_texts()
{
    // Several texts come in pairs around a limit: 1e38 fits a float and 1e39 does not, 1e308 fits
    // a double and 1e999 does not, 9223372036854775807 is the int64 maximum and twenty nines are
    // beyond it.
    static const std::vector<std::string> v = {
        "0", "-0", "1", "-1", "2", "3", "4", "8", "-2", "1000", "1001", "65536", "1048576",
        "2147483647", "-2147483648", "2147483648", "4294967296", "9223372036854775807",
        "99999999999999999999", "-99999999999999999999", "1e9", "1e38", "1e39", "-1e39",
        "1e308", "1e999", "-1e999", "1e-999", "nan", "NaN", "inf", "-inf", "infinity", "0.5",
        "1.5", "-0.5", "1.0E+10", "1d3", "1E", "E5", ".", "-", "+", "*", "1 2", "1,2", "  7  ",
        "", "   ", "abc", "0x10", "1k", "3.4028235e38", "1.17549435e-38", "\t5",
    };
    return v;
}

void put_i32(std::string& b, int32_t v)
{
    char c[4];
    // Copied in the byte order of the host: on a little-endian machine 1 is appended as 01 00 00
    // 00.
    std::memcpy(c, &v, 4);
    b.append(c, 4);
}

void put_f32(std::string& b, float v)
{
    char c[4];
    std::memcpy(c, &v, 4);
    b.append(c, 4);
}

void set_i32(std::string& b, size_t at, int32_t v)
{
    // A word that would not fit whole is dropped and the string never grows. word_at relies on
    // this, since it may return an offset past the end.
    if (at + 4 <= b.size()) std::memcpy(&b[at], &v, 4);
}

void set_f32(std::string& b, size_t at, float v)
{
    if (at + 4 <= b.size()) std::memcpy(&b[at], &v, 4);
}

std::string garbage_line(Rng& rng, size_t max_len)
{
    size_t n = rng.below(max_len + 1);
    std::string s;
    s.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        char c;
        switch (rng.below(4)) {
        case 0: c = (char)rng.below(256); break;                   // any byte
        case 1: c = (char)(32 + rng.below(95)); break;             // printable
        // The literal has exactly 16 characters, so below(16) cannot reach its terminating NUL.
        // Adding a character means raising the bound too.
        case 2: c = "0123456789+-.eE "[rng.below(16)]; break;      // number-ish
        default: c = " \t\r\v\f"[rng.below(5)]; break;             // blanks
        }
        // Only the any-byte case can draw a newline. It must not stay, or one line would become
        // two when the text is joined.
        if (c == '\n') c = ' ';
        s += c;
    }
    return s;
}

namespace {

// Position of a 4-byte word to overwrite: a hot offset or any aligned word.
size_t word_at(Rng& rng, const std::string& b, const std::vector<size_t>& hot)
{
    // Taken about 60% of the time, without a check against the size: an earlier cut may have left
    // the offset beyond the end.
    if (!hot.empty() && rng.chance(600)) return hot[rng.below(hot.size())];
    if (b.size() < 4) return 0;
    // Rounds down to whole words: with 10 bytes the choice is 0 or 4, so the word always fits.
    return rng.below(b.size() / 4) * 4;
}

// The ten draws are equally likely, and integers hold two of them. On an empty string only the
// random tail can have an effect; the other cases must stop before below(0), which would divide by
// zero.
void binary_once(Rng& rng, std::string& b, const std::vector<size_t>& hot)
{
    switch (rng.below(10)) {
    case 0:   // bit flips
        for (int k = 0, n = 1 + (int)rng.below(8); k < n && !b.empty(); ++k)
            b[rng.below(b.size())] ^= (char)(1u << rng.below(8));
        break;
    case 1:   // random bytes
        for (int k = 0, n = 1 + (int)rng.below(4); k < n && !b.empty(); ++k)
            b[rng.below(b.size())] = (char)rng.below(256);
        break;
    case 2:   // cut short
        b.resize(rng.below(b.size() + 1));
        break;
    case 3:   // random tail
        for (int k = 0, n = (int)rng.below(64); k < n; ++k) b += (char)rng.below(256);
        break;
    case 4:
    case 5:   // a counting word gets an interesting integer
        set_i32(b, word_at(rng, b, hot), rng.pick(interesting_ints()));
        break;
    case 6:   // ... or an interesting float
        set_f32(b, word_at(rng, b, hot), rng.pick(interesting_floats()));
        break;
    case 7: {   // a chunk deleted
        if (b.empty()) break;
        size_t at = rng.below(b.size());
        // The + 1 lets the deletion reach the end: with 10 bytes and at = 7 it removes 0 to 3
        // bytes.
        b.erase(at, rng.below(b.size() - at + 1));
        break;
    }
    case 8: {   // a chunk repeated
        if (b.empty()) break;
        size_t at = rng.below(b.size());
        // The cap of 256 bytes keeps repeated damages from blowing up the input.
        size_t n = rng.below(std::min<size_t>(b.size() - at, 256) + 1);
        std::string chunk = b.substr(at, n);
        b.insert(rng.below(b.size() + 1), chunk);
        break;
    }
    default: {   // a chunk zeroed
        if (b.empty()) break;
        size_t at = rng.below(b.size());
        size_t n = rng.below(b.size() - at + 1);
        std::fill(b.begin() + (long)at, b.begin() + (long)(at + n), '\0');
        break;
    }
    }
}

// Joining the result in mutate_text gives back the same bytes if nothing changed: "a\nb" becomes
// two lines with the flag false, "a\n" one line with it true, and an empty text no lines with it
// true.
std::vector<std::string> split_lines(const std::string& t, bool& final_newline)
{
    std::vector<std::string> lines;
    size_t p = 0;
    while (p < t.size()) {
        size_t e = t.find('\n', p);
        if (e == std::string::npos) {
            lines.push_back(t.substr(p));
            final_newline = false;
            return lines;
        }
        lines.push_back(t.substr(p, e - p));
        p = e + 1;
    }
    final_newline = true;
    return lines;
}

std::string long_line(Rng& rng)
{
    // Longer than any buffer a reader could keep: 300 characters up to
    // a hundred thousand.
    static const size_t lengths[] = {257, 300, 1024, 4096, 65536, 100000};
    size_t n = rng.pick(lengths);
    std::string s;
    switch (rng.below(4)) {
    case 0: s.assign(n, '9'); break;
    case 1:
        while (s.size() < n) s += " 1.5";
        break;
    case 2:
        while (s.size() < n) s += "0+";
        break;
    default: s = garbage_line(rng, n); break;
    }
    return s;
}

void text_once(Rng& rng, std::vector<std::string>& lines, bool& final_newline,
               const std::vector<std::string>& keys)
{
    // Needs at least one line, so each case tests for an empty list before calling it.
    auto any_line = [&]() { return (size_t)rng.below(lines.size()); };
    switch (rng.below(11)) {
    case 0:
        if (!lines.empty()) lines[any_line()] = garbage_line(rng, 80);
        break;
    case 1:
    case 2:
        if (!lines.empty()) lines[any_line()] = rng.pick(interesting_number_texts());
        break;
    case 3:
        if (!lines.empty()) lines[any_line()] = long_line(rng);
        else lines.push_back(long_line(rng));
        break;
    case 4:
        if (!lines.empty()) lines.erase(lines.begin() + (long)any_line());
        break;
    case 5:
        if (!lines.empty()) {
            size_t i = any_line();
            std::string copy = lines[i];
            lines.insert(lines.begin() + (long)rng.below(lines.size() + 1), copy);
        }
        break;
    case 6:
        // Both draws may name the same line, which leaves the list as it was.
        if (lines.size() >= 2) std::swap(lines[any_line()], lines[any_line()]);
        break;
    case 7:   // a key line the format knows, perhaps with a value after it
        if (!keys.empty()) {
            size_t at = rng.below(lines.size() + 1);
            lines.insert(lines.begin() + (long)at, rng.pick(keys));
            // The key now stands at index at, so at + 1 is a valid place even when the key went in
            // last.
            if (rng.chance(700))
                lines.insert(lines.begin() + (long)at + 1, rng.pick(interesting_number_texts()));
        }
        break;
    case 8:   // carriage returns and a missing last line end
        if (!lines.empty()) lines[any_line()] += '\r';
        if (rng.chance(300)) final_newline = !final_newline;
        break;
    case 9:   // the file ends early
        lines.resize(rng.below(lines.size() + 1));
        if (rng.chance(500) && !lines.empty()) {
            std::string& l = lines.back();
            // Cuts the last line somewhere inside, as a copy stopped in mid-line would, hence no
            // final newline.
            l.resize(rng.below(l.size() + 1));
            final_newline = false;
        }
        break;
    default: {   // bytes flipped inside a line
        if (lines.empty()) break;
        std::string& l = lines[any_line()];
        for (int k = 0, n = 1 + (int)rng.below(3); k < n && !l.empty(); ++k) {
            char c = (char)rng.below(256);
            // A newline becomes NUL so that the element remains a single line.
            l[rng.below(l.size())] = c == '\n' ? '\0' : c;
        }
        break;
    }
    }
}

} // namespace

// hot_offsets describe the bytes as passed in. After a deletion or insertion in an earlier round
// they may point at other content.
std::string mutate_binary(Rng& rng, std::string bytes, const std::vector<size_t>& hot_offsets)
{
    for (int k = 0, n = 1 + (int)rng.below(3); k < n; ++k) binary_once(rng, bytes, hot_offsets);
    return bytes;
}

std::string mutate_text(Rng& rng, std::string text, const std::vector<std::string>& keys)
{
    bool final_newline = true;
    std::vector<std::string> lines = split_lines(text, final_newline);
    for (int k = 0, n = 1 + (int)rng.below(3); k < n; ++k) text_once(rng, lines, final_newline, keys);
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        out += lines[i];
        // The flag matters for the last line only; with no lines left the result is empty whatever
        // it says.
        if (i + 1 < lines.size() || final_newline) out += '\n';
    }
    return out;
}

} // namespace robust
