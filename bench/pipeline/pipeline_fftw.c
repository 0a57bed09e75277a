/* The processing pipeline of bench/pipeline/pipeline2d.g written directly on
 * FFTW in single precision, as a yardstick for the program's own time:
 * read a V file, exponential window along both axes, complex transform
 * along both axes, phase along F2 (zero and first order) and along F1,
 * keep the real parts, write the result as H records. Plans are made
 * before the clock starts; the timed part reads and writes the files too,
 * as the macro does. With REPEAT the whole pipeline runs that many times
 * and the file is written after the last pass, as the 1D macro does.
 *
 *   pipeline_fftw gen FILE BLOCKS NP     writes a hypercomplex V file
 *   pipeline_fftw 2d IN OUT [REPEAT]     the 2D pipeline (REPEAT default 1)
 *   pipeline_fftw 1d IN OUT REPEAT       the 1D pipeline on the first block
 *
 * Prints the CPU time (user + system, this process) and the wall time of
 * the timed part in seconds. */
#include <fftw3.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <time.h>

#ifndef M_PI
#define M_PI 3.14159265358979323846
#endif

static const double LB1 = 2.0, LB2 = 5.0;          /* Hz, F2 and F1 (EM 5 2) */
static const double SW = 2000.0;                    /* the program's default width */
static const double PH0_F2 = 30.0, PH1_F2 = -45.0;
static const double PH0_F1 = 20.0, PH1_F1 = 0.0;

static double cpu_now(void)
{
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec * 1e-6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec * 1e-6;
}

static double wall_now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

static void die(const char* what)
{
    perror(what);
    exit(1);
}

/* V file: 32-byte header, then per block one 28-byte header and np floats. */
static void gen(const char* name, int32_t blocks, int32_t np)
{
    FILE* f = fopen(name, "wb");
    if (!f) die(name);
    int32_t head[8] = {blocks, 1, np, 4, np * 4, np * 4 + 28, 0, 1};
    int16_t* vs = (int16_t*)&head[6];
    vs[0] = 0;
    vs[1] = 0x08 | 0x10 | 0x20;   /* float, complex, hypercomplex */
    if (fwrite(head, 4, 8, f) != 8) die(name);
    float* row = malloc((size_t)np * sizeof(float));
    unsigned char bh[28] = {0};
    uint32_t seed = 12345;
    for (int32_t b = 0; b < blocks; ++b) {
        /* a few decaying lines plus noise, modulated along F1 */
        double t1 = (double)(b / 2) / SW;
        for (int32_t k = 0; k < np / 2; ++k) {
            double t2 = (double)k / SW;
            double re = 0, im = 0;
            for (int l = 0; l < 3; ++l) {
                double w2 = 2 * M_PI * (150.0 + 300.0 * l), w1 = 2 * M_PI * (100.0 + 250.0 * l);
                double a = exp(-(t1 + t2) * 20.0) * ((b & 1) ? sin(w1 * t1) : cos(w1 * t1));
                re += a * cos(w2 * t2);
                im += a * sin(w2 * t2);
            }
            seed = seed * 1664525u + 1013904223u;
            row[2 * k] = (float)(1000.0 * re + (seed >> 16) * 1e-4);
            row[2 * k + 1] = (float)(1000.0 * im + (seed & 0xffff) * 1e-4);
        }
        if (fwrite(bh, 1, 28, f) != 28 || fwrite(row, 4, (size_t)np, f) != (size_t)np) die(name);
    }
    free(row);
    if (fclose(f)) die(name);
}

static int read_v(const char* name, float* data, int32_t blocks_max, int32_t* blocks, int32_t* np, int first_only)
{
    FILE* f = fopen(name, "rb");
    if (!f) die(name);
    int32_t head[8];
    if (fread(head, 4, 8, f) != 8) die(name);
    *blocks = first_only ? 1 : head[0];
    *np = head[2];
    if (*blocks > blocks_max) return 1;
    unsigned char bh[28];
    for (int32_t b = 0; b < *blocks; ++b)
        if (fread(bh, 1, 28, f) != 28 || fread(data + (size_t)b * *np, 4, (size_t)*np, f) != (size_t)*np) die(name);
    fclose(f);
    return 0;
}

static void write_h(const char* name, const float* data, int32_t rows, int32_t len)
{
    FILE* f = fopen(name, "wb");
    if (!f) die(name);
    int32_t rec = len * 4 + 4, count = len / 2;
    for (int32_t r = 0; r < rows; ++r) {
        if (fwrite(&rec, 4, 1, f) != 1 || fwrite(&count, 4, 1, f) != 1 ||
            fwrite(data + (size_t)r * len, 4, (size_t)len, f) != (size_t)len || fwrite(&rec, 4, 1, f) != 1)
            die(name);
    }
    if (fclose(f)) die(name);
}

/* exp(-pi lb t) on complex pairs of a line of n points at a stride. */
static void em_table(float* w, int n, double lb)
{
    for (int k = 0; k < n; ++k) w[k] = (float)exp(-M_PI * lb * k / SW);
}

