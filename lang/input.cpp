/*
 * Brings command lines in from the terminal or a running macro and cuts parameter values off them.
 * input_read_line puts a line into g_input.line; param_get_string then takes one value at a time
 * from its front with input_next_word, and asks the user when the line is used up. Standard input
 * is read through stdio or, in raw mode, through the byte buffer in g_raw, which the feeding call
 * and input_getc both fill. A "$_" makes param_get_string step to the calling level for a while,
 * and its ways out restore level, context and line with undo_climb. Prompts must be pushed before
 * the value they belong to is fetched.
 */
#include "lang/input.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "gui/gate.hpp"
#include "gui/gui.hpp"
#include "lang/channels.hpp"
#include "lang/expr.hpp"
#include "lang/format.hpp"
#include "lang/interrupt.hpp"
#include "lang/journal.hpp"
#include "lang/line_read.hpp"
#include "lang/macro.hpp"
#include "lang/msg.hpp"
#include "lang/status.hpp"
#include "lang/system.hpp"
#include "lang/vars.hpp"

InputState g_input;
PromptStack g_prompts;

// Control characters become one blank each, so tabs and carriage returns separate words and the
// length does not change.
std::string input_clean(std::string_view s)
{
    std::string r(s);
    for (auto& c : r)
        if ((unsigned char)c < 32 || c == 127) c = ' ';
    return r;
}

namespace {

// Standard input read straight from descriptor 0 (with a display, where the
// event loop watches the descriptor and stdio must not hold bytes back):
// the bytes read that no line has taken yet.
struct RawStdin {
    bool on = false;
    // input_getc returns EOF both at the end and on a read error; this tells read_raw_line which
    // it was.
    bool failed = false;
    std::string pending;
    size_t pos = 0;
} g_raw;

// A line from the bytes the event loop read (with a display).
int read_raw_line(std::string& out, bool& cut)
{
    term_flush();
    std::string s;
    int c;
    bool any = false;
    cut = false;
    while ((c = input_getc()) != EOF) {
        any = true;
        if (c == '\n') break;
        // Characters past 256 are still read up to the newline, so they cannot turn up as the next
        // line.
        if (s.size() < 256) s += (char)c;
        else if (c != ' ' && c != '\r') cut = true;
    }
    // A last line without a newline is still returned as a line; the end is reported by a later
    // call that gets no byte at all.
    if (!any) {
        if (g_raw.failed) {
            g_raw.failed = false;
            return ST_ERROR;
        }
        g_input.stdin_ended = true;
        return ST_END_MACRO;
    }
    out = s;
    return ST_OK;
}

// One line of standard input. 0, 10 at the end, 1 on error. cut tells
// that the line went on past 256 characters.
int read_stdin_line(std::string& out, bool& cut)
{
    if (g_raw.on) return read_raw_line(out, cut);
    term_flush();
    std::string s, part;
    cut = false;
    for (;;) {
        LineRead r = line_read(stdin, part, 256 - s.size());
        // Control-C at the prompt only sets the flag, as it always has:
        // the line being typed goes on.
        if (r.status == ST_ERROR && r.eintr) {
            s += part;
            continue;
        }
        cut = cut || r.cut;
        if (r.status == ST_END_MACRO && s.empty()) {
            g_input.stdin_ended = true;
            return ST_END_MACRO;
        }
        if (r.status == ST_ERROR) return ST_ERROR;
        out = s + part;
        return ST_OK;
    }
}

bool starts_with_dollar_underscore(const std::string& l)
{
    return l.size() >= 2 && l[0] == '$' && l[1] == '_' && (l.size() == 2 || l[2] == ' ');
}

// Goes back up through the levels, innermost saved line last. What is left of the line becomes the
// macro's remaining arguments, so used ones are gone. With arguments "5 6" and the line "$_ 7",
// saved[1] is " 7"; once 5 is taken, macro_args holds " 6" and the line is " 7" again.
void undo_climb(int climbed, std::string saved[])
{
    for (int k = climbed; k >= 1; --k) {
        g_input.level += 1;
        g_input.context = g_input.level;
        g_input.macro_args[g_input.level] = g_input.line;
        g_input.line = saved[k];
    }
}

} // namespace

int input_getc()
{
    if (!g_raw.on) return std::fgetc(stdin);
    if (g_raw.pos >= g_raw.pending.size()) {
        char buf[4096];
        ssize_t n;
        do n = ::read(0, buf, sizeof buf);
        while (n < 0 && errno == EINTR);
        if (n <= 0) {
            g_raw.failed = n < 0;
            return EOF;
        }
        g_raw.pending.assign(buf, (size_t)n);
        g_raw.pos = 0;
    }
    // The cast keeps a byte of 255 from looking like EOF.
    return (unsigned char)g_raw.pending[g_raw.pos++];
}

