// Scale axes and grids on a plot file, and the peak markers.
#pragma once
#include <string_view>

// The axes of the current data on the plot file of unit: axes 2 the x
// (F2) axis, 1 the y (F1) axis, 3 both; grid 1 draws grid lines at the
// label positions instead. height is the x axis' height, inset the y
// axis' distance from the right of the box (cm); dx and dy the label
// spacings in axis_unit ("INDEX", "HZ", "PPM" or "SECOND").
void plot_axes(int unit, float cx, float cy, float height, float inset, int axes, std::string_view axis_unit,
               float dx, float dy, int grid);

// A cross of half size s with the peak's number beside it: in the display
// window of slot (coordinates 0..1; nothing for slot 0), or on the plot
// file of unit (cm).
void draw_peak_marker(int slot, float x, float y, float s, int number);
void plot_peak_marker(int unit, float x, float y, float s, int number);
