#include "interp/dispatch.hpp"

#include <cstdio>

#include "data/work_area.hpp"
#include "files/block_cache.hpp"
#include "gui/gui.hpp"
#include "interp/commands.hpp"
#include "lang/channels.hpp"
#include "lang/dbarray.hpp"
#include "lang/format.hpp"
#include "lang/input.hpp"
#include "lang/interrupt.hpp"
#include "lang/journal.hpp"
#include "lang/macro.hpp"
#include "lang/msg.hpp"
#include "lang/status.hpp"
#include "lang/system.hpp"
#include "lang/vars.hpp"

FileNames g_file_names;
InterpState g_interp;

int interp_read_file_name(const char* prompt, std::string& name)
{
    param_push_prompt(prompt);
    name = g_file_names.name;
    if (param_get_string(name) != ST_OK) return ST_ERROR;
    g_file_names.name = name;
    name = trim_right(name);
    return ST_OK;
}

int interp_fail(std::string_view text)
{
    msg_error(text);
    return ST_ERROR;
}

namespace {

// Closes the current macro level and returns to its caller.
void leave_level()
{
    int level = g_input.level;
    channel_close(level);
    var_drop_context(level);
    g_input.level = level - 1;
    g_input.context = g_input.level == LEVEL_TERMINAL ? g_input.saved_context : g_input.level;
}

// Error unwinding: every macro level is closed with a report.
int unwind(int status)
{
    sys_note_failure();
    while (g_input.level > LEVEL_TERMINAL) {
        int level = g_input.level;
        msg_print("*** Aborting execution of command file : " + trim_right(g_input.macro_name[level]));
        msg_print_int("*** At line : ", g_input.line_number[level]);
        leave_level();
    }
    if (g_input.debug) term_line(ListRecord().text("ERROR code :").i(status).str());
    msg_print("*** Error in processing command : " + g_interp.keyword);
    return ST_ERROR;
}

// Unknown word: a macro file called by its name.
int call_macro(const std::string& word)
{
    if (g_input.level == LEVEL_MAX) return interp_fail("Too many recursive macro calls, (9 maximum).");
    int next = g_input.level + 1;
    std::string args = g_input.line;
    if (macro_open_file(word, next) != ST_OK) {
        msg_print(trim_right(word) + " : command unknown");
        return ST_ERROR;
    }
    if (g_input.level == LEVEL_TERMINAL) g_input.saved_context = g_input.context;
    g_input.macro_args[next] = args;
    g_input.macro_name[next] = word;
    g_input.level = next;
    g_input.context = next;
    g_input.line.clear();
    g_input.line_number[next] = 0;
    return ST_OK;
}

// "@name": the name is read with the parameter engine, so "@$file" works.
int call_macro_at(const std::string& word)
{
    if (g_input.level == LEVEL_MAX) return interp_fail("Too many recursive macro calls, (9 maximum).");
    if (g_input.level == LEVEL_TERMINAL) g_input.saved_context = g_input.context;
    int next = g_input.level + 1;
    g_input.line = word.substr(1) + g_input.line;
    // A lone "@" at the end of the line asks for the name, offering the
    // last one used at that level.
    std::string& name = g_input.macro_name[next];
    if (param_get_string(name) != ST_OK) return interp_fail("Error in reading.");
    g_input.macro_args[next] = g_input.line;
    if (macro_open_file(name, next) != ST_OK) return interp_fail("unable to open file");
    g_input.level = next;
    g_input.line.clear();
    g_input.line_number[next] = 0;
    g_input.context = next;
    return ST_OK;
}

int finish(int status)
{
    g_interp.running -= 1;
    if (g_journal.printed) {
        g_journal.printed = 0;
        if (g_gui.config_graph) input_show_prompt(0);
    }
    // The run ends on quit: a display lost meanwhile must not take the
    // quit, and the answer about the journal, away.
    if (status == ST_QUIT) return status;
    disp_set_cursor_all(0);
    if (g_gui.config_graph) gui_busy_cursor_off();
    return status;
}

} // namespace

void interp_abandon()
{
    if (g_interp.running == 0) return;
    g_interp.running = 0;
    unwind(ST_ERROR);
    g_input.line.clear();
    g_prompts = PromptStack{};
    // A Control-C meanwhile belonged to the command.
    sys_arm_interrupt();
}