/* cos/sin of ph0 + ph1 (k/(n-1) - 1/2) for the n points of a line. */
static void phase_table(float* c, float* s, int n, double ph0, double ph1)
{
    for (int k = 0; k < n; ++k) {
        double a = (ph0 + ph1 * ((n > 1 ? (double)k / (n - 1) : 0.0) - 0.5)) * M_PI / 180.0;
        c[k] = (float)cos(a);
        s[k] = (float)sin(a);
    }
}

static void rot(float* re, float* im, float c, float s)
{
    float r = *re, i = *im;
    *re = r * c - i * s;
    *im = r * s + i * c;
}

int main(int argc, char** argv)
{
    if (argc >= 5 && !strcmp(argv[1], "gen")) {
        gen(argv[2], atoi(argv[3]), atoi(argv[4]));
        return 0;
    }
    if (argc < 4) {
        fprintf(stderr, "usage: %s gen FILE BLOCKS NP | 2d IN OUT [REPEAT] | 1d IN OUT REPEAT\n", argv[0]);
        return 2;
    }
    const int two_d = !strcmp(argv[1], "2d");
    const int repeat = argc > 4 ? atoi(argv[4]) : 1;
    int32_t head[8];
    FILE* f = fopen(argv[2], "rb");
    if (!f || fread(head, 4, 8, f) != 8) die(argv[2]);
    fclose(f);
    const int32_t rows = two_d ? head[0] : 1, np = head[2];
    const int n2 = np / 2, n1 = rows / 2;
    float* data = fftwf_malloc((size_t)rows * np * sizeof(float));
    float* out = fftwf_malloc((size_t)rows * np / 2 * sizeof(float));
    float* em2 = malloc(n2 * sizeof(float));
    float* em1 = malloc((n1 + 1) * sizeof(float));
    float* c2 = malloc(n2 * sizeof(float));
    float* s2 = malloc(n2 * sizeof(float));
    float* c1 = malloc((n1 + 1) * sizeof(float));
    float* s1 = malloc((n1 + 1) * sizeof(float));

    /* Plans first, outside the clock. */
    fftwf_plan rows_plan = fftwf_plan_many_dft(1, &n2, rows, (fftwf_complex*)data, NULL, 1, n2,
                                               (fftwf_complex*)data, NULL, 1, n2, FFTW_FORWARD, FFTW_MEASURE);
    fftwf_plan cols_plan = NULL;
    if (two_d) {
        fftw_iodim dim = {n1, 2 * np, 2 * np};
        fftw_iodim many = {np, 1, 1};
        cols_plan = fftwf_plan_guru_split_dft(1, &dim, 1, &many, data, data + np, data, data + np, FFTW_MEASURE);
    }
    if (!rows_plan || (two_d && !cols_plan)) {
        fprintf(stderr, "no FFTW plan\n");
        return 1;
    }

    const double cpu0 = cpu_now(), wall0 = wall_now();
    for (int it = 0; it < repeat; ++it) {
        int32_t got_rows, got_np;
        if (read_v(argv[2], data, rows, &got_rows, &got_np, !two_d)) die("size");
        /* EM along F2 (every row) and F1 (row pairs). */
        em_table(em2, n2, LB1);
        for (int32_t r = 0; r < rows; ++r) {
            float* p = data + (size_t)r * np;
            for (int k = 0; k < n2; ++k) {
                p[2 * k] *= em2[k];
                p[2 * k + 1] *= em2[k];
            }
        }
        if (two_d) {
            em_table(em1, n1, LB2);
            for (int32_t r = 0; r < rows; ++r) {
                float* p = data + (size_t)r * np;
                const float w = em1[r / 2];
                for (int32_t k = 0; k < np; ++k) p[k] *= w;
            }
        }
        /* FT F12 */
        fftwf_execute_dft(rows_plan, (fftwf_complex*)data, (fftwf_complex*)data);
        if (two_d) fftwf_execute_split_dft(cols_plan, data, data + np, data, data + np);
        /* PHASE along F2 with a first order term */
        phase_table(c2, s2, n2, PH0_F2, PH1_F2);
        for (int32_t r = 0; r < rows; ++r) {
            float* p = data + (size_t)r * np;
            for (int k = 0; k < n2; ++k) rot(p + 2 * k, p + 2 * k + 1, c2[k], s2[k]);
        }
        /* PHASE along F1: row pairs in place */
        if (two_d) {
            phase_table(c1, s1, n1, PH0_F1, PH1_F1);
            for (int k = 0; k < n1; ++k) {
                float* re = data + (size_t)(2 * k) * np;
                float* im = re + np;
                for (int32_t j = 0; j < np; ++j) rot(re + j, im + j, c1[k], s1[k]);
            }
        }
        /* REAL F12: the real words of the real rows */
        const int32_t out_rows = two_d ? n1 : 1;
        for (int32_t r = 0; r < out_rows; ++r) {
            const float* p = data + (size_t)(two_d ? 2 * r : r) * np;
            float* q = out + (size_t)r * n2;
            for (int k = 0; k < n2; ++k) q[k] = p[2 * k];
        }
        if (it == repeat - 1) write_h(argv[3], out, out_rows, n2);
    }
    const double cpu = cpu_now() - cpu0, wall = wall_now() - wall0;
    printf("cpu %.4f wall %.4f\n", cpu, wall);
    fftwf_destroy_plan(rows_plan);
    if (cols_plan) fftwf_destroy_plan(cols_plan);
    return 0;
}
