// The block cache against plain file I/O on the same bytes: a 3D file of
// 256 MB processed plane by plane through the cache (read the plane, scale
// it, write it back, flush at the end), and the same bytes read and written
// back sequentially in 1 MB pieces with pread/pwrite, with the same scaling.
// The file lives in ORVU_BENCH_DIR (default /tmp) and is made once per run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "files/block_cache.hpp"

namespace {

constexpr int32_t kD1 = 256, kD2 = 512, kD3 = 512;   // 256 MB of float32

std::string bench_file()
{
    const char* dir = std::getenv("ORVU_BENCH_DIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/orvu-cache-bench.dat";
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

} // namespace

BENCHMARK(BM_cache_planes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_plain_io)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
