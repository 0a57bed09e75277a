/*
 * Cuts lines into items and turns them into numbers, fetching a new line whenever the current one
 * is used up. The line, the position in it and have_line_ carry over between items, and a
 * successful read clears have_line_ to drop the rest of the line.
 */
#include "files/list_read.hpp"

#include <cctype>

#include "files/text_format.hpp"
#include "lang/format.hpp"
#include "lang/status.hpp"

namespace {

// Gaps in a row count as one, so "1,,2" gives two items with no empty one between.
bool is_gap(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r'; }

} // namespace

int ListReader::next_item(std::string& item)
{
    for (;;) {
        if (have_line_) {
            while (pos_ < line_.size() && is_gap(line_[pos_])) ++pos_;
            if (pos_ < line_.size()) break;
        }
        int st = text_read_line(fp_, line_, std::string::npos);
        if (st != ST_OK) return st == TEXT_EOF ? TEXT_EOF : 2;
        pos_ = 0;
        have_line_ = true;
    }
    const size_t start = pos_;
    while (pos_ < line_.size() && !is_gap(line_[pos_])) ++pos_;
    item.assign(line_, start, pos_ - start);
    return ST_OK;
}

int ListReader::read(double* out, int n)
{
    std::string item;
    for (int k = 0; k < n; ++k) {
        int st = next_item(item);
        if (st != ST_OK) return st;
        // On failure the values before out[k] are already overwritten, and have_line_ stays set,
        // so another read would continue on this line.
        if (fmt_read_float(item, out[k]) != 0) return 2;
    }
    have_line_ = false;   // a record ends with its line
    return ST_OK;
}

int ListReader::read_int(int64_t& out)
{
    std::string item;
    int st = next_item(item);
    if (st != ST_OK) return st;
    size_t p = (item[0] == '+' || item[0] == '-') ? 1 : 0;
    // A lone sign is refused, and 18 digits always fit an int64_t (its maximum has 19), so stoll
    // cannot overflow. Leading zeros count towards the 18.
    if (p == item.size() || item.size() - p > 18) return 2;
    for (size_t i = p; i < item.size(); ++i)
        if (!std::isdigit((unsigned char)item[i])) return 2;
    out = std::stoll(item);
    have_line_ = false;
    return ST_OK;
}