void input_set_raw_stdin(bool on) { g_raw.on = on; }

void input_feed_stdin(std::string_view bytes)
{
    // Taken bytes are erased first, while pos still tells how many they are.
    g_raw.pending.erase(0, g_raw.pos);
    g_raw.pos = 0;
    g_raw.pending.append(bytes);
}

bool input_may_ask_again() { return !g_input.stdin_ended && !g_interrupt; }

bool input_take_stdin_line(std::string& line, bool partial)
{
    size_t nl = g_raw.pending.find('\n', g_raw.pos);
    if (nl == std::string::npos) {
        if (!partial || g_raw.pos >= g_raw.pending.size()) return false;
        nl = g_raw.pending.size();
    }
    line = g_raw.pending.substr(g_raw.pos, nl - g_raw.pos);
    // For a partial line nl is the buffer's size, so nl + 1 would lie past the end. From "ab", a
    // newline and "cd", the first call takes ab and sets pos to 3; cd is taken only with partial
    // set.
    g_raw.pos = std::min(nl + 1, g_raw.pending.size());
    return true;
}

void input_set_prompt(std::string_view text)
{
    g_input.terminal_prompt = std::string(text.substr(0, std::min<size_t>(text.size(), 255)));
}

void input_show_prompt(int mode)
{
    if (g_input.terminal_prompt.empty()) g_input.terminal_prompt = "orvu>";
    if (mode == 1) term_write("\\");
    term_write(g_input.terminal_prompt);
    term_flush();
}

int input_read_line(int mode)
{
    int status;
    std::string text = g_input.line;
    if (g_input.level == LEVEL_TERMINAL) {
        input_show_prompt(mode);
        bool cut = false;
        status = read_stdin_line(text, cut);
        if (status == ST_ERROR) return status;
        // A Control-C pressed while the prompt waited belongs to no command.
        if (mode == 0) g_interrupt = 0;
        if (status == ST_OK && cut) {
            // Refused, never run cut: a failure of the run like a failed command.
            msg_error(INPUT_LINE_TOO_LONG);
            sys_note_failure();
            // The status stays ST_OK, so the caller gets an empty line instead of an error.
            text.clear();
        }
    } else {
        status = macro_read_next(text);
        if (status != ST_END_MACRO) g_input.line_number[g_input.level] += 1;
        // A failed read is an error, never the end of the macro.
        if (status != ST_OK && status != ST_END_MACRO) return ST_ERROR;
    }
    if (status == ST_OK) g_input.line = input_clean(text);
    if (g_input.level == LEVEL_TERMINAL || g_input.verbose) {
        std::string t = trim_right(g_input.line);
        // A terminal command line is journaled by the interpreter that runs
        // it, a continuation line here; the end of the input adds nothing.
        if (g_input.level != LEVEL_TERMINAL || (mode == 1 && status == ST_OK)) journal_record(t);
        if (g_input.verbose) term_line(" " + t);
    }
    return status;
}

void param_push_prompt(std::string_view text)
{
    // Kept prompts serve several values in a row; the next push starts a new list and ends the
    // keeping. Prompts beyond five are dropped.
    if (g_prompts.keep) {
        g_prompts.count = 0;
        g_prompts.keep = 0;
    }
    if (g_prompts.count < 5)
        g_prompts.lines[g_prompts.count++] = std::string(text.substr(0, std::min<size_t>(text.size(), 128)));
}

int input_read_string_default(std::string& value)
{
    term_write(" " + trim_right(value) + "   ");
    std::string answer;
    bool cut = false;
    int st = read_stdin_line(answer, cut);
    // The end of the input accepts the default, as a blank answer does.
    if (st == ST_END_MACRO) return ST_OK;
    if (st != ST_OK) {
        msg_print("error in reading");
        return ST_ERROR;
    }
    if (cut) {
        msg_print(INPUT_LINE_TOO_LONG);
        return ST_ERROR;
    }
    answer = input_clean(answer);
    if (!is_blank(answer)) value = answer;
    return ST_OK;
}

