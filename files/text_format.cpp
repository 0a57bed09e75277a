/*
 * Builds the header of a text format and reads its lines back one at a time. Writing puts each key
 * on a line of its own with its value on the next, and ends with the data key, which has no value
 * line here. For reading, one function fetches a line, another tells which key it holds, and the
 * parsers turn a value line into a number. Nothing is remembered between calls, so the caller must
 * keep track of which key a value line belongs to.
 */
#include "files/text_format.hpp"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "data/sizes.hpp"
#include "lang/format.hpp"
#include "lang/line_read.hpp"
#include "lang/status.hpp"

namespace {

struct KeyName {
    TextKey key;
    const char* text;
};

// Keys as they stand on their lines once the blanks around them are gone.
const KeyName kKeys[] = {
    {TextKey::dim, "dim="},         {TextKey::size1, "size1="},
    {TextKey::size2, "size2="},     {TextKey::size3, "size3="},
    {TextKey::itype, "itype="},     {TextKey::specw1, "specw1="},
    {TextKey::specw2, "specw2="},   {TextKey::specw3, "specw3="},
    {TextKey::offset1, "offset1="}, {TextKey::offset2, "offset2="},
    {TextKey::offset3, "offset3="}, {TextKey::data, "data:"},
};

const char* name_key(TextFlavour f) { return f == TextFlavour::s ? "name=" : "nom="; }

void pair(std::vector<std::string>& out, const char* key, std::string value)
{
    out.push_back(std::string(" ") + key);
    out.push_back(std::move(value));
}

} // namespace

TextKey text_key_of(std::string_view line, TextFlavour flavour)
{
    std::string k = trim(line);
    if (k == name_key(flavour)) return TextKey::name;
    for (const auto& kn : kKeys)
        if (k == kn.text) return kn.key;
    // These two keys exist in one flavour only; in the other they come back as unknown.
    if (flavour == TextFlavour::s) {
        if (k == "max0=") return TextKey::max0;
        if (k == "normalisation=") return TextKey::normalisation;
    }
    return TextKey::unknown;
}

// A '*' from fmt_i means v did not fit in w columns. The number is then written in full after one
// blank, so the line grows instead of losing the value: 1234567 with w = 5 gives " 1234567".
std::string text_fmt_size(int64_t v, int w)
{
    std::string s = fmt_i(v, w);
    if (s.find('*') == std::string::npos) return s;
    return " " + std::to_string(v);
}

std::string text_pad(std::string_view s, size_t n)
{
    std::string r(s.substr(0, std::min(s.size(), n)));
    r.resize(n, ' ');
    return r;
}

std::vector<std::string> text_header_lines(const TextHeader& h, TextFlavour flavour)
{
    std::vector<std::string> out;
    const int d = h.dim;
    pair(out, "dim=", fmt_i(d, 2));
    pair(out, name_key(flavour), text_pad(h.name, 256));
    static const char* const size_keys[] = {"size1=", "size2=", "size3="};
    // A dim above 3 still writes only three sizes, though the dim line shows it as given.
    for (int i = 0; i < d && i < 3; ++i) pair(out, size_keys[i], text_fmt_size(h.size[i], 5));
    pair(out, "itype=", fmt_i(h.itype, 5));
    static const char* const specw_keys[] = {"specw1=", "specw2=", "specw3="};
    static const char* const offset_keys[] = {"offset1=", "offset2=", "offset3="};
    for (int i = 0; i < d && i < 3; ++i) pair(out, specw_keys[i], fmt_g(h.specw[i], 15, 8));
    for (int i = 0; i < d && i < 3; ++i) pair(out, offset_keys[i], fmt_g(h.offset[i], 15, 8));
    if (flavour == TextFlavour::s) {
        pair(out, "max0=", fmt_g(h.max0, 15, 8));
        pair(out, "normalisation=", fmt_g(S_NORMALISATION, 22, 15));
    }
    out.push_back(" data:");
    return out;
}

// Returns 0, or 2 when the line is not one whole number, and then v is left as it was. A blank
// line counts as zero; a sign alone, or anything but blanks after the digits, is refused.
int text_parse_int(std::string_view line, int64_t& v)
{
    size_t p = 0, n = line.size();
    while (p < n && (line[p] == ' ' || line[p] == '\t')) ++p;
    if (p == n) {
        v = 0;
        return 0;
    }
    bool neg = false;
    if (line[p] == '+' || line[p] == '-') neg = line[p++] == '-';
    size_t digits = 0;
    int64_t acc = 0;
    // Leading zeros count towards the eighteen too.
    for (; p < n && line[p] >= '0' && line[p] <= '9'; ++p, ++digits) {
        // Eighteen digits cannot overflow; more is no size of ours anyway.
        if (digits >= 18) return 2;
        acc = acc * 10 + (line[p] - '0');
    }
    if (digits == 0) return 2;
    while (p < n && (line[p] == ' ' || line[p] == '\t')) ++p;
    if (p != n) return 2;
    v = neg ? -acc : acc;
    return 0;
}

int text_parse_real(std::string_view line, double& v)
{
    double x = 0;
    int st = fmt_read_float(line, x);
    if (st == 1) x = 0;   // a blank field reads as zero
    else if (st != 0) return st;
    v = x;
    return 0;
}

// The last dimension in use is the length of a row and those before it multiply into rows: sizes
// 4, 5, 6 with dim 3 give 20 rows of 6.
void text_data_shape(int dim, const int64_t size[3], int64_t& rows, int64_t& len)
{
    switch (dim) {
    case 1: rows = 1; len = size[0]; break;
    case 2: rows = size[0]; len = size[1]; break;
    case 3: rows = size_product(size[0], size[1]); len = size[2]; break;
    default: rows = 0; len = 0; break;
    }
}

int text_read_line(std::FILE* fp, std::string& line, size_t keep, bool* cut)
{
    LineRead r = line_read(fp, line, keep);
    // Set before the status is looked at, so the caller gets it on end of file and on errors too.
    if (cut) *cut = r.cut;
    if (r.status == ST_END_MACRO) return TEXT_EOF;
    if (r.status != ST_OK) return r.eintr ? EINTR : 5;
    return 0;
}
