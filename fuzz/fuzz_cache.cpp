// Files of the blocked format: the header text and the block geometry it
// gives, through READC and through the joined file (GETC, PUTC, the header
// commands, FLUSH, DISJOIN).
#include "data/spectral.hpp"
#include "fuzz/fuzz_data.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<std::string> joined = {
        "JOIN in.c",  "GETHEADER Dim",       "GETHEADER Absmax", "PUTHEADER Sample fuzz",
        "DIM 1",      "GETC 1 2",            "GETC F2 1 1 2",    "PUTC F2 1 1 2",
        "DIM 2",      "GETC 1 1 2 2",        "PUTC 1 1 2 2",     "DIM 3",
        "GETC 1 1 1 2 2 2",
        "FLUSH",      "DISJOIN",             "LISTFILEC",
    };
    fuzz::begin("cache file");
    fuzz::write_file("in.c", data, size);
    if (fuzz::run("READC in.c") == 0 && g_spec.dim >= 1 && g_spec.dim <= 3) {
        fuzz::run_all(fuzz::work_after_read(g_spec.dim));
        fuzz::run("WRITEC out.c");
        fuzz::run("READC out.c");
    }
    fuzz::run_all(joined);
    fuzz::end();
    return 0;
}
