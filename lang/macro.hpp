// Macro files: finding them along the macro path and repositioning them
// for the jumps of the control structures.
#pragma once
#include <string>
#include <string_view>

// Opens an existing macro file on a channel: the name itself, then each
// directory of the macro path (or, with a blank path, HOME/macro and the
// data directory's macro folder). Returns a status.
int macro_open_file(std::string_view name, int channel);
// Positions the current level's macro file so that the line buffer holds
// line n and its line number is n. When n is the current line the buffer
// keeps what is left of it, unless reread asks for the whole line again
// (a GOTO whose target is its own line).
int macro_goto_line(int n, bool reread = false);
// Reads the current level's file from its start to the first label line
// matching label ("=" and the name, upper-cased). Status 1 when none does.
int macro_find_label(std::string_view label);
// Skips forward over the lines of a block to its end, counting nested
// blocks. mode: 1 ENDIF; 2 ENDIF, ELSE or ELSIF (elsif_found tells which);
// 3 ENDIF, passing ELSE and ELSIF; 4 ENDWHILE; 5 ENDFOR. On success the
// line buffer holds the rest of the accepted line; status 1 when another
// block end or the end of the file comes first.
int macro_skip_block(int mode, int& elsif_found);
// Reads the next line of the current level's macro file, keeping the line
// index up to date. Returns 0, 10 at the end, or an error code.
int macro_read_next(std::string& text);
