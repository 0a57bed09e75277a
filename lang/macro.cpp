#include "lang/macro.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "lang/channels.hpp"
#include "lang/datadir.hpp"
#include "lang/format.hpp"
#include "lang/input.hpp"
#include "lang/msg.hpp"
#include "lang/status.hpp"

namespace {

// Macro files are opened only when they are readable and no directory: a
// directory of the same name must not be taken for a macro. The file is
// opened once and never read to look at it, so that a FIFO keeps its start.
bool try_open(const std::string& path, int ch)
{
    if (path.empty()) return false;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return channel_open(ch, path, "r");
}

// Reads the next line of the file into the window, noting where every
// MARK_EVERY-th line starts. The window keeps its last MACRO_WINDOW lines
// (all of them for a file that cannot seek, which cannot be read again).
int read_from_file(Channel& c, int level, std::string& text)
{
    const int next = c.window_first + (int)c.window.size();
    if (!c.unseekable && (next - 1) % MARK_EVERY == 0 && (size_t)((next - 1) / MARK_EVERY) == c.marks.size()) {
        long pos = std::ftell(c.fp);
        if (pos >= 0) c.marks.push_back(pos);
        else if (next == 1) c.unseekable = true;
    }
    int st = channel_read_line(level, text);
    if (st != ST_OK) return st;
    c.window.push_back(text);
    c.window_cut.push_back(c.last_cut ? 1 : 0);
    if (!c.unseekable && c.window.size() > MACRO_WINDOW) {
        c.window.pop_front();
        c.window_cut.pop_front();
        c.window_first += 1;
    }
    return ST_OK;
}

// Reads the line after the level's current one: from the window when it
// holds it, else from the file, first repositioned on the last mark
// before the line when the line lies before the window.
int read_indexed(int level, std::string& text)
{
    Channel& c = channel(level);
    const int want = g_input.line_number[level] + 1;
    if (want < c.window_first) {
        if (c.marks.empty()) return ST_ERROR;
        size_t k = std::min((size_t)(want - 1) / MARK_EVERY, c.marks.size() - 1);
        if (std::fseek(c.fp, c.marks[k], SEEK_SET) != 0) return ST_ERROR;
        c.window.clear();
        c.window_cut.clear();
        c.window_first = (int)k * MARK_EVERY + 1;
    }
    while (c.window_first + (int)c.window.size() <= want) {
        int st = read_from_file(c, level, text);
        if (st != ST_OK) return st;
    }
    size_t i = (size_t)(want - c.window_first);
    text = c.window[i];
    c.last_cut = c.window_cut[i] != 0;
    return ST_OK;
}

} // namespace

int macro_open_file(std::string_view name_in, int ch)
{
    // A name longer than its 256 columns is refused: cut, it would name
    // another file.
    std::string name = trim(name_in);
    if (name.empty() || name.size() > 256) return ST_ERROR;
    if (try_open(name, ch)) return ST_OK;
    if (!is_blank(g_input.macro_path)) {
        std::string path = g_input.macro_path;
        size_t p = 0;
        while (p < path.size()) {
            while (p < path.size() && path[p] == ' ') ++p;
            if (p >= path.size()) break;
            size_t e = path.find(' ', p);
            if (e == std::string::npos) e = path.size();
            if (try_open(path.substr(p, e - p) + "/" + name, ch)) return ST_OK;
            p = e;
        }
        return ST_ERROR;
    }
    if (try_open(trim_right(g_input.home) + "/macro/" + name, ch)) return ST_OK;
    if (try_open(datadir_path("macro/" + name), ch)) return ST_OK;
    return ST_ERROR;
}

int macro_goto_line(int n, bool reread)
{
    int level = g_input.level;
    Channel& c = channel(level);
    if (!c.fp) return ST_ERROR;
    int& cur = g_input.line_number[level];
    if (n == cur && !reread) return ST_OK;
    if (n < 1) {
        cur = 0;
        g_input.line.clear();
        return ST_OK;
    }
    cur = n - 1;
    std::string text;
    int st = read_indexed(level, text);
    if (st == ST_END_MACRO) {
        // past the end: the next read ends the macro
        g_input.line.clear();
        cur = c.window_first + (int)c.window.size();
        return ST_OK;
    }
    if (st != ST_OK) return ST_ERROR;
    cur = n;
    g_input.line = input_clean(text);
    return ST_OK;
}

