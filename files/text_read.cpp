// The reading side of the S and T formats: the key loop, its echoes, the
// checks before the data part, and the parameters a good read sets.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "data/sizes.hpp"
#include "data/spectral.hpp"
#include "data/work_area.hpp"
#include "files/format_s.hpp"
#include "files/format_t.hpp"
#include "files/open_data.hpp"
#include "files/read_finish.hpp"
#include "files/text_format.hpp"
#include "lang/format.hpp"
#include "lang/msg.hpp"
#include "lang/profile.hpp"
#include "lang/status.hpp"

namespace {

void ld_line(std::string_view text) { term_line(ListRecord().text(text).str()); }

// The values the key lines have delivered so far. Nothing of the
// program's state changes before the header has passed its checks: $DIM,
// $ABSMAX and the S file's itype are held here until then.
struct Work {
    TextHeader h;
    double normalisation = S_NORMALISATION;
    float absmax = 10000.0f;   // when the file has no max0
    bool itype_seen = false;
};

// Largest itype of each dimension: one bit per axis.
int itype_max(int dim) { return (1 << dim) - 1; }

bool itype_fits(int dim, int64_t itype) { return itype >= 0 && itype <= itype_max(dim); }

// A header's dimension, maximum and itype become the program's. The S
// reader keeps the itype in $ITYPE_2D whatever the dimension, but only one
// that a 2D data set can have.
void commit_header(const Work& w, bool is_s)
{
    g_spec.dim = w.h.dim;
    g_spec.absmax = w.absmax;
    if (is_s && w.itype_seen && itype_fits(2, w.h.itype)) g_spec.itype_2d = w.h.itype;
}

// Every size of the header's dimension is at least 1: a size of 0 with a
// huge other one would pass the capacity check and make an empty data set
// with a huge size.
bool sizes_ok(const Work& w)
{
    for (int k = 0; k < w.h.dim && k < 3; ++k) {
        if (w.h.size[k] >= 1) continue;
        if (k == w.h.dim - 1) ld_line(" size of the aquisition dimension is zero!!!");
        else ld_line(" size in dim" + ld_int(k + 1) + " is zero!!!");
        return false;
    }
    return true;
}

// The itype of the header, when it has one, must be one of its dimension.
bool itype_ok(const Work& w)
{
    if (!w.itype_seen || itype_fits(w.h.dim, w.h.itype)) return true;
    ld_line(" itype not valid in dim" + ld_int(w.h.dim));
    return false;
}

// The parameters of dim from a header whose checks have passed.
void set_params(int dim, const TextHeader& h, int itype)
{
    const auto s32 = [](int64_t v) { return (int32_t)v; };
    switch (dim) {
    case 1:
        g_spec.si1_1d = s32(h.size[0]);
        g_spec.itype_1d = itype;
        g_spec.specw_1d = h.specw[0];
        g_spec.offset_1d = h.offset[0];
        g_spec.max_1d = g_spec.absmax;
        break;
    case 2:
        g_spec.si1_2d = s32(h.size[0]);
        g_spec.si2_2d = s32(h.size[1]);
        g_spec.size_2d = s32(size_product(h.size[0], h.size[1]));
        g_spec.itype_2d = itype;
        g_spec.specw_1_2d = h.specw[0];
        g_spec.specw_2_2d = h.specw[1];
        g_spec.offset_1_2d = h.offset[0];
        g_spec.offset_2_2d = h.offset[1];
        g_spec.max_2d = g_spec.absmax;
        break;
    case 3:
        g_spec.si1_3d = s32(h.size[0]);
        g_spec.si2_3d = s32(h.size[1]);
        g_spec.si3_3d = s32(h.size[2]);
        g_spec.size_3d = s32(size_product(h.size[0], h.size[1], h.size[2]));
        g_spec.itype_3d = itype;
        g_spec.specw_1_3d = h.specw[0];
        g_spec.specw_2_3d = h.specw[1];
        g_spec.specw_3_3d = h.specw[2];
        g_spec.offset_1_3d = h.offset[0];
        g_spec.offset_2_3d = h.offset[1];
        g_spec.offset_3_3d = h.offset[2];
        g_spec.max_3d = g_spec.absmax;
        break;
    default:
        break;
    }
}

// Room for a data part: $MEM_MAX words from the start of its area.
int64_t data_room(int dim) { return std::min<int64_t>(kBuildProfile.mem_max, area_capacity(dim)); }

int read_data_s(std::FILE* fp, const Work& w)
{
    const int dim = w.h.dim;
    int64_t rows = 0, len = 0;
    text_data_shape(dim, w.h.size, rows, len);
    if (!sizes_ok(w)) return ST_ERROR;
    if (w.absmax == 0) {
        ld_line(" Error in data: max0=0");
        return ST_ERROR;
    }
    if (rows > data_room(dim) / len) {
        ld_line(" the file is too big!!!");
        return ST_ERROR;
    }
    if (!itype_ok(w)) return ST_ERROR;
    // The overflow question is about the file's dimension; a refusal
    // restores what the commit changed.
    commit_header(w, true);
    if (!read_accept_size(rows * len)) return READ_REFUSED;
    // Without an itype line the holding place's value is taken, when the
    // dimension can have it.
    int itype = w.itype_seen ? w.h.itype : itype_fits(dim, g_spec.itype_2d) ? g_spec.itype_2d : 0;
    set_params(dim, w.h, itype);
    int64_t written = 0;
    int st = file_read_s_data(fp, area_of_dim(dim), rows, len, (double)g_spec.absmax / w.normalisation,
                              written);
    read_note_extent(dim, written);
    return st;
}

int read_data_t(std::FILE* fp, const Work& w)
{
    const int dim = w.h.dim;
    int64_t rows = 0, len = 0;
    text_data_shape(dim, w.h.size, rows, len);
    const int64_t room = data_room(dim);
    // A shape that does not fit is refused by the data reader itself.
    if (len > 0 && rows <= room / len) {
        if (!sizes_ok(w) || !itype_ok(w)) return ST_ERROR;
        commit_header(w, false);
        if (!read_accept_size(rows * len)) return READ_REFUSED;
    }
    // The values are read aside and stored only when all of them are: a
    // value that cannot be read or is not finite changes nothing.
    std::unique_ptr<float[]> scratch;
    if (len > 0 && rows <= room / len) {
        scratch = read_scratch(rows * len);
        if (!scratch) {
            msg_print("the file is too big!!!");
            return ST_ERROR;
        }
    }
    int64_t written = 0;
    int st = file_read_t_data(fp, scratch.get(), rows, len, room, written);
    if (st != ST_OK) return st;
    std::memcpy(area_of_dim(dim), scratch.get(), (size_t)(rows * len) * sizeof(float));
    read_note_extent(dim, rows * len);
    set_params(dim, w.h, w.h.itype);
    return st;
}

// A real value line whose number is finite also as a float32.
bool finite_real(const std::string& v, double& x)
{
    return text_parse_real(v, x) == 0 && std::isfinite(x) && std::isfinite((float)x);
}

// Reads the value line of key into w (and the program's state where the
// format says so) and echoes it. False when the line cannot be read.
bool take_value(std::FILE* fp, TextKey key, Work& w)
{
    std::string v;
    if (text_read_line(fp, v, 256) != ST_OK) return false;
    int64_t n = 0;
    double x = 0;
    const auto int_in = [&](int64_t lo, int64_t hi) {
        return text_parse_int(v, n) == 0 && n >= lo && n <= hi;
    };
    switch (key) {
    case TextKey::dim:
        if (!int_in(1, 3)) return false;   // no other dimension exists
        w.h.dim = (int)n;
        msg_print(" dimension of data:" + fmt_i(n, 2));
        return true;
    case TextKey::name:
        msg_print(" name of the standart file:" + trim_right(v));
        return true;
    case TextKey::size1:
    case TextKey::size2:
    case TextKey::size3: {
        // Zero is refused with the data part, by its own message.
        if (!int_in(0, INT32_MAX)) return false;
        int k = key == TextKey::size1 ? 0 : key == TextKey::size2 ? 1 : 2;
        w.h.size[k] = n;
        msg_print(" size in dim " + std::to_string(k + 1) + ":" + text_fmt_size(n, 6));
        return true;
    }
    case TextKey::itype:
        // Checked against the dimension once the header is complete.
        if (!int_in(INT32_MIN, INT32_MAX)) return false;
        w.h.itype = (int)n;
        w.itype_seen = true;
        msg_print(" itype=" + fmt_i(n, 6));
        return true;
    case TextKey::specw1:
    case TextKey::specw2:
    case TextKey::specw3:
    case TextKey::offset1:
    case TextKey::offset2:
    case TextKey::offset3: {
        if (!finite_real(v, x)) return false;
        static const TextKey order[] = {TextKey::specw1, TextKey::specw2, TextKey::specw3,
                                        TextKey::offset1, TextKey::offset2, TextKey::offset3};
        int k = (int)(std::find(std::begin(order), std::end(order), key) - std::begin(order));
        bool width = k < 3;
        float* field = width ? w.h.specw : w.h.offset;
        field[k % 3] = (float)x;
        msg_print(std::string(width ? " spectral width in dim" : " offset in dim") +
                  std::to_string(k % 3 + 1) + ":" + fmt_g((float)x, 15, 8));
        return true;
    }
    case TextKey::max0:
        if (!finite_real(v, x)) return false;
        w.absmax = (float)x;
        msg_print(" maximum of spectral data:max0=" + fmt_g(w.absmax, 15, 8));
        return true;
    case TextKey::normalisation:
        // Values are divided by it: 0 would load infinities as data.
        if (!finite_real(v, x) || x == 0) return false;
        w.normalisation = x;
        msg_print(" normalisation constant:" + fmt_g(x, 22, 15));
        return true;
    default:
        return false;
    }
}

} // namespace

