// The blocked file's header text and geometry: the line layout, edits that
// must never damage other keys, the sizes a header may claim, and the block
// shapes chosen for new files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "files/cache_format.hpp"

namespace {

// A header of size bytes holding the given lines, "0"-filled.
std::string make_header(const std::string& lines, size_t size = 4096)
{
    // The lines are cut off or "0"-filled to exactly size bytes. The fill supplies the "0000"
    // right after the last newline that marks the end of the text, so lines must end with a
    // newline and leave at least four bytes free for a normal header.
    std::string h = lines;
    h.resize(size, '0');
    return h;
}

// Folds the status and the value into one string, so a single comparison checks both. A found key
// gives its value, and a failed lookup gives the status in angle brackets, such as "<21>" for a
// key that is not there.
std::string value_of(const std::string& h, const std::string& key)
{
    std::string v;
    int st = header_find_value(h, v, key);
    return st == CS_OK ? v : "<" + std::to_string(st) + ">";
}

// Each row gives the data sizes, the block shape wanted and the number of blocks along each
// dimension. The counts round up, so a part block at the edge counts as a whole one: 1025 points
// in blocks of 1024 need 2, and 5000 need 5. Dimensions that are not used have size 1, block size
// 1 and one block.
TEST(CacheShape, NewFiles)
{
    struct Case {
        int dim;
        int32_t d1, d2, d3;
        int32_t s1, s2, s3;
        int32_t n1, n2, n3;
    };
    const Case cases[] = {
        {1, 1000, 1, 1, 1024, 1, 1, 1, 1, 1},
        {1, 1025, 1, 1, 1024, 1, 1, 2, 1, 1},
        {2, 512, 512, 1, 32, 32, 1, 16, 16, 1},
        {2, 64, 4096, 1, 4, 256, 1, 16, 16, 1},
        {2, 4096, 64, 1, 256, 4, 1, 16, 16, 1},
        // r = 2^-10 exactly is not above the threshold: whole columns.
        {2, 1024, 1, 1, 1024, 1, 1, 1, 1, 1},
        {2, 1, 5000, 1, 1, 1024, 1, 1, 5, 1},
        {3, 64, 64, 64, 8, 8, 16, 8, 8, 4},
        {3, 128, 256, 512, 4, 8, 32, 32, 32, 16},
        {3, 3, 5, 7, 4, 8, 32, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dim << "D " << c.d1 << "x" << c.d2 << "x" << c.d3);
        BlockShape s = cache_new_shape(c.dim, c.d1, c.d2, c.d3);
        EXPECT_EQ(s.szblk[0], c.s1);
        EXPECT_EQ(s.szblk[1], c.s2);
        EXPECT_EQ(s.szblk[2], c.s3);
        // A new block holds 1024 values whatever the dimension, for example 4 x 256 in 2D or 8 x 8
        // x 16 in 3D. Unused dimensions must therefore be 1 and not 0, or the product would
        // vanish.
        EXPECT_EQ(s.szblk[0] * s.szblk[1] * s.szblk[2], 1024);
        EXPECT_EQ(s.nbblock[0], c.n1);
        EXPECT_EQ(s.nbblock[1], c.n2);
        EXPECT_EQ(s.nbblock[2], c.n3);
    }
}

// The key is padded with blanks to 13 characters, then come "= ", the value and a newline. A key
// of 12 characters gets one blank from the padding. From 13 on the padding gives none, so one
// blank is put in anyway and the "=" moves right.
TEST(CacheHeader, LineLayout)
{
    std::string h = header_empty(4096);
    ASSERT_EQ(header_edit(h, "HeaderSize", "4096"), CS_OK);
    ASSERT_EQ(header_edit(h, "Cacheversion", "2"), CS_OK);     // 12 characters
    ASSERT_EQ(header_edit(h, "ThirteenChars", "a"), CS_OK);    // 13
    ASSERT_EQ(header_edit(h, "FifteenCharKeys", "b c"), CS_OK); // 15
    const std::string text =
        "HeaderSize   = 4096\n"
        "Cacheversion = 2\n"
        "ThirteenChars = a\n"
        "FifteenCharKeys = b c\n";
    // Edits move text inside the header but never change its length, since the blocks of data
    // follow at a fixed offset.
    EXPECT_EQ(h.size(), 4096u);
    EXPECT_EQ(h.substr(0, text.size()), text);
    // Behind the last line there must be nothing but "0" down to the last byte. A leftover of an
    // earlier edit would show up here.
    EXPECT_EQ(h.find_first_not_of('0', text.size()), std::string::npos);
    EXPECT_EQ(value_of(h, "FifteenCharKeys"), "b c");
    EXPECT_EQ(value_of(h, "ThirteenChars"), "a");
}

// A key matches only as a whole and at the start of a line. Dim1 stands before Dim on purpose, so
// a search that stops at the first common prefix would return 512 instead of 2. Blanks in a value
// are kept at both ends, and a line with nothing after "=" gives an empty value with status CS_OK.
TEST(CacheHeader, FindValue)
{
    const std::string h = make_header(
        "Dim1         = 512\n"
        "Dim          = 2\n"
        "XDim         = 7\n"
        "Empty        =\n"
        "Tight=  x \n"
        "HeaderSize   = 4096\n");
    struct Case {
        const char* key;
        const char* value;
    } cases[] = {
        {"Dim", "2"},              // not the Dim1 line before it
        {"Dim1", "512"},
        {"Empty", ""},
        {"Tight", " x "},          // the value starts 2 characters after "="
        {"Size", "<21>"},          // never a part of HeaderSize
        {"im", "<21>"},
        {"Dim2", "<21>"},
        {"", "<21>"},
    };
    for (const Case& c : cases) EXPECT_EQ(value_of(h, c.key), c.value) << c.key;

    // Keys behind the end of the text do not count.
    std::string past = make_header("A            = 1\n") ;
    // The A line fills offsets 0 to 16, so the end mark begins at 17 and the B line at 30 lies
    // behind it. Replacing 17 characters by 17 keeps the header at 4096 bytes.
    past.replace(30, 17, "B            = 2\n");
    EXPECT_EQ(value_of(past, "B"), "<21>");
}

// A float is written with six decimals, so 6283.1855f, whose stored value is 6283.185546875,
// appears as 6283.185547 and still reads back as the same float. The double 0.1 keeps its short
// form and also comes back exactly. The variables start at 0, so a getter that returned CS_OK
// without storing would be noticed.
TEST(CacheHeader, TypedValues)
{
    std::string h = header_empty(4096);
    ASSERT_EQ(header_edit(h, "F", header_format_float(6283.1855f)), CS_OK);
    ASSERT_EQ(header_edit(h, "D", header_format_double(0.1)), CS_OK);
    ASSERT_EQ(header_edit(h, "I", header_format_int(-12)), CS_OK);
    EXPECT_EQ(value_of(h, "F"), "6283.185547");
    EXPECT_EQ(value_of(h, "D"), "0.1");
    EXPECT_EQ(value_of(h, "I"), "-12");
    float f = 0;
    double d = 0;
    int32_t i = 0;
    EXPECT_EQ(header_get_float(h, f, "F"), CS_OK);
    EXPECT_EQ(f, 6283.1855f);
    EXPECT_EQ(header_get_double(h, d, "D"), CS_OK);
    EXPECT_EQ(d, 0.1);
    EXPECT_EQ(header_get_int(h, i, "I"), CS_OK);
    EXPECT_EQ(i, -12);
    // The type code picks how the text is read, and the result is handed back as a double: code 1
    // turns "-12" into -12.0. Code 4 is refused although the key exists, while a missing key gives
    // its own status.
    EXPECT_EQ(header_get_typed(h, d, "I", 1), CS_OK);
    EXPECT_EQ(d, -12.0);
    EXPECT_EQ(header_get_typed(h, d, "I", 4), CS_BAD_VALUE);
    EXPECT_EQ(header_get_typed(h, d, "Nope", 1), CS_NO_KEY);
}

TEST(CacheHeader, ReplacedKeyMovesToTheEnd)
{
    std::string h = header_empty(4096);
    // Only the first entry names std::pair; the element type is deduced from it and the other
    // braces convert to it. The order puts Dim before Dim1 and Dim2, and Absmax between them, so
    // removing a line has neighbours on both sides to damage.
    for (auto [k, v] : {std::pair{"HeaderSize", "4096"}, {"Dim", "2"}, {"Dim1", "8"}, {"Absmax", "1"}, {"Dim2", "4"}})
        ASSERT_EQ(header_edit(h, k, v), CS_OK);
    // An edit takes the old line out, closes the gap and appends the new line. After this step
    // Absmax follows Dim2, and the next edit puts Dim behind Absmax.
    ASSERT_EQ(header_edit(h, "Absmax", "2.5"), CS_OK);
    // Rewriting Dim must leave Dim1 and Dim2 alone, and Size must not cut
    // the HeaderSize line.
    ASSERT_EQ(header_edit(h, "Dim", "3"), CS_OK);
    ASSERT_EQ(header_edit(h, "Size", "9"), CS_OK);
    const std::string text =
        "HeaderSize   = 4096\n"
        "Dim1         = 8\n"
        "Dim2         = 4\n"
        "Absmax       = 2.5\n"
        "Dim          = 3\n"
        "Size         = 9\n";
    // The four characters past the text are compared too, so the end mark must follow the last
    // line directly, with no remains of the lines that moved.
    EXPECT_EQ(h.substr(0, text.size() + 4), text + "0000");
    EXPECT_EQ(h.size(), 4096u);
    EXPECT_EQ(value_of(h, "Dim"), "3");
    EXPECT_EQ(value_of(h, "Dim1"), "8");
    EXPECT_EQ(value_of(h, "HeaderSize"), "4096");
}

TEST(CacheHeader, Refusals)
{
    std::string h = make_header("Key          = old\n");
    // One header goes through the whole series of refusals on it and is compared with this copy at
    // the end, so a refusal that changed a single byte would fail the test.
    const std::string before = h;
    EXPECT_EQ(header_edit(h, "", "v"), CS_BAD_VALUE);
    EXPECT_EQ(header_edit(h, "Key", ""), CS_BAD_VALUE);
    EXPECT_EQ(header_edit(h, "Key", "a\nb"), CS_BAD_VALUE);
    EXPECT_EQ(header_edit(h, "K\ney", "v"), CS_BAD_VALUE);
    // A line starting "0000" would read as the end of the text.
    EXPECT_EQ(header_edit(h, "0000", "v"), CS_BAD_VALUE);
    EXPECT_EQ(header_edit(h, "00001x", "v"), CS_BAD_VALUE);
    // In an empty header the text has length zero and the end mark is at offset 0, so a line for
    // the key "0000" would be swallowed by the mark it follows. The refusal must hold here as well
    // as behind other lines.
    std::string empty = header_empty(64);
    EXPECT_EQ(header_edit(empty, "0000", "v"), CS_BAD_VALUE);
    EXPECT_EQ(empty, header_empty(64));
    // No room for the new value: the old line stays.
    EXPECT_EQ(header_edit(h, "Key", std::string(4096, 'x')), CS_HEADER_FULL);
    EXPECT_EQ(h, before);

    // A text with no "0000" after its last newline has no end.
    std::string open_end(4096, 'x');
    // The last newline is at offset 10 and only "x" follows, so there is no place to append a
    // line. The edit has to report this instead of writing at a guessed position.
    open_end[10] = '\n';
    EXPECT_EQ(header_edit(open_end, "K", "v"), CS_NO_END);
}

TEST(CacheHeader, FullHeader)
{
    // Text up to offset 4080: a line with its four "0" needs 20 bytes.
    std::string lines;
    while (lines.size() < 4080 - 20) lines += "Pad          = 12345\n";
    // The loop stops at 194 lines of 21 bytes, which is 4074. Five "y" and a newline bring the
    // text to 4080 exactly, leaving 16 bytes, while the line for K and v alone takes 17.
    lines += std::string(4080 - lines.size() - 1, 'y') + "\n";
    ASSERT_EQ(lines.size(), 4080u);
    std::string h = make_header(lines);
    EXPECT_EQ(header_edit(h, "K", "v"), CS_HEADER_FULL);

    // The largest line that fits: P + max(K, 12) + V + 7 < H.
    std::string g = make_header(std::string(4000 - 1, 'y') + "\n");
    // The value has 76 characters: 4000 + 12 + 76 + 7 = 4095, just below 4096. The line takes 13 +
    // 2 + 76 + 1 = 92 bytes and ends at offset 4092, so the last four bytes of the header are the
    // end mark checked below.
    EXPECT_EQ(header_edit(g, "K", std::string(4096 - 4000 - 12 - 7 - 1, 'v')), CS_OK);
    std::string g2 = make_header(std::string(4000 - 1, 'y') + "\n");
    // One character more gives 4096, which is no longer below the header size. The new line would
    // leave only three bytes for the end mark.
    EXPECT_EQ(header_edit(g2, "K", std::string(4096 - 4000 - 12 - 7, 'v')), CS_HEADER_FULL);
    EXPECT_EQ(g.substr(4092), "0000");
}

// Every key is either refused with the header untouched, or stored so that
// it reads back exactly and every other line stays as it was.
TEST(CacheHeader, KeysThatCannotBeStored)
{
    const std::string lines =
        "HeaderSize   = 4096\n"
        "Dim          = 1\n"
        "Dim1         = 6\n"
        "Sample       = lyso\n";
    const std::string base = make_header(lines);
    // The key is a std::string and not a C string, so that the case with a zero byte inside keeps
    // its four characters instead of ending at "K".
    const struct Case {
        std::string key;
        bool stored;
    } cases[] = {
        {"Dim1=x", false},   // read as a line of Dim1
        {"Sample=x", false}, // read as a line of Sample
        {"Sample=", false},
        {"=", false},
        {"a b", false},
        {" Sample", false},
        {"Sample ", false},
        {"", false},
        {"0000", false},
        {"0000Sample", false},
        {"K\tey", false},
        {"K\ney", false},
        {"K\rey", false},
        {std::string("K\0ey", 4), false},
        {"K\x7f", false},
        {"\x1b[1m", false},
        {std::string(kMaxHeaderKey + 1, 'k'), false},
        {std::string(4096, 'k'), false},
        {std::string(kMaxHeaderKey, 'k'), true},
        {"S", true},
        {"Samplex", true},
        {"Dim", true},
        {"x0000", true},
        {"000", true},
        {"pH_7.2/D2O", true},
        {"Temp\xc3\xa9rature", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key [" << c.key << "] of " << c.key.size());
        // The predicate and header_edit must agree, since a caller may ask the first to learn what
        // the second will do. The value "v w" is valid, so a refusal below can only come from the
        // key.
        EXPECT_EQ(header_key_storable(c.key), c.stored);
        std::string h = base;
        int st = header_edit(h, c.key, "v w");
        if (!c.stored) {
            EXPECT_EQ(st, CS_BAD_VALUE);
            EXPECT_EQ(h, base);
            continue;
        }
        ASSERT_EQ(st, CS_OK);
        EXPECT_EQ(value_of(h, c.key), "v w");
        for (auto [k, v] : {std::pair{"HeaderSize", "4096"}, {"Dim", "1"}, {"Dim1", "6"}, {"Sample", "lyso"}}) {
            // Dim is itself one of the stored keys, and there its value is meant to change from 1
            // to "v w". For the other keys the four lines must all read as before.
            if (c.key == k) continue;
            EXPECT_EQ(value_of(h, k), v) << k;
        }
        // Only the key's own line moved: every other line is still there.
        std::string rest = h.substr(0, h.find("\n0000") + 1);
        // Rebuilds the line the edit should have appended. Dim gets ten blanks up to column 13,
        // and a key of 13 or more characters gets a single one.
        std::string own = c.key + std::string(c.key.size() < 13 ? 13 - c.key.size() : 1, ' ') + "= v w\n";
        ASSERT_EQ(rest.substr(rest.size() - own.size()), own);
        rest.erase(rest.size() - own.size());
        std::string others;
        // Collects the lines that should survive, in their old order. The blank added to the key
        // in the comparison keeps Dim from dropping the Dim1 line, so a key that was not there
        // before drops nothing and the whole old text is expected.
        for (size_t p = 0; p < lines.size();) {
            size_t nl = lines.find('\n', p);
            std::string line = lines.substr(p, nl - p + 1);
            if (line.compare(0, c.key.size() + 1, c.key + " ") != 0) others += line;
            p = nl + 1;
        }
        EXPECT_EQ(rest, others);
    }
}

// A file written before such keys were refused may hold their lines: they
// are no line of the shorter key, and editing that key leaves them alone.
TEST(CacheHeader, LinesOfRefusedKeysInOlderFiles)
{
    const std::string lines =
        "HeaderSize   = 4096\n"
        "Dim          = 1\n"
        "Dim1=x       = 99\n"
        "Dim1         = 6\n"
        "Sample=x     = lyso\n";
    std::string h = make_header(lines);
    // The Dim1=x line stands before the Dim1 line, so a lookup that took it for Dim1 would not
    // return 6.
    EXPECT_EQ(value_of(h, "Dim1"), "6");
    EXPECT_EQ(value_of(h, "Sample"), "<21>");
    // No Sample line exists yet, so this edit only appends. The Dim1 edit after it removes the
    // true Dim1 line and must step over Dim1=x, which stays in its place.
    ASSERT_EQ(header_edit(h, "Sample", "9"), CS_OK);
    ASSERT_EQ(header_edit(h, "Dim1", "7"), CS_OK);
    const std::string text =
        "HeaderSize   = 4096\n"
        "Dim          = 1\n"
        "Dim1=x       = 99\n"
        "Sample=x     = lyso\n"
        "Sample       = 9\n"
        "Dim1         = 7\n";
    EXPECT_EQ(h.substr(0, text.size() + 4), text + "0000");
    EXPECT_EQ(value_of(h, "Dim1"), "7");
    EXPECT_EQ(value_of(h, "Sample"), "9");
}

// Holds one open temporary file for the tests that read a header through a descriptor. The file is
// closed and removed after each test, also when an assertion ended it early.
class CacheHeaderFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/orvu-chead-XXXXXX";
        fd_ = mkstemp(tmpl);
        ASSERT_GE(fd_, 0);
        // Copied only now because mkstemp writes the final name into the template.
        path_ = tmpl;
    }
    void TearDown() override
    {
        ::close(fd_);
        ::unlink(path_.c_str());
    }
    void write_file(const std::string& bytes)
    {
        // Emptying the file first makes its length exactly that of the new bytes. Otherwise a
        // short case would inherit the tail of a longer one before it, and the file sizes in the
        // table would mean nothing.
        ASSERT_EQ(ftruncate(fd_, 0), 0);
        ASSERT_EQ(pwrite(fd_, bytes.data(), bytes.size(), 0), (ssize_t)bytes.size());
    }
    int fd_ = -1;
    std::string path_;
};

