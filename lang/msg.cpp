/*
 * Funnels messages through msg_print, which writes standard output and then the active journal,
 * while the term_ functions write standard output alone and leave the printed flag untouched.
 */
#include "lang/msg.hpp"

#include <cstdio>

#include "gui/gui.hpp"
#include "lang/format.hpp"
#include "lang/journal.hpp"

void msg_print(std::string_view text)
{
    std::string t = trim_right(text.substr(0, std::min<size_t>(text.size(), 256)));
    if (t.empty()) t = " ";
    std::string out = " " + t + "\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    // When this write fails, the journal calls msg_print again with its warning; the per-channel
    // flag it sets beforehand ends that recursion after one level. A blank message is journaled as
    // a bare " ;".
    journal_comment(t == " " ? std::string() : t);
    g_journal.printed = 1;
}

void msg_print_real(std::string_view text, float value)
{
    msg_print(std::string(text) + fmt_g(value, 15, 8));
}

void msg_print_int(std::string_view text, int value)
{
    msg_print(std::string(text) + fmt_i(value, 10));
}

void msg_print_cstring(const char* text) { msg_print(text ? text : ""); }

void msg_error(std::string_view text)
{
    if (g_gui.dialog_mode) {
        box_message_show("Error", trim_right(text));
        return;
    }
    msg_print("***" + std::string(text));
}

void term_line(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

void term_write(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

void term_flush() { std::fflush(stdout); }
