// Control-C: the handler only sets the flag; long loops poll it.
#pragma once
#include <csignal>

extern volatile std::sig_atomic_t g_interrupt;

void sys_arm_interrupt();
