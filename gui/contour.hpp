// Contour maps: the tracer's front ends for the screen, the plot file, the
// contour segment file and a joined file drawn from the cache.
#pragma once
#include <cstdio>

// device 0: the display window of slot (window coordinates 0..1);
// device 99: the open plot file, in a cx x cy cm box. The matrix has si1
// rows of si2 values; zoom 1 takes rows f1_low..f1_high and columns
// f2_low..f2_high. absmax 0 becomes the largest |value| of the whole
// matrix and is written back. Messages go to the terminal; no status.
void contour_draw_2d(int device, int slot, int si1, int si2, const float* data, float& absmax, float scale,
                     int itype, float cx, float cy, int level, int sign, float loga, int ccolor, int zoom,
                     int f1_low, int f2_low, int f1_high, int f2_high, int clear);

// The segments of the lines as records of the contour segment file: per
// segment the int32 byte count 16, X1 Y1 X2 Y2 as float32 (-ppm of F2 and
// F1, from the current 2D parameters), 16 again, little-endian.
void contour_write_segments(std::FILE* out, int si1, int si2, const float* data, float& absmax, float scale,
                            int itype, int level, int sign, float loga, int zoom, int f1_low, int f2_low,
                            int f1_high, int f2_high);

// The joined 2D file in the display window of slot, read tile by tile from
// the cache; the window is given in ppm and turned into file indices with
// the file's own parameters. Errors are printed; no status.
void contour_show_joined(int slot, float scale, int level, int sign, float loga, int ccolor, float f1_first_ppm,
                         float f2_first_ppm, float f1_last_ppm, float f2_last_ppm, int clear);

// In 3D with $ABSMAX unknown: "Looking for the Maximum intensity", then
// $MAX[1] the largest and $MAX[2] the smallest value of the 3D data set,
// and $ABSMAX the largest absolute value (1 when all are 0).
void contour_search_absmax_3d();
