// Random command lines and expressions. Lines are built from the words of
// the command language (every keyword, numbers, quotes, parentheses, "$"
// names, "%", "%%", "\", "<", "@", ";") with random bytes mixed in, and run
// at the terminal level in a sandbox directory. Whatever a line holds, it
// must return, leave the input level at the terminal and the data sizes
// inside the work array; expressions must return a value of at most 256
// characters or fail cleanly. Under the sanitizers an access outside a
// buffer fails the run at once.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "interp/commands.hpp"
#include "data/spectral.hpp"
#include "data/work_area.hpp"
#include "gui/gui.hpp"
#include "lang/expr.hpp"
#include "lang/format.hpp"
#include "lang/input.hpp"
#include "lang/profile.hpp"
#include "lang/status.hpp"
#include "tests/unit/robust/robust_mutate.hpp"
#include "tests/unit/robust/robust_support.hpp"

using namespace robust;

namespace {

// Every keyword of the table but SH and CD: the shell and a change of
// directory would leave the sandbox (the harness refuses them all the
// same); nor ITER: ITER 0 lets MAXENT run until it converges, which random
// data need never do. And a few in other cases, as users type them.
const std::vector<std::string> kKeywords = [] {
    std::vector<std::string> k;
    for (const std::string& w : interp_keywords())
        if (w != "SH" && w != "CD" && w != "ITER") k.push_back(w);
    for (const char* w : {"print", "Dim", "set"}) k.push_back(w);
    return k;
}();

// Keywords that can loop inside a macro file; kept out of the macro files
// the test writes so that no macro runs for ever by design.
bool loops(const std::string& k)
{
    return k == "GOTO" || k == "WHILE" || k == "ENDWHILE" || k == "FOR" || k == "ENDFOR";
}

const std::vector<std::string> kWords = {
    "F1", "F2", "F12", "F3", "F13", "F23", "F123", "DATA", "y", "n", "c", "?", "*", "HZ", "PPM",
    "INDEX", "I", "P", "H", "SECOND", "THEN", "TO", "=", ":=", "ROW", "COL", "PLANE", "WINDOW",
    "FILTER", "d.h", "d.t", "d.s", "d.m", "m1", "m2.g", "args.g", "loop.g", "if.g", "out1", "out2",
    "sub", "a", "b", "*SCREEN", "*S", "*PRINTER", "*PLOTTER", "no_name", "home", "macro",
};

const std::vector<std::string> kNumbers = {
    "0", "1", "2", "3", "4", "5", "8", "16", "32", "64", "100", "-1", "-2", "0.5", "1.5", "-3.25",
    "1k", "2K", "1000", "4096", "65536", "1e3", "1E-3", "2147483647", "-2147483648", "2147483648",
    "1e10", "-1e30", "1e39", "1e999", "nan", "inf", "99999999999999999999", "0.0", "-0", ".5", "1.",
};

const std::vector<std::string> kQuoted = {
    "\"a b\"", "'x'", "\"\"", "''", "\"", "'", "\"READH\"", "'$A'", "\"%\"", "\"(1+2)\"",
    "'  '", "\"it's\"", "'say \"hi\"'", "\"a;b\"", "\"@m1\"",
};

const std::vector<std::string> kDollar = {
    "$A", "$B", "$I", "$Z", "$a", "$NAME", "$DIM", "$SI1_1D", "$SI1_2D", "$SI2_2D", "$SI3_3D",
    "$ARG", "$_", "$RANDOM", "$RANDOMG", "$MEM_MAX", "$VAR_MAX", "$HOME", "$RUZIRORO", "$ABSMAX",
    "$A[1]", "$A[$B]", "$A[", "$A[]", "$[", "$", "$$", "$A[(1+1)]", "$VERSION", "$CONFIG_OS",
    "$ITYPE_1D", "$SPECW_1D", "$PKNAME", "$A[\"k\"]",
};

const std::vector<std::string> kMarks = {
    "%", "%%", "\\", "<", "<a", "<out1", "@", "@m1", "@m2.g", "@args.g", "@loop.g", "@if.g", "if.g",
    "@$A", "@nothing", ";",
    "(", ")", "[", "]", "%%%", "=", "=x", "<=", "$_ 1",
};

const std::vector<std::string> kFunctions = {
    "COS(", "SIN(", "ATAN(", "LOG(", "EXP(", "TOUPPER(", "TOLOWER(", "INT(", "EOF(", "POWER2(",
    "ABS(", "SP(", "HEAD(", "TAIL(", "SQRT(", "NEXTLM(", "VAL1D(", "VAL2D(", "VAL3D(", "ITOH(",
    "HTOI(", "ITOP(", "PTOI(", "HTOP(", "PTOH(", "MAX(", "MIN(", "LEN(", "SUBST(", "INDEX(",
    "HEADX(", "TAILX(", "EXIST(", "DBM(", "ITOS(", "STOI(",
};

// Binary operators; those with '/' only where no file name is built.
const std::vector<std::string> kOperators = {
    "==", "!=", ">=", "<=", "S=", "S!", "^", "E", "*", "%", "+", "-", ">", "<", "&", "|", ";",
};
const std::vector<std::string> kSlashOperators = {"/", "//"};

// A random byte for a command line: no letters (no keyword comes from
// them) and no '/' (no path leads out of the sandbox).
char line_byte(Rng& rng)
{
    for (;;) {
        char c = (char)rng.below(256);
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && c != '/' && c != '\n') return c;
    }
}

