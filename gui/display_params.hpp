// The display settings shared by the displays and the plots.
#pragma once

struct DisplayParams {
    float scale = 1.0f;   // SCALE: vertical (1D) or level (2D) magnification ($SCALE)
};
extern DisplayParams g_display;
