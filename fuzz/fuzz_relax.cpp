// Cross-relaxation listings through SIMUNOE, with a fixed chemical-shift
// file.
#include "fuzz/fuzz_noe.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::begin("relaxation file");
    fuzz::write_file("shifts", fuzz::kShiftFile);
    fuzz::write_file("corma", data, size);
    fuzz::run_all(fuzz::noe_lines());
    fuzz::end();
    return 0;
}
