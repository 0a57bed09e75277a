/*
 * Turns numbers into fixed-width fields and list-directed items, and reads free-format numbers
 * back. The numeric fmt_ functions build their text first and leave the width to pad_left, which
 * answers with asterisks when it does not fit; fmt_g only picks between fmt_f and fmt_e.
 * ListRecord stores finished items and joins them late, so one record can come out as a single
 * line or wrapped for a file. A failed read leaves its output argument untouched.
 */
#include "lang/format.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cctype>

namespace {

std::string stars(int w) { return std::string(w > 0 ? w : 0, '*'); }

std::string pad_left(const std::string& s, int w)
{
    if ((int)s.size() > w) return stars(w);
    return std::string(w - s.size(), ' ') + s;
}

std::string printf_str(const char* f, int a, double v)
{
    // The largest double has 309 digits before the point, so with sign and point there is room for
    // 200 decimals; snprintf cuts whatever goes beyond.
    char buf[512];
    std::snprintf(buf, sizeof buf, f, a, v);
    return buf;
}

// Mantissa form 0.ddddE+ee with d digits, as the Fortran E and G edits write it.
std::string exp_form(double v, int d)
{
    // Zero is handled apart because its exponent is 0 and the shift by one below would print E+01.
    if (v == 0.0) return "0." + std::string(d, '0') + "E+00";
    char buf[512];
    // d.ddd e(x-1) -> 0.dddd e(x)
    std::snprintf(buf, sizeof buf, "%.*e", d - 1, std::fabs(v));
    std::string s = buf;
    auto epos = s.find('e');
    std::string mant = s.substr(0, epos);
    // Moving the point one place left raises the exponent by one: 123.456 with d = 4 is printed as
    // 1.235e+02, the digits become 1235 and the result is 0.1235E+03.
    int ex = std::atoi(s.c_str() + epos + 1) + 1;
    std::string digits;
    for (char c : mant) if (std::isdigit((unsigned char)c)) digits += c;
    std::string out = (v < 0 ? "-0." : "0.") + digits;
    char eb[16];
    // A three-digit exponent takes the place of the letter, so this part stays four characters
    // wide: 1e120 with d = 4 gives 0.1000+121.
    if (std::abs(ex) <= 99) std::snprintf(eb, sizeof eb, "E%c%02d", ex < 0 ? '-' : '+', std::abs(ex));
    else std::snprintf(eb, sizeof eb, "%c%03d", ex < 0 ? '-' : '+', std::abs(ex));
    return out + eb;
}

// Nine significant digits in the shorter of fixed and exponent notation.
std::string ld_number(double v)
{
    if (!std::isfinite(v)) return std::isnan(v) ? " NaN" : (v < 0 ? "-Infinity" : " Infinity");
    std::string sign = v < 0 ? "-" : " ";
    double a = std::fabs(v);
    if (a == 0.0) return " 0.00000000";
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.8E", a);
    // The exponent is read after rounding to nine digits, so 9.999999999 counts as 10 and prints
    // as 10.0000000, without a tenth digit.
    int ex = std::atoi(std::strchr(buf, 'E') + 1);
    // Fixed form length: 10 for ex in 0..8, 10-ex for negative ex; the
    // exponent form is 14 long. Fixed wins only when strictly shorter.
    if (ex >= -3 && ex <= 8) {
        std::snprintf(buf, sizeof buf, "%.*f", 8 - ex, a);
        std::string f = buf;
        if (f.find('.') == std::string::npos) f += '.';
        return sign + f;
    }
    return sign + buf;
}

} // namespace

std::string fmt_i(long long v, int w) { return pad_left(std::to_string(v), w); }

