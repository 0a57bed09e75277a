// Colour files: the home file read before the system one, and the text
// parser on its own.
#include "fuzz/fuzz_support.hpp"
#include "gui/colour_table.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::begin("colour file");
    fuzz::write_file(".orvucolor", data, size);
    ColourSet set;
    color_read_file(set, ".orvucolor", "no-such-file");
    ColourSet parsed;
    color_parse_text(std::string_view(reinterpret_cast<const char*>(data), size), parsed);
    fuzz::end();
    return 0;
}
