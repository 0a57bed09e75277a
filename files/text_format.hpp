// The header shared by the S and T text formats: pairs of a key line and a
// value line (" dim=", " size1=" ...), ended by " data:", and the small
// text helpers both readers and writers use.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

enum class TextFlavour { s, t };

enum class TextKey {
    dim, name, size1, size2, size3, itype,
    specw1, specw2, specw3, offset1, offset2, offset3,
    max0, normalisation, data, unknown,
};

// What a header says about the data that follow it.
struct TextHeader {
    int dim = 1;
    std::string name;                 // the file's own name
    int64_t size[3] = {1, 1, 1};
    int itype = 0;
    float specw[3] = {};
    float offset[3] = {};
    float max0 = 0;                   // S only
};

constexpr double S_NORMALISATION = 268435456.0;   // 2^28

// The key a line names. Leading and trailing blanks are dropped; anything
// else on the line after the key makes it no key at all.
TextKey text_key_of(std::string_view line, TextFlavour flavour);

// The header pairs for h.dim, up to and including " data:".
std::vector<std::string> text_header_lines(const TextHeader& h, TextFlavour flavour);

// An integer in an In field, widened rather than overflowed: a value too
// wide for w columns is written with one blank before its digits, so that
// large sizes still read back.
std::string text_fmt_size(int64_t v, int w);

// Value lines. An integer: optional sign and digits, blanks around; a blank
// line is 0. A real: any number the list-directed reader accepts that a
// float32 holds (blank is 0 too). Both
// return 0 when read, non-zero when the line holds no such value.
int text_parse_int(std::string_view line, int64_t& v);
int text_parse_real(std::string_view line, double& v);

// Rows and row length of a data part by dimension: 1D one row of size1,
// 2D size1 rows of size2, 3D size1 x size2 rows of size3. Other
// dimensions give 0 rows.
void text_data_shape(int dim, const int64_t size[3], int64_t& rows, int64_t& len);

// One line of a text file, without its end; at most keep characters are
// kept (the rest of the line is skipped, within LINE_SKIP_MAX; cut, when
// given, tells whether more than blanks went). Returns 0, TEXT_EOF at the
// end of the file, or an error code (also for a line without end and for
// Control-C).
constexpr int TEXT_EOF = 10;
int text_read_line(std::FILE* fp, std::string& line, size_t keep, bool* cut = nullptr);

// A blank-padded text of n columns (cut to n).
std::string text_pad(std::string_view s, size_t n);

// Reads an S or T file: the key loop with its echoes, then the data part
// into the area of the file's dimension, setting the parameters. Returns
// 0 or a failure status (messages printed).
int text_read_file(const std::string& name, TextFlavour flavour);

// The header of the current data set of $DIM under that file name.
TextHeader text_header_from_spec(const std::string& name);
