// GET, PUT, SHOW and APPLY: moving data between the current data set and
// the side buffers: the DATA area (the upper half of the 3D area) with its
// parameters, the WINDOW and FILTER buffers, the MaxEnt history, the
// integration mask and the MaxEnt residue.
#include <algorithm>
#include <span>
#include <string>

#include "data/apodize.hpp"
#include "data/cube.hpp"
#include "data/fft.hpp"
#include "data/mat.hpp"
#include "data/spectral.hpp"
#include "data/vec.hpp"
#include "data/work_area.hpp"
#include "interp/commands.hpp"
#include "interp/data_cmd.hpp"
#include "interp/dispatch.hpp"
#include "gui/contour.hpp"
#include "gui/display_params.hpp"
#include "gui/gui.hpp"
#include "gui/plot.hpp"
#include "gui/zoom.hpp"
#include "lang/format.hpp"
#include "lang/input.hpp"
#include "lang/params.hpp"
#include "lang/msg.hpp"
#include "lang/status.hpp"
#include "proc/apod.hpp"
#include "proc/fit.hpp"
#include "proc/fit_window.hpp"
#include "proc/maxent.hpp"
#include "proc/maxent_cmd.hpp"
#include "proc/peaks.hpp"
#include "proc/processing.hpp"

namespace {

// Reads the buffer name after a prompt, upper-cased; false on failure.
bool read_buffer_name(const char* prompt, std::string& name, const char* def = "data")
{
    if (prompt) param_push_prompt(prompt);
    name = def;
    if (param_get_string(name) != ST_OK) return false;
    name = upper(trim(name));
    return true;
}

// The data set takes n words: the recorded total of the current dimension.
void finish_with_size(int32_t n)
{
    SpectralParams& s = g_spec;
    switch (s.dim) {
    case 1: s.si1_1d = n; break;
    case 2: s.size_2d = n; break;
    default: s.size_3d = n; break;
    }
    dc_data_changed();
}

int get_data()
{
    const DataAreaParams& d = g_data_area;
    if (d.lost) return interp_fail("please load data first");
    if (d.dim != g_spec.dim) return interp_fail("Size not compatible with current data-set");
    axis_restore_from_data_area(g_spec.dim);
    vec_copy(area_current(), area_data(), d.size);
    finish_with_size(d.size);
    return ST_OK;
}

constexpr const char* kTooBig = "Size too big for operation";
constexpr const char* kNotAvailable = "Command not available.";
constexpr const char* kUnknown = "Don't know what to do";
constexpr const char* kNotCompatible = "Size not compatible with current data-set";
constexpr const char* kPow2 = "data size must be a power of two";
constexpr const char* kOnly2d = "command available on 2D data only";

// The separable window of the current dimension: one weight per point of
// each axis.
int64_t window_length()
{
    const SpectralParams& s = g_spec;
    switch (s.dim) {
    case 1: return s.si1_1d;
    case 2: return int64_t(s.si1_2d) + s.si2_2d;
    default: return int64_t(s.si1_3d) + s.si2_3d + s.si3_3d;
    }
}

// GET of a buffer into the 1D area: the data set becomes real 1D data.
void switch_to_1d()
{
    SpectralParams& s = g_spec;
    if (s.dim == 2) s.max_2d = s.absmax;
    else if (s.dim == 3) s.max_3d = s.absmax;
    s.dim = 1;
    s.itype_1d = 0;
}

int get_to_1d(const float* from, int64_t n)
{
    if (n > dc_mem_1d()) return interp_fail(kTooBig);
    if (n < 0) n = 0;
    vec_copy(area_1d(), from, int32_t(n));
    switch_to_1d();
    finish_with_size(int32_t(n));
    return ST_OK;
}

const float* history_of(const std::string& name)
{
    MaxEntHistory& h = g_maxent_history;
    if (name == "ENT") return h.ent;
    if (name == "CHI") return h.chi;
    if (name == "LAMB") return h.lamb;
    if (name == "CONV") return h.conv;
    if (name == "STEP") return h.step;
    if (name == "SUM") return h.sum;
    return nullptr;
}

// The integration mask: one label per 2D point in the last quarter of the
// 3D area.
float* mask_area() { return area_3d() + int64_t(dc_mem_max()) / 4 * 3; }
float* residue_scratch() { return area_3d() + int64_t(dc_mem_max()) / 8 * 7; }

int get_amoeba()
{
    SpectralParams& s = g_spec;
    if (s.dim != 2) return interp_fail(kOnly2d);
    if (s.size_2d > dc_mem_max() / 4) return interp_fail(kTooBig);
    vec_copy(area_2d(), mask_area(), s.size_2d);
    s.itype_2d = 0;
    finish_with_size(s.size_2d);
    return ST_OK;
}

// The checks GET and SHOW RESIDUE share; sh is the image and data shape.
int residue_ready(MaxEntShape& sh)
{
    const SpectralParams& s = g_spec;
    const DataAreaParams& d = g_data_area;
    if (d.lost) return interp_fail("please load data first");
    if (g_maxent.iter_count <= 0) return interp_fail(kNotAvailable);
    if (d.dim != s.dim) return interp_fail(kNotCompatible);
    if (s.dim == 3) return dc_fail_dim(3);
    if (g_work.current_size > dc_mem_2d()) return interp_fail(kTooBig);
    // The residue is d.size words written from 7/8 of the 3D area.
    if (d.size > dc_mem_max() / 8) return interp_fail(kTooBig);
    const int nch = g_maxent.nchannel;
    auto per_channel_pow2 = [nch](int32_t n) { return nch >= 1 && n % nch == 0 && dc_is_pow2(n / nch); };
    if (s.dim == 1) {
        if (s.itype_1d != 0 || d.itype != 1) return interp_fail(kNotAvailable);
        if (!per_channel_pow2(s.si1_1d)) return interp_fail(kPow2);
    } else {
        if (s.itype_2d != 0 || d.itype != 3) return interp_fail(kNotAvailable);
        if (!per_channel_pow2(s.si1_2d) || !dc_is_pow2(s.si2_2d)) return interp_fail(kPow2);
    }
    sh = maxent_shape_of_current(true);
    if (!maxent_shape_fits(sh)) return interp_fail(kTooBig);
    int32_t refused = 0;
    area_check_scratch(dc_mem_max() / 8 * 7, refused, 1);
    if (refused) return ST_ERROR;
    return ST_OK;
}

int get_residue()
{
    MaxEntShape sh;
    if (residue_ready(sh) != ST_OK) return ST_ERROR;
    maxent_residue(area_current(), residue_scratch(), area_current(), sh);
    maxent_residue_finish(sh);
    finish_with_size(sh.d);
    return ST_OK;
}

// The model of the current peak table over the fit range w, written into
// out: 1D out[k - from1]; 2D row-major with row length `stride`, from row
// from1 and column from2. False when the table is empty or cannot be
// packed (message given).
bool linefit_model(const FitWindow& w, float* out, int32_t from1, int32_t from2, int64_t stride)
{
    const SpectralParams& s = g_spec;
    auto refuse = [](const char* text) {
        interp_fail(text);
        return false;
    };
    if (s.dim == 1) {
        int32_t count = g_pk1d.npk1d;
        if (count <= 0) return refuse("Peak table empty !");
        if (fit_table_to_params_1d(count) != ST_OK) return refuse(kNotAvailable);
        for (int32_t i = w.lo1; i <= w.hi1; ++i) out[i - from1] = fit_model_1d(g_fit.ma, g_fit.a.data(), i);
        return true;
    }
    int32_t count = g_pk2d.npk2d;
    if (count <= 0) return refuse("Peak table empty !");
    const int32_t n_row = std::max(s.si1_2d, s.si2_2d) + 1;
    if (fit_table_to_params_2d(count, n_row) != ST_OK) return refuse(kNotAvailable);
    for (int32_t j = w.lo1; j <= w.hi1; ++j) {
        float* row = out + (j - from1) * stride;
        // The abscissa N*row + column is kept exact: it passes 2^24 on large sets.
        for (int32_t i = w.lo2; i <= w.hi2; ++i)
            row[i - from2] = fit_model_2d(g_fit.ma, g_fit.a.data(), (double)n_row * j + i);
    }
    return true;
}

// The range of the data set replaced by the model of the peak table; the
// sizes stay, the data becomes real.
int get_linefit()
{
    SpectralParams& s = g_spec;
    if (s.dim == 3) return dc_fail_dim(3);
    const FitWindow w = fit_window();
    if (!linefit_model(w, area_current(), 1, 1, s.si2_2d)) return ST_ERROR;
    if (s.dim == 1) s.itype_1d = 0;
    else s.itype_2d = 0;
    dc_data_changed();
    return ST_OK;
}

int cmd_get()
{
    const int64_t wl = window_length();
    std::string name;
    if (!read_buffer_name("Get what?", name)) return interp_fail("Error in reading.");
    if (name == "DATA") return get_data();
    if (name == "WINDOW") return get_to_1d(window_buffer(), wl);
    if (name == "FILTER") {
        if (g_maxent.nchannel < 1) return interp_fail("Problem with NCHANNEL setting.");
        return get_to_1d(filter_buffer(), wl * g_maxent.nchannel);
    }
    if (const float* h = history_of(name)) return get_to_1d(h, maxent_history_length());
    if (name == "AMOEBA") return get_amoeba();
    if (name == "RESIDUE") return get_residue();
    if (name == "LINEFIT") return get_linefit();
    return interp_fail(kUnknown);
}

int put_data()
{
    const int32_t n = g_work.current_size;
    if (n > dc_mem_max() / 2) return interp_fail(kTooBig);
    int32_t refused = 0;
    area_check_scratch(dc_mem_max() / 2, refused, 0);
    if (refused) return ST_ERROR;
    vec_copy(area_data(), area_current(), n);
    axis_save_to_data_area(g_spec.dim);
    return ST_OK;
}

int put_1d(const std::string& name)
{
    SpectralParams& s = g_spec;
    const int32_t n = s.si1_1d;
    const int64_t room = dc_mem_1d();
    if (name == "WINDOW") {
        if (n > room) return interp_fail(kTooBig);
        vec_copy(window_buffer(), area_1d(), n);
    } else if (name == "FILTER") {
        const int nch = g_maxent.nchannel;
        int channel = 0;
        if (nch > 1) {
            channel = 1;
            param_push_prompt("Which channel?");
            if (param_get_int(channel) != ST_OK) return interp_fail("Error in reading.");
            if (channel < 0 || channel > nch) return interp_fail("Problem with NCHANNEL setting.");
        }
        if (channel >= 1) {
            if (int64_t(nch) * n > room) return interp_fail(kTooBig);
            vec_copy(filter_buffer() + int64_t(channel - 1) * n, area_1d(), n);
        } else {
            if (n > room) return interp_fail(kTooBig);
            vec_copy(filter_buffer(), area_1d(), n);
        }
    } else {
        return interp_fail(kUnknown);
    }
    s.absmax = 0;
    return ST_OK;
}

int read_index(int& index)
{
    param_push_prompt("Which Index?");
    return param_get_int(index) == ST_OK ? ST_OK : interp_fail("Error in reading.");
}

// After a part of the data set was replaced by the set of the dimension
// below: the maximum stays known only when both were known.
void merge_absmax(float part_max)
{
    SpectralParams& s = g_spec;
    s.absmax = part_max != 0 ? std::max(s.absmax, part_max) : 0.0f;
    dc_refresh();
}

int put_2d(const std::string& name)
{
    SpectralParams& s = g_spec;
    if (name == "ROW") {
        int row = g_proc.row;
        if (read_index(row) != ST_OK) return ST_ERROR;
        if (row < 1 || row > s.si1_2d) return interp_fail("Outside data-set limits");
        vec_copy(area_2d() + int64_t(row - 1) * s.si2_2d, area_1d(), s.si2_2d);
    } else if (name == "COL") {
        int col = g_proc.col;
        if (read_index(col) != ST_OK) return ST_ERROR;
        if (col < 1 || col > s.si2_2d) return interp_fail("Outside data-set limits");
        vec_put_strided(area_1d(), area_2d(), col, s.si1_2d, s.si2_2d);
    } else if (name == "AMOEBA") {
        if (s.size_2d > dc_mem_max() / 4) return interp_fail(kTooBig);
        int32_t refused = 0;
        area_check_scratch(dc_mem_max() / 4 * 3, refused, 1);
        if (refused) return ST_ERROR;
        vec_copy(mask_area(), area_2d(), s.size_2d);
    } else {
        return interp_fail(kUnknown);
    }
    merge_absmax(s.max_1d);
    return ST_OK;
}

int put_plane()
{
    SpectralParams& s = g_spec;
    int code = dc_axis_to_code(s.plane_axis);
    if (dc_read_axis("plane orthogonal to which axis?", code) != ST_OK) return interp_fail("Error in reading.");
    int axis = 0;
    if (code == 1 || code == 2) axis = code;
    else if (code == 4) axis = 3;
    else return interp_fail("error with value");
    s.plane_axis = axis;
    int index = s.plane_index;
    param_push_prompt("n: put the nth plane");
    if (param_get_int(index) != ST_OK) return interp_fail("Error in reading.");
    s.plane_index = index;

    const int32_t size[4] = {0, s.si1_3d, s.si2_3d, s.si3_3d};
    const int a1 = axis == 1 ? 2 : 1;
    const int a2 = axis == 3 ? 2 : 3;
    if (s.si1_2d != size[a1] || s.si2_2d != size[a2]) return interp_fail(kNotCompatible);
    if (index < 1 || index > size[axis]) return interp_fail("Outside data-set limits");
    switch (axis) {
    case 1: cube_put_plane_f1(area_2d(), area_3d(), s.si1_3d, s.si2_3d, s.si3_3d, index); break;
    case 2: cube_put_plane_f2(area_2d(), area_3d(), s.si1_3d, s.si2_3d, s.si3_3d, index); break;
    default: cube_put_plane_f3(area_2d(), area_3d(), s.si1_3d, s.si2_3d, s.si3_3d, index); break;
    }
    merge_absmax(s.max_2d);
    return ST_OK;
}

int cmd_put()
{
    std::string name;
    if (!read_buffer_name("Put what ?", name)) return interp_fail("Error in reading.");
    if (name == "DATA") return put_data();
    switch (g_spec.dim) {
    case 1: return put_1d(name);
    case 2: return put_2d(name);
    default:
        // In 3D only PLANE does something; any other name is no error.
        if (name == "PLANE") return put_plane();
        return ST_OK;
    }
}

// ---- SHOW --------------------------------------------------------------------

// A buffer drawn as a real curve in the 1D window, scaled to its own maximum.
int show_curve(const float* x, int64_t n)
{
    if (!g_display.disp1d) return interp_fail("Display must be on");
    if (n > dc_mem_1d()) return interp_fail(kTooBig);
    float top = 0;
    const int slot = g_windows.window_ids[1];
    draw_set_pen_colour(slot, g_display.scolor);
    disp_show_1d(slot, int(n), x, top, 1.0f, 0, g_plot.vheight, g_display.clear);
    draw_set_pen_colour(slot, g_display.color);
    return ST_OK;
}

int show_image(const float* m, int32_t si1, int32_t si2, float& top, float scale, int itype)
{
    if (!g_display.disp2d) return interp_fail("Display must be on");
    if (int64_t(si1) * si2 > 262144) msg_print("Computing display...");
    const ZoomState& z = g_zoom;
    disp_show_2d_image(g_windows.window_ids[2], si2, si1, m, top, scale, itype, g_display.sign, z.zoom, z.zoom_2d[1], z.zoom_2d[0],
                       z.zoom_2d[3], z.zoom_2d[2]);
    return ST_OK;
}

int show_current()
{
    SpectralParams& s = g_spec;
    if (s.dim == 1) {
        if (!g_display.disp1d) return interp_fail("Display must be on");
        const ZoomState& z = g_zoom;
        const bool zoomed = z.zoom == 1 && z.zoom_1d[0] >= 1 && z.zoom_1d[1] <= s.si1_1d && z.zoom_1d[0] <= z.zoom_1d[1];
        const float* from = zoomed ? area_1d() + (z.zoom_1d[0] - 1) : area_1d();
        const int n = zoomed ? z.zoom_1d[1] - z.zoom_1d[0] + 1 : s.si1_1d;
        disp_show_1d(g_windows.window_ids[1], n, from, s.absmax, g_display.scale, s.itype_1d, g_plot.vheight,
                     zoomed ? g_display.clear : 1);
        return ST_OK;
    }
    return show_image(area_2d(), s.si1_2d, s.si2_2d, s.absmax, g_display.scale, s.itype_2d);
}

int show_ft()
{
    SpectralParams& s = g_spec;
    if (s.dim == 3) return dc_fail_dim(3);
    if (g_work.current_size > dc_mem_2d()) return interp_fail(kTooBig);
    if (s.dim == 1) {
        if (s.itype_1d != 1) return interp_fail("Data-set should be Complex");
        if (!dc_is_pow2(s.si1_1d)) return interp_fail(kPow2);
    } else {
        if (s.itype_2d != 3) return interp_fail("Data-set should be Complex");
        if (!dc_is_pow2(s.si1_2d) || !dc_is_pow2(s.si2_2d)) return interp_fail(kPow2);
    }
    int32_t refused = 0;
    area_check_scratch(dc_mem_max() / 8 * 7, refused, 1);
    if (refused) return ST_ERROR;
    float* w = residue_scratch();
    vec_copy(w, area_current(), g_work.current_size);
    float top = 0;
    if (s.dim == 1) {
        if (!g_display.disp1d) return interp_fail("Display must be on");
        fft_real(w, s.si1_1d, 1, -1);
        disp_show_1d(g_windows.window_ids[1], s.si1_1d, w, top, 1.0f, 1, g_plot.vheight, g_display.clear);
        return ST_OK;
    }
    if (int64_t(s.si1_2d) * s.si2_2d > 262144) msg_print("Computing display...");
    fft_real_rows_cols(w, s.si1_2d, s.si2_2d, 1, -1, 3);
    return show_image(w, s.si1_2d, s.si2_2d, top, 1.0f, 3);
}

int show_residue()
{
    MaxEntShape sh;
    if (residue_ready(sh) != ST_OK) return ST_ERROR;
    float* w = residue_scratch();
    maxent_residue(w, w, area_current(), sh);
    float top = 0;
    if (sh.dim == 1) return show_curve(w, sh.d);
    return show_image(w, sh.d1, sh.d2, top, 1.0f, 3);
}

// The model over the fit range (the zoom window or the whole set) as its own
// matrix in the scratch: drawn whole, it covers the window just as the
// data's range does. Its levels are the data's.
int show_linefit_2d()
{
    const SpectralParams& s = g_spec;
    if (!g_display.cdisp2d) return interp_fail("Display must be on");
    if (g_pk2d.npk2d <= 0) return interp_fail("Peak table empty !");
    const FitWindow w = fit_window();
    const int64_t rows = int64_t(w.hi1) - w.lo1 + 1, cols = int64_t(w.hi2) - w.lo2 + 1;
    if (rows < 1 || cols < 1 || rows * cols > dc_mem_2d()) return interp_fail(kTooBig);
    int32_t refused = 0;
    area_check_scratch(dc_mem_max() / 8 * 7, refused, 1);
    if (refused) return ST_ERROR;
    float* model = residue_scratch();
    if (!linefit_model(w, model, w.lo1, w.lo2, cols)) return ST_ERROR;
    const int slot = g_windows.window_ids[3];
    float top = s.absmax;
    draw_set_pen_colour(slot, g_display.scolor);
    contour_draw_2d(0, slot, int(rows), int(cols), model, top, g_display.scale, 0, g_plot.cx, g_plot.cy,
                    g_display.level, g_display.sign, g_display.loga, 0, 0, 1, 1, int(rows), int(cols), 0);
    draw_set_pen_colour(slot, g_display.color);
    return ST_OK;
}

// The integration mask as an image, its levels up to one per 32 peaks.
int show_amoeba()
{
    const SpectralParams& s = g_spec;
    if (s.dim != 2) return interp_fail(kOnly2d);
    if (!g_display.disp2d) return interp_fail("Display must be on");
    if (int64_t(s.si1_2d) * s.si2_2d > dc_mem_max() / 4) return interp_fail(kTooBig);
    int32_t refused = 0;
    area_check_scratch(dc_mem_max() / 4 * 3, refused, 1);
    if (refused) return ST_ERROR;
    float top = std::max(1.0f, float(g_pk2d.npk2d) / 32.0f);
    return show_image(mask_area(), s.si1_2d, s.si2_2d, top, 1.0f, 0);
}

// The model of the peak table drawn over the data in the SCOLOR pen: a
// curve in the 1D window, contours in the contour window in 2D.
int show_linefit()
{
    SpectralParams& s = g_spec;
    if (s.dim == 3) return dc_fail_dim(3);
    if (s.dim == 2) return show_linefit_2d();
    if (!g_display.disp1d) return interp_fail("Display must be on");
    // The points the 1D display draws, so that the model lies on the data.
    const Words1D words = zoom_1d_words();
    if (words.n > dc_mem_1d()) return interp_fail(kTooBig);
    FitWindow w;
    w.lo1 = words.n > 0 ? int32_t(words.data - area_1d()) + 1 : 1;
    w.hi1 = w.lo1 + words.n - 1;
    float* model = work_vector();
    if (!linefit_model(w, model, w.lo1, 1, 0)) return ST_ERROR;
    disp_show_1d_over(words.n, model, g_display.scolor);
    return ST_OK;
}

int cmd_show()
{
    if (!g_gui.config_graph) return interp_fail(kNotAvailable);
    std::string name;
    if (!read_buffer_name(nullptr, name, "FILTER")) return interp_fail("Error in reading.");
    const int64_t wl = window_length();
    if (name == "WINDOW") return show_curve(window_buffer(), wl);
    if (name == "FILTER") return show_curve(filter_buffer(), wl * std::max(g_maxent.nchannel, 1));
    if (const float* h = history_of(name)) return show_curve(h, maxent_history_length());
    if (name == "CURRENT") return show_current();
    if (name == "FT") return show_ft();
    if (name == "RESIDUE") return show_residue();
    if (name == "AMOEBA") return show_amoeba();
    if (name == "LINEFIT") return show_linefit();
    return interp_fail(kUnknown);
}

// ---- APPLY -------------------------------------------------------------------

int cmd_apply()
{
    SpectralParams& s = g_spec;
    std::string name;
    if (!read_buffer_name("apply : FILTER, WINDOW", name, "WINDOW")) return interp_fail("Error in reading.");
    const bool filter = name == "FILTER";
    if (!filter && name != "WINDOW") return interp_fail(kUnknown);
    if (window_length() > dc_mem_1d()) return interp_fail(kTooBig);
    const float* w = window_buffer();
    if (filter) {
        // The response is defined along the axes of 1D and 2D data only.
        if (s.dim == 3) return dc_fail_dim(3);
        if (s.dim == 1)
            maxent_prepare_filter_for(1, s.si1_1d, 0, s.si1_1d, g_maxent.nchannel);
        else
            maxent_prepare_filter_for(2, s.si1_2d, s.si2_2d, 0, g_maxent.nchannel);
        w = filter_buffer();
    }
    switch (s.dim) {
    case 1: vec_mul(area_1d(), area_1d(), w, s.si1_1d); break;
    case 2: mat_apply_separable_window(w, area_2d(), s.si1_2d, s.si2_2d); break;
    default: apod_apply_window_3d(w, area_3d(), s.si1_3d, s.si2_3d, s.si3_3d); break;
    }
    dc_data_changed();
    return ST_OK;
}

const CommandRow kRows[] = {
    {"GET", cmd_get},
    {"PUT", cmd_put},
    {"SHOW", cmd_show},
    {"APPLY", cmd_apply},
};

} // namespace

std::span<const CommandRow> buffer_commands() { return kRows; }
