// The block cache: the open files of the blocked format and a bounded set
// of their blocks in memory, shared by all files through one least-recently
// used list. Changed blocks are written back when they are evicted, when
// their file is flushed or closed, and at the end of the program.
//
// Every routine returns a status of cache_format.hpp (0 success) and prints
// nothing, except the two listings.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "files/cache_format.hpp"

struct stat;

// Transfer modes.
constexpr int CT_READ = 11;    // file to buffer
constexpr int CT_WRITE = 12;   // buffer to file
// Checks that the words a CT_READ would bring are there and finite, in
// the file or in the cache, and moves nothing (the buffer is not used), so
// that a reader can refuse a file before anything of its data changes.
constexpr int CT_CHECK = 14;

// Empties the cache (the lists, the budget). Called once at start.
void cache_init();

// Opens an existing file in mode CM_READ or CM_READ_WRITE.
int cache_open_file(int32_t& handle, std::string_view name, int mode);
// How a new file is used: kept open and joined, its blocks read back for
// partial writes (NEWFILEC), or written whole and closed (WRITEC), which
// never reads it and so needs only the right to write an old file written
// over in place.
enum class NewFileUse { joined, written_whole };
// Creates a file (mode must be CM_WRITE) with a new header and no geometry.
// The file is written aside and takes the name when committed (or
// closed): an old file of that name is then replaced whole, keeping its
// owner, group, rights and links (files/replace_file). A device is written
// in place; a FIFO or another node that cannot be written by position is
// refused.
int cache_create_file(int32_t& handle, std::string_view name, int mode, NewFileUse use = NewFileUse::joined);
// Puts a new file under its name now; it stays open. Every other record
// of the file it replaces (found by the file, not by the name) is dropped
// without writing anything back, as for any replacing writer
// (joined_file_replaced).
int cache_commit_file(int32_t handle);
// Drops, without writing anything back, every record that holds this file
// (a new file not yet under its name holds none). A writer that replaced
// the file calls it: the old content is gone from every name it had (a
// file with several names was written over in place), so changes not yet
// written back are superseded by the new file, and the records' header and
// blocks no longer describe it.
void cache_forget_records(const struct stat& file);
// Drops a file without writing anything back; a new file not yet
// committed leaves the old one of its name as it was. handle := 0.
int cache_discard_file(int32_t& handle);
// Gives a new file its dimension, sizes and block shape, and adds its budget.
int cache_set_geometry(int32_t handle, int dim, int32_t size1, int32_t size2, int32_t size3);
// An open record of the file that name names (by device and inode,
// whatever the spelling) whose mode allows the requested one.
int cache_find_joined(int32_t& handle, std::string_view name, int mode);
// Writes back, drops the blocks, writes the header, commits a new file,
// closes; handle := 0. A header too full for its new Absmax is written
// without it and the file still closes, with CS_HEADER_FULL.
int cache_close_file(int32_t& handle);
int cache_flush_file(int32_t handle);
// Flushes every file, and returns the first failure.
int cache_flush_all();
// At the end of the run: tries every file, and returns the names of those
// whose changed blocks or header could not be written.
std::vector<std::string> cache_flush_each();

// Transfers between buf (the requested points, row-major, the last axis
// fastest) and the file; indexes are 1-based and inclusive.
int cache_access_1d(float* buf, int32_t handle, int32_t low, int32_t high, int mode);
int cache_access_2d(float* buf, int32_t handle, int32_t low1, int32_t low2, int32_t high1, int32_t high2,
                    int mode);
int cache_access_3d(float* buf, int32_t handle, int32_t low1, int32_t low2, int32_t low3, int32_t high1,
                    int32_t high2, int32_t high3, int mode);

// A read of a part whose rows (along its slowest axis, rows of stride
// words in buf) reach over the first kept words of buf, which a refused
// read must leave as they were: the rows after those are read first, each
// block checked as it comes; then the first rows are checked in the file
// (CT_CHECK) and read. access(dst, first, last, mode) moves rows
// first..last (1-based) of the part to dst. Returns the first failure.
int cache_read_kept_last(float* buf, int64_t rows, int64_t stride, int64_t kept,
                         const std::function<int(float*, int64_t, int64_t, int)>& access);

// The parameters of an open file, from its record and its header.
struct CacheParams {
    int32_t dimension = 0;
    int32_t size1 = 1, size2 = 1, size3 = 1;
    int32_t type = 0;
    float specw1 = 6283.0f, specw2 = 6283.0f, specw3 = 6283.0f;
    float frequency = 400.0f;
    float freq1 = 400.0f, freq2 = 400.0f, freq3 = 400.0f;
    float offset1 = 0, offset2 = 0, offset3 = 0;
    float absmax = 0;
    // Keys whose value no float holds (nan, inf, 1e39): their value above
    // is the default, as for a missing key.
    std::vector<std::string> unusable;
};
int cache_get_params(int32_t handle, CacheParams& p);

int cache_get_header(int32_t handle, std::string& value, std::string_view key);
int cache_put_value(int32_t handle, double value, std::string_view key, int type_code);
int cache_put_header(int32_t handle, std::string_view value, std::string_view key);

// LISTFILEC and CHDUMP.
void cache_list_files();
void cache_dump();

// For tests and benchmarks: a cap on the budget in bytes (negative: none),
// and a look at the state.
void cache_limit_budget(int64_t bytes);
int64_t cache_allocated();
int64_t cache_max();
const CacheFile* cache_file_record(int32_t handle);
// Number of cached blocks of a file (all files for handle 0).
int64_t cache_block_count(int32_t handle);
