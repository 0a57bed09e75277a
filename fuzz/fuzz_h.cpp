// H files through READH in every dimension, ADDH and CONCAT.
#include "fuzz/fuzz_data.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<fuzz::DimRead> reads = {
        {1, {"READH in.h", "ADDH in.h"}},
        {2, {"READH in.h", "ADDH in.h", "CONCAT in.h"}},
        {3, {"READH in.h", "CONCAT in.h"}},
    };
    fuzz::data_file_input("H file", "in.h", data, size, reads);
    return 0;
}
