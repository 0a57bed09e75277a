// Start-up and the terminal main loop.
#pragma once

constexpr const char* ORVU_VERSION = "version 4.08 beta 14-feb-96";

// Runs the start-up and the main loop; never returns.
[[noreturn]] void main_program();
// The end of standard input: ends the run as QUIT does, journal kept.
[[noreturn]] void main_end_of_input();
