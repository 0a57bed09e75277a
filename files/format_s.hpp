// The S format: a text file whose values are scaled to 2^28 of the data's
// largest absolute value and written as signed base-64 integers, ten codes
// to a line.
//
// A code is the base-64 digits of |v|, least significant first, then "+"
// (also for 0) or "-". Digits: 0-9, A-Z, a-z, ",", ".".
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// Longest digit run a code may have: |v| <= 2^28 needs five.
constexpr int S_CODE_DIGITS_MAX = 5;

char file_s_digit_char(int d);   // d in 0..63
int file_s_char_digit(char c);   // -1 outside the alphabet
// Appends the base-64 digits of mag >= 0, least significant first (at
// least one digit).
void file_s_encode_digits(int64_t mag, std::string& out);
// Appends "-" for v < 0, else "+".
void file_s_append_sign(int64_t v, std::string& out);
std::string file_s_code(int64_t v);

// Decodes the value of one code: digits (least significant first) and its
// sign character. Returns false when a character is outside the alphabet or
// there are no digits or more than S_CODE_DIGITS_MAX.
bool file_s_decode_value(std::string_view digits, char sign, int64_t& v);

// Decodes the codes of one data line (already left-adjusted) into
// out[0..], at most room values, value = code x scale. decoded receives
// the number stored. Returns 0, or 1 when a code is damaged or its value is
// beyond a float; bad_at is then the 0-based index (within out) of the
// value that failed.
int file_s_decode_line(std::string_view line, double scale, float* out, int64_t room,
                       int64_t& decoded, int64_t& bad_at);

// Writes planes x rows rows of len values of data as an S file, with the
// parameters of $DIM. Prints its own messages; returns 0 when written.
int file_write_s(const float* data, int64_t planes, int64_t rows, int64_t len,
                 const std::string& name);
// Reads an S file into the area of the file's dimension and sets the
// parameters. Returns 0 or a failure status (messages printed).
int file_read_s(const std::string& name);
// The data part: rows rows of len values, from the line after " data:".
// written receives how many words from data on were stored, also when the
// reading failed part way.
int file_read_s_data(std::FILE* fp, float* data, int64_t rows, int64_t len, double scale,
                     int64_t& written);
