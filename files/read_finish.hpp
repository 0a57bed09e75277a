// What a read command does to the program's state once its reader has run.
//
// Every data-file reader ends the same way (WINDOW weights, $ABSMAX, the
// data-loaded mark, the zoom mark, the refresh mark), but the readers differ
// in which of these they touch and when. Each read command describes its own
// ending with a ReadFinish and hands the reader's status to read_finish:
//
//     constexpr ReadFinish kReadT{WindowReset::on_success, true, true, true};
//     ...
//     int st = file_read_t(name);            // the reader
//     if (st == 0) { ...sizes, widths... }    // what only this reader sets
//     return read_finish(kReadT, st);         // the command's status
//
// Before it stores anything, a reader hands the number of words it is
// about to store from the start of the area of $DIM to read_accept_size:
// the overflow check of the work array, with its question at the terminal.
// A refusal makes the reader return READ_REFUSED, and read_finish then
// fails the command without a message and without touching anything.
//
// A reader that may run on past its own area (one that fills up to $MEM_MAX
// words from the start of its area) also reports how far it wrote with
// read_note_extent, before or after read_finish, whatever its status.
#pragma once
#include <cstdint>
#include <memory>


// The reader stopped because the user refused the overflow.
constexpr int READ_REFUSED = -2;

// The gate a reader calls with the words it is about to store.
using ReadSizeGate = bool (*)(int64_t words);

enum class WindowReset {
    never,        // the weights are left alone
    on_success,   // every weight := 1.0 after a good read only
    always,       // every weight := 1.0 whatever the status
};

struct ReadFinish {
    WindowReset window = WindowReset::on_success;
    bool absmax_unknown = true;   // success: $ABSMAX := 0; false keeps what the reader stored
    bool zoom_off = false;        // success: the zoom mark := 0
    bool fail_message = true;     // failure: "Error in reading." through msg_error
};

// Status 0: the weights (unless never), $ABSMAX, the data-loaded mark := 1,
// the zoom mark, the refresh mark := 1; returns 0.
// Any other status: the weights when always, the data-loaded mark := 0, the
// message when asked for; returns 1, so the command fails.
// READ_REFUSED: returns 1 and changes nothing.
int read_finish(const ReadFinish& how, int status);

// The gate of every read command: area_check_new_size on the current $DIM.
// True when the words may be stored.
bool read_accept_size(int64_t words);

// A reader wrote words [0, end_word) from the start of the area of dimension
// dim (1, 2 or 3). When that reaches into the DATA area, the DATA area is
// marked lost: what PUT DATA saved there is gone.
void read_note_extent(int dim, int64_t end_word);

// Of n words a reader is about to store from dst on, how many lead ones
// may hold data that a refused read must leave as they were: the data set
// of each dimension and, when it holds something, the DATA area (all n
// when dst is not in the work array). The words after them hold nothing to
// keep, so a reader may store those before it knows the whole file is
// sound, checking them as they come.
int64_t read_kept_words(const float* dst, int64_t n);

// Uninitialised room for words (at least one) a text reader parses into
// before it stores them; null when there is no memory for it.
std::unique_ptr<float[]> read_scratch(int64_t words);
