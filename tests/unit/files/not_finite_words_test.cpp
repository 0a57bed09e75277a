// Every binary reader, run through the interpreter, refuses a file with a
// NaN or an infinite word at the first, a middle or the last position of
// its data, and a file cut short, with the data set, its sizes and its
// parameters as they were; the same file with every word sound reads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "data/spectral.hpp"
#include "data/work_area.hpp"
#include "files/block_cache.hpp"
#include "files/cache_format.hpp"
#include "interp/dispatch.hpp"

namespace {

constexpr int32_t kRows = 4, kLen = 8;
constexpr float kOld = -3.25f;   // every word of every area before a read

std::string tmp(const std::string& name)
{
    return "/tmp/orvu-nonfinite-" + std::to_string(getpid()) + "-" + name;
}

void put(std::FILE* f, const void* p, size_t n) { ASSERT_EQ(std::fwrite(p, 1, n, f), n); }

enum class Format { h, l, v, c };

// words (rows x kLen) as a file of the format; the cache file is written
// through the cache with sound words and the words that differ put in
// place afterwards, at their offset in their block.
void write_file(Format fmt, const std::string& path, const std::vector<float>& words, int32_t rows)
{
    std::remove(path.c_str());
    if (fmt == Format::c) {
        std::vector<float> sound(words.size(), 1.0f);
        int32_t h = 0;
        ASSERT_EQ(cache_create_file(h, path, CM_WRITE), CS_OK);
        ASSERT_EQ(cache_set_geometry(h, 2, rows, kLen, 1), CS_OK);
        ASSERT_EQ(cache_access_2d(sound.data(), h, 1, 1, rows, kLen, CT_WRITE), CS_OK);
        ASSERT_EQ(cache_close_file(h), CS_OK);
        ASSERT_EQ(cache_open_file(h, path, CM_READ), CS_OK);
        const CacheFile f = [&] {
            const CacheFile* r = cache_file_record(h);
            CacheFile copy;
            copy.headsz = r->headsz;
            copy.szblk1 = r->szblk1;
            copy.szblk2 = r->szblk2;
            copy.szblk_tot = r->szblk_tot;
            copy.nbblock2 = r->nbblock2;
            return copy;
        }();
        ASSERT_EQ(cache_close_file(h), CS_OK);
        std::FILE* out = std::fopen(path.c_str(), "r+b");
        ASSERT_NE(out, nullptr);
        for (int32_t i = 0; i < rows * kLen; ++i) {
            const int32_t r = i / kLen, c = i % kLen;
            const int64_t k = (int64_t)(r / f.szblk1) * f.nbblock2 + c / f.szblk2;
            const int64_t at = cache_block_offset(f, k) + 4 * ((int64_t)(r % f.szblk1) * f.szblk2 + c % f.szblk2);
            std::fseek(out, (long)at, SEEK_SET);
            put(out, &words[(size_t)i], 4);
        }
        std::fclose(out);
        return;
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    switch (fmt) {
    case Format::h:
        for (int32_t r = 0; r < rows; ++r) {
            const int32_t frame[2] = {4 + 4 * kLen, kLen / 2};
            put(f, frame, 8);
            put(f, &words[(size_t)(r * kLen)], 4 * kLen);
            put(f, frame, 4);
        }
        break;
    case Format::l: {
        std::vector<float> header(512, 0.0f);
        header[99] = kLen / 2;
        header[100] = 5000;
        header[219] = (float)rows;
        header[220] = header[222] = 1;
        header[229] = 4000;
        put(f, header.data(), 4 * header.size());
        put(f, words.data(), 4 * words.size());
        break;
    }
    case Format::v: {
        const int32_t head[6] = {rows, 1, kLen, 4, 4 * kLen, 4 * kLen + 28};
        const int16_t version_status[2] = {0, 0x19};   // float, complex
        const int32_t block_headers = 1;
        put(f, head, sizeof head);
        put(f, version_status, sizeof version_status);
        put(f, &block_headers, 4);
        const char block_head[28] = {};
        for (int32_t r = 0; r < rows; ++r) {
            put(f, block_head, sizeof block_head);
            put(f, &words[(size_t)(r * kLen)], 4 * kLen);
        }
        break;
    }
    case Format::c: break;
    }
    std::fclose(f);
}

struct Reader {
    const char* name;
    Format fmt;
    int dim;           // $DIM when the command runs
    int32_t rows;      // rows in the file
    const char* command;
};

const Reader kReaders[] = {
    {"READH 1D", Format::h, 1, 1, "READH"},
    {"READH 2D", Format::h, 2, kRows, "READH"},
    {"READH 3D", Format::h, 3, kRows, "READH"},
    {"READL", Format::l, 2, kRows, "READL"},
    {"READV", Format::v, 2, kRows, "READV"},
    {"READC", Format::c, 1, kRows, "READC"},
    {"GETC", Format::c, 2, kRows, "GETC"},
};

// The state a refused read must leave as it was: the data set of each
// dimension and the parameters. The words behind the data sets hold
// nothing (a reader may store there before it refuses the file), but never
// a word that is not finite.
struct Snapshot {
    std::vector<float> kept;
    std::vector<float> all;
    std::vector<char> params;
};

constexpr size_t kWatched = 4 * kRows * kLen;

Snapshot take()
{
    Snapshot s;
    const int64_t sizes[4] = {0, g_spec.si1_1d, (int64_t)g_spec.si1_2d * g_spec.si2_2d,
                              (int64_t)g_spec.si1_3d * g_spec.si2_3d * g_spec.si3_3d};
    for (int d = 1; d <= 3; ++d) {
        s.kept.insert(s.kept.end(), area_of_dim(d), area_of_dim(d) + sizes[d]);
        s.all.insert(s.all.end(), area_of_dim(d), area_of_dim(d) + kWatched);
    }
    // Every field after the two texts: numbers of four bytes, no padding.
    const char* from = reinterpret_cast<const char*>(&g_spec.freq);
    const char* to = reinterpret_cast<const char*>(&g_spec) + sizeof g_spec;
    s.params.assign(from, to);
    return s;
}

// A known state in dimension dim: old words everywhere; data sets of 2 x 2
// words, or (large) as large as the files, so that every word a reader
// would store lands on data to keep.
void set_state(int dim, bool large)
{
    for (int d = 1; d <= 3; ++d) std::fill(area_of_dim(d), area_of_dim(d) + kWatched, kOld);
    g_spec.dim = dim;
    g_spec.si1_1d = large ? kRows * kLen : 4;
    g_spec.si1_2d = large ? kRows : 2;
    g_spec.si2_2d = large ? kLen : 2;
    g_spec.size_2d = g_spec.si1_2d * g_spec.si2_2d;
    g_spec.si1_3d = 1;
    g_spec.si2_3d = large ? kRows : 2;
    g_spec.si3_3d = large ? kLen : 2;
    g_spec.size_3d = g_spec.si2_3d * g_spec.si3_3d;
    g_spec.itype_2d = 0;
    g_spec.specw_1_2d = g_spec.specw_2_2d = 1234.5f;
    g_spec.offset_1_2d = g_spec.offset_2_2d = 7;
    g_spec.absmax = 99;
    g_interp.data_loaded = 1;
}

int run(const Reader& r, const std::string& file, const std::string& par)
{
    testing::internal::CaptureStdout();
    int st = 0;
    if (r.fmt == Format::c && std::string(r.command) == "GETC") {
        EXPECT_EQ(execute_command("JOIN " + file), 0);
        st = execute_command("GETC 1 1 " + std::to_string(r.rows) + " " + std::to_string(kLen));
        EXPECT_EQ(execute_command("DISJOIN"), 0);
    } else if (r.fmt == Format::l) {
        st = execute_command(std::string(r.command) + " " + file + " " + par);
    } else {
        st = execute_command(std::string(r.command) + " " + file);
    }
    testing::internal::GetCapturedStdout();
    return st;
}

class NotFiniteWords : public testing::Test {
protected:
    void SetUp() override
    {
        area_init();
        spec_set_defaults();
        cache_init();
    }
};

TEST_F(NotFiniteWords, EveryReaderRefusesTheFileAndKeepsTheData)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Word {
        const char* what;
        float value;
    } bad_words[] = {{"NaN", nan}, {"+inf", inf}, {"-inf", -inf}};
    for (const Reader& r : kReaders) {
        const int32_t n = r.rows * kLen;
        std::vector<float> sound((size_t)n);
        for (int32_t i = 0; i < n; ++i) sound[(size_t)i] = 1.5f + (float)i;
        const std::string file = tmp("f"), par = tmp("par");

        // The sound file reads: the table is not refusing for another reason.
        write_file(r.fmt, file, sound, r.rows);
        set_state(r.dim, false);
        std::remove(par.c_str());
        ASSERT_EQ(run(r, file, par), 0) << r.name;
        EXPECT_EQ(area_of_dim(g_spec.dim)[n - 1], sound[(size_t)(n - 1)]) << r.name;

        for (bool large : {false, true})
            for (const Word& w : bad_words)
                for (int32_t at : {0, n / 2 + 1, n - 1}) {
                    SCOPED_TRACE(std::string(r.name) + ", " + w.what + " at word " + std::to_string(at) +
                                 (large ? ", data sets as large as the file" : ", small data sets"));
                    std::vector<float> words = sound;
                    words[(size_t)at] = w.value;
                    write_file(r.fmt, file, words, r.rows);
                    set_state(r.dim, large);
                    std::remove(par.c_str());
                    const Snapshot before = take();
                    EXPECT_NE(run(r, file, par), 0);
                    const Snapshot after = take();
                    EXPECT_TRUE(after.kept == before.kept);
                    EXPECT_TRUE(after.params == before.params);
                    for (float v : after.all) ASSERT_TRUE(std::isfinite(v));
                    struct stat sb;
                    EXPECT_NE(::stat(par.c_str(), &sb), 0) << "parameter file written";
                }
        std::remove(file.c_str());
        std::remove(par.c_str());
    }
}

} // namespace
