/*
 * Runs command lines of the program under test in a confined setting and collects what goes wrong.
 * A Sandbox swaps the working directory and environment; a Harness silences standard output,
 * installs the crash and alarm handlers and raises the flag that the replaced system, posix_spawn,
 * posix_spawnp and chdir look at. Harness::run records the input, arms the alarm, executes the
 * line and checks the status and program state; problems wait in a list until the destructor
 * reports them. The flag, the recorded input and the saved handlers are shared globals, so only
 * one Harness may live at a time. A Sandbox has to be made before it and outlive it, since it
 * changes directory itself.
 */
#include "tests/unit/robust/robust_support.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
// Selects one of two ways to name the input on a crash: the sanitizer's death callback here, the
// program's own signal handlers otherwise.
#define ROBUST_SANITIZED 1
#endif

#include "data/sizes.hpp"
#include "data/spectral.hpp"
#include "data/work_area.hpp"
#include "gui/gui.hpp"
#include "gui/plot.hpp"
#include "interp/dispatch.hpp"
#include "lang/channels.hpp"
#include "lang/dbarray.hpp"
#include "lang/input.hpp"
#include "lang/interrupt.hpp"
#include "lang/journal.hpp"
#include "lang/status.hpp"
#include "lang/vars.hpp"

namespace {

// Set while a harness runs: the shell and chdir are refused.
volatile std::sig_atomic_t g_outside_blocked = 0;
// Never reset, so a test that wants the refusals of one command compares the count before and
// after.
int g_refused_calls = 0;

// What is running now, for the crash and hang reports. Plain storage so
// that a signal handler may write it out.
char g_case[2048];
// g_case has no terminator and may contain NUL bytes, so its length is kept here.
size_t g_case_len = 0;
// Tells the second ring from the first, and tells Harness::run that the interrupt came from the
// watchdog.
volatile std::sig_atomic_t g_alarm_rang = 0;

// Seconds before a line is interrupted, then before it counts as hung.
constexpr unsigned kInterruptAfter = 60;
// Counted from the first ring, so a hung line is aborted about 60 + 120 = 180 seconds after it
// started.
constexpr unsigned kHangAfter = 120;

// Uses plain write, which a signal handler may call, unlike stdio. The loop carries on after a
// partial write and gives up on an error.
void write_err(const char* s, size_t n)
{
    while (n > 0) {
        ssize_t k = ::write(2, s, n);
        if (k <= 0) return;
        s += k;
        n -= (size_t)k;
    }
}

void write_case(const char* why)
{
    write_err(why, std::strlen(why));
    write_err(g_case, g_case_len);
    write_err("\n", 1);
}

extern "C" void on_alarm(int)
{
    if (!g_alarm_rang) {
        g_alarm_rang = 1;
        g_interrupt = 1;   // as a user's Control-C
        write_case("\n[robust] interrupting a long-running input:\n");
        alarm(kHangAfter);
        return;
    }
    write_case("\n[robust] hang: the input ignored the interrupt:\n");
    // Without the sanitizer this also passes through on_fatal, as SIGABRT is among the signals it
    // handles.
    std::abort();
}

#ifdef ROBUST_SANITIZED
extern "C" void on_death() { write_case("\n[robust] sanitizer report on input:\n"); }
#else
struct sigaction g_old_fatal[4];
const int kFatal[4] = {SIGSEGV, SIGBUS, SIGFPE, SIGABRT};

extern "C" void on_fatal(int sig)
{
    write_case("\n[robust] crash on input:\n");
    // The default action is put back before the signal is raised again, so the process still dies
    // of the original signal and its parent sees that.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}
#endif

struct sigaction g_old_alarm;

} // namespace

// The guard: the test binary's own definitions come before the C
// library's, so every call from the program lands here first.
extern "C" int system(const char* command)
{
    if (g_outside_blocked) {
        ++g_refused_calls;
        return -1;
    }
    using Fn = int (*)(const char*);
    // RTLD_NEXT finds the definition after this one, the C library's; calling system by name here
    // would recurse.
    static Fn real = (Fn)dlsym(RTLD_NEXT, "system");
    return real ? real(command) : -1;
}

// The plot spooler is started without a shell; it is refused the same way.
extern "C" int posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                           const posix_spawnattr_t* attr, char* const argv[], char* const envp[])
{
    if (g_outside_blocked) {
        ++g_refused_calls;
        // posix_spawn hands back the error number itself, while chdir below returns -1 and sets
        // errno.
        return EACCES;
    }
    using Fn = int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                       char* const[], char* const[]);
    static Fn real = (Fn)dlsym(RTLD_NEXT, "posix_spawn");
    return real ? real(pid, path, actions, attr, argv, envp) : ENOSYS;
}

