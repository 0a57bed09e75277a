// Associative arrays in dbm files: the library layer over ndbm, and the
// bindings of DBOPEN / DBCLOSE with the element operations the variable
// store calls.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "lang/dbarray.hpp"
#include "lang/status.hpp"
#include "lang/vars.hpp"
#include "tests/unit/lang/input_fixture.hpp"

using namespace orvu_test;

namespace {

// Gives each test one open dbm file in its own temporary directory, reached through the library
// calls alone, with no array bound to it. TearDown closes whatever db_ holds, so a test that
// closes the file itself has to open it again.
class DbmLibrary : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(dbarray_c_open(dir_.file("lib"), db_), ST_OK); }
    void TearDown() override { dbarray_c_close(db_); }
    TempDir dir_;
    DbmFile* db_ = nullptr;
};

// Takes one key from absent to stored, overwritten, read, deleted and absent again. A missing key
// is ST_ERROR for delete as well as for fetch, so deleting twice is not harmless repetition.
TEST_F(DbmLibrary, StoreReplacesAndFetchReadsBack)
{
    std::string v;
    EXPECT_EQ(dbarray_c_fetch(db_, "K", v), ST_ERROR);
    ASSERT_EQ(dbarray_c_store(db_, "K", "one"), ST_OK);
    ASSERT_EQ(dbarray_c_store(db_, "K", "two"), ST_OK);
    ASSERT_EQ(dbarray_c_fetch(db_, "K", v), ST_OK);
    EXPECT_EQ(v, "two");
    ASSERT_EQ(dbarray_c_delete(db_, "K"), ST_OK);
    EXPECT_EQ(dbarray_c_fetch(db_, "K", v), ST_ERROR);
    EXPECT_EQ(dbarray_c_delete(db_, "K"), ST_ERROR);
}

TEST_F(DbmLibrary, FetchedValueIsCutToTheValueField)
{
    ASSERT_EQ(dbarray_c_store(db_, "LONG", std::string(300, 'x')), ST_OK);
    std::string v;
    ASSERT_EQ(dbarray_c_fetch(db_, "LONG", v), ST_OK);
    EXPECT_EQ(v, std::string(256, 'x'));
}

// The first-key call fails on an empty file, but the next-key call returns ST_OK even past the
// last key: it then sets the end flag and empties the key. A loop has to test the flag, not the
// status.
TEST_F(DbmLibrary, KeysIterateOverEveryKeyOnce)
{
    std::string key;
    EXPECT_EQ(dbarray_c_first_key(db_, key), ST_ERROR);   // empty file
    const std::set<std::string> stored = {"A", "B[1]", "7", "LONGER KEY"};
    for (const auto& k : stored) ASSERT_EQ(dbarray_c_store(db_, k, "v"), ST_OK);
    std::set<std::string> seen;
    ASSERT_EQ(dbarray_c_first_key(db_, key), ST_OK);
    bool end = false;
    while (!end) {
        // Inserted before advancing, so the empty key of the last call never gets into the set. A
        // failed insertion means a key came twice; the final comparison finds keys left out, in
        // whatever order dbm returns them.
        EXPECT_TRUE(seen.insert(key).second) << key;
        ASSERT_EQ(dbarray_c_next_key(db_, key, end), ST_OK);
    }
    EXPECT_EQ(key, "");
    EXPECT_EQ(seen, stored);
}

TEST_F(DbmLibrary, ValuesSurviveClosingTheFile)
{
    ASSERT_EQ(dbarray_c_store(db_, "X", "kept"), ST_OK);
    dbarray_c_close(db_);
    // If the reopening fails, the assertion leaves the test at once and TearDown still runs; it
    // must not be handed the handle closed above.
    db_ = nullptr;
    ASSERT_EQ(dbarray_c_open(dir_.file("lib"), db_), ST_OK);
    std::string v;
    ASSERT_EQ(dbarray_c_fetch(db_, "X", v), ST_OK);
    EXPECT_EQ(v, "kept");
}

TEST(DbmLibraryOpen, MissingDirectoryFails)
{
    DbmFile* db = nullptr;
    EXPECT_EQ(dbarray_c_open("/nonexistent-dir/x", db), ST_ERROR);
}

