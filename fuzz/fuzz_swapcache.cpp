// swapcache on a file of the blocked format: to a second name, then in
// place; each result goes through READC and the commands after a read.
#include <sstream>

#include "data/spectral.hpp"
#include "fuzz/fuzz_data.hpp"
#include "tools/swapcache.hpp"

namespace {

void read_result(const char* name)
{
    if (fuzz::run(std::string("READC ") + name) == 0 && g_spec.dim >= 1 && g_spec.dim <= 3)
        fuzz::run_all(fuzz::work_after_read(g_spec.dim));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::begin("swapcache");
    fuzz::write_file("in.c", data, size);
    std::ostringstream out;
    if (swapcache_convert("in.c", "out.c", out)) read_result("out.c");
    if (swapcache_convert("in.c", nullptr, out)) read_result("in.c");
    fuzz::end();
    return 0;
}
