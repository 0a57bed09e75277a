// The H format: raw float32 rows, one record per row, in the byte order of
// the machine that wrote them. Every record on disk:
//
//   int32  L        record length in bytes, 4 + 4n
//   int32  count    n/2 rounded toward zero (complex points of the row)
//   float32 x n     the row's values
//   int32  L        the same length again
//
// A reader takes 2*count values from each record, so a row of odd length
// loses its last value. The length words frame the records: a record is
// only read when its frame lies inside the file and agrees with its count,
// so a short or damaged file never makes a reader run outside its buffer.
//
// File names are given without trailing blanks. A blank name makes a writer
// or a reader ask for one on the terminal; the name typed comes back in it.
// Every routine returns its status: 0 success, otherwise the run-time
// library's error code from opening, or 1 after a message of its own.
#pragma once
#include <cstdint>
#include <string>

// Writers create the file and refuse an existing one. A write that fails
// or is interrupted removes the file again, and so does data holding a
// value that is not finite, which is refused with its message.
int file_write_h_1d(const float* data, int32_t size, std::string& name);
int file_write_h_2d(const float* data, int32_t rows, int32_t row_length, std::string& name);
int file_write_h_3d(const float* data, int32_t size1, int32_t size2, int32_t size3,
                    std::string& name);

// Readers fill at most room words from data. written receives how many words
// from data on were touched (also on failure: a refused first record may be
// read in part), so that the caller can see what it ran over. A record cut
// short or with a value that is not finite is a damaged one, and fails the
// read with data left as it was (the records are checked in the file before
// any is stored); a record of another length ends the rows. noise gets the
// estimate from the last row read; it is left alone when the reading was
// interrupted.
int file_read_h_1d(float* data, int32_t& size, std::string& name, float& noise, int64_t room,
                   int64_t& written);
int file_read_h_2d(float* data, int32_t& rows, int32_t& row_length, std::string& name,
                   float& noise, int64_t room, int64_t& written);
// As file_read_h_2d; the file comes back as one plane: size1 = 1,
// size2 = rows, size3 = row length.
int file_read_h_3d(float* data, int32_t& size1, int32_t& size2, int32_t& size3,
                   std::string& name, float& noise, int64_t room, int64_t& written);

// Reads the file's first record into scratch (room words) and adds it to the
// size words of data when it has that many values.
int file_add_h_1d(float* scratch, float* data, int32_t size, std::string& name, int64_t room);
// Adds the file's records to the rows of data, row by row, until the data or
// the file ends. scratch holds one row. Never asks for a name. A record
// that cannot be read gives 1 without a message; the rows added before it
// stay added.
int file_add_h_rows(float* scratch, float* data, int32_t rows, int32_t row_length,
                    const std::string& name);

// Noise estimate of one row of n values: the population standard deviation
// of its last tenth (positions floor(9n/10) .. n, 1-based). 0 for an empty
// row.
float file_h_noise(const float* row, int32_t n);
