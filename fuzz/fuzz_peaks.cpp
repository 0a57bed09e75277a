// Peak files through PKREAD in every dimension, each followed by the peak
// commands that work on the table it filled.
#include "fuzz/fuzz_support.hpp"
#include "proc/peaks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<std::string> lines = {
        "DIM 1", "CHSIZE 256", "PKREAD in.pk yes", "PKLIST 1 %", "PKCLEAN 0.1", "PKWRITE out1.pk",
        "PKREAD out1.pk no", "PK->DT",
        "DIM 2", "CHSIZE 32 32", "PKREAD in.pk yes", "PKSYM 1 2.5", "PKPROJ F1 S 2", "PKLIST 1 %",
        "PKWRITE out2.pk",
        "DIM 3", "CHSIZE 8 8 8", "PKREAD in.pk yes", "PKLIST 1 %", "PKRM 1 0", "PKWRITE out3.pk",
    };
    fuzz::begin("peak file");
    peak_set_defaults();
    fuzz::write_file("in.pk", data, size);
    fuzz::run_all(lines);
    fuzz::end();
    return 0;
}
