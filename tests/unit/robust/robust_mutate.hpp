// Mutations of valid files: what a damaged disk, an interrupted copy, a
// wrong program or a hand edit makes of them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/unit/robust/robust_support.hpp"

namespace robust {

// Counts and sizes that tend to break readers: zero, one, negative, the
// int32 edges, values whose byte size overflows 32 bits.
const std::vector<int32_t>& interesting_ints();
// Floats likewise, with NaN and the infinities (as header words holding sizes).
const std::vector<float>& interesting_floats();
// Texts of numbers and near-numbers for value lines.
const std::vector<std::string>& interesting_number_texts();

// One to three random damages of a binary file: bit flips, random bytes,
// cut short, random tail, a word set to an interesting int or float (at one
// of the hot offsets, where the format keeps its counts, or anywhere),
// a chunk deleted, repeated or zeroed.
std::string mutate_binary(Rng& rng, std::string bytes, const std::vector<size_t>& hot_offsets);

// One to three random damages of a text file: garbage lines, interesting
// numbers on value lines, very long lines, lines deleted, repeated or
// swapped, extra key lines, carriage returns, cut short, bytes flipped.
// keys are lines the format knows (inserted at random places).
std::string mutate_text(Rng& rng, std::string text, const std::vector<std::string>& keys);

// A line of random bytes (controls, NUL, high bytes included), no '\n'.
std::string garbage_line(Rng& rng, size_t max_len);

void put_i32(std::string& b, int32_t v);
void put_f32(std::string& b, float v);
void set_i32(std::string& b, size_t at, int32_t v);
void set_f32(std::string& b, size_t at, float v);

} // namespace robust
