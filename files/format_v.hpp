// The V format (read only): a spectrometer's FID file. A 32-byte file
// header, then per block one or two 28-byte block headers and np points of
// ebytes bytes, all in the machine's byte order.
#pragma once
#include <cstdint>
#include <string>

#include "files/read_finish.hpp"

constexpr int V_FILE_HEADER_BYTES = 32;
constexpr int V_BLOCK_HEADER_BYTES = 28;
constexpr int V_POINT_BYTES = 4;           // the only point size read

// Status bits of the file header.
constexpr int V_STATUS_FLOAT = 0x08;        // points are float32, else int32
constexpr int V_STATUS_COMPLEX = 0x10;      // complex points: itype bit 0
constexpr int V_STATUS_HYPERCOMPLEX = 0x20; // complex along the blocks: itype bit 1

struct VFileHeader {
    int32_t nblocks = 0;
    int32_t ntraces = 0;     // not used
    int32_t np = 0;          // points (words) per block
    int32_t ebytes = 0;      // bytes per point
    int32_t tbytes = 0;      // not used
    int32_t bbytes = 0;      // not used
    int16_t version = 0;     // not used
    int16_t status = 0;
    int32_t nbheaders = 0;   // block headers per block
};

VFileHeader file_v_header(const unsigned char* bytes);   // V_FILE_HEADER_BYTES bytes
int file_v_itype(int status);
// Bytes of block headers before each block's points: two headers when the
// file says 2, else one.
int file_v_block_header_bytes(const VFileHeader& h);
// Turns n 32-bit integers, stored in place in words, into float32 values.
void file_v_int_to_float(float* words, int64_t n);

// Reads the blocks of a V file into buffer, block b (1-based) as the row at
// word (b-1) x np, at most room words. first_only 1 reads the first block
// only. written receives how many words from buffer on may have been
// touched, also when the reading failed part way. Prints its messages on
// standard output; returns 0 or 1, or READ_REFUSED when gate refuses the
// words it is about to store.
int file_read_v(float* buffer, int64_t room, int32_t& nblocks, int32_t& np, const std::string& name,
                int first_only, int32_t& itype, int64_t& written, ReadSizeGate gate = nullptr);
