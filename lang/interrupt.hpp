// Control-C: the handler only sets the flag; long loops poll it.
#pragma once
#include <csignal>

extern volatile std::sig_atomic_t g_interrupt;

void sys_arm_interrupt();

// Once at start-up: a write past the file size limit fails, never ends the run.
void sys_catch_file_size_limit();
