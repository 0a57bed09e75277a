// Services that connect the command language to the operating system:
// the pager, help, the shell, the working directory, CPU timing and the
// progress report.
#pragma once
#include <string>
#include <string_view>

int sys_page_file(const std::string& path);   // 0 when paged, else non-zero
void sys_help(std::string_view topic);
int sys_shell(std::string_view command);       // blank: an interactive csh
int sys_change_dir(std::string_view path);
std::string sys_get_home();
void sys_timer_start();
void sys_timer_report();
// User and system CPU seconds since the previous call; their sum, or -1.
float sys_cpu_times(float& user, float& system);
void progress_start(int n);
void progress_step(int i);
std::string sys_config_os_text();
// Ends the process with that status.
[[noreturn]] void sys_exit(int code);
// Marks the run as failed: a command line took the error path.
void sys_note_failure();
// The status of a run that ends normally: 1 when standard input is not a
// terminal and a command line failed, so that scripts see the failure;
// 0 otherwise.
int sys_run_status();
void sys_blas_single_thread();   // keep the linked BLAS on the calling thread
