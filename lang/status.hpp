// Status codes passed between all operations of the command language.
#pragma once

constexpr int ST_OK = 0;        // success
constexpr int ST_ERROR = 1;     // error, its message already printed
constexpr int ST_QUIT = -1;     // the exit dialog ended the run
constexpr int ST_END_MACRO = 10; // end of a macro file (or of standard input)
