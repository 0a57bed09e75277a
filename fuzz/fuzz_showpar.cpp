// showpar on the head of a spectrometer file, and the listing of a block
// straight from the bytes.
#include "fuzz/fuzz_support.hpp"
#include "tools/showpar.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::begin("showpar");
    fuzz::write_file("in.fid", data, size);
    const char* argv[] = {"showpar", "in.fid"};
    int status = -1;
    std::string text = showpar_run(2, argv, &status);
    if (status != 0 && status != 1) fuzz::problem("exit status " + std::to_string(status));
    if (size >= SHOWPAR_BLOCK_BYTES) text = showpar_report(data);
    fuzz::end();
    return 0;
}
