// The display settings shared by the displays and the plots.
#pragma once

struct DisplayParams {
    float scale = 1.0f;   // SCALE: vertical (1D) or level (2D) magnification ($SCALE)
    int disp1d = 0;       // DISP1D: the 1D display is on
    int disp2d = 0;       // DISP2D: the 2D image display is on
    int clear = 1;        // CLEAR: clear a window before drawing on it
};
extern DisplayParams g_display;