// Up to max_len of them (answers typed at a prompt).
std::string line_bytes(Rng& rng, size_t max_len)
{
    std::string s;
    for (size_t i = 0, n = rng.below(max_len + 1); i < n; ++i) s += line_byte(rng);
    return s;
}

std::string gen_expr(Rng& rng, int depth, bool slash)
{
    if (depth <= 0 || rng.chance(250)) {
        switch (rng.below(4)) {
        case 0: return rng.pick(kNumbers);
        case 1: return rng.pick(kQuoted);
        case 2: return rng.chance(800) ? rng.pick(kDollar) : "%";
        default: return std::to_string(rng.below(20));
        }
    }
    switch (rng.below(6)) {
    case 0: return std::string(1, "-+!"[rng.below(3)]) + gen_expr(rng, depth - 1, slash);
    case 1:
    case 2: {
        std::string op = slash && rng.chance(200) ? rng.pick(kSlashOperators) : rng.pick(kOperators);
        return gen_expr(rng, depth - 1, slash) + (rng.chance(500) ? " " : "") + op +
               gen_expr(rng, depth - 1, slash);
    }
    case 3: {
        std::string f = rng.pick(kFunctions);
        int args = 1 + (int)rng.below(3);
        for (int i = 0; i < args; ++i) f += (i ? "," : "") + gen_expr(rng, depth - 1, slash);
        return f + (rng.chance(900) ? ")" : "");
    }
    case 4: return "(" + gen_expr(rng, depth - 1, slash) + (rng.chance(900) ? ")" : "");
    default: return "$A[" + gen_expr(rng, depth - 1, slash) + "]";
    }
}

// A few damages: characters dropped, doubled or inserted.
std::string damage(Rng& rng, std::string s, bool slash)
{
    static const std::string inserts = "()[],'\"$%+-*^<>=!&|;. 0123456789EeKk\\@";
    for (int k = 0, n = (int)rng.below(3); k < n; ++k) {
        size_t at = rng.below(s.size() + 1);
        switch (rng.below(4)) {
        case 0:
            if (at < s.size()) s.erase(at, 1);
            break;
        case 1:
            if (at < s.size()) s.insert(at, 1, s[at]);
            break;
        case 2: s.insert(at, 1, slash && rng.chance(100) ? '/' : inserts[rng.below(inserts.size())]); break;
        default: s.insert(at, 1, slash ? (char)rng.below(256) : line_byte(rng)); break;
        }
    }
    return s;
}

std::string gen_item(Rng& rng, bool in_macro)
{
    switch (rng.below(12)) {
    case 0:
    case 1: {
        std::string k = rng.pick(kKeywords);
        return in_macro && loops(k) ? "PRINT" : k;
    }
    case 2:
    case 3: return rng.pick(kNumbers);
    case 4: return rng.pick(kWords);
    case 5: return rng.pick(kQuoted);
    case 6: return "(" + gen_expr(rng, 3, false) + ")";
    case 7: return rng.pick(kDollar);
    case 8: return rng.pick(kMarks);
    case 9: return line_byte(rng) + line_bytes(rng, 5);
    case 10: return std::to_string((int64_t)rng.below(5000) - 100);
    default: return rng.pick(kNumbers) + " " + rng.pick(kNumbers);
    }
}

