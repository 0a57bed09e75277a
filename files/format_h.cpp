#include "files/format_h.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <sys/stat.h>

#include "data/stats.hpp"
#include "files/open_data.hpp"
#include "files/read_finish.hpp"
#include "lang/format.hpp"
#include "lang/input.hpp"
#include "lang/interrupt.hpp"
#include "lang/msg.hpp"
#include "lang/status.hpp"

namespace {

// The error code of a failed open or read: errno, never 0.
int os_status()
{
    return errno > 0 ? errno : ST_ERROR;
}

void progress_line(int64_t b, int64_t n)
{
    term_line("+" + fmt_i(b, 6) + fmt_i(n, 6));
}

// A terminal message written list-directed: the record's own blank comes
// before the text, which often has a blank of its own.
void ld_line(std::string_view text)
{
    term_line(ListRecord().text(text).str());
}

// ---- writing ----------------------------------------------------------

// Creates the file; an existing one is refused.
std::FILE* create_new(const std::string& name)
{
    return std::fopen(trim_right(name).c_str(), "wbx");
}

bool put_word(std::FILE* f, int32_t w)
{
    return std::fwrite(&w, sizeof w, 1, f) == 1;
}

// One record of n values: the length, the count, the values, the length.
bool put_record(std::FILE* f, const float* v, int64_t n)
{
    int32_t length = (int32_t)(4 + 4 * n);
    if (!put_word(f, length) || !put_word(f, (int32_t)(n / 2))) return false;
    if (n > 0 && std::fwrite(v, sizeof(float), (size_t)n, f) != (size_t)n) return false;
    return put_word(f, length);
}

// The name to use: the caller's, or one asked for when it is blank.
void ask_name_if_blank(std::string& name, std::string& fallback, bool as_message)
{
    if (!is_blank(name)) return;
    if (as_message) msg_print(" filename:");
    else ld_line(" filename: ");
    input_read_string_default(fallback);
    name = fallback;
}

// The 2D and 3D writers: rows records of n values each.
int write_rows(const float* data, int64_t rows, int64_t n, std::string& name)
{
    std::string none;
    ask_name_if_blank(name, none, true);
    std::FILE* f = create_new(name);
    if (!f) {
        int st = os_status();
        msg_print("*** Unable to open the file! " + trim_right(name));
        return st;
    }
    bool ok = true;
    for (int64_t b = 1; b <= rows; ++b) {
        if (b % 16 == 0) progress_line(b, n);
        if (!put_record(f, data + (b - 1) * n, n)) {
            ok = false;
            break;
        }
        if (g_interrupt) {
            ok = false;
            break;
        }
    }
    if (std::fclose(f) != 0) ok = false;
    if (!ok) {
        msg_print("*** Error in writing the file " + trim_right(name));
        return ST_ERROR;
    }
    return ST_OK;
}

// ---- reading ----------------------------------------------------------

// Each reader keeps the last name it opened, offered when it has to ask.
struct ReaderNames {
    std::string h1 = "noname";
    std::string h2 = "noname";
    std::string h3 = "noname";
};
ReaderNames g_names;

// Reads records through their length words. A record is taken only when
// its frame lies inside the file: the leading length covers the count and
// 2*count values, and the trailing length repeats it.
class RecordReader {
public:
    enum Result {
        good,      // a whole record (or its header) is there
        end,       // the file ends cleanly before this record
        damaged,   // cut short, or its length words disagree
        not_finite,  // whole, but a value read is NaN or infinite
    };

    ~RecordReader()
    {
        if (f_) std::fclose(f_);
    }

    // Opens an existing file; returns 0 or the error code.
    int open(const std::string& name)
    {
        errno = 0;
        bool not_regular = false;
        f_ = file_fopen_data(trim_right(name), not_regular);
        if (not_regular) {
            msg_print("unable to open file " + trim_right(name));
            return ST_ERROR;
        }
        if (!f_) return os_status();
        struct stat sb;
        if (fstat(fileno(f_), &sb) != 0) return os_status();
        left_ = (int64_t)sb.st_size;
        return ST_OK;
    }

