#include <cstdio>

// Not built yet: say so instead of pretending to have done the job.
int main()
{
    std::fputs("showpar: not available in this version\n", stderr);
    return 2;
}