// No word of the line is SH or CD (the guard would refuse them anyway).
bool harmless(const std::string& line)
{
    std::string u = upper(input_clean(line));
    size_t p = 0;
    while (p < u.size()) {
        while (p < u.size() && u[p] == ' ') ++p;
        size_t e = u.find(' ', p);
        if (e == std::string::npos) e = u.size();
        std::string w = u.substr(p, e - p);
        if (w == "SH" || w == "CD") return false;
        p = e;
    }
    return true;
}

// What a command plausibly takes, one letter per parameter: d a dimension,
// n a small count, N any number, a an axis, u a unit, f a file name, v a
// variable name, s a text, x an expression, w a word, = "=", k a yes/no
// answer, b a buffer name.
struct Shape {
    const char* keyword;
    const char* params;
};
const Shape kShapes[] = {
    {"DIM", "d"}, {"CHSIZE", "nnn"}, {"ZERO", ""}, {"ONE", ""}, {"SETVAL", "nnN"}, {"UNIT", "u"},
    {"ITYPE", "n"}, {"ABSMAX", "N"}, {"SPECW", "NNN"}, {"OFFSET", "NNN"}, {"FREQ", "NNNN"},
    {"MAX", "NN"}, {"WINDOW", "ann"}, {"PRINT", "x"}, {"FPRINT", "fs"}, {"MESSAGE", "s"},
    {"OPEN", "f"}, {"CLOSE", "f"}, {"CONNECT", "f"}, {"DISCONNECT", ""}, {"SET", "v=x"},
    {"SET", "v=N"}, {"UNSET", "v"}, {"MUNSET", "vv"}, {"DBOPEN", "fv"}, {"DBCLOSE", "v"},
    {"FT", "a"}, {"IFT", "a"}, {"RFT", "a"}, {"IRFT", "a"}, {"FTBIS", "a"}, {"IFTBIS", "a"},
    {"PLANE", "an"}, {"ROW", "n"}, {"COL", "n"}, {"VERT", "nn"}, {"DIAG", "a"}, {"EXTRACT", "nnnnnn"},
    {"TRANSPOSE", "a"}, {"MODIFYSIZE", "nnn"}, {"REVERSE", "a"}, {"DSA", "nN"}, {"INVF", "a"},
    {"REVF", "a"}, {"SWA", "a"}, {"USWA", "a"}, {"FLIP", ""}, {"FLOP", ""}, {"PROJ", "aw"},
    {"SYM", "a"}, {"ADDDATA", ""}, {"MINDATA", ""}, {"MAXDATA", ""}, {"MULTDATA", ""}, {"ABS", ""},
    {"PLUS", "N"}, {"MINUS", "N"}, {"MULT", "N"}, {"EVALN", "nn"}, {"ADDBASE", "N"}, {"GET", "b"},
    {"PUT", "b"}, {"READH", "f"}, {"WRITEH", "f"}, {"ADDH", "f"}, {"CONCAT", "f"}, {"READT", "f"},
    {"WRITET", "f"}, {"READS", "f"}, {"WRITES", "f"}, {"READM", "f"}, {"WRITEM", "f"}, {"READL", "ff"},
    {"WRITEL", "ff"}, {"READV", "f"}, {"READX", "fnn"}, {"WRITEX", "fnn"}, {"HELP", "w"}, {"CONFIG", ""},
    {"DUMP", ""}, {"DEBUG", "n"}, {"VERBOSE", "n"}, {"TIMER", "n"}, {"REFMACRO", "n"},
    {"SETPROMPT", "s"}, {"SETPATH", "w"}, {"INITINPROGRESS", "n"}, {"INPROGRESS", "n"},
    {"EXIT", "k"}, {"BYE", "k"}, {"QUIT", "k"}, {"ERROR", "s"}, {"IF", "x"}, {"ELSE", ""},
    {"ENDIF", ""}, {"GOTO", "w"}, {"FOR", "v=nwn"}, {"ENDFOR", ""}, {"WHILE", "x"}, {"ENDWHILE", ""},
};

