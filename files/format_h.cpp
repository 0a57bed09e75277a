#include "files/format_h.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <sys/stat.h>

#include "data/stats.hpp"
#include "files/new_file.hpp"
#include "files/open_data.hpp"
#include "files/read_finish.hpp"
#include "files/word_check.hpp"
#include "files/write_finite.hpp"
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

bool put_word(std::FILE* f, int32_t w)
{
    return std::fwrite(&w, sizeof w, 1, f) == 1;
}

// One record of n values: the length, the count, the values, the length.
Put put_record(std::FILE* f, const float* v, int64_t n)
{
    int32_t length = (int32_t)(4 + 4 * n);
    if (!put_word(f, length) || !put_word(f, (int32_t)(n / 2))) return Put::failed;
    const Put put = write_checked_pieces(v, n, [f](const float* w, int64_t m) {
        return std::fwrite(w, sizeof(float), (size_t)m, f) == (size_t)m;
    });
    if (put != Put::ok) return put;
    return put_word(f, length) ? Put::ok : Put::failed;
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
    NewFile out;
    if (!out.create(trim_right(name), "wbx")) {
        int st = os_status();
        msg_print("*** Unable to open the file! " + trim_right(name));
        return st;
    }
    Put put = Put::ok;
    for (int64_t b = 1; b <= rows && put == Put::ok; ++b) {
        if (b % 16 == 0) progress_line(b, n);
        put = put_record(out.fp(), data + (b - 1) * n, n);
        if (g_interrupt && put == Put::ok) put = Put::failed;
    }
    if (put == Put::not_finite) {
        out.discard();
        write_refuse_not_finite();
        return ST_ERROR;
    }
    if (put != Put::ok || !out.keep()) {
        out.discard();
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
        not_finite, // whole, but a value is NaN or infinite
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
        size_ = left_ = (int64_t)sb.st_size;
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
    // begin), skips the rest and checks the trailing length. While a scan
    // reads the file (dst null) the values are only checked where they lie.
    Result finish(float* dst, int64_t k)
    {
        bool finite = true;
        if (k > 0) {
            if (scan_) {
                const WordScan s = scan_->check(k);
                if (s.bad < 0 && !s.good(k)) return damaged;
                finite = s.bad < 0;
                if (!finite) scan_->skip(4 * (k - s.there));
            } else {
                if (std::fread(dst, sizeof(float), (size_t)k, f_) != (size_t)k) return damaged;
                finite = read_recheck_words(dst, k);
            }
            left_ -= 4 * k;
            body_left_ -= 4 * k;
        }
        if (body_left_ > 0) {
            if (scan_)
                scan_->skip(body_left_);
            else if (fseeko(f_, (off_t)body_left_, SEEK_CUR) != 0)
                return damaged;
            left_ -= body_left_;
            body_left_ = 0;
        }
        int32_t tail = 0;
        if (!get_word(tail) || tail != length_) return damaged;
        return finite ? good : not_finite;
    }

    // From the record at byte offset at on: through scan (a check that
    // stores nothing; it reads from there on), or with scan null through
    // the stream, to store.
    bool restart(FileScan* scan, int64_t at)
    {
        scan_ = scan;
        left_ = size_ - at;
        body_left_ = 0;
        return f_ && fseeko(f_, (off_t)at, SEEK_SET) == 0;
    }
    // Byte offset of the next record.
    int64_t at() const { return scan_ ? scan_->at() : (int64_t)ftello(f_); }
    int fd() const { return fileno(f_); }

private:
    bool get_word(int32_t& w)
    {
        if (left_ < 4) return false;
        if (scan_ ? !scan_->get(&w, sizeof w) : std::fread(&w, sizeof w, 1, f_) != 1) return false;
        left_ -= 4;
        return true;
    }

    std::FILE* f_ = nullptr;
    FileScan* scan_ = nullptr;
    int64_t size_ = 0;        // bytes of the file when it was opened
    int64_t left_ = 0;        // bytes of the file not read yet
    int32_t length_ = 0;      // length word of the current record
    int64_t body_left_ = 0;   // bytes of the current record's body not read yet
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

// The rows that land on data to keep are checked in the file before any
// row is stored; the rows after them hold nothing to keep and are read into
// place first, checked as they come, and then the checked ones: a refused
// file leaves the data as they were.
struct Pass {
    float* data;        // null: check only
    int64_t room;
    const char* too_big;
    bool interruptible; // Control-C ends the rows (the last pass that stores)
    bool check() const { return data == nullptr; }
};

// What a pass found.
struct Rows {
    int32_t n = 0;           // the row length
    int64_t rows = 0;        // the last row read whole
    bool ended = false;      // the end of the file, a record of another length, the room or Control-C
    bool truncated = false;  // the room ended them
    int64_t next_at = 0;     // byte offset of the record after the last one read
};

// The check found record 1 larger than the room, its first room values
// sound: the pass that stores reads them before it refuses the record.
constexpr int kStorePart = 2;

void progress_to(int64_t last, int32_t n)
{
    for (int64_t g = 16; g <= last; g += 16) progress_line(g, n);
}

// A damaged record r: the progress lines of the rows before it come first,
// as a read would have printed them.
int damaged_at(int64_t r, int32_t n)
{
    progress_to(r - 1, n);
    report_damage(r);
    return ST_ERROR;
}

// Record 1: its count m and min(2m, room) values. Fails on an empty file,
// a count below 1, a record larger than room, and a damaged record. On
// success n = 2m.
int read_first(RecordReader& in, const Pass& p, int32_t& n, int64_t& written)
{
    n = 0;
    int32_t m = 0;
    RecordReader::Result r = in.begin(m);
    if (r == RecordReader::damaged) return damaged_at(1, 0);
    // No record, or a row without values, is no data set: every size of
    // one is at least 1.
    if (r == RecordReader::end || m < 1) {
        ld_line(" *** Wrong size ");
        return ST_ERROR;
    }
    int64_t want = 2 * (int64_t)m;
    int64_t take = std::min(want, std::max<int64_t>(p.room, 0));
    r = in.finish(p.data, take);
    if (!p.check()) written = std::max(written, take);
    if (want > take) {
        // Only the part that fits is read (when it is sound), then the
        // record is refused.
        if (p.check() && r != RecordReader::not_finite) return kStorePart;
        ld_line(p.too_big);
        return ST_ERROR;
    }
    if (r != RecordReader::good) return damaged_at(1, 0);
    n = (int32_t)want;
    return ST_OK;
}

// Rows first..last, the reader at the record of row first (got.n known
// when first > 1).
int rows_pass(RecordReader& in, const Pass& p, int64_t first, int64_t last, Rows& got, int64_t& written)
{
    if (first == 1) {
        int st = read_first(in, p, got.n, written);
        if (st != ST_OK) return st;
        got.rows = 1;
        first = 2;
    }
    const int32_t n = got.n;
    for (int64_t r = first; r <= last && !got.ended; ++r) {
        if (r * n > p.room) {
            got.truncated = got.ended = true;
            break;
        }
        int32_t m = 0;
        RecordReader::Result res = in.begin(m);
        if (res == RecordReader::damaged) return damaged_at(r, n);
        if (res == RecordReader::end || 2 * (int64_t)m != n) {
            got.ended = true;
            break;
        }
        res = in.finish(p.check() ? nullptr : p.data + (r - 1) * n, n);
        if (!p.check()) written = std::max(written, r * n);
        if (res != RecordReader::good) return damaged_at(r, n);
        got.rows = r;
        if (p.interruptible && g_interrupt) got.ended = true;
    }
    got.next_at = in.at();
    return ST_OK;
}

// The check, then the rows that hold nothing to keep, then the checked
// ones. rows and n are those stored; the progress lines come at the end.
int read_checked(RecordReader& in, float* data, int64_t room, const char* too_big, bool many,
                 int32_t& n, int64_t& rows, bool& truncated, int64_t& written)
{
    written = 0;
    const int64_t most = many ? INT64_MAX : 1;
    const int64_t kept = read_kept_words(data, std::max<int64_t>(room, 0));
    FileScan scan(in.fd(), 0);
    in.restart(&scan, 0);
    // Record 1 gives the row length, and with it the rows that land on data
    // to keep.
    Rows head;
    int st = rows_pass(in, {nullptr, room, too_big, false}, 1, 1, head, written);
    if (st == ST_OK && most > 1) {
        const int64_t head_rows = std::max<int64_t>(1, (kept + head.n - 1) / head.n);
        st = rows_pass(in, {nullptr, room, too_big, false}, 2, std::min(most, head_rows), head, written);
    }
    if (st != ST_OK && st != kStorePart) return st;
    Rows all = head;
    const bool tail = st == ST_OK && !head.ended && head.rows < most;
    if (tail) {
        if (!in.restart(nullptr, head.next_at)) return damaged_at(head.rows + 1, head.n);
        st = rows_pass(in, {data, room, too_big, true}, head.rows + 1, most, all, written);
        if (st != ST_OK) return st;
    }
    if (!in.restart(nullptr, 0)) return damaged_at(1, 0);
    Rows stored;
    st = rows_pass(in, {data, room, too_big, !tail}, 1, head.rows, stored, written);
    if (st != ST_OK) return st;
    // Fewer rows than checked: the file changed in between.
    if (stored.rows < head.rows && !g_interrupt) return damaged_at(stored.rows + 1, head.n);
    n = head.n;
    rows = tail ? all.rows : stored.rows;
    truncated = all.truncated;
    progress_to(rows, n);
    return ST_OK;
}

// The rows reader behind file_read_h_2d and file_read_h_3d.
int read_rows(float* data, int32_t& rows, int32_t& row_length, std::string& name, float& noise,
              int64_t room, int64_t& written, bool is_3d)
{
    written = 0;
    RecordReader in;
    int st = open_for_reader(in, name, is_3d ? g_names.h3 : g_names.h2);
    if (st != ST_OK) return st;

    int32_t n = 0;
    int64_t count = 0;
    bool truncated = false;
    st = read_checked(in, data, room, " *** File is too big", true, n, count, truncated, written);
    if (st != ST_OK) return st;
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
    NewFile out;
    if (!out.create(trim_right(name), "wbx")) {
        int st = os_status();
        ld_line(" Unable to open the file!");
        return st;
    }
    Put put = put_record(out.fp(), data, size);
    if (put == Put::not_finite) {
        out.discard();
        write_refuse_not_finite();
        return ST_ERROR;
    }
    if (put != Put::ok || !out.keep()) {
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
    int32_t n = 0;
    int64_t rows = 0;
    bool truncated = false;
    st = read_checked(in, data, room, " *** Size of FID is too big", false, n, rows, truncated, written);
    if (st != ST_OK) return st;
    size = n;
    term_line(ListRecord().text("size of data: ").i(n).str());
    in.close();
    noise = file_h_noise(data, n);
    return ST_OK;
}

int file_read_h_2d(float* data, int32_t& rows, int32_t& row_length, std::string& name,
                   float& noise, int64_t room, int64_t& written)
{
    return read_rows(data, rows, row_length, name, noise, room, written, false);
}

int file_read_h_3d(float* data, int32_t& size1, int32_t& size2, int32_t& size3,
                   std::string& name, float& noise, int64_t room, int64_t& written)
{
    int32_t rows = 0, n = 0;
    int st = read_rows(data, rows, n, name, noise, room, written, true);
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