std::string fmt_f(double v, int w, int d)
{
    if (!std::isfinite(v)) return stars(w);
    std::string s = printf_str("%.*f", d, v);
    if (d == 0) s += '.';
    if (s == "-0." || (s.rfind("-0.", 0) == 0 && s.find_first_of("123456789") == std::string::npos))
        s = s.substr(1);  // Fortran prints no sign for a value that rounds to zero
    // The zero before the point is given up only when the field is too narrow: 0.25 with w = 3 and
    // d = 2 prints as .25, and -0.25 with w = 4 as -.25.
    if ((int)s.size() > w && s.rfind("0.", 0) == 0) s = s.substr(1);
    if ((int)s.size() > w && s.rfind("-0.", 0) == 0) s = "-" + s.substr(2);
    return pad_left(s, w);
}

std::string fmt_e(double v, int w, int d)
{
    if (!std::isfinite(v)) return stars(w);
    return pad_left(exp_form(v, d), w);
}

std::string fmt_g(double v, int w, int d)
{
    if (!std::isfinite(v)) return stars(w);
    double a = std::fabs(v);
    if (a == 0.0) return fmt_f(0.0, w - 4, d - 1) + "    ";
    // Decide the decade on the value rounded to d significant digits.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*E", d - 1, a);
    double r = std::strtod(buf, nullptr);
    if (r >= 0.1 && r < std::pow(10.0, d)) {
        int k = r < 1.0 ? 0 : (int)std::floor(std::log10(r)) + 1;
        // guard the log10 of exact powers of ten
        while (k > 0 && r < std::pow(10.0, k - 1)) --k;
        while (r >= std::pow(10.0, k)) ++k;
        // k is the number of digits before the point, so d - k decimals keep d significant digits.
        // With w = 10 and d = 3, 9.996 rounds to 10, k is 2 and 10.0 goes into six columns; 999.6
        // rounds to 1000 and takes the exponent form.
        return fmt_f(v, w - 4, d - k) + "    ";
    }
    return fmt_e(v, w, d);
}

std::string fmt_a(std::string_view s, int w)
{
    if ((int)s.size() >= w) return std::string(s.substr(0, w));
    return std::string(w - s.size(), ' ') + std::string(s);
}

std::string fmt_x(int n) { return std::string(n > 0 ? n : 0, ' '); }

std::string ld_int(long long v) { return " " + std::to_string(v); }
// The float step shows in the ninth digit: 0.1 gives 0.100000001 here and 0.100000000 from
// ld_double.
std::string ld_real(double v) { return ld_number((double)(float)v); }
std::string ld_double(double v) { return ld_number(v); }

ListRecord& ListRecord::text(std::string_view s)
{
    items_.emplace_back(s);
    last_is_number_ = false;
    return *this;
}

ListRecord& ListRecord::number(std::string item)
{
    if (last_is_number_ && !item.empty() && item[0] == '-') item.insert(item.begin(), ' ');
    items_.push_back(std::move(item));
    last_is_number_ = true;
    return *this;
}

ListRecord& ListRecord::i(long long v) { return number(ld_int(v)); }
ListRecord& ListRecord::r(double v) { return number(ld_real(v)); }
ListRecord& ListRecord::d(double v) { return number(ld_double(v)); }

std::string ListRecord::str() const
{
    std::string s = " ";
    for (const auto& it : items_) s += it;
    return s;
}

std::vector<std::string> ListRecord::file_lines() const
{
    std::vector<std::string> lines{" "};
    for (const auto& it : items_) {
        // Items are not split. A line of 65 characters still takes an item of 14, one of 66 does
        // not. The first test keeps an overlong item from leaving a line with just its blank
        // before it.
        if (lines.back().size() > 1 && lines.back().size() + it.size() >= 80) lines.emplace_back(" ");
        lines.back() += it;
    }
    return lines;
}

