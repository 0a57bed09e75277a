// The block cache on real files: transfers checked against reference arrays
// and against the bytes on disk (read back by the layout rule, not through
// the cache), eviction under a shrunken budget, the access-mode errors, and
// write-backs that fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "files/block_cache.hpp"
#include "ordinary_user.hpp"

namespace {

struct Dims {
    int dim;
    int32_t d[3];
    int64_t count() const { return (int64_t)d[0] * d[1] * d[2]; }
    int64_t index(int64_t i1, int64_t i2, int64_t i3) const { return ((i1 - 1) * d[1] + (i2 - 1)) * d[2] + (i3 - 1); }
};

class BlockCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/orvu-bcache-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        cache_init();
    }
    void TearDown() override
    {
        cache_init();
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    int access(float* buf, int32_t h, const Dims& g, const int32_t* lo, const int32_t* hi, int mode)
    {
        switch (g.dim) {
        case 1: return cache_access_1d(buf, h, lo[0], hi[0], mode);
        case 2: return cache_access_2d(buf, h, lo[0], lo[1], hi[0], hi[1], mode);
        default: return cache_access_3d(buf, h, lo[0], lo[1], lo[2], hi[0], hi[1], hi[2], mode);
        }
    }

    // A new file holding the values through one whole transfer.
    void make_file(const std::string& name, const Dims& g, const std::vector<float>& values)
    {
        int32_t h = 0;
        ASSERT_EQ(cache_create_file(h, path(name), CM_WRITE), CS_OK);
        ASSERT_EQ(cache_set_geometry(h, g.dim, g.d[0], g.d[1], g.d[2]), CS_OK);
        const int32_t lo[3] = {1, 1, 1};
        std::vector<float> copy = values;
        ASSERT_EQ(access(copy.data(), h, g, lo, g.d, CT_WRITE), CS_OK);
        ASSERT_EQ(cache_close_file(h), CS_OK);
        EXPECT_EQ(h, 0);
    }

    static std::string read_all(const std::string& p)
    {
        std::string bytes;
        int fd = ::open(p.c_str(), O_RDONLY);
        if (fd < 0) return bytes;
        char buf[65536];
        ssize_t k;
        while ((k = ::read(fd, buf, sizeof buf)) > 0) bytes.append(buf, (size_t)k);
        ::close(fd);
        return bytes;
    }

    // Every value of a file, by the layout rule applied to its bytes.
    static std::vector<float> disk_values(const std::string& p, const Dims& g)
    {
        std::string bytes = read_all(p);
        int32_t hs = 0, s[3] = {1, 1, 1}, n[3] = {1, 1, 1};
        EXPECT_EQ(header_get_int(bytes, hs, "HeaderSize"), CS_OK);
        const char* sk[3] = {"Szblk1", "Szblk2", "Szblk3"};
        const char* nk[3] = {"Nbblock1", "Nbblock2", "Nbblock3"};
        for (int j = 0; j < g.dim; ++j) {
            EXPECT_EQ(header_get_int(bytes, s[j], sk[j]), CS_OK);
            EXPECT_EQ(header_get_int(bytes, n[j], nk[j]), CS_OK);
        }
        const int64_t t = (int64_t)s[0] * s[1] * s[2];
        std::vector<float> out((size_t)g.count(), NAN);
        for (int64_t i1 = 1; i1 <= g.d[0]; ++i1)
            for (int64_t i2 = 1; i2 <= g.d[1]; ++i2)
                for (int64_t i3 = 1; i3 <= g.d[2]; ++i3) {
                    int64_t b1 = (i1 - 1) / s[0], b2 = (i2 - 1) / s[1], b3 = (i3 - 1) / s[2];
                    int64_t r1 = (i1 - 1) % s[0], r2 = (i2 - 1) % s[1], r3 = (i3 - 1) % s[2];
                    int64_t k = (b1 * n[1] + b2) * n[2] + b3;
                    int64_t at = hs + 4 * t * k + 4 * ((r1 * s[1] + r2) * s[2] + r3);
                    if (at + 4 <= (int64_t)bytes.size()) std::memcpy(&out[(size_t)g.index(i1, i2, i3)], &bytes[at], 4);
                }
        return out;
    }

    static std::vector<float> ramp(const Dims& g)
    {
        std::vector<float> v((size_t)g.count());
        for (int64_t i1 = 1; i1 <= g.d[0]; ++i1)
            for (int64_t i2 = 1; i2 <= g.d[1]; ++i2)
                for (int64_t i3 = 1; i3 <= g.d[2]; ++i3)
                    v[(size_t)g.index(i1, i2, i3)] = (float)(i1 * 10000 + i2 * 100 + i3);
        return v;
    }

    std::string dir_;
};

