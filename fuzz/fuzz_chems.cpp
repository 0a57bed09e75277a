// Chemical-shift files: CHEMS inserts a record into the file, SIMUNOE
// reads it with a fixed cross-relaxation listing.
#include "fuzz/fuzz_noe.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::begin("chemical-shift file");
    fuzz::write_file("shifts", data, size);
    fuzz::write_file("corma", fuzz::kCormaListing);
    fuzz::run_all(fuzz::noe_lines());
    fuzz::end();
    return 0;
}