// The first character after the blanks decides the form: variable, expression, quoted text or
// plain word. line_in is not changed; end receives the position just past the word, leading blanks
// counted, so "  abc def" gives abc and 5. Mode 1 only finds the end and leaves word empty, mode 2
// fills it too.
int input_next_word(std::string_view line_in, std::string& word, size_t& end, int mode)
{
    if (mode != 1 && mode != 2) {
        msg_print("Error in parsest()");
        return ST_ERROR;
    }
    size_t lead = 0;
    while (lead < line_in.size() && line_in[lead] == ' ') ++lead;
    std::string_view l = line_in.substr(lead);
    word.clear();
    if (l.empty()) {
        end = lead;
        return ST_OK;
    }
    char c0 = l[0];
    if (c0 == '$') {
        // The name ends at the first blank, so an index has to be written without blanks.
        size_t e = l.find(' ');
        if (e == std::string_view::npos) e = l.size();
        end = lead + e;
        if (mode == 1) return ST_OK;
        std::string name = upper(l.substr(0, e));
        size_t ob = name.find('[');
        if (ob != std::string::npos) {
            size_t cb = name.find(']', ob + 1);
            if (cb == std::string::npos || cb == ob + 1) {
                msg_print("Variable not found " + name);
                return ST_ERROR;
            }
            // keys are upper-cased with their name
            std::string index = name.substr(ob + 1, cb - ob - 1);
            std::string result;
            if (expr_evaluate(index, result) != ST_OK) {
                if (!expr_nesting_failed()) msg_print("Variable not found " + name);
                return ST_ERROR;
            }
            name = name.substr(0, ob) + "[" + trim_right(result) + "]";
        }
        // The context matters here: param_get_string moves it to the caller while it reads
        // arguments behind "$_", so a variable named there is the caller's.
        if (var_get(name, g_input.context, word) != ST_OK) {
            msg_print("Variable not found " + name);
            return ST_ERROR;
        }
        return ST_OK;
    }
    if (c0 == '(') {
        int depth = 0;
        size_t i = 0;
        // Round and square brackets share one depth, and quoted parts are jumped over so that
        // brackets inside them do not count. For "(a[1]) b" the depth returns to 0 at index 5, and
        // the word is "(a[1])". The closing bracket must come within the first 256 characters.
        for (; i < l.size() && i < 256; ++i) {
            char c = l[i];
            if (c == '\'' || c == '"') {
                size_t q = l.find(c, i + 1);
                if (q == std::string_view::npos) {
                    msg_print("Error in getting quotted string");
                    return ST_ERROR;
                }
                i = q;
                continue;
            }
            if (c == '(' || c == '[') ++depth;
            if (c == ')' || c == ']') {
                if (--depth == 0) break;
            }
        }
        if (i >= l.size() || i >= 256) {
            msg_print("Error in getting expression");
            return ST_ERROR;
        }
        end = lead + i + 1;
        if (mode == 2) word = std::string(l.substr(0, i + 1));
        return ST_OK;
    }
    if (c0 == '\'' || c0 == '"') {
        size_t q = l.find(c0, 1);
        if (q == std::string_view::npos || q == 1) {
            msg_print("Error in getting quotted string");
            return ST_ERROR;
        }
        end = lead + q + 1;
        if (mode == 2) word = std::string(l.substr(1, q - 1));
        return ST_OK;
    }
    size_t e = l.find(' ');
    if (e == std::string_view::npos) e = l.size();
    end = lead + e;
    if (mode == 2) word = std::string(l.substr(0, e));
    return ST_OK;
}

namespace {
bool g_value_cut = false;
}

bool param_value_was_cut() { return g_value_cut; }

