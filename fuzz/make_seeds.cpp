// Writes the seed corpus of every fuzz target: files the program itself
// writes (its writers on small data sets of each dimension), and, for the
// inputs it only reads (spectrometer files, relaxation listings, colour
// files), small files in their layout.
//   fuzz_seeds OUTDIR SRCDIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "files/format_l.hpp"
#include "files/format_v.hpp"
#include "fuzz/fuzz_noe.hpp"
#include "fuzz/fuzz_support.hpp"
#include "tools/showpar.hpp"
#include "tools/swapcache.hpp"

namespace fs = std::filesystem;

namespace {

fs::path g_out;

std::string slurp(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void seed(const std::string& target, const std::string& name, const std::string& bytes)
{
    fs::create_directories(g_out / target);
    std::ofstream f(g_out / target / name, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), (std::streamsize)bytes.size());
}

// A file the program wrote in the sandbox, kept as a seed.
void keep(const std::string& target, const std::string& file, const std::string& name)
{
    if (fs::exists(file)) seed(target, name, slurp(file));
    else std::fprintf(stderr, "fuzz_seeds: %s was not written\n", file.c_str());
}

void put_i32(std::string& b, int32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); }
void put_f32(std::string& b, float v) { b.append(reinterpret_cast<const char*>(&v), 4); }

// A small data set of each dimension: ones with a little noise and a
// larger point, real (itype 0) or complex along the last axis.
const char* const kMake[4] = {"", "CHSIZE 16", "CHSIZE 4 8", "CHSIZE 2 2 4"};
const char* const kPoint[4] = {"", "SETVAL 5 40", "SETVAL 2 3 40", "SETVAL 1 2 3 40"};

void make_data(int dim, int itype)
{
    fuzz::run("DIM " + std::to_string(dim));
    fuzz::run(kMake[dim]);
    fuzz::run("ONE");
    fuzz::run("ADDNOISE 0.1 -7");
    fuzz::run(kPoint[dim]);
    fuzz::run("ITYPE " + std::to_string(itype));
}

void data_seeds()
{
    for (int dim = 1; dim <= 3; ++dim) {
        for (int itype : {0, 1}) {
            fuzz::begin("seeds");
            make_data(dim, itype);
            const std::string tag = std::to_string(dim) + "d" + std::to_string(itype);
            for (const char* w : {"H", "S", "T", "M"}) {
                if (w[0] == 'M' && dim == 3) continue;   // M holds 1D and 2D only
                std::string lower(1, (char)(w[0] - 'A' + 'a'));
                fuzz::run(std::string("WRITE") + w + " out." + lower);
                keep(lower, "out." + lower, tag);
            }
            fuzz::run("WRITEC out.c");
            keep("cache", "out.c", tag);
            keep("swapcache", "out.c", tag);
            std::ostringstream msgs;
            if (swapcache_convert("out.c", "swapped.c", msgs)) keep("swapcache", "swapped.c", tag + "-swapped");
            fuzz::end();
        }
    }
}

// An L file needs a template header: a hand-made one is read, and what
// WRITEL then writes from it is the seed.
void l_seeds()
{
    std::string head;
    for (int i = 0; i < L_HEADER_WORDS; ++i) {
        float w = 0;
        if (i == L_WORD_HALF_ROW) w = 4;
        if (i == L_WORD_ROWS) w = 3;
        if (i == L_WORD_ONE_A || i == L_WORD_ONE_B) w = 1;
        if (i == L_WORD_SPECW1 || i == L_WORD_SPECW2) w = 4000;
        put_f32(head, w);
    }
    for (int i = 0; i < 24; ++i) put_f32(head, 0.5f * (float)i);
    fuzz::begin("seeds");
    fuzz::write_file("hand.l", head);
    fuzz::run("DIM 2");
    fuzz::run("READL hand.l hand.par");
    fuzz::run("ADDNOISE 0.1 -7");
    fuzz::run("WRITEL out.l hand.par");
    keep("l", "out.l", "2d");
    fuzz::run("CHSIZE 2 6");
    fuzz::run("WRITEL out2.l hand.par");
    keep("l", "out2.l", "2d-small");
    fuzz::end();
}

// Spectrometer FIDs: a file header of eight words, then per block one (or
// two) block headers of 28 bytes and the points.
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
    b.append(reinterpret_cast<const char*>(vs), 4);
    put_i32(b, nbheaders);
    for (int k = 0; k < blocks; ++k) {
        b.append(28 * (size_t)nbheaders, '\0');
        for (int i = 0; i < np; ++i) {
            if (status & V_STATUS_FLOAT) put_f32(b, (float)(k * 100 + i) + 0.5f);
            else put_i32(b, k * 100 + i);
        }
    }
    return b;
}

void v_seeds()
{
    seed("v", "float-complex", v_file(3, 8, V_STATUS_FLOAT | V_STATUS_COMPLEX, 1));
    seed("v", "int-complex", v_file(2, 6, V_STATUS_COMPLEX, 1));
    seed("v", "hypercomplex", v_file(2, 4, V_STATUS_FLOAT | V_STATUS_HYPERCOMPLEX, 2));
}

