// The commands of the block cache and the joined file.
#include <span>

#include "files/block_cache.hpp"
#include "interp/commands.hpp"
#include "lang/status.hpp"

namespace {

int cmd_listfilec()
{
    cache_list_files();
    return ST_OK;
}

int cmd_chdump()
{
    cache_dump();
    return ST_OK;
}

const CommandRow kRows[] = {
    {"LISTFILEC", cmd_listfilec},
    {"CHDUMP", cmd_chdump},
};

} // namespace

std::span<const CommandRow> cache_commands() { return kRows; }
