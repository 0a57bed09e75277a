// Headers that describe no data set, fed to every reader, each followed by
// a fixed list of commands that work on whatever was read. Every size slot
// gets 0, a negative value, 2^31-1 and values whose product overflows;
// every itype slot gets values outside its dimension's range. A read of
// such a header must fail and leave the sizes as they were; nothing may
// loop for long, overflow or touch memory outside the work array (the
// sanitizer build fails on that, the harness on a hang).
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "data/spectral.hpp"
#include "files/format_l.hpp"
#include "lang/status.hpp"
#include "tests/unit/robust/robust_mutate.hpp"
#include "tests/unit/robust/robust_support.hpp"

using namespace robust;

namespace {

const int64_t kBadSizes[] = {0, -1, -2147483647LL - 1, 2147483647};

// Commands run after every read, whatever it gave: loops over the sizes,
// plane and projection indexing, the Hilbert transform, the writers.
const char* const kAfter[] = {
    "REVERSE F1", "REVERSE F2", "PLANE F3 1", "PROJ F1 S", "HPHASE 90 0",
    "WRITEH out.h", "WRITEM out.m", "FT",
};

// The sizes of every dimension: a failed read must not change them.
struct Sizes {
    int32_t v[7];
    static Sizes now()
    {
        return {{g_spec.si1_1d, g_spec.si1_2d, g_spec.si2_2d, g_spec.si1_3d, g_spec.si2_3d, g_spec.si3_3d,
                 g_spec.dim}};
    }
    bool operator==(const Sizes& o) const
    {
        for (int i = 0; i < 7; ++i)
            if (v[i] != o.v[i]) return false;
        return true;
    }
};

struct Input {
    std::string file, bytes, line, what;
    int dim = 2;   // the dimension the read starts from
};

class HostileHeaders : public testing::Test {
protected:
    void SetUp() override { reset_program(); }

    // Reads the input (it must fail and keep the sizes), then runs the
    // fixed commands on each dimension's data.
    void run(const Input& in)
    {
        sb_.write(in.file, in.bytes);
        h_.run("DIM " + std::to_string(in.dim));
        const Sizes before = Sizes::now();
        int st = h_.run(in.line, in.what);
        if (st == ST_OK) h_.problem("accepted: " + in.what);
        if (!(Sizes::now() == before)) h_.problem("sizes changed by a refused read: " + in.what);
        for (int dim = 1; dim <= 3; ++dim) {
            h_.run("DIM " + std::to_string(dim));
            for (const char* c : kAfter) {
                h_.run(c, in.what + " then " + c);
                std::remove(sb_.file("out.h").c_str());
                std::remove(sb_.file("out.m").c_str());
            }
        }
    }

