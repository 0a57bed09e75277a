// The blocked data file: a text header of "key = value" lines padded with
// "0" to HeaderSize bytes, then float32 blocks of the data, row-major inside
// and between blocks. This module knows the header text, the block geometry
// and the file record the block cache keeps for every open file.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "files/replace_file.hpp"

// Status codes of the cache format and the block cache (0 is success).
enum CacheStatus : int {
    CS_OK = 0,
    CS_NO_MEMORY = 2,        // header, record or block
    CS_CANNOT_OPEN = 3,      // the file cannot be opened or created
    CS_TOO_MANY_FILES = 4,
    CS_NO_DIM = 5,           // the header has no Dim
    CS_NO_SIZE = 6,          // a Dim1..Dim3 that Dim needs is missing
    CS_TOO_NEW = 7,          // version newer than 2.0
    CS_NO_BLOCKING = 8,      // an Nbblock or Szblk that Dim needs is missing
    CS_WRONG_DIM = 9,        // the transfer does not match the file's dimension
    CS_BAD_HEADER = 10,      // the header cannot be read
    CS_ACCESS = 11,          // the access mode does not allow the operation
    CS_NOT_OPEN = 12,        // no such open file
    CS_RANGE = 13,           // outside the file's sizes
    CS_NO_HEADERSIZE = 14,
    CS_WRITE_FAILED = 15,    // writing a block or the header failed
    CS_READ_FAILED = 16,     // reading a block failed
    CS_BAD_GEOMETRY = 17,    // Dim not 1..3, sizes or block shape that do not fit
    CS_NO_END = 18,          // the header text has no end
    CS_BAD_VALUE = 19,       // empty key or value, or an unknown type code
    CS_HEADER_FULL = 20,
    CS_NO_KEY = 21,
};

// Type codes of the typed header readers and writers.
enum HeaderType : int { HT_INT = 1, HT_FLOAT = 2, HT_DOUBLE = 3 };

constexpr int kNewHeaderSize = 4096;
constexpr int kBlockValues = 1024;   // values per block of a new file

// Access modes of an open file.
enum CacheMode : int { CM_READ = 1, CM_WRITE = 2, CM_READ_WRITE = 3 };

// One open file. The handle is a small non-zero number, never reused
// while the file is open.
struct CacheFile {
    int32_t handle = 0;
    std::string name;
    int id = -1;                 // the file descriptor
    int32_t mode = 0;
    int32_t headsz = 0;
    std::string header;          // exactly headsz bytes; c_str() ends it
    int32_t head_dirty = 0;
    int32_t cacheversion = 0, cacherelease = 0;
    int32_t dimension = 0;
    int32_t size1 = 0, size2 = 0, size3 = 0;
    int32_t nbblock1 = 0, nbblock2 = 0, nbblock3 = 0;
    int32_t szblk1 = 0, szblk2 = 0, szblk3 = 0;
    int32_t szblk_tot = 0;
    float absmax0 = 0;
    int32_t type = 0;
    int32_t there = 0;
    int64_t budget = 0;          // bytes this file added to the cache budget
    // A new file not yet under its name: id is this temporary's descriptor.
    std::unique_ptr<ReplaceFile> pending;
};

// The block extents and counts of a data set.
struct BlockShape {
    int32_t szblk[3] = {1, 1, 1};
    int32_t nbblock[3] = {1, 1, 1};
};

// The raw value of key in a header text (the text ends at its first zero
// byte). Keys match whole, at the start of a line only.
int header_find_value(std::string_view header, std::string& value, std::string_view key);
// int32_t for HT_INT, float for HT_FLOAT, double for HT_DOUBLE.
int header_get_int(std::string_view header, int32_t& value, std::string_view key);
int header_get_float(std::string_view header, float& value, std::string_view key);
int header_get_double(std::string_view header, double& value, std::string_view key);
// The same by type code (HT_INT, HT_FLOAT, HT_DOUBLE): 19 for another code.
int header_get_typed(std::string_view header, double& value, std::string_view key, int type_code);
// Formats a value the way the header stores it ("%d", "%.10g" of the value
// widened to double, "%.15lg").
std::string header_format_int(int32_t v);
std::string header_format_float(float v);
std::string header_format_double(double v);

// The longest key: its line, with " = ", a one-character value and the
// newline, stays within a 256-character text line.
constexpr size_t kMaxHeaderKey = 251;
// Whether key can have a line of its own that reads back under that key
// and no other: not empty, at most kMaxHeaderKey characters, no blank, "="
// or control character (a blank or "=" would make the line read as a
// shorter key's), and not starting with "0000" (the end of the text).
bool header_key_storable(std::string_view key);
// Replaces or adds the line of key in a header text of header.size() bytes.
// The header is left unchanged on every failure (19 for a key that is not
// storable).
int header_edit(std::string& header, std::string_view key, std::string_view value);
// A new header of size bytes with no line: all "0".
std::string header_empty(int size);

// On an open file's record: header_edit plus the mode check and the changed
// mark.
int header_set_value(CacheFile& f, std::string_view value, std::string_view key);
// type_code 1, 2 or 3 with the matching member of the value; "Type" also
// sets the record's type.
int header_set_typed(CacheFile& f, double value, std::string_view key, int type_code);

// Reads and sizes the header of an open descriptor.
int header_read_from_file(int fd, std::string& header, int32_t& headsz);
// Sets Absmax from the record and writes the header bytes at offset 0.
// When Absmax cannot be set (a full header) the bytes are written all the
// same, the header stays marked changed and that status comes back.
int header_write_to_file(CacheFile& f);

// The block shape of a new file (always 1024 values a block).
BlockShape cache_new_shape(int dim, int32_t size1, int32_t size2, int32_t size3);
// Reads and checks the geometry of a header into the record (version, Dim,
// sizes, type, Absmax, block shape).
int cache_check_header(CacheFile& f);
// Gives a new file its geometry: the header keys and the record's fields.
// The budget is the block cache's business.
int cache_format_set_geometry(CacheFile& f, int dim, int32_t size1, int32_t size2, int32_t size3);
// Byte offset of block k.
inline int64_t cache_block_offset(const CacheFile& f, int64_t k)
{
    return (int64_t)f.headsz + 4 * (int64_t)f.szblk_tot * k;
}
