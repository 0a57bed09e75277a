#include <iostream>

#include "swapcache.hpp"

// The messages tell what happened; the exit status lets a script that
// converts many files see which failed: 0 only for a finished conversion.
int main(int argc, char** argv)
{
    bool done = false;
    if (argc < 2)
        swapcache_usage(argv[0] ? argv[0] : "swapcache", std::cout);
    else
        done = swapcache_convert(argv[1], argc > 2 ? argv[2] : nullptr, std::cout);
    std::cout.flush();
    return done ? 0 : 1;
}
