// The settings of the maximum entropy reconstruction. So far only the two
// noise estimates are kept, which EVALN, ADDBASE and the file readers set.
#pragma once

struct MaxEntParams {
    float noise = 0;   // $NOISE: noise level of the data
    float shift = 0;   // $SHIFT: overall baseline offset
    int iter = 10;     // ITER: largest number of iterations
    int miniter = 4;   // MINITER: line-search iterations per step
    char multiplet = 0; // J-modulation mode of JCONS and JMULT, 'P' or 'A'; 0 until set
};
extern MaxEntParams g_maxent;