TEST_F(BlockCache, OneBlockReadTwiceStaysCached)
{
    const Dims g{1, {1000, 1, 1}};
    std::vector<float> v = ramp(g);
    make_file("one", g, v);
    // One block of 1024 values: its 24 padding values are zero on disk.
    std::string bytes = read_all(path("one"));
    ASSERT_EQ(bytes.size(), 4096u + 4096u);
    for (size_t i = 4096 + 4000; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], 0) << i;

    int32_t h = 0;
    ASSERT_EQ(cache_open_file(h, path("one"), CM_READ), CS_OK);
    std::vector<float> got(1000);
    EXPECT_EQ(cache_access_1d(got.data(), h, 1, 500, CT_READ), CS_OK);
    EXPECT_EQ(cache_access_1d(got.data() + 500, h, 501, 1000, CT_READ), CS_OK);
    EXPECT_EQ(got, v);
    EXPECT_EQ(cache_block_count(h), 1);
    EXPECT_EQ(cache_allocated(), 4096);
    ASSERT_EQ(cache_close_file(h), CS_OK);
    EXPECT_EQ(cache_block_count(0), 0);
    EXPECT_EQ(cache_allocated(), 0);
}

TEST_F(BlockCache, NewFileHeader)
{
    int32_t h = 0;
    ASSERT_EQ(cache_create_file(h, path("h"), CM_WRITE), CS_OK);
    ASSERT_EQ(cache_set_geometry(h, 2, 512, 512, 7), CS_OK);
    EXPECT_EQ(cache_max(), 4 * 1024 * 16);
    EXPECT_EQ(cache_set_geometry(h, 2, 8, 8, 1), CS_ACCESS);
    ASSERT_EQ(cache_put_value(h, 3, "Type", HT_INT), CS_OK);
    EXPECT_EQ(cache_file_record(h)->type, 3);
    float row[512];
    for (int i = 0; i < 512; ++i) row[i] = (float)(i % 7) - 3.5f;
    ASSERT_EQ(cache_access_2d(row, h, 9, 1, 9, 512, CT_WRITE), CS_OK);
    ASSERT_EQ(cache_close_file(h), CS_OK);
    EXPECT_EQ(cache_max(), 0);

    const std::string text =
        "HeaderSize   = 4096\n"
        "Cacheversion = 2\n"
        "Cacherelease = 0\n"
        "Dim          = 2\n"
        "Dim1         = 512\n"
        "Dim2         = 512\n"
        "Szblk1       = 32\n"
        "Szblk2       = 32\n"
        "Nbblock1     = 16\n"
        "Nbblock2     = 16\n"
        "Type         = 3\n"
        "Absmax       = 3.5\n"
        "0000";
    std::string bytes = read_all(path("h"));
    EXPECT_EQ(bytes.substr(0, text.size()), text);
    // Only the first row of blocks was written.
    EXPECT_EQ(bytes.size(), 4096u + 16 * 4096u);

    ASSERT_EQ(cache_open_file(h, path("h"), CM_READ), CS_OK);
    CacheParams p;
    ASSERT_EQ(cache_get_params(h, p), CS_OK);
    EXPECT_EQ(p.dimension, 2);
    EXPECT_EQ(p.size1, 512);
    EXPECT_EQ(p.size2, 512);
    EXPECT_EQ(p.size3, 1);
    EXPECT_EQ(p.type, 3);
    EXPECT_EQ(p.absmax, 3.5f);
    EXPECT_EQ(p.specw1, 6283.0f);
    EXPECT_EQ(p.freq2, 400.0f);
    EXPECT_EQ(p.offset1, 0.0f);
    std::string value;
    EXPECT_EQ(cache_get_header(h, value, "Dim1"), CS_OK);
    EXPECT_EQ(value, "512");
    EXPECT_EQ(cache_put_header(h, "x", "Key"), CS_ACCESS);
    EXPECT_EQ(cache_get_header(h, value, "Key"), CS_NO_KEY);
}

