// What every fuzz target shares: the program at the terminal level in a
// sandbox directory (the robustness tests' harness: shell and CD refused,
// standard output discarded), one input at a time, and the check that
// turns a problem the harness saw into a crash libFuzzer keeps.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// Starts a new input: the sandbox and harness on the first call, then the
// program as a fresh run has it. what names the target in reports.
void begin(std::string_view what);
// The input's bytes as a file of the sandbox.
void write_file(const char* name, const uint8_t* data, size_t size);
void write_file(const char* name, std::string_view bytes);
// One command line at the terminal level, through the harness.
int run(std::string_view line);
void run_all(const std::vector<std::string>& lines);
// A problem of the target's own finding (a result out of bounds).
void problem(const std::string& text);
// Ends the input: any problem aborts with its report; the files the input
// left in the sandbox are removed.
void end();

// Inputs whose commands may loop by design (macros): after this many
// milliseconds of one command line the program is interrupted as a user
// would with Control-C; only a line that ignores that runs into
// libFuzzer's timeout.
void interrupt_after(int milliseconds);

// True when the bytes hold '/': a path leading out of the sandbox. Inputs
// that run free command lines are skipped then.
bool has_slash(const uint8_t* data, size_t size);

} // namespace fuzz
