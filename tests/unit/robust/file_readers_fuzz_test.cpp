// Damaged data files of every format the program reads, fed to the read
// commands (READH, ADDH, CONCAT, READS, READT, READL, READV, READM) and to
// the reader functions themselves with buffers of exactly the room they
// are given. Whatever the damage, a read must return, keep the sizes
// inside the work array, leave the input level at the terminal, and
// either leave the data set saved with PUT DATA as it was or mark it lost.
// Under the sanitizers an access outside a buffer fails the run at once.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "data/spectral.hpp"
#include "data/work_area.hpp"
#include "files/format_h.hpp"
#include "files/format_l.hpp"
#include "files/format_m.hpp"
#include "files/format_s.hpp"
#include "files/format_t.hpp"
#include "files/format_v.hpp"
#include "lang/profile.hpp"
#include "lang/status.hpp"
#include "tests/unit/robust/robust_mutate.hpp"
#include "tests/unit/robust/robust_support.hpp"

using namespace robust;

namespace {

int64_t mem_max() { return kBuildProfile.mem_max; }
int64_t mem_1d() { return kBuildProfile.mem_pro_1d; }
int64_t mem_2d() { return kBuildProfile.mem_pro_2d(); }

// Words from the start of the area of dim to the start of the DATA area.
int64_t data_distance(int dim)
{
    switch (dim) {
    case 1: return mem_1d() + mem_2d() + mem_max() / 2;
    case 2: return mem_2d() + mem_max() / 2;
    default: return mem_max() / 2;
    }
}

// ---- seeds: small valid files -------------------------------------------

std::string h_record(const std::vector<float>& v)
{
    std::string b;
    int32_t n = (int32_t)v.size();
    put_i32(b, 4 + 4 * n);
    put_i32(b, n / 2);
    for (float x : v) put_f32(b, x);
    put_i32(b, 4 + 4 * n);
    return b;
}

// rows records of n values.
std::string h_file(int rows, int n)
{
    std::string b;
    for (int r = 0; r < rows; ++r) {
        std::vector<float> v;
        for (int i = 0; i < n; ++i) v.push_back((float)(r * 10 + i) + 0.25f);
        b += h_record(v);
    }
    return b;
}

// Offsets of the length and count words of each record of an h_file.
std::vector<size_t> h_hot(int rows, int n)
{
    std::vector<size_t> hot;
    size_t rec = 12 + 4 * (size_t)n;
    for (int r = 0; r < rows; ++r) {
        hot.push_back(r * rec);
        hot.push_back(r * rec + 4);
        hot.push_back(r * rec + rec - 4);
    }
    return hot;
}

std::string l_file(float half_row, float rows, int data_words)
{
    std::string b;
    for (int i = 0; i < L_HEADER_WORDS; ++i) {
        float w = 1.0f + (float)i;
        if (i == L_WORD_HALF_ROW) w = half_row;
        if (i == L_WORD_ROWS) w = rows;
        if (i == L_WORD_SPECW1 || i == L_WORD_SPECW2) w = 4000.0f;
        put_f32(b, w);
    }
    for (int i = 0; i < data_words; ++i) put_f32(b, (float)i * 0.5f);
    return b;
}

const std::vector<size_t> kLHot = {4 * L_WORD_HALF_ROW, 4 * L_WORD_ROWS, 4 * L_WORD_SPECW1,
                                   4 * L_WORD_SPECW2};

std::string v_file(int32_t blocks, int32_t np, int16_t status, int32_t nbheaders)
{
    std::string b;
    put_i32(b, blocks);
    put_i32(b, 1);
    put_i32(b, np);
    put_i32(b, 4);
    put_i32(b, 4 * np);
    put_i32(b, 4 * np + 28 * nbheaders);
    int16_t vs[2] = {0, status};
    b.append((const char*)vs, 4);
    put_i32(b, nbheaders);
    for (int k = 0; k < blocks; ++k) {
        b.append(28 * (size_t)(nbheaders == 2 ? 2 : 1), '\0');
        for (int i = 0; i < np; ++i) {
            if (status & V_STATUS_FLOAT) put_f32(b, (float)(k * 100 + i) + 0.5f);
            else put_i32(b, k * 100 + i);
        }
    }
    return b;
}

const std::vector<size_t> kVHot = {0, 8, 12, 24, 28};

// The header lines of the text formats, as their writers lay them out.
std::string text_head(bool s, int dim, const int sizes[3])
{
    std::string t = " dim=\n" + std::to_string(dim) + "\n";
    t += s ? " name=\n seed\n" : " nom=\n seed\n";
    for (int i = 0; i < dim; ++i) t += " size" + std::to_string(i + 1) + "=\n    " + std::to_string(sizes[i]) + "\n";
    t += " itype=\n    0\n";
    for (int i = 0; i < dim; ++i) t += " specw" + std::to_string(i + 1) + "=\n   2000.0000\n";
    for (int i = 0; i < dim; ++i) t += " offset" + std::to_string(i + 1) + "=\n   0.0000000\n";
    if (s) t += " max0=\n   100.00000\n normalisation=\n   268435456.00000\n";
    return t + " data:\n";
}

std::string s_seed(int dim, const int sizes[3])
{
    std::string t = text_head(true, dim, sizes);
    int64_t rows = dim == 1 ? 1 : dim == 2 ? sizes[0] : (int64_t)sizes[0] * sizes[1];
    int64_t len = sizes[dim - 1];
    static const char* const codes[] = {"0+", "1+", "2-", "A+", "zz-", ".,+", "0.1-", "3+"};
    for (int64_t r = 0; r < rows; ++r) {
        std::string line = " ";
        for (int64_t j = 0; j < len; ++j) {
            line += codes[(r + j) % 8];
            if ((j + 1) % 10 == 0 || j + 1 == len) {
                t += line + "\n";
                line = " ";
            }
        }
    }
    return t;
}

std::string t_seed(int dim, const int sizes[3])
{
    std::string t = text_head(false, dim, sizes);
    int64_t n = 1;
    for (int i = 0; i < dim; ++i) n *= sizes[i];
    for (int64_t i = 0; i < n; ++i) t += "   " + std::to_string(i) + ".5000000    \n";
    return t;
}

const std::vector<std::string> kTextKeys = {
    " dim=",    " name=",    " nom=",     " size1=",   " size2=",   " size3=",
    " itype=",  " specw1=",  " specw2=",  " specw3=",  " offset1=", " offset2=",
    " offset3=", " max0=",   " normalisation=", " data:",
};

std::string m_seed(int rows, int cols)
{
    std::string t;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            t += "  " + std::to_string(r) + "." + std::to_string(c) + "E+00";
            if ((c + 1) % M_VALUES_PER_LINE == 0 || c + 1 == cols) t += "\n";
        }
    }
    return t;
}