// Starts each test with no variables, since a binding is itself a variable. TearDown closes the
// bound files while the table still holds their bindings, and only then resets it.
class DbmArray : public testing::Test {
protected:
    void SetUp() override
    {
        reset_input();
        var_init();
    }
    void TearDown() override
    {
        dbarray_close_all();
        var_init();
    }
    // Returns the printed text and passes the status out by reference. The file name is taken
    // inside dir_, so a test that needs a path elsewhere calls dbarray_open directly.
    std::string open_out(const std::string& file, const std::string& array, int& status)
    {
        return capture_stdout([&] { status = dbarray_open(dir_.file(file), array); });
    }
    TempDir dir_;
};

// With level and context at 21, a binding made in the current context would vanish when 21 is
// dropped. It is found at 20 instead, under the upper-case name with "%" in front, until it is
// closed.
TEST_F(DbmArray, BindingIsAGlobalVariableWhateverTheContext)
{
    g_input.level = g_input.context = 21;
    int st = 1;
    EXPECT_EQ(open_out("f", "tab", st), "");
    EXPECT_EQ(st, ST_OK);
    EXPECT_FALSE(dbarray_is_unbound("tab"));
    EXPECT_FALSE(dbarray_is_unbound("TAB"));
    EXPECT_FALSE(var_is_missing("%TAB", 20));
    var_drop_context(21);
    EXPECT_FALSE(dbarray_is_unbound("tab"));
    EXPECT_EQ(dbarray_close("tab"), ST_OK);
    EXPECT_TRUE(dbarray_is_unbound("tab"));
    EXPECT_TRUE(var_is_missing("%TAB", 20));
}

// The second call names another file, so it is the array name that is refused, not the file.
TEST_F(DbmArray, OpeningTwiceIsRefused)
{
    int st = 1;
    open_out("f", "tab", st);
    ASSERT_EQ(st, ST_OK);
    EXPECT_EQ(open_out("g", "tab", st), " The DBM associative array is already assigned\n");
    EXPECT_EQ(st, ST_ERROR);
}

// A failed open must leave no binding behind, or the next attempt would be refused as already
// assigned.
TEST_F(DbmArray, UnopenableFileLeavesTheArrayUnbound)
{
    int st = 0;
    std::string out = capture_stdout([&] { st = dbarray_open("/nonexistent-dir/x", "tab"); });
    EXPECT_EQ(out, " ***Error during opening DBM file\n");
    EXPECT_EQ(st, ST_ERROR);
    EXPECT_TRUE(dbarray_is_unbound("tab"));
}

// Every operation on an unbound array reports it, except the silent test.
TEST_F(DbmArray, OperationsOnAnUnboundArray)
{
    const std::string msg = " ***The DBM associative array is not assigned\n";
    std::string v, k;
    struct Row {
        const char* what;
        std::function<int()> op;
    };
    const Row rows[] = {
        {"close", [] { return dbarray_close("none"); }},
        {"store", [] { return dbarray_store("none", "K", "v"); }},
        {"fetch", [&] { return dbarray_fetch("none", "K", v); }},
        {"delete", [] { return dbarray_delete("none", "K"); }},
        {"first", [&] { return dbarray_first_key("none", k); }},
        {"next", [&] { return dbarray_next_key("none", k); }},
    };
    for (const auto& r : rows) {
        int st = 0;
        EXPECT_EQ(capture_stdout([&] { st = r.op(); }), msg) << r.what;
        EXPECT_EQ(st, ST_ERROR) << r.what;
    }
    // The key test gives the same ST_ERROR for a missing array as for a missing key, and prints
    // nothing, so it can be used as a probe.
    int st = 0;
    EXPECT_EQ(capture_stdout([&] { st = dbarray_has_key("none", "K"); }), "");
    EXPECT_EQ(st, ST_ERROR);
}

