// Macro files, run with arguments so that the parameter engine takes its
// answers from the call line and the macro's own lines. Loops are the
// user's right: a run that goes on is interrupted as with Control-C.
// Inputs holding '/' are skipped (a path out of the sandbox).
#include "fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (fuzz::has_slash(data, size)) return -1;
    static const std::vector<std::string> lines = {
        "SET A := 2",
        "fz.g 1 2.5 abc",
        "fz.g",
        "PRINT $A",
    };
    fuzz::interrupt_after(50);
    fuzz::begin("macro file");
    fuzz::write_file("fz.g", data, size);
    fuzz::run_all(lines);
    fuzz::end();
    return 0;
}
