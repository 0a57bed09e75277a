// H format records: the bytes a writer puts on disk, what the readers take
// from well-formed, odd, short and damaged files, and the noise estimate.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "files/format_h.hpp"

namespace {

using Bytes = std::vector<unsigned char>;

// Appends the word in the machine's own byte order through memcpy, which avoids alignment and
// aliasing trouble. The hand-written bytes in the 2D writer test have the low byte first, so both
// agree on a little-endian machine.
void put32(Bytes& b, uint32_t w)
{
    unsigned char c[4];
    std::memcpy(c, &w, 4);
    b.insert(b.end(), c, c + 4);
}

void putf(Bytes& b, float v)
{
    uint32_t w;
    std::memcpy(&w, &v, 4);
    put32(b, w);
}

// A record with explicit length words and count, for damaged files too.
Bytes record(int32_t head, int32_t count, const std::vector<float>& values, int32_t tail)
{
    // Nothing is derived or checked here: head, count, number of values and tail may contradict
    // each other, which is how the damaged cases are built.
    Bytes b;
    put32(b, (uint32_t)head);
    put32(b, (uint32_t)count);
    for (float v : values) putf(b, v);
    put32(b, (uint32_t)tail);
    return b;
}

// A record as a writer makes it for a row of n values.
Bytes row(const std::vector<float>& values)
{
    // The length words cover the count word and the values, but not themselves. For n = 5 that
    // gives 4 + 20 = 24, with a count of 5 / 2 = 2, so the fifth value is on disk although the
    // count does not cover it.
    int32_t n = (int32_t)values.size();
    return record(4 + 4 * n, n / 2, values, 4 + 4 * n);
}

// Joins the parts in order into a new buffer. The arguments are copied, so a loop can pass its own
// accumulator as the first part and assign the result back to it.
Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes b;
    for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
}

// Counts up in steps of one from first. Such small whole numbers and halves are exact in float,
// which is why the tests can compare with EXPECT_EQ rather than a tolerance.
std::vector<float> ramp(int n, float first)
{
    std::vector<float> v((size_t)n);
    for (int i = 0; i < n; ++i) v[(size_t)i] = first + (float)i;
    return v;
}

// Gives each test a fresh temporary directory and removes it afterwards. Files must get their
// names from path() or make(), since only names recorded in made_ are deleted.
class HFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array;
        // afterwards it holds the real directory name.
        char tmpl[] = "/tmp/orvu-h-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override
    {
        // The files go first because rmdir only removes an empty directory. A recorded name whose
        // file was never created merely makes remove fail, and that result is ignored.
        for (const std::string& f : made_) std::remove(f.c_str());
        rmdir(dir_.c_str());
    }
    // Records the name without creating the file, so a test can hand it to a writer that insists
    // on a new file and still have the result cleaned up.
    std::string path(const std::string& name)
    {
        std::string p = dir_ + "/" + name;
        made_.push_back(p);
        return p;
    }
    std::string make(const std::string& name, const Bytes& b)
    {
        std::string p = path(name);
        std::FILE* f = std::fopen(p.c_str(), "wb");
        // The vector's data pointer may be null when it is empty, so the write is skipped; opening
        // with "wb" has already created the zero-length file that the empty-file case needs.
        if (!b.empty()) std::fwrite(b.data(), 1, b.size(), f);
        std::fclose(f);
        return p;
    }
    Bytes slurp(const std::string& p)
    {
        Bytes b;
        std::FILE* f = std::fopen(p.c_str(), "rb");
        // A file that cannot be opened reads as no bytes, so a writer that produced nothing shows
        // up as a failed comparison.
        if (!f) return b;
        // An int rather than a char, so that a 0xff byte stays distinct from EOF.
        int c;
        while ((c = std::fgetc(f)) != EOF) b.push_back((unsigned char)c);
        std::fclose(f);
        return b;
    }
    std::string dir_;
    std::vector<std::string> made_;
};

