// The L, V and M formats on real files: headers built byte by byte, the
// sizes the readers take from them, and above all that no count in a file
// makes a reader store past the room it was given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "files/format_l.hpp"
#include "files/format_m.hpp"
#include "files/format_v.hpp"
#include "ordinary_user.hpp"

namespace {

using Bytes = std::vector<unsigned char>;

// Appends the bytes of v as they lie in memory, so the test files have the byte order of the
// machine. The size comes from T, which is why the V headers name the type in each call.
template <typename T>
void put(Bytes& b, T v)
{
    unsigned char c[sizeof v];
    std::memcpy(c, &v, sizeof v);
    b.insert(b.end(), c, c + sizeof v);
}

// What a shell command prints.
std::string read_text_cmd(const std::string& cmd)
{
    // Only standard output is collected, and a command that cannot be started gives an empty
    // string. The tests use it for ls, which prints sorted names one to a line into a pipe, so a
    // directory can be compared with one string.
    std::string out;
    if (std::FILE* p = popen(cmd.c_str(), "r")) {
        char buf[256];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// Gives each test a new directory of its own and removes it with its contents afterwards. Tests
// can thus list the directory to find temporary files that a writer left behind.
class FormatFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/orvu-fmt-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
    std::string path(const char* name) const { return dir_ + "/" + name; }
    void write(const std::string& p, const Bytes& b) const
    {
        std::ofstream f(p, std::ios::binary);
        f.write((const char*)b.data(), (std::streamsize)b.size());
    }
    void write_text(const std::string& p, const std::string& s) const
    {
        std::ofstream f(p, std::ios::binary);
        f << s;
    }
    Bytes read(const std::string& p) const
    {
        // A file that cannot be opened reads as empty here, so tests that must tell a missing file
        // from an empty one open the stream themselves.
        std::ifstream f(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(f), {});
    }
    std::string read_text(const std::string& p) const
    {
        Bytes b = read(p);
        return std::string(b.begin(), b.end());
    }
    std::string dir_;
};

// ---- L --------------------------------------------------------------------

std::vector<float> l_header(float half_row, float rows, float sw2, float sw1)
{
    std::vector<float> h(L_HEADER_WORDS);
    // Word i holds 1000 + i, a different number in each place, so a word that was overwritten or
    // shifted can be told from one that was kept.
    for (int i = 0; i < L_HEADER_WORDS; ++i) h[i] = 1000.0f + (float)i;   // template words to keep
    h[L_WORD_HALF_ROW] = half_row;
    h[L_WORD_ROWS] = rows;
    h[L_WORD_SPECW2] = sw2;
    h[L_WORD_SPECW1] = sw1;
    return h;
}

// The rows follow the header directly, one after another with no padding. With empty data the
// result is the header alone, which is also what a parameter file holds.
Bytes l_file(const std::vector<float>& header, const std::vector<float>& data)
{
    Bytes b;
    for (float w : header) put(b, w);
    for (float w : data) put(b, w);
    return b;
}

// The header stores sizes as floats, and half the row length instead of the length: 256 means rows
// of 512 values. The conversion drops the fraction before doubling, so 2.9 gives 2 and a length of
// 4. Range checks must come before the conversion to an integer, as converting NaN, infinity or
// 3e9 to int32 is undefined in C++. 1.5e9 itself fits, but its double does not.
TEST(LFormat, ShapeFromHeader)
{
    struct Case {
        const char* name;
        float half, rows;
        bool ok;
        int64_t want_rows, want_len;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"256 x 64", 256.0f, 64.0f, true, 64, 512},
        {"truncated toward zero", 2.9f, 3.7f, true, 3, 4},
        {"small negative truncates to a row length of zero: refused", -0.5f, 1.0f, false, 0, 0},
        {"zero rows", 4.0f, 0.0f, false, 0, 0},
        {"zero rows of no values (a huge row count does not help)", 0.0f, 2147483520.0f, false, 0, 0},
        {"one row of two values is the smallest", 1.0f, 1.0f, true, 1, 2},
        {"negative rows", 4.0f, -2.0f, false, 0, 0},
        {"NaN", nan, 1.0f, false, 0, 0},
        {"infinite rows", 4.0f, inf, false, 0, 0},
        {"beyond int32", 4.0f, 3e9f, false, 0, 0},
        {"row length beyond int32", 1.5e9f, 1.0f, false, 0, 0},
    };
    for (const auto& c : cases) {
        std::vector<float> h = l_header(c.half, c.rows, 100.0f, 50.0f);
        LShape s;
        EXPECT_EQ(file_l_shape(h.data(), s), c.ok) << c.name;
        // The shape is looked at only when the header was accepted.
        if (!c.ok) continue;
        EXPECT_EQ(s.rows, c.want_rows) << c.name;
        EXPECT_EQ(s.len, c.want_len) << c.name;
        EXPECT_EQ(s.specw1, 50.0f);
        EXPECT_EQ(s.specw2, 100.0f);
    }
}

// A spectral width that is not finite would be stored as the data's width.
TEST(LFormat, WidthsThatAreNotFiniteAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float specw2, specw1;
    } cases[] = {{inf, 50.0f}, {-inf, 50.0f}, {nan, 50.0f}, {100.0f, inf}, {100.0f, nan}};
    for (const auto& c : cases) {
        // The sizes are valid, two rows of eight values, so the width is the one possible reason
        // for the refusal.
        std::vector<float> h = l_header(4.0f, 2.0f, c.specw2, c.specw1);
        LShape s;
        EXPECT_FALSE(file_l_shape(h.data(), s)) << c.specw2 << " " << c.specw1;
    }
}

