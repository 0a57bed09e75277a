// The command-line reader and the parameter engine: the line buffer, the
// input levels, the prompt stack, and param_get_string, through which every
// parameter of every command is read.
#pragma once
#include <string>
#include <string_view>

constexpr int LEVEL_TERMINAL = 20;
constexpr int LEVEL_MAX = 29;
constexpr int CONTEXT_GLOBAL = 20;

// Said when a line does not fit the 256 columns of the line buffer: it is
// refused, never run cut.
constexpr const char* INPUT_LINE_TOO_LONG = "line longer than 256 characters";

struct InputState {
    int level = LEVEL_TERMINAL;   // 20 terminal, 21..29 macro files
    int line_number[30] = {};     // per macro level: the last line read
    std::string macro_args[30];   // per macro level: the caller's leftover words
    std::string macro_name[30];   // per macro level: the macro file's name
    int eof[40] = {};             // per OPEN channel 30..39: "<file" met its end
    std::string line;             // the unread rest of the current command line
    std::string macro_path;
    std::string prompt = "Orvu>";
    std::string home;
    int timer = 0, verbose = 0, debug = 0, refmacro = 0;
    int context = CONTEXT_GLOBAL;
    int saved_context = CONTEXT_GLOBAL;
    std::string terminal_prompt = "Orvu>";   // what is printed before a terminal read
    bool stdin_ended = false;                // standard input has reached its end
};
extern InputState g_input;

struct PromptStack {
    int keep = 0;
    int count = 0;
    std::string lines[5];
};
extern PromptStack g_prompts;

// Reads the next line into g_input.line: mode 0 prompt, mode 1 continuation.
int input_read_line(int mode);
// The parameter engine: value holds the default on entry.
int param_get_string(std::string& value);
// True when the value the last param_get_string delivered was cut at 256
// characters: an expression's text, or a line of a file read with <file.
bool param_value_was_cut();
// Cuts the next word off line (mode 1: find its end only; mode 2: deliver it).
// end is the position just after the word in line as passed.
int input_next_word(std::string_view line, std::string& word, size_t& end, int mode);
void param_push_prompt(std::string_view text);
// Reads an answer at the terminal; value keeps its default when the answer
// is blank. 1 (and value unchanged) for an answer longer than 256
// characters or one that cannot be read.
int input_read_string_default(std::string& value);
void input_set_prompt(std::string_view text);
void input_show_prompt(int mode);

// Standard input, one character at a time (EOF at its end); every reader
// of the terminal goes through it.
int input_getc();
// With a display: descriptor 0 is read directly, in whatever pieces the
// event loop gets; input_take_stdin_line hands out each complete line
// (partial: also an unfinished last one), without its newline.
void input_set_raw_stdin(bool on);
void input_feed_stdin(std::string_view bytes);
bool input_take_stdin_line(std::string& line, bool partial);

// A dialogue that asks again after a refused answer may do so: not once
// standard input has ended (the reader would give the default for ever)
// nor after Control-C.
bool input_may_ask_again();

// Control characters and DEL become blanks.
std::string input_clean(std::string_view s);