const std::vector<std::string> kFiles = {"d.h", "d.t", "d.s", "d.m", "out1", "out2", "a", "b", "sub",
                                         "m1", "m2.g", "args.g", "no_name", "out1.par"};
const std::vector<std::string> kVars = {"A", "B", "I", "Z", "A[1]", "A[k]", "B[$A]", "A[", "1X", "_"};
const std::vector<std::string> kAxes = {"F1", "F2", "F12", "F3", "F13", "F23", "F123", "F4", "X", "1"};
const std::vector<std::string> kUnits = {"H", "P", "I", "S", "HZ", "PPM", "INDEX", "SECOND", "Q"};
const std::vector<std::string> kAnswers = {"y", "n", "c", "?", "yes", "no", "x", ""};
const std::vector<std::string> kBuffers = {"DATA", "FILTER", "WINDOW", "ROW", "COL", "PLANE", "AMOEBA", "XX"};

std::string small_count(Rng& rng)
{
    static const char* const odd[] = {"0", "-1", "1k", "65536", "2147483647", "1.5", "4096", "300"};
    if (rng.chance(120)) return odd[rng.below(8)];
    return std::to_string(1 + rng.below(rng.chance(500) ? 8 : 64));
}

std::string param_of(Rng& rng, char kind, bool in_macro)
{
    if (rng.chance(80)) return gen_item(rng, in_macro);
    switch (kind) {
    case 'd': return rng.chance(900) ? std::to_string(1 + rng.below(3)) : rng.pick(kNumbers);
    case 'n': return small_count(rng);
    case 'N': return rng.chance(500) ? small_count(rng) : rng.pick(kNumbers);
    case 'a': return rng.pick(kAxes);
    case 'u': return rng.pick(kUnits);
    case 'f': return rng.pick(kFiles);
    case 'v': return rng.pick(kVars);
    case 's': return rng.chance(500) ? rng.pick(kQuoted) : rng.pick(kWords);
    case 'x': return rng.chance(500) ? "(" + gen_expr(rng, 3, false) + ")" : rng.pick(kDollar);
    case 'w': return rng.chance(700) ? rng.pick(kWords) : rng.pick(kFiles);
    case '=': return rng.chance(900) ? "=" : ":=";
    case 'k': return rng.pick(kAnswers);
    case 'b': return rng.pick(kBuffers);
    default: return gen_item(rng, in_macro);
    }
}

// One command with plausible parameters (some missing, some extra).
std::string plausible_command(Rng& rng, bool in_macro)
{
    for (;;) {
        const Shape& sh = rng.pick(kShapes);
        if (in_macro && loops(sh.keyword)) continue;
        std::string c = sh.keyword;
        std::string params = sh.params;
        if (rng.chance(100) && !params.empty()) params.pop_back();
        for (char k : params) c += " " + param_of(rng, k, in_macro);
        if (rng.chance(60)) c += " " + gen_item(rng, in_macro);
        return c;
    }
}

// A line of random words, mostly led by a keyword.
std::string random_words(Rng& rng, bool in_macro)
{
    std::string line;
    if (rng.chance(850)) {
        std::string k = rng.pick(kKeywords);
        line = in_macro && loops(k) ? "PRINT" : k;
    }
    for (int i = 0, n = (int)rng.below(9); i < n; ++i) {
        if (!line.empty()) line += rng.chance(900) ? " " : "";
        line += gen_item(rng, in_macro);
    }
    return line;
}

std::string gen_line(Rng& rng, bool in_macro)
{
    for (;;) {
        std::string line;
        if (rng.chance(600)) {
            // One to four commands in a row, as a user chains them.
            for (int i = 0, n = 1 + (int)rng.below(4); i < n; ++i)
                line += (i ? " " : "") + plausible_command(rng, in_macro);
        } else {
            line = random_words(rng, in_macro);
        }
        if (rng.chance(100)) line = damage(rng, line, false);
        if (rng.chance(20)) line += std::string(rng.below(400), ' ') + gen_item(rng, in_macro);
        if (harmless(line)) return line;
    }
}