// Windows of every shape, crossing block edges, read and written through a
// cache that holds only a few blocks.
TEST_F(BlockCache, WindowsMatchAReferenceArray)
{
    const Dims shapes[] = {{1, {3000, 1, 1}}, {2, {70, 90, 1}}, {2, {5, 3000, 1}}, {3, {9, 13, 20}}, {3, {40, 3, 5}}};
    std::mt19937 rng(19);
    for (const Dims& g : shapes) {
        SCOPED_TRACE(testing::Message() << g.dim << "D " << g.d[0] << "x" << g.d[1] << "x" << g.d[2]);
        std::vector<float> ref = ramp(g);
        make_file("w", g, ref);
        EXPECT_EQ(disk_values(path("w"), g), ref);

        int32_t h = 0;
        ASSERT_EQ(cache_open_file(h, path("w"), CM_READ_WRITE), CS_OK);
        cache_limit_budget(3 * 4096);
        for (int round = 0; round < 60; ++round) {
            int32_t lo[3] = {1, 1, 1}, hi[3] = {1, 1, 1};
            for (int j = 0; j < g.dim; ++j) {
                std::uniform_int_distribution<int32_t> pick(1, g.d[j]);
                lo[j] = pick(rng);
                hi[j] = pick(rng);
                if (lo[j] > hi[j]) std::swap(lo[j], hi[j]);
            }
            const int64_t w[3] = {hi[0] - lo[0] + 1, hi[1] - lo[1] + 1, hi[2] - lo[2] + 1};
            std::vector<float> buf((size_t)(w[0] * w[1] * w[2]));
            const bool write = round % 2 == 1;
            for (size_t i = 0; i < buf.size(); ++i) buf[i] = (float)(round * 1000003 + (int)i);
            ASSERT_EQ(access(buf.data(), h, g, lo, hi, write ? CT_WRITE : CT_READ), CS_OK);
            for (int64_t i1 = lo[0]; i1 <= hi[0]; ++i1)
                for (int64_t i2 = lo[1]; i2 <= hi[1]; ++i2)
                    for (int64_t i3 = lo[2]; i3 <= hi[2]; ++i3) {
                        float& r = ref[(size_t)g.index(i1, i2, i3)];
                        float b = buf[(size_t)(((i1 - lo[0]) * w[1] + (i2 - lo[1])) * w[2] + (i3 - lo[2]))];
                        if (write)
                            r = b;
                        else
                            ASSERT_EQ(b, r) << i1 << "," << i2 << "," << i3;
                    }
            EXPECT_LE(cache_allocated(), 3 * 4096 + 4096);
        }
        cache_limit_budget(-1);
        ASSERT_EQ(cache_close_file(h), CS_OK);
        EXPECT_EQ(disk_values(path("w"), g), ref);
    }
}

// Two files sharing a budget of a few blocks: the blocks of one are evicted
// by requests on the other and written back first.
TEST_F(BlockCache, EvictionAcrossTwoFilesWritesBack)
{
    const Dims g{2, {64, 4096, 1}};   // blocks of 4 x 256
    int32_t ha = 0, hb = 0;
    ASSERT_EQ(cache_create_file(ha, path("a"), CM_WRITE), CS_OK);
    ASSERT_EQ(cache_set_geometry(ha, 2, 64, 4096, 1), CS_OK);
    ASSERT_EQ(cache_create_file(hb, path("b"), CM_WRITE), CS_OK);
    ASSERT_EQ(cache_set_geometry(hb, 2, 64, 4096, 1), CS_OK);
    cache_limit_budget(5 * 4096);
    std::vector<float> ra((size_t)g.count()), rb((size_t)g.count());
    std::vector<float> row(4096);
    // Column strips of 100 values, alternating between the files, so every
    // block is fetched, evicted and fetched again several times.
    for (int32_t c = 1; c <= 4096; c += 100) {
        int32_t c2 = std::min(c + 99, 4096);
        for (int32_t r = 1; r <= 64; ++r)
            for (int f = 0; f < 2; ++f) {
                std::vector<float>& ref = f ? rb : ra;
                for (int32_t j = c; j <= c2; ++j) {
                    row[(size_t)(j - c)] = (float)(f ? -(r * 5000 + j) : r * 5000 + j);
                    ref[(size_t)g.index(r, j, 1)] = row[(size_t)(j - c)];
                }
                ASSERT_EQ(cache_access_2d(row.data(), f ? hb : ha, r, c, r, c2, CT_WRITE), CS_OK);
                ASSERT_LE(cache_allocated(), 6 * 4096);
            }
    }
    EXPECT_GT(cache_block_count(ha), 0);
    EXPECT_GT(cache_block_count(hb), 0);
    ASSERT_EQ(cache_close_file(ha), CS_OK);
    ASSERT_EQ(cache_close_file(hb), CS_OK);
    EXPECT_EQ(disk_values(path("a"), g), ra);
    EXPECT_EQ(disk_values(path("b"), g), rb);
}

