// The command interpreter: splits a command line into commands, runs each
// keyword, calls macros for other words and unwinds the macro levels on
// errors.
#pragma once
#include <string>
#include <string_view>

struct FileNames {
    std::string name = "no_name";   // $NAME: the current data file
    std::string pkname;             // $PKNAME: the current peak file
};
extern FileNames g_file_names;

struct InterpState {
    std::string keyword;   // the current command keyword (32 characters, upper case)
    int data_loaded = 0;   // a read or simulation has filled the data
    int running = 0;       // command lines under way (execute_command not yet returned)
};
extern InterpState g_interp;

// Executes one command line. Returns 0, 1 (error, reported) or -1 (quit).
int execute_command(std::string_view line);

// Reads a file name after the prompt, with $NAME as the default; $NAME
// then holds the answer (name is returned without trailing blanks).
int interp_read_file_name(const char* prompt, std::string& name);

// The command line under way can go no further (the display it ran on is
// gone and the jump out of it skipped its end): the macro levels are
// closed with the usual report and the command fails, as on an error.
// Nothing when no command line runs.
void interp_abandon();

// Reports an interpreter error text through msg_error and returns 1.
int interp_fail(std::string_view text);

// The exit dialog of EXIT/BYE/QUIT at the terminal level: -1 when the run
// ends, 0 when cancelled.
int interp_exit_dialog();
// Ends the run's work: journals closed (the default one kept or removed),
// dbm arrays closed, changed cache blocks written back.
void interp_shutdown(bool remove_journal);
