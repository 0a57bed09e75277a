#include "lang/datadir.hpp"

#include <cstdlib>

#ifndef ORVU_DATADIR_DEFAULT
#define ORVU_DATADIR_DEFAULT "/usr/local/orvu"
#endif

std::string datadir()
{
    const char* env = std::getenv("ORVU_DATADIR");
    std::string d = env && *env ? env : ORVU_DATADIR_DEFAULT;
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    return d;
}

std::string datadir_path(std::string_view relative) { return datadir() + "/" + std::string(relative); }