// Cuts out the first item, tries it as a plain whole number, then rewrites the other accepted
// spellings for strtod. A slash at the start leaves an empty item, which gives 2.
int fmt_read_number(std::string_view text, double& out)
{
    size_t p = 0, n = text.size();
    while (p < n && (text[p] == ' ' || text[p] == '\t' || text[p] == ',')) {
        if (text[p] == ',') return 2;  // a null item is not a number
        ++p;
    }
    if (p >= n) return 1;
    size_t e = p;
    while (e < n && text[e] != ' ' && text[e] != '\t' && text[e] != ',' && text[e] != '/') ++e;
    // A whole number of up to 15 digits is read exactly without strtod.
    {
        size_t q = p;
        bool negative = text[q] == '-';
        if (text[q] == '+' || text[q] == '-') ++q;
        // Fifteen digits stay below 2^53, so the double is exact. The test on q sends a lone sign
        // on to the checks below, which refuse it.
        if (q < e && e - q <= 15) {
            long long v = 0;
            size_t i = q;
            for (; i < e && text[i] >= '0' && text[i] <= '9'; ++i) v = v * 10 + (text[i] - '0');
            if (i == e) {
                out = negative ? -(double)v : (double)v;
                return 0;
            }
        }
    }
    std::string item(text.substr(p, e - p));
    // Fortran accepts D as an exponent letter and a bare signed exponent (1.5+3).
    std::string norm;
    bool digits = false, seen_exp = false, seen_point = false;
    for (size_t i = 0; i < item.size(); ++i) {
        char c = item[i];
        if (std::isdigit((unsigned char)c)) { digits = true; norm += c; }
        else if (c == '.' && !seen_point && !seen_exp) { seen_point = true; norm += c; }
        else if ((c == '+' || c == '-') && i == 0) norm += c;
        else if ((c == 'e' || c == 'E' || c == 'd' || c == 'D' || c == 'q' || c == 'Q') && digits && !seen_exp) {
            // The accepted exponent letters become E, so 1.5D3 reaches strtod as 1.5E3. An
            // exponent without digits, such as 1E or 1E+, is refused.
            seen_exp = true; norm += 'E';
            if (i + 1 < item.size() && (item[i + 1] == '+' || item[i + 1] == '-')) norm += item[++i];
            if (i + 1 >= item.size()) return 2;
        }
        else if ((c == '+' || c == '-') && digits && !seen_exp) {
            seen_exp = true; norm += 'E'; norm += c;
            if (i + 1 >= item.size()) return 2;
        }
        else return 2;
    }
    if (!digits) return 2;
    char* end = nullptr;
    double v = std::strtod(norm.c_str(), &end);
    if (end == norm.c_str() || *end != '\0') return 2;
    out = v;
    return 0;
}

int fmt_read_float(std::string_view text, double& out)
{
    double v = 0;
    int st = fmt_read_number(text, v);
    if (st != 0) return st;
    if (!std::isfinite(v) || !std::isfinite((float)v)) return 2;
    // out receives the double unrounded; the float serves just as a range test, which turns down
    // 1e39.
    out = v;
    return 0;
}

std::string trim_right(std::string_view s)
{
    size_t e = s.size();
    while (e > 0 && s[e - 1] == ' ') --e;
    return std::string(s.substr(0, e));
}

std::string trim_left(std::string_view s)
{
    size_t b = 0;
    while (b < s.size() && s[b] == ' ') ++b;
    return std::string(s.substr(b));
}

std::string trim(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (e > 0 && s[e - 1] == ' ') --e;
    while (b < e && s[b] == ' ') ++b;
    return std::string(s.substr(b, e - b));
}

std::string upper(std::string_view s)
{
    std::string r(s);
    for (auto& c : r)
        if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    return r;
}

std::string lower(std::string_view s)
{
    std::string r(s);
    for (auto& c : r) c = (char)std::tolower((unsigned char)c);
    return r;
}

// An empty text counts as blank.
bool is_blank(std::string_view s)
{
    for (char c : s) if (c != ' ') return false;
    return true;
}

void erase_leading_blanks(std::string& s)
{
    size_t b = 0;
    while (b < s.size() && s[b] == ' ') ++b;
    if (b) s.erase(0, b);
}
