// V files (spectrometer FIDs) through READV in 1D and 2D, and the refusal
// in 3D.
#include "fuzz/fuzz_data.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<fuzz::DimRead> reads = {
        {1, {"READV in.fid"}},
        {2, {"READV in.fid"}},
        {3, {"READV in.fid"}},
    };
    fuzz::data_file_input("V file", "in.fid", data, size, reads);
    return 0;
}
