// Sizes whose product does not fit. Every command that takes sizes gets,
// in 1D, 2D and 3D, sizes whose product is just over 2^31 (the int32
// totals would wrap) and, where three sizes meet, beyond 2^63 (so would a
// 64-bit product). Each must be refused with a message, before anything
// changes: the sizes of every dimension stay as they were. The sanitizer
// build fails on any overflow on the way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/sizes.hpp"
#include "data/spectral.hpp"
#include "lang/status.hpp"
#include "tests/unit/interp/command_run.hpp"
#include "tests/unit/robust/robust_support.hpp"

namespace {

using orvu_test::error_lines;
using orvu_test::OutputFile;

struct Case {
    int dim;
    std::vector<std::string> setup;   // after DIM dim
    std::string line;
};

// 1291^3 and 65536 x 32769 are just over 2^31; 2097152^3 is 2^63,
// 2^30 x 2^30 x 16 is 2^64; 2^22 x 2^21 x 2^21 passed for 0 when wrapped.
// A text header of such a data set, for READT and READS: the key lines
// with their values, then the data mark.
std::string t_header(std::vector<const char*> sizes)
{
    std::string h = " dim=\n" + std::to_string(sizes.size()) + "\n";
    for (size_t k = 0; k < sizes.size(); ++k) {
        const std::string n = std::to_string(k + 1);
        h += " size" + n + "=\n" + sizes[k] + "\n specw" + n + "=\n1000.\n";
    }
    return h + " max0=\n1.\n data:\n";
}

const std::vector<Case> kCases = {
    // 1D: a single size past 2^31 cannot even be read.
    {1, {}, "CHSIZE 2147483648"},
    {1, {}, "SIMU 1000 2147483648 0 0"},
    {1, {"CHSIZE 16", "ITYPE 1", "ONE", "NOISE 1", "NCHANNEL 4"}, "MAXENT 1073741824"},
    {1, {}, "NEWFILEC big.c 1D 2147483648 0 1000 400 400 0"},
    // 2D
    {2, {}, "CHSIZE 65536 32769"},
    {2, {}, "CHSIZE 2147483647 2147483647"},
    {2, {"CHSIZE 64 64"}, "MODIFYSIZE 65536 32769"},
    {2, {}, "SIMU 1000 1000 65536 32770 0 0 0"},
    {2, {}, "SIMU 1000 1000 2147483647 2147483646 0 0 0"},
    {2, {}, "SIMUNOE s.txt c.txt o.txt 0 0 10 10 65536 32770 1"},
    {2, {"CHSIZE 4 4", "ITYPE 3", "ONE", "NOISE 1"}, "MAXENT 65536 65536"},
    {2, {}, "NEWFILEC big.c 2D 65536 0 1000 400 32769 0 1000 400 400 0"},
    {2, {}, "READT t2d.t"},
    {2, {}, "READS t2d.t"},
    {2, {}, "NEWFILEC big.c 2D 2147483647 0 1000 400 2147483647 0 1000 400 400 0"},
    // 3D
    {3, {}, "CHSIZE 1291 1291 1291"},
    {3, {}, "CHSIZE 1073741824 1073741824 16"},
    {3, {}, "CHSIZE 2097152 2097152 2097152"},
    {3, {}, "CHSIZE 4194304 2097152 2097152"},
    {3, {}, "CHSIZE 2147483647 2147483647 2147483647"},
    {3, {"CHSIZE 64 256 256"}, "MODIFYSIZE 4194304 4194304 4194304"},
    {3, {"CHSIZE 64 256 256"}, "MODIFYSIZE 1 4194304 2147483647"},
    {3, {}, "SIMU 0 1292 1292 1292 0 0 1"},
    {3, {}, "SIMU 0 2097152 2097152 4194304 0 0 1"},
    {3, {}, "SIMU 1 2097152 2097152 2097152 0 0 1"},
    {3, {}, "NEWFILEC big.c 3D 1291 0 1000 400 1291 0 1000 400 1291 0 1000 400 400 0"},
    {3, {}, "NEWFILEC big.c 3D 2097152 0 1000 400 2097152 0 1000 400 2097152 0 1000 400 400 0"},
    {3, {}, "NEWFILEC big.c 3D 2147483647 0 1000 400 2147483647 0 1000 400 2147483647 0 1000 400 400 0"},
    {3, {}, "READT t1291.t"},
    {3, {}, "READT t2p63.t"},
    {3, {}, "READS t1291.t"},
    {3, {}, "READS t2p63.t"},
};

struct Sizes {
    int32_t v[7];
    static Sizes now()
    {
        const SpectralParams& s = g_spec;
        return {{s.si1_1d, s.si1_2d, s.si2_2d, s.si1_3d, s.si2_3d, s.si3_3d, s.dim}};
    }
    bool operator==(const Sizes& o) const
    {
        for (int i = 0; i < 7; ++i)
            if (v[i] != o.v[i]) return false;
        return true;
    }
    std::string text() const
    {
        return std::to_string(v[0]) + " | " + std::to_string(v[1]) + "x" + std::to_string(v[2]) + " | " +
               std::to_string(v[3]) + "x" + std::to_string(v[4]) + "x" + std::to_string(v[5]) + " | dim " +
               std::to_string(v[6]);
    }
};

TEST(SizeOverflow, ProductsPast2To31And2To63AreRefusedBeforeAnythingChanges)
{
    robust::Sandbox box;
    box.write("t1291.t", t_header({"1291", "1291", "1291"}));
    box.write("t2p63.t", t_header({"2097152", "2097152", "2097152"}));
    box.write("t2d.t", t_header({"65536", "32769"}));
    std::string wrong;
    for (const Case& c : kCases) {
        robust::reset_program();
        robust::Harness h;
        h.run("DIM " + std::to_string(c.dim));
        for (const std::string& l : c.setup) h.run(l);
        const Sizes before = Sizes::now();
        OutputFile out(box);
        const int st = h.run(c.line);
        const std::vector<std::string> errors = error_lines(out.take());
        const Sizes after = Sizes::now();
        std::string why;
        if (st == ST_OK) why += " succeeded;";
        if (errors.empty()) why += " printed no error;";
        if (!(after == before)) why += " sizes " + before.text() + " became " + after.text() + ";";
        if (!why.empty()) wrong += "\n  " + std::to_string(c.dim) + "D " + c.line + ":" + why;
    }
    EXPECT_TRUE(wrong.empty()) << wrong;
}

TEST(SizeOverflow, ProductsSaturateInsteadOfWrapping)
{
    EXPECT_EQ(size_product(1291, 1291, 1291), int64_t(1291) * 1291 * 1291);
    EXPECT_EQ(size_product(2147483647, 2147483647), int64_t(2147483647) * 2147483647);
    EXPECT_EQ(size_product(2097152, 2097152, 2097152), kSizeTooBig);
    EXPECT_EQ(size_product(1073741824, 1073741824, 16), kSizeTooBig);
    EXPECT_EQ(size_product(4194304, 2097152, 2097152), kSizeTooBig);
    EXPECT_EQ(size_product(2097152, 2097152, 2097151), int64_t(2097152) * 2097152 * 2097151);
    EXPECT_EQ(size_product(-2, -3), kSizeTooBig);
    EXPECT_EQ(size_product(2147483647, 2147483647, 0), 0);
}

} // namespace
