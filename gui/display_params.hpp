// The display settings shared by the displays and the plots.
#pragma once

struct DisplayParams {
    int disp1d = 0;        // DISP1D: the 1D display is on ($DISP1D)
    int disp2d = 0;        // DISP2D: the 2D image display is on ($DISP2D)
    int cdisp2d = 0;       // CDISP2D: the contour display is on ($CDISP2D)
    int disp3d = 0;        // DISP3D: the 3D display is on ($DISP3D)
    float stdy = 0.1f;     // STDY: vertical step between stacked lines
    float stshift = 0.5f;  // STSHIFT: horizontal shift of the stacked plot
    float stskew = 0.0f;   // STSKEW: skew of the stacked plot
    float loga = 1.0f;     // LOGA: ratio between contour levels, 1 equidistant ($LOGA)
    float scale = 1.0f;    // SCALE: vertical (1D) or level (2D) magnification ($SCALE)
    int stskip = 1;        // STSKIP: draw every n-th row of the stacked plot
    int level = 8;         // LEVEL: number of contour levels, 1..64 ($LEVEL)
    int sign = 0;          // SIGN: 1 positive levels only, -1 negative only, 0 both ($SIGN)
    int color = 1;         // COLOR: the last pen colour code ($COLOR)
    int clear = 1;         // CLEAR: clear a window before drawing on it
    int scolor = 2;        // SCOLOR: colour code of marks drawn over a display ($SCOLOR)
    int ccolor = 1;        // CCOLOR: 1 contour levels coloured by level, 0 in the pen colour ($CCOLOR)
};
extern DisplayParams g_display;
