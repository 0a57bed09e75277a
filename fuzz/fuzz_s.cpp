// S files through READS in every dimension.
#include "fuzz/fuzz_data.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<fuzz::DimRead> reads = {
        {1, {"READS in.s"}},
        {2, {"READS in.s"}},
        {3, {"READS in.s"}},
    };
    fuzz::data_file_input("S file", "in.s", data, size, reads);
    return 0;
}