// ---- the saved DATA set -----------------------------------------------------

// A data set of 512 x 1024 words saved with PUT DATA: as large as ADDH's
// scratch (which lies behind it in the DATA area) allows.
class SavedData {
public:
    void take(Harness& h)
    {
        g_spec.dim = 2;
        g_spec.si1_2d = 512;
        g_spec.si2_2d = 1024;
        float* a = area_2d();
        for (int64_t i = 0; i < 512 * 1024; ++i) a[i] = (float)(i % 9973) - 17.0f;
        h.run("PUT DATA");
        words_.assign(area_data(), area_data() + 512 * 1024);
        params_ = g_data_area;
        if (params_.lost != 0 || params_.size != 512 * 1024) h.problem("PUT DATA did not save the data set");
    }

    // After a command: the saved set is what it was, or marked lost.
    void check(Harness& h, const std::string& what)
    {
        if (g_data_area.lost == 0) {
            const DataAreaParams& p = g_data_area;
            bool same_params = p.size == params_.size && p.dim == params_.dim && p.si1 == params_.si1 &&
                               p.si2 == params_.si2 && p.si3 == params_.si3;
            bool same_words = std::memcmp(area_data(), words_.data(), words_.size() * sizeof(float)) == 0;
            if (!same_params || !same_words)
                h.problem("the DATA area changed without being marked lost: " + what);
        }
        restore();
    }

    void restore()
    {
        std::memcpy(area_data(), words_.data(), words_.size() * sizeof(float));
        g_data_area = params_;
    }

private:
    std::vector<float> words_;
    DataAreaParams params_;
};

// ---- commands over damaged files ------------------------------------------