// A header filled to its last byte cannot take the longer Absmax a large
// value needs: flushing fails with CS_HEADER_FULL and closing does too,
// yet the blocks and the header (its old Absmax, its other lines) reach
// the disk, the file closes, and a second file flushed in the same pass
// is written whole. With room made, the next flush stores the Absmax.
TEST_F(BlockCache, HeaderTooFullForItsAbsmax)
{
    const Dims g{1, {16, 1, 1}};
    std::vector<float> ones(16, 1.0f);
    make_file("full", g, ones);
    make_file("other", g, ones);
    int32_t hf = 0, ho = 0;
    ASSERT_EQ(cache_open_file(hf, path("full"), CM_READ_WRITE), CS_OK);
    ASSERT_EQ(cache_open_file(ho, path("other"), CM_READ_WRITE), CS_OK);
    // Lines as long as a line may be, then shorter ones, until not even a
    // one-character key and value fits.
    int n = 0;
    for (size_t len : {235u, 100u, 30u, 8u, 1u})
        while (cache_put_header(hf, std::string(len, 'v'), "K" + std::to_string(++n)) == CS_OK) {}
    ASSERT_EQ(cache_put_header(hf, "v", "K"), CS_HEADER_FULL);
    std::vector<float> big = ones;
    big[2] = 1.5e37f;
    ASSERT_EQ(cache_access_1d(big.data(), hf, 1, 16, CT_WRITE), CS_OK);
    ASSERT_EQ(cache_access_1d(big.data(), ho, 1, 16, CT_WRITE), CS_OK);

    EXPECT_EQ(cache_flush_all(), CS_HEADER_FULL);
    EXPECT_EQ(disk_values(path("full"), g), big);
    EXPECT_EQ(disk_values(path("other"), g), big);
    float absmax = 0;
    EXPECT_EQ(header_get_float(read_all(path("other")), absmax, "Absmax"), CS_OK);
    EXPECT_EQ(absmax, 1.5e37f);
    std::string bytes = read_all(path("full"));
    EXPECT_EQ(header_get_float(bytes, absmax, "Absmax"), CS_OK);
    EXPECT_EQ(absmax, 1.0f);
    std::string last;
    EXPECT_EQ(header_find_value(bytes, last, "K" + std::to_string(n - 1)), CS_OK);
    EXPECT_EQ(cache_flush_file(hf), CS_HEADER_FULL);   // still not stored, still told

    const int32_t was = hf;
    EXPECT_EQ(cache_close_file(hf), CS_HEADER_FULL);
    EXPECT_EQ(hf, 0);
    EXPECT_EQ(cache_file_record(was), nullptr);
    EXPECT_EQ(cache_flush_all(), CS_OK);   // the other file is written already

    ASSERT_EQ(cache_open_file(hf, path("full"), CM_READ_WRITE), CS_OK);
    ASSERT_EQ(cache_put_header(hf, "v", "K1"), CS_OK);
    ASSERT_EQ(cache_access_1d(big.data(), hf, 1, 16, CT_WRITE), CS_OK);
    EXPECT_EQ(cache_close_file(hf), CS_OK);
    EXPECT_EQ(header_get_float(read_all(path("full")), absmax, "Absmax"), CS_OK);
    EXPECT_EQ(absmax, 1.5e37f);
}

// A block of a file open for writing, written back and fetched again for a
// partial write, keeps what was written before.
TEST_F(BlockCache, RefetchedBlockInWriteModeKeepsEarlierData)
{
    const Dims g{1, {2048, 1, 1}};
    int32_t h = 0;
    ASSERT_EQ(cache_create_file(h, path("r"), CM_WRITE), CS_OK);
    ASSERT_EQ(cache_set_geometry(h, 1, 2048, 1, 1), CS_OK);
    cache_limit_budget(0);
    std::vector<float> ref((size_t)g.count(), 0.0f);
    auto put = [&](int32_t lo, int32_t hi, float base) {
        std::vector<float> buf((size_t)(hi - lo + 1));
        for (int32_t i = lo; i <= hi; ++i) buf[(size_t)(i - lo)] = ref[(size_t)(i - 1)] = base + (float)i;
        ASSERT_EQ(cache_access_1d(buf.data(), h, lo, hi, CT_WRITE), CS_OK);
    };
    put(1, 10, 100);
    put(1025, 1030, 200);   // evicts block 0
    EXPECT_EQ(cache_block_count(h), 1);
    put(11, 20, 300);       // block 0 again
    put(1500, 1501, 400);
    put(5, 6, 500);
    ASSERT_EQ(cache_close_file(h), CS_OK);
    EXPECT_EQ(disk_values(path("r"), g), ref);
}

// A file created over an old one replaces it whole: nothing of the old
// bytes stays behind the new blocks, reaches the padding of blocks written
// whole, nor Absmax.
TEST_F(BlockCache, NewBlocksAreZeroFilled)
{
    std::vector<float> old(8192, 1e30f);
    int fd = ::open(path("z").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, old.data(), old.size() * 4), (ssize_t)(old.size() * 4));
    ::close(fd);

    const Dims g{1, {1000, 1, 1}};
    std::vector<float> v = ramp(g);
    for (float& x : v) x = -x / 100000.0f;
    make_file("z", g, v);
    std::string bytes = read_all(path("z"));
    ASSERT_EQ(bytes.size(), 4096u + 4096u);
    std::vector<float> pad(24);
    std::memcpy(pad.data(), &bytes[4096 + 4000], 96);
    EXPECT_EQ(pad, std::vector<float>(24, 0.0f));
    float absmax = 0;
    ASSERT_EQ(header_get_float(bytes, absmax, "Absmax"), CS_OK);
    EXPECT_EQ(absmax, -v.back());   // the largest magnitude, not 1e30
}

