#include "files/format_l.hpp"

#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/open_data.hpp"
#include "files/raw_io.hpp"
#include "files/read_finish.hpp"
#include "files/replace_file.hpp"
#include "files/word_check.hpp"
#include "files/write_finite.hpp"
#include "lang/format.hpp"

namespace {

// A header word as a count: truncated toward zero, within 0..INT32_MAX.
bool word_count(float w, int64_t& n)
{
    if (!std::isfinite(w)) return false;
    double t = std::trunc((double)w);
    if (t < 0 || t > (double)INT32_MAX) return false;
    n = (int64_t)t;
    return true;
}

struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() { if (fd >= 0) ::close(fd); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    bool close_ok()
    {
        int r = ::close(fd);
        fd = -1;
        return r == 0;
    }
};

// True when path names the file already open on fd (the same file under
// any name: the same name, another path to it, or a link).
bool is_open_file(int fd, const std::string& path)
{
    struct stat a, b;
    if (::fstat(fd, &a) != 0 || ::stat(path.c_str(), &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

bool file_l_shape(const float* header, LShape& shape)
{
    int64_t rows = 0, half = 0;
    if (!word_count(header[L_WORD_ROWS], rows) || !word_count(header[L_WORD_HALF_ROW], half))
        return false;
    // A data set has at least one row of at least two values.
    if (rows < 1 || half < 1) return false;
    if (2 * half > INT32_MAX) return false;
    // A width that is not finite describes no data either.
    if (!std::isfinite(header[L_WORD_SPECW1]) || !std::isfinite(header[L_WORD_SPECW2])) return false;
    shape.rows = rows;
    shape.len = 2 * half;
    shape.specw1 = header[L_WORD_SPECW1];
    shape.specw2 = header[L_WORD_SPECW2];
    return true;
}

void file_l_stamp(float* header, int32_t rows, int32_t len, float specw1, float specw2)
{
    header[L_WORD_HALF_ROW] = (float)(len / 2);
    header[L_WORD_ROWS] = (float)rows;
    header[L_WORD_SPECW2] = specw2;
    header[L_WORD_SPECW1] = specw1;
    header[L_WORD_ONE_A] = 1.0f;
    header[L_WORD_ONE_B] = 1.0f;
}

int file_read_l(const std::string& name, const std::string& param_name, float* data, int64_t room,
                int32_t& rows, int32_t& len, int32_t& itype, float& specw1, float& specw2,
                int64_t& written, ReadSizeGate gate)
{
    written = 0;
    bool not_regular = false;
    Fd in(file_open_data(trim_right(name), not_regular));
    if (in.fd < 0) return L_NO_FILE;
    if (is_open_file(in.fd, trim_right(param_name))) return L_SAME_FILE;
    float header[L_HEADER_WORDS];
    if (!raw_read_full(in.fd, header, sizeof header)) return L_SHORT;

    LShape s;
    if (!file_l_shape(header, s)) return L_BAD_SIZE;
    // Sized in 64 bits and checked before a single value lands in data.
    if (s.rows > room / s.len) return L_TOO_BIG;
    const int64_t n = s.rows * s.len;
    if (gate && !gate(n)) return READ_REFUSED;
    // The words that would land on data to keep are checked in the file
    // first; the others hold nothing to keep and are read into place and
    // checked as they come. One that is not finite refuses the file with
    // the data as they were.
    const int64_t k = read_kept_words(data, n);
    const WordScan scan = read_check_words(in.fd, (int64_t)sizeof header, k);
    if (scan.bad >= 0) return L_BAD_VALUE;
    if (!scan.good(k)) return L_SHORT;
    written = n;
    const auto read_into_place = [&](int64_t from, int64_t words) {
        return ::lseek(in.fd, (off_t)(sizeof header + 4 * from), SEEK_SET) >= 0 &&
               raw_read_full(in.fd, data + from, (size_t)words * sizeof(float));
    };
    if (n > k) {
        if (!read_into_place(k, n - k)) return L_SHORT;
        if (!read_recheck_words(data + k, n - k)) return L_BAD_VALUE;
    }

    // The parameter file is replaced only by the header of a good read.
    ReplaceFile par;
    if (!par.open(trim_right(param_name))) return L_NO_FILE;
    if (!par.write(header, sizeof header) || !par.commit()) return L_WRITE_ERROR;
    if (!read_into_place(0, k)) return L_SHORT;
    if (!read_recheck_words(data, k)) return L_BAD_VALUE;
    rows = (int32_t)s.rows;
    len = (int32_t)s.len;
    itype = 0;
    specw1 = s.specw1;
    specw2 = s.specw2;
    return L_OK;
}

int file_write_l(const std::string& name, const std::string& template_name, const float* data,
                 int32_t rows, int32_t len, float specw1, float specw2)
{
    // The template is read first, so that a missing one leaves an existing
    // L file of that name alone.
    float header[L_HEADER_WORDS];
    {
        Fd tpl(::open(trim_right(template_name).c_str(), O_RDONLY));
        if (tpl.fd < 0) return L_NO_FILE;
        if (is_open_file(tpl.fd, trim_right(name))) return L_SAME_FILE;
        if (!raw_read_full(tpl.fd, header, sizeof header)) return L_SHORT;
    }
    file_l_stamp(header, rows, len, specw1, specw2);
    const int64_t n = rows > 0 && len > 0 ? (int64_t)rows * len : 0;
    // Checked piece by piece as the pieces are written (a pipe or a
    // device whole first); a refused file is never committed.
    if (write_goes_direct(trim_right(name)) && read_first_not_finite(data, n) >= 0) return L_NOT_FINITE;
    // An existing L file is replaced only by a complete new one.
    ReplaceFile out;
    if (!out.open(trim_right(name))) return L_NO_FILE;
    if (!out.write(header, sizeof header)) return L_WRITE_ERROR;
    const Put put = write_checked_pieces(
        data, n, [&out](const float* w, int64_t m) { return out.write(w, (size_t)m * sizeof(float)); });
    if (put == Put::not_finite) return L_NOT_FINITE;
    if (put == Put::failed) return L_WRITE_ERROR;
    if (!out.commit()) return L_WRITE_ERROR;
    return L_OK;
}