// HeaderSize is normally a number of bytes, but 1 and 2 count units of 16384 bytes, so 2 needs
// 32768 bytes and a file one byte shorter is refused. A size below zero or beyond the end of the
// file is refused as well, before it can be used as the length of a read. A size smaller than the
// file, such as 64, is fine.
TEST_F(CacheHeaderFile, HeaderSizes)
{
    struct Case {
        std::string lines;
        size_t file_size;
        int status;
        int32_t size;
    } cases[] = {
        {"HeaderSize   = 4096\n", 4096, CS_OK, 4096},
        {"HeaderSize   = 1\n", 16384, CS_OK, 16384},
        {"HeaderSize   = 2\n", 32768, CS_OK, 32768},
        {"HeaderSize   = 2\n", 32767, CS_BAD_HEADER, 0},
        {"HeaderSize   = 20\n", 4096, CS_BAD_HEADER, 0},
        {"HeaderSize   = -5\n", 4096, CS_BAD_HEADER, 0},
        {"HeaderSize   = 2000000000\n", 4096, CS_BAD_HEADER, 0},
        {"HeaderSize   = 8192\n", 5000, CS_BAD_HEADER, 0},
        {"HeaderSize   = 64\n", 4096, CS_OK, 64},
        {"Dim          = 1\n", 4096, CS_NO_HEADERSIZE, 0},
        {"HeaderSize   = 4096\n", 4095, CS_BAD_HEADER, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines + std::to_string(c.file_size));
        write_file(make_header(c.lines, c.file_size));
        std::string h;
        int32_t size = 0;
        EXPECT_EQ(header_read_from_file(fd_, h, size), c.status);
        // The size and the text are compared only after success; the table's 0 for a refused
        // header is just a filler.
        if (c.status == CS_OK) {
            EXPECT_EQ(size, c.size);
            EXPECT_EQ(h.size(), (size_t)c.size);
        }
    }
}