// A new file takes its name only when closed: discarded before, it leaves
// the old file and its records alone. Replacing the old file drops every
// record that holds it (found by the file, whatever the name: ./a, or the
// hard link b) without writing them back: the file has one content under
// both its names, the new one. No temporary file stays behind.
TEST_F(BlockCache, ReplacingAFileDropsTheRecordsOfItsName)
{
    const Dims g{1, {3000, 1, 1}}, small{1, {10, 1, 1}};
    make_file("a", g, ramp(g));
    ASSERT_EQ(::link(path("a").c_str(), path("b").c_str()), 0);
    int32_t by_a = 0, by_b = 0;
    ASSERT_EQ(cache_open_file(by_a, dir_ + "/./a", CM_READ_WRITE), CS_OK);
    ASSERT_EQ(cache_open_file(by_b, path("b"), CM_READ_WRITE), CS_OK);
    float x[2] = {-7, -8};
    ASSERT_EQ(cache_access_1d(x, by_a, 1, 2, CT_WRITE), CS_OK);
    ASSERT_EQ(cache_access_1d(x, by_b, 3, 4, CT_WRITE), CS_OK);

    int32_t h = 0;
    ASSERT_EQ(cache_create_file(h, path("a"), CM_WRITE), CS_OK);
    ASSERT_EQ(cache_set_geometry(h, 1, 10, 1, 1), CS_OK);
    ASSERT_EQ(cache_discard_file(h), CS_OK);
    EXPECT_NE(cache_file_record(by_a), nullptr);
    EXPECT_EQ(disk_values(path("a"), g), ramp(g));

    make_file("a", small, ramp(small));
    EXPECT_EQ(cache_file_record(by_a), nullptr);
    EXPECT_EQ(cache_file_record(by_b), nullptr);
    ASSERT_EQ(cache_flush_all(), CS_OK);
    EXPECT_EQ(read_all(path("a")).size(), 4096u + 4096u);
    EXPECT_EQ(disk_values(path("a"), small), ramp(small));
    EXPECT_EQ(read_all(path("b")), read_all(path("a")));
    struct stat sa {}, sb {};
    ASSERT_EQ(::stat(path("a").c_str(), &sa), 0);
    ASSERT_EQ(::stat(path("b").c_str(), &sb), 0);
    EXPECT_EQ(sa.st_ino, sb.st_ino);

    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir_.c_str())) {
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
}

// Passes over a 1D file much longer than its budget, in ranges as GETC and
// PUTC make them: the cache never holds more than the budget and the block
// being fetched, and the budget stops growing with the length of a file.
TEST_F(BlockCache, OneDimensionalPassStaysWithinTheBudget)
{
    const Dims g{1, {5000 * 1024 - 77, 1, 1}};
    const int64_t n = g.count(), block = 4096;
    std::vector<float> v((size_t)n);
    for (int64_t i = 0; i < n; ++i) v[(size_t)i] = (float)(i % 1000003) - 500000.0f;
    make_file("long", g, v);

    int32_t h = 0;
    ASSERT_EQ(cache_open_file(h, path("long"), CM_READ_WRITE), CS_OK);
    const int64_t budget = cache_max(), data_bytes = 4 * n;
    EXPECT_LT(budget, data_bytes / 4);
    const int32_t step = 12345;
    std::vector<float> buf(step);
    for (int mode : {CT_READ, CT_WRITE}) {
        int64_t most = 0;
        for (int32_t lo = 1; lo <= n; lo += step) {
            const int32_t hi = (int32_t)std::min<int64_t>(n, (int64_t)lo + step - 1);
            for (int32_t i = lo; i <= hi; ++i) buf[(size_t)(i - lo)] = -v[(size_t)(i - 1)];
            ASSERT_EQ(cache_access_1d(buf.data(), h, lo, hi, mode), CS_OK);
            if (mode == CT_READ) {
                for (int32_t i = lo; i <= hi; ++i) ASSERT_EQ(buf[(size_t)(i - lo)], v[(size_t)(i - 1)]) << i;
            }
            most = std::max(most, cache_allocated());
        }
        EXPECT_LE(most, budget + block) << mode;
    }
    ASSERT_EQ(cache_close_file(h), CS_OK);
    std::vector<float> negated(v);
    for (float& x : negated) x = -x;
    EXPECT_EQ(disk_values(path("long"), g), negated);

    // The longest file a 1D set can have gets the same budget.
    ASSERT_EQ(cache_create_file(h, path("longest"), CM_WRITE), CS_OK);
    ASSERT_EQ(cache_set_geometry(h, 1, INT32_MAX, 1, 1), CS_OK);
    EXPECT_EQ(cache_max(), budget);
    ASSERT_EQ(cache_close_file(h), CS_OK);
}