    void close()
    {
        if (f_) std::fclose(f_);
        f_ = nullptr;
    }

    // The length word and the count of the next record.
    Result begin(int32_t& count)
    {
        if (left_ == 0) return end;
        int32_t length = 0;
        if (!get_word(length) || !get_word(count)) return damaged;
        // The record's body (count and values) and its trailing length must
        // lie inside the file.
        if (length < 4 || (int64_t)length > left_) return damaged;
        length_ = length;
        body_left_ = (int64_t)length - 4;
        if (count > 0 && 8 * (int64_t)count > body_left_) return damaged;
        return good;
    }

    // Reads k values of the record into dst (k <= 2*count, checked by
    // begin), skips the rest and checks the trailing length.
    Result finish(float* dst, int64_t k)
    {
        bool finite = true;
        if (k > 0) {
            // Read bytewise so that the bytes a short record brings are
            // known to the byte (they are stored as they come).
            const size_t got = std::fread(dst, 1, 4 * (size_t)k, f_);
            if (base_) filled_ = std::max(filled_, (int64_t)((char*)dst - (char*)base_) + (int64_t)got);
            if (got != 4 * (size_t)k) return damaged;
            left_ -= 4 * k;
            body_left_ -= 4 * k;
            finite = read_first_not_finite(dst, k) < 0;
        }
        if (body_left_ > 0) {
            if (std::fseek(f_, (long)body_left_, SEEK_CUR) != 0) return damaged;
            left_ -= body_left_;
            body_left_ = 0;
        }
        int32_t tail = 0;
        if (!get_word(tail) || tail != length_) return damaged;
        return finite ? good : not_finite;
    }

    // Counting from base, the bytes up to the end of the furthest a record's
    // values were read to.
    void set_base(const float* base) { base_ = base; }
    int64_t filled() const { return filled_; }

private:
    bool get_word(int32_t& w)
    {
        if (left_ < 4 || std::fread(&w, sizeof w, 1, f_) != 1) return false;
        left_ -= 4;
        return true;
    }