    Sandbox sb_;
    Harness h_;
};

// An S or T header with the given sizes and itype (a few data lines
// follow, as if the header were right).
std::string text_file(bool s, int dim, const int64_t size[3], int64_t itype)
{
    std::string t = " dim=\n " + std::to_string(dim) + "\n";
    for (int i = 0; i < dim; ++i) t += " size" + std::to_string(i + 1) + "=\n " + std::to_string(size[i]) + "\n";
    t += " itype=\n " + std::to_string(itype) + "\n";
    if (s) t += " max0=\n 1.0\n";
    t += " data:\n";
    for (int i = 0; i < 8; ++i) t += s ? " 1+2-3+4-\n" : " 1.5\n";
    return t;
}

std::vector<Input> text_inputs(bool s)
{
    std::vector<Input> out;
    const char* cmd = s ? "READS in.txt" : "READT in.txt";
    const auto add = [&](int dim, const int64_t size[3], int64_t itype, const std::string& why) {
        out.push_back({"in.txt", text_file(s, dim, size, itype), cmd,
                       std::string(cmd) + " dim " + std::to_string(dim) + ": " + why});
    };
    for (int dim = 1; dim <= 3; ++dim) {
        // One bad size, the others small or huge.
        for (int k = 0; k < dim; ++k)
            for (int64_t bad : kBadSizes) {
                if (bad == 2147483647) continue;   // alone it is only too big: below
                for (int64_t other : {2LL, 65536LL, 2147483647LL}) {
                    int64_t size[3] = {other, other, other};
                    size[k] = bad;
                    add(dim, size, 0, "size" + std::to_string(k + 1) + " = " + std::to_string(bad) +
                                          ", others " + std::to_string(other));
                }
            }
        // Products beyond any capacity (and beyond 32 bits).
        for (int64_t big : {65536LL, 2147483647LL}) {
            if (dim == 1 && big == 65536) continue;   // that fits: no header fault
            int64_t size[3] = {big, big, big};
            add(dim, size, 0, "every size " + std::to_string(big));
        }
        // itypes outside the dimension's range.
        const int64_t small[3] = {1, 1, 2};
        for (int64_t itype : {-1LL, (1LL << dim), 8LL, 2147483647LL, -2147483647LL - 1})
            add(dim, small, itype, "itype " + std::to_string(itype));
    }
    // Numbers that are no finite float32, a normalisation of 0.
    const std::string head = " dim=\n 1\n size1=\n 2\n";
    for (const char* key : {"specw1", "offset1", "max0", "normalisation"}) {
        if (!s && (std::string(key) == "max0" || std::string(key) == "normalisation")) continue;
        for (const char* v : {"1e39", "-1e999", "1e400"})
            out.push_back({"in.txt", head + " " + key + "=\n " + v + "\n data:\n 1+2+\n", cmd,
                           std::string(cmd) + " " + key + " = " + v});
    }
    if (s) out.push_back({"in.txt", head + " normalisation=\n 0\n data:\n 1+2+\n", cmd, "READS normalisation 0"});
    return out;
}

TEST_F(HostileHeaders, SAndTHeaders)
{
    for (const Input& in : text_inputs(true)) run(in);
    for (const Input& in : text_inputs(false)) run(in);
}

// H records: the count of the first record is the row length's half.
TEST_F(HostileHeaders, HRecords)
{
    for (int64_t bad : kBadSizes) {
        for (int dim = 1; dim <= 3; ++dim) {
            std::string b;
            put_i32(b, 8);   // a frame for the count and one value
            put_i32(b, (int32_t)bad);
            put_f32(b, 1.0f);
            put_i32(b, 8);
            Input in{"in.h", b, "READH in.h", "READH in dim " + std::to_string(dim) + ", count " +
                     std::to_string(bad), dim};
            run(in);
        }
    }
    // Many records of no values: no row length, whatever the row count.
    std::string b;
    for (int r = 0; r < 1000; ++r) {
        put_i32(b, 4);
        put_i32(b, 0);
        put_i32(b, 4);
    }
    run({"in.h", b, "READH in.h", "READH of 1000 empty records"});
}

// L headers: rows in word 219, half the row length in word 99.
TEST_F(HostileHeaders, LHeaders)
{
    const float values[] = {0.0f, -1.0f, 2147483520.0f, 1e30f};
    for (float rows : values)
        for (float half : {1.0f, 0.0f, 1073741760.0f}) {
            if (rows == 1e30f && half == 1.0f) continue;
            std::string b;
            for (int i = 0; i < L_HEADER_WORDS; ++i)
                put_f32(b, i == L_WORD_ROWS ? rows : i == L_WORD_HALF_ROW ? half : 0.0f);
            b.append(2048, '\0');   // a little data, far less than announced
            run({"in.l", b, "READL in.l in.par",
                 "READL rows " + std::to_string(rows) + " half " + std::to_string(half)});
        }
}

// V headers: block count and points per block.
TEST_F(HostileHeaders, VHeaders)
{
    for (int64_t blocks : kBadSizes)
        for (int64_t np : {(int64_t)4, (int64_t)0, (int64_t)-4, (int64_t)2147483647}) {
            if (blocks == 2147483647 && np == 4) continue;   // a big file cut short: not a header fault
            std::string b;
            put_i32(b, (int32_t)blocks);
            put_i32(b, 1);
            put_i32(b, (int32_t)np);
            put_i32(b, 4);
            put_i32(b, 0);
            put_i32(b, 0);
            b.append(2, '\0');
            b.append("\x19\x00", 2);
            put_i32(b, 1);
            b.append(256, '\0');
            run({"in.fid", b, "READV in.fid",
                 "READV blocks " + std::to_string(blocks) + " np " + std::to_string(np)});
        }
}

} // namespace
