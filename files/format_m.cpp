#include "files/format_m.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "files/new_file.hpp"
#include "files/open_data.hpp"
#include "files/read_finish.hpp"
#include "files/text_format.hpp"
#include "lang/format.hpp"
#include "lang/msg.hpp"
#include "lang/status.hpp"

namespace {

bool is_gap(char c) { return c == ' ' || c == '\t'; }

int fail_at(int64_t line, const std::string& name)
{
    term_line(ListRecord().text("Error at line ").i(line).text(" in file ").text(name).str());
    return ST_ERROR;
}

// One line of an M file: 0, TEXT_EOF, or non-zero for a read error or a
// line longer than the format writes.
int m_line(std::FILE* fp, std::string& line)
{
    bool cut = false;
    int st = text_read_line(fp, line, M_LINE_WIDTH, &cut);
    if (st == ST_OK && cut) return ST_ERROR;
    return st;
}

// The values of a file one after the other, over line ends and blank
// lines, as list-directed input takes them.
class Tokens {
public:
    explicit Tokens(std::FILE* fp) : fp_(fp) {}
    // 0 with the next item, TEXT_EOF at the end, else an error code.
    int next(std::string& item)
    {
        for (;;) {
            while (pos_ < line_.size() && (is_gap(line_[pos_]) || line_[pos_] == ',')) ++pos_;
            if (pos_ < line_.size()) break;
            int st = m_line(fp_, line_);
            if (st != ST_OK) return st;
            pos_ = 0;
        }
        size_t start = pos_;
        while (pos_ < line_.size() && !is_gap(line_[pos_]) && line_[pos_] != ',') ++pos_;
        item.assign(line_, start, pos_ - start);
        return ST_OK;
    }

private:
    std::FILE* fp_;
    std::string line_;
    size_t pos_ = 0;
};

// The row length: the words of the first line that is not blank. A first
// line of exactly 1000 words may be the start of a longer row: its full
// continuation lines count too, up to a shorter line (which ends the row
// and counts) or an empty line (which only ends it). A file whose lines are
// all full to its end holds rows of 1000. Returns 0, or non-zero when there
// is no such line.
int row_length(std::FILE* fp, int64_t& cols)
{
    std::string line;
    int64_t first = 0;
    do {
        int st = m_line(fp, line);
        if (st != ST_OK) return st;
        first = file_m_count_words(line);
    } while (first == 0);
    cols = first;
    if (first != M_VALUES_PER_LINE) return ST_OK;
    int64_t sum = first;
    for (;;) {
        if (m_line(fp, line) != ST_OK) return ST_OK;
        int64_t k = file_m_count_words(line);
        if (k == M_VALUES_PER_LINE) {
            sum += k;
            continue;
        }
        if (k < M_VALUES_PER_LINE) cols = sum + k;
        return ST_OK;
    }
}

} // namespace

int64_t file_m_count_words(std::string_view line)
{
    int64_t n = 0;
    bool in_word = false;
    for (char c : line) {
        bool gap = is_gap(c);
        if (!gap && !in_word) ++n;
        in_word = !gap;
    }
    return n;
}

std::string file_m_field(float v) { return fmt_e(v, 16, 8); }

int file_write_m(const std::string& name_in, const float* data, int64_t rows, int64_t cols)
{
    const std::string name = trim_right(name_in);
    NewFile out;
    if (!out.create(name)) return fail_at(0, name);
    std::FILE* fp = out.fp();
    std::string line;
    // Only a row that fills its last line and spans several needs the
    // empty line after it.
    const bool mark_end = cols > M_VALUES_PER_LINE && cols % M_VALUES_PER_LINE == 0;
    for (int64_t r = 0; r < rows; ++r) {
        const float* row = data + r * cols;
        int64_t j = 0;
        do {
            line.clear();
            for (int64_t k = j; k < cols && k < j + M_VALUES_PER_LINE; ++k) line += file_m_field(row[k]);
            line += '\n';
            if (std::fwrite(line.data(), 1, line.size(), fp) != line.size()) return fail_at(r + 1, name);
            j += M_VALUES_PER_LINE;
        } while (j < cols);
        if (mark_end && std::fputc('\n', fp) == EOF) return fail_at(r + 1, name);
    }
    if (!out.keep()) return fail_at(rows, name);
    return ST_OK;
}

int file_read_m(const std::string& name_in, int64_t capacity, float* data, int64_t& rows, int64_t& cols,
                int64_t& written, ReadSizeGate gate)
{
    const std::string name = trim_right(name_in);
    rows = 0;
    cols = 0;
    written = 0;
    bool not_regular = false;
    std::FILE* fp = file_fopen_data(name, not_regular);
    if (!fp) {
        if (not_regular) msg_print("unable to open file " + name);
        return fail_at(0, name);
    }
    if (row_length(fp, cols) != ST_OK || std::fseek(fp, 0, SEEK_SET) != 0) {
        std::fclose(fp);
        return fail_at(0, name);
    }
    // The file is counted first: the rows go to a scratch area and reach
    // data only when every one of them is read whole, so that a row cut
    // short, a value that is not a number or not finite, or rows beyond the
    // capacity leave data as they were.
    Tokens counter(fp);
    std::string item;
    int64_t items = 0;
    while (counter.next(item) == ST_OK) ++items;
    if (std::fseek(fp, 0, SEEK_SET) != 0) {
        std::fclose(fp);
        return fail_at(0, name);
    }
    const int64_t room_rows = capacity / cols;
    const int64_t store = std::min(items / cols, room_rows) * cols;
    if (gate && !gate(store)) {
        std::fclose(fp);
        return READ_REFUSED;
    }
    // Room for a row begun beyond the whole ones too.
    std::unique_ptr<float[]> scratch = read_scratch(std::min(items / cols + 1, std::max<int64_t>(room_rows, 1)) * cols);
    if (!scratch) {
        std::fclose(fp);
        return fail_at(0, name);
    }
    Tokens items_in(fp);
    int64_t whole = 0;
    int status = ST_OK;
    for (;;) {
        int st = items_in.next(item);
        if (st == TEXT_EOF) break;
        // Room for this row is checked before any of its values is read.
        if (st != ST_OK || whole + 1 > room_rows) {
            status = ST_ERROR;
            break;
        }
        float* row = scratch.get() + whole * cols;
        int64_t j = 0;
        for (;;) {
            double v = 0;
            if (fmt_read_float(item, v) != 0) {
                status = ST_ERROR;
                break;
            }
            row[j++] = (float)v;
            if (j == cols) break;
            st = items_in.next(item);
            if (st != ST_OK) break;
        }
        // A row that ends before its last value is a row cut short.
        if (status != ST_OK || j < cols) {
            status = ST_ERROR;
            break;
        }
        ++whole;
    }
    if (status == ST_OK && whole > 0) {
        std::memcpy(data, scratch.get(), (size_t)(whole * cols) * sizeof(float));
        written = whole * cols;
    }
    std::fclose(fp);
    rows = whole;
    if (status != ST_OK) return fail_at(rows, name);
    return ST_OK;
}