TextHeader text_header_from_spec(const std::string& name)
{
    TextHeader h;
    h.dim = g_spec.dim;
    h.name = name;
    switch (h.dim) {
    case 1:
        h.size[0] = g_spec.si1_1d;
        h.itype = g_spec.itype_1d;
        h.specw[0] = g_spec.specw_1d;
        h.offset[0] = g_spec.offset_1d;
        break;
    case 2:
        h.size[0] = g_spec.si1_2d;
        h.size[1] = g_spec.si2_2d;
        h.itype = g_spec.itype_2d;
        h.specw[0] = g_spec.specw_1_2d;
        h.specw[1] = g_spec.specw_2_2d;
        h.offset[0] = g_spec.offset_1_2d;
        h.offset[1] = g_spec.offset_2_2d;
        break;
    default:
        h.size[0] = g_spec.si1_3d;
        h.size[1] = g_spec.si2_3d;
        h.size[2] = g_spec.si3_3d;
        h.itype = g_spec.itype_3d;
        h.specw[0] = g_spec.specw_1_3d;
        h.specw[1] = g_spec.specw_2_3d;
        h.specw[2] = g_spec.specw_3_3d;
        h.offset[0] = g_spec.offset_1_3d;
        h.offset[1] = g_spec.offset_2_3d;
        h.offset[2] = g_spec.offset_3_3d;
        break;
    }
    return h;
}

