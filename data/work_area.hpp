// The work array and its data areas.
//
// One contiguous float array holds, in this order, the 1D area
// ($MEM_PRO_1D words), the 2D area ($MEM_PRO_2D) and the 3D area
// ($MEM_MAX) whose upper half is the DATA area. A data set of dimension d
// starts at the first word of its own area and may run on into the areas
// behind it, never past the end of the array. It is allocated once at
// start-up from the build profile and never resized.
#pragma once
#include <cstdint>

struct WorkArea {
    float* words = nullptr;        // the whole array; word 1 is words[0]
    int32_t total = 0;             // its length in words
    int32_t area_start[4] = {};    // [1..3]: first word (1-based) of the area of dimension d
    int32_t current_size = 0;      // words of the current data set
    float* work_vector = nullptr;  // WorkVector: $MEM_PRO_1D words of scratch
    float* window = nullptr;       // WindowBuffer: $MEM_PRO_1D per-point weights (written through window_buffer())
};
extern WorkArea g_work;

// First word of each area as a plain pointer (0-based from there).
float* area_1d();
float* area_2d();
float* area_3d();
float* area_data();                  // upper half of the 3D area
float* area_of_dim(int dim);         // 1, 2 or 3; any other value gives the 1D area
float* area_current();               // the area of $DIM
float* work_vector();                // WorkVector, $MEM_PRO_1D words
float* window_buffer();              // WindowBuffer, $MEM_PRO_1D words
// Every weight back to 1. The weights are known to be all ones until
// window_buffer() hands them out again, so a read that resets them after
// another read costs nothing.
void window_reset_to_ones();

// Words from the start of the area of dimension dim to the end of the work
// array: the largest data set that dimension can ever hold.
int64_t area_capacity(int dim);

// Recomputes the word count of the current data set from its sizes; the
// dispatcher calls it before every command.
void area_update_current_size();
// Allocates the work array from the build profile; called once at start-up.
void area_init();

// Before a command writes scratch that begins avail words after the 3D
// area start: reports every data set that reaches it, asks at the terminal
// and, when accepted, cuts the recorded sizes. check_data 0 leaves the DATA
// area out. refused 1: the caller fails without a message of its own.
void area_check_scratch(int32_t avail, int32_t& refused, int32_t check_data);
// Before the current data set of $DIM grows to new_size words. A size
// beyond the end of the work array is always refused ("Size too big for
// operation"). Accepting an overflow into the DATA area marks it lost.
void area_check_new_size(int64_t new_size, int32_t& refused);
