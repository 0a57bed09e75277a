// The joined file: the blocked file that JOIN or NEWFILEC made current, and
// the working copy of its header values that the $C_ variables report.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct stat;

#include "data/spectral.hpp"

struct JoinedFile {
    int32_t c_joined = 0;            // cache handle, 0 when none
    int32_t c_dim = 0;
    int32_t c_type = 0;              // itype bits
    int32_t c_sizef1 = 1, c_sizef2 = 1, c_sizef3 = 1;
    float c_offsf1 = 0, c_offsf2 = 0, c_offsf3 = 0;
    float c_specwf1 = SPECW_DEFAULT, c_specwf2 = SPECW_DEFAULT, c_specwf3 = SPECW_DEFAULT;
    float c_freq = 400;
    float c_freq1 = 400, c_freq2 = 400, c_freq3 = 400;
    float c_absmax = 0;
    std::string c_name = "no_name";
    std::string c_header;            // value of the last GETHEADER / PUTHEADER
};
extern JoinedFile g_joined;

// Every replacing writer calls this once it has put a new file under name
// in place of the regular file old: the cache's records of old go unwritten
// (cache_forget_records), and when the joined file was among them the new
// file is joined in its place, or nothing is joined when it cannot be.
void joined_file_replaced(const struct stat& old, const std::string& name);

// Fills the header values from an open cache file; the cache status. A key
// whose value cannot be used keeps its default and goes to unusable.
int joined_load_params(int32_t handle, std::vector<std::string>* unusable = nullptr);
// What a command says of a header value it cannot use.
std::string joined_unusable_text(const std::string& key);
// A command that takes the joined file's header values fails, naming the
// first key it cannot use, until PUTHEADER mends it; ST_OK otherwise.
int joined_values_usable();

// Sizes, widths, offsets and frequencies of axis 1..3 of the joined file.
int32_t joined_size(int axis);
float joined_specw(int axis);
float joined_offset(int axis);
float joined_freq(int axis);

// Along a complex axis of the joined file (by its Type bits) a part starts
// on a real value and ends on an imaginary one: low is raised to odd, high
// lowered to even. Axis 1..2 of a 2D file, 1..3 of a 3D file.
void cache_align_complex_2d(int& low, int& high, int axis, int type);
void cache_align_complex_3d(int& low, int& high, int axis, int type);