// Trailing blanks go from key and value alike: "X  " with "5   " is found as "X" with "5". The
// elements belong to the file, so another array name bound to it sees them, and the deletion too.
TEST_F(DbmArray, ElementsGoToTheFileAndComeBackAfterRebinding)
{
    int st = 1;
    open_out("f", "tab", st);
    ASSERT_EQ(st, ST_OK);
    EXPECT_EQ(dbarray_store("tab", "X  ", "5   "), ST_OK);   // stored without trailing blanks
    EXPECT_EQ(dbarray_store("tab", "GONE", "1"), ST_OK);
    EXPECT_EQ(dbarray_has_key("tab", "X"), ST_OK);
    EXPECT_EQ(dbarray_delete("tab", "GONE"), ST_OK);
    EXPECT_EQ(dbarray_has_key("tab", "GONE"), ST_ERROR);
    ASSERT_EQ(dbarray_close("tab"), ST_OK);

    open_out("f", "other", st);
    ASSERT_EQ(st, ST_OK);
    std::string v;
    ASSERT_EQ(dbarray_fetch("other", "X", v), ST_OK);
    EXPECT_EQ(v, "5");
    std::string out = capture_stdout([&] { st = dbarray_fetch("other", "GONE", v); });
    EXPECT_EQ(out, " ***Error in getting DBM element\n");
    EXPECT_EQ(st, ST_ERROR);
    out = capture_stdout([&] { st = dbarray_delete("other", "GONE"); });
    EXPECT_EQ(out, " Error during key deletion !\n ***Error in deleting a DBM element\n");
    EXPECT_EQ(st, ST_ERROR);
}

// Unlike the library call, the next-key call here has no end flag: an empty key with ST_OK ends
// the walk. An empty array is different, as the first-key call then fails with a report.
TEST_F(DbmArray, KeysOfABoundArray)
{
    int st = 1;
    open_out("f", "tab", st);
    ASSERT_EQ(st, ST_OK);
    std::string key = "old";
    std::string out = capture_stdout([&] { st = dbarray_first_key("tab", key); });
    EXPECT_EQ(out, " Error during looking for the first key\n ***Error in getting DBM first element\n");
    EXPECT_EQ(st, ST_ERROR);

    dbarray_store("tab", "A", "1");
    dbarray_store("tab", "B", "2");
    std::set<std::string> seen;
    ASSERT_EQ(dbarray_first_key("tab", key), ST_OK);
    while (!key.empty()) {
        seen.insert(key);
        ASSERT_EQ(dbarray_next_key("tab", key), ST_OK);
    }
    EXPECT_EQ(seen, (std::set<std::string>{"A", "B"}));
}

// Closing everything at exit keeps what was stored.
TEST_F(DbmArray, CloseAllKeepsTheData)
{
    int st = 1;
    open_out("f", "tab", st);
    ASSERT_EQ(st, ST_OK);
    ASSERT_EQ(dbarray_store("tab", "K", "saved"), ST_OK);
    dbarray_close_all();
    // Read through the library layer, so the check rests on the file and not on a new binding.
    DbmFile* db = nullptr;
    ASSERT_EQ(dbarray_c_open(dir_.file("f"), db), ST_OK);
    std::string v;
    EXPECT_EQ(dbarray_c_fetch(db, "K", v), ST_OK);
    EXPECT_EQ(v, "saved");
    dbarray_c_close(db);
}

// The key runs from the first "[" to the first "]" after it, or to the end of the text if there is
// none: "$A[B[1]" gives "B[1" and "$A[1]]" gives "1". The leading "$" is dropped. A name without
// "[" is an error, and its two texts are not compared.
TEST(DbmSplitRef, Table)
{
    struct Row {
        const char* ref;
        int status;
        const char* array;
        const char* key;
    };
    const Row rows[] = {
        {"$TAB[X]", ST_OK, "TAB", "X"},
        {"$TAB[]", ST_OK, "TAB", ""},
        {"$A[1]]", ST_OK, "A", "1"},
        {"$A[B[1]", ST_OK, "A", "B[1"},
        {"$A[OPEN", ST_OK, "A", "OPEN"},
        {"$PLAIN", ST_ERROR, "", ""},
    };
    for (const auto& r : rows) {
        std::string array, key;
        EXPECT_EQ(dbarray_split_ref(array, key, r.ref), r.status) << r.ref;
        if (r.status == ST_OK) {
            EXPECT_EQ(array, r.array) << r.ref;
            EXPECT_EQ(key, r.key) << r.ref;
        }
    }
}

} // namespace