void cache_seeds()
{
    fuzz::begin("seeds");
    fuzz::run("NEWFILEC new.c 2D 8 0 1000 600 16 0 2000 600 600 1");
    fuzz::run("DISJOIN");
    keep("cache", "new.c", "newfilec");
    fuzz::end();
}

void peak_seeds()
{
    const char* const find[4] = {"", "PEAK", "PEAK 0", "PEAK 0"};
    for (int dim = 1; dim <= 3; ++dim) {
        fuzz::begin("seeds");
        make_data(dim, 0);
        fuzz::run("MINIMAX 2 100");
        fuzz::run(find[dim]);
        fuzz::run("PKWRITE out.pk");
        keep("peaks", "out.pk", std::to_string(dim) + "d");
        fuzz::end();
    }
}

void noe_seeds()
{
    fuzz::begin("seeds");
    fuzz::run("CHEMS shifts HN GLY 1 8.2 5.0 y HA GLY 1 4.1 6.0 y HN ALA 2 7.9 5.5 y HB ALA 2 1.35 7.0 n");
    keep("chems", "shifts", "four");
    fuzz::run("CHEMS single HN LYS 12 8.05 4.5 n");
    keep("chems", "single", "one");
    fuzz::end();
    seed("chems", "fixed", fuzz::kShiftFile);
    seed("relax", "listing", fuzz::kCormaListing);
}

// A colour file: two stars, the count 64, the four cursor colours, then 64
// hue, saturation and value triples.
void colour_seeds()
{
    std::string t = "orvu colours *hue ramp* 64\n0 0 0 0 0 1 0 0 0 120 1 1\n";
    for (int i = 0; i < 64; ++i) t += std::to_string(240 - 3 * i) + " 1 " + (i % 2 ? "0.8" : "1") + "\n";
    seed("colour", "ramp", t);
    seed("colour", "short", "** 64\n0 0 0 0 0 1 0 0 0 120 1 1\n0 1 1\n60 0.5 0.5\n");
}

// The parameter block of a spectrometer file: 24-bit words; a few texts in
// 6-bit codes and some numbers.
void showpar_seeds()
{
    std::string b(SHOWPAR_BLOCK_BYTES, '\0');
    for (size_t i = 0; i < b.size(); i += 3) {
        b[i] = 0;
        b[i + 1] = (char)(i / 3 % 7);
        b[i + 2] = (char)(i % 251);
    }
    for (size_t i = 300; i < 340; ++i) b[i] = (char)('A' + i % 26);
    seed("showpar", "block", b);
    seed("showpar", "block-and-data", b + std::string(64, '\x11'));
}

void macro_seeds(const fs::path& src)
{
    for (const fs::path& dir : {src / "share" / "macro", src / "fuzz" / "seeds" / "macro"}) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec)) seed("macro", e.path().filename().string(), slurp(e.path()));
    }
    // The journal of a short session is a macro the program wrote.
    fuzz::begin("seeds");
    fuzz::run("CONNECT journal");
    for (const char* l : {"SET A = 2", "DIM 1", "CHSIZE 16", "ONE", "FT", "PRINT (VAL1D(1))", "DISCONNECT"})
        fuzz::run(l);
    keep("macro", "journal", "journal");
    fuzz::end();
}

void expr_seeds()
{
    const char* const exprs[] = {
        "1+2*3", "(1+2)*3", "$A*2", "'a b'//'c'", "cos(0)+sin(1)", "int(7.9)", "power2(100)",
        "sqrt(16)", "max(3,4)", "min(3,4)", "len('abcd')", "subst('abc',2,'x')", "index('abc','b')",
        "head('a b c')", "tail('a b c')", "headx('a,b',',')", "tailx('a,b',',')", "toupper('x')",
        "itoh(1,1,1)", "htoi(100,1,1)", "itop(1,1,1)", "ptoi(1,1,1)", "exist('x')", "dbm('x')",
        "eof(1)", "$V[2]+1", "1==1", "'a'S='a'", "2^10", "10%3", "1E3", "1k", "val1d(1)", "sp(3)",
        "abs(-1) & 1 | 0", "%+1", "nextlm(1,2)", "itos(1,2,3)", "stoi(1,2,3)",
    };
    int i = 0;
    for (const char* e : exprs) seed("expr", "e" + std::to_string(i++), e);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds OUTDIR SRCDIR\n");
        return 2;
    }
    g_out = fs::absolute(argv[1]);
    const fs::path src = fs::absolute(argv[2]);
    fs::create_directories(g_out);
    data_seeds();
    l_seeds();
    v_seeds();
    cache_seeds();
    peak_seeds();
    noe_seeds();
    colour_seeds();
    showpar_seeds();
    macro_seeds(src);
    expr_seeds();
    return 0;
}
