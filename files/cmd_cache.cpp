// The commands of the block cache and the joined file: JOIN, DISJOIN,
// NEWFILEC, READC, WRITEC, ADDC, GETHEADER, PUTHEADER, FLUSH, FLUSHCACHE,
// LISTFILEC and CHDUMP.
#include <algorithm>
#include <climits>
#include <span>
#include <string>
#include <vector>

#include "data/sizes.hpp"
#include "data/spectral.hpp"
#include "data/vec.hpp"
#include "data/work_area.hpp"
#include "files/block_cache.hpp"
#include "files/joined.hpp"
#include "files/read_finish.hpp"
#include "files/word_check.hpp"
#include "files/write_finite.hpp"
#include "gui/gui.hpp"
#include "interp/commands.hpp"
#include "interp/dispatch.hpp"
#include "lang/format.hpp"
#include "lang/input.hpp"
#include "lang/msg.hpp"
#include "lang/params.hpp"
#include "lang/profile.hpp"
#include "lang/status.hpp"

namespace {

constexpr const char* kNotJoined = "No currently joined data-set";
constexpr const char* kCannotOpen = "unable to open file";
constexpr const char* kReadError = "Error in reading.";
constexpr const char* kWriteError = "error in writing";
constexpr const char* kValueError = "error with value";
constexpr const char* kTooBig = "Size too big for operation";

int64_t mem_max() { return kBuildProfile.mem_max; }

// The width, offset and nucleus frequency of axis 1..dim of the current
// data of dimension dim.
struct Axis {
    float specw, offset, freq;
};

Axis data_axis(int dim, int axis)
{
    const SpectralParams& s = g_spec;
    if (dim == 1) return {s.specw_1d, s.offset_1d, s.freq_1d};
    if (dim == 2)
        return axis == 1 ? Axis{s.specw_1_2d, s.offset_1_2d, s.freq_1_2d} : Axis{s.specw_2_2d, s.offset_2_2d, s.freq_2_2d};
    if (axis == 1) return {s.specw_1_3d, s.offset_1_3d, s.freq_1_3d};
    if (axis == 2) return {s.specw_2_3d, s.offset_2_3d, s.freq_2_3d};
    return {s.specw_3_3d, s.offset_3_3d, s.freq_3_3d};
}

int64_t data_size(int dim, int axis)
{
    const SpectralParams& s = g_spec;
    if (dim == 1) return axis == 1 ? s.si1_1d : 1;
    if (dim == 2) return axis == 1 ? s.si1_2d : axis == 2 ? s.si2_2d : 1;
    return axis == 1 ? s.si1_3d : axis == 2 ? s.si2_3d : s.si3_3d;
}

// Indices a..b along F1 of a file of dimension dim, whole along the other
// axes (s2, s3), between data and the file.
int access_f1_range(float* data, int32_t h, int dim, int64_t a, int64_t b, int64_t s2, int64_t s3, int mode)
{
    if (dim == 1) return cache_access_1d(data, h, (int32_t)a, (int32_t)b, mode);
    if (dim == 2) return cache_access_2d(data, h, (int32_t)a, 1, (int32_t)b, (int32_t)s2, mode);
    return cache_access_3d(data, h, (int32_t)a, 1, 1, (int32_t)b, (int32_t)s2, (int32_t)s3, mode);
}

// The current data into a new file of dimension dim, a slab of whole
// blocks along F1 at a time, each slab checked just before it is copied,
// while it is in the processor's cache anyway. A slab with a value that
// is not finite stops the writing with refused set.
int write_whole_checked(float* data, int32_t h, int dim, int64_t s1, int64_t s2, int64_t s3, bool& refused)
{
    refused = false;
    const int64_t inner = s2 * s3;   // words per index along F1
    const CacheFile* f = cache_file_record(h);
    const int64_t block = f && f->szblk1 > 0 ? f->szblk1 : s1;
    // At least 64K words a slab: few calls, and still in the cache.
    const int64_t step = block * std::max<int64_t>(1, 65536 / std::max<int64_t>(1, block * inner));
    for (int64_t lo = 1; lo <= s1; lo += step) {
        const int64_t hi = std::min(s1, lo + step - 1);
        float* p = data + (lo - 1) * inner;
        if (read_first_not_finite(p, (hi - lo + 1) * inner) >= 0) {
            refused = true;
            return CS_OK;
        }
        const int st = access_f1_range(p, h, dim, lo, hi, s2, s3, CT_WRITE);
        if (st != CS_OK) return st;
    }
    return CS_OK;
}

// "enter file-name" with $NAME as the default; $NAME keeps the answer.
int read_data_file_name(std::string& name)
{
    return interp_read_file_name("enter file-name", name);
}

// Opens a file to join it: read-write, or read-only when writing is not
// allowed.
int open_to_join(int32_t& h, const std::string& name, bool& read_only)
{
    int st = cache_open_file(h, name, CM_READ_WRITE);
    read_only = st == CS_ACCESS;
    if (read_only) st = cache_open_file(h, name, CM_READ);
    return st;
}

int cmd_join()
{
    param_push_prompt("enter file-name");
    std::string name;
    if (param_get_string(name) != ST_OK) return interp_fail(kReadError);
    name = trim_right(name);
    g_joined.c_joined = 0;
    const bool terminal = g_input.level == LEVEL_TERMINAL;
    auto warn = [terminal](const char* text) {
        if (terminal) msg_print(text);
    };
    int32_t h = 0;
    int st = cache_find_joined(h, name, CM_READ_WRITE);
    if (st == CS_ACCESS) {
        st = cache_find_joined(h, name, CM_READ);
        if (st == CS_OK) {
            warn("WARNING, access in Read Only mode");
        } else if (st == CS_ACCESS) {
            st = cache_find_joined(h, name, CM_WRITE);
            if (st == CS_OK) warn("WARNING, access in Write_Only mode");
        }
    } else if (st == CS_NOT_OPEN) {
        bool read_only = false;
        st = open_to_join(h, name, read_only);
        if (st == CS_OK && read_only) warn("WARNING, access in Read Only mode");
    }
    if (st != CS_OK) return interp_fail(kCannotOpen);
    g_joined.c_joined = h;
    g_joined.c_name = name;
    // Joined all the same, so that PUTHEADER can mend what it says.
    std::vector<std::string> unusable;
    joined_load_params(h, &unusable);
    for (const std::string& key : unusable) msg_print("WARNING, " + joined_unusable_text(key));
    return ST_OK;
}

int need_joined()
{
    return g_joined.c_joined ? ST_OK : interp_fail(kNotJoined);
}

int cmd_disjoin()
{
    if (need_joined() != ST_OK) return ST_ERROR;
    int st = cache_close_file(g_joined.c_joined);
    g_joined.c_joined = 0;
    g_joined.c_name.clear();
    return st == CS_OK ? ST_OK : interp_fail(kWriteError);
}

// The four questions of one axis of NEWFILEC.
int ask_axis(int axis, int32_t& size, float& offset, float& specw, float& freq)
{
    const std::string f = "F" + std::to_string(axis);
    int n = size;
    param_push_prompt("nb of points in " + f + " ?");
    if (param_get_int(n) != ST_OK) return ST_ERROR;
    size = n;
    param_push_prompt("enter offset in " + f);
    if (param_get_real(offset) != ST_OK) return ST_ERROR;
    param_push_prompt("enter spectral widths in " + f);
    if (param_get_real(specw) != ST_OK) return ST_ERROR;
    param_push_prompt("enter frequency in " + f);
    if (param_get_real(freq) != ST_OK) return ST_ERROR;
    return ST_OK;
}

int cmd_newfilec()
{
    JoinedFile& j = g_joined;
    param_push_prompt("enter file-name");
    std::string name = j.c_name;
    if (param_get_string(name) != ST_OK) return interp_fail(kReadError);
    name = trim_right(name);
    j.c_name = name;

    param_push_prompt("enter dimension of file (1,2,3)?");
    std::string dim_text = g_spec.dim == 3 ? "3D" : g_spec.dim == 2 ? "2D" : "1D";
    if (param_get_string(dim_text) != ST_OK) return interp_fail(kValueError);
    dim_text = upper(trim(dim_text));
    if (dim_text != "1D" && dim_text != "2D" && dim_text != "3D") return interp_fail(kValueError);
    const int dim = dim_text[0] - '0';

    if (ask_axis(1, j.c_sizef1, j.c_offsf1, j.c_specwf1, j.c_freq1) != ST_OK) return interp_fail(kValueError);
    j.c_type = g_spec.itype_1d;
    j.c_dim = 1;
    if (dim >= 2) {
        if (ask_axis(2, j.c_sizef2, j.c_offsf2, j.c_specwf2, j.c_freq2) != ST_OK) return interp_fail(kValueError);
        j.c_type = g_spec.itype_2d;
        j.c_dim = 2;
    } else {
        j.c_sizef2 = 1;
        j.c_offsf2 = 0;
        j.c_specwf2 = SPECW_DEFAULT;
        j.c_freq2 = j.c_freq1;
    }
    if (dim == 3) {
        if (ask_axis(3, j.c_sizef3, j.c_offsf3, j.c_specwf3, j.c_freq3) != ST_OK) return interp_fail(kValueError);
        j.c_type = g_spec.itype_3d;
        j.c_dim = 3;
    } else {
        j.c_sizef3 = 1;
        j.c_offsf3 = 0;
        j.c_specwf3 = SPECW_DEFAULT;
        j.c_freq3 = j.c_freq1;
    }
    param_push_prompt("enter reference (1H) frequency");
    if (param_get_real(j.c_freq) != ST_OK) return interp_fail(kValueError);
    // Every size at least 1 (two negative sizes make a positive product),
    // and a total that a size word of the data sets can hold.
    if (j.c_sizef1 < 1 || j.c_sizef2 < 1 || j.c_sizef3 < 1 ||
        size_product(j.c_sizef1, j.c_sizef2, j.c_sizef3) > INT32_MAX)
        return interp_fail(kTooBig);
    param_push_prompt("itype ? ");
    int type = j.c_type;
    if (param_get_int(type) != ST_OK) return interp_fail(kValueError);
    j.c_type = type;
    j.c_absmax = 0;

    int32_t h = 0;
    j.c_joined = 0;
    int st = cache_create_file(h, name, CM_WRITE);
    if (st != CS_OK) return interp_fail(kCannotOpen);
    st = cache_set_geometry(h, dim, j.c_sizef1, j.c_sizef2, j.c_sizef3);
    const float specw[3] = {j.c_specwf1, j.c_specwf2, j.c_specwf3};
    const float offset[3] = {j.c_offsf1, j.c_offsf2, j.c_offsf3};
    const float freq[3] = {j.c_freq1, j.c_freq2, j.c_freq3};
    if (st == CS_OK) st = cache_put_value(h, j.c_freq, "Frequency", HT_FLOAT);
    for (int a = 0; a < dim && st == CS_OK; ++a) {
        const std::string n = std::to_string(a + 1);
        st = cache_put_value(h, specw[a], "Specw" + n, HT_FLOAT);
        if (st == CS_OK) st = cache_put_value(h, offset[a], "Offset" + n, HT_FLOAT);
        if (st == CS_OK) st = cache_put_value(h, freq[a], "Freq" + n, HT_FLOAT);
    }
    if (st == CS_OK) st = cache_put_value(h, j.c_type, "Type", HT_INT);
    // Only a new file that could be set up replaces an old one of its name.
    if (st == CS_OK) st = cache_commit_file(h);
    if (st != CS_OK) {
        cache_discard_file(h);
        return interp_fail(kCannotOpen);
    }
    j.c_joined = h;
    return ST_OK;
}

// The zoom window of dimension dim reaching beyond the new sizes is
// switched off.
void zoom_fit(int dim)
{
    const SpectralParams& s = g_spec;
    const ZoomState& z = g_zoom;
    bool beyond = false;
    if (dim == 1) beyond = z.zoom_1d[1] > s.si1_1d;
    if (dim == 2) beyond = z.zoom_2d[2] > s.si2_2d || z.zoom_2d[3] > s.si1_2d;
    if (dim == 3) beyond = z.zoom_3d[1] > s.si1_3d || z.zoom_3d[3] > s.si2_3d || z.zoom_3d[5] > s.si3_3d;
    if (beyond) g_zoom.zoom = 0;
}

void set_params_from_joined(int dim)
{
    const JoinedFile& j = g_joined;
    SpectralParams& s = g_spec;
    s.freq = j.c_freq;
    switch (dim) {
    case 1:
        s.si1_1d = j.c_sizef1;
        s.itype_1d = j.c_type;
        s.freq_1d = j.c_freq1;
        s.specw_1d = j.c_specwf1;
        s.offset_1d = j.c_offsf1;
        s.along_1d = s.coord1_1d = s.coord2_1d = 1;
        break;
    case 2:
        s.si1_2d = j.c_sizef1;
        s.si2_2d = j.c_sizef2;
        s.size_2d = (int32_t)size_product(j.c_sizef1, j.c_sizef2);
        s.itype_2d = j.c_type;
        s.freq_1_2d = j.c_freq1;
        s.freq_2_2d = j.c_freq2;
        s.specw_1_2d = j.c_specwf1;
        s.specw_2_2d = j.c_specwf2;
        s.offset_1_2d = j.c_offsf1;
        s.offset_2_2d = j.c_offsf2;
        s.plane_axis = s.plane_number = 1;
        break;
    default:
        s.si1_3d = j.c_sizef1;
        s.si2_3d = j.c_sizef2;
        s.si3_3d = j.c_sizef3;
        s.size_3d = (int32_t)size_product(j.c_sizef1, j.c_sizef2, j.c_sizef3);
        s.itype_3d = j.c_type;
        s.freq_1_3d = j.c_freq1;
        s.freq_2_3d = j.c_freq2;
        s.freq_3_3d = j.c_freq3;
        s.specw_1_3d = j.c_specwf1;
        s.specw_2_3d = j.c_specwf2;
        s.specw_3_3d = j.c_specwf3;
        s.offset_1_3d = j.c_offsf1;
        s.offset_2_3d = j.c_offsf2;
        s.offset_3_3d = j.c_offsf3;
        break;
    }
}

// A failed read closes its file and leaves the data marked not loaded.
int readc_fail(int32_t& h, const char* text)
{
    cache_close_file(h);
    g_interp.data_loaded = 0;
    return text ? interp_fail(text) : ST_ERROR;
}

int cmd_readc()
{
    std::string name;
    if (read_data_file_name(name) != ST_OK) return interp_fail(kReadError);
    int32_t h = 0;
    if (cache_open_file(h, name, CM_READ) != CS_OK) {
        g_interp.data_loaded = 0;
        return interp_fail(kCannotOpen);
    }
    const SpectralParams spec_before = g_spec;
    const JoinedFile joined_before = g_joined;
    std::vector<std::string> unusable;
    joined_load_params(h, &unusable);
    if (!unusable.empty()) {
        g_joined = joined_before;
        return readc_fail(h, joined_unusable_text(unusable.front()).c_str());
    }
    g_spec.absmax = g_joined.c_absmax;
    const JoinedFile& j = g_joined;
    const int dim = j.c_dim;
    g_spec.dim = dim;
    const int64_t size = size_product(j.c_sizef1, dim >= 2 ? j.c_sizef2 : 1, dim == 3 ? j.c_sizef3 : 1);
    if (size > mem_max()) return readc_fail(h, kTooBig);
    int32_t refused = 0;
    area_check_new_size(size, refused);
    if (refused) return readc_fail(h, nullptr);
    // Counted on the data sets as they are, before the new sizes are set.
    const int64_t kept = read_kept_words(area_of_dim(dim), size);
    set_params_from_joined(dim);
    // What lands on data to keep is checked in the file before any of it
    // is read into place: a block that cannot be read, or holds a word that
    // is not finite, leaves data and parameters as they were.
    const int64_t stride = dim == 1 ? 1 : dim == 2 ? j.c_sizef2 : (int64_t)j.c_sizef2 * j.c_sizef3;
    int st = cache_read_kept_last(area_of_dim(dim), j.c_sizef1, stride, kept,
                                  [&](float* dst, int64_t a, int64_t b, int mode) {
                                      return access_f1_range(dst, h, dim, a, b, j.c_sizef2, j.c_sizef3, mode);
                                  });
    if (st != CS_OK) {
        g_spec = spec_before;
        g_joined = joined_before;
        return readc_fail(h, kReadError);
    }
    read_note_extent(dim, size);
    if (cache_close_file(h) != CS_OK) return readc_fail(h, kReadError);
    if (g_joined.c_joined) joined_load_params(g_joined.c_joined);
    msg_print_int("dim ", g_spec.dim);
    g_interp.data_loaded = 1;
    g_windows.refresh = 1;
    zoom_fit(dim);
    return ST_OK;
}

} // namespace