    std::FILE* f_ = nullptr;
    int64_t left_ = 0;        // bytes of the file not read yet
    int32_t length_ = 0;      // length word of the current record
    int64_t body_left_ = 0;   // bytes of the current record's body not read yet
    const float* base_ = nullptr;
    int64_t filled_ = 0;
};

void report_damage(int64_t record)
{
    term_line(ListRecord().text(" *** File damaged at record").i(record).str());
}

// Opens the file for a reader, asking for the name when it is blank.
int open_for_reader(RecordReader& in, std::string& name, std::string& last)
{
    ask_name_if_blank(name, last, false);
    int st = in.open(name);
    if (st == ST_OK) last = trim_right(name);
    return st;
}

// Record 1 into data: its count m and min(2m, room) values. Fails on an
// empty file, a count below 1, a record larger than room, and a damaged
// record. On success n = 2m and have_row is true.
int read_first(RecordReader& in, float* data, int64_t room, const char* too_big, int32_t& n,
               bool& have_row, int64_t& written)
{
    n = 0;
    have_row = false;
    int32_t m = 0;
    RecordReader::Result r = in.begin(m);
    if (r == RecordReader::damaged) {
        report_damage(1);
        return ST_ERROR;
    }
    // No record, or a row without values, is no data set: every size of
    // one is at least 1.
    if (r == RecordReader::end || m < 1) {
        ld_line(" *** Wrong size ");
        return ST_ERROR;
    }
    int64_t want = 2 * (int64_t)m;
    int64_t take = std::min(want, std::max<int64_t>(room, 0));
    if (want > take) {
        // Only the part that fits is read, then the record is refused.
        r = in.finish(data, take);
        written = std::max(written, take);
        ld_line(too_big);
        return ST_ERROR;
    }
    r = in.finish(data, want);
    written = std::max(written, want);
    if (r != RecordReader::good) {
        report_damage(1);
        return ST_ERROR;
    }
    n = (int32_t)want;
    have_row = true;
    return ST_OK;
}

// The rows reader behind file_read_h_2d and file_read_h_3d.
int read_rows(float* data, int32_t& rows, int32_t& row_length, std::string& name, float& noise,
              int64_t room, int64_t& written, bool is_3d, int64_t& filled)
{
    written = 0;
    RecordReader in;
    in.set_base(data);
    struct Filled {
        RecordReader& in;
        int64_t& filled;
        ~Filled() { filled = in.filled(); }
    } note{in, filled};
    int st = open_for_reader(in, name, is_3d ? g_names.h3 : g_names.h2);
    if (st != ST_OK) return st;

    int32_t n = 0;
    bool have_row = false;
    st = read_first(in, data, room, " *** File is too big", n, have_row, written);
    if (st != ST_OK) return st;

    int64_t count = have_row ? 1 : 0;
    bool truncated = false;
    if (have_row) {
        for (int64_t r = 2;; ++r) {
            if (r * n > room) {
                truncated = true;
                break;
            }
            int32_t m = 0;
            RecordReader::Result res = in.begin(m);
            if (res == RecordReader::end) break;
            if (res == RecordReader::damaged) {
                report_damage(r);
                break;
            }
            if (2 * (int64_t)m != n) break;
            res = in.finish(data + (r - 1) * n, n);
            written = std::max(written, r * n);
            if (res != RecordReader::good) {
                report_damage(r);
                // A row that is there but holds no numbers fails the read.
                if (res == RecordReader::not_finite) return ST_ERROR;
                break;
            }
            count = r;
            if (r % 16 == 0) progress_line(r, n);
            if (g_interrupt) break;
        }
    }
    rows = (int32_t)count;
    row_length = n;
    if (is_3d)
        term_line(ListRecord().text("size of data in dim1xdim2 and dim3:").i(rows).text(" ").i(n).str());
    else
        term_line(ListRecord().text("size of data in dim 1 and 2:").i(rows).text(" ").i(n).str());
    if (g_interrupt) return ST_OK;
    if (!is_3d && truncated) msg_print("Warning, file got truncated in F1");
    in.close();
    noise = rows > 0 ? file_h_noise(data + (int64_t)(rows - 1) * n, n) : 0.0f;
    return ST_OK;
}

// The bytes a reader brought to scratch move to data as they are, also
// those of a record cut short, unless a value among them is not finite:
// then nothing is stored and the read fails.
int store_read(int st, float* data, const float* scratch, int64_t filled, int64_t& written)
{
    if (read_first_not_finite(scratch, filled / 4) >= 0) {
        written = 0;
        return ST_ERROR;
    }
    if (filled > 0) std::memcpy(data, scratch, (size_t)filled);
    return st;
}

} // namespace

float file_h_noise(const float* row, int32_t n)
{
    if (n <= 0) return 0.0f;
    int32_t l = (int32_t)((9 * (int64_t)n) / 10);
    // Positions l..n, 1-based; a row of one value has l = 0 and only
    // position 1 to work on.
    int32_t first = std::max(l, 1);
    float sd = 0, mean = 0;
    stat_mean_sd(row + (first - 1), n - first + 1, sd, mean);
    return sd;
}

int file_write_h_1d(const float* data, int32_t size, std::string& name)
{
    std::string none;
    ask_name_if_blank(name, none, false);
    std::FILE* f = create_new(name);
    if (!f) {
        int st = os_status();
        ld_line(" Unable to open the file!");
        return st;
    }
    bool ok = put_record(f, data, size);
    if (std::fclose(f) != 0) ok = false;
    if (!ok) {
        ld_line(" Error in writing the file");
        return ST_ERROR;
    }
    return ST_OK;
}

int file_write_h_2d(const float* data, int32_t rows, int32_t row_length, std::string& name)
{
    return write_rows(data, rows, row_length, name);
}

