#include "lang/datadir.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#ifndef ORVU_DATADIR_DEFAULT
#define ORVU_DATADIR_DEFAULT "/usr/local/orvu"
#endif

namespace {

bool is_dir(const std::string& path)
{
    struct stat sb;
    return ::stat(path.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode);
}

// The directory of the running executable, or "" when it cannot be told.
std::string exe_dir()
{
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    std::string p(buf, (size_t)n);
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? "" : p.substr(0, slash);
}

} // namespace

std::string datadir()
{
    const char* env = std::getenv("ORVU_DATADIR");
    std::string d = env && *env ? env : ORVU_DATADIR_DEFAULT;
#if defined(ORVU_BUILD_TREE) && defined(ORVU_SOURCE_SHARE)
    // Not installed yet: an executable of the build tree uses the sources'.
    if (!(env && *env) && !is_dir(d)) {
        static const bool in_build_tree = is_dir(ORVU_BUILD_TREE) && exe_dir() == ORVU_BUILD_TREE;
        if (in_build_tree && is_dir(ORVU_SOURCE_SHARE)) d = ORVU_SOURCE_SHARE;
    }
#endif
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    return d;
}

std::string datadir_path(std::string_view relative) { return datadir() + "/" + std::string(relative); }
