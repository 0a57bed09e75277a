/* The yardstick of the readers bench: reads a whole file into a fresh
 * buffer with read(2), as a reader at its simplest would, and prints the
 * CPU seconds (user + system) that took. The buffer is aligned to 2 MiB
 * and asks for huge pages, as the program's work array does. */
#include <fcntl.h>
#include <stdio.h>
#include <sys/mman.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

static double cpu_seconds(void)
{
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: plain_read FILE\n");
        return 2;
    }
    int fd = open(argv[1], O_RDONLY);
    struct stat sb;
    if (fd < 0 || fstat(fd, &sb) != 0) {
        perror(argv[1]);
        return 1;
    }
    double t0 = cpu_seconds();
    const size_t huge = (size_t)2 << 20;
    char* buf = aligned_alloc(huge, ((size_t)sb.st_size + huge - 1) / huge * huge);
    if (!buf) return 1;
    madvise(buf, (size_t)sb.st_size, MADV_HUGEPAGE);
    for (size_t got = 0; got < (size_t)sb.st_size;) {
        ssize_t k = read(fd, buf + got, (size_t)sb.st_size - got);
        if (k <= 0) {
            perror(argv[1]);
            return 1;
        }
        got += (size_t)k;
    }
    double t1 = cpu_seconds();
    /* One word used, so that the read is not thought dead. */
    printf("%.6f\n", t1 - t0 + 0 * buf[sb.st_size / 2]);
    free(buf);
    return 0;
}
