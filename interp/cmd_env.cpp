// Commands on the program's environment: the shell and the working
// directory, the diagnostic switches, printing, the user text files of
// OPEN, the journal, the macro variables and their dbm binding, the
// progress report, the macro path and prompt, CONFIG, HELP and the end of
// the run.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <span>

#include "gui/gui.hpp"
#include "interp/commands.hpp"
#include "interp/dispatch.hpp"
#include "lang/channels.hpp"
#include "lang/dbarray.hpp"
#include "lang/expr.hpp"
#include "lang/format.hpp"
#include "lang/input.hpp"
#include "lang/journal.hpp"
#include "lang/msg.hpp"
#include "lang/params.hpp"
#include "lang/profile.hpp"
#include "lang/startup.hpp"
#include "lang/status.hpp"
#include "lang/system.hpp"
#include "lang/vars.hpp"

namespace {

// One word, after pushing its prompt line (none when prompt is null).
int read_word(const char* prompt, std::string& value)
{
    if (prompt) param_push_prompt(prompt);
    return param_get_string(value);
}

// A 0/1 switch: any value other than 1 stores 0.
int read_switch(const char* prompt, int& field)
{
    if (prompt) param_push_prompt(prompt);
    int v = field;
    if (param_get_int(v) != ST_OK) return interp_fail("Error in reading.");
    field = v == 1 ? 1 : 0;
    return ST_OK;
}

// The channel 30..39 of an OPENed file, or 0.
int open_file_channel(const std::string& name)
{
    return channel_find(trim(name), CH_OPEN_FIRST, CH_OPEN_LAST);
}

int cmd_sh()
{
    if (is_blank(g_input.line)) {
        term_line(" Get back to ORVU by typing ^D");
        sys_shell("");
        term_line(" And Back to ORVU Again.........");
        return ST_OK;
    }
    std::string command;
    if (param_get_string(command) != ST_OK) return interp_fail("Error in reading.");
    // Never run cut: a cut path names another file.
    if (param_value_was_cut()) return interp_fail(INPUT_LINE_TOO_LONG);
    sys_shell(command);
    return ST_OK;
}

int cmd_cd()
{
    std::string dir;
    if (param_get_string(dir) != ST_OK) return interp_fail("Error in reading.");
    // sys_change_dir has said what went wrong.
    return sys_change_dir(dir) == 0 ? ST_OK : ST_ERROR;
}

int cmd_debug() { return read_switch(nullptr, g_input.debug); }
int cmd_verbose() { return read_switch(nullptr, g_input.verbose); }
int cmd_refmacro() { return read_switch("No display during macro (0/1)", g_input.refmacro); }

int cmd_timer()
{
    int was = g_input.timer;
    if (was) sys_timer_report();
    int v = was;
    if (param_get_int(v) != ST_OK) return interp_fail("Error in reading.");
    if (v == 1) {
        g_input.timer = 1;
        if (!was) sys_timer_start();
        return ST_OK;
    }
    g_input.timer = 0;
    return v == 0 ? ST_OK : interp_fail("error with value");
}

int cmd_print()
{
    std::string text;
    if (read_word("String to output", text) != ST_OK) return interp_fail("Error in reading.");
    msg_print(input_clean(text));
    return ST_OK;
}

// FPRINT writes where the file stands: at its start after OPEN, or after
// the lines read from it. A regular file then ends with the line written,
// as a sequential file does, so OPEN and FPRINT on an existing file
// replace its content. A device or a pipe is only written to.
int cmd_fprint()
{
    std::string name, text;
    if (read_word("Enter output file", name) != ST_OK) return interp_fail("Error in reading.");
    if (read_word("String to output", text) != ST_OK) return interp_fail("Error in reading.");
    int ch = open_file_channel(name);
    if (ch == 0) return interp_fail("file not OPENed");
    FILE* fp = channel(ch).fp;
    std::string record = " " + trim_right(text) + "\n";
    struct stat st;
    const bool regular = fstat(fileno(fp), &st) == 0 && S_ISREG(st.st_mode);
    bool ok = true;
    if (regular) {
        // After a last line read without its newline the record starts a
        // line of its own.
        long at = std::fseek(fp, 0, SEEK_CUR) == 0 ? std::ftell(fp) : -1;
        char before = '\n';
        ok = at >= 0 && (at == 0 || pread(fileno(fp), &before, 1, at - 1) == 1);
        if (before != '\n') record.insert(0, "\n");
    }
    ok = ok && std::fwrite(record.data(), 1, record.size(), fp) == record.size() && std::fflush(fp) == 0;
    if (ok && regular) {
        long end = std::ftell(fp);
        ok = end >= 0 && ftruncate(fileno(fp), end) == 0;
    }
    // What went of the record cannot be taken back: the file is cut.
    if (!ok) return interp_fail("error in writing: the file " + channel(ch).name + " is incomplete");
    return ST_OK;
}

int cmd_message()
{
    std::string text;
    if (read_word("Enter string", text) != ST_OK) return interp_fail("Error in reading.");
    param_push_prompt(text);
    g_prompts.keep = 1;
    return ST_OK;
}

int cmd_dump()
{
    var_dump();
    return ST_OK;
}

int cmd_close()
{
    std::string name;
    if (param_get_string(name) != ST_OK) return interp_fail("Error in reading.");
    int ch = open_file_channel(name);
    if (ch == 0) return interp_fail("file not OPENed");
    channel_close(ch);
    g_input.eof[ch] = 0;
    return ST_OK;
}

int cmd_open()
{
    std::string name;
    if (param_get_string(name) != ST_OK) return interp_fail("Error in reading.");
    name = trim(name);
    if (int ch = channel_find(name)) {
        // Open already: reading starts again at the first line.
        if (ch < CH_OPEN_FIRST || ch > CH_OPEN_LAST) return interp_fail("file not OPENed");
        std::rewind(channel(ch).fp);
        g_input.eof[ch] = 0;
        return ST_OK;
    }
    int ch = CH_OPEN_FIRST;
    while (ch <= CH_OPEN_LAST && channel_is_open(ch)) ++ch;
    if (ch > CH_OPEN_LAST) return interp_fail("to many OPENed files");
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT, 0666);
    FILE* fp = fd < 0 ? nullptr : fdopen(fd, "r+");
    if (!fp) {
        if (fd >= 0) ::close(fd);
        return interp_fail("unable to open file");
    }
    channel_close(ch);
    channel(ch).fp = fp;
    channel(ch).name = name;
    g_input.eof[ch] = 0;
    return ST_OK;
}