// Macro files of random lines, written afresh now and then.
void write_macros(const Sandbox& sb, Rng& rng)
{
    for (const char* name : {"m1", "m2.g", "args.g"}) {
        std::string text;
        for (int i = 0, n = 1 + (int)rng.below(6); i < n; ++i) text += gen_line(rng, true) + "\n";
        sb.write(name, text);
    }
    // Bounded control structures around random lines (no SET in the loop
    // body: it could reset the loop variable).
    std::string body;
    for (int i = 0; i < 3; ++i) {
        std::string l = gen_line(rng, true);
        // Nor a call of loop.g itself: three calls a level, nine levels deep.
        bool safe = upper(l).find("SET") == std::string::npos && l.find("loop.g") == std::string::npos;
        body += (safe ? l : "PRINT $I") + "\n";
    }
    sb.write("loop.g", "FOR I = 1 TO 3\n" + body + "ENDFOR\nPRINT done\n");
    sb.write("if.g", "IF ($ARG == 1) THEN\n" + gen_line(rng, true) + "\nELSE\n" + gen_line(rng, true) +
                         "\nENDIF\nIF $A == 3 PRINT three\n=lab\n" + gen_line(rng, true) + "\n");
}

// Files the lines can work on: macros, data files, a directory.
void furnish(const Sandbox& sb, Rng& rng)
{
    write_macros(sb, rng);
    std::string h;
    for (int r = 0; r < 4; ++r) {
        put_i32(h, 4 + 4 * 8);
        put_i32(h, 4);
        for (int i = 0; i < 8; ++i) put_f32(h, (float)(r + i));
        put_i32(h, 4 + 4 * 8);
    }
    sb.write("d.h", h);
    sb.write("d.t", " dim=\n 1\n nom=\n d\n size1=\n 4\n itype=\n 0\n data:\n 1\n 2\n 3\n 4\n");
    sb.write("d.m", "1 2 3\n4 5 6\n");
    sb.write("a", "line one\n PRINT two\n\n3 4\n");
    sb.write("ok.g", "PRINT in ok\nSET Q = 1\n");
    std::filesystem::create_directory(sb.file("sub"));
}

// Keeps the run cheap: data sets that commands grew are put back to the
// start-up sizes now and then.
void keep_small()
{
    int64_t words = (int64_t)g_spec.si1_1d + (int64_t)g_spec.si1_2d * g_spec.si2_2d +
                    (int64_t)g_spec.si1_3d * g_spec.si2_3d * g_spec.si3_3d;
    if (words > 300000) spec_set_defaults();
}

void fuzz_lines(uint64_t seed, int lines)
{
    Sandbox sb;
    reset_program();
    Harness h;
    Rng rng(seeded(seed));
    furnish(sb, rng);
    for (int i = 0, n = scaled(lines); i < n; ++i) {
        if (i % 150 == 149) {
            reset_program();
            // Now and then the prompts find answers on standard input, or
            // run in dialog mode (where no display answers them).
            if (rng.chance(500)) {
                std::string answers;
                for (int k = 0, m = (int)rng.below(40); k < m; ++k)
                    answers += (rng.chance(700) ? gen_item(rng, false) : line_bytes(rng, 30)) + "\n";
                sb.write("stdin.txt", answers);
                std::freopen(sb.file("stdin.txt").c_str(), "r", stdin);
            }
            g_gui.dialog_mode = rng.chance(100) ? 1 : 0;
            write_macros(sb, rng);
        }
        std::string line = gen_line(rng, false);
        h.run(line);
        keep_small();
        if (h.problems().size() >= 25) break;
    }
    reset_program();
}

TEST(CommandFuzz, RandomLinesSeedA) { fuzz_lines(0xC0DE01, 4000); }
TEST(CommandFuzz, RandomLinesSeedB) { fuzz_lines(0xC0DE02, 4000); }

// ---- data sets at the edges of the work array ------------------------------

// A data set shape, and whether it ends exactly at the end of the array.
struct EdgeShape {
    int dim;
    int64_t s1, s2, s3;
};