// The check needs only the header text, so no file is opened. The blocks must cover the data: 2000
// points do not fit in one block of 1024 but do in two. The large cases guard the products: 65536
// x 65536 is 2^32 values in a block, and 2000 x 2000 x 2000 is 8000 million blocks, both beyond 32
// bits.
TEST(CacheHeaderCheck, Geometry)
{
    const std::string v2 = "HeaderSize   = 4096\nCacheversion = 2\nCacherelease = 0\n";
    struct Case {
        std::string lines;
        int status;
    } cases[] = {
        {v2 + "Dim1         = 10\nNbblock1     = 1\nSzblk1       = 1024\n", CS_NO_DIM},
        {v2 + "Dim          = 4\n", CS_BAD_GEOMETRY},
        {v2 + "Dim          = 0\n", CS_BAD_GEOMETRY},
        {"Cacheversion = 2\nCacherelease = 1\nDim          = 1\n", CS_TOO_NEW},
        {"Cacheversion = 3\nDim          = 1\n", CS_TOO_NEW},
        {v2 + "Dim          = 2\nDim1         = 4\nNbblock1     = 1\nNbblock2     = 1\n", CS_NO_SIZE},
        {v2 + "Dim          = 2\nDim1         = 4\nDim2         = 4\nNbblock1     = 1\n", CS_NO_BLOCKING},
        {v2 + "Dim          = 1\nDim1         = 4\nNbblock1     = 1\n", CS_NO_BLOCKING},
        {v2 + "Dim          = 1\nDim1         = 4\nNbblock1     = 1\nSzblk1       = 0\n", CS_BAD_GEOMETRY},
        {v2 + "Dim          = 1\nDim1         = -4\nNbblock1     = 1\nSzblk1       = 1024\n", CS_BAD_GEOMETRY},
        {v2 + "Dim          = 1\nDim1         = 2000\nNbblock1     = 1\nSzblk1       = 1024\n", CS_BAD_GEOMETRY},
        {v2 + "Dim          = 2\nDim1         = 4\nDim2         = 4\nNbblock1     = 1\nNbblock2     = 1\n"
              "Szblk1       = 65536\nSzblk2       = 65536\n",
         CS_BAD_GEOMETRY},
        {v2 + "Dim          = 3\nDim1         = 1\nDim2         = 1\nDim3         = 1\nNbblock1     = 2000\n"
              "Nbblock2     = 2000\nNbblock3     = 2000\nSzblk1       = 1\nSzblk2       = 1\nSzblk3       = 1\n",
         CS_BAD_GEOMETRY},
        {v2 + "Dim          = 1\nDim1         = 2000\nNbblock1     = 2\nSzblk1       = 1024\n", CS_OK},
        // Version 1: no Szblk keys, the fixed shapes.
        {"Dim          = 3\nDim1         = 20\nDim2         = 16\nDim3         = 40\nNbblock1     = 2\n"
         "Nbblock2     = 1\nNbblock3     = 3\n",
         CS_OK},
        {"Cacheversion = 1\nDim          = 2\nDim1         = 65\nDim2         = 64\nNbblock1     = 1\n"
         "Nbblock2     = 1\n",
         CS_BAD_GEOMETRY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        CacheFile f;
        f.header = make_header(c.lines);
        EXPECT_EQ(cache_check_header(f), c.status);
    }

    // With no Cacheversion line the file counts as version 1 and gets the fixed 2D block of 64 x
    // 64, which is 4096 values. Two such blocks cover the 100 points of Dim1. A negative Absmax is
    // not taken over but becomes 0.
    CacheFile v1;
    v1.header = make_header("Dim          = 2\nDim1         = 100\nDim2         = 64\nNbblock1     = 2\n"
                            "Nbblock2     = 1\nType         = 3\nAbsmax       = -2\n");
    ASSERT_EQ(cache_check_header(v1), CS_OK);
    EXPECT_EQ(v1.szblk1, 64);
    EXPECT_EQ(v1.szblk2, 64);
    EXPECT_EQ(v1.szblk3, 1);
    EXPECT_EQ(v1.szblk_tot, 4096);
    EXPECT_EQ(v1.type, 3);
    EXPECT_EQ(v1.absmax0, 0.0f);
    EXPECT_EQ(v1.cacheversion, 1);
}

} // namespace
