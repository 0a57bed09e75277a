/*
 * Copies the header values of an open cache file into the shared g_joined, from which the axis
 * getters and the $C_ variables answer without going back to the cache. Loading leaves the handle,
 * name and header text alone, so these have to be set separately. The usability check is
 * different: it asks the cache again through the stored handle, so it does not depend on the list
 * handed out at load time.
 */
#include "files/joined.hpp"

#include "files/block_cache.hpp"
#include "interp/dispatch.hpp"
#include "lang/readonly.hpp"
#include "lang/status.hpp"

JoinedFile g_joined;

int joined_load_params(int32_t handle, std::vector<std::string>* unusable)
{
    CacheParams p;
    int st = cache_get_params(handle, p);
    // Returning before the first assignment means a failed lookup leaves both g_joined and the
    // caller's list as they were.
    if (st != CS_OK) return st;
    if (unusable) *unusable = p.unusable;
    JoinedFile& j = g_joined;
    j.c_dim = p.dimension;
    j.c_type = p.type;
    j.c_sizef1 = p.size1;
    j.c_sizef2 = p.size2;
    j.c_sizef3 = p.size3;
    j.c_offsf1 = p.offset1;
    j.c_offsf2 = p.offset2;
    j.c_offsf3 = p.offset3;
    j.c_specwf1 = p.specw1;
    j.c_specwf2 = p.specw2;
    j.c_specwf3 = p.specw3;
    j.c_freq = p.frequency;
    j.c_freq1 = p.freq1;
    j.c_freq2 = p.freq2;
    j.c_freq3 = p.freq3;
    j.c_absmax = p.absmax;
    return CS_OK;
}

std::string joined_unusable_text(const std::string& key) { return "header value " + key + " cannot be used"; }

int joined_values_usable()
{
    CacheParams p;
    // A failed lookup also gives ST_OK, so this result does not prove that a file is joined.
    if (cache_get_params(g_joined.c_joined, p) != CS_OK || p.unusable.empty()) return ST_OK;
    return interp_fail(joined_unusable_text(p.unusable.front()));
}

int32_t joined_size(int axis)
{
    // The axis is not range-checked: whatever is not 1 or 2 reads the third value, so 0 or 4 gives
    // c_sizef3. The three getters below choose in the same way.
    return axis == 1 ? g_joined.c_sizef1 : axis == 2 ? g_joined.c_sizef2 : g_joined.c_sizef3;
}

float joined_specw(int axis)
{
    return axis == 1 ? g_joined.c_specwf1 : axis == 2 ? g_joined.c_specwf2 : g_joined.c_specwf3;
}

float joined_offset(int axis)
{
    return axis == 1 ? g_joined.c_offsf1 : axis == 2 ? g_joined.c_offsf2 : g_joined.c_offsf3;
}

float joined_freq(int axis)
{
    return axis == 1 ? g_joined.c_freq1 : axis == 2 ? g_joined.c_freq2 : g_joined.c_freq3;
}

namespace {

// The field is read when the lambda runs, so the table needs no update after a load.
#define RO_INT(NAME, FIELD) {NAME, false, [](int, std::string& v) { return ro_set_int(g_joined.FIELD, v); }}
#define RO_REAL(NAME, FIELD) {NAME, false, [](int, std::string& v) { return ro_set_real(g_joined.FIELD, v); }}

const ReadOnlyVar kVars[] = {
    {"$C_JOINED", false, [](int, std::string& v) { return ro_set_text(g_joined.c_joined ? "1" : "0", v); }},
    {"$C_HEADER", false, [](int, std::string& v) { return ro_set_text(g_joined.c_header, v); }},
    {"$C_NAME", false, [](int, std::string& v) { return ro_set_text(g_joined.c_name, v); }},
    RO_INT("$C_DIM", c_dim),
    RO_INT("$C_TYPE", c_type),
    RO_INT("$C_SIZEF1", c_sizef1),
    RO_INT("$C_SIZEF2", c_sizef2),
    RO_INT("$C_SIZEF3", c_sizef3),
    RO_REAL("$C_OFFSF1", c_offsf1),
    RO_REAL("$C_OFFSF2", c_offsf2),
    RO_REAL("$C_OFFSF3", c_offsf3),
    RO_REAL("$C_SPECWF1", c_specwf1),
    RO_REAL("$C_SPECWF2", c_specwf2),
    RO_REAL("$C_SPECWF3", c_specwf3),
    RO_REAL("$C_FREQ", c_freq),
    RO_REAL("$C_FREQ1", c_freq1),
    RO_REAL("$C_FREQ2", c_freq2),
    RO_REAL("$C_FREQ3", c_freq3),
    RO_REAL("$C_ABSMAX", c_absmax),
};

#undef RO_INT
#undef RO_REAL

} // namespace

// The span refers to a static array, so it stays valid after the call.
std::span<const ReadOnlyVar> files_readonly_vars() { return kVars; }