// Shapes that fill their area to the last word of the work array, cross
// the 1D buffers' length, or have a size of one along an axis.
std::vector<EdgeShape> edge_shapes()
{
    const int64_t c1 = area_capacity(1), c2 = area_capacity(2), c3 = area_capacity(3);
    const int64_t m1 = kBuildProfile.mem_pro_1d;
    return {
        {1, c1, 1, 1},          {1, c1 - 1, 1, 1},      {1, m1, 1, 1},          {1, m1 + 2, 1, 1},
        {1, 2 * m1, 1, 1},      {1, 1, 1, 1},           {1, 2, 1, 1},           {2, c2 / 1024, 1024, 1},
        {2, 2, c2 / 2, 1},      {2, c2 / 2, 2, 1},      {2, 1, c2, 1},          {2, c2, 1, 1},
        {2, 9, c2 / 9, 1},      {2, 1, 2 * m1, 1},      {2, 2, 2, 1},           {3, 64, 256, c3 / (64 * 256)},
        {3, 1, 1, c3},          {3, c3, 1, 1},          {3, 2, 2, c3 / 4},      {3, 16, c3 / 1024, 64},
        {3, 2, 2, 2},
    };
}

void set_shape(const EdgeShape& e)
{
    const DataAreaParams saved = g_data_area;   // what PUT DATA left
    spec_set_defaults();
    g_data_area = saved;
    g_spec.dim = e.dim;
    if (e.dim == 1) g_spec.si1_1d = (int32_t)e.s1;
    if (e.dim == 2) {
        g_spec.si1_2d = (int32_t)e.s1;
        g_spec.si2_2d = (int32_t)e.s2;
    }
    if (e.dim == 3) {
        g_spec.si1_3d = (int32_t)e.s1;
        g_spec.si2_3d = (int32_t)e.s2;
        g_spec.si3_3d = (int32_t)e.s3;
    }
    g_spec.itype_1d = g_spec.itype_2d = g_spec.itype_3d = 0;
}

// A count near one of the sizes of the shape: its first or last point,
// one beyond, and the like.
std::string edge_count(Rng& rng, const EdgeShape& e)
{
    const int64_t sizes[] = {e.s1, e.s2, e.s3};
    const int64_t n = sizes[rng.below((size_t)e.dim)];
    const int64_t picks[] = {1, 2, n, n - 1, n + 1, n / 2, 0, -1, 2 * n};
    return std::to_string(picks[rng.below(9)]);
}

// The commands that work on the data set itself.
bool works_on_data(const std::string& k)
{
    static const char* const names[] = {
        "CHSIZE", "ZERO", "ONE", "SETVAL", "ITYPE", "WINDOW", "FT", "IFT", "RFT", "IRFT", "FTBIS",
        "IFTBIS", "PLANE", "ROW", "COL", "VERT", "DIAG", "EXTRACT", "TRANSPOSE", "MODIFYSIZE",
        "REVERSE", "DSA", "INVF", "REVF", "SWA", "USWA", "FLIP", "FLOP", "PROJ", "SYM", "ADDDATA",
        "MINDATA", "MAXDATA", "MULTDATA", "ABS", "PLUS", "MINUS", "MULT", "EVALN", "ADDBASE", "GET",
        "PUT", "DIM", "MAX", "UNIT", "SPECW", "OFFSET", "FREQ", "ABSMAX",
    };
    for (const char* n : names)
        if (k == n) return true;
    return false;
}

// One command with parameters at the edges of the current data set.
std::string edge_command(Rng& rng, const EdgeShape& e)
{
    for (;;) {
        const Shape& sh = rng.pick(kShapes);
        if (!works_on_data(sh.keyword)) continue;
        std::string c = sh.keyword;
        for (char p : std::string(sh.params))
            c += " " + ((p == 'n' || p == 'N') && rng.chance(800) ? edge_count(rng, e) : param_of(rng, p, false));
        return c;
    }
}