TEST_F(BlockCache, AccessModesAndStatuses)
{
    const Dims g{2, {8, 8, 1}};
    make_file("m", g, ramp(g));
    int32_t rd = 0, rw = 0, wr = 0;
    ASSERT_EQ(cache_open_file(rd, path("m"), CM_READ), CS_OK);
    ASSERT_EQ(cache_open_file(rw, path("m"), CM_READ_WRITE), CS_OK);
    ASSERT_EQ(cache_create_file(wr, path("new"), CM_WRITE), CS_OK);
    ASSERT_EQ(cache_set_geometry(wr, 2, 40, 40, 1), CS_OK);
    EXPECT_NE(rd, rw);
    for (int32_t h : {rd, rw, wr}) {
        EXPECT_GT(h, 0);
        EXPECT_LT(h, 100);
    }
    int32_t missing_rw = 0;
    ASSERT_EQ(cache_create_file(missing_rw, path("short"), CM_WRITE), CS_OK);
    ASSERT_EQ(cache_set_geometry(missing_rw, 1, 5000, 1, 1), CS_OK);
    ASSERT_EQ(cache_close_file(missing_rw), CS_OK);   // header only, no blocks
    ASSERT_EQ(cache_open_file(missing_rw, path("short"), CM_READ_WRITE), CS_OK);

    float buf[64] = {};
    struct Case {
        const char* what;
        int32_t handle;
        int dim;
        int32_t lo1, hi1;
        int mode;
        int status;
    } cases[] = {
        {"write to a READ file", rd, 2, 1, 2, CT_WRITE, CS_ACCESS},
        {"read from a READ file", rd, 2, 1, 2, CT_READ, CS_OK},
        {"read from a WRITE file", wr, 2, 1, 2, CT_READ, CS_ACCESS},
        {"write to a WRITE file", wr, 2, 1, 2, CT_WRITE, CS_OK},
        {"write to READ_WRITE", rw, 2, 1, 2, CT_WRITE, CS_OK},
        {"missing block in READ_WRITE", missing_rw, 1, 1, 2, CT_WRITE, CS_READ_FAILED},
        {"missing block read", missing_rw, 1, 1, 2, CT_READ, CS_READ_FAILED},
        {"unknown handle", 999, 2, 1, 2, CT_READ, CS_NOT_OPEN},
        {"no handle", 0, 2, 1, 2, CT_READ, CS_NOT_OPEN},
        {"wrong dimension", rd, 3, 1, 2, CT_READ, CS_WRONG_DIM},
        {"low below 1", rd, 2, 0, 2, CT_READ, CS_RANGE},
        {"high beyond the size", rd, 2, 1, 9, CT_READ, CS_RANGE},
        {"low above high", rd, 2, 3, 2, CT_READ, CS_RANGE},
        {"unknown transfer mode", rw, 2, 1, 2, 13, CS_ACCESS},
        {"check a READ file", rd, 2, 1, 2, CT_CHECK, CS_OK},
        {"check a READ_WRITE file", rw, 2, 1, 2, CT_CHECK, CS_OK},
        {"check a WRITE file", wr, 2, 1, 2, CT_CHECK, CS_ACCESS},
        {"check a missing block", missing_rw, 1, 1, 2, CT_CHECK, CS_READ_FAILED},
        {"check beyond the size", rd, 2, 1, 9, CT_CHECK, CS_RANGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int64_t before = cache_block_count(0);
        int st = c.dim == 1   ? cache_access_1d(buf, c.handle, c.lo1, c.hi1, c.mode)
                 : c.dim == 2 ? cache_access_2d(buf, c.handle, c.lo1, 1, c.hi1, 4, c.mode)
                              : cache_access_3d(buf, c.handle, c.lo1, 1, 1, c.hi1, 1, 1, c.mode);
        EXPECT_EQ(st, c.status);
        if (st != CS_OK) {
            EXPECT_EQ(cache_block_count(0), before);
        }
    }

    int32_t h = 0;
    EXPECT_EQ(cache_create_file(h, path("x"), CM_READ), CS_ACCESS);
    EXPECT_EQ(cache_open_file(h, path("absent"), CM_READ), CS_CANNOT_OPEN);
    EXPECT_EQ(cache_create_file(h, "", CM_WRITE), CS_CANNOT_OPEN);
    EXPECT_EQ(cache_open_file(h, "", CM_READ), CS_CANNOT_OPEN);
    // A name longer than the 80 characters a record once held is opened
    // whole, never refused nor cut to the name of another file.
    const std::string long_name = path(std::string(200 - path("").size(), 'n'));
    ASSERT_EQ(long_name.size(), 200u);
    ASSERT_EQ(cache_create_file(h, long_name, CM_WRITE), CS_OK);
    ASSERT_EQ(cache_set_geometry(h, 1, 4, 1, 1), CS_OK);
    const float four[4] = {1, 2, 3, 4};
    ASSERT_EQ(cache_access_1d(const_cast<float*>(four), h, 1, 4, CT_WRITE), CS_OK);
    ASSERT_EQ(cache_close_file(h), CS_OK);
    EXPECT_EQ(::access(long_name.substr(0, 80).c_str(), F_OK), -1);
    ASSERT_EQ(cache_open_file(h, long_name, CM_READ), CS_OK);
    EXPECT_EQ(cache_file_record(h)->name, long_name);
    float back[4] = {};
    EXPECT_EQ(cache_access_1d(back, h, 1, 4, CT_READ), CS_OK);
    EXPECT_EQ(back[3], 4.0f);
    ASSERT_EQ(cache_close_file(h), CS_OK);
    int32_t unknown = 4242;
    EXPECT_EQ(cache_close_file(unknown), CS_NOT_OPEN);
    EXPECT_EQ(cache_flush_file(unknown), CS_NOT_OPEN);
    EXPECT_EQ(cache_set_geometry(unknown, 1, 5, 1, 1), CS_NOT_OPEN);

    // An open file found by the file its name names, for the modes its
    // record allows.
    ASSERT_EQ(cache_close_file(rw), CS_OK);
    struct Find {
        std::string name;
        int mode;
        int status;
        int32_t handle;
    } finds[] = {
        {path("m"), CM_READ, CS_OK, rd},
        {dir_ + "/./m", CM_READ, CS_OK, rd},
        {path("m"), CM_READ_WRITE, CS_ACCESS, 0},
        {path("m"), CM_WRITE, CS_ACCESS, 0},
        {path("new"), CM_WRITE, CS_OK, wr},
        {path("new"), CM_READ, CS_ACCESS, 0},
        {path("short"), CM_WRITE, CS_OK, missing_rw},
        {path("short"), CM_READ, CS_OK, missing_rw},
        {path("nothing"), CM_READ, CS_NOT_OPEN, 0},
    };
    for (const Find& f : finds) {
        int32_t got = 0;
        EXPECT_EQ(cache_find_joined(got, f.name, f.mode), f.status) << f.name << " " << f.mode;
        EXPECT_EQ(got, f.handle) << f.name << " " << f.mode;
    }
}

// The end of a sparse file of more than 2 GB, written and read back.
// WRITEC's writer never reads back the file it writes whole, so an old
// file written over in place (one with a second name) needs only the
// right to write it. A file kept joined (NEWFILEC) has its blocks read
// back, so one its user may not read is refused before anything changes.
// Root may read anything: the writer runs in a child that is an ordinary
// user (nobody), who may write but not read the file (0662).
TEST_F(BlockCache, FileWrittenInPlaceThatItsUserMayNotRead)
{
    struct Case {
        const char* what;
        NewFileUse use;
        int status;
    } cases[] = {
        {"written whole", NewFileUse::written_whole, CS_OK},
        {"kept joined", NewFileUse::joined, CS_CANNOT_OPEN},
    };
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    const std::string a = path("a.c"), b = path("b.c");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(a.c_str());
        ::unlink(b.c_str());
        make_file("a.c", Dims{1, {4, 1, 1}}, {9, 9, 9, 9});
        ASSERT_EQ(::link(a.c_str(), b.c_str()), 0);
        ASSERT_EQ(::chmod(a.c_str(), 0662), 0);
        const std::string old = read_all(a);
        const int status = run_as_ordinary_user([&] {
            int32_t h = 0;
            int st = cache_create_file(h, a, CM_WRITE, c.use);
            if (st == CS_OK) st = cache_set_geometry(h, 1, 4, 1, 1);
            float v[4] = {1, 2, 3, 4};
            if (st == CS_OK) st = cache_access_1d(v, h, 1, 4, CT_WRITE);
            if (st == CS_OK) st = cache_close_file(h);
            return st;
        });
        if (status == kNoOrdinaryUser) GTEST_SKIP() << "cannot become an ordinary user here";
        EXPECT_EQ(status, c.status);
        struct stat sa {}, sb {};
        ASSERT_EQ(::stat(a.c_str(), &sa), 0);
        ASSERT_EQ(::stat(b.c_str(), &sb), 0);
        EXPECT_EQ(sa.st_ino, sb.st_ino);
        EXPECT_EQ(sa.st_nlink, 2u);
        EXPECT_EQ(sa.st_mode & 07777, 0662u);
        if (c.status != CS_OK) {
            EXPECT_EQ(read_all(a), old);
            continue;
        }
        int32_t h = 0;
        ASSERT_EQ(cache_open_file(h, b, CM_READ), CS_OK);
        float back[4] = {};
        EXPECT_EQ(cache_access_1d(back, h, 1, 4, CT_READ), CS_OK);
        EXPECT_EQ(std::vector<float>(back, back + 4), (std::vector<float>{1, 2, 3, 4}));
        EXPECT_EQ(cache_close_file(h), CS_OK);
    }
}

