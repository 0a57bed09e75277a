// The variable store: the hash and its probe sequence, collisions and
// removed entries, contexts, the full table, read-only names, DUMP, EXIST
// and NEXTLM. The table has the 1000 entries of the default profile.
#include <gtest/gtest.h>

#include <string>

#include "lang/input.hpp"
#include "lang/readonly.hpp"
#include "lang/status.hpp"
#include "lang/vars.hpp"
#include "tests/unit/lang/input_fixture.hpp"

using namespace orvu_test;

namespace {

class Vars : public testing::Test {
protected:
    void SetUp() override
    {
        reset_input();
        var_init();
    }
    void TearDown() override
    {
        reset_input();
        var_init();
    }

    static std::string get(const std::string& name, int context = 20)
    {
        std::string v;
        EXPECT_EQ(var_get(name, context, v), ST_OK) << name;
        return v;
    }
    static int slot_of(const std::string& name, int context)
    {
        for (int s = 1; s <= var_table_size(); ++s)
            if (var_entry(s).name == name && var_entry(s).context == context) return s;
        return 0;
    }
    static int count_named(const std::string& name)
    {
        int n = 0;
        for (int s = 1; s <= var_table_size(); ++s) n += var_entry(s).name == name;
        return n;
    }
};

// Hash values worked out by hand from h := 33h + code(c), starting at
// 12798, wrapped to 32 bits, then made positive; the start entry is
// |(h + context) mod 1000| + 1.
TEST_F(Vars, HashAndStartEntry)
{
    struct Case {
        const char* name;
        int32_t hash;
        int context;
        int start;
    };
    const Case cases[] = {
        {"$A", 13938275, 20, 296},
        {"$B", 13938276, 20, 297},
        {"$A   ", 13938275, 20, 296},        // trailing blanks do not count
        {"$ABC", 2001085464, 20, 485},
        {"$SI1_1D", 1658686045, 20, 66},
        {"$A_VERY_LONG_VARIABLE_NAME_XYZ", 401817766, 20, 787},
        // these wrap past 2^31: the sign is dropped
        {"$AAAA", 1611311962, 20, 983},
        {"$AAAA", 1611311962, 21, 984},
        {"$AAAB", 1611311961, 20, 982},
        {"$APZ", 2001084979, 20, 1000},
        {"$APZ", 2001084979, 21, 1},
    };
    EXPECT_EQ(var_table_size(), 1000);
    for (const Case& c : cases) {
        EXPECT_EQ(var_hash(c.name), c.hash) << c.name;
        EXPECT_EQ(var_start_slot(c.name, c.context), c.start) << c.name << " " << c.context;
    }
}

TEST_F(Vars, CollidingNamesTakeTheFollowingEntries)
{
    // $AAU, $CZR and $EUE all start at entry 500 in context 20
    ASSERT_EQ(var_set("$AAU", 20, "one"), ST_OK);
    ASSERT_EQ(var_set("$czr", 20, "two"), ST_OK);
    ASSERT_EQ(var_set("$EUE", 20, "three"), ST_OK);
    EXPECT_EQ(slot_of("$AAU", 20), 500);
    EXPECT_EQ(slot_of("$CZR", 20), 501);
    EXPECT_EQ(slot_of("$EUE", 20), 502);
    EXPECT_EQ(get("$aau"), "one");
    EXPECT_EQ(get("$CZR"), "two");
    EXPECT_EQ(get("$eue"), "three");
}

TEST_F(Vars, ProbingWrapsFromTheLastEntryToTheFirst)
{
    // $APZ and $BNC both start at entry 1000
    ASSERT_EQ(var_set("$APZ", 20, "a"), ST_OK);
    ASSERT_EQ(var_set("$BNC", 20, "b"), ST_OK);
    EXPECT_EQ(slot_of("$APZ", 20), 1000);
    EXPECT_EQ(slot_of("$BNC", 20), 1);
    EXPECT_EQ(get("$BNC"), "b");
    ASSERT_EQ(var_unset("$APZ", 20), ST_OK);
    EXPECT_EQ(get("$BNC"), "b");
}

TEST_F(Vars, RemovalKeepsLaterEntriesOfTheChainReachable)
{
    var_set("$AAU", 20, "one");
    var_set("$CZR", 20, "two");
    var_set("$EUE", 20, "three");
    ASSERT_EQ(var_unset("$AAU", 20), ST_OK);
    EXPECT_TRUE(var_entry(500).removed);
    EXPECT_EQ(get("$CZR"), "two");
    EXPECT_EQ(get("$EUE"), "three");
    EXPECT_TRUE(var_is_missing("$AAU", 20));

    // assigning a name that lives further along must not make a copy in
    // the removed entry
    ASSERT_EQ(var_set("$EUE", 20, "new"), ST_OK);
    EXPECT_EQ(count_named("$EUE"), 1);
    EXPECT_EQ(slot_of("$EUE", 20), 502);
    EXPECT_EQ(get("$EUE"), "new");

    // a new name of the same chain reuses the removed entry
    ASSERT_EQ(var_set("$FRO", 20, "four"), ST_OK);
    EXPECT_EQ(slot_of("$FRO", 20), 500);
    EXPECT_FALSE(var_entry(500).removed);
}

TEST_F(Vars, RemovedEntriesAtTheEndOfAChainBecomeFree)
{
    var_set("$AAU", 20, "one");
    var_set("$CZR", 20, "two");
    var_set("$EUE", 20, "three");
    var_unset("$CZR", 20);
    EXPECT_TRUE(var_entry(501).removed);   // $EUE still lies behind it
    var_unset("$EUE", 20);
    // nothing lies behind 501 and 502 any more
    EXPECT_FALSE(var_entry(501).removed);
    EXPECT_FALSE(var_entry(502).removed);
    EXPECT_TRUE(var_entry(502).name.empty());
    EXPECT_EQ(get("$AAU"), "one");
}

TEST_F(Vars, ContextsLookUpTheirOwnThenTheGlobalOne)
{
    var_set("$G", 20, "global");
    var_set("$L", 21, "local");
    EXPECT_EQ(get("$G", 21), "global");
    EXPECT_EQ(get("$L", 21), "local");
    EXPECT_TRUE(var_is_missing("$L", 20));
    EXPECT_TRUE(var_is_missing("$L", 22));

    // a macro assigning a global name changes the global variable
    ASSERT_EQ(var_set("$G", 21, "changed"), ST_OK);
    EXPECT_EQ(count_named("$G"), 1);
    EXPECT_EQ(get("$G", 20), "changed");

    // the same name in two contexts: the own one wins
    var_set("$L", 22, "other");
    EXPECT_EQ(get("$L", 21), "local");
    EXPECT_EQ(get("$L", 22), "other");

    var_drop_context(21);
    EXPECT_TRUE(var_is_missing("$L", 21));
    EXPECT_EQ(get("$L", 22), "other");
    EXPECT_EQ(get("$G", 21), "changed");
}

TEST_F(Vars, FindSlotUpperCasesAndFallsBackToGlobal)
{
    var_set("$Name", 20, "x");
    std::string n = "$name";
    int s = var_find_slot(n, 23);
    EXPECT_EQ(n, "$NAME");
    EXPECT_EQ(var_entry(s).name, "$NAME");
    EXPECT_EQ(var_entry(s).context, 20);
    std::string m = "$nothing";
    EXPECT_EQ(var_find_slot(m, 23), 0);
}

TEST_F(Vars, NewSlotGivesTheExistingEntryOrAFreshOne)
{
    std::string n = "$abc";
    int s1 = 0, s2 = 0;
    ASSERT_EQ(var_new_slot(n, 21, s1), ST_OK);
    EXPECT_EQ(s1, 485 + 1);   // start entry of context 21
    EXPECT_EQ(var_entry(s1).name, "$ABC");
    EXPECT_EQ(var_entry(s1).context, 21);
    ASSERT_EQ(var_new_slot(n, 21, s2), ST_OK);
    EXPECT_EQ(s1, s2);
}

TEST_F(Vars, NamesAreCaseInsensitiveAndLongOnesRefused)
{
    var_set("$abc", 20, "1");
    EXPECT_EQ(get("$ABC"), "1");
    std::string longname = "$" + std::string(40, 'Q');
    capture_stdout([&] { var_set(longname, 20, "long"); });
    EXPECT_EQ(count_named("$" + std::string(31, 'Q')), 0);
    EXPECT_EQ(count_named(longname), 0);
    // values are cut to 256 characters
    var_set("$V", 20, std::string(300, 'v'));
    EXPECT_EQ(get("$V").size(), 256u);
}

TEST_F(Vars, MissingNamesAreReported)
{
    struct Case {
        int (*op)();
        const char* out;
    };
    const Case cases[] = {
        {[] { std::string v = "old"; int st = var_get("$nope", 20, v); EXPECT_EQ(v, ""); return st; },
         " $NOPE : Not allocated variable\n"},
        {[] { return var_unset("$nope", 20); }, " $NOPE : Not allocated variable\n"},
        {[] { return var_store("$nope", 20, "x"); }, " $NOPE : Not allocated variable\n"},
    };
    for (const Case& c : cases) {
        int st = -5;
        EXPECT_EQ(capture_stdout([&] { st = c.op(); }), c.out);
        EXPECT_EQ(st, ST_ERROR);
    }
    EXPECT_TRUE(var_is_missing("$NOPE", 20));
}

TEST_F(Vars, StoreReplacesOnlyExistingEntries)
{
    var_set("$S", 20, "a");
    EXPECT_EQ(var_store("$s", 21, "b"), ST_OK);
    EXPECT_EQ(get("$S"), "b");
}

TEST_F(Vars, ReservedEntriesCannotBeRemoved)
{
    var_set("$R", 21, "$reserved");
    int st = ST_OK;
    EXPECT_EQ(capture_stdout([&] { st = var_unset("$R", 21); }), " $R : Reserved variable\n");
    EXPECT_EQ(st, ST_ERROR);
    EXPECT_EQ(get("$R", 21), "$reserved");
    // but the end of the level drops them
    var_drop_context(21);
    EXPECT_TRUE(var_is_missing("$R", 21));
}

TEST_F(Vars, FullTable)
{
    int n = var_table_size();
    for (int i = 0; i < n; ++i) ASSERT_EQ(var_set("$X" + std::to_string(i), 20, std::to_string(i)), ST_OK) << i;
    int st = ST_OK;
    EXPECT_EQ(capture_stdout([&] { st = var_set("$ONE_MORE", 20, "1"); }),
              " Error in allocating variable : $ONE_MORE\n");
    EXPECT_EQ(st, ST_ERROR);
    // every entry is still found, also when no free entry ends the search
    for (int i = 0; i < n; i += 97) EXPECT_EQ(get("$X" + std::to_string(i)), std::to_string(i));
    std::string missing;
    capture_stdout([&] { EXPECT_EQ(var_get("$ABSENT", 20, missing), ST_ERROR); });
    // replacing a value needs no new entry
    EXPECT_EQ(var_set("$X5", 20, "five"), ST_OK);
    EXPECT_EQ(get("$X5"), "five");
    // a removed entry makes room again
    ASSERT_EQ(var_unset("$X7", 20), ST_OK);
    EXPECT_EQ(var_set("$ONE_MORE", 20, "1"), ST_OK);
    EXPECT_EQ(get("$ONE_MORE"), "1");
    EXPECT_EQ(count_named("$X5"), 1);
}

TEST_F(Vars, FullTableWithOnlyRemovedEntriesLeft)
{
    int n = var_table_size();
    for (int i = 0; i < n; ++i) var_set("$Y" + std::to_string(i), 20, "y");
    for (int i = 0; i < n; i += 2) ASSERT_EQ(var_unset("$Y" + std::to_string(i), 20), ST_OK);
    // no entry is free, half are removed: searches must end and find all
    for (int i = 1; i < n; i += 2) EXPECT_EQ(get("$Y" + std::to_string(i)), "y");
    EXPECT_TRUE(var_is_missing("$Y0", 20));
    for (int i = 0; i < n; i += 2) ASSERT_EQ(var_set("$Z" + std::to_string(i), 20, "z"), ST_OK);
    for (int i = 1; i < n; i += 2) EXPECT_EQ(count_named("$Y" + std::to_string(i)), 1);
}

TEST_F(Vars, ReadOnlyNamesAndUserNamesHidingThem)
{
    EXPECT_EQ(get("$VAR_MAX"), "        1000");
    EXPECT_EQ(get("$mem_max"), "     4194304");
    EXPECT_EQ(get("$MEM_PRO_1D"), "       32768");
    EXPECT_EQ(get("$MEM_PRO_2D"), "      524288");
    EXPECT_EQ(get("$MEM_PRO_3D"), "     2097152");
    EXPECT_EQ(get("$VERSION"), "version 4.08 beta 14-feb-96");
    EXPECT_EQ(get("$ARG"), "0");
    g_input.home = "/home/someone";
    EXPECT_EQ(get("$HOME"), "/home/someone");
    g_input.macro_path = "/a /b";
    EXPECT_EQ(get("$RUZIRORO"), "/a /b");

    var_set("$VAR_MAX", 20, "7");
    EXPECT_EQ(get("$VAR_MAX"), "7");
    var_unset("$VAR_MAX", 20);
    EXPECT_EQ(get("$VAR_MAX"), "        1000");
    // read-only names are no entries of the table
    EXPECT_TRUE(var_is_missing("$VAR_MAX", 20));
}

TEST_F(Vars, ArgumentMarkInsideAMacro)
{
    g_input.level = 21;
    g_input.macro_args[21] = "  10 20";
    EXPECT_EQ(get("$ARG"), "1");
    g_input.macro_args[21] = "   ";
    EXPECT_EQ(get("$ARG"), "0");
}

TEST_F(Vars, RandomNumbers)
{
    std::string a = get("$RANDOMZ"), b = get("$RANDOM"), c = get("$RANDOMZ"), d = get("$RANDOM");
    // a restart repeats the sequence
    EXPECT_EQ(a, c);
    EXPECT_EQ(b, d);
    EXPECT_NE(a, b);
    double x = std::stod(a);
    EXPECT_GT(x, 0.0);
    EXPECT_LT(x, 1.0);
    EXPECT_EQ(a.size(), 24u);
    std::string g = get("$RANDOMG");
    EXPECT_EQ(g.size(), 24u);
}

TEST_F(Vars, ValueTextsOfReadOnlyNumbers)
{
    auto B = [](int n) { return std::string(n, ' '); };
    struct Case {
        std::string got, want;
    };
    const Case cases[] = {
        {ro_int(42), "          42"},
        {ro_int(-7), "          -7"},
        // fixed: 12 significant digits in 20 columns, then 4 blanks
        {ro_real(400), B(7) + "400.000000000" + B(4)},
        {ro_real(-1.5), B(6) + "-1.50000000000" + B(4)},
        {ro_real(0), B(7) + "0.00000000000" + B(4)},
        {ro_real(0.25), B(6) + "0.250000000000" + B(4)},
        {ro_real(999999999999.0), B(7) + "999999999999." + B(4)},
        // exponent form right-aligned in 24 columns
        {ro_real(1e12), B(6) + "0.100000000000E+13"},
        {ro_real(0.05), B(6) + "0.500000000000E-01"},
        {ro_real(-0.05), B(5) + "-0.500000000000E-01"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST_F(Vars, DumpListsEntriesInTableOrder)
{
    var_set("$EUE", 20, "three  ");
    var_set("$AAU", 20, "one");
    var_set("$B", 21, "tab\there");
    std::string out = capture_stdout([] { var_dump(); });
    // $B starts at 298 in context 21, $AAU and $EUE at 500 in context 20:
    // table order puts $B first and $EUE (set first) before $AAU
    EXPECT_EQ(out,
              " $B /            21 : tab here\n"
              " $EUE /            20 : three\n"
              " $AAU /            20 : one\n");
}

TEST_F(Vars, ParseIndex)
{
    struct Case {
        const char* ref;
        const char* base;
        bool ok;
        int index;
    };
    const Case cases[] = {
        {"$VAL[3]", "$VAL", true, 3},
        {"$VAL[0]", "$VAL", true, 0},
        {"$VAL[-2]", "$VAL", true, -2},
        {"$VAL[123456]", "$VAL", true, 123456},
        {"$VAL[           7]", "$VAL", true, 7},
        {"$VAL[  -7]", "$VAL", true, -7},
        {"$VAL[  ]", "$VAL", false, 0},
        {"$VAL[7 ]", "$VAL", false, 0},
        {"$VAL[- 7]", "$VAL", false, 0},
        {"$VAL[]", "$VAL", false, 0},
        {"$VAL[3", "$VAL", false, 0},
        {"$VAL[3]x", "$VAL", false, 0},
        {"$VAL[1.5]", "$VAL", false, 0},
        {"$VAL[A]", "$VAL", false, 0},
        {"$VALX[3]", "$VAL", false, 0},
        {"$VA[3]", "$VAL", false, 0},
        {"$VAL", "$VAL", false, 0},
    };
    for (const Case& c : cases) {
        int index = -999;
        EXPECT_EQ(var_parse_index(c.ref, c.base, index), c.ok) << c.ref;
        if (c.ok) {
            EXPECT_EQ(index, c.index) << c.ref;
        }
    }
}

TEST_F(Vars, ProbeNamesAndArrays)
{
    var_set("$P", 20, "1");
    var_set("$T[X]", 21, "1");
    struct Case {
        const char* name;
        int context;
        int status;
    };
    const Case cases[] = {
        {"$P", 20, ST_OK},
        {"$p", 22, ST_OK},
        {"$Q", 20, ST_ERROR},
        {"$T[X]", 21, ST_OK},
        {"$T[X]", 20, ST_ERROR},
        {"$T[Y]", 21, ST_ERROR},
        {"$T[]", 20, ST_OK},   // any element, of any context
        {"$TT[]", 20, ST_ERROR},
        {"$P[]", 20, ST_ERROR},
        {"$VAR_MAX", 20, ST_ERROR},   // read-only names are not entries
    };
    for (const Case& c : cases) EXPECT_EQ(var_probe(c.name, c.context), c.status) << c.name;
}

TEST_F(Vars, NextArrayKeyWalksTheTableOrder)
{
    // keys chosen so that the table order is known: collect it by walking
    var_set("$T[A]", 20, "1");
    var_set("$T[B]", 21, "2");
    var_set("$T[C]", 22, "3");   // another macro's element: not seen from 21
    var_set("$TX[D]", 20, "4");  // another array
    std::string order;
    for (int s = 1; s <= var_table_size(); ++s) {
        auto e = var_entry(s);
        if (e.name == "$T[A]" || e.name == "$T[B]") order += e.name.substr(3, 1);
    }
    ASSERT_EQ(order.size(), 2u);

    std::string key;
    ASSERT_EQ(var_next_array_key("t", 21, " ", key), ST_OK);
    EXPECT_EQ(key, order.substr(0, 1));
    ASSERT_EQ(var_next_array_key("t", 21, "\x7f", key), ST_OK);   // the protected blank
    EXPECT_EQ(key, order.substr(0, 1));
    ASSERT_EQ(var_next_array_key("T", 21, key, key), ST_OK);
    EXPECT_EQ(key, order.substr(1, 1));
    ASSERT_EQ(var_next_array_key("T", 21, key, key), ST_OK);
    EXPECT_EQ(key, "");

    // from the global context only $T[A] is seen
    ASSERT_EQ(var_next_array_key("T", 20, "", key), ST_OK);
    EXPECT_EQ(key, "A");
    ASSERT_EQ(var_next_array_key("T", 20, "a", key), ST_OK);   // keys are upper case
    EXPECT_EQ(key, "");

    // an array without elements: blank
    ASSERT_EQ(var_next_array_key("NONE", 20, "", key), ST_OK);
    EXPECT_EQ(key, "");
}

TEST_F(Vars, NextArrayKeyFailures)
{
    var_set("$T[A]", 20, "1");
    std::string key = "old";
    int st = ST_OK;
    EXPECT_EQ(capture_stdout([&] { st = var_next_array_key("U", 20, "A", key); }),
              " *** array : $U does not exists\n");
    EXPECT_EQ(st, ST_ERROR);

    // an element name longer than 32 characters is refused, not cut to a
    // name without its "]": there is no such array afterwards
    var_init();
    const std::string long_element = "$W[" + std::string(40, 'K') + "]";
    EXPECT_EQ(capture_stdout([&] { st = var_set(long_element, 20, "1"); }),
              " Variable name too long : " + long_element + "\n");
    EXPECT_EQ(st, ST_ERROR);
    EXPECT_EQ(capture_stdout([&] { st = var_next_array_key("W", 20, "", key); }), "");
    EXPECT_EQ(st, ST_OK);
    EXPECT_EQ(key, "");
}

// Two names that differ only past the 32nd character are two names: both
// are refused rather than cut to one variable; 32 characters still fit.
TEST_F(Vars, NamesLongerThanTheFieldAreRefused)
{
    const std::string fits = "$" + std::string(31, 'A');
    const std::string a = fits + "X", b = fits + "Y";
    int st = ST_OK;
    EXPECT_EQ(var_set(fits, 20, "kept"), ST_OK);
    for (const std::string& n : {a, b}) {
        EXPECT_EQ(capture_stdout([&] { st = var_set(n, 20, n); }), " Variable name too long : " + n + "\n");
        EXPECT_EQ(st, ST_ERROR);
        std::string v;
        capture_stdout([&] { st = var_get(n, 20, v); });
        EXPECT_EQ(st, ST_ERROR) << n;
    }
    std::string v;
    EXPECT_EQ(var_get(fits, 20, v), ST_OK);
    EXPECT_EQ(trim_right(v), "kept");
}

} // namespace
