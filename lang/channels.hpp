// The channel table: every file of the command language is addressed by
// its channel number.
//   2 default journal, 3 CONNECTed journal, 5/6 stdin/stdout, 10 pager,
//   15 HELP's macro reader, 20 start-up macro probe, 21..29 macro file of
//   input level 21..29, 30..39 text files of OPEN, 98 FPLOT file, 99 plot file.
#pragma once
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

constexpr int CH_JOURNAL = 2;
constexpr int CH_CONNECT = 3;
constexpr int CH_PAGER = 10;
constexpr int CH_HELP = 15;
constexpr int CH_STARTUP = 20;
constexpr int CH_OPEN_FIRST = 30;
constexpr int CH_OPEN_LAST = 39;
constexpr int CH_FPLOT = 98;
constexpr int CH_PLOT = 99;
constexpr int CH_COUNT = 100;
constexpr int MARK_EVERY = 64;
constexpr size_t MACRO_WINDOW = 1024;

struct Channel {
    FILE* fp = nullptr;
    std::string name;                 // the name the file was opened under
    // Macro files: the last MACRO_WINDOW lines read, with their cut marks
    // (lines window_first on; the file stands after the last of them), so
    // that the jumps of loops read nothing again; and where every
    // MARK_EVERY-th line starts (index k is line k * MARK_EVERY + 1), so
    // that a jump further back reads on from a mark. A file read straight
    // through costs no memory per line. A file that cannot seek (a pipe)
    // keeps all its lines.
    std::deque<std::string> window;
    std::deque<char> window_cut;
    int window_first = 1;
    std::vector<long> marks;
    bool unseekable = false;
    long lines_read = 0;              // lines read since the file was opened
    bool last_cut = false;            // the last line read was longer than 256
};

Channel& channel(int n);
bool channel_is_open(int n);
// Opens path on channel n with an fopen mode; false when it cannot be opened.
bool channel_open(int n, const std::string& path, const char* mode);
void channel_close(int n);
// Channel in [first, last] on which a file of that name is open, or 0.
int channel_find(const std::string& name, int first = 0, int last = CH_COUNT - 1);

// Reads one line (without its end) from a channel. Returns 0, 10 at the end
// of the file, or 1 on a read error (never 10, which callers take for the
// end). Lines are cut to 256 characters (last_cut tells when something
// other than blanks was cut off); a line that does not end within
// LINE_SKIP_MAX characters, or Control-C, gives 1.
int channel_read_line(int n, std::string& line);