// One way to run a read command: its line and the current data set it
// starts from.
struct Run {
    const char* line;
    int dim;
    int32_t s1, s2, s3;   // sizes of the current data set of dim
};

void set_current(const Run& r)
{
    g_spec.dim = r.dim;
    switch (r.dim) {
    case 1: g_spec.si1_1d = r.s1; break;
    case 2:
        g_spec.si1_2d = r.s1;
        g_spec.si2_2d = r.s2;
        break;
    default:
        g_spec.si1_3d = r.s1;
        g_spec.si2_3d = r.s2;
        g_spec.si3_3d = r.s3;
        break;
    }
}

// Where a read of this run starts writing, in words from its area.
int64_t start_word(const Run& r)
{
    if (std::strncmp(r.line, "CONCAT", 6) != 0) return 0;
    return r.dim == 2 ? (int64_t)r.s1 * r.s2 : (int64_t)r.s1 * r.s2 * r.s3;
}

// A file that claims (and, sparse, holds) about `words` values: large
// enough to run into the DATA area or past the room of a reader.
struct Inflated {
    std::string head;        // the first bytes of the file
    int64_t size = 0;        // its whole length (the rest reads as zeros)
    int64_t tail_at = -1;    // a word to put at this offset, when >= 0
    int32_t tail = 0;
};

struct Format {
    const char* name;
    const char* file;
    std::vector<std::string> seeds;
    bool text;
    std::vector<size_t> hot;   // binary: the words that hold counts
    std::vector<Run> runs;
    // Binary formats: a file announcing this many words.
    std::function<Inflated(Rng&, int64_t words)> inflate;
};

void write_inflated(const Sandbox& sb, const char* file, const Inflated& f)
{
    sb.write(file, f.head);
    std::string p = sb.file(file);
    if (truncate(p.c_str(), (off_t)f.size) != 0) return;
    if (f.tail_at >= 0 && f.tail_at + 4 <= f.size) {
        std::FILE* fp = std::fopen(p.c_str(), "r+b");
        if (!fp) return;
        std::fseek(fp, (long)f.tail_at, SEEK_SET);
        std::fwrite(&f.tail, 4, 1, fp);
        std::fclose(fp);
    }
}

// The word counts a large file announces: around the start of the DATA
// area seen from where the reader starts, and around the reader's room.
int64_t large_word_count(Rng& rng, const Run& r)
{
    int64_t to_data = data_distance(r.dim) - start_word(r);
    int64_t room = std::min<int64_t>(mem_max(), area_capacity(r.dim)) - start_word(r);
    static const int64_t deltas[] = {-64, -2, 0, 2, 64, 4096};
    int64_t base = rng.chance(700) ? to_data : room;
    return std::max<int64_t>(2, base + rng.pick(deltas));
}

// Commands that work on the data just read (none of them saves to the
// DATA area).
const std::vector<std::string> kAfterRead = {
    "FT", "FT F2", "IFT F1", "RFT F12", "TRANSPOSE", "REVERSE F1", "REVERSE F2", "ABS", "MULT 2",
    "ROW 1", "COL 1", "PLANE F1 1", "EXTRACT 1 1 2 2", "DIAG", "PROJ F1 M", "FLIP", "FLOP",
    "SWA F2", "USWA F1", "INVF F2", "REVF F1", "MODIFYSIZE 1 1 1", "CHSIZE 4 4 4", "EVALN 1 4",
    "SYM F1", "PRINT (VAL1D(1))", "PRINT (VAL2D(1,1))", "PRINT (VAL3D(1,1,1))", "GET DATA",
    "ADDDATA", "MAXDATA", "DSA 1 2", "ZERO", "ONE", "MAX 1 0", "ITYPE 1", "DIM 1", "DIM 2",
    "DIM 3", "WINDOW F1 1 2", "ADDBASE 1", "SETVAL 1 1 1",
};

