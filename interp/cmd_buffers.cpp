// GET and PUT: moving data between the current data set and the side
// buffers. The DATA area (the upper half of the 3D area) keeps one data
// set with its parameters; the other buffers are not served yet.
#include <initializer_list>
#include <span>
#include <string>

#include "data/spectral.hpp"
#include "data/vec.hpp"
#include "data/work_area.hpp"
#include "interp/commands.hpp"
#include "interp/data_cmd.hpp"
#include "interp/dispatch.hpp"
#include "lang/format.hpp"
#include "lang/input.hpp"
#include "lang/params.hpp"
#include "lang/status.hpp"

namespace {

// Reads the buffer name after a prompt, upper-cased; false on failure.
bool read_buffer_name(const char* prompt, std::string& name)
{
    param_push_prompt(prompt);
    name = "data";
    if (param_get_string(name) != ST_OK) return false;
    name = upper(trim(name));
    return true;
}

bool is_one_of(const std::string& name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (name == n) return true;
    return false;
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

int cmd_get()
{
    std::string name;
    if (!read_buffer_name("Get what?", name)) return interp_fail("Error in reading.");
    if (name == "DATA") return get_data();
    if (is_one_of(name, {"FILTER", "WINDOW", "STEP", "LAMB", "CONV", "ENT", "CHI", "SUM", "LINEFIT",
                         "AMOEBA", "RESIDUE"}))
        return interp_fail("Command not available.");
    return interp_fail("Don't know what to do");
}

int put_data()
{
    const int32_t n = g_work.current_size;
    if (n > dc_mem_max() / 2) return interp_fail("Size too big for operation");
    int32_t refused = 0;
    area_check_scratch(dc_mem_max() / 2, refused, 0);
    if (refused) return ST_ERROR;
    vec_copy(area_data(), area_current(), n);
    axis_save_to_data_area(g_spec.dim);
    return ST_OK;
}

int cmd_put()
{
    std::string name;
    if (!read_buffer_name("Put what ?", name)) return interp_fail("Error in reading.");
    if (name == "DATA") return put_data();
    switch (g_spec.dim) {
    case 1:
        if (is_one_of(name, {"WINDOW", "FILTER"})) return interp_fail("Command not available.");
        return interp_fail("Don't know what to do");
    case 2:
        if (is_one_of(name, {"ROW", "COL", "AMOEBA"})) return interp_fail("Command not available.");
        return interp_fail("Don't know what to do");
    default:
        // In 3D only PLANE does something; any other name is no error.
        if (name == "PLANE") return interp_fail("Command not available.");
        return ST_OK;
    }
}

const CommandRow kRows[] = {
    {"GET", cmd_get},
    {"PUT", cmd_put},
};

} // namespace

std::span<const CommandRow> buffer_commands() { return kRows; }