int cmd_connect()
{
    std::string name;
    if (param_get_string(name) != ST_OK) return interp_fail("Error in reading.");
    if (journal_connect(name) != ST_OK) return interp_fail("unable to open file");
    return ST_OK;
}

int cmd_disconnect() { return journal_disconnect(); }

// The name of SET and UNSET: letters, digits and "_", with an optional
// index in square brackets that is evaluated. Gives "$" and the name;
// false on a malformed name.
bool checked_var_name(const std::string& word, std::string& var)
{
    std::string w = trim(word);
    size_t i = 0;
    while (i < w.size() && w[i] != '[') {
        if (!text_is_name_char(w[i])) return false;
        ++i;
    }
    if (i == 0) return false;
    var = "$" + w.substr(0, i);
    if (i == w.size()) return true;
    size_t close = w.find(']', i + 1);
    if (close == std::string::npos || close == i + 1) return false;
    std::string index;
    if (expr_evaluate(w.substr(i + 1, close - i - 1), index) != ST_OK) return false;
    var += "[" + trim_right(index) + "]";
    return true;
}

int cmd_unset()
{
    std::string word, var;
    if (read_word("Which variable ?", word) != ST_OK || !checked_var_name(word, var))
        return interp_fail("Syntax error.");
    return var_unset(var, g_input.context);
}

int cmd_munset()
{
    for (;;) {
        std::string word = "*";
        if (read_word("Enter list of variables, finish with a *", word) != ST_OK) return ST_ERROR;
        word = trim(word);
        if (word == "*") return ST_OK;
        if (var_unset("$" + word, g_input.context) != ST_OK) return ST_ERROR;
    }
}

int cmd_set()
{
    std::string word, var;
    if (param_get_string(word) != ST_OK || !checked_var_name(word, var)) return interp_fail("Syntax error.");
    // The operator is "=" when the line ends after the name: the value is
    // then asked for directly.
    std::string op = "=";
    if (!is_blank(g_input.line) && param_get_string(op) != ST_OK) return interp_fail("Error in reading.");
    op = trim(op);
    int context;
    if (op == "=") context = g_input.context;
    else if (op == ":=") context = CONTEXT_GLOBAL;
    else return interp_fail("Syntax error.");
    std::string value;
    // The current value (of a variable of the table only) is the default.
    std::string key = var;
    if (int slot = var_find_slot(key, context)) value = var_entry(slot).value;
    if (param_get_string(value) != ST_OK) return interp_fail("Error in reading.");
    if (var_set(var, context, value) != ST_OK) return interp_fail("Syntax error.");
    return ST_OK;
}

