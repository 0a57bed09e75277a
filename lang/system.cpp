#include "lang/system.hpp"

#include <dlfcn.h>
#include <sys/times.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "gui/gui.hpp"
#include "lang/channels.hpp"
#include "lang/datadir.hpp"
#include "lang/format.hpp"
#include "lang/line_read.hpp"
#include "lang/macro.hpp"
#include "lang/msg.hpp"
#include "lang/status.hpp"

namespace {
int g_progress_total = 0, g_progress_marks = 0;
}

int sys_page_file(const std::string& path)
{
    if (!channel_open(CH_PAGER, path, "r")) return 1;
    std::string text;
    int lines = 0;
    while (channel_read_line(CH_PAGER, text) == ST_OK) {
        term_line(" " + trim_right(text));
        if (++lines == 23) {
            lines = 0;
            term_write(" Type Return to continue...");
            term_flush();
            // End of standard input (or input that never ends a line) ends
            // the paging.
            std::string answer;
            if (line_read(stdin, answer, 256).status != ST_OK) break;
        }
    }
    channel_close(CH_PAGER);
    return 0;
}

void sys_help(std::string_view topic)
{
    std::string t = trim(topic);
    std::string word = t.substr(0, t.find(' '));
    // A topic is a file name inside the help folder, never a path out of it.
    bool plain = word.find('/') == std::string::npos;
    // Help files are named in lower case, so HELP EM and help em both find
    // em.hlp; a macro is still looked up by the name as typed.
    std::string file = word.empty() ? "help" : lower(word);
    if (plain && sys_page_file(datadir_path("help/" + file + ".hlp")) == 0) return;
    if (word.empty() || macro_open_file(word, CH_HELP) != ST_OK) {
        term_line("     help not available");
        return;
    }
    term_line(" Macro file :");
    std::string line;
    while (channel_read_line(CH_HELP, line) == ST_OK && !line.empty() && line[0] == ';')
        term_line(" " + trim_right(line.substr(1)));
    term_line(" ");
    channel_close(CH_HELP);
}

int sys_shell(std::string_view command)
{
    std::string c = trim_right(command);
    term_flush();
    std::fflush(nullptr);
    if (is_blank(c)) c = "csh";
    return std::system(c.c_str());
}

int sys_change_dir(std::string_view path)
{
    std::string p = trim(path);
    int r = chdir(p.c_str());
    if (r != 0) term_line(" Change Directory Failed");
    return r;
}

std::string sys_get_home()
{
    const char* h = std::getenv("HOME");
    return h ? h : "";
}

float sys_cpu_times(float& user, float& system)
{
    static clock_t last_u = 0, last_s = 0;
    struct tms t;
    if (times(&t) == (clock_t)-1) return -1.0f;
    long hz = sysconf(_SC_CLK_TCK);
    user = (float)(t.tms_utime - last_u) / (float)hz;
    system = (float)(t.tms_stime - last_s) / (float)hz;
    last_u = t.tms_utime;
    last_s = t.tms_stime;
    return user + system;
}

// The timer base lives in sys_cpu_times, which counts from its previous
// call: starting reads the times, reporting reads them again.
void sys_timer_start()
{
    float u, s;
    sys_cpu_times(u, s);
}

void sys_timer_report()
{
    float u = 0, s = 0;
    float total = sys_cpu_times(u, s);
    msg_print(ListRecord().text("Total ").r(total).text(" User ").r(u).text(" System ").r(s).str().substr(1));
}

void progress_start(int n)
{
    g_progress_total = n;
    g_progress_marks = 0;
    if (g_gui.active) {
        box_progress_open(n);
        return;
    }
    term_write("In Progress : 0%");
    term_flush();
}

void progress_step(int i)
{
    if (g_gui.active) {
        box_progress_step(i);
        return;
    }
    // With no steps announced every step finishes the report at once.
    long long total = g_progress_total > 0 ? g_progress_total : 1;
    long long done = g_progress_total > 0 ? i : 1;
    while (g_progress_marks < 20 && g_progress_marks <= done * 20 / total) {
        switch (g_progress_marks) {
        case 4: term_write("25%"); break;
        case 9: term_write("50%"); break;
        case 14: term_write("75%"); break;
        case 19: term_write("100%\n"); break;
        default: term_write("."); break;
        }
        ++g_progress_marks;
        term_flush();
    }
}

std::string sys_config_os_text() { return "Linux"; }

namespace {
bool g_run_failed = false;
}

void sys_note_failure() { g_run_failed = true; }

int sys_run_status() { return g_run_failed && !isatty(STDIN_FILENO) ? 1 : 0; }

void sys_exit(int code)
{
    std::fflush(nullptr);
    std::exit(code);
}

void sys_blas_single_thread()
{
    // The program computes on one thread; a threaded BLAS would start a
    // worker per core for every large factorisation, which on a shared
    // machine costs far more than it gains. Looked up at run time so any
    // BLAS the build links against will do.
    using SetThreads = void (*)(int);
    auto set = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "openblas_set_num_threads"));
    if (!set) return;
    set(1);
    // The library started its workers when it was loaded; idle, they spin
    // on sched_yield for a while before they sleep, which costs every run
    // a tenth of a second of CPU per core. Stopped here; the library starts
    // them again itself should it ever want more than one thread.
    using Shutdown = int (*)();
    if (auto stop = reinterpret_cast<Shutdown>(dlsym(RTLD_DEFAULT, "blas_thread_shutdown_"))) stop();
}
