// T files through READT in every dimension.
#include "fuzz/fuzz_data.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<fuzz::DimRead> reads = {
        {1, {"READT in.t"}},
        {2, {"READT in.t"}},
        {3, {"READT in.t"}},
    };
    fuzz::data_file_input("T file", "in.t", data, size, reads);
    return 0;
}