TEST_F(BlockCache, SparseFileBeyondTwoGigabytes)
{
    const int32_t n = 600000000;
    int32_t h = 0;
    ASSERT_EQ(cache_create_file(h, path("big"), CM_WRITE), CS_OK);
    ASSERT_EQ(cache_set_geometry(h, 1, n, 1, 1), CS_OK);
    float tail[16];
    for (int i = 0; i < 16; ++i) tail[i] = (float)i + 0.5f;
    ASSERT_EQ(cache_access_1d(tail, h, n - 15, n, CT_WRITE), CS_OK);
    ASSERT_EQ(cache_close_file(h), CS_OK);
    struct stat st {};
    ASSERT_EQ(::stat(path("big").c_str(), &st), 0);
    const int64_t blocks = (n - 1) / 1024 + 1;
    EXPECT_EQ(st.st_size, 4096 + 4096 * blocks);
    EXPECT_GT(st.st_size, (int64_t)1 << 31);

    ASSERT_EQ(cache_open_file(h, path("big"), CM_READ), CS_OK);
    float back[16] = {};
    ASSERT_EQ(cache_access_1d(back, h, n - 15, n, CT_READ), CS_OK);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(back[i], tail[i]);
    ASSERT_EQ(cache_access_1d(back, h, 1, 16, CT_READ), CS_OK);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(back[i], 0.0f);
    ASSERT_EQ(cache_close_file(h), CS_OK);
}