void fuzz_commands(const Format& f, uint64_t seed, int iterations)
{
    Sandbox sb;
    reset_program();
    Harness h;
    SavedData data;
    data.take(h);
    Rng rng(seeded(seed));
    for (int i = 0, n = scaled(iterations); i < n; ++i) {
        const Run& run = rng.pick(f.runs);
        std::string what;
        if (f.inflate && rng.chance(40)) {
            int64_t words = large_word_count(rng, run);
            Inflated inf = f.inflate(rng, words);
            write_inflated(sb, f.file, inf);
            what = std::string(f.name) + " file announcing " + std::to_string(words) + " words, " +
                   std::to_string(inf.size) + " bytes";
        } else {
            const std::string& seed_file = rng.pick(f.seeds);
            std::string bytes = f.text ? mutate_text(rng, seed_file, kTextKeys) : mutate_binary(rng, seed_file, f.hot);
            sb.write(f.file, bytes);
            what = std::string(f.name) + " file " + printable(bytes, 300);
        }
        set_current(run);
        what = std::string(run.line) + " on " + what;
        h.run(run.line, what);
        // Whatever was read (odd sizes, empty rows, NaN) goes on to a
        // command that works on it.
        if (rng.chance(300)) {
            const std::string next = rng.pick(kAfterRead);
            h.run(next, what + "\nthen " + next);
            what += " then " + next;
        }
        data.check(h, what);
        if (h.problems().size() >= 25) break;
    }
}

Format h_format()
{
    // The current sizes let a good file be added or concatenated; the last
    // 2D set ends just before the DATA area.
    const int32_t near_data = (int32_t)(data_distance(2) / 6 - 1);
    Format f;
    f.name = "H";
    f.file = "in.h";
    f.seeds = {h_file(4, 6), h_file(1, 8), h_file(3, 5), h_file(2, 0), std::string()};
    f.text = false;
    f.hot = h_hot(4, 6);
    f.runs = {
        {"READH in.h", 1, 64, 0, 0},        {"READH in.h", 2, 8, 8, 0},
        {"READH in.h", 3, 8, 8, 8},         {"ADDH in.h", 1, 6, 0, 0},
        {"ADDH in.h", 2, 4, 6, 0},          {"ADDH in.h", 3, 2, 2, 6},
        {"CONCAT in.h", 2, 3, 6, 0},        {"CONCAT in.h", 3, 1, 2, 6},
        {"CONCAT in.h", 2, near_data, 6, 0},
    };
    f.inflate = [](Rng& rng, int64_t words) {
        int64_t m = words / 2;
        Inflated inf;
        put_i32(inf.head, (int32_t)(4 + 8 * m));
        put_i32(inf.head, (int32_t)m);
        inf.size = 12 + 8 * m - (rng.chance(300) ? 4 * (int64_t)rng.below(8) : 0);
        if (rng.chance(500)) {
            inf.tail_at = 8 + 8 * m;
            inf.tail = (int32_t)(4 + 8 * m);
        }
        return inf;
    };
    return f;
}

Format l_format()
{
    Format f;
    f.name = "L";
    f.file = "in.l";
    f.seeds = {l_file(2, 3, 12), l_file(0, 0, 0), l_file(1, 1, 2)};
    f.text = false;
    f.hot = kLHot;
    f.runs = {{"READL in.l in.par", 2, 8, 8, 0}, {"READL in.l in.par", 1, 64, 0, 0},
              {"READL in.l in.l", 2, 8, 8, 0}};
    f.inflate = [](Rng& rng, int64_t words) {
        const int64_t len = 2000;
        int64_t rows = (words + len - 1) / len;
        Inflated inf;
        inf.head = l_file(len / 2, (float)rows, 0);
        inf.size = 4 * (L_HEADER_WORDS + rows * len) - (rng.chance(300) ? 4 : 0);
        return inf;
    };
    return f;
}

Format v_format()
{
    Format f;
    f.name = "V";
    f.file = "in.fid";
    f.seeds = {v_file(3, 4, V_STATUS_FLOAT | V_STATUS_COMPLEX, 1), v_file(2, 6, V_STATUS_COMPLEX, 1),
               v_file(2, 2, V_STATUS_FLOAT | V_STATUS_HYPERCOMPLEX, 2)};
    f.text = false;
    f.hot = kVHot;
    f.runs = {{"READV in.fid", 1, 64, 0, 0}, {"READV in.fid", 2, 8, 8, 0}, {"READV in.fid", 3, 8, 8, 8}};
    f.inflate = [](Rng& rng, int64_t words) {
        int32_t blocks = 1 + (int32_t)rng.below(3);
        int64_t np = std::max<int64_t>(1, words / blocks);
        Inflated inf = {v_file(blocks, 1, V_STATUS_FLOAT, 1).substr(0, 32), 0, -1, 0};
        set_i32(inf.head, 8, (int32_t)np);
        inf.size = 32 + blocks * (28 + 4 * np) - (rng.chance(300) ? 4 : 0);
        return inf;
    };
    return f;
}