// Takes the next value from the line; on entry value holds the default. The loop repeats until the
// line starts with something usable: it asks the user, reads a continuation line or climbs to the
// caller's arguments. After that one word is taken, evaluated if it is an expression, and the
// climb is undone.
int param_get_string(std::string& value)
{
    g_value_cut = false;
    int status = ST_OK;
    int climbed = 0;
    bool from_file = false;
    std::string saved[LEVEL_MAX - LEVEL_TERMINAL + 2];
    erase_leading_blanks(g_input.line);

    auto finish = [&]() {
        if (!g_prompts.keep) g_prompts.count = 0;
        return status;
    };
    // The line is cleared before undo_climb, so after a climb the unread arguments are dropped
    // while the macro's own line comes back.
    auto fail = [&]() {
        g_input.line.clear();
        status = ST_ERROR;
        value.clear();
        undo_climb(climbed, saved);
        return finish();
    };

    for (;;) {
        // Ask the user when the line is used up.
        if (is_blank(g_input.line) ||
            (g_input.level == LEVEL_TERMINAL && starts_with_dollar_underscore(g_input.line))) {
            if (g_prompts.count == 0) param_push_prompt("Enter Value :");
            if (g_gui.dialog_mode) {
                std::string answer = trim_right(value);
                status = box_input_show("Orvu", g_prompts.lines[g_prompts.count - 1], answer);
                // Refused, never taken cut, as a long answer at the terminal.
                if (status == ST_OK && gate_text_too_long(answer)) {
                    msg_error(INPUT_LINE_TOO_LONG);
                    status = ST_ERROR;
                } else if (status == ST_OK) {
                    value = answer.substr(0, std::min<size_t>(answer.size(), GATE_TEXT_MAX));
                }
            } else {
                for (int i = 0; i < g_prompts.count; ++i) msg_print(g_prompts.lines[i]);
                status = input_read_string_default(value);
            }
            journal_record(trim_right(value));
            if (status != ST_OK) {
                undo_climb(climbed, saved);
                return finish();
            }
            if (g_input.level == LEVEL_TERMINAL && starts_with_dollar_underscore(g_input.line))
                g_input.line = g_input.line.substr(2);
            // The answer goes in front of the rest and is parsed like typed text: "$_ 7" answered
            // with 5 becomes "5 7". If answer and default are both blank, the line stays empty and
            // the result is an empty value, not a second question.
            if (is_blank(g_input.line)) g_input.line = trim_right(value);
            else g_input.line = trim_right(value) + g_input.line;
        }
        erase_leading_blanks(g_input.line);
        if (!g_input.line.empty() && g_input.line[0] == '\\' && is_blank(std::string_view(g_input.line).substr(1))) {
            int st = input_read_line(1);
            if (st != ST_OK) return fail();   // a "\" before the end of the input
            continue;
        }
        if (starts_with_dollar_underscore(g_input.line)) {
            // An answer that itself reads "$_" ends here, as the terminal has no caller to climb
            // to.
            if (g_input.level == LEVEL_TERMINAL) {
                value.clear();
                status = ST_ERROR;
                msg_error("Parameters not available");
                undo_climb(climbed, saved);
                return finish();
            }
            // Sets the rest of this line aside and goes on with the macro's arguments in the
            // caller's context. The loop runs again, so a "$_" among those arguments climbs one
            // level further.
            climbed += 1;
            saved[climbed] = g_input.line.substr(2);
            g_input.line = g_input.macro_args[g_input.level];
            g_input.level -= 1;
            g_input.context = g_input.level == LEVEL_TERMINAL ? g_input.saved_context : g_input.level;
            continue;
        }
        break;
    }

    // "<=" and a "<" before a blank stay ordinary words.
    if (g_input.line.size() >= 2 && g_input.line[0] == '<' && g_input.line[1] != '=' && g_input.line[1] != ' ') {
        from_file = true;
        g_input.line.erase(0, 1);
    }
    std::string word;
    size_t end = 0;
    if (input_next_word(g_input.line, word, end, 2) != ST_OK) return fail();
    // "%%" leaves the line as it is.
    const bool stays = word == "%%";
    // The line is tested, not the word: a quoted text or a variable may also yield a word that
    // begins with a bracket, and that is not evaluated.
    if (!g_input.line.empty() && g_input.line[0] == '(') {
        if (expr_evaluate(word, value) != ST_OK) return fail();
        g_value_cut = expr_text_was_cut();
    } else if (!(word.rfind("%%", 0) == 0 || word == "%")) {
        value.swap(word);
    }
    // "%" keeps the default and is used up, so "% 5" leaves 5 for the next parameter. "%%" is not
    // removed, so later parameters on this line keep their defaults too.
    if (!stays) g_input.line.erase(0, std::min(end, g_input.line.size()));
    erase_leading_blanks(value);
    // This must follow the erase, since the shortened line is what gets stored as the remaining
    // arguments.
    undo_climb(climbed, saved);
    // fail may still be called below; without the reset it would undo the climb a second time.
    climbed = 0;
    if (from_file) {
        // The value is the file's line, not the name's expression: cut
        // when the line went on past 256 characters.
        g_value_cut = false;
        std::string fname = trim_right(value);
        int ch = channel_find(fname, CH_OPEN_FIRST, CH_OPEN_LAST);
        if (ch == 0) {
            msg_print("*** File not opened : " + fname);
            return fail();
        }
        std::string text;
        int st = channel_read_line(ch, text);
        if (st == ST_END_MACRO) {
            if (ch >= 30 && ch <= 39) g_input.eof[ch] = 1;
            value.clear();
            // The end of the file is a success with an empty value, unless an interrupt is
            // pending.
            status = g_interrupt ? ST_ERROR : ST_OK;
        } else if (st != ST_OK) {
            return fail();
        } else {
            value = input_clean(text);
            g_value_cut = channel(ch).last_cut;
            status = ST_OK;
        }
    }
    return finish();
}
