// What the buffer commands share with the MaxEnt commands.
#pragma once
#include "proc/maxent.hpp"

// work := A image (with the response of the last run); dest := work minus
// the DATA area over sh.d words. dest and work may be the image itself.
void maxent_residue(float* dest, float* work, const float* image, const MaxEntShape& sh);
// The current data set takes the sizes and type of the measured data.
void maxent_residue_finish(const MaxEntShape& sh);