Format s_format()
{
    static const int k1[3] = {12, 0, 0}, k2[3] = {3, 14, 0}, k3[3] = {2, 2, 3};
    Format f;
    f.name = "S";
    f.file = "in.s";
    f.seeds = {s_seed(1, k1), s_seed(2, k2), s_seed(3, k3)};
    f.text = true;
    f.runs = {{"READS in.s", 1, 64, 0, 0}, {"READS in.s", 2, 8, 8, 0}, {"READS in.s", 3, 8, 8, 8}};
    return f;
}

Format t_format()
{
    static const int k1[3] = {12, 0, 0}, k2[3] = {3, 4, 0}, k3[3] = {2, 2, 3};
    Format f;
    f.name = "T";
    f.file = "in.t";
    f.seeds = {t_seed(1, k1), t_seed(2, k2), t_seed(3, k3)};
    f.text = true;
    f.runs = {{"READT in.t", 1, 64, 0, 0}, {"READT in.t", 2, 8, 8, 0}, {"READT in.t", 3, 8, 8, 8}};
    return f;
}

Format m_format()
{
    Format f;
    f.name = "M";
    f.file = "in.m";
    f.seeds = {m_seed(3, 4), m_seed(1, 7), m_seed(1, 1001), m_seed(1, 2000), "1,2,3\n4 5 6\n\n7 8\n"};
    f.text = true;
    f.runs = {{"READM in.m", 1, 64, 0, 0}, {"READM in.m", 2, 8, 8, 0}, {"READM in.m", 3, 8, 8, 8}};
    return f;
}

// Iterations per format: a few seconds under the sanitizers.
constexpr int kCommandRuns = 400;

TEST(FileReaderFuzz, HFilesThroughReadhAddhConcat) { fuzz_commands(h_format(), 0x4801, kCommandRuns); }
TEST(FileReaderFuzz, LFilesThroughReadl) { fuzz_commands(l_format(), 0x4c01, kCommandRuns); }
TEST(FileReaderFuzz, VFilesThroughReadv) { fuzz_commands(v_format(), 0x5601, kCommandRuns); }
TEST(FileReaderFuzz, SFilesThroughReads) { fuzz_commands(s_format(), 0x5301, kCommandRuns); }
TEST(FileReaderFuzz, TFilesThroughReadt) { fuzz_commands(t_format(), 0x5401, kCommandRuns); }
// Fewer: a long line of M values is read value by value, twice.
TEST(FileReaderFuzz, MFilesThroughReadm) { fuzz_commands(m_format(), 0x4d01, kCommandRuns / 2); }

// ---- the reader functions with buffers of exactly their room -------------