extern "C" int posix_spawnp(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                            const posix_spawnattr_t* attr, char* const argv[], char* const envp[])
{
    if (g_outside_blocked) {
        ++g_refused_calls;
        return EACCES;
    }
    using Fn = int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                       char* const[], char* const[]);
    static Fn real = (Fn)dlsym(RTLD_NEXT, "posix_spawnp");
    return real ? real(pid, file, actions, attr, argv, envp) : ENOSYS;
}

extern "C" int chdir(const char* path) noexcept
{
    if (g_outside_blocked) {
        ++g_refused_calls;
        errno = EACCES;
        return -1;
    }
    using Fn = int (*)(const char*);
    static Fn real = (Fn)dlsym(RTLD_NEXT, "chdir");
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    return real(path);
}

namespace robust {

// ---- Sandbox --------------------------------------------------------------

Sandbox::Sandbox()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "orvu-robust-XXXXXX").string();
    // mkdtemp fills in the XXXXXX within the buffer, so tmpl holds the real name afterwards.
    if (!mkdtemp(tmpl.data())) {
        ADD_FAILURE() << "cannot make a scratch directory";
        return;
    }
    // Set only once the directory exists: an empty path_ tells the destructor that there is
    // nothing to undo.
    path_ = tmpl;
    old_cwd_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
    if (const char* h = std::getenv("HOME")) {
        // Kept apart from the value, because a variable set to an empty text must be restored and
        // not unset.
        had_home_ = true;
        old_home_ = h;
    }
    if (const char* d = std::getenv("ORVU_DATADIR")) {
        had_datadir_ = true;
        old_datadir_ = d;
    }
    setenv("HOME", path_.c_str(), 1);
    setenv("ORVU_DATADIR", (path_ + "/share").c_str(), 1);
}

Sandbox::~Sandbox()
{
    if (path_.empty()) return;
    // Leaves the directory before it is removed.
    std::filesystem::current_path(old_cwd_);
    if (had_home_) setenv("HOME", old_home_.c_str(), 1);
    else unsetenv("HOME");
    if (had_datadir_) setenv("ORVU_DATADIR", old_datadir_.c_str(), 1);
    else unsetenv("ORVU_DATADIR");
    std::error_code ec;
    // With the error code a failed removal does not throw out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

void Sandbox::write(const std::string& name, std::string_view bytes) const
{
    std::ofstream f(file(name), std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), (std::streamsize)bytes.size());
}

