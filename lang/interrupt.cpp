#include "lang/interrupt.hpp"

volatile std::sig_atomic_t g_interrupt = 0;

namespace {
extern "C" void sys_on_interrupt(int) { g_interrupt = 1; }
}

void sys_arm_interrupt()
{
    struct sigaction sa {};
    sa.sa_handler = sys_on_interrupt;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;   // persistent: every Control-C sets the flag
    sigaction(SIGINT, &sa, nullptr);
    g_interrupt = 0;
}
