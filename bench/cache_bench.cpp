// The block cache against plain file I/O on the same bytes: a 3D file of
// 256 MB processed plane by plane through the cache (read the plane, scale
// it, write it back, flush at the end), and the same bytes read and written
// back sequentially in 1 MB pieces with pread/pwrite, with the same scaling.
// Then the memory a pass over a long 1D file holds: the file streamed in
// ranges as GETC and PUTC take them, with the process's resident size
// watched after every range. The files live in ORVU_BENCH_DIR (default
// /tmp) and are made once per run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "files/block_cache.hpp"

namespace {

constexpr int32_t kD1 = 256, kD2 = 512, kD3 = 512;   // 256 MB of float32

std::string bench_file(const char* name = "orvu-cache-bench.dat")
{
    const char* dir = std::getenv("ORVU_BENCH_DIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/" + name;
}

void scale(float* p, size_t n)
{
    for (size_t i = 0; i < n; ++i) p[i] *= 1.0001f;
}

// Made through the cache itself, plane by plane.
bool make_file()
{
    static bool made = false;
    if (made) return true;
    cache_init();
    int32_t h = 0;
    if (cache_create_file(h, bench_file(), CM_WRITE) != CS_OK) return false;
    if (cache_set_geometry(h, 3, kD1, kD2, kD3) != CS_OK) return false;
    std::vector<float> plane((size_t)kD2 * kD3);
    for (int32_t i = 1; i <= kD1; ++i) {
        for (size_t j = 0; j < plane.size(); ++j) plane[j] = (float)((i * 7919 + (int64_t)j) % 1000) - 500.0f;
        if (cache_access_3d(plane.data(), h, i, 1, 1, i, kD2, kD3, CT_WRITE) != CS_OK) return false;
    }
    if (cache_close_file(h) != CS_OK) return false;
    made = true;
    return true;
}

int64_t file_bytes()
{
    int fd = ::open(bench_file().c_str(), O_RDONLY);
    if (fd < 0) return 0;
    int64_t n = ::lseek(fd, 0, SEEK_END);
    ::close(fd);
    return n;
}

void BM_cache_planes(benchmark::State& st)
{
    if (!make_file()) {
        st.SkipWithError("cannot make the file");
        return;
    }
    std::vector<float> plane((size_t)kD2 * kD3);
    for (auto _ : st) {
        int32_t h = 0;
        if (cache_open_file(h, bench_file(), CM_READ_WRITE) != CS_OK) {
            st.SkipWithError("open failed");
            return;
        }
        for (int32_t i = 1; i <= kD1; ++i) {
            cache_access_3d(plane.data(), h, i, 1, 1, i, kD2, kD3, CT_READ);
            scale(plane.data(), plane.size());
            cache_access_3d(plane.data(), h, i, 1, 1, i, kD2, kD3, CT_WRITE);
        }
        if (cache_close_file(h) != CS_OK) {
            st.SkipWithError("close failed");
            return;
        }
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * file_bytes());
}

void BM_plain_io(benchmark::State& st)
{
    if (!make_file()) {
        st.SkipWithError("cannot make the file");
        return;
    }
    const int64_t total = file_bytes();
    constexpr size_t kChunk = 1 << 20;
    std::vector<float> buf(kChunk / 4);
    for (auto _ : st) {
        int fd = ::open(bench_file().c_str(), O_RDWR);
        // The data part only: the header text is left as it is.
        for (int64_t at = kNewHeaderSize; at < total; at += kChunk) {
            size_t n = (size_t)std::min<int64_t>(kChunk, total - at);
            if (::pread(fd, buf.data(), n, at) != (ssize_t)n) st.SkipWithError("read failed");
            scale(buf.data(), n / 4);
            if (::pwrite(fd, buf.data(), n, at) != (ssize_t)n) st.SkipWithError("write failed");
        }
        ::close(fd);
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * total);
}

// VmRSS of the process, bytes.
int64_t resident_bytes()
{
    std::ifstream in("/proc/self/status");
    std::string key;
    while (in >> key) {
        if (key == "VmRSS:") {
            int64_t kb = 0;
            in >> kb;
            return kb * 1024;
        }
        in.ignore(1 << 12, '\n');
    }
    return 0;
}

constexpr int32_t kRange = 65536;   // values per GETC-sized range

// A 1D file of that many blocks of 1024 values, made through the cache in
// ranges.
bool make_1d_file(const std::string& name, int64_t blocks)
{
    cache_init();
    const int32_t n = (int32_t)(blocks * 1024);
    int32_t h = 0;
    if (cache_create_file(h, name, CM_WRITE) != CS_OK) return false;
    if (cache_set_geometry(h, 1, n, 1, 1) != CS_OK) return false;
    std::vector<float> buf(kRange);
    for (int32_t lo = 1; lo <= n; lo += kRange) {
        const int32_t hi = std::min(n, lo + kRange - 1);
        for (int32_t i = lo; i <= hi; ++i) buf[(size_t)(i - lo)] = (float)(i % 1000) - 500.0f;
        if (cache_access_1d(buf.data(), h, lo, hi, CT_WRITE) != CS_OK) return false;
    }
    return cache_close_file(h) == CS_OK;
}

// Arguments: the file's length in blocks; 0 reads each range (GETC), 1
// also scales it and writes it back (GETC, PUTC). The counters: the
// cache's budget with the file open, the most the resident size grew over
// the pass and that growth less the budget, in blocks of 4 KB.
void BM_cache_1d_pass(benchmark::State& st)
{
    const int64_t blocks = st.range(0);
    const bool write = st.range(1) != 0;
    const std::string name = bench_file("orvu-cache-bench-1d.dat");
    if (!make_1d_file(name, blocks)) {
        st.SkipWithError("cannot make the file");
        return;
    }
    const int32_t n = (int32_t)(blocks * 1024);
    std::vector<float> buf(kRange, 0.0f);
    int64_t budget = 0, grown = 0;
    for (auto _ : st) {
        // Memory freed before goes back to the system, so that what the
        // pass holds shows as growth.
        malloc_trim(0);
        const int64_t base = resident_bytes();
        int32_t h = 0;
        if (cache_open_file(h, name, CM_READ_WRITE) != CS_OK) {
            st.SkipWithError("open failed");
            return;
        }
        budget = cache_max();
        for (int32_t lo = 1; lo <= n; lo += kRange) {
            const int32_t hi = std::min(n, lo + kRange - 1);
            cache_access_1d(buf.data(), h, lo, hi, CT_READ);
            if (write) {
                scale(buf.data(), (size_t)(hi - lo + 1));
                cache_access_1d(buf.data(), h, lo, hi, CT_WRITE);
            }
            grown = std::max(grown, resident_bytes() - base);
        }
        if (cache_close_file(h) != CS_OK) {
            st.SkipWithError("close failed");
            return;
        }
    }
    st.counters["file_MB"] = (double)blocks * 4096 / (1 << 20);
    st.counters["budget_MB"] = (double)budget / (1 << 20);
    st.counters["grown_MB"] = (double)grown / (1 << 20);
    st.counters["over_blocks"] = (double)(grown - budget) / 4096;
    st.SetBytesProcessed(int64_t(st.iterations()) * blocks * 4096);
    ::unlink(name.c_str());
}

} // namespace

BENCHMARK(BM_cache_planes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_plain_io)->Unit(benchmark::kMillisecond)->UseRealTime();
// Four times the budget, and the 256 MB of the 3D benchmark.
BENCHMARK(BM_cache_1d_pass)
    ->ArgsProduct({{4096, 65536}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_MAIN();