// One damaged file read by each reader function into heap buffers of
// exactly the words it is allowed: a single word too many is a sanitizer
// report. What the readers say they read must fit as well.
TEST(FileReaderFuzz, ReadersKeepToTheirRoom)
{
    Sandbox sb;
    reset_program();
    Harness h;
    Rng rng(seeded(0x5200));
    const std::string h_seeds[] = {h_file(4, 6), h_file(1, 8), h_file(2, 3)};
    const std::string l_seed = l_file(2, 3, 12);
    const std::string v_seeds[] = {v_file(3, 4, V_STATUS_FLOAT, 1), v_file(2, 6, 0, 2)};
    const std::string m_seeds[] = {m_seed(3, 4), m_seed(2, 1001)};
    const std::string s_data = " 0+1+2-A+\n zz-.,+0.1-3+\n 1+2+3+4+\n";
    const std::string t_data = "1.5\n2\n-3\n4e3\n5\n6\n7\n8\n";

    for (int i = 0, n = scaled(1000); i < n; ++i) {
        const int kind = (int)rng.below(10);
        // Rooms around the sizes of the seeds, now and then none at all.
        const int64_t room = rng.chance(50) ? 0 : (int64_t)rng.below(rng.chance(300) ? 40 : 2100);
        std::vector<float> buf((size_t)room);
        float* data = room > 0 ? buf.data() : nullptr;
        int64_t written = 0;
        std::string name = "in.x";
        std::string what;
        auto over = [&](int64_t words, const char* label) {
            if (words > room || words < 0)
                h.problem(std::string(label) + " " + std::to_string(words) + " words in a room of " +
                          std::to_string(room) + ": " + what);
        };
        if (kind <= 4) {
            std::string bytes = mutate_binary(rng, rng.pick(h_seeds), h_hot(4, 6));
            sb.write(name, bytes);
            what = "H kind " + std::to_string(kind) + " " + printable(bytes, 200);
            h.note(what);
            float noise = 0;
            int32_t a = 0, b = 0, c = 0;
            if (kind == 0) {
                if (file_read_h_1d(data, a, name, noise, room, written) == ST_OK) over(a, "1D size");
                over(written, "written");
            } else if (kind == 1) {
                if (file_read_h_2d(data, a, b, name, noise, room, written) == ST_OK) over((int64_t)a * b, "2D rows");
                over(written, "written");
            } else if (kind == 2) {
                if (file_read_h_3d(data, a, b, c, name, noise, room, written) == ST_OK)
                    over((int64_t)a * b * c, "3D planes");
                over(written, "written");
            } else if (kind == 3) {
                // scratch of room words, data of the size asked for
                const int32_t size = (int32_t)rng.below(12);
                std::vector<float> target((size_t)size);
                file_add_h_1d(data, target.data(), size, name, room);
            } else {
                // one row of scratch, rows x row_length of data
                const int32_t rows = (int32_t)rng.below(6), len = (int32_t)rng.below(10);
                std::vector<float> scratch((size_t)len), target((size_t)rows * len);
                file_add_h_rows(scratch.data(), target.data(), rows, len, name);
            }
        } else if (kind == 5) {
            std::string bytes = mutate_binary(rng, l_seed, kLHot);
            sb.write(name, bytes);
            what = "L file of " + std::to_string(bytes.size()) + " bytes";
            h.note(what);
            int32_t rows = 0, len = 0, itype = 0;
            float w1 = 0, w2 = 0;
            if (file_read_l(name, "in.par", data, room, rows, len, itype, w1, w2, written) == L_OK)
                over((int64_t)rows * len, "L rows");
            over(written, "written");
        } else if (kind == 6) {
            std::string bytes = mutate_binary(rng, rng.pick(v_seeds), kVHot);
            sb.write(name, bytes);
            what = "V " + printable(bytes, 200);
            h.note(what);
            int32_t blocks = 0, np = 0, itype = 0;
            if (file_read_v(data, room, blocks, np, name, (int)rng.below(2), itype, written) == ST_OK)
                over((int64_t)blocks * np, "V blocks");
            over(written, "written");
        } else if (kind == 7) {
            std::string text = mutate_text(rng, rng.pick(m_seeds), {});
            sb.write(name, text);
            what = "M " + printable(text, 200);
            h.note(what);
            int64_t rows = 0, cols = 0;
            if (file_read_m(name, room, data, rows, cols, written) == ST_OK) over(rows * cols, "M rows");
            over(written, "written");
        } else {
            // The data parts of S and T: the shape comes from the header,
            // the buffer from the shape.
            const bool s = kind == 8;
            std::string text = mutate_text(rng, s ? s_data : t_data, {});
            sb.write(name, text);
            const int64_t rows = (int64_t)rng.below(4), len = (int64_t)rng.below(6);
            what = std::string(s ? "S" : "T") + " data part " + std::to_string(rows) + "x" + std::to_string(len) +
                   " " + printable(text, 200);
            h.note(what);
            std::FILE* fp = std::fopen(name.c_str(), "r");
            if (!fp) continue;
            if (s) {
                std::vector<float> part((size_t)(rows * len));
                file_read_s_data(fp, part.empty() ? nullptr : part.data(), rows, len, 1.0, written);
                if (written > rows * len || written < 0) h.problem("S data part overran: " + what);
            } else {
                file_read_t_data(fp, data, rows, len, room, written);
                over(written, "written");
            }
            std::fclose(fp);
        }
        if (h.problems().size() >= 25) break;
    }
}

} // namespace
