// The points clicked in the display windows, most recent first. The mouse
// handlers and the point commands fill it; window readers and POINT->PK
// read it.
#pragma once
#include <cstdint>

constexpr int POINT_MAX = 100;

struct PointStack {
    int32_t npoint = 0;              // $NPOINT, 0..POINT_MAX
    int32_t pointx[POINT_MAX] = {};  // 1D index, or the F2 column in 2D
    int32_t pointy[POINT_MAX] = {};  // the F1 row in 2D; 1 in 1D
    int32_t button = 0;              // $BUTTON: the last single-button click
};
extern PointStack g_points;

// A click or a typed point overwrites entry 1; the count goes from 0 to 1
// only, so clicks do not pile up.
void point_store(PointStack& p, int32_t x, int32_t y);
void disp_store_click_point(int32_t x, int32_t y);
void disp_store_button(int32_t code);

enum class PointPush { ok, full, empty };
// Entries move down one place and entry 1 stays: the latest point is
// doubled, ready to be overwritten by the next click.
PointPush point_push(PointStack& p);
// Drops entry 1; nothing on an empty stack.
void point_pop(PointStack& p);

// With at least two points: the rectangle spanned by entries 1 and 2
// (smaller and larger index in each direction), and the stack is emptied.
bool point_take_window(PointStack& p, int& x_lo, int& y_lo, int& x_hi, int& y_hi);
