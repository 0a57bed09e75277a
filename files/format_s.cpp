/*
 * Scales a data set to its largest absolute value, writes it as signed base-64 codes, and turns
 * such codes back into floats. The writer scans the data first, to find the maximum and refuse
 * values that are not finite, and makes the file only after that. The header and the scale use
 * that same maximum, which starts from the shared g_spec.absmax and is stored back there. When
 * reading, the row loop takes text lines until a row is full and hands each to the line decoder,
 * which reports how far it got.
 */
#include "files/format_s.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "data/spectral.hpp"
#include "data/vec.hpp"
#include "files/new_file.hpp"
#include "files/text_format.hpp"
#include "files/write_finite.hpp"
#include "lang/format.hpp"
#include "lang/input.hpp"
#include "lang/interrupt.hpp"
#include "lang/msg.hpp"
#include "lang/status.hpp"
#include "lang/system.hpp"

namespace {

constexpr int kCodesPerLine = 10;
// A line written here is a blank and ten codes of at most five digits and a sign: 1 + 10 x 6 = 61
// characters, so 80 leaves slack.
constexpr size_t kDataLineWidth = 80;

const char kAlphabet[] =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz,.";

} // namespace

// The mask keeps any int inside the 64 characters: 64 wraps to 0 and gives "0", and the closing
// null of the string is not reached.
char file_s_digit_char(int d) { return kAlphabet[d & 63]; }

// Must stay the inverse of kAlphabet: a change to the order there has to be made here too.
int file_s_char_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    if (c >= 'a' && c <= 'z') return c - 'a' + 36;
    if (c == ',') return 62;
    if (c == '.') return 63;
    return -1;
}

void file_s_encode_digits(int64_t mag, std::string& out)
{
    // The body runs once even for 0, so a code has a digit before its sign. 100 gives 100 % 64 =
    // 36, "a", then 1, "1": the text is "a1".
    do {
        out += file_s_digit_char((int)(mag % 64));
        mag /= 64;
    } while (mag > 0);
}

void file_s_append_sign(int64_t v, std::string& out) { out += v < 0 ? '-' : '+'; }

std::string file_s_code(int64_t v)
{
    std::string s;
    file_s_encode_digits(v < 0 ? -v : v, s);
    file_s_append_sign(v, s);
    return s;
}

bool file_s_decode_value(std::string_view digits, char sign, int64_t& v)
{
    // Five digits stay below 64^5 = 2^30, so acc and weight cannot overflow. "a1" with "-" gives
    // -(36 + 1 x 64) = -100.
    if (digits.empty() || digits.size() > (size_t)S_CODE_DIGITS_MAX) return false;
    if (sign != '+' && sign != '-') return false;
    int64_t acc = 0, weight = 1;
    for (char c : digits) {
        int d = file_s_char_digit(c);
        if (d < 0) return false;
        acc += d * weight;
        weight *= 64;
    }
    v = sign == '-' ? -acc : acc;
    return true;
}

int file_s_decode_line(std::string_view line, double scale, float* out, int64_t room,
                       int64_t& decoded, int64_t& bad_at)
{
    decoded = 0;
    size_t p = 0;
    const size_t n = line.size();
    while (decoded < room) {
        // A blank where a code would start ends the line.
        if (p >= n || line[p] == ' ') return ST_OK;
        size_t start = p;
        while (p < n && line[p] != '+' && line[p] != '-') {
            // Stop at the cap: a longer run is damage, whatever follows.
            if (p - start >= (size_t)S_CODE_DIGITS_MAX || file_s_char_digit(line[p]) < 0) {
                bad_at = decoded;
                return ST_ERROR;
            }
            ++p;
        }
        int64_t v = 0;
        // A run of digits that reaches the end of the line has no sign; p >= n is tested first
        // because line[p] would lie outside the view.
        if (p >= n || !file_s_decode_value(line.substr(start, p - start), line[p], v)) {
            bad_at = decoded;
            return ST_ERROR;
        }
        // A value the float cannot hold is damage like a bad code.
        const float f = (float)((double)v * scale);
        if (!std::isfinite(f)) {
            bad_at = decoded;
            return ST_ERROR;
        }
        ++p;
        out[decoded++] = f;
    }
    return ST_OK;
}