int execute_command(std::string_view text)
{
    g_interp.running += 1;
    std::string line = input_clean(text.substr(0, std::min<size_t>(text.size(), 256)));
    g_input.line = line;
    // The keyword belongs to this call: a line whose first word cannot be
    // read reports no keyword of an earlier line.
    g_interp.keyword.clear();
    // A terminal line is journaled here, once and without its trailing
    // blanks, so that the journal run as a macro repeats the run once.
    if (g_input.level == LEVEL_TERMINAL) journal_record(trim_right(line));
    if (g_input.verbose) term_line(" " + trim_right(line));
    // Only a line that began with the timer on is timed: TIMER 1 itself
    // prints nothing, the lines after it each end with the timer line.
    const bool timed = g_input.level == LEVEL_TERMINAL && g_input.timer;
    if (timed) sys_timer_start();
    disp_set_cursor_all(2);
    if (g_gui.config_graph) gui_busy_cursor_on();

    for (;;) {
        int status = ST_OK;
        if (is_blank(g_input.line)) {
            // The line is used up: end at the terminal, or read the macro's next line.
            if (g_input.level == LEVEL_TERMINAL) {
                int drawn = ST_OK;
                if (g_windows.refresh) {
                    const unsigned long mark = gui_drawing_mark();
                    disp_refresh_all();
                    g_windows.refresh = 0;
                    drawn = gui_drawing_status(mark);
                }
                if (timed && g_input.timer) sys_timer_report();
                if (g_gui.config_graph) box_zoom_reset_readout();
                return finish(drawn);
            }
            if (g_windows.refresh && g_input.refmacro) {
                const unsigned long mark = gui_drawing_mark();
                disp_refresh_all();
                g_windows.refresh = 0;
                if (gui_drawing_status(mark) != ST_OK) return finish(unwind(ST_ERROR));
            }
            int st = input_read_line(0);
            if (st == ST_OK) {
                // A line that runs no command (a blank line, a label) still
                // lets Control-C stop the macro, at the end of a command below.
                if (!g_interrupt) continue;
            } else if (st != ST_END_MACRO) {
                interp_fail("Error in reading.");
                return finish(unwind(ST_ERROR));
            } else {
                status = ST_END_MACRO;
            }
        } else {
            std::string word;
            if (param_get_string(word) != ST_OK) {
                interp_fail("Syntax error.");
                return finish(unwind(ST_ERROR));
            }
            g_interp.keyword = upper(word.substr(0, std::min<size_t>(word.size(), 32)));
            area_update_current_size();

            char first = word.empty() ? ' ' : word[0];
            if (first == ';') {
                g_input.line.clear();
            } else if (first == '=') {
                g_input.line.clear();
                if (!g_interrupt) continue;
            } else if (first == '@') {
                status = call_macro_at(word);
            } else if (CommandFn run = interp_find_command(g_interp.keyword)) {
                // An X error in what it drew fails the command.
                const unsigned long mark = gui_drawing_mark();
                status = run();
                if (status == ST_OK) status = gui_drawing_status(mark);
            } else {
                status = call_macro(word);
            }
        }

        // End of the macro (its end of file, or EXIT inside it): back to the
        // caller, whose line goes on with the arguments the macro left.
        if (status == ST_END_MACRO) {
            if (g_input.level > LEVEL_TERMINAL) {
                std::string args = g_input.macro_args[g_input.level];
                leave_level();
                g_input.line = args;
            }
            status = ST_OK;
        }

        // End of a command.
        if (status == ST_QUIT) return finish(ST_QUIT);
        if (g_interrupt) {
            interp_fail("Aborted by user.");
            sys_arm_interrupt();
            return finish(unwind(ST_ERROR));
        }
        if (status != ST_OK) return finish(unwind(status));
        if (g_input.line.rfind("%%", 0) == 0) g_input.line = g_input.line.substr(2);
        if (g_interp.keyword != "MESSAGE") g_prompts.count = 0;
    }
}

int interp_exit_dialog()
{
    for (;;) {
        param_push_prompt("Do you want to keep the LOG file? (y/n)");
        std::string answer = "n";
        if (param_get_string(answer) != ST_OK) return interp_fail("Error in reading.");
        answer = upper(trim(answer));
        char c = answer.empty() ? ' ' : answer[0];
        if (c == 'N' || c == 'Y') {
            interp_shutdown(c == 'N');
            return ST_QUIT;
        }
        if (c == 'C') return ST_OK;
        if (c == '?') sys_help("log");
    }
}

void interp_shutdown(bool remove_journal)
{
    // Changed cache blocks go back first, so a failure is still told (and
    // journalled) before the run ends.
    for (const std::string& name : cache_flush_each()) {
        msg_error("error in writing " + name);
        sys_note_failure();
    }
    journal_close(remove_journal);
    dbarray_close_all();
}