// The word numbers are written out instead of using the L_WORD names, so a changed constant is
// noticed. An odd row length is halved downward: 513 gives 256. The words not listed must keep
// their template value.
TEST(LFormat, StampKeepsTheRest)
{
    std::vector<float> h = l_header(0, 0, 0, 0);
    file_l_stamp(h.data(), 64, 513, 1234.5f, 987.25f);
    for (int i = 0; i < L_HEADER_WORDS; ++i) {
        switch (i) {
        case 99: EXPECT_EQ(h[i], 256.0f); break;   // 513 div 2
        case 100: EXPECT_EQ(h[i], 987.25f); break;
        case 219: EXPECT_EQ(h[i], 64.0f); break;
        case 220: case 222: EXPECT_EQ(h[i], 1.0f); break;
        case 229: EXPECT_EQ(h[i], 1234.5f); break;
        default: EXPECT_EQ(h[i], 1000.0f + (float)i) << i;
        }
    }
}

TEST_F(FormatFiles, LReadGivesDataAndParameterFile)
{
    std::vector<float> data = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<float> h = l_header(2.0f, 2.0f, 700.0f, 350.0f);
    write(path("a.l"), l_file(h, data));
    // Two words more than the file holds, and all of them are offered as room. The count must come
    // from the header, 2 x 4 = 8, so out[8] stays at -1.
    std::vector<float> out(10, -1.0f);
    // itype starts at 9 because a successful read must set it to 0 itself.
    int32_t rows = 0, len = 0, itype = 9;
    float sw1 = 0, sw2 = 0;
    int64_t written = 0;
    ASSERT_EQ(file_read_l(path("a.l"), path("a.par"), out.data(), 10, rows, len, itype, sw1, sw2, written),
              L_OK);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(len, 4);
    EXPECT_EQ(itype, 0);
    EXPECT_EQ(sw1, 350.0f);
    EXPECT_EQ(sw2, 700.0f);
    EXPECT_EQ(written, 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], data[i]);
    EXPECT_EQ(out[8], -1.0f);
    EXPECT_EQ(read(path("a.par")), l_file(h, {}));   // the 2048 header bytes, nothing else
}

// The size is checked against the room before the data are read. Half a row of 2 and 3 rows make
// 12 values, one too many for 11. The product of 2e9 and 1e9 has to be formed in 64 bits, because
// a wrapped 32-bit result might seem to fit.
TEST_F(FormatFiles, LReadRefusesWhatDoesNotFit)
{
    struct Case {
        const char* name;
        float half, rows;
        int64_t room;
        int status;
    };
    const Case cases[] = {
        {"one word too many", 2.0f, 3.0f, 11, L_TOO_BIG},
        {"product beyond 32 bits", 1e9f, 1e9f, 16, L_TOO_BIG},
        {"negative size", 2.0f, -3.0f, 16, L_BAD_SIZE},
        {"exact fit but file too short", 2.0f, 3.0f, 12, L_SHORT},
    };
    for (const auto& c : cases) {
        write(path("b.l"), l_file(l_header(c.half, c.rows, 1, 1), {1, 2, 3, 4}));
        // The buffer has 16 words although less room is announced in two of the cases, so the
        // words behind the room are there to show an overrun without the test itself leaving its
        // memory.
        std::vector<float> out(16, -1.0f);
        // 77 is a mark: the caller's sizes must still be what they were after a failed read.
        int32_t rows = 77, len = 77, itype = 0;
        float sw1 = 0, sw2 = 0;
        int64_t written = 0;
        EXPECT_EQ(file_read_l(path("b.l"), path("b.par"), out.data(), c.room, rows, len, itype, sw1, sw2,
                              written),
                  c.status)
            << c.name;
        EXPECT_LE(written, c.room) << c.name;
        for (int64_t i = c.room; i < 16; ++i) EXPECT_EQ(out[i], -1.0f) << c.name;
        EXPECT_EQ(rows, 77) << c.name;   // nothing reported on failure
    }
}

TEST_F(FormatFiles, LMissingOrShortFiles)
{
    std::vector<float> out(4);
    int32_t r, l, it;
    float a, b;
    int64_t w;
    EXPECT_EQ(file_read_l(path("none.l"), path("p"), out.data(), 4, r, l, it, a, b, w), L_NO_FILE);
    EXPECT_FALSE(std::ifstream(path("p")).good());   // not created for a missing data file
    // 100 bytes do not even make up the header, so no size can be taken from them.
    write(path("short.l"), Bytes(100, 0));
    EXPECT_EQ(file_read_l(path("short.l"), path("p"), out.data(), 4, r, l, it, a, b, w), L_SHORT);
    // The template is needed before anything can be written. When it is missing, the output file
    // must not come into being, not even empty.
    EXPECT_EQ(file_write_l(path("o.l"), path("none.par"), out.data(), 1, 4, 1, 1), L_NO_FILE);
    EXPECT_FALSE(std::ifstream(path("o.l")).good());
}