int file_write_s(const float* data, int64_t planes, int64_t rows, int64_t len,
                 const std::string& name_in)
{
    std::string name = trim_right(name_in);
    if (name.empty()) {
        term_line(" filename: ");
        input_read_string_default(name);
        name = trim(name);
    }
    const int64_t rows_all = planes * rows;
    const int64_t n = rows_all * len;
    // The pass that finds max0 also finds a value that is not finite: an
    // infinite max0 would scale every value to zero.
    float m = g_spec.absmax;
    uint32_t not_finite = 0;
    for (int64_t i = 0; i < n; ++i) {
        const float a = std::fabs(data[i]);
        m = std::max(m, a);
        // NaN fails the comparison inside std::max too, so m alone would not show it; the negated
        // test catches NaN and infinity alike.
        not_finite |= !(a <= std::numeric_limits<float>::max());
    }
    if (not_finite || !std::isfinite(m)) {
        write_refuse_not_finite();
        return ST_ERROR;
    }
    g_spec.absmax = m;
    // m divides the scale below, so all-zero data must stop here, before a file is made.
    if (m == 0) {
        msg_print("*** the file is empty!!!");
        return ST_ERROR;
    }
    NewFile out;
    if (!out.create(name)) {
        msg_print("*** unable to open file! " + name);
        return ST_ERROR;
    }
    std::FILE* fp = out.fp();

    TextHeader h = text_header_from_spec(name);
    h.max0 = m;
    std::vector<std::string> head = text_header_lines(h, TextFlavour::s);
    bool ok = true;
    for (size_t i = 0; i + 1 < head.size() && ok; ++i) ok = std::fprintf(fp, "%s\n", head[i].c_str()) >= 0;
    msg_print(" maximum of spectral data:max0=" + fmt_g(m, 15, 8));
    term_line(ListRecord().str());
    if (ok) ok = std::fprintf(fp, "%s\n", head.back().c_str()) >= 0;

    const double scale = S_NORMALISATION / (double)m;
    std::string line;
    int32_t v[kCodesPerLine];
    for (int64_t r = 0; r < rows_all && ok; ++r) {
        if ((r + 1) % 16 == 0) term_line("+" + fmt_i(r + 1, 6) + fmt_i(len, 6));
        const float* row = data + r * len;
        for (int64_t j = 0; j < len && ok; j += kCodesPerLine) {
            const int32_t count = (int32_t)std::min<int64_t>(len - j, kCodesPerLine);
            vec_quantize(v, row + j, count, scale);
            line = " ";
            for (int32_t k = 0; k < count; ++k) line += file_s_code(v[k]);
            line += '\n';
            ok = std::fwrite(line.data(), 1, line.size(), fp) == line.size();
            // An interrupt takes the path of a failed write, so the unfinished file is discarded.
            if (g_interrupt) ok = false;
        }
    }
    if (!ok || !out.keep()) {
        out.discard();
        msg_print("*** error in writing the file");
        return ST_ERROR;
    }
    return ST_OK;
}

int file_read_s(const std::string& name) { return text_read_file(name, TextFlavour::s); }

int file_read_s_data(std::FILE* fp, float* data, int64_t rows, int64_t len, double scale,
                     int64_t& written)
{
    written = 0;
    progress_start((int)std::min<int64_t>(rows, INT32_MAX));
    std::string line;
    for (int64_t r = 0; r < rows; ++r) {
        float* row = data + r * len;
        int64_t have = 0;
        // A row of 25 values comes from three lines of 10, 10 and 5. A blank line gives no codes
        // and is passed over.
        while (have < len) {
            if (text_read_line(fp, line, kDataLineWidth) != ST_OK) {
                msg_print("Error in reading the file line");
                return ST_ERROR;
            }
            int64_t got = 0, bad = 0;
            int st = file_s_decode_line(trim_left(line), scale, row + have, len - have, got, bad);
            // Set before the status is tested, so the values decoded ahead of a damaged code are
            // counted too.
            written = r * len + have + got;
            if (st != ST_OK) {
                msg_print("error in data");
                msg_print("Error in reading value i, j =" + ld_int(have + bad + 1) + ld_int(r + 1));
                return ST_ERROR;
            }
            have += got;
        }
        progress_step((int)std::min<int64_t>(r + 1, INT32_MAX));
        if (g_interrupt) {
            msg_print("Error in reading the file line");
            return ST_ERROR;
        }
    }
    return ST_OK;
}
