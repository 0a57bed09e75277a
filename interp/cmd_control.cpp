// Control structures of macro files: GOTO, block and one-line IF, WHILE,
// FOR and ERROR. Every jump repositions the current level's file through
// its line index. The line numbers a scan finds are kept as variables of
// the macro's own context, so that a loop is scanned once per run of the
// macro and the entries vanish with the level.
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>

#include "interp/commands.hpp"
#include "interp/dispatch.hpp"
#include "lang/expr.hpp"
#include "lang/format.hpp"
#include "lang/input.hpp"
#include "lang/macro.hpp"
#include "lang/msg.hpp"
#include "lang/params.hpp"
#include "lang/status.hpp"
#include "lang/vars.hpp"

namespace {

constexpr const char* kReserved = "$reserved";
constexpr const char* kIfUnmatched = "IF without matching ENDIF / ELSE / ELSIF";
constexpr const char* kWhileUnmatched = "WHILE without matching ENDWHILE";
constexpr const char* kForUnmatched = "FOR without matching ENDFOR";

bool in_macro() { return g_input.level > LEVEL_TERMINAL; }
int macro_only() { return interp_fail("Command available in macro only."); }
int current_line() { return g_input.line_number[g_input.level]; }

// Entries of loops are named by their line and kind ("12 WHILE"); a label
// entry is "=" and the label, which no line number can produce.
std::string entry_name(int line, const char* kind)
{
    char buf[48];
    auto r = std::to_chars(buf, buf + 16, line);
    *r.ptr++ = ' ';
    std::string name(buf, r.ptr);
    name += kind;
    return name;
}

// An entry of the macro's context (or a global one), looked up once.
bool cache_get(const std::string& name, std::string& value)
{
    std::string key = name;
    int slot = var_find_slot(key, g_input.context);
    if (slot == 0) return false;
    value = var_entry(slot).value;
    return true;
}

bool cache_get_line(const std::string& name, int& line)
{
    std::string value;
    double n = 0;
    if (!cache_get(name, value) || fmt_read_number(value, n) != 0) return false;
    line = (int)n;
    return true;
}

int cache_set(const std::string& name, const std::string& value)
{
    return var_set(name, g_input.context, value);
}

int read_condition(bool& truth)
{
    int v = 0;
    if (param_get_int(v) != ST_OK) return ST_ERROR;
    truth = v != 0;
    return ST_OK;
}

char last_nonblank(const std::string& s)
{
    size_t e = s.find_last_not_of(' ');
    return e == std::string::npos ? ' ' : s[e];
}

int cmd_goto()
{
    if (!in_macro()) return macro_only();
    std::string label;
    if (param_get_string(label) != ST_OK) return interp_fail("Error in reading.");
    label = trim(label);
    std::string name = upper("=" + label).substr(0, VAR_NAME_LEN);
    int line = 0;
    if (cache_get_line(name, line)) {
        // The line after the label may be this very line: it runs again.
        if (macro_goto_line(line + 1, true) != ST_OK) return interp_fail("Error in reading.");
        return ST_OK;
    }
    // The label line is left in the buffer; the label rule skips it.
    if (macro_find_label(name) != ST_OK) return interp_fail("Label not found : " + label);
    return cache_set(name, std::to_string(current_line()));
}

// IF: a block IF when THEN follows the condition, else a one-line IF whose
// command is the word after the condition.
int cmd_if()
{
    for (;;) {
        bool truth = false;
        if (read_condition(truth) != ST_OK) return interp_fail("Error in reading.");
        // The line as typed from the word on: a "\" that ends it asks for
        // the next line even when the word is its last one.
        std::string typed = g_input.line;
        std::string word;
        if (param_get_string(word) != ST_OK) return interp_fail("Error in reading.");
        if (upper(word) != "THEN") {
            if (truth) {
                // A command an expression or a file line made longer than
                // a line holds is refused, as such a line typed would be.
                if (param_value_was_cut()) return interp_fail(INPUT_LINE_TOO_LONG);
                g_input.line = word + " " + g_input.line;
                return ST_OK;
            }
            // Dropped with the lines it continues on.
            std::string tail = !is_blank(g_input.line) ? g_input.line : trim(typed) == "\\" ? word : typed;
            while (last_nonblank(tail) == '\\') {
                if (input_read_line(1) != ST_OK) break;
                tail = g_input.line;
            }
            g_input.line.clear();
            return ST_OK;
        }
        if (!in_macro()) return macro_only();
        if (truth) return ST_OK;
        int elsif = 0;
        if (macro_skip_block(2, elsif) != ST_OK) return interp_fail(kIfUnmatched);
        if (!elsif) return ST_OK;
        // ELSIF: its condition and THEN are on the rest of the line.
    }
}

// Met while running a branch: the rest of the IF is skipped.
int cmd_else()
{
    if (!in_macro()) return macro_only();
    int elsif = 0;
    if (macro_skip_block(1, elsif) != ST_OK) return interp_fail(kIfUnmatched);
    return ST_OK;
}

int cmd_elsif()
{
    if (!in_macro()) return macro_only();
    int elsif = 0;
    if (macro_skip_block(3, elsif) != ST_OK) return interp_fail(kIfUnmatched);
    return ST_OK;
}

int cmd_endif() { return in_macro() ? ST_OK : macro_only(); }

int cmd_while()
{
    if (!in_macro()) return macro_only();
    int here = current_line();
    std::string name = entry_name(here, "WHILE");
    int end_line = 0;
    std::string value;
    if (!cache_get(name, value)) {
        if (cache_set(name, kReserved) != ST_OK) return ST_ERROR;
        int elsif = 0;
        if (macro_skip_block(4, elsif) != ST_OK) return interp_fail(kWhileUnmatched);
        end_line = current_line();
        if (cache_set(name, std::to_string(end_line)) != ST_OK) return ST_ERROR;
        if (cache_set(entry_name(end_line, "ENDWHILE"), std::to_string(here)) != ST_OK) return ST_ERROR;
        if (macro_goto_line(here) != ST_OK) return interp_fail(kWhileUnmatched);
        std::string word;
        if (is_blank(g_input.line) || param_get_string(word) != ST_OK || upper(word) != "WHILE")
            return interp_fail("Syntax error.");
    } else if (!cache_get_line(name, end_line)) {
        return interp_fail(kWhileUnmatched);
    }
    bool truth = false;
    if (read_condition(truth) != ST_OK) return interp_fail("Error in reading.");
    if (truth) return ST_OK;
    if (macro_goto_line(end_line + 1) != ST_OK) return interp_fail(kWhileUnmatched);
    return ST_OK;
}

int cmd_endwhile()
{
    if (!in_macro()) return macro_only();
    int start = 0;
    if (!cache_get_line(entry_name(current_line(), "ENDWHILE"), start)) return interp_fail(kWhileUnmatched);
    if (macro_goto_line(start) != ST_OK) return interp_fail(kWhileUnmatched);
    return ST_OK;
}

// The state of a FOR loop, kept as the text of its entry. The value moves
// in 64 bits, so a loop that ends at the largest int32 still ends.
struct ForRecord {
    long long end_line = 0, value = 0, end = 0, step = 0;
};

std::string record_text(const ForRecord& r)
{
    char buf[96];
    char* p = buf;
    for (long long v : {r.end_line, r.value, r.end, r.step}) {
        if (p != buf) *p++ = ' ';
        p = std::to_chars(p, buf + sizeof buf, v).ptr;
    }
    return std::string(buf, p);
}

// Four integers, each after optional white space and sign (as scanf reads them).
bool record_parse(const std::string& text, ForRecord& r)
{
    const char* p = text.c_str();
    const char* end = p + text.size();
    for (long long* v : {&r.end_line, &r.value, &r.end, &r.step}) {
        while (p < end && std::isspace((unsigned char)*p)) ++p;
        if (p < end && *p == '+' && p + 1 < end && *(p + 1) != '-') ++p;
        auto res = std::from_chars(p, end, *v);
        if (res.ec != std::errc()) return false;
        p = res.ptr;
    }
    return true;
}

// One word of the FOR line; a FOR line never asks the user for one.
bool for_word(std::string& word)
{
    if (is_blank(g_input.line)) return false;
    return param_get_string(word) == ST_OK;
}

bool for_int(int& value)
{
    if (is_blank(g_input.line)) return false;
    return param_get_int(value) == ST_OK;
}

// The whole FOR line: FOR name = start TO end [STEP step]. Sets the loop
// variable to the start text as typed.
int for_parse(int end_line, ForRecord& r)
{
    std::string word, name, start;
    if (!for_word(word) || upper(word) != "FOR") return ST_ERROR;
    if (!for_word(name) || !for_word(word) || word != "=" || !for_word(start)) return ST_ERROR;
    if (var_set("$" + trim(name), g_input.context, start) != ST_OK) return ST_ERROR;
    double first = 0;
    if (expr_text_to_number(start, first) != ST_OK || !(std::fabs(first) < 2147483648.0)) return ST_ERROR;
    int end = 0, step = 1;
    if (!for_word(word) || upper(word) != "TO" || !for_int(end)) return ST_ERROR;
    if (!is_blank(g_input.line)) {
        if (!for_word(word)) return ST_ERROR;
        if (upper(word) == "STEP") {
            if (!for_int(step) || step == 0) return ST_ERROR;
            word.clear();
            if (!is_blank(g_input.line) && !for_word(word)) return ST_ERROR;
        }
        // Only a comment may follow.
        if (!word.empty()) {
            if (word[0] != ';') return ST_ERROR;
            g_input.line.clear();
        }
    }
    r.end_line = end_line;
    r.step = step;
    r.value = (long long)std::trunc(first) - step;
    r.end = end;
    return ST_OK;
}

int cmd_for()
{
    if (!in_macro()) return macro_only();
    std::string var;
    if (!for_word(var)) return interp_fail("Syntax error.");
    int here = current_line();
    std::string name = entry_name(here, "FOR");
    ForRecord r;
    std::string text;
    if (!cache_get(name, text)) {
        if (cache_set(name, kReserved) != ST_OK) return ST_ERROR;
        int elsif = 0;
        if (macro_skip_block(5, elsif) != ST_OK) return interp_fail(kForUnmatched);
        int end_line = current_line();
        if (cache_set(entry_name(end_line, "ENDFOR"), std::to_string(here)) != ST_OK) return ST_ERROR;
        if (macro_goto_line(here) != ST_OK) return interp_fail(kForUnmatched);
        if (for_parse(end_line, r) != ST_OK) return interp_fail("Syntax error.");
        if (cache_set(name, record_text(r)) != ST_OK) return ST_ERROR;
    } else if (!record_parse(text, r)) {
        return interp_fail(kForUnmatched);
    }
    r.value += r.step;
    if (r.step > 0 ? r.value > r.end : r.value < r.end) {
        // Over: the next arrival at this FOR starts afresh.
        var_unset(name, g_input.context);
        if (macro_goto_line((int)r.end_line + 1) != ST_OK) return interp_fail(kForUnmatched);
        return ST_OK;
    }
    if (cache_set(name, record_text(r)) != ST_OK) return ST_ERROR;
    return var_set("$" + trim(var), g_input.context, std::to_string(r.value));
}

int cmd_endfor()
{
    if (!in_macro()) return macro_only();
    int start = 0;
    if (!cache_get_line(entry_name(current_line(), "ENDFOR"), start)) return interp_fail(kForUnmatched);
    if (macro_goto_line(start) != ST_OK) return interp_fail(kForUnmatched);
    return ST_OK;
}

// ERROR: the macro's own message, then the usual unwinding.
int cmd_error()
{
    std::string text;
    if (param_get_string(text) != ST_OK) return interp_fail("Error in reading.");
    msg_error(input_clean(text));
    return ST_ERROR;
}

const CommandRow kRows[] = {
    {"GOTO", cmd_goto},   {"IF", cmd_if},       {"ELSE", cmd_else},         {"ELSIF", cmd_elsif},
    {"ENDIF", cmd_endif}, {"WHILE", cmd_while}, {"ENDWHILE", cmd_endwhile}, {"FOR", cmd_for},
    {"ENDFOR", cmd_endfor}, {"ERROR", cmd_error},
};

} // namespace

std::span<const CommandRow> control_commands() { return kRows; }