int cmd_initinprogress()
{
    int n = 0;
    param_push_prompt("how many iteration ?");
    if (param_get_int(n) != ST_OK) return interp_fail("Error in reading.");
    progress_start(n);
    return ST_OK;
}

int cmd_inprogress()
{
    int i = 0;
    param_push_prompt("which iteration ?");
    if (param_get_int(i) != ST_OK) return interp_fail("Error in reading.");
    progress_step(i);
    return ST_OK;
}

int cmd_setpath()
{
    std::string path = g_input.macro_path;
    if (read_word("Enter new path", path) != ST_OK) return interp_fail("Error in reading.");
    g_input.macro_path = path;
    return ST_OK;
}

int cmd_setprompt()
{
    std::string prompt = g_input.prompt;
    if (read_word("Enter new prompt", prompt) != ST_OK) {
        g_input.prompt = "Orvu>";
        input_set_prompt(g_input.prompt);
        return interp_fail("Error in reading.");
    }
    g_input.prompt = prompt;
    input_set_prompt(trim_right(prompt));
    return ST_OK;
}

int cmd_dbopen()
{
    // The dbm file becomes the current file name.
    std::string file = g_file_names.name;
    if (read_word("enter database name", file) != ST_OK) return interp_fail("Error in reading.");
    g_file_names.name = file;
    std::string array;
    if (read_word("enter associative array name", array) != ST_OK) return interp_fail("Error in reading.");
    return dbarray_open(file, array);
}

int cmd_dbclose()
{
    std::string array;
    if (read_word("enter associative array name", array) != ST_OK) return interp_fail("Error in reading.");
    return dbarray_close(array);
}

int cmd_config()
{
    msg_print(std::string("ORVU Version : ") + ORVU_VERSION);
    msg_print_int("Memory available (in kwords) :", kBuildProfile.mem_max / 1024);
    msg_print_int("        protected area in 3D :", kBuildProfile.mem_pro_3d() / 1024);
    msg_print_int("        protected area in 2D :", kBuildProfile.mem_pro_2d() / 1024);
    msg_print_int("        protected area in 1D :", kBuildProfile.mem_pro_1d / 1024);
    msg_print("");
    msg_print_int("     max number of variables :", kBuildProfile.var_max);
    msg_print("");
    msg_print("Operating system : " + sys_config_os_text());
    msg_print("Graphic manager : " + disp_graphics_name());
    msg_print(g_gui.config_graph ? "Graphic mode is ACTIVE" : "Graphic mode is INACTIVE");
    msg_print("Plotter driver : " + plot_driver_name());
    return ST_OK;
}

int cmd_help()
{
    std::string topic = "help";
    if (!is_blank(g_input.line) && read_word("Enter command name :", topic) != ST_OK)
        return interp_fail("Error in reading.");
    sys_help(topic);
    return ST_OK;
}

// Inside a macro EXIT ends the macro; at the terminal it ends the run.
int cmd_exit()
{
    if (g_input.level > LEVEL_TERMINAL) return ST_END_MACRO;
    return interp_exit_dialog();
}

const CommandRow kRows[] = {
    {"SH", cmd_sh},
    {"CD", cmd_cd},
    {"DEBUG", cmd_debug},
    {"VERBOSE", cmd_verbose},
    {"TIMER", cmd_timer},
    {"PRINT", cmd_print},
    {"FPRINT", cmd_fprint},
    {"MESSAGE", cmd_message},
    {"DUMP", cmd_dump},
    {"CLOSE", cmd_close},
    {"OPEN", cmd_open},
    {"CONNECT", cmd_connect},
    {"DISCONNECT", cmd_disconnect},
    {"UNSET", cmd_unset},
    {"MUNSET", cmd_munset},
    {"SET", cmd_set},
    {"INITINPROGRESS", cmd_initinprogress},
    {"INPROGRESS", cmd_inprogress},
    {"SETPATH", cmd_setpath},
    {"SETPROMPT", cmd_setprompt},
    {"DBOPEN", cmd_dbopen},
    {"DBCLOSE", cmd_dbclose},
    {"REFMACRO", cmd_refmacro},
    {"CONFIG", cmd_config},
    {"HELP", cmd_help},
    {"H", cmd_help},
    {"EXIT", cmd_exit},
    {"BYE", cmd_exit},
    {"QUIT", cmd_exit},
};

} // namespace

std::span<const CommandRow> env_commands() { return kRows; }
