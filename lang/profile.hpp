// Build profile: the sizes of the fixed data areas and tables. Each
// executable defines kBuildProfile in its own small translation unit; the
// core only reads it.
#pragma once
#include <cstdint>

struct BuildProfile {
    const char* name;
    int32_t mem_max;      // $MEM_MAX: words of the 3D area (DATA is its upper half)
    int32_t mem_pro_1d;   // $MEM_PRO_1D: words of the 1D area and the 1D buffers
    int32_t fit_max;      // FIT_MAX: parameters of one line fit
    int32_t var_max;      // $VAR_MAX: entries of the variable table

    constexpr int32_t mem_pro_2d() const { return mem_max / 8; }
    constexpr int32_t mem_pro_3d() const { return mem_max / 2; }
    constexpr int32_t peak_max() const { return 4 * fit_max; }
    constexpr int32_t ar_max() const { return 2 * fit_max; }
    constexpr int32_t bcorr_max() const { return mem_max / 176; }
    constexpr int32_t fit2d_peak_max() const { return 2 * fit_max / 3 + 1; }
};

extern const BuildProfile kBuildProfile;
