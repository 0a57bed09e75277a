#include "lang/interrupt.hpp"

volatile std::sig_atomic_t g_interrupt = 0;

namespace {
extern "C" void sys_on_interrupt(int) { g_interrupt = 1; }
extern "C" void sys_on_file_too_big(int) {}
}

void sys_catch_file_size_limit()
{
    // A write past the file size limit (ulimit -f) then fails with EFBIG
    // and the writer reports it, instead of the signal ending the run with
    // the journal open and a temporary left. Caught, not ignored: programs
    // started from here get the default action back.
    struct sigaction sa {};
    sa.sa_handler = sys_on_file_too_big;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGXFSZ, &sa, nullptr);
}

void sys_arm_interrupt()
{
    struct sigaction sa {};
    sa.sa_handler = sys_on_interrupt;
    sigemptyset(&sa.sa_mask);
    // Persistent: every Control-C sets the flag. No SA_RESTART: an open or
    // read blocked on a FIFO or a device returns EINTR, so Control-C gets
    // back to the prompt; readers that loop on EINTR look at the flag.
    sa.sa_flags = 0;
    sigaction(SIGINT, &sa, nullptr);
    g_interrupt = 0;
}