TEST(CommandFuzz, CommandsOnDataAtTheEdgesOfTheWorkArray)
{
    Sandbox sb;
    reset_program();
    Harness h;
    Rng rng(seeded(0xED6E));
    const std::vector<EdgeShape> shapes = edge_shapes();
    // Each command here works on millions of words: few of them.
    for (int i = 0, n = scaled(150); i < n; ++i) {
        const EdgeShape& e = rng.pick(shapes);
        set_shape(e);
        // Now and then a PUT DATA first, so that the commands that read
        // the DATA area have something to work on.
        if (rng.chance(100)) h.run("PUT DATA");
        set_shape(e);
        h.run(edge_command(rng, e));
        if (h.problems().size() >= 25) break;
    }
    reset_program();
}

// ---- macro files with control structures ------------------------------------

// A macro of IF blocks, FOR and WHILE loops, labels and forward GOTOs around
// random lines, now and then with a structure line missing or astray. The
// loops always end: FOR keeps its own count, each WHILE counts a variable
// no random line names, and every GOTO jumps forward.
class MacroWriter {
public:
    explicit MacroWriter(Rng& rng) : rng_(rng) {}

    std::vector<std::string> program()
    {
        std::vector<std::string> lines = {"SET A = 3"};
        block(lines, 3);
        if (rng_.chance(300)) damage_structure(lines);
        return lines;
    }

private:
    std::string condition()
    {
        switch (rng_.below(10)) {
        case 0: return "1";
        case 1: return "0";
        case 2: return "($ARG == 1)";
        case 3: return "($A == 3)";
        case 4: return "($A < 5)";
        case 5: return "(EXIST('V1'))";
        case 6: return "(" + gen_expr(rng_, 2, false) + ")";
        case 7: return "$V" + std::to_string(1 + rng_.below(4));
        case 8: return gen_item(rng_, true);
        default: return std::to_string(rng_.below(2));
        }
    }

    void block(std::vector<std::string>& out, int depth)
    {
        for (int i = 0, n = 1 + (int)rng_.below(4); i < n; ++i) statement(out, depth);
    }

    void statement(std::vector<std::string>& out, int depth)
    {
        const int kind = depth > 0 ? (int)rng_.below(10) : 0;
        switch (kind) {
        case 1: {
            out.push_back("IF " + condition() + " THEN");
            block(out, depth - 1);
            if (rng_.chance(400)) {
                out.push_back("ELSIF " + condition() + " THEN");
                block(out, depth - 1);
            }
            if (rng_.chance(500)) {
                out.push_back("ELSE");
                block(out, depth - 1);
            }
            out.push_back("ENDIF");
            break;
        }
        case 2: out.push_back("IF " + condition() + " " + plain()); break;
        case 3: {
            const std::string v = "V" + std::to_string(++vars_);
            const int from = (int)rng_.below(4) - 1, to = from + (int)rng_.below(4) - 1;
            std::string head = "FOR " + v + " = " + std::to_string(from) + " TO " + std::to_string(to);
            if (rng_.chance(300)) head += " STEP " + std::string(rng_.chance(500) ? "2" : "-1");
            out.push_back(head);
            block(out, depth - 1);
            out.push_back("ENDFOR");
            break;
        }
        case 4: {
            const std::string w = "W" + std::to_string(++vars_);
            out.push_back("SET " + w + " = 0");
            out.push_back("WHILE ($" + w + " < " + std::to_string(rng_.below(4)) + ")");
            out.push_back("SET " + w + " = ($" + w + " + 1)");
            block(out, depth - 1);
            out.push_back("ENDWHILE");
            break;
        }
        case 5: {
            const std::string label = "L" + std::to_string(++labels_);
            out.push_back("GOTO " + label);
            block(out, depth - 1);
            out.push_back("=" + label);
            break;
        }
        case 6: out.push_back(rng_.chance(800) ? "@ok.g " + gen_item(rng_, true) : "@m1"); break;
        case 7:
            if (rng_.chance(200)) {
                out.push_back(rng_.chance(500) ? "EXIT" : "ERROR oops");
                break;
            }
            [[fallthrough]];
        default: out.push_back(plain()); break;
        }
    }

    // Mostly lines that succeed, so that the structures around them run.
    std::string plain()
    {
        static const char* const good[] = {
            "PRINT ok", "SET A = 3", "SET B = ($A * 2)", "DIM 2", "ZERO", "ONE", "MULT 2", "ABS",
            "PRINT $A", "SET A = ($A + 1)", "DIM 1", "CHSIZE 16", "MESSAGE hi", "SET Z[$A] = 1",
        };
        if (rng_.chance(750)) return good[rng_.below(std::size(good))];
        return gen_line(rng_, true);
    }

