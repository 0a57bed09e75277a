// The L format: a 2D file of float32 words in the machine's byte order, a
// 512-word header of another processing program followed by the rows. The
// header is kept beside the data in a parameter file that holds a copy of
// those 512 words and nothing else.
#pragma once
#include <cstdint>
#include <string>

#include "files/read_finish.hpp"

constexpr int L_HEADER_WORDS = 512;
// Header words (0-based) this program reads or writes.
constexpr int L_WORD_HALF_ROW = 99;    // half the row length
constexpr int L_WORD_SPECW2 = 100;     // spectral width of F2, Hz
constexpr int L_WORD_ROWS = 219;       // number of rows
constexpr int L_WORD_ONE_A = 220;      // 1.0
constexpr int L_WORD_ONE_B = 222;      // 1.0
constexpr int L_WORD_SPECW1 = 229;     // spectral width of F1, Hz

// Statuses of the L routines; they print nothing, the commands report.
enum LStatus : int {
    L_OK = 0,
    L_NO_FILE = 2,       // a file could not be opened or created
    L_SHORT = 3,         // a file ends before its header or data
    L_BAD_SIZE = 4,      // the header's sizes are no sizes (or a width is not finite)
    L_TOO_BIG = 5,       // the data would not fit in the room given
    L_WRITE_ERROR = 6,
    L_SAME_FILE = 7,     // the L file and the parameter file are one file
    L_BAD_VALUE = 8,     // a data word is not finite
    L_NOT_FINITE = 9,    // the data to write hold a value that is not finite
};

struct LShape {
    int64_t rows = 0;
    int64_t len = 0;     // row length
    float specw1 = 0;    // F1, Hz
    float specw2 = 0;    // F2, Hz
};

// rows := word 219 and row length := 2 x word 99, each truncated toward
// zero; the widths from words 229 and 100. False when a size is below 1,
// not finite, or beyond the int32 range.
bool file_l_shape(const float* header, LShape& shape);
// Stamps the sizes and widths of the current data into a template header.
void file_l_stamp(float* header, int32_t rows, int32_t len, float specw1, float specw2);

// Reads an L file into data (at most room words); after a good read its
// header replaces the parameter file (written beside it and renamed, so a
// failure leaves an old parameter file whole). A parameter file that is
// the L file itself is refused before anything is read. itype is always
// 0. Only a regular file is read. written
// receives the words of data the reading may have touched (also when it
// failed part way). READ_REFUSED when gate refuses the words it is about
// to store.
int file_read_l(const std::string& name, const std::string& param_name, float* data, int64_t room,
                int32_t& rows, int32_t& len, int32_t& itype, float& specw1, float& specw2,
                int64_t& written, ReadSizeGate gate = nullptr);
// Writes rows x len values of data with the header of the template file,
// to a temporary file renamed over the L file once complete: a failed
// write leaves an existing L file as it was. An L file that is the
// template itself is refused, so that the template is never overwritten.
// Data holding a value that is not finite are refused (L_NOT_FINITE)
// before anything reaches the L file.
int file_write_l(const std::string& name, const std::string& template_name, const float* data,
                 int32_t rows, int32_t len, float specw1, float specw2);
