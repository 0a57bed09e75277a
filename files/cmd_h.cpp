// The H format commands: WRITEH, READH, ADDH and CONCAT.
#include <algorithm>
#include <span>

#include "data/sizes.hpp"
#include "data/spectral.hpp"
#include "data/work_area.hpp"
#include "files/format_h.hpp"
#include "files/read_finish.hpp"
#include "proc/maxent.hpp"
#include "gui/gui.hpp"
#include "interp/commands.hpp"
#include "interp/data_cmd.hpp"
#include "interp/dispatch.hpp"
#include "lang/format.hpp"
#include "lang/input.hpp"
#include "lang/msg.hpp"
#include "lang/profile.hpp"
#include "lang/status.hpp"

namespace {

int64_t mem_max() { return kBuildProfile.mem_max; }


void data_changed()
{
    g_spec.absmax = 0;
    g_windows.refresh = 1;
}

// A failed write is reported by the writer and fails the command, so a
// macro stops rather than go on as if the data were saved.
int cmd_writeh()
{
    std::string name;
    if (interp_read_file_name("Enter file-name", name) != ST_OK) return interp_fail("Error in reading.");
    const float* data = area_current();
    int st = ST_OK;
    switch (g_spec.dim) {
    case 1:
        st = file_write_h_1d(data, g_spec.si1_1d, name);
        break;
    case 2:
        st = file_write_h_2d(data, g_spec.si1_2d, g_spec.si2_2d, name);
        break;
    case 3:
        st = file_write_h_3d(data, g_spec.si1_3d, g_spec.si2_3d, g_spec.si3_3d, name);
        break;
    }
    return st == ST_OK ? ST_OK : ST_ERROR;
}

// The 1D read resets the WINDOW weights after a good read only; 2D and 3D
// reset them whatever happens, and 3D fails without "Error in reading.".
constexpr ReadFinish kReadH1d{WindowReset::on_success, true, false, true};
constexpr ReadFinish kReadH2d{WindowReset::always, true, false, true};
constexpr ReadFinish kReadH3d{WindowReset::always, true, false, false};

// The readers may fill $MEM_MAX words from the start of the area of $DIM,
// running on into the areas behind it without the overflow question.
int cmd_readh()
{
    std::string name;
    if (interp_read_file_name("Enter file-name", name) != ST_OK) return interp_fail("Error in reading.");
    int dim = g_spec.dim;
    float* data = area_of_dim(dim);
    int64_t room = std::min(mem_max(), area_capacity(dim));
    int64_t written = 0;
    int st = ST_OK;
    switch (dim) {
    case 1: {
        int32_t size = 0;
        st = file_read_h_1d(data, size, name, g_maxent.noise, room, written);
        read_note_extent(1, written);
        if (st == ST_OK) g_spec.si1_1d = size;
        return read_finish(kReadH1d, st);
    }
    case 2: {
        int32_t rows = 0, n = 0;
        st = file_read_h_2d(data, rows, n, name, g_maxent.noise, room, written);
        read_note_extent(2, written);
        if (st == ST_OK) {
            g_spec.si1_2d = rows;
            g_spec.si2_2d = n;
            g_spec.size_2d = (int32_t)size_product(rows, n);
        }
        return read_finish(kReadH2d, st);
    }
    case 3: {
        int32_t s1 = 0, s2 = 0, s3 = 0;
        st = file_read_h_3d(data, s1, s2, s3, name, g_maxent.noise, room, written);
        read_note_extent(3, written);
        if (st == ST_OK) {
            g_spec.si1_3d = s1;
            g_spec.si2_3d = s2;
            g_spec.si3_3d = s3;
            g_spec.size_3d = (int32_t)size_product(s1, s2, s3);
        }
        return read_finish(kReadH3d, st);
    }
    }
    return ST_OK;
}

// The file's rows are added through a one-row scratch that lies
// $MEM_MAX/8 words into the DATA area.
int cmd_addh()
{
    int dim = g_spec.dim;
    int64_t scratch_offset = mem_max() * 5 / 8;
    int64_t scratch_room = mem_max() * 3 / 8;
    int32_t rows = 1, n = g_spec.si1_1d;
    if (dim == 2) {
        rows = g_spec.si1_2d;
        n = g_spec.si2_2d;
    } else if (dim == 3) {
        rows = g_spec.si1_3d * g_spec.si2_3d;
        n = g_spec.si3_3d;
    }
    if (g_work.current_size > mem_max() / 2 || n > scratch_room)
        return interp_fail("Size too big for operation");
    int32_t refused = 0;
    area_check_scratch((int32_t)scratch_offset, refused, 1);
    if (refused) return ST_ERROR;

    std::string name;
    if (interp_read_file_name("Enter file name:", name) != ST_OK) return interp_fail("Error in reading.");

    float* scratch = area_3d() + scratch_offset;
    float* data = area_of_dim(dim);
    int st = dim == 1 ? file_add_h_1d(scratch, data, n, name, scratch_room)
                      : file_add_h_rows(scratch, data, rows, n, name);
    data_changed();
    if (st != ST_OK) return interp_fail("Error in reading.");
    return ST_OK;
}

// The file's rows go just behind the current data, up to the end of the
// work array.
int cmd_concat()
{
    int dim = g_spec.dim;
    if (dim != 2 && dim != 3) return dc_fail_dim(dim);
    std::string name;
    if (interp_read_file_name("File to concatenate:", name) != ST_OK) return interp_fail("Error in reading.");

    int64_t current = std::clamp<int64_t>(g_work.current_size, 0, area_capacity(dim));
    float* data = area_of_dim(dim) + current;
    int64_t room = (dim == 3 ? mem_max() : kBuildProfile.mem_pro_2d() + mem_max()) - current;
    room = std::clamp<int64_t>(room, 0, area_capacity(dim) - current);
    int32_t rows = 0, n = 0;
    int64_t written = 0;
    int st = file_read_h_2d(data, rows, n, name, g_maxent.noise, room, written);
    read_note_extent(dim, current + written);
    if (st != ST_OK) return interp_fail("Error in reading.");
    if (dim == 3) {
        if (n != g_spec.si3_3d || g_spec.si2_3d <= 0 || rows % g_spec.si2_3d != 0)
            return interp_fail("Size not compatible with current data-set");
        g_spec.si1_3d += rows / g_spec.si2_3d;
        msg_print(ListRecord()
                      .text("size is si1 x si2 x si3 :")
                      .i(g_spec.si1_3d)
                      .i(g_spec.si2_3d)
                      .i(g_spec.si3_3d)
                      .str());
    } else {
        if (n != g_spec.si2_2d) return interp_fail("Size not compatible with current data-set");
        g_spec.si1_2d += rows;
        msg_print(ListRecord().text("size is si1 x si2 :").i(g_spec.si1_2d).i(g_spec.si2_2d).str());
    }
    data_changed();
    return ST_OK;
}

const CommandRow kRows[] = {
    {"WRITEH", cmd_writeh},
    {"READH", cmd_readh},
    {"ADDH", cmd_addh},
    {"CONCAT", cmd_concat},
};

} // namespace

std::span<const CommandRow> h_file_commands() { return kRows; }