int macro_find_label(std::string_view label_in)
{
    int level = g_input.level;
    Channel& c = channel(level);
    if (!c.fp) return ST_ERROR;
    std::string label = upper(trim(label_in)).substr(0, 32);
    g_input.line_number[level] = 0;
    std::string text;
    for (;;) {
        int st = read_indexed(level, text);
        if (st != ST_OK) return ST_ERROR;
        g_input.line_number[level] += 1;
        text = input_clean(text);
        std::string l = trim_left(text);
        if (l.empty() || l[0] != '=') continue;
        // the label, then a blank or the end of the line
        std::string head = upper(l.substr(0, std::min(l.size(), label.size() + 1)));
        while (head.size() < label.size() + 1) head += ' ';
        if (head == label + " ") {
            g_input.line = text;
            return ST_OK;
        }
    }
}

// Reads the next line of the current macro level through the line index.
// A command line longer than its field is refused rather than run cut
// (a cut name names another file); a long comment line is harmless.
int macro_read_next(std::string& text)
{
    int st = read_indexed(g_input.level, text);
    if (st == ST_OK && channel(g_input.level).last_cut && trim_left(input_clean(text)).rfind(';', 0) != 0) {
        msg_print(INPUT_LINE_TOO_LONG);
        return ST_ERROR;
    }
    return st;
}

namespace {

// A skipped IF opens a block only when THEN follows its condition. The
// condition is passed over unevaluated; the word after it is read as a
// parameter (quotes removed, a "$" word replaced, an expression evaluated,
// a lone "\" continued on the next line). A line that is not run never
// asks the user, never takes a word of the macro's arguments and never
// reads a line of an OPENed file: such a word opens nothing.
bool if_opens_block(const std::string& rest)
{
    std::string cond;
    size_t end = 0;
    if (input_next_word(rest, cond, end, 1) != ST_OK) return false;
    std::string after = trim_left(rest.substr(std::min(end, rest.size())));
    if (is_blank(after)) return false;
    if (after.size() >= 2 && after[0] == '$' && after[1] == '_' && (after.size() == 2 || after[2] == ' '))
        return false;
    if (after.size() >= 2 && after[0] == '<' && after[1] != '=' && after[1] != ' ') return false;
    std::string saved = g_input.line;
    g_input.line = after;
    std::string word;
    int st = param_get_string(word);
    g_input.line = saved;
    return st == ST_OK && upper(trim(word)) == "THEN";
}

} // namespace

int macro_skip_block(int mode, int& elsif_found)
{
    int level = g_input.level;
    if (!channel(level).fp) return ST_ERROR;
    int depth = 0;
    std::string text;
    for (;;) {
        if (read_indexed(level, text) != ST_OK) return ST_ERROR;
        g_input.line_number[level] += 1;
        text = input_clean(text);
        size_t b = text.find_first_not_of(' ');
        if (b == std::string::npos) continue;
        size_t e = text.find(' ', b);
        std::string word = upper(text.substr(b, e == std::string::npos ? std::string::npos : e - b));
        std::string rest = e == std::string::npos ? std::string() : text.substr(e);
        if (word == "IF") {
            if (if_opens_block(rest)) ++depth;
            continue;
        }
        if (word == "WHILE" || word == "FOR") {
            ++depth;
            continue;
        }
        bool is_end = word == "ENDIF" || word == "ENDWHILE" || word == "ENDFOR";
        bool is_else = word == "ELSE" || word == "ELSIF";
        if (!is_end && !is_else) continue;
        if (depth > 0) {
            if (is_end) --depth;
            continue;
        }
        bool accept = false;
        switch (mode) {
        case 1: accept = word == "ENDIF"; break;
        case 2:
            accept = word == "ENDIF" || is_else;
            elsif_found = word == "ELSIF" ? 1 : 0;
            break;
        case 3:
            if (is_else) continue;
            accept = word == "ENDIF";
            break;
        case 4: accept = word == "ENDWHILE"; break;
        case 5: accept = word == "ENDFOR"; break;
        default: break;
        }
        if (!accept) return ST_ERROR;
        g_input.line = rest;
        return ST_OK;
    }
}