std::string Sandbox::read(const std::string& name) const
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream f(file(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// ---- Harness --------------------------------------------------------------

Harness::Harness(bool watchdog) : watchdog_(watchdog)
{
    g_outside_blocked = 1;
    // Text already buffered must go out before descriptor 1 is redirected, or it would end up in
    // /dev/null.
    std::fflush(stdout);
    saved_stdout_ = ::dup(1);
    int null_fd = ::open("/dev/null", O_WRONLY);
    if (null_fd >= 0) {
        ::dup2(null_fd, 1);
        ::close(null_fd);
    }
    if (watchdog_) {
        struct sigaction sa {};
        sa.sa_handler = on_alarm;
        sigemptyset(&sa.sa_mask);
        // Lets system calls that the alarm breaks into resume where they can, instead of failing
        // with EINTR.
        sa.sa_flags = SA_RESTART;
        sigaction(SIGALRM, &sa, &g_old_alarm);
    }
#ifdef ROBUST_SANITIZED
    __sanitizer_set_death_callback(on_death);
#else
    struct sigaction fatal {};
    fatal.sa_handler = on_fatal;
    sigemptyset(&fatal.sa_mask);
    for (int i = 0; i < 4; ++i) sigaction(kFatal[i], &fatal, &g_old_fatal[i]);
#endif
}

Harness::~Harness()
{
    if (watchdog_) {
        // The alarm is cancelled before the old handler returns; a late ring under the default
        // action would end the process.
        alarm(0);
        sigaction(SIGALRM, &g_old_alarm, nullptr);
    }
#ifdef ROBUST_SANITIZED
    __sanitizer_set_death_callback(nullptr);
#else
    for (int i = 0; i < 4; ++i) sigaction(kFatal[i], &g_old_fatal[i], nullptr);
#endif
    // Flushed while descriptor 1 is still /dev/null, so leftover command output does not show up
    // in the test log.
    std::fflush(stdout);
    if (saved_stdout_ >= 0) {
        ::dup2(saved_stdout_, 1);
        ::close(saved_stdout_);
    }
    g_outside_blocked = 0;
    g_case_len = 0;
    // Reported once standard output is back, so that the messages show.
    const size_t shown = std::min<size_t>(problems_.size(), 25);
    for (size_t i = 0; i < shown; ++i) ADD_FAILURE() << problems_[i];
    if (problems_.size() > shown) ADD_FAILURE() << (problems_.size() - shown) << " more problems";
}

void Harness::note(std::string_view what)
{
    // Longer inputs are cut to the size of g_case, as the handlers cannot allocate.
    g_case_len = std::min(what.size(), sizeof g_case);
    std::memcpy(g_case, what.data(), g_case_len);
    // ROBUST_TRACE=1 lists every input before it runs: the way to find the
    // input behind a report that names none (an undefined-behaviour report
    // ends the run without the sanitizer's death callback).
    static const bool trace = std::getenv("ROBUST_TRACE") != nullptr;
    if (trace) write_case("[robust] ");
}

int Harness::run(std::string_view line, std::string_view what)
{
    if (what.empty()) what = line;
    note(what);
    g_alarm_rang = 0;
    if (watchdog_) alarm(kInterruptAfter);
    int st = execute_command(line);
    if (watchdog_) alarm(0);
    // Clears the watchdog's own interrupt, which would otherwise hit the next line. One raised
    // without the alarm is left alone.
    if (g_alarm_rang) g_interrupt = 0;
    if (st != ST_OK && st != ST_ERROR && st != ST_QUIT)
        problem("status " + std::to_string(st) + " from: " + printable(what, 2000));
    // Checked after every line, failed ones included, since an error must leave the state in order
    // too.
    std::string p = state_problems();
    if (!p.empty()) problem(p + " after: " + printable(what, 2000));
    return st;
}

int Harness::refused_outside_calls() { return g_refused_calls; }

void Harness::problem(const std::string& text) { problems_.push_back(text); }

// ---- program state --------------------------------------------------------

void reset_program()
{
    for (int ch = 2; ch <= CH_OPEN_LAST; ++ch) channel_close(ch);
    dbarray_close_all();
    g_plot = PlotState{};   // the plot files a fresh run has open: none
    g_input = InputState{};
    g_input.home = "home";   // no path of the machine reaches a command line
    g_prompts = PromptStack{};
    g_journal = JournalState{};
    g_gui.dialog_mode = 0;
    g_interrupt = 0;
    g_file_names = FileNames{};
    var_init();
    area_init();
    spec_set_defaults();
    // A command that reads standard input then meets end of file at once instead of waiting.
    std::freopen("/dev/null", "r", stdin);
}

std::string state_problems()
{
    std::string p;
    if (g_input.level != LEVEL_TERMINAL) p += "input level " + std::to_string(g_input.level) + "; ";
    const SpectralParams& s = g_spec;
    struct Shape {
        int dim;
        // Unused dimensions are 1, so the same product test serves all three shapes.
        int64_t a, b, c;
    } shapes[] = {{1, s.si1_1d, 1, 1}, {2, s.si1_2d, s.si2_2d, 1}, {3, s.si1_3d, s.si2_3d, s.si3_3d}};
    for (const Shape& sh : shapes) {
        // The sign tests come first, so size_product is never given a negative size.
        if (sh.a < 0 || sh.b < 0 || sh.c < 0 || size_product(sh.a, sh.b, sh.c) > area_capacity(sh.dim))
            p += std::to_string(sh.dim) + "D sizes " + std::to_string(sh.a) + "x" + std::to_string(sh.b) + "x" +
                 std::to_string(sh.c) + " outside the work array; ";
    }
    if (s.dim < 1 || s.dim > 3) p += "$DIM " + std::to_string(s.dim) + "; ";
    return p;
}

int scaled(int iterations)
{
    const char* e = std::getenv("ROBUST_SCALE");
    int k = e ? std::atoi(e) : 1;
    // An unreadable, zero or negative scale counts as 1. With ROBUST_SCALE=5, 4000 iterations
    // become 20000.
    return iterations * std::max(k, 1);
}

uint64_t seeded(uint64_t seed)
{
    const char* e = std::getenv("ROBUST_SEED");
    // Mixing by exclusive or keeps different test seeds different under one ROBUST_SEED; a value
    // of 0 leaves the seed as it is.
    return e ? seed ^ (std::strtoull(e, nullptr, 10) * 0x9E3779B97F4A7C15ull) : seed;
}

std::string printable(std::string_view bytes, size_t max)
{
    std::string r;
    static const char hex[] = "0123456789abcdef";
    for (size_t i = 0; i < bytes.size() && i < max; ++i) {
        unsigned char c = (unsigned char)bytes[i];
        // The backslash is escaped as well, as \x5c, so a printed \x0a always means a newline byte
        // and not those four characters.
        if (c >= 32 && c < 127 && c != '\\') {
            r += (char)c;
        } else {
            r += "\\x";
            r += hex[c >> 4];
            r += hex[c & 15];
        }
    }
    // max counts input bytes; the text can be four times as long, plus this note of the full size.
    if (bytes.size() > max) r += "...(" + std::to_string(bytes.size()) + " bytes)";
    return r;
}

} // namespace robust
