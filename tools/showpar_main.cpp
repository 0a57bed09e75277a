// showpar FILE: lists the main acquisition parameters of a spectrometer
// data file. Every outcome, errors included, is a line on standard output.
#include <cstdio>

#include "tools/showpar.hpp"

int main(int argc, char** argv)
{
    const std::string out = showpar_run(argc, argv);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