// A write-back that fails is reported and the block stays dirty: flushing
// and closing go on failing, and the file stays open.
void expect_failed_write_back_kept(int32_t h)
{
    EXPECT_EQ(cache_flush_file(h), CS_WRITE_FAILED);
    EXPECT_EQ(cache_flush_all(), CS_WRITE_FAILED);
    int32_t same = h;
    EXPECT_EQ(cache_close_file(same), CS_WRITE_FAILED);
    EXPECT_EQ(same, h);
    EXPECT_NE(cache_file_record(h), nullptr);
    EXPECT_GT(cache_block_count(h), 0);
}

TEST_F(BlockCache, WriteBackToAFullDevice)
{
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no writable /dev/full";
    int32_t h = 0;
    ASSERT_EQ(cache_create_file(h, "/dev/full", CM_WRITE), CS_OK);
    ASSERT_EQ(cache_set_geometry(h, 1, 2048, 1, 1), CS_OK);
    cache_limit_budget(0);
    float v[4] = {1, 2, 3, 4};
    ASSERT_EQ(cache_access_1d(v, h, 1, 4, CT_WRITE), CS_OK);
    // The next block needs room: the eviction's write-back fails.
    EXPECT_EQ(cache_access_1d(v, h, 1025, 1028, CT_WRITE), CS_WRITE_FAILED);
    EXPECT_EQ(cache_block_count(h), 1);
    expect_failed_write_back_kept(h);
}

TEST_F(BlockCache, WriteBackToAFullFileSystem)
{
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    const std::string mnt = path("mnt");
    ASSERT_EQ(::mkdir(mnt.c_str(), 0700), 0);
    if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "tmpfs cannot be mounted here";
    {
        int32_t h = 0;
        ASSERT_EQ(cache_create_file(h, mnt + "/full", CM_WRITE), CS_OK);
        ASSERT_EQ(cache_set_geometry(h, 1, 100000, 1, 1), CS_OK);
        cache_limit_budget(4 * 4096);
        std::vector<float> v(100000, 2.0f);
        EXPECT_EQ(cache_access_1d(v.data(), h, 1, 100000, CT_WRITE), CS_WRITE_FAILED);
        expect_failed_write_back_kept(h);
    }
    cache_init();   // lets go of the descriptor
    EXPECT_EQ(::umount(mnt.c_str()), 0);
}

TEST_F(BlockCache, DumpListsFilesAndBlocks)
{
    testing::internal::CaptureStdout();
    cache_dump();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Allocated so far : 0 ko   / (Max: 0 ko) \n\nCache Empty!\n");

    const std::string name = path("d");
    int32_t h = 0;
    ASSERT_EQ(cache_create_file(h, name, CM_WRITE), CS_OK);
    ASSERT_EQ(cache_set_geometry(h, 1, 3000, 1, 1), CS_OK);
    float v[2] = {-1.5f, 0.25f};
    ASSERT_EQ(cache_access_1d(v, h, 1025, 1026, CT_WRITE), CS_OK);
    ASSERT_EQ(cache_flush_file(h), CS_OK);
    ASSERT_EQ(cache_access_1d(v, h, 2, 3, CT_WRITE), CS_OK);
    const int fd = cache_file_record(h)->id;

    testing::internal::CaptureStdout();
    cache_dump();
    const std::string expected = "Allocated so far : 8 ko   / (Max: 12 ko) \n"
                                 "\n"
                                 "---------------------------------\n"
                                 "name         : " + name + "\n"
                                 "id           : " + std::to_string(fd) + "\n"
                                 "mode         : WRITE\n"
                                 "headsz       : 4096\n"
                                 "head_dirty   : FALSE\n"
                                 "cacheversion : 0\n"
                                 "cacherelease : 0\n"
                                 "dimension    : 1\n"
                                 "size1        : 3000\n"
                                 "size2        : 1\n"
                                 "size3        : 1\n"
                                 "nbblock1     : 3\n"
                                 "nbblock2     : 1\n"
                                 "nbblock3     : 1\n"
                                 "szblk1       : 1024\n"
                                 "szblk2       : 1\n"
                                 "szblk3       : 1\n"
                                 "szblk_tot    : 1024\n"
                                 "absmax0      : 1.500000\n"
                                 "type         : 0\n"
                                 "there        : 1\n"
                                 "\n"
                                 "Block # 1  size 4096  mode WRITE\n"
                                 "Block # 0  size 4096  mode WRITE\n"
                                 "  dirty\n";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
}

} // namespace
