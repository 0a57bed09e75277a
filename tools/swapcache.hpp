#pragma once

#include <ostream>

// Prints "Usage: PROGRAM <from> [<to>]".
void swapcache_usage(const char* program, std::ostream& out);

// Copies the text header of the blocked data file `from` unchanged and
// reverses the four bytes of every 32-bit word after it. With `to` null the
// copy goes to "from~" and then takes the place of `from`. Messages go to
// `out`. Returns true when the converted copy is complete (and, with one
// name, has replaced the input).
bool swapcache_convert(const char* from, const char* to, std::ostream& out);