int file_write_h_3d(const float* data, int32_t size1, int32_t size2, int32_t size3,
                    std::string& name)
{
    return write_rows(data, (int64_t)size1 * size2, size3, name);
}

int file_read_h_1d(float* data, int32_t& size, std::string& name, float& noise, int64_t room,
                   int64_t& written)
{
    written = 0;
    RecordReader in;
    int st = open_for_reader(in, name, g_names.h1);
    if (st != ST_OK) return st;
    std::unique_ptr<float[]> scratch = read_scratch(room);
    if (!scratch) {
        ld_line(" *** Size of FID is too big");
        return ST_ERROR;
    }
    int32_t n = 0;
    bool have_row = false;
    in.set_base(scratch.get());
    st = read_first(in, scratch.get(), room, " *** Size of FID is too big", n, have_row, written);
    st = store_read(st, data, scratch.get(), in.filled(), written);
    if (st != ST_OK) return st;
    size = n;
    term_line(ListRecord().text("size of data: ").i(n).str());
    in.close();
    noise = file_h_noise(data, n);
    return ST_OK;
}

// read_rows through a scratch area.
static int read_rows_finite(float* data, int32_t& rows, int32_t& row_length, std::string& name,
                            float& noise, int64_t room, int64_t& written, bool is_3d)
{
    written = 0;
    std::unique_ptr<float[]> scratch = read_scratch(room);
    if (!scratch) {
        ld_line(" *** File is too big");
        return ST_ERROR;
    }
    int32_t r = 0, n = 0;
    float nz = noise;
    int64_t filled = 0;
    int st = read_rows(scratch.get(), r, n, name, nz, room, written, is_3d, filled);
    st = store_read(st, data, scratch.get(), filled, written);
    if (st != ST_OK) return st;
    rows = r;
    row_length = n;
    noise = nz;
    return ST_OK;
}

int file_read_h_2d(float* data, int32_t& rows, int32_t& row_length, std::string& name,
                   float& noise, int64_t room, int64_t& written)
{
    return read_rows_finite(data, rows, row_length, name, noise, room, written, false);
}

int file_read_h_3d(float* data, int32_t& size1, int32_t& size2, int32_t& size3,
                   std::string& name, float& noise, int64_t room, int64_t& written)
{
    int32_t rows = 0, n = 0;
    int st = read_rows_finite(data, rows, n, name, noise, room, written, true);
    if (st != ST_OK) return st;
    size1 = 1;
    size2 = rows;
    size3 = n;
    return ST_OK;
}

int file_add_h_1d(float* scratch, float* data, int32_t size, std::string& name, int64_t room)
{
    int32_t n = 0;
    float noise = 0;
    int64_t written = 0;
    int st = file_read_h_1d(scratch, n, name, noise, room, written);
    if (st != ST_OK) return st;
    if (n != size) {
        ld_line(" Unequal sizes");
        return ST_ERROR;
    }
    for (int32_t i = 0; i < size; ++i) data[i] = data[i] + scratch[i];
    return ST_OK;
}

int file_add_h_rows(float* scratch, float* data, int32_t rows, int32_t row_length,
                    const std::string& name)
{
    RecordReader in;
    int st = in.open(name);
    if (st != ST_OK) return st;
    for (int64_t i = 1; i <= rows; ++i) {
        int32_t m = 0;
        RecordReader::Result res = in.begin(m);
        if (res == RecordReader::end) break;
        // A damaged record is a read error: status 1, the command says so.
        if (res == RecordReader::damaged) return ST_ERROR;
        if (2 * (int64_t)m != row_length) {
            ld_line(" Unequal sizes");
            return ST_ERROR;
        }
        if (in.finish(scratch, row_length) != RecordReader::good) return ST_ERROR;
        float* row = data + (i - 1) * row_length;
        for (int32_t j = 0; j < row_length; ++j) row[j] = row[j] + scratch[j];
        if (i % 16 == 0) progress_line(i, row_length);
    }
    return ST_OK;
}