// Ends the capture begun by CaptureStdout and returns its text. Each capture needs one such call
// before the next begins, as googletest allows a single stdout capture at a time; the flush pushes
// out text still held in the stdio buffer.
std::string captured()
{
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// Fills buffers before a read. No test file holds this value, so a word that differs from it
// afterwards was stored by the reader.
constexpr float kGuard = -777.0f;

// ---- writing ------------------------------------------------------------

TEST_F(HFileTest, Writer2dPutsLengthCountValuesLengthPerRow)
{
    std::vector<float> data = ramp(15, 1.0f);   // 3 rows of 5
    std::string p = path("w2.h");
    // The file functions take the name by non-const reference and a reader can replace it, so p
    // keeps the path for the checks.
    std::string name = p;
    testing::internal::CaptureStdout();
    EXPECT_EQ(file_write_h_2d(data.data(), 3, 5, name), 0);
    captured();
    Bytes got = slurp(p);
    // Each record takes 4 + 4 + 5 * 4 + 4 = 32 bytes, with nothing before, between or after the
    // records.
    ASSERT_EQ(got.size(), 3u * 32u);
    // First record by hand: L = 24, count = 2 (5/2), 1.0 .. 5.0, L = 24.
    const unsigned char first[32] = {
        0x18, 0, 0, 0, 0x02, 0, 0, 0,                      // L, count
        0x00, 0x00, 0x80, 0x3f, 0x00, 0x00, 0x00, 0x40,    // 1.0, 2.0
        0x00, 0x00, 0x40, 0x40, 0x00, 0x00, 0x80, 0x40,    // 3.0, 4.0
        0x00, 0x00, 0xa0, 0x40, 0x18, 0, 0, 0,             // 5.0, L
    };
    EXPECT_EQ(0, std::memcmp(got.data(), first, 32));
    EXPECT_EQ(Bytes(got.begin() + 32, got.end()), cat({row(ramp(5, 6.0f)), row(ramp(5, 11.0f))}));
}

TEST_F(HFileTest, Writer3dWritesSize1TimesSize2Rows)
{
    std::vector<float> data = ramp(2 * 3 * 4, 0.5f);
    std::string p = path("w3.h");
    std::string name = p;
    EXPECT_EQ(file_write_h_3d(data.data(), 2, 3, 4, name), 0);
    Bytes want;
    // Row r starts at 0.5 + 4r, so the six rows follow memory order with the last dimension
    // running fastest; the file carries no mark where the first dimension changes.
    for (int r = 0; r < 6; ++r) want = cat({want, row(ramp(4, 0.5f + 4.0f * (float)r))});
    EXPECT_EQ(slurp(p), want);
}

TEST_F(HFileTest, Writer1dWritesOneRecord)
{
    std::vector<float> data = ramp(7, -3.0f);
    std::string p = path("w1.h");
    std::string name = p;
    EXPECT_EQ(file_write_h_1d(data.data(), 7, name), 0);
    // Seven values give a length of 4 + 28 = 32 and a count of 7 / 2 = 3, yet the seventh value is
    // still written.
    EXPECT_EQ(slurp(p), record(32, 3, data, 32));
}

TEST_F(HFileTest, WritersRefuseAnExistingFileAndLeaveItAlone)
{
    Bytes old = {1, 2, 3, 4, 5};
    std::string p = make("old.h", old);
    std::vector<float> data = ramp(4, 1.0f);
    // The lambdas capture nothing and so convert to plain function pointers. They give the three
    // writers one signature, passing the same four values as 4, 2 x 2 and 1 x 2 x 2.
    struct Case {
        const char* what;
        int (*write)(const float*, std::string&);
        const char* message;
    };
    const Case cases[] = {
        {"1D", [](const float* d, std::string& n) { return file_write_h_1d(d, 4, n); },
         "  Unable to open the file!\n"},
        {"2D", [](const float* d, std::string& n) { return file_write_h_2d(d, 2, 2, n); },
         " *** Unable to open the file! "},
        {"3D", [](const float* d, std::string& n) { return file_write_h_3d(d, 1, 2, 2, n); },
         " *** Unable to open the file! "},
    };
    for (const Case& c : cases) {
        std::string name = p;
        testing::internal::CaptureStdout();
        int st = c.write(data.data(), name);
        std::string out = captured();
        EXPECT_NE(st, 0) << c.what;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.what << ": " << out;
        // Compares the bytes too, because a writer that truncated the file before failing would
        // still return an error.
        EXPECT_EQ(slurp(p), old) << c.what;
    }
}

TEST_F(HFileTest, WriterProgressLineEvery16Rows)
{
    // 33 rows go one past a multiple of 16, which shows that the last row gets no line of its own.
    std::vector<float> data(33 * 2, 0.0f);
    std::string name = path("prog.h");
    testing::internal::CaptureStdout();
    EXPECT_EQ(file_write_h_2d(data.data(), 33, 2, name), 0);
    EXPECT_EQ(captured(), "+    16     2\n+    32     2\n");
}

// ---- reading rows ---------------------------------------------------------

struct RowsCase {
    const char* what;
    Bytes file;
    // Number of floats the reader may store. Read2dTable allocates eight more as guard words.
    int64_t room;
    int status;          // 0, or 1 for a failure with a message
    int32_t rows;        // expected on success
    int32_t row_length;
    // May be shorter than what was stored. When it is empty no stored value is compared, and only
    // the guard checks apply to the buffer.
    std::vector<float> data;   // expected first words of the buffer
    const char* message;       // expected in the output ("" for none checked)
    bool truncation_warning;
};

// Kept as a function so the byte vectors are built when the test runs. The damage cases also fix
// the order of checks: a length of 2 with count 0 is reported as damage, while a length of 4 with
// count 0 is a wrong size.
std::vector<RowsCase> rows_cases()
{
    // The truncation warning depends on the space left, not on what remains in the file. Two rows
    // of 4 use 8 words: room 12 leaves 4, enough for another row, so there is no warning; room 11
    // leaves 3 and room 8 leaves none, so both warn even though the file has ended.
    return {
        {"three rows of four", cat({row(ramp(4, 1)), row(ramp(4, 5)), row(ramp(4, 9))}), 100, 0, 3,
         4, ramp(12, 1), " size of data in dim 1 and 2: 3  4\n", false},
        {"odd rows lose their last value",
         cat({row(ramp(5, 1)), row(ramp(5, 6)), row(ramp(5, 11))}), 100, 0, 3, 4,
         {1, 2, 3, 4, 6, 7, 8, 9, 11, 12, 13, 14}, "", false},
        {"rows exactly filling the room warn", cat({row(ramp(4, 1)), row(ramp(4, 5))}), 8, 0, 2, 4,
         ramp(8, 1), "Warning, file got truncated in F1", true},
        {"a file ending while one more row would fit does not warn",
         cat({row(ramp(4, 1)), row(ramp(4, 5))}), 12, 0, 2, 4, ramp(8, 1), "", false},
        {"the warning is about the room: no room for a third row",
         cat({row(ramp(4, 1)), row(ramp(4, 5))}), 11, 0, 2, 4, ramp(8, 1),
         "Warning, file got truncated in F1", true},
        {"rows beyond the room are left in the file",
         cat({row(ramp(4, 1)), row(ramp(4, 5)), row(ramp(4, 9))}), 10, 0, 2, 4, ramp(8, 1),
         "Warning, file got truncated in F1", true},
        {"a shorter second record ends the data", cat({row(ramp(4, 1)), row(ramp(2, 5))}), 100, 0,
         1, 4, ramp(4, 1), "", false},
        {"a longer second record ends the data", cat({row(ramp(4, 1)), row(ramp(6, 5))}), 100, 0,
         1, 4, ramp(4, 1), "", false},
        {"an empty file is refused: no data set has zero rows", {}, 100, 1, 0, 0, {},
         "  *** Wrong size \n", false},
        {"a first record of no values is refused", record(4, 0, {}, 4), 100, 1, 0, 0, {},
         "  *** Wrong size \n", false},
        {"a negative count is refused", record(12, -1, {1, 2}, 12), 100, 1, 0, 0, {},
         "  *** Wrong size \n", false},
        {"a first record larger than the room is refused", row(ramp(6, 1)), 4, 1, 0, 0, ramp(4, 1),
         "  *** File is too big\n", false},
        {"a second record cut short fails and stores nothing",
         [] {
             Bytes b = cat({row(ramp(4, 1)), row(ramp(4, 5))});
             // A row of four takes 28 bytes. Dropping 6 removes the trailing length and half of
             // the last value.
             b.resize(b.size() - 6);
             return b;
         }(),
         100, 1, 0, 0, {}, "  *** File damaged at record 2\n", false},
        {"a first record cut short is refused",
         [] {
             Bytes b = row(ramp(4, 1));
             // Dropping 3 bytes leaves all values whole and one byte of the trailing length, so a
             // reader that skipped the closing word would miss this.
             b.resize(b.size() - 3);
             return b;
         }(),
         100, 1, 0, 0, {}, "  *** File damaged at record 1\n", false},
        {"a count beyond the record length is refused", record(12, 50, {1, 2}, 12), 1000, 1, 0, 0,
         {}, "  *** File damaged at record 1\n", false},
        {"a length word beyond the file is refused", record(4000, 2, {1, 2, 3, 4}, 4000), 1000, 1, 0,
         0, {}, "  *** File damaged at record 1\n", false},
        {"a length word below the count's size is refused", record(2, 0, {}, 2), 1000, 1, 0, 0, {},
         "  *** File damaged at record 1\n", false},
        {"trailing length differing from the leading one is refused",
         record(20, 2, {1, 2, 3, 4}, 24), 100, 1, 0, 0, {}, "  *** File damaged at record 1\n",
         false},
        {"a few stray bytes after the last record are a record cut short",
         cat({row(ramp(2, 1)), Bytes{9, 9}}), 100, 1, 0, 0, {},
         "  *** File damaged at record 2\n", false},
    };
}

TEST_F(HFileTest, Read2dTable)
{
    int k = 0;
    for (const RowsCase& c : rows_cases()) {
        std::string p = make("r" + std::to_string(k++) + ".h", c.file);
        std::vector<float> buf((size_t)c.room + 8, kGuard);
        // Impossible sizes, so the failure branch can tell that the reader left them alone.
        int32_t rows = -5, n = -5;
        float noise = -1;
        // Starts negative to prove that the reader sets it on failure as well as on success.
        int64_t written = -1;
        std::string name = p;
        testing::internal::CaptureStdout();
        int st = file_read_h_2d(buf.data(), rows, n, name, noise, c.room, written);
        std::string out = captured();
        SCOPED_TRACE(c.what);
        if (c.status == 0) {
            EXPECT_EQ(st, 0);
            EXPECT_EQ(rows, c.rows);
            EXPECT_EQ(n, c.row_length);
        } else {
            EXPECT_EQ(st, 1);
            EXPECT_EQ(rows, -5);   // sizes untouched on failure
        }
        for (size_t i = 0; i < c.data.size(); ++i) EXPECT_EQ(buf[i], c.data[i]) << "word " << i;
        // Nothing beyond the room, and nothing beyond what was reported.
        for (size_t i = (size_t)c.room; i < buf.size(); ++i) EXPECT_EQ(buf[i], kGuard) << "word " << i;
        // Fatal, because written is the start index of the next loop: -1 cast to size_t would be
        // huge and the loop would pass without checking anything.
        ASSERT_GE(written, 0);
        for (size_t i = (size_t)written; i < buf.size(); ++i) EXPECT_EQ(buf[i], kGuard) << "word " << i;
        // Searching for an empty string succeeds for whatever was printed, so such a case has
        // nothing to check here.
        if (*c.message) {
            EXPECT_NE(out.find(c.message), std::string::npos) << out;
        }
        // Works in both directions: a missing warning fails, and so does an unexpected one.
        EXPECT_EQ(out.find("truncated") != std::string::npos, c.truncation_warning) << out;
    }
}

// The records hold no plane boundaries, so six rows come back as 1 x 6 x 128. The room of 768
// words is filled exactly, the situation in which the 2D reader warns, and the exact output match
// shows that this reader does not.
TEST_F(HFileTest, Read3dGivesOnePlaneAndNoTruncationWarning)
{
    Bytes file;
    for (int r = 0; r < 6; ++r) file = cat({file, row(ramp(128, 0))});
    std::string p = make("six.h", file);
    std::vector<float> buf(6 * 128);
    int32_t s1 = 0, s2 = 0, s3 = 0;
    float noise = 0;
    int64_t written = 0;
    std::string name = p;
    testing::internal::CaptureStdout();
    EXPECT_EQ(file_read_h_3d(buf.data(), s1, s2, s3, name, noise, 6 * 128, written), 0);
    std::string out = captured();
    EXPECT_EQ(s1, 1);
    EXPECT_EQ(s2, 6);
    EXPECT_EQ(s3, 128);
    EXPECT_EQ(out, " size of data in dim1xdim2 and dim3: 6  128\n");
}

TEST_F(HFileTest, ReadProgressLineEvery16Rows)
{
    Bytes file;
    // 17 rows pass the progress mark at 16 once. They use 34 of the 64 words, so no truncation
    // warning joins the expected output.
    for (int r = 0; r < 17; ++r) file = cat({file, row({1, 2})});
    std::string p = make("p.h", file);
    std::vector<float> buf(64);
    int32_t rows = 0, n = 0;
    float noise = 0;
    int64_t written = 0;
    std::string name = p;
    testing::internal::CaptureStdout();
    EXPECT_EQ(file_read_h_2d(buf.data(), rows, n, name, noise, 64, written), 0);
    EXPECT_EQ(captured(), "+    16     2\n size of data in dim 1 and 2: 17  2\n");
}

TEST_F(HFileTest, ReadMissingFileGivesTheSystemErrorSilently)
{
    std::vector<float> buf(4);
    int32_t rows = 0, n = 0, size = 0;
    float noise = 0;
    int64_t written = 0;
    // Built by hand rather than with path(), since no file is created and nothing needs removing.
    std::string name = dir_ + "/absent.h";
    testing::internal::CaptureStdout();
    EXPECT_EQ(file_read_h_2d(buf.data(), rows, n, name, noise, 4, written), ENOENT);
    EXPECT_EQ(file_read_h_1d(buf.data(), size, name, noise, 4, written), ENOENT);
    EXPECT_EQ(captured(), "");
}

// ---- reading one record -------------------------------------------------

TEST_F(HFileTest, Read1dTakesTheFirstRecordOnly)
{
    std::string p = make("one.h", cat({row(ramp(6, 1)), row(ramp(6, 7))}));
    std::vector<float> buf(20, kGuard);
    int32_t size = 0;
    float noise = 0;
    int64_t written = 0;
    std::string name = p;
    testing::internal::CaptureStdout();
    EXPECT_EQ(file_read_h_1d(buf.data(), size, name, noise, 20, written), 0);
    EXPECT_EQ(captured(), " size of data:  6\n");
    EXPECT_EQ(size, 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(buf[(size_t)i], 1.0f + (float)i);
    // The seventh word would hold 7 if the second record had been read on into the buffer.
    EXPECT_EQ(buf[6], kGuard);
    // Last tenth of 6 values: positions 5..6 (5, 6): sd 0.5.
    EXPECT_FLOAT_EQ(noise, 0.5f);
}

TEST_F(HFileTest, Read1dTooBigReadsOnlyTheRoom)
{
    std::string p = make("big.h", row(ramp(10, 1)));
    std::vector<float> buf(12, kGuard);
    // An arbitrary starting value that must survive the failure; the record itself holds 10
    // values.
    int32_t size = 3;
    float noise = 0;
    int64_t written = 0;
    std::string name = p;
    testing::internal::CaptureStdout();
    EXPECT_EQ(file_read_h_1d(buf.data(), size, name, noise, 4, written), 1);
    EXPECT_EQ(captured(), "  *** Size of FID is too big\n");
    EXPECT_EQ(size, 3);
    // A record too large for the room still leaves its first values in the buffer, and written
    // reports them even though size is unchanged.
    EXPECT_EQ(written, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(buf[(size_t)i], 1.0f + (float)i);
    for (size_t i = 4; i < buf.size(); ++i) EXPECT_EQ(buf[i], kGuard);
}

TEST_F(HFileTest, ReadersRememberTheLastNameAsTheirDefault)
{
    // A blank name asks on the terminal; with standard input at its end the
    // default stays, and it is the last name the reader opened.
    std::string p = make("remember.h", row({4, 8}));
    std::vector<float> buf(4);
    int32_t size = 0;
    float noise = 0;
    int64_t written = 0;
    std::string name = p;
    testing::internal::CaptureStdout();
    // This first read sets the remembered name, so the rest of the test is meaningless if it
    // fails.
    ASSERT_EQ(file_read_h_1d(buf.data(), size, name, noise, 4, written), 0);
    // Reads from standard input now end at once instead of waiting for a person. Nothing here
    // switches it back, so it stays that way for tests that run later in the same process.
    std::FILE* saved = std::freopen("/dev/null", "r", stdin);
    ASSERT_NE(saved, nullptr);
    std::string blank = "  ";
    // Clears the values of the first read, so the 8 checked below must come from the second.
    buf.assign(4, 0);
    EXPECT_EQ(file_read_h_1d(buf.data(), size, blank, noise, 4, written), 0);
    std::string out = captured();
    // The reader writes the name it settled on back into the caller's string.
    EXPECT_EQ(blank, p);
    EXPECT_EQ(buf[1], 8.0f);
    EXPECT_NE(out.find("  filename: \n " + p + "   "), std::string::npos) << out;
}

// ---- adding -------------------------------------------------------------

TEST_F(HFileTest, AddRowsTable)
{
    struct Case {
        const char* what;
        Bytes file;
        int status;
        std::vector<float> after;   // 3 rows of 2, starting from 10, 20, 30 ...
        const char* message;
    };
    const std::vector<float> before = {10, 11, 20, 21, 30, 31};
    // In the second case the fourth record holds a single value, which would not match the row
    // length; success shows that reading stops once the three rows are served. In the damaged case
    // row 2 keeps 20, 21, so a record must pass its closing length check before its values are
    // added.
    const Case cases[] = {
        {"equal sizes add every row", cat({row({1, 2}), row({3, 4}), row({5, 6})}), 0,
         {11, 13, 23, 25, 35, 37}, ""},
        {"extra records are not read", cat({row({1, 2}), row({3, 4}), row({5, 6}), row({7})}), 0,
         {11, 13, 23, 25, 35, 37}, ""},
        {"fewer records change the first rows only", cat({row({1, 2})}), 0,
         {11, 13, 20, 21, 30, 31}, ""},
        {"an unequal record stops, earlier rows stay added", cat({row({1, 2}), row({3, 4, 5, 6})}),
         1, {11, 13, 20, 21, 30, 31}, "  Unequal sizes\n"},
        // A read error has no message of its own: the command reports it.
        {"a damaged record fails, earlier rows stay added",
         cat({row({1, 2}), record(12, 1, {3, 4}, 99)}), 1, {11, 13, 20, 21, 30, 31}, ""},
        {"a record cut short fails, earlier rows stay added",
         [] {
             Bytes b = cat({row({1, 2}), row({3, 4})});
             // Each record is 20 bytes, so cutting 5 removes the trailing length and one byte of
             // the last value.
             b.resize(b.size() - 5);
             return b;
         }(),
         1, {11, 13, 20, 21, 30, 31}, ""},
    };
    int k = 0;
    for (const Case& c : cases) {
        std::string p = make("a" + std::to_string(k++) + ".h", c.file);
        std::vector<float> data = before;
        // Room for exactly one row. The unequal case offers four values, so the size has to be
        // compared before they are stored here.
        std::vector<float> scratch(2);
        testing::internal::CaptureStdout();
        int st = file_add_h_rows(scratch.data(), data.data(), 3, 2, p);
        std::string out = captured();
        SCOPED_TRACE(c.what);
        EXPECT_EQ(st, c.status);
        EXPECT_EQ(data, c.after);
        // An exact match, unlike the reader table: an empty message here means that nothing may be
        // printed.
        EXPECT_EQ(out, c.message);
    }
}

TEST_F(HFileTest, Add1dNeedsTheSameSize)
{
    std::string same = make("same.h", row({1, 2, 3, 4}));
    std::string other = make("other.h", row({1, 2}));
    std::vector<float> data = {10, 20, 30, 40};
    std::vector<float> scratch(8);
    testing::internal::CaptureStdout();
    EXPECT_EQ(file_add_h_1d(scratch.data(), data.data(), 4, same, 8), 0);
    EXPECT_EQ(data, (std::vector<float>{11, 22, 33, 44}));
    // Runs on the sums left by the first call, so a partial addition of the two-value file would
    // show in the first two entries below.
    EXPECT_EQ(file_add_h_1d(scratch.data(), data.data(), 4, other, 8), 1);
    std::string out = captured();
    EXPECT_EQ(data, (std::vector<float>{11, 22, 33, 44}));
    EXPECT_NE(out.find("  Unequal sizes\n"), std::string::npos) << out;
}

// ---- the noise estimate -------------------------------------------------

TEST(HNoise, LastTenthOfTheRow)
{
    // The window runs from position n - l to n, counted from 1, and so holds l + 1 values. The
    // deviation divides by the number of values, not by one less: 1 and 3 have mean 2 and give
    // exactly 1. For 2, 4, 4 the squares sum to 8/3, and the result is the root of 8/9, about
    // 0.943.
    struct Case {
        std::vector<float> row;
        float sd;
    };
    const Case cases[] = {
        // n = 10: positions 9..10 (values 0 and 4): sd 2.
        {{7, 7, 7, 7, 7, 7, 7, 7, 0, 4}, 2.0f},
        // n = 2: l = 1, positions 1..2.
        {{1, 3}, 1.0f},
        // n = 20: positions 18..20 (2, 4, 4 -> mean 10/3).
        {{9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 2, 4, 4},
         (float)std::sqrt(((2 - 10.0 / 3) * (2 - 10.0 / 3) + 2 * (4 - 10.0 / 3) * (4 - 10.0 / 3)) / 3)},
        // n = 1: l = 0, only position 1 exists.
        {{5}, 0.0f},
    };
    for (const Case& c : cases) {
        // Exactly the row's words, so a read before it shows under the sanitizer.
        std::vector<float> v = c.row;
        EXPECT_FLOAT_EQ(file_h_noise(v.data(), (int32_t)v.size()), c.sd);
    }
}

TEST(HNoise, EmptyRowReadsNothing)
{
    // With a null pointer, touching even one value would crash, so the length must be tested
    // before any access.
    EXPECT_EQ(file_h_noise(nullptr, 0), 0.0f);
}

} // namespace
