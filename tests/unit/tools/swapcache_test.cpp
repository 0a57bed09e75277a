#include "tools/swapcache.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

class SwapcacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/orvu-swapcache-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override
    {
        std::string cmd = "rm -rf '" + dir_ + "'";
        (void)std::system(cmd.c_str());
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    std::string dir_;
};

void write_bytes(const std::string& p, const Bytes& b)
{
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

Bytes read_bytes(const std::string& p)
{
    std::ifstream f(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool exists(const std::string& p)
{
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

// A header of `size` bytes: the text lines, then "0" up to the size.
Bytes make_header(const std::string& text, size_t size)
{
    Bytes h(text.begin(), text.end());
    h.resize(size, '0');
    return h;
}

// Header plus `length` data bytes with a pattern that differs in every
// byte of a word, so any misplaced byte shows.
Bytes make_file(const std::string& text, size_t header, size_t length)
{
    Bytes b = make_header(text, header);
    for (size_t i = 0; i < length; ++i) b.push_back(static_cast<unsigned char>(i * 7 + 3 + i / 251));
    return b;
}

// What the converted file must hold: the header as it is, then each chunk
// with its whole words reversed from the chunk's start and its 1-3 last
// bytes as they are.
Bytes expected_swap(const Bytes& in, size_t header, size_t chunk)
{
    Bytes out(in.begin(), in.begin() + static_cast<long>(header));
    for (size_t start = header; start < in.size(); start += chunk) {
        size_t n = std::min(chunk, in.size() - start);
        for (size_t j = 0; j < n; ++j) {
            size_t words = n / 4 * 4;
            size_t src = j < words ? j / 4 * 4 + 3 - j % 4 : j;
            out.push_back(in[start + src]);
        }
    }
    return out;
}

struct ConvertCase {
    const char* text;       // header lines
    size_t header;          // header size the text stands for
    size_t chunk;           // chunk the data is converted in
    size_t length;          // data bytes
};

const ConvertCase kConvertCases[] = {
    {"HeaderSize   = 4096\nCacheversion = 2\n", 4096, 4096, 4096 * 2 + 3},
    {"HeaderSize   = 4096\n", 4096, 4096, 4096},        // ends on a chunk boundary
    {"HeaderSize   = 4096\n", 4096, 4096, 0},
    {"Dim          = 1\nHeaderSize   = 1\n", 16384, 16384, 1000 + 1},
    {"HeaderSize   = 2\n", 32768, 32768, 40000 + 2},
    {"HeaderSize   = 64\n", 64, 4096, 4096 * 2 + 5},     // small header: 4096 chunks
    {"HeaderSize   = 4098\n", 4098, 4098, 4098 + 6},    // words counted per chunk
};

TEST_F(SwapcacheTest, TwoNamesConvertAndKeepInput)
{
    for (const auto& c : kConvertCases) {
        SCOPED_TRACE(std::string(c.text) + " length " + std::to_string(c.length));
        Bytes in = make_file(c.text, c.header, c.length);
        write_bytes(path("in"), in);
        std::ostringstream msg;
        EXPECT_TRUE(swapcache_convert(path("in").c_str(), path("out").c_str(), msg));
        EXPECT_EQ(msg.str(), "");
        EXPECT_EQ(read_bytes(path("in")), in);
        Bytes out = read_bytes(path("out"));
        EXPECT_EQ(out, expected_swap(in, c.header, c.chunk));

        // Back again: the same bytes as at first.
        EXPECT_TRUE(swapcache_convert(path("out").c_str(), path("back").c_str(), msg));
        EXPECT_EQ(read_bytes(path("back")), in);
        EXPECT_FALSE(exists(path("in~")));
    }
}

TEST_F(SwapcacheTest, OneNameReplacesInput)
{
    const ConvertCase& c = kConvertCases[0];
    Bytes in = make_file(c.text, c.header, c.length);
    write_bytes(path("data"), in);
    write_bytes(path("data~"), Bytes{1, 2, 3});    // a stale one is overwritten
    std::ostringstream msg;
    EXPECT_TRUE(swapcache_convert(path("data").c_str(), nullptr, msg));
    EXPECT_EQ(msg.str(), "");
    EXPECT_EQ(read_bytes(path("data")), expected_swap(in, c.header, c.chunk));
    EXPECT_FALSE(exists(path("data~")));

    EXPECT_TRUE(swapcache_convert(path("data").c_str(), nullptr, msg));
    EXPECT_EQ(read_bytes(path("data")), in);
    EXPECT_FALSE(exists(path("data~")));
}

TEST_F(SwapcacheTest, OutputPermissions)
{
    write_bytes(path("in"), make_file("HeaderSize   = 4096\n", 4096, 8));
    std::ostringstream msg;
    ASSERT_TRUE(swapcache_convert(path("in").c_str(), path("out").c_str(), msg));
    mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st;
    ASSERT_EQ(::stat(path("out").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0664u & ~mask);
}

struct FailCase {
    Bytes content;          // the input file; empty vector with `missing`
    bool missing;
    const char* message;    // with "@" standing for the input's path
};

std::vector<FailCase> fail_cases()
{
    return {
        {make_header("Dim          = 1\n", 4096), false, "Cannot find HeaderSize\n"},
        // A HeaderSize after the padding does not count.
        {make_header("Dim          = 1\n0000\nHeaderSize   = 4096\n", 4096), false, "Cannot find HeaderSize\n"},
        {make_header("HeaderSize   = 0\n", 4096), false, "Cannot find HeaderSize\n"},
        {make_header("HeaderSize   = -4096\n", 4096), false, "Cannot find HeaderSize\n"},
        {make_header("HeaderSize   = \nDim          = 1\n", 4096), false, "Cannot find HeaderSize\n"},
        {Bytes{}, false, "Cannot find HeaderSize\n"},
        {make_header("HeaderSize   = 4096\n", 100), false, "Cannot read header\n"},
        {make_header("HeaderSize   = 2\n", 32767), false, "Cannot read header\n"},
        {Bytes{}, true, "Cannot open file: @\n"},
    };
}

std::string with_name(const char* message, const std::string& name)
{
    std::string m = message;
    size_t at = m.find('@');
    if (at != std::string::npos) m.replace(at, 1, name);
    return m;
}

TEST_F(SwapcacheTest, RefusedInputWritesNothing)
{
    int i = 0;
    for (const auto& c : fail_cases()) {
        SCOPED_TRACE(i++);
        std::remove(path("in").c_str());
        if (!c.missing) write_bytes(path("in"), c.content);
        for (bool two : {true, false}) {
            std::ostringstream msg;
            EXPECT_FALSE(swapcache_convert(path("in").c_str(), two ? path("out").c_str() : nullptr, msg));
            EXPECT_EQ(msg.str(), with_name(c.message, path("in")));
            EXPECT_FALSE(exists(path("out")));
            EXPECT_FALSE(exists(path("in~")));
            if (!c.missing) {
                EXPECT_EQ(read_bytes(path("in")), c.content);
            }
        }
    }
}

TEST_F(SwapcacheTest, OutputThatCannotBeMade)
{
    Bytes in = make_file("HeaderSize   = 4096\n", 4096, 16);
    write_bytes(path("in"), in);
    struct Case {
        std::string to;
        std::string message;
    };
    std::vector<Case> cases = {
        {path("no/such/dir"), "Cannot create file: " + path("no/such/dir") + "\n"},
        // Converting a file onto itself would truncate the data it reads.
        {path("in"), "Cannot create file: " + path("in") + "\n"},
    };
    if (exists("/dev/full")) cases.push_back({"/dev/full", "Cannot write header\n"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        std::ostringstream msg;
        EXPECT_FALSE(swapcache_convert(path("in").c_str(), c.to.c_str(), msg));
        EXPECT_EQ(msg.str(), c.message);
        EXPECT_EQ(read_bytes(path("in")), in);
    }

    // One name whose "~" file is another name of the input itself.
    ASSERT_EQ(::link(path("in").c_str(), path("in~").c_str()), 0);
    std::ostringstream msg;
    EXPECT_FALSE(swapcache_convert(path("in").c_str(), nullptr, msg));
    EXPECT_EQ(msg.str(), "Cannot create file: " + path("in~") + "\n");
    EXPECT_EQ(read_bytes(path("in")), in);
}

// With one name the converted file keeps the input's permissions, and the
// "~" file is made new: a symbolic link standing under that name is
// dropped, never written through.
TEST_F(SwapcacheTest, OneNameKeepsPermissionsAndMakesItsOwnCopy)
{
    Bytes in = make_file("HeaderSize   = 4096\n", 4096, 16);
    for (mode_t mode : {0600, 0640, 0755}) {
        write_bytes(path("p"), in);
        ASSERT_EQ(::chmod(path("p").c_str(), mode), 0);
        std::ostringstream msg;
        ASSERT_TRUE(swapcache_convert(path("p").c_str(), nullptr, msg)) << msg.str();
        struct stat st;
        ASSERT_EQ(::stat(path("p").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, mode);
    }

    write_bytes(path("in"), in);
    const Bytes victim = {'k', 'e', 'e', 'p'};
    write_bytes(path("victim"), victim);
    ASSERT_EQ(::chmod(path("victim").c_str(), 0666), 0);
    ASSERT_EQ(::symlink(path("victim").c_str(), path("in~").c_str()), 0);
    std::ostringstream msg;
    EXPECT_TRUE(swapcache_convert(path("in").c_str(), nullptr, msg)) << msg.str();
    EXPECT_EQ(read_bytes(path("victim")), victim);
    EXPECT_EQ(read_bytes(path("in")), expected_swap(in, 4096, 4096));
    EXPECT_FALSE(exists(path("in~")));
}

TEST(SwapcacheUsage, NamesTheProgram)
{
    std::ostringstream msg;
    swapcache_usage("bin/swapcache", msg);
    EXPECT_EQ(msg.str(), "Usage: bin/swapcache <from> [<to>]\n");
}

}  // namespace

namespace {

// Input that has no HeaderSize within the largest header there can be is
// refused after reading that much: a device without line ends, a file
// whose key comes too late.
TEST_F(SwapcacheTest, HeaderSearchIsBounded)
{
    std::vector<std::pair<std::string, std::string>> inputs;
    std::string late(2 * 16384 + 10, 'x');
    late += "\nHeaderSize   = 4096\n";
    write_bytes(path("late"), Bytes(late.begin(), late.end()));
    inputs.push_back({path("late"), path("late~")});
    std::string no_ends(40000, 'y');
    write_bytes(path("noend"), Bytes(no_ends.begin(), no_ends.end()));
    inputs.push_back({path("noend"), path("noend~")});
    if (exists("/dev/zero")) inputs.push_back({"/dev/zero", ""});
    for (const auto& [in, tilde] : inputs) {
        SCOPED_TRACE(in);
        std::ostringstream msg;
        EXPECT_FALSE(swapcache_convert(in.c_str(), path("out").c_str(), msg));
        EXPECT_EQ(msg.str(), "Cannot find HeaderSize\n");
        EXPECT_FALSE(exists(path("out")));
        if (!tilde.empty()) {
            std::ostringstream one;
            EXPECT_FALSE(swapcache_convert(in.c_str(), nullptr, one));
            EXPECT_FALSE(exists(tilde));
        }
    }
}

// With one name a failed conversion leaves the input whole and removes
// its partial "~" copy, whatever step failed. A small tmpfs (mounted when
// running as root) makes the disk full part way.
TEST_F(SwapcacheTest, OneNameFailureRemovesThePartialCopy)
{
    if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    const std::string mnt = path("full");
    ASSERT_EQ(::mkdir(mnt.c_str(), 0700), 0);
    if (std::system(("mount -t tmpfs -o size=48k tmpfs '" + mnt + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    struct Unmount {
        std::string at;
        ~Unmount() { (void)std::system(("umount '" + at + "'").c_str()); }
    } unmount{mnt};
    struct Case {
        const char* what;
        Bytes file;
        const char* message;
    };
    const Case cases[] = {
        {"the header does not fit", make_file("HeaderSize   = 2\n", 32768, 8), "Cannot write header\n"},
        {"the data do not fit", make_file("HeaderSize   = 4096\n", 4096, 26000), "Cannot write\n"},
    };
    const std::string in = mnt + "/in";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_bytes(in, c.file);
        ASSERT_EQ(read_bytes(in), c.file);
        std::ostringstream msg;
        EXPECT_FALSE(swapcache_convert(in.c_str(), nullptr, msg));
        EXPECT_EQ(msg.str(), c.message);
        EXPECT_EQ(read_bytes(in), c.file);
        EXPECT_FALSE(exists(in + "~"));
    }
}

} // namespace
