#include <iostream>

#include "swapcache.hpp"

// Every path exits with 0: the messages tell what happened.
int main(int argc, char** argv)
{
    if (argc < 2)
        swapcache_usage(argv[0] ? argv[0] : "swapcache", std::cout);
    else
        swapcache_convert(argv[1], argc > 2 ? argv[2] : nullptr, std::cout);
    std::cout.flush();
    return 0;
}
