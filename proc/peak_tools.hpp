// Tools over the peak tables as a whole: making the 2D table symmetric
// about the diagonal, and projecting it onto one axis as a new 1D table.
//
// Positions are compared in Hz on their own axis with the 2D parameters:
// axis 1 is F1 ($SI1_2D, the F1 width and offset), axis 2 is F2.
#pragma once
#include <cstdint>

// Appends a mirror of every off-diagonal peak that has no mirror partner
// among the peaks present at the start. status 1 (count unchanged) when
// the table would overflow.
void peak_symmetrize_add(int& status, float tolerance);
// Removes every off-diagonal peak without a mirror partner; list holds
// room for capacity indices. status 1 when the list is too small.
void peak_symmetrize_remove(int32_t* list, int32_t capacity, int& status, float tolerance);
// Rebuilds the 1D table from the 2D one: axis 1 projects along F1 (keeps
// the F2 positions), axis 2 along F2. mode 'S' keeps the larger amplitude
// of peaks that meet within the tolerance, 'M' sums them.
void peak_project_2d_to_1d(int& status, int axis, char mode, float tolerance);

// Where a peak is marked. The fraction of a displayed axis at which point
// pos lies: (pos - 0.5)/n, or with the zoom on (pos - low + 0.5)/(high -
// low + 1).
float peak_axis_fraction(float pos, int32_t n, int zoom, int low, int high);
// Peak i (0-based) of the table of dim in a 1D or 2D display window, as
// fractions of the window (1D: x only). false when the peak is linked to
// another one, or, in 3D, does not lie in the plane held in the 2D buffer.
bool peak_window_place(int dim, int32_t i, float& x, float& y);
// Peak i of the 3D table in cube coordinates; false when it is linked.
bool peak_cube_place(int32_t i, float& x, float& y, float& z);
