// L files through READL (2D; the parameter file it writes is then the
// template of WRITEL), and the refusal in 1D.
#include "fuzz/fuzz_data.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<fuzz::DimRead> reads = {
        {1, {"READL in.l in.par"}},
        {2, {"READL in.l in.par", "WRITEL out.l in.par", "READL out.l out.par"}},
    };
    fuzz::data_file_input("L file", "in.l", data, size, reads);
    return 0;
}
