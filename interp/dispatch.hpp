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
};
extern InterpState g_interp;

// Executes one command line. Returns 0, 1 (error, reported) or -1 (quit).
int execute_command(std::string_view line);

// Reads a file name after the prompt, with $NAME as the default; $NAME
// then holds the answer (name is returned without trailing blanks).
int interp_read_file_name(const char* prompt, std::string& name);

// Reports an interpreter error text through msg_error and returns 1.
int interp_fail(std::string_view text);

// The exit dialog of EXIT/BYE/QUIT at the terminal level: -1 when the run
// ends, 0 when cancelled.
int interp_exit_dialog();
// Ends the run's work: journals closed (the default one kept or removed),
// dbm arrays closed, changed cache blocks written back.
void interp_shutdown(bool remove_journal);
