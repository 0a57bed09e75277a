// READV through the interpreter on a 2D data set whose blocks reach past
// the start of the DATA area: the DATA area is lost as soon as the words
// the read may have touched reach it, whether the read succeeds or the
// file ends inside a block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "data/spectral.hpp"
#include "data/work_area.hpp"
#include "files/format_v.hpp"
#include "interp/dispatch.hpp"
#include "lang/profile.hpp"

namespace {

// A V file of float32 points whose header announces header_blocks blocks
// of np points and whose body ends after body_points points (the block
// headers not counted). The points are left as a hole: zeros.
std::string sparse_fid(const char* name, int32_t header_blocks, int32_t np, int64_t body_points)
{
    std::string path = std::string("/tmp/orvu-readv-") + std::to_string(getpid()) + "-" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    const int32_t head[7] = {header_blocks, 1, np, 4, 4 * np, 4 * np + 28, 0};
    std::fwrite(head, 4, 6, f);
    const int16_t version_status[2] = {0, V_STATUS_FLOAT};
    std::fwrite(version_status, 2, 2, f);
    const int32_t nbheaders = 1;
    std::fwrite(&nbheaders, 4, 1, f);
    std::fclose(f);
    // Each block starts with its 28-byte header.
    const int64_t full = body_points / np;
    const int64_t part = body_points % np;
    int64_t size = 32 + full * (28 + 4 * (int64_t)np) + (part > 0 ? 28 + 4 * part : 0);
    EXPECT_EQ(truncate(path.c_str(), (off_t)size), 0);
    return path;
}

TEST(ReadVCommand, BlocksReachingTheDataAreaMarkItLost)
{
    area_init();
    spec_set_defaults();
    // Blocks of 3/8 $MEM_MAX: the first ends below the DATA area, which
    // begins $MEM_PRO_2D + $MEM_MAX/2 = 5/8 $MEM_MAX words into the 2D
    // area; the second runs into it.
    const int32_t np = kBuildProfile.mem_max / 8 * 3;
    struct Case {
        const char* what;
        int32_t header_blocks;
        int64_t body_points;
        int status;
        int lost;
    };
    const Case cases[] = {
        {"one block stays below", 1, np, 0, 0},
        {"two whole blocks reach it", 2, 2 * (int64_t)np, 0, 1},
        {"the file ends inside the second block", 2, np + np / 2, 1, 1},
        {"the file ends inside the first block", 2, np / 2, 1, 0},
    };
    for (const Case& c : cases) {
        std::string file = sparse_fid("f.fid", c.header_blocks, np, c.body_points);
        g_spec.dim = 2;
        g_data_area.lost = 0;
        testing::internal::CaptureStdout();
        EXPECT_EQ(execute_command("READV " + file) != 0, c.status != 0) << c.what;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(g_data_area.lost, c.lost) << c.what;
        std::remove(file.c_str());
    }
}

// A file of 32-bit integer points that ends inside a block: the points of
// that block that came are stored converted, like the others, never as the
// bits they were (a pattern that is a NaN as a float).
TEST(ReadVCommand, IntegerPointsOfABlockCutShortAreConverted)
{
    area_init();
    spec_set_defaults();
    std::string path = std::string("/tmp/orvu-readv-") + std::to_string(getpid()) + "-int.fid";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    const int32_t head[6] = {2, 1, 4, 4, 16, 16 + 28};
    const int16_t version_status[2] = {0, 0};   // int32 points
    const int32_t nbheaders = 1;
    std::fwrite(head, 4, 6, f);
    std::fwrite(version_status, 2, 2, f);
    std::fwrite(&nbheaders, 4, 1, f);
    const char block_head[28] = {};
    const int32_t whole[4] = {1, 2, 3, 4};
    const int32_t nan_bits = 0x7fc00000;
    const int32_t cut[2] = {nan_bits, nan_bits};
    std::fwrite(block_head, 1, 28, f);
    std::fwrite(whole, 4, 4, f);
    std::fwrite(block_head, 1, 28, f);
    std::fwrite(cut, 4, 2, f);
    std::fclose(f);
    g_spec.dim = 2;
    float* data = area_2d();
    for (int i = 0; i < 8; ++i) data[i] = -1.0f;
    testing::internal::CaptureStdout();
    EXPECT_NE(execute_command("READV " + path), 0);
    testing::internal::GetCapturedStdout();
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(std::isfinite(data[i])) << "word " << i;
    EXPECT_EQ(data[4], (float)nan_bits);
    std::remove(path.c_str());
}

} // namespace