TEST_F(FormatFiles, LWriteStampsTemplate)
{
    std::vector<float> tpl = l_header(0, 0, 0, 0);
    write(path("t.par"), l_file(tpl, {}));
    std::vector<float> data(2 * 6);
    for (int i = 0; i < 12; ++i) data[i] = 0.5f * (float)i;
    ASSERT_EQ(file_write_l(path("w.l"), path("t.par"), data.data(), 2, 6, 11.0f, 22.0f), L_OK);
    // The expected file is the template with six words changed: 3 is half the row length of 6, 2
    // the number of rows, 11 and 22 the two widths as passed, and words 220 and 222 become 1. The
    // data follow unchanged.
    std::vector<float> want = tpl;
    want[99] = 3.0f;
    want[219] = 2.0f;
    want[100] = 22.0f;
    want[229] = 11.0f;
    want[220] = want[222] = 1.0f;
    EXPECT_EQ(read(path("w.l")), l_file(want, data));
}

// A failed READL must not have replaced the parameter file: the old one
// stays as it was, whatever the reason the data were refused.
TEST_F(FormatFiles, LReadFailureKeepsTheOldParameterFile)
{
    const Bytes old_par = {'o', 'l', 'd'};
    struct Case {
        const char* name;
        Bytes file;
        int status;
    };
    // The cases fail at different stages: in the header, in the sizes taken from it, against the
    // room of 64 words, and in the data. The parameter file may therefore be replaced only once
    // the data have been read in full.
    const Case cases[] = {
        {"data part cut short", l_file(l_header(2.0f, 3.0f, 1, 1), {1, 2, 3, 4}), L_SHORT},
        {"zero rows", l_file(l_header(2.0f, 0.0f, 1, 1), {1, 2, 3, 4}), L_BAD_SIZE},
        {"rows of no values", l_file(l_header(0.0f, 2147483520.0f, 1, 1), {}), L_BAD_SIZE},
        {"too big", l_file(l_header(2.0f, 300.0f, 1, 1), {}), L_TOO_BIG},
        {"header cut short", Bytes(100, 0), L_SHORT},
    };
    for (const auto& c : cases) {
        write(path("c.l"), c.file);
        write(path("c.par"), old_par);
        std::vector<float> out(64, -1.0f);
        int32_t rows = 0, len = 0, itype = 0;
        float sw1 = 0, sw2 = 0;
        int64_t written = 0;
        EXPECT_EQ(file_read_l(path("c.l"), path("c.par"), out.data(), 64, rows, len, itype, sw1, sw2,
                              written),
                  c.status)
            << c.name;
        EXPECT_EQ(read(path("c.par")), old_par) << c.name;
    }
    // A device is no L file, and no parameter file is made for it.
    std::vector<float> out(4);
    int32_t r, l, it;
    float a, b;
    int64_t w;
    // The device delivers as many zero bytes as are asked for, so a short read cannot be what
    // stops it. The status L_NO_FILE, and not L_BAD_SIZE for a header of zeros, shows that the
    // kind of file is checked before its contents.
    EXPECT_EQ(file_read_l("/dev/zero", path("z.par"), out.data(), 4, r, l, it, a, b, w), L_NO_FILE);
    EXPECT_FALSE(std::ifstream(path("z.par")).good());
}

