// showpar FILE: lists the main acquisition parameters of a spectrometer
// data file. Every outcome, errors included, is a line on standard output;
// the exit status tells a script whether the block was listed (0) or not.
#include <cstdio>

#include "tools/showpar.hpp"

int main(int argc, char** argv)
{
    int status = 1;
    const std::string out = showpar_run(argc, argv, &status);
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (std::fflush(stdout) != 0) return 1;
    return status;
}
