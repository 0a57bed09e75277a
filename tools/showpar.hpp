// Decoding of the acquisition parameter block at the head of a
// spectrometer data file: 256 big-endian 24-bit words holding integers,
// 48-bit reals and 6-bit texts. Pure functions over byte pointers; the
// caller guarantees the bytes are there.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

constexpr std::size_t SHOWPAR_BLOCK_BYTES = 768;

// Signed 24-bit two's complement, most significant byte first.
std::int32_t showpar_int24(const unsigned char* b);
// Six bytes: 37-bit two's complement mantissa (b0 b1 b2, low 5 bits of b4,
// b5) times 2^(E - 36), E the unsigned 11 bits of b3 and the top 3 of b4.
double showpar_real48(const unsigned char* b);
// Four 6-bit codes in three bytes; code 0 ends the text.
std::string showpar_text6(const unsigned char* b);
// Three text6 words: first two joined, then "." and the third if not empty.
std::string showpar_name12(const unsigned char* b);
// n bytes with their top bit cleared; a zero byte ends the text.
std::string showpar_text7(const unsigned char* b, std::size_t n);
// One BCD byte: 10 x high nibble + low nibble.
int showpar_bcd(unsigned char b);
// Broken-down local time from the BCD day/month/year and hour/minute/second
// triplets; week day and year day are left to mktime, daylight saving too.
std::tm showpar_date(const unsigned char* date, const unsigned char* time);

// The listing of a whole block, one line per field, as printed.
std::string showpar_report(const unsigned char* block);
// The whole program on its arguments: the text it prints. status, when
// given, becomes the exit status: 0 when the block was listed, 1 on every
// failure (no name, a file that cannot be opened or is too short).
std::string showpar_run(int argc, const char* const* argv, int* status = nullptr);
