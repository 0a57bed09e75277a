// The data file targets: the input is read in each dimension its reader
// serves, and each read is followed by a few commands that work on
// whatever it gave (loops over the sizes, transforms, plane and projection
// indexing, the writers).
#pragma once
#include <string>
#include <vector>

#include "fuzz/fuzz_support.hpp"

namespace fuzz {

// Commands after a read in each dimension (index 1..3).
inline const std::vector<std::string>& work_after_read(int dim)
{
    static const std::vector<std::string> after[4] = {
        {},
        {"FT", "HPHASE 30 10", "EXTRACT 1 4", "WRITEH out.h"},
        {"FT F12", "PROJ F1 S", "REVERSE F12", "ROW 1", "WRITES out.s"},
        {"TRANSPOSE F13", "PLANE F1 1", "PROJ F3 M", "WRITET out.t"},
    };
    return after[dim];
}

// Writes the input as file, then for each dimension of dims: DIM, the read
// line, the work; extra lines after the read of that dimension (ADDH,
// CONCAT) come before the work.
struct DimRead {
    int dim;
    std::vector<std::string> lines;   // the read and what goes with it
};

inline void data_file_input(const char* what, const char* file, const uint8_t* data, size_t size,
                            const std::vector<DimRead>& reads)
{
    begin(what);
    write_file(file, data, size);
    for (const DimRead& r : reads) {
        run("DIM " + std::to_string(r.dim));
        run_all(r.lines);
        run_all(work_after_read(r.dim));
    }
    end();
}

} // namespace fuzz
