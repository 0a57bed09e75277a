#include "lang/startup.hpp"

#include <string>

#include "data/spectral.hpp"
#include "data/work_area.hpp"
#include "files/block_cache.hpp"
#include "gui/gui.hpp"
#include "gui/view3d.hpp"
#include "interp/dispatch.hpp"
#include "lang/channels.hpp"
#include "lang/datadir.hpp"
#include "lang/format.hpp"
#include "lang/input.hpp"
#include "lang/interrupt.hpp"
#include "lang/journal.hpp"
#include "lang/macro.hpp"
#include "lang/msg.hpp"
#include "lang/profile.hpp"
#include "lang/status.hpp"
#include "lang/system.hpp"
#include "lang/vars.hpp"
#include "proc/peaks.hpp"

namespace {

// Defaults of every record of the system.
void set_defaults()
{
    g_file_names = FileNames{};
    g_prompts = PromptStack{};
    g_journal.printed = 0;
    g_input.timer = g_input.verbose = g_input.debug = g_input.refmacro = 0;
    g_input.home = sys_get_home();
    g_input.macro_path = trim_right(g_input.home) + "/macro " + datadir_path("macro");
    g_input.prompt = "Orvu>";
    input_set_prompt(g_input.prompt);
    g_gui.dialog_mode = 0;
    area_init();
    spec_set_defaults();
    peak_set_defaults();
    view3d_init();
    var_init();
    cache_init();
}

void run_startup_macro()
{
    if (macro_open_file("startup.g", CH_STARTUP) == ST_OK) {
        channel_close(CH_STARTUP);
        msg_print("Executing startup.g ....");
        execute_command("@startup.g");
    } else {
        msg_print("*** No startup macro was found ***");
        msg_print("Note that if a file startup.g is present in the Orvu PATH : ");
        msg_print(g_input.macro_path);
        msg_print("It will be executed when Orvu is started");
        if (g_gui.config_graph == 1) input_show_prompt(0);
    }
}

// With a display the toolkit loop runs the rest of the run, unless the
// connection goes.
void run_with_display()
{
    run_startup_macro();
    gui_main_loop();
}

} // namespace

void main_end_of_input()
{
    // End of standard input (or a terminal that can no longer be read): the
    // run ends as EXIT would with the default answer, so the journal is
    // removed and the next run in this HOME can start.
    term_line("");
    interp_shutdown(true);
    sys_exit(sys_run_status());
}

void main_program()
{
    sys_catch_file_size_limit();
    std::string home = trim_right(sys_get_home());
    if (!journal_create_default(home + "/orvu.log")) {
        term_line(" Cannot open the orvu.log file");
        term_line(" Check  o if the disk is full");
        term_line("        o if a protected orvu.log is already in your HOME directory");
        term_line("        o other possible error conditions...");
        sys_exit(1);
    }
    term_line("");
    sys_page_file(datadir_path("help/welcome.txt"));
    msg_print(std::string("Version : ") + ORVU_VERSION);
    msg_print_int("Memory available in kwords :", kBuildProfile.mem_max / 1024);
    msg_print("");
    sys_arm_interrupt();
    sys_blas_single_thread();
    set_defaults();
    g_gui.config_graph = gui_open_session();
    if (g_gui.config_graph == 0) msg_print("No graphic possible !");
    g_input.level = LEVEL_TERMINAL;
    g_input.context = CONTEXT_GLOBAL;

    if (g_gui.config_graph == 0) {
        run_startup_macro();
    } else if (!gui_watch_connection(run_with_display)) {
        // The display went away: what ran fails, and the run goes on at the
        // terminal as one that never had a display.
        msg_print("No graphic possible !");
        interp_abandon();
    }
    for (;;) {
        int status = input_read_line(0);
        // Running the old buffer again would repeat the last command.
        if (status != ST_OK) main_end_of_input();
        std::string line = g_input.line;
        line.resize(256, ' ');
        status = execute_command(line);
        if (status == ST_QUIT) sys_exit(sys_run_status());
    }
}
