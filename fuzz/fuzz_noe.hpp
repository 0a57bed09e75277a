// The two inputs of SIMUNOE: the chemical-shift file (which CHEMS also
// edits) and the cross-relaxation listing. Each target fuzzes one and
// gives the other fixed, in the layout the program reads.
#pragma once
#include <string>
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "proc/simu_noe.hpp"

namespace fuzz {

// Three atoms of two residues, as CHEMS writes them.
inline const std::string kShiftFile = [] {
    std::string t = std::string(NOE_SHIFT_HEADER) + "\n";
    const ShiftRecord recs[] = {{"HN", "GLY", "  1", 1, 8.2f, 5.0f},
                                {"HA", "GLY", "  1", 1, 4.1f, 6.0f},
                                {"HN", "ALA", "  2", 2, 7.9f, 5.5f}};
    for (const ShiftRecord& r : recs) t += noe_format_shift_record(r) + "\n";
    return t;
}();

// Five lines of head (the frequency in columns 33-35 of the fourth), then
// pairs of atom names with a distance and an intensity.
inline const std::string kCormaListing =
    "CROSS-RELAXATION LISTING\n"
    "\n"
    "MIXING TIME 0.100\n"
    "SPECTROMETER FREQUENCY (MHZ) -- 600\n"
    "ATOM1   ATOM2     DIST     INTENSITY\n"
    "HN    1 HA    1     2.800   0.12500\n"
    "HN    1 HN    2     3.400  -0.05000\n"
    "HA    1 HN    2     4.100   0.01000\n"
    "HN    2 HN    2     0.000   1.00000\n";

inline const std::vector<std::string>& noe_lines()
{
    static const std::vector<std::string> lines = {
        "CHEMS shifts HB ALA 2 1.35 7.0 n",
        "DIM 2",
        "SIMUNOE shifts corma save1 0 0 12 12 16 16 1.5",
        "FT F12",
        "SIMUNOE shifts corma save2 4 4 9 9 0 0 1",
    };
    return lines;
}

} // namespace fuzz
