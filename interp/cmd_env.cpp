// Commands on the program's environment: printing, the journal, the end
// of the run.
#include <span>

#include "interp/commands.hpp"
#include "interp/dispatch.hpp"
#include "lang/format.hpp"
#include "lang/input.hpp"
#include "lang/journal.hpp"
#include "lang/msg.hpp"
#include "lang/status.hpp"

namespace {

int cmd_print()
{
    param_push_prompt("String to output");
    std::string text;
    if (param_get_string(text) != ST_OK) return interp_fail("Error in reading.");
    msg_print(input_clean(text));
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

// Inside a macro EXIT ends the macro; at the terminal it ends the run.
int cmd_exit()
{
    if (g_input.level > LEVEL_TERMINAL) return ST_END_MACRO;
    return interp_exit_dialog();
}

const CommandRow kRows[] = {
    {"PRINT", cmd_print},
    {"CONNECT", cmd_connect},
    {"DISCONNECT", cmd_disconnect},
    {"EXIT", cmd_exit},
    {"BYE", cmd_exit},
    {"QUIT", cmd_exit},
};

} // namespace

std::span<const CommandRow> env_commands() { return kRows; }
