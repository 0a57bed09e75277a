// M files through READM in every dimension.
#include "fuzz/fuzz_data.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<fuzz::DimRead> reads = {
        {1, {"READM in.m"}},
        {2, {"READM in.m"}},
        {3, {"READM in.m"}},
    };
    fuzz::data_file_input("M file", "in.m", data, size, reads);
    return 0;
}
