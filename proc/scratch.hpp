// ScratchVector: $MEM_PRO_1D int32 words shared by the processing commands
// for window values and index lists. Nothing in it outlives one command.
#pragma once
#include <cstdint>

// Allocated once, at the first call, from the build profile.
int32_t* scratch_vector();
int32_t scratch_vector_size();