// Whatever name the joined file was joined by, the new file is joined by
// the name it was written under.
void joined_file_replaced(const struct stat& old, const std::string& name)
{
    cache_forget_records(old);
    JoinedFile& j = g_joined;
    if (!j.c_joined || cache_file_record(j.c_joined)) return;
    int32_t h = 0;
    bool read_only = false;
    if (open_to_join(h, name, read_only) != CS_OK) {
        j.c_joined = 0;
        j.c_name.clear();
        return;
    }
    j.c_joined = h;
    j.c_name = name;
    joined_load_params(h);
}

namespace {

int cmd_writec()
{
    std::string name;
    if (read_data_file_name(name) != ST_OK) return interp_fail(kReadError);
    const int dim = g_spec.dim;
    const int64_t s1 = data_size(dim, 1), s2 = data_size(dim, 2), s3 = data_size(dim, 3);
    // A device takes the bytes at once: its data are checked whole first.
    if (write_goes_direct(name) && !write_data_finite(area_of_dim(dim), s1 * s2 * s3)) return ST_ERROR;
    int32_t h = 0;
    if (cache_create_file(h, name, CM_WRITE, NewFileUse::written_whole) != CS_OK) return interp_fail(kCannotOpen);
    int st = cache_set_geometry(h, dim, (int32_t)s1, (int32_t)s2, (int32_t)s3);
    if (st == CS_OK) st = cache_put_value(h, spec_itype(dim), "Type", HT_INT);
    if (st == CS_OK) st = cache_put_value(h, g_spec.freq, "Frequency", HT_FLOAT);
    if (st == CS_OK) st = cache_put_value(h, g_spec.absmax, "Absmax", HT_FLOAT);
    for (int a = 1; a <= dim && st == CS_OK; ++a) {
        const Axis ax = data_axis(dim, a);
        const std::string n = std::to_string(a);
        st = cache_put_value(h, ax.specw, "Specw" + n, HT_FLOAT);
        if (st == CS_OK) st = cache_put_value(h, ax.offset, "Offset" + n, HT_FLOAT);
        if (st == CS_OK) st = cache_put_value(h, ax.freq, "Freq" + n, HT_FLOAT);
    }
    bool refused = false;
    if (st == CS_OK) st = write_whole_checked(area_of_dim(dim), h, dim, s1, s2, s3, refused);
    if (refused) {
        cache_discard_file(h);
        write_refuse_not_finite();
        return ST_ERROR;
    }
    // The file takes its name only once all of it is written; on any
    // failure the new file goes and an old one of that name is kept.
    if (st == CS_OK) st = cache_close_file(h);
    if (st != CS_OK) {
        cache_discard_file(h);
        return interp_fail(kWriteError);
    }
    return ST_OK;
}

// The staging buffer of ADDC for pieces of n words, or nullptr after the
// message.
float* addc_staging(int dim, int64_t n)
{
    const int64_t mem_1d = kBuildProfile.mem_pro_1d, mem_2d = kBuildProfile.mem_pro_2d();
    if (n <= mem_1d) return work_vector();
    if (dim == 3) {
        if (n <= mem_2d) return area_2d();   // the 2D data set is lost
        interp_fail(kTooBig);
        return nullptr;
    }
    const int64_t whole = dim == 1 ? n : (int64_t)g_spec.si1_2d * g_spec.si2_2d + n;
    if ((dim == 1 && n > mem_max() / 2) || (dim == 2 && whole > mem_max())) {
        interp_fail(kTooBig);
        return nullptr;
    }
    int32_t refused = 0;
    area_check_scratch((int32_t)(mem_max() - n), refused, 1);
    if (refused) return nullptr;
    return area_3d() + (mem_max() - n);
}

int addc_transfer(int32_t h)
{
    const int dim = g_spec.dim;
    float* data = area_of_dim(dim);
    const SpectralParams& s = g_spec;
    if (dim == 1) {
        float* stage = addc_staging(1, s.si1_1d);
        if (!stage) return ST_ERROR;
        if (cache_access_1d(stage, h, 1, s.si1_1d, CT_READ) != CS_OK) return interp_fail(kReadError);
        vec_axpy(data, data, stage, 1.0f, s.si1_1d);
        return ST_OK;
    }
    if (dim == 2) {
        float* stage = addc_staging(2, s.si2_2d);
        if (!stage) return ST_ERROR;
        for (int32_t i = 1; i <= s.si1_2d; ++i) {
            if (cache_access_2d(stage, h, i, 1, i, s.si2_2d, CT_READ) != CS_OK) return interp_fail(kReadError);
            float* row = data + (int64_t)(i - 1) * s.si2_2d;
            vec_axpy(row, row, stage, 1.0f, s.si2_2d);
        }
        return ST_OK;
    }
    const int64_t plane = (int64_t)s.si2_3d * s.si3_3d;
    float* stage = addc_staging(3, plane);
    if (!stage) return ST_ERROR;
    for (int32_t i = 1; i <= s.si1_3d; ++i) {
        if (cache_access_3d(stage, h, i, 1, 1, i, s.si2_3d, s.si3_3d, CT_READ) != CS_OK) return interp_fail(kReadError);
        float* p = data + (int64_t)(i - 1) * plane;
        vec_axpy(p, p, stage, 1.0f, (int32_t)plane);
    }
    return ST_OK;
}

int cmd_addc()
{
    std::string name;
    if (read_data_file_name(name) != ST_OK) return interp_fail(kReadError);
    int32_t h = 0;
    if (cache_open_file(h, name, CM_READ) != CS_OK) return interp_fail(kCannotOpen);
    joined_load_params(h);
    const JoinedFile& j = g_joined;
    const int dim = g_spec.dim;
    int st = ST_OK;
    if (j.c_dim != dim || j.c_type != spec_itype(dim) || j.c_sizef1 != data_size(dim, 1) ||
        (dim >= 2 && j.c_sizef2 != data_size(dim, 2)) || (dim == 3 && j.c_sizef3 != data_size(dim, 3)))
        st = interp_fail("Size not compatible with current data-set");
    else
        st = addc_transfer(h);
    cache_close_file(h);
    g_spec.absmax = 0;
    g_windows.refresh = 1;
    return st;
}

int cmd_getheader()
{
    if (need_joined() != ST_OK) return ST_ERROR;
    param_push_prompt("Parameter name ?");
    std::string key;
    if (param_get_string(key) != ST_OK) return interp_fail(kReadError);
    key = trim_right(key);
    std::string value;
    if (!header_key_storable(key) || cache_get_header(g_joined.c_joined, value, key) != CS_OK)
        return interp_fail(kValueError);
    g_joined.c_header = value;
    msg_print(value);
    return ST_OK;
}

int cmd_putheader()
{
    if (need_joined() != ST_OK) return ST_ERROR;
    param_push_prompt("Parameter name ?");
    std::string key;
    if (param_get_string(key) != ST_OK) return interp_fail(kReadError);
    key = trim_right(key);
    if (!header_key_storable(key)) return interp_fail(kValueError);
    std::string value;
    if (cache_get_header(g_joined.c_joined, value, key) != CS_OK) value = " ";
    g_joined.c_header = value;
    param_push_prompt("enter new value ");
    if (param_get_string(value) != ST_OK) return interp_fail(kReadError);
    value = trim_right(value);
    if (value.empty()) value = " ";
    if (cache_put_header(g_joined.c_joined, value, key) != CS_OK) return interp_fail(kWriteError);
    g_joined.c_header = value;
    // What GETC and the $C_ variables use is what GETHEADER now shows.
    joined_load_params(g_joined.c_joined);
    return ST_OK;
}

int cmd_flush()
{
    if (need_joined() != ST_OK) return ST_ERROR;
    return cache_flush_file(g_joined.c_joined) == CS_OK ? ST_OK : interp_fail(kWriteError);
}

int cmd_flushcache() { return cache_flush_all() == CS_OK ? ST_OK : interp_fail(kWriteError); }

int cmd_listfilec()
{
    cache_list_files();
    return ST_OK;
}

int cmd_chdump()
{
    cache_dump();
    return ST_OK;
}

const CommandRow kRows[] = {
    {"JOIN", cmd_join},
    {"DISJOIN", cmd_disjoin},
    {"NEWFILEC", cmd_newfilec},
    {"READC", cmd_readc},
    {"READ", cmd_readc},
    {"WRITEC", cmd_writec},
    {"WRITE", cmd_writec},
    {"ADDC", cmd_addc},
    {"ADD", cmd_addc},
    {"GETHEADER", cmd_getheader},
    {"PUTHEADER", cmd_putheader},
    {"FLUSH", cmd_flush},
    {"FLUSHCACHE", cmd_flushcache},
    {"LISTFILEC", cmd_listfilec},
    {"CHDUMP", cmd_chdump},
};

} // namespace

std::span<const CommandRow> cache_commands() { return kRows; }