// WRITEL replaces an existing L file only with a complete new one: on a
// full file system (a small tmpfs, mounted when running as root) the old
// file is left whole and no temporary file stays behind.
TEST_F(FormatFiles, LWriteOnAFullDiskKeepsTheOldFile)
{
    if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    std::string mnt = path("full");
    ASSERT_EQ(mkdir(mnt.c_str(), 0700), 0);
    if (std::system(("mount -t tmpfs -o size=64k tmpfs '" + mnt + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    // The destructor unmounts on each way out of the test, including an assertion that returns
    // early. It runs before TearDown, which could not remove a directory that is still a mount
    // point.
    struct Unmount {
        std::string at;
        ~Unmount() { std::system(("umount '" + at + "'").c_str()); }
    } unmount{mnt};
    const std::string tpl = mnt + "/t.par", lfile = mnt + "/x.l";
    write(tpl, l_file(l_header(0, 0, 0, 0), {}));
    std::vector<float> small = {1, 2, 3, 4};
    // This file takes 2048 + 16 bytes and fits on the 64 KB disk beside the template. It is the
    // old file that the failed write below must leave alone.
    ASSERT_EQ(file_write_l(lfile, tpl, small.data(), 1, 4, 1, 1), L_OK);
    const Bytes before = read(lfile);
    std::vector<float> big(64 * 512, 0.25f);   // 128 KB: more than the disk holds
    EXPECT_EQ(file_write_l(lfile, tpl, big.data(), 64, 512, 1, 1), L_WRITE_ERROR);
    EXPECT_EQ(read(lfile), before);
    std::string left = read_text_cmd("ls '" + mnt + "'");
    // Just the template and the L file may be left. A part of the new file under another name
    // would appear here, and would also keep the disk full.
    EXPECT_EQ(left, "t.par\nx.l\n");
}

// WRITEL onto a pipe writes into it: the node is still a pipe afterwards
// (a file renamed over it would have destroyed it), the reader gets what
// a plain file would hold, and nothing is left beside it.
TEST_F(FormatFiles, LWriteIntoAPipeKeepsThePipe)
{
    const std::string tpl = path("t.par"), pipe = path("pipe.l");
    write(tpl, l_file(l_header(0, 0, 0, 0), {}));
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // The reading end is opened first because an open for writing waits until a reader exists.
    // O_NONBLOCK lets this open return at once although there is no writer yet.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const std::vector<float> data = {1, 2, 3, 4};
    // The 2064 bytes written fit in the buffer of the pipe, so the call returns without anyone
    // reading at the same time. A much larger file would block this single thread for good.
    EXPECT_EQ(file_write_l(pipe, tpl, data.data(), 1, 4, 5, 6), L_OK);
    struct stat sb {};
    ASSERT_EQ(::lstat(pipe.c_str(), &sb), 0);
    EXPECT_TRUE(S_ISFIFO(sb.st_mode));
    Bytes got(3 * 4096);
    const ssize_t n = ::read(reader, got.data(), got.size());
    ::close(reader);
    // A failed or empty read leaves got empty, and the comparison with the plain file then fails,
    // instead of a negative count being turned into a huge size.
    got.resize(n > 0 ? (size_t)n : 0);
    ASSERT_EQ(file_write_l(path("plain.l"), tpl, data.data(), 1, 4, 5, 6), L_OK);
    EXPECT_EQ(got, read(path("plain.l")));
    EXPECT_EQ(read_text_cmd("ls '" + dir_ + "'"), "pipe.l\nplain.l\nt.par\n");
}

// WRITEL through a symbolic link replaces the file the link names, as
// WRITEC does: the link stays a link, and no temporary is left anywhere.
TEST_F(FormatFiles, LWriteThroughALinkReplacesTheFileItNames)
{
    const std::string tpl = path("t.par"), real = path("real.l"), link = path("link.l");
    write(tpl, l_file(l_header(0, 0, 0, 0), {}));
    write(real, Bytes{'o', 'l', 'd'});
    // The target is a relative name, which counts from the directory of the link and not from the
    // one the test runs in. A writer that resolves the link itself has to allow for that.
    ASSERT_EQ(::symlink("real.l", link.c_str()), 0);
    const std::vector<float> data = {1, 2, 3, 4};
    ASSERT_EQ(file_write_l(link, tpl, data.data(), 1, 4, 5, 6), L_OK);
    struct stat sb {};
    // lstat describes the link itself. With stat the test would see the file behind it and could
    // not tell whether the link had been replaced.
    ASSERT_EQ(::lstat(link.c_str(), &sb), 0);
    EXPECT_TRUE(S_ISLNK(sb.st_mode));
    ASSERT_EQ(file_write_l(path("plain.l"), tpl, data.data(), 1, 4, 5, 6), L_OK);
    EXPECT_EQ(read(real), read(path("plain.l")));
    EXPECT_EQ(read_text_cmd("ls '" + dir_ + "'"), "link.l\nplain.l\nreal.l\nt.par\n");
}

// WRITEL refuses an L file its user may not write, as an open for writing
// would, and leaves it as it was. Root may write anything, so when the
// test runs as root the writer runs in a child that is an ordinary user
// (nobody) in a directory that user may write: a rename there would
// replace the protected file.
TEST_F(FormatFiles, LWriteRefusesAWriteProtectedFile)
{
    const std::string tpl = path("t.par"), lfile = path("ro.l");
    write(tpl, l_file(l_header(0, 0, 0, 0), {}));
    const Bytes old = {'o', 'l', 'd'};
    write(lfile, old);
    ASSERT_EQ(::chmod(lfile.c_str(), 0444), 0);
    // The child may now create and rename files in the directory, so the mode 0444 of the file is
    // the sole obstacle left. Without this step the write could fail for the wrong reason.
    ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
    // The status of the writer comes back as the result of the call. One special value says that
    // no ordinary user could be had, and it is tested first so that it is not taken for a status
    // of the writer.
    const int status = run_as_ordinary_user([&] {
        const std::vector<float> data = {1, 2, 3, 4};
        return file_write_l(lfile, tpl, data.data(), 1, 4, 1, 1);
    });
    if (status == kNoOrdinaryUser) GTEST_SKIP() << "cannot become an ordinary user here";
    EXPECT_EQ(status, L_NO_FILE);
    EXPECT_EQ(read(lfile), old);
    struct stat sb {};
    ASSERT_EQ(::stat(lfile.c_str(), &sb), 0);
    EXPECT_EQ(sb.st_mode & 0777, 0444u);
    EXPECT_EQ(read_text_cmd("ls '" + dir_ + "'"), "ro.l\nt.par\n");
}

// ---- V --------------------------------------------------------------------

Bytes v_header(int32_t nblocks, int32_t np, int32_t ebytes, int16_t status, int32_t nbheaders)
{
    // The order and widths give the 32 bytes of the file header: six 32-bit numbers, two 16-bit
    // ones and one more 32-bit number. The second of the short ones is the status.
    Bytes b;
    put<int32_t>(b, nblocks);
    put<int32_t>(b, 1);
    put<int32_t>(b, np);
    put<int32_t>(b, ebytes);
    // The product is formed in 64 bits because a test passes two thousand million points of 4
    // bytes, which would overflow int32. The narrowed result is then meaningless, which suits a
    // header that must be refused.
    put<int32_t>(b, (int32_t)((int64_t)np * ebytes));
    // One block header of 28 bytes is counted here even when nbheaders is 2, so this field does
    // not give the true distance between blocks in such a file.
    put<int32_t>(b, (int32_t)((int64_t)np * ebytes + 28));
    put<int16_t>(b, 0);
    put<int16_t>(b, status);
    put<int32_t>(b, nbheaders);
    return b;
}

// Blocks of np points; point i of block b is b*100 + i (as int32 or float).
Bytes v_file(int32_t nblocks, int32_t np, int16_t status, int32_t nbheaders)
{
    Bytes b = v_header(nblocks, np, 4, status, nbheaders);
    for (int32_t k = 1; k <= nblocks; ++k) {
        // The block headers are filled with 0xEE and not with zeros, so a reader that skips too
        // few bytes stores values that cannot be mistaken for points.
        b.insert(b.end(), (size_t)(nbheaders == 2 ? 56 : 28), 0xEE);
        for (int32_t i = 0; i < np; ++i) {
            // The two kinds differ in sign and fraction: point 3 of block 2 is 203.5 as a float
            // and -203 as an integer. Points read as the wrong kind, or left unconverted, cannot
            // match.
            if (status & V_STATUS_FLOAT) put<float>(b, (float)(k * 100 + i) + 0.5f);
            else put<int32_t>(b, -(k * 100 + i));
        }
    }
    return b;
}

TEST(VFormat, HeaderFields)
{
    Bytes b = v_header(3, 1024, 4, 0x19, 2);
    VFileHeader h = file_v_header(b.data());
    EXPECT_EQ(h.nblocks, 3);
    EXPECT_EQ(h.ntraces, 1);
    EXPECT_EQ(h.np, 1024);
    EXPECT_EQ(h.ebytes, 4);
    EXPECT_EQ(h.tbytes, 4096);
    EXPECT_EQ(h.bbytes, 4124);
    EXPECT_EQ(h.status, 0x19);
    EXPECT_EQ(h.nbheaders, 2);
    // A count of 2 doubles the 28 bytes, and 1 and 0 both give one block header.
    EXPECT_EQ(file_v_block_header_bytes(h), 56);
    h.nbheaders = 1;
    EXPECT_EQ(file_v_block_header_bytes(h), 28);
    h.nbheaders = 0;
    EXPECT_EQ(file_v_block_header_bytes(h), 28);
}

// The type is the two status bits 0x10 and 0x20 taken as a number from 0 to 3, and the other bits
// must not matter. 0xC9 has neither of the two and gives 0, while 0x7F has both and gives 3.
TEST(VFormat, ItypeFromStatus)
{
    const int cases[][2] = {{0x00, 0}, {0x08, 0}, {0x10, 1}, {0x11, 1}, {0x19, 1},
                            {0x20, 2}, {0x30, 3}, {0xC9, 0}, {0x7F, 3}};
    for (const auto& c : cases) EXPECT_EQ(file_v_itype(c[0]), c[1]) << c[0];
}

TEST(VFormat, IntegersBecomeFloats)
{
    const int32_t ints[] = {0, 1, -1, 123456, -2147483647 - 1, 16777217};
    float words[6];
    // The integers are copied in as raw bits because the conversion works in place on the float
    // buffer. The lowest int32 has to be written as a difference, since its digits alone do not
    // fit the type. 16777217 is 2^24 + 1, which a float cannot hold, so it checks that the result
    // is rounded as a cast would do it.
    std::memcpy(words, ints, sizeof ints);
    file_v_int_to_float(words, 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(words[i], (float)ints[i]) << i;
}

TEST_F(FormatFiles, VReadsBlocksAsRows)
{
    struct Case {
        const char* name;
        int16_t status;
        int32_t nbheaders;
        int first_only;
        int32_t blocks;
        int32_t want_blocks;
        int32_t want_itype;
    };
    const Case cases[] = {
        {"integers, complex", 0x11, 1, 0, 3, 3, 1},
        {"floats, complex", 0x19, 1, 0, 3, 3, 1},
        {"two block headers, hypercomplex", 0x38, 2, 0, 3, 3, 3},
        {"first block only", 0x11, 1, 1, 3, 1, 1},
        // more blocks than are read at one go, the last group a part one
        {"integers, seventy blocks", 0x11, 1, 0, 70, 70, 1},
        {"floats, two headers, seventy blocks", 0x38, 2, 0, 70, 70, 3},
    };
    for (const auto& c : cases) {
        write(path("f.fid"), v_file(c.blocks, 6, c.status, c.nbheaders));
        // The largest case stores 70 x 6 = 420 words, so at least 20 words remain behind the data
        // in each case to show an overrun.
        std::vector<float> out(440, -1.0f);
        int32_t nb = 0, np = 0, itype = -1;
        int64_t written = -1;
        ASSERT_EQ(file_read_v(out.data(), 440, nb, np, path("f.fid"), c.first_only, itype, written), 0)
            << c.name;
        // The counter starts at -1 and must end as the number of stored words. With first_only set
        // that is 6, although the file holds three blocks.
        EXPECT_EQ(written, (int64_t)nb * 6) << c.name;
        EXPECT_EQ(nb, c.want_blocks) << c.name;
        EXPECT_EQ(np, 6) << c.name;
        EXPECT_EQ(itype, c.want_itype) << c.name;
        for (int k = 1; k <= nb; ++k)
            for (int i = 0; i < 6; ++i) {
                // Rows lie end to end, so point i of block k is word (k - 1) * 6 + i. A slip
                // between two groups of blocks would show up as values of the wrong hundred.
                float want = (c.status & V_STATUS_FLOAT) ? (float)(k * 100 + i) + 0.5f : -(float)(k * 100 + i);
                EXPECT_EQ(out[(k - 1) * 6 + i], want) << c.name << " block " << k << " point " << i;
            }
        for (int i = nb * 6; i < 440; ++i) EXPECT_EQ(out[i], -1.0f) << c.name;
    }
}

// More blocks than fit are no error. Just the whole blocks that fit are read, and the count handed
// back says so: with room for 11 words and blocks of 4, two blocks or 8 words are stored and the
// last 3 words of the room stay untouched.
TEST_F(FormatFiles, VTruncatesToRoom)
{
    write(path("f.fid"), v_file(5, 4, 0x19, 1));
    std::vector<float> out(16, -1.0f);
    int32_t nb = 0, np = 0, itype = 0;
    int64_t written = -1;
    ASSERT_EQ(file_read_v(out.data(), 11, nb, np, path("f.fid"), 0, itype, written), 0);
    EXPECT_EQ(written, 8);
    EXPECT_EQ(nb, 2);   // 11 div 4
    for (int i = 8; i < 16; ++i) EXPECT_EQ(out[i], -1.0f);
}

// The written count is an upper limit on what was touched, not the number of good points. Once the
// points of a block have been started, the whole block counts. A caller needs this to know which
// memory may have been overwritten even though the read failed.
TEST_F(FormatFiles, VRefusesWhatItCannotStore)
{
    struct Case {
        const char* name;
        Bytes file;
        int64_t room;
        int64_t written;   // words the failed read may have touched
        int32_t whole;     // blocks stored in full before the failure
        int32_t np;        // of those blocks
        bool ints;         // integer points, else float
    };
    Bytes two_byte = v_header(1, 4, 2, 0x11, 1);
    // The block is complete, 28 bytes of header and four points of 2 bytes, so the refusal can
    // only come from the point size.
    two_byte.insert(two_byte.end(), 28 + 8, 0);
    Bytes huge_np = v_header(1, 2000000000, 4, 0x19, 1);
    huge_np.insert(huge_np.end(), 28 + 64, 0);
    Bytes truncated = v_file(2, 4, 0x19, 1);
    // Three bytes are missing from the last point of the second block. The count is still 8,
    // because that block had been started.
    truncated.resize(truncated.size() - 3);
    // Blocks of 2 integer points take 28 + 8 bytes after the 32 of the file.
    auto cut_at = [](Bytes file, size_t bytes) {
        file.resize(bytes);
        return file;
    };
    Bytes forty = v_file(40, 2, 0x11, 1);
    // Offset at which block 35 begins: 32 bytes of file header and 34 blocks of 36 bytes make
    // 1256. Cutting at +27 leaves its header one byte short and the count at 34 x 2 = 68. At +32
    // one of its two points is there and the count is 70.
    const size_t block35 = 32 + 34 * 36;
    const Case cases[] = {
        {"two-byte points", two_byte, 16, 0, 0, 0, false},
        {"block larger than the room", v_file(1, 8, 0x19, 1), 7, 0, 0, 0, false},
        {"np of two thousand million", huge_np, 16, 0, 0, 0, false},
        {"negative np", v_header(1, -4, 4, 0x19, 1), 16, 0, 0, 0, false},
        {"no blocks", v_header(0, 4, 4, 0x19, 1), 16, 0, 0, 0, false},
        {"negative block count", v_header(-3, 4, 4, 0x19, 1), 16, 0, 0, 0, false},
        {"short file header", Bytes(20, 0), 16, 0, 0, 0, false},
        // the first block is stored, the second one in part
        {"file ends inside a block", truncated, 16, 8, 1, 4, false},
        {"file ends inside the second block header", cut_at(v_file(2, 4, 0x19, 1), 32 + 28 + 16 + 10), 16, 4,
         1, 4, false},
        // past the first blocks read at one go; the integers before the
        // failure are converted
        {"file ends inside block 35's header", cut_at(forty, block35 + 27), 96, 68, 34, 2, true},
        {"file ends inside block 35's points", cut_at(forty, block35 + 28 + 4), 96, 70, 34, 2, true},
        {"file ends before block 35", cut_at(forty, block35), 96, 68, 34, 2, true},
    };
    for (const auto& c : cases) {
        write(path("bad.fid"), c.file);
        std::vector<float> out(96, -1.0f);
        int32_t nb = 0, np = 0, itype = 0;
        int64_t written = -1;
        EXPECT_EQ(file_read_v(out.data(), c.room, nb, np, path("bad.fid"), 0, itype, written), 1)
            << c.name;
        EXPECT_EQ(written, c.written) << c.name;
        for (int32_t k = 1; k <= c.whole; ++k)
            for (int32_t i = 0; i < c.np; ++i)
                EXPECT_EQ(out[(k - 1) * c.np + i], c.ints ? -(float)(k * 100 + i) : (float)(k * 100 + i) + 0.5f)
                    << c.name << " block " << k << " point " << i;
        // The words beyond the room must be intact. Words inside it that belong to a block cut
        // short are not checked here, as their content is not promised.
        for (int64_t i = std::max(c.room, c.written); i < 96; ++i) EXPECT_EQ(out[i], -1.0f) << c.name;
    }
    int32_t nb = 0, np = 0, itype = 0;
    float w[4];
    int64_t written = -1;
    EXPECT_EQ(file_read_v(w, 4, nb, np, path("missing.fid"), 0, itype, written), 1);
    // The count is reset even when no file could be opened, so a caller never acts on an old
    // value.
    EXPECT_EQ(written, 0);
}

// ---- M --------------------------------------------------------------------

TEST(MFormat, FieldAndWords)
{
    // A field is 16 characters wide with eight digits after "0.", so the first digit is never zero
    // except for the value 0: 1.5 is written as 0.15 times ten. The two leading places leave at
    // least one blank before a minus sign, which keeps neighbouring fields apart.
    EXPECT_EQ(file_m_field(1.5f), "  0.15000000E+01");
    EXPECT_EQ(file_m_field(-0.001f), " -0.10000000E-02");
    EXPECT_EQ(file_m_field(0.0f), "  0.00000000E+00");
    EXPECT_EQ(file_m_field(3e38f), "  0.30000000E+39");
    EXPECT_EQ(file_m_field(1.5f).size(), 16u);
    EXPECT_EQ(file_m_count_words(""), 0);
    EXPECT_EQ(file_m_count_words("   "), 0);
    EXPECT_EQ(file_m_count_words(" 1 2\t3  "), 3);
    // Words are told apart by white space alone. Two numbers that touch count as one, which is why
    // the fixed width above matters.
    EXPECT_EQ(file_m_count_words("1.0E+00-2.0"), 1);
}

TEST_F(FormatFiles, MWriteLayout)
{
    const float d[] = {1, -2, 0.5f, 4, 5, 6};
    ASSERT_EQ(file_write_m(path("a.m"), d, 2, 3), 0);
    EXPECT_EQ(read_text(path("a.m")),
              "  0.10000000E+01 -0.20000000E+01  0.50000000E+00\n"
              "  0.40000000E+01  0.50000000E+01  0.60000000E+01\n");
    // an existing file is refused and kept
    EXPECT_EQ(file_write_m(path("a.m"), d, 1, 1), 1);
    // Two lines of 3 x 16 characters and a newline make 98 bytes. Had the refused call written its
    // single value, the file would be 17 bytes long.
    EXPECT_EQ(read_text(path("a.m")).size(), 98u);
}

// Lines of the file: the count of values on each (0 for an empty line).
std::vector<int64_t> line_counts(const std::string& text)
{
    std::vector<int64_t> counts;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) counts.push_back(file_m_count_words(line));
    return counts;
}

// The writer breaks a row after 1000 values. A reader must then tell where a long row ends: a line
// of fewer values ends it, and after a full last line an empty line does. A row of exactly 1000 is
// the exception, as it takes one line and needs no empty line after it.
TEST_F(FormatFiles, MRoundTripForAnyRowLength)
{
    struct Case {
        int64_t rows, cols;
        std::vector<int64_t> lines;   // values per line the writer makes
    };
    const Case cases[] = {
        {3, 5, {5, 5, 5}},
        {1, 999, {999}},
        {3, 1000, {1000, 1000, 1000}},
        {3, 1001, {1000, 1, 1000, 1, 1000, 1}},
        {3, 1200, {1000, 200, 1000, 200, 1000, 200}},
        {2, 2000, {1000, 1000, 0, 1000, 1000, 0}},   // a full last line: an empty line ends the row
        {1, 2048, {1000, 1000, 48}},
        {1, 3000, {1000, 1000, 1000, 0}},
    };
    for (const auto& c : cases) {
        const int64_t n = c.rows * c.cols;
        std::vector<float> data(n);
        // The values are multiples of 0.25 between -100 and 144, which eight digits hold exactly,
        // so equality can be asked for. The period of 977 does not divide the line length, so a
        // lost or doubled line would shift the values visibly.
        for (int64_t i = 0; i < n; ++i) data[i] = (float)(i % 977) * 0.25f - 100.0f;
        std::string p = path("r.m");
        // The writer refuses an existing file, and the cases share one name.
        std::remove(p.c_str());
        ASSERT_EQ(file_write_m(p, data.data(), c.rows, c.cols), 0);
        EXPECT_EQ(line_counts(read_text(p)), c.lines) << c.rows << "x" << c.cols;
        // Five spare words are offered as room, so the shape must come from the line structure of
        // the file and not from the space available.
        std::vector<float> back(n + 5, 7.0f);
        int64_t rows = 0, cols = 0, written = 0;
        ASSERT_EQ(file_read_m(p, n + 5, back.data(), rows, cols, written), 0) << c.rows << "x" << c.cols;
        EXPECT_EQ(rows, c.rows) << c.cols;
        EXPECT_EQ(cols, c.cols) << c.cols;
        EXPECT_EQ(written, n);
        for (int64_t i = 0; i < n; ++i) ASSERT_EQ(back[i], data[i]) << c.cols << " at " << i;
    }
}

// The first line that is not blank sets the row length, and a later line may hold several rows:
// after a line of five, two lines of ten give 1 + 2 + 2 = 5 rows. When a read fails, rows still
// tells how many complete rows came before the bad place, but nothing has been stored. 1E39 is
// well formed and yet beyond the range of a float, so it counts as not finite.
TEST_F(FormatFiles, MReadShapes)
{
    struct Case {
        const char* name;
        std::string text;
        int status;
        int64_t rows, cols;
        std::vector<float> first;
    };
    const Case cases[] = {
        {"five then tens: rows of five", "1 2 3 4 5\n6 7 8 9 10 11 12 13 14 15\n16 17 18 19 20 21 22 23 24 25\n",
         0, 5, 5, {1, 2, 3, 4, 5, 6, 7}},
        {"leading blank lines, commas", "\n   \n1 2\n3,4\n", 0, 2, 2, {1, 2, 3, 4}},
        {"a last row cut short fails, nothing stored", "1 2 3\n4 5 6\n7\n", 1, 2, 3, {-1, -1, -1, -1, -1, -1}},
        {"a row cut short inside the file fails", "1 2 3\n4 5\n", 1, 1, 3, {-1, -1, -1, -1}},
        {"a value that is not finite fails, nothing stored", "1 2\n3 4\n5 1E39\n", 1, 2, 2, {-1, -1, -1, -1}},
        {"empty file", "", 1, 0, 0, {}},
        {"only blank lines", "\n  \n", 1, 0, 0, {}},
        {"not a number fails, nothing stored", "1 2\n3 x\n", 1, 1, 2, {-1, -1, -1}},
    };
    for (const auto& c : cases) {
        write_text(path("s.m"), c.text);
        std::vector<float> out(40, -1.0f);
        int64_t rows = -1, cols = -1, written = 0;
        EXPECT_EQ(file_read_m(path("s.m"), 40, out.data(), rows, cols, written), c.status) << c.name;
        EXPECT_EQ(rows, c.rows) << c.name;
        // The column count is compared only after success.
        if (c.status == 0) {
            EXPECT_EQ(cols, c.cols) << c.name;
        }
        for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(out[i], c.first[i]) << c.name << " " << i;
    }
}

TEST_F(FormatFiles, MReadStopsAtCapacity)
{
    // 4 rows of 3: capacity 10 holds 3 rows; the fourth is refused before
    // any of its values is stored.
    write_text(path("c.m"), "1 2 3\n4 5 6\n7 8 9\n10 11 12\n");
    std::vector<float> out(16, -1.0f);
    int64_t rows = 0, cols = 0, written = 0;
    EXPECT_EQ(file_read_m(path("c.m"), 10, out.data(), rows, cols, written), 1);
    EXPECT_EQ(rows, 3);
    EXPECT_LE(written, 10);
    // Word 9 lies inside the capacity of 10 but belongs to the fourth row, so it must be untouched
    // as well. A row is stored whole or not at all.
    for (int i = 9; i < 16; ++i) EXPECT_EQ(out[i], -1.0f) << i;
    // exactly full is fine
    EXPECT_EQ(file_read_m(path("c.m"), 12, out.data(), rows, cols, written), 0);
    EXPECT_EQ(rows, 4);
    // a single row longer than the capacity
    write_text(path("d.m"), "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20\n");
    // The buffer holds the complete row of 20 although just 10 words are announced, so a reader
    // that ignored the capacity would change words here and be caught.
    std::vector<float> small(24, -1.0f);
    EXPECT_EQ(file_read_m(path("d.m"), 10, small.data(), rows, cols, written), 1);
    EXPECT_EQ(rows, 0);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(small[i], -1.0f) << i;
}

TEST_F(FormatFiles, MMissingFile)
{
    float out[4];
    // The sizes start at 5, so the 0 expected below has to be set by the failed call.
    int64_t rows = 5, cols = 5, written = 5;
    EXPECT_EQ(file_read_m(path("nothing.m"), 4, out, rows, cols, written), 1);
    EXPECT_EQ(rows, 0);
}

} // namespace
