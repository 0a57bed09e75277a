/*
 * Hands control to main_program; when that returns, the process exits with status 0.
 */
#include "lang/startup.hpp"

int main() { main_program(); }