int text_read_file(const std::string& name_in, TextFlavour flavour)
{
    const bool is_s = flavour == TextFlavour::s;
    const std::string name = trim_right(name_in);
    // A refused overflow leaves everything as it was, the dimension and
    // $ABSMAX that the header committed included.
    const SpectralParams before = g_spec;
    Work w;
    w.h.dim = g_spec.dim;

    bool not_regular = false;
    std::FILE* fp = file_fopen_data(name, not_regular);
    if (!fp) {
        int code = errno ? errno : ST_ERROR;
        msg_print((not_regular ? "unable to open file " : "Error in opening file ") + name);
        return code;
    }
    // Every way out of the key loop of a T file is an error but its end
    // after the data.
    const auto stop = [&](int st) {
        if (!is_s) msg_print("Error in data or early eof");
        std::fclose(fp);
        return st;
    };
    // Only what the file held when it was opened is read: the CONNECTed
    // journal may be this very file, and every message below would add
    // a line for the loop to read, for ever.
    struct stat sb;
    const long end = fstat(fileno(fp), &sb) == 0 ? (long)sb.st_size : LONG_MAX;
    std::string line;
    bool after_data = false;
    for (;;) {
        int st = std::ftell(fp) >= end ? TEXT_EOF : text_read_line(fp, line, is_s ? 30 : 256);
        if (st == TEXT_EOF) {
            if (is_s) {
                std::fclose(fp);
                // What the key lines said (with or without data) is kept.
                if (!itype_ok(w)) return ST_ERROR;
                commit_header(w, true);
                return ST_OK;
            }
            return stop(ST_ERROR);
        }
        if (st != ST_OK) {
            msg_print("Error in reading file " + name);
            return stop(is_s ? st : ST_ERROR);
        }
        if (is_blank(line)) continue;
        const TextKey key = text_key_of(line, flavour);
        if (key == TextKey::unknown) {
            msg_print("data item not found :" + trim_right(line));
            continue;
        }
        if (key == TextKey::data) {
            ld_line("reading data");
            term_line(ListRecord().str());
            st = is_s ? read_data_s(fp, w) : read_data_t(fp, w);
            // A T file's data that fail leave the header's dimension and
            // maximum untaken as well.
            if (st == READ_REFUSED || (!is_s && st != ST_OK)) g_spec = before;
            if (st != ST_OK || !is_s) {
                std::fclose(fp);
                return st;
            }
            after_data = true;
            continue;   // an S file may go on with more key lines
        }
        if (!take_value(fp, key, w)) {
            msg_print((after_data ? "Error in reading data" : "Error in reading item") + trim_right(line));
            return stop(ST_ERROR);
        }
    }
}
