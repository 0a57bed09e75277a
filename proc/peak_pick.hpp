// Peak picking: strict local extrema inside a value window, the grouping
// of close 2D peaks and the merge of plane peaks into 3D peaks. The
// routines write into the table they are given and print nothing; "full"
// tells the caller that the table reached its capacity.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "proc/peaks.hpp"

// The scan range [lo, hi] of one axis of n points: 2..n-1, or the zoom
// window (when zoom is on) cut to that range.
struct PickRange {
    int32_t lo = 0, hi = -1;
};
PickRange peak_scan_range(int32_t n, bool zoom, int32_t zoom_lo, int32_t zoom_hi);

// 1D: entries 1.. of t from index 1, in increasing position. Returns the
// count (at most cap).
int32_t peak_pick_1d(const float* data, int32_t n, float min, float max, int sign,
                     PickRange range, PeakTable1D& t, int32_t cap, bool& full);

// A 2D scan: row-major data of si1 rows (F1) of si2 words (F2).
struct Pick2D {
    const float* data = nullptr;
    int32_t si1 = 0, si2 = 0;
    float min = 0, max = 0;
    int sign = 1;
    int absolute = 0;      // 1: values and neighbours taken as |v|
    PickRange f1, f2;
};
// Entries are stored column by column (F2 outer), each column from its
// lowest row up; the cut at cap follows that order. count_buf (at least
// the number of columns of the range, else nullptr) lets the data be read
// along its rows.
int32_t peak_pick_2d(const Pick2D& scan, PeakTable2D& t, int32_t cap, bool& full,
                     int32_t* count_buf, int64_t count_buf_size);

// Links every peak of the first n entries to the strongest peak within
// Manhattan distance radius (F1 width := -leader). scratch holds at least
// 4n + 2 words.
void peak_group_2d(int32_t radius, int32_t n, PeakTable2D& t, int32_t* scratch);

// What the 3D merge carries from one plane to the next: the entries that
// took in a candidate of the last merged plane, ordered by F3 then F2
// position, with that candidate's value. Only these may be continued by
// the next plane, so a peak over any number of planes stays one entry, and
// a peak after planes without a candidate at that position starts a new
// one; where the values along the chain fall and rise again, the rise
// starts a new entry too (one entry per maximum along F1). One per search,
// made for the table's capacity.
struct PeakChain3D {
    int32_t plane = 0;           // the plane merged last, 0 before the first
    int32_t nopen = 0;
    std::vector<int32_t> open;   // entry indices from 0
    std::vector<int32_t> mark;   // per entry, within one merge
    std::vector<float> last;     // per entry: the chain's value in the last plane
    explicit PeakChain3D(int32_t cap)
        : open(std::size_t(cap)), mark(std::size_t(cap)), last(std::size_t(cap))
    {
    }
};

// Merges the ncand 2D entries of plane q (column = F3, row = F2) into the
// 3D table, each with the entry its position continues, if any. Returns
// false when an entry could not be appended for lack of room (the table
// then holds cap entries).
bool peak_merge_plane_3d(PeakTable2D& cand, int32_t ncand, int32_t q, int sign, int absolute,
                         PeakTable3D& t, int32_t cap, PeakChain3D& chain);
