// Messages: every message goes to standard output (a blank and the text)
// and, as a comment, to the active journal.
#pragma once
#include <string>
#include <string_view>

void msg_print(std::string_view text);
void msg_print_real(std::string_view text, float value);   // text + G15.8
void msg_print_int(std::string_view text, int value);      // text + I10
void msg_print_cstring(const char* text);
// "***" and the text, or an alert box titled "Error" in dialog mode.
void msg_error(std::string_view text);

// Terminal-only output (list-directed lines that the journal does not see).
void term_line(std::string_view text);   // text + line end, as given
void term_write(std::string_view text);  // no line end
void term_flush();