    // One structure line dropped, or a closing one put where it does not
    // belong; never a WHILE's count or one cut off from its WHILE.
    void damage_structure(std::vector<std::string>& lines)
    {
        static const char* const words[] = {"IF", "ELSIF", "ELSE", "ENDIF", "FOR", "ENDFOR",
                                            "WHILE", "ENDWHILE", "GOTO", "="};
        std::vector<size_t> structural;
        for (size_t i = 0; i < lines.size(); ++i)
            for (const char* w : words)
                if (lines[i].rfind(w, 0) == 0) structural.push_back(i);
        if (!structural.empty() && rng_.chance(700)) {
            lines.erase(lines.begin() + (long)structural[rng_.below(structural.size())]);
        } else {
            // Not between a WHILE and its count: that loop would never end,
            // as the macro says.
            static const char* const strays[] = {"ENDIF", "ELSE", "ENDFOR", "ENDWHILE", "ELSIF 1 THEN"};
            size_t at = rng_.below(lines.size() + 1);
            if (at > 0 && lines[at - 1].rfind("WHILE", 0) == 0) return;
            lines.insert(lines.begin() + (long)at, strays[rng_.below(5)]);
        }
    }

    Rng& rng_;
    int vars_ = 0, labels_ = 0;
};

TEST(CommandFuzz, MacrosWithControlStructures)
{
    Sandbox sb;
    reset_program();
    Harness h;
    Rng rng(seeded(0x3AC0));
    furnish(sb, rng);
    for (int i = 0, n = scaled(600); i < n; ++i) {
        if (i % 100 == 99) {
            reset_program();
            write_macros(sb, rng);
        }
        MacroWriter writer(rng);
        std::string text;
        for (const std::string& l : writer.program()) text += l + "\n";
        sb.write("s.g", text);
        std::string line = "@s.g";
        for (int k = 0, m = (int)rng.below(3); k < m; ++k) line += " " + gen_item(rng, false);
        if (!harmless(line)) continue;
        h.run(line, line + " with s.g:\n" + text);
        keep_small();
        if (h.problems().size() >= 25) break;
    }
    reset_program();
}

TEST(CommandFuzz, RandomExpressions)
{
    Sandbox sb;
    reset_program();
    Harness h;
    Rng rng(seeded(0xE4E4));
    // Some variables for the expressions to find.
    h.run("SET A = 3");
    h.run("SET B = 'k'");
    h.run("SET A[1] = 5");
    h.run("SET A[k] = 'x y'");
    for (int i = 0, n = scaled(6000); i < n; ++i) {
        std::string e = gen_expr(rng, 1 + (int)rng.below(5), true);
        if (rng.chance(300)) e = damage(rng, e, true);
        std::string value = rng.chance(500) ? rng.pick(kNumbers) : garbage_line(rng, 20);
        h.note("expression " + e);
        int st = expr_evaluate(e, value);
        if (st != ST_OK && st != ST_ERROR) h.problem("status " + std::to_string(st) + " for " + printable(e));
        if (st == ST_OK && value.size() > 256)
            h.problem("a value of " + std::to_string(value.size()) + " characters from " + printable(e));
        if (g_input.level != LEVEL_TERMINAL) h.problem("input level moved by " + printable(e));
    }
}

// The guard itself: with the harness on, neither the shell, nor the plot
// spooler, nor a change of directory gets through.
TEST(CommandFuzz, GuardRefusesShellAndDirectoryChange)
{
    Sandbox sb;
    reset_program();
    std::string before = std::filesystem::current_path().string();
    int refused = Harness::refused_outside_calls();
    {
        Harness h;
        h.run("SH echo x > probe");
        h.run("CD ..");
        h.run("PAGE page.ps");
    }
    // PAGE tries PATH, then nothing more: the refusal is no missing file.
    EXPECT_EQ(Harness::refused_outside_calls(), refused + 3);
    EXPECT_FALSE(std::filesystem::exists(sb.file("probe")));
    EXPECT_EQ(std::filesystem::current_path().string(), before);
}

} // namespace
