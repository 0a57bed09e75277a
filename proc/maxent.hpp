// The settings of the maximum entropy reconstruction. So far only the two
// noise estimates are kept, which EVALN, ADDBASE and the file readers set.
#pragma once

struct MaxEntParams {
    float noise = 0;   // $NOISE: noise level of the data
    float shift = 0;   // $SHIFT: overall baseline offset
};
extern MaxEntParams g_maxent;
