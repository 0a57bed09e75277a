// The expression evaluator: one table of expressions with their results or
// their error reports, then the number reader and the tidy rule.
// Expected values are worked out by hand: results carry 15 significant
// digits, tidied; numbers below 0.1 or from 10^15 on are in exponent form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "data/spectral.hpp"
#include "data/work_area.hpp"
#include "lang/channels.hpp"
#include "lang/expr.hpp"
#include "lang/format.hpp"
#include "lang/input.hpp"
#include "lang/status.hpp"
#include "lang/vars.hpp"
#include "tests/unit/lang/input_fixture.hpp"

using namespace orvu_test;

namespace {

// The evaluator depends on more than its text: variables, data areas, spectral parameters and
// end-of-file marks all feed it. Each test therefore starts from a full reset and sets only what
// its expressions read. TearDown does not repeat area_init, so points written to an area are left
// to the next SetUp.
class Expr : public testing::Test {
protected:
    void SetUp() override
    {
        reset_input();
        var_init();
        area_init();
        spec_set_defaults();
    }
    void TearDown() override
    {
        reset_input();
        var_init();
        spec_set_defaults();
    }
};

// One expression with everything it must produce. A report is compared to the character: message
// lines, the expression after one blank, then a dash for each character passed and "^" at the
// stop. For "(2+3))" five dashes put the mark under the surplus ")". The members are bare
// pointers, so text built at run time has to outlive the case.
struct Case {
    const char* expr;
    const char* result;   // value without trailing blanks; nullptr: an error
    const char* out;      // the report of an error (or "" on success)
    const char* incoming = "";
};

// Runs every case; the value of an evaluation starts as the incoming text.
void run(const Case* cases, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const Case& c = cases[i];
        std::string value = c.incoming;
        int st = -5;
        std::string out = capture_stdout([&] { st = expr_evaluate(c.expr, value); });
        if (c.result) {
            EXPECT_EQ(st, ST_OK) << c.expr;
            // Only the right side is trimmed; leading blanks belong to the result, as in the
            // padded "$VAR_MAX" and the bare "%".
            EXPECT_EQ(trim_right(value), c.result) << c.expr;
        } else {
            EXPECT_EQ(st, ST_ERROR) << c.expr;
            EXPECT_EQ(value, c.incoming) << c.expr;   // a failure leaves the value alone
        }
        EXPECT_EQ(out, c.out) << c.expr;
    }
}

// Takes the length from the array type, so a table can gain rows without a count to keep in step.
// The pointer form above serves tables built at run time.
template <size_t N>
void run(const Case (&cases)[N])
{
    run(cases, N);
}

// Rows are chosen so that another grouping would change the result: "2^3^2" is 8^2 = 64, not 2^9 =
// 512, and "1<2==1" is 1, where 1<(2==1) would be 0. Some rows come again in parentheses, because
// there the closing ")" applies the operator rather than the end of the text.
TEST_F(Expr, PrioritiesAndAssociativity)
{
    const Case cases[] = {
        {"2+3*4", "14", ""},
        {"(2+3)*4", "20", ""},
        {"(2+3*4)", "14", ""},
        {"2^3^2", "64", ""},          // left to right
        {"(2^3^2)", "64", ""},
        {"-2^2", "4", ""},            // unary minus binds tighter than ^
        {"(-2^2)", "4", ""},
        {"2^-1", "0.5", ""},
        {"2*-3", "-6", ""},
        {"-(2+3)", "-5", ""},
        {"+4", "4", ""},
        {"10-4-3", "3", ""},
        {"100/10/5", "2", ""},
        {"2 + 3 > 4", "1", ""},
        {"1<2==1", "1", ""},
        {"0|1&0", "0", ""},           // & and | share one priority
        {"1&0|1", "1", ""},
        {"!0+1", "2", ""},
        {"!5", "0", ""},
        {"!(1-1)", "1", ""},
        {"3 > 2 & 2 > 1", "1", ""},
        {"2 >= 2", "1", ""},
        {"2 <= 1", "0", ""},
        {"2 < 1", "0", ""},
        {"2 != 3", "1", ""},
        {"2 == 2.0", "1", ""},
        {"1+2 // 3", "33", ""},       // + before concatenation
        {"'x' ; 1+1", "x 2", ""},
        {"'a' // 'b' s= 'ab'", "a0", ""},   // s= before //
        {"  ( ( 1 + 2 ) )  ", "3", ""},
    };
    run(cases);
}

// E is an operator here, not part of the number: "2^2E1" is (2^2)E1 = 40, where a literal 2E1
// would make it 2^20. An exponent of 101 is refused although a double could hold the result. K
// multiplies by 1024, so 2.5K is 2560.
TEST_F(Expr, ExponentAndKilo)
{
    const Case cases[] = {
        {"1.5E2", "150", ""},
        {"(1.5E2)", "150", ""},
        {"1.5e2", "150", ""},
        {"2E-1", "0.2", ""},
        {"-1E2", "-100", ""},
        {"2^2E1", "40", ""},          // same priority as ^, left to right
        {"1E100", "0.100000000000000E+101", ""},
        {"1E101", nullptr, " *** expression error\n 1E101\n -----^\n"},
        {"2.5K", "2560", ""},
        {"(2.5K)", "2560", ""},
        {"1k+1", "1025", ""},
    };
    run(cases);
}

// Where a value is expected, "%" means the incoming text; after a value it is the remainder. "% %
// 5" with 17 coming in is thus 17 % 5 = 2. Operands are truncated toward zero, so 0.5 becomes a
// zero divisor and fails, and the result takes the sign of the left operand.
TEST_F(Expr, PercentAsValueAndAsRemainder)
{
    const Case cases[] = {
        {"7 % 3", "1", ""},
        {"(7 % 3)", "1", ""},
        {"-7 % 3", "-1", ""},
        {"7.9 % 3.2", "1", ""},      // operands truncated first
        {"7 % 0.5", nullptr, " *** expression error\n 7 % 0.5\n -------^\n"},
        {"(7 % 0.5)", nullptr, " *** expression error\n (7 % 0.5)\n --------^\n"},
        {"% + 1", "42", "", "41"},
        {"% % 5", "2", "", "17"},
        {"%", "  abc", "", "  abc"},
        {"% // '!'", "hi!", "", "hi"},
    };
    run(cases);
}

// The last fixed form is 999999999999999, with 15 digits; one more turns it into 0.1E+16, as the
// mantissa stays below 1. The low end works alike: 1/20 is 0.05, below 0.1, and prints as 0.5E-01
// with all its zeros.
TEST_F(Expr, ResultTexts)
{
    const Case cases[] = {
        {"3/2", "1.5", ""},
        {"4/2", "2", ""},
        {"1/3", "0.333333333333333", ""},
        {"2/3", "0.666666666666667", ""},
        {"-2/3", "-0.666666666666667", ""},
        {"1/20", "0.500000000000000E-01", ""},
        {"5-5", "0", ""},
        {"0-0.0", "0", ""},
        {"0.1+0.2", "0.3", ""},
        {"007", "7", ""},
        {"1.50", "1.5", ""},
        {"999999999999999", "999999999999999", ""},
        {"123456789012345678", "0.123456789012346E+18", ""},
        {"1E15", "0.100000000000000E+16", ""},
        // a negative number in exponent form keeps every digit
        {"-1E15", "-0.100000000000000E+16", ""},
        {"-1E20/3", "-0.333333333333333E+20", ""},
        // three-digit exponents keep their E, so the tidy rule leaves them
        {"1E-101", "0.100000000000000E-100", ""},
        {"-1E-101", "-0.100000000000000E-100", ""},
        {"7/0", nullptr, " *** expression error\n 7/0\n ---^\n"},
        {"(7/0)", nullptr, " *** expression error\n (7/0)\n ----^\n"},
        {"1/(1-1)", nullptr, " *** expression error\n 1/(1-1)\n -------^\n"},
    };
    run(cases);
}

// SUBST takes first and last positions, counted from 1 and both included: 2,4 of "abcdef" is
// "bcd". A range past the end is shortened or empty, yet 100,155 passes where 100,156 is refused.
// Without the separator HEADX returns the whole text and TAILX nothing, and a separator in first
// place leaves HEADX whole too. LEN counts trailing blanks that "s=" ignores.
TEST_F(Expr, Texts)
{
    const Case cases[] = {
        {"'ab' // 'cd'", "abcd", ""},
        {"('ab' // 'cd')", "abcd", ""},
        {"'ab' ; 'cd'", "ab cd", ""},
        {"\"dq\"", "dq", ""},
        {"'a ' // 'b'", "a b", ""},   // quoted blanks survive the trimming
        {"'a b' s= 'a b'", "1", ""},
        {"('a b' s= 'a b')", "1", ""},
        {"'a b' s= 'a  b'", "0", ""},
        {"'ab ' s= 'ab'", "1", ""},
        {"'ab' s! 'ac'", "1", ""},
        {"'ab' S! 'ab'", "0", ""},
        {"TOUPPER('abC1')", "ABC1", ""},
        {"TOLOWER('AbC')", "abc", ""},
        {"SUBST('abcdef',2,4)", "bcd", ""},
        {"SUBST('abc',2,5)", "bc", ""},
        {"SUBST('abc',100,155)", "", ""},
        {"SUBST('abc',0,2)", nullptr, " *** expression error\n SUBST('abc',0,2)\n ----------------^\n"},
        {"SUBST('abc',3,2)", nullptr, " *** expression error\n SUBST('abc',3,2)\n ----------------^\n"},
        {"SUBST('abc',100,156)", nullptr,
         " *** expression error\n SUBST('abc',100,156)\n --------------------^\n"},
        {"INDEX('abcdef','cd')", "3", ""},
        {"INDEX('abc','x')", "0", ""},
        {"INDEX('a b',' ')", "2", ""},
        {"HEADX('a.b','.')", "a", ""},
        {"HEADX('abc','x')", "abc", ""},
        {"HEADX('.ab','.')", ".ab", ""},
        {"TAILX('a.b','.')", "b", ""},
        {"TAILX('a::b::c','::')", "b::c", ""},
        {"TAILX('ab.','.')", "", ""},
        {"TAILX('abc','x')", "", ""},
        {"LEN(' ')", "1", ""},
        {"LEN('abc')", "3", ""},
        {"LEN('ab ')", "3", ""},
        {"LEN(SP(3))", "3", ""},
        {"'x' // SP(2) // 'y'", "x  y", ""},
        {"'x' // SP(0.5) // 'y'", "xy", ""},
        {"'x' // SP(-3) // 'y'", "xy", ""},
        {"LEN(SP(300))", "256", ""},
        {"HEAD('one two')", "one", ""},
        {"TAIL('one two three')", "two three", ""},
        {"TAIL('one')", "", ""},
        // unary + leaves its operand as it is, text or number
        {"+'abc'", "abc", ""},
        {"+'a ' // 'b'", "a b", ""},
        {"+007", "7", ""},
    };
    run(cases);
}

// Losing text is not an error: every row evaluates with ST_OK, and only the flag tells. It
// describes the latest evaluation, so it is read right after it. 250 + 2 + 2 + 2 is exactly 256
// and loses nothing; with "efg" the g would be character 257.
TEST_F(Expr, TextsCutAtTheLimitAreTold)
{
    // Whether the evaluation lost more than blanks to the 256 characters.
    const struct {
        const char* expr;
        bool cut;
    } cases[] = {
        {"'abc' // 'def'", false},
        {"'x' // SP(256)", false},                  // 257 characters, a blank lost
        {"SP(200) // SP(200)", false},
        {"SP(200) // SP(200) // 'y'", true},       // the y lost
        {"SP(250) // 'ab' // 'cd' // 'ef'", false},   // exactly 256
        {"SP(250) // 'ab' // 'cd' // 'efg'", true},
        {"LEN(SP(250) // 'abcdefg')", true},       // cut on the way, whatever the result
        {"'abc'", false},                          // each evaluation starts afresh
    };
    for (const auto& c : cases) {
        std::string value;
        capture_stdout([&] { EXPECT_EQ(expr_evaluate(c.expr, value), ST_OK) << c.expr; });
        EXPECT_EQ(expr_text_was_cut(), c.cut) << c.expr;
    }
}

// A quoted part counts as one word, so HEAD of "'a b' c" is "a b". In $D the first word is itself
// a variable name, and HEAD returns that variable's whole text, not just its first word.
TEST_F(Expr, WordsOfVariables)
{
    var_set("$L", 20, "first second third");
    var_set("$Q", 20, "'a b' c");
    var_set("$D", 20, "$L rest");
    const Case cases[] = {
        {"HEAD($L)", "first", ""},
        {"TAIL($L)", "second third", ""},
        {"HEAD(TAIL($L))", "second", ""},
        {"HEAD($Q)", "a b", ""},            // quotes removed
        {"HEAD($D)", "first second third", ""},   // a $ word is replaced
        {"INDEX($L,'second')", "7", ""},
        {"INDEX($L,' ')", "6", ""},
        {"HEADX($L,' ')", "first", ""},
    };
    run(cases);
}

// POWER2 behaves as 2 raised to the base-2 logarithm truncated toward zero. For 1000 that is 9.97,
// giving 2^9 = 512; for 0.3 it is -1.74, giving 2^-1 = 0.5, which is above its argument. SQRT(2)
// shows 14 digits because the fifteenth is a zero that tidying removes.
TEST_F(Expr, NumericFunctions)
{
    const Case cases[] = {
        {"COS(0)", "1", ""},
        {"cos(0)", "1", ""},
        {"SIN(0)", "0", ""},
        {"4*ATAN(1)", "3.14159265358979", ""},
        {"LOG(1)", "0", ""},
        {"LOG(EXP(2))", "2", ""},
        {"EXP(0)", "1", ""},
        {"EXP(1)", "2.71828182845905", ""},
        {"INT(-2.7)", "-2", ""},
        {"INT(2.7)", "2", ""},
        {"POWER2(1000)", "512", ""},
        {"POWER2(1024)", "1024", ""},
        {"POWER2(1)", "1", ""},
        {"POWER2(0.3)", "0.5", ""},
        {"ABS(-3)", "3", ""},
        {"SQRT(16)", "4", ""},
        {"SQRT(2)", "1.4142135623731", ""},
        {"MAX(2,5)", "5", ""},
        {"MIN(2,5)", "2", ""},
        {"MAX(-1,-2)", "-1", ""},
        {"MAX(1,2)*MIN(3,4)", "6", ""},
        {"COS(0)^2", "1", ""},
        {"-ABS(-2)", "-2", ""},
        {"LOG(0)", nullptr, " *** expression error\n LOG(0)\n ------^\n"},
        {"LOG(-1)", nullptr, " *** expression error\n LOG(-1)\n -------^\n"},
        {"POWER2(0)", nullptr, " *** expression error\n POWER2(0)\n ---------^\n"},
        {"COS('x')", nullptr, " *** error in arithmetic format\n *** expression error\n COS('x')\n --------^\n"},
    };
    run(cases);
}

// An index is evaluated before the lookup, so "$A[1+1]" finds $A[2], and names match in either
// case. $VAR_MAX can be read but does not count for EXIST, and its padding goes once it is used in
// arithmetic. A missing plain variable gives one message line, a missing element two. NEXTLM on an
// unknown array fails for a key but not for a blank.
TEST_F(Expr, VariablesElementsAndArrays)
{
    var_set("$A[2]", 20, "two");
    var_set("$N", 20, "5");
    var_set("$T[K1]", 20, "x");
    var_set("$T[K2]", 20, "y");
    const Case cases[] = {
        {"$N*2", "10", ""},
        {"$n+$N", "10", ""},
        {"$A[1+1]", "two", ""},
        {"$a[$N-3] // '!'", "two!", ""},
        {"$VAR_MAX", "        1000", ""},
        {"$VAR_MAX/10", "100", ""},
        {"+$VAR_MAX", "        1000", ""},   // unary + keeps the padding
        {"-$VAR_MAX", "-1000", ""},
        {"EXIST('A[2]')", "1", ""},
        {"EXIST('a[]')", "1", ""},
        {"EXIST('N')", "1", ""},
        {"EXIST('nope')", "0", ""},
        {"EXIST('VAR_MAX')", "0", ""},
        {"DBM('A')", "0", ""},
        {"NEXTLM('U',' ')", "", ""},
        {"$NOPE + 1", nullptr, " $NOPE : Not allocated variable\n $NOPE + 1\n -----^\n"},
        {"$A[3]", nullptr, " $A[3] : Not allocated variable\n *** expression error\n $A[3]\n -----^\n"},
        {"NEXTLM('U','X')", nullptr,
         " *** array : $U does not exists\n *** expression error\n NEXTLM('U','X')\n ---------------^\n"},
    };
    run(cases);

    // $T[K1] and $T[K2] are walked in table order, whichever comes first;
    // the blank after the last key is trimmed by "//"
    int k1 = 0, k2 = 0;
    // Entries are numbered from 1, which leaves 0 free to mean "not found" in the assertion after
    // the loop.
    for (int s = 1; s <= var_table_size(); ++s) {
        if (var_entry(s).name == "$T[K1]") k1 = s;
        if (var_entry(s).name == "$T[K2]") k2 = s;
    }
    ASSERT_TRUE(k1 && k2);
    // A blank key starts the walk and each key leads to the next one. Since ";" and "//" apply
    // from left to right, 'end' joins the whole text built so far: "K1 K2end", not "K1 K2 end".
    const Case walk[] = {
        k1 < k2 ? Case{"NEXTLM('T',' ') ; NEXTLM('T','K1') ; NEXTLM('T','K2') // 'end'", "K1 K2end", ""}
                : Case{"NEXTLM('T',' ') ; NEXTLM('T','K2') ; NEXTLM('T','K1') // 'end'", "K2 K1end", ""},
    };
    run(walk);
}

// EOF finds the channel by the name of the file open on it and returns that channel's mark. The
// mark is set by hand here, so nothing has to be read; a name that is open nowhere is an error,
// not 0.
TEST_F(Expr, EndOfFileMarks)
{
    TempDir dir;
    std::string path = dir.write("f.txt", "line\n");
    ASSERT_TRUE(channel_open(31, path, "r"));
    g_input.eof[31] = 1;
    // Held in a named string because the cases keep only its c_str(), and it is used by both
    // tables.
    std::string e1 = "EOF('" + path + "')";
    std::string out = " *** expression error\n EOF('nofile')\n -------------^\n";
    const Case cases[] = {
        {e1.c_str(), "1", ""},
        {"EOF('nofile')", nullptr, out.c_str()},
    };
    run(cases);
    g_input.eof[31] = 0;
    const Case again[] = {{e1.c_str(), "0", ""}};
    run(again);
    channel_close(31);
}

TEST_F(Expr, PointsOfTheDataAreas)
{
    // defaults: 64 points in 1D, 8 x 8 in 2D, 8 x 8 x 8 in 3D
    area_1d()[0] = 2.5f;
    area_1d()[63] = -1.0f;
    // Indices count from 1 and the last one runs fastest, so point (2,3) of an 8 x 8 set is at
    // offset 1 * 8 + 2 = 10. Swapped indices would read offset 17 instead.
    area_2d()[(2 - 1) * 8 + 3 - 1] = 7.0f;
    area_3d()[((1 - 1) * 8 + (2 - 1)) * 8 + 3 - 1] = 0.25f;
    // Fractional indices are truncated, so 1.9 is point 1. 1E12 is beyond an int32 and has to be
    // refused before any conversion could bring it back into range. Each axis is tested just
    // outside its own size.
    const Case cases[] = {
        {"VAL1D(1)", "2.5", ""},
        {"VAL1D(64)", "-1", ""},
        {"VAL1D(1.9)", "2.5", ""},
        {"VAL2D(2,3)", "7", ""},
        {"VAL3D(1,2,3)", "0.25", ""},
        {"VAL3D(8,8,8)", "0", ""},
        {"VAL1D(0)", nullptr, " *** expression error\n VAL1D(0)\n --------^\n"},
        {"VAL1D(65)", nullptr, " *** expression error\n VAL1D(65)\n ---------^\n"},
        {"VAL1D(1E12)", nullptr, " *** expression error\n VAL1D(1E12)\n -----------^\n"},
        {"VAL2D(9,1)", nullptr, " *** expression error\n VAL2D(9,1)\n ----------^\n"},
        {"VAL2D(1,9)", nullptr, " *** expression error\n VAL2D(1,9)\n ----------^\n"},
        {"VAL3D(1,1,9)", nullptr, " *** expression error\n VAL3D(1,1,9)\n ------------^\n"},
        {"VAL3D(0,1,1)", nullptr, " *** expression error\n VAL3D(0,1,1)\n ------------^\n"},
    };
    run(cases);
}

TEST_F(Expr, DataSetRunningPastItsAreaStopsAtTheEndOfTheWorkArray)
{
    // a 2D set larger than the rest of the work array may be recorded;
    // points beyond the array must not be read
    g_spec.si1_2d = 1 << 20;
    g_spec.si2_2d = 1 << 10;
    // Row 2^20, column 1 lies within the recorded sizes, so checking the indices alone would let
    // it pass. Its offset, (2^20 - 1) * 2^10, is just under 2^30 points, and only a comparison
    // with the work array stops it.
    std::string beyond = "VAL2D(" + std::to_string(1 << 20) + ",1)";
    std::string out = " *** expression error\n " + beyond + "\n " + std::string(beyond.size(), '-') + "^\n";
    const Case cases[] = {
        {"VAL2D(1,1)", "0", ""},
        {beyond.c_str(), nullptr, out.c_str()},
    };
    run(cases);
}

// The arguments are value, dimension and axis. Point 1 is the high-frequency end and the last
// point sits at the offset: for 8 points over 700 Hz from 100 Hz, point 1 is 7 * 700 / 7 + 100 =
// 800. Seconds are counted from point 1 at twice the width, so point 513 is 512 / 2048 = 0.25.
// Points are not rounded, hence 512.5.
TEST_F(Expr, UnitConversions)
{
    g_spec.si1_1d = 1024;
    g_spec.specw_1d = 1024;
    g_spec.offset_1d = 0;
    g_spec.freq_1d = 512;
    g_spec.si2_2d = 8;
    g_spec.specw_2_2d = 700;
    g_spec.offset_2_2d = 100;
    g_spec.freq_2_2d = 0;
    const Case cases[] = {
        {"ITOH(1024,1,1)", "0", ""},
        {"ITOH(1,1,1)", "1024", ""},
        {"HTOI(512,1,1)", "512.5", ""},
        {"ITOP(1,1,1)", "2", ""},
        {"PTOI(1,1,1)", "512.5", ""},
        {"HTOP(1024,1,1)", "2", ""},
        {"PTOH(2,1,1)", "1024", ""},
        {"ITOS(513,1,1)", "0.25", ""},
        {"STOI(0.25,1,1)", "513", ""},
        {"ITOH(1,1,7)", "1024", ""},   // the axis of a 1D set is not checked
        {"ITOH(1,2,2)", "800", ""},
        {"ITOH(8,2,2)", "100", ""},
        {"ITOH(1,4,1)", nullptr, " *** expression error\n ITOH(1,4,1)\n -----------^\n"},
        {"ITOH(1,0,1)", nullptr, " *** expression error\n ITOH(1,0,1)\n -----------^\n"},
        {"ITOH(1,2,3)", nullptr, " *** expression error\n ITOH(1,2,3)\n -----------^\n"},
        {"HTOP(1,2,2)", nullptr, " *** expression error\n HTOP(1,2,2)\n -----------^\n"},   // frequency 0
    };
    run(cases);
}

// A result that is not finite (too large for a double, or no number at
// all) fails the operator or function that made it, like LOG(0); nothing
// is pushed, so an expression around it fails there too.
TEST_F(Expr, ResultsThatAreNotFiniteFail)
{
    // Read back as VAL1D(5), to show that a value fetched from the data is checked like a computed
    // one.
    area_1d()[4] = INFINITY;
    g_spec.freq_1d = 512;
    auto error_at = [](const std::string& expr, size_t pos) {
        return " *** expression error\n " + expr + "\n " + std::string(pos, '-') + "^\n";
    };
    auto at_end = [&](const std::string& expr) { return error_at(expr, expr.size()); };
    // Large numbers are quoted so that they are read whole, past the limit of 100 on the E
    // operator. The unit conversions fail sooner than a double would: PTOH('1E37',1,1) is 1E37 *
    // 512 = 5.12E39, too large for a float32 only.
    const std::vector<std::string> failing = {
        "SQRT(-1)", "EXP(710)", "2^1024", "(-8)^0.5", "1/3E-320", "'1E200'*'1E200'", "'1E308'+'1E308'",
        "-'1E308'-'1E308'", "-'1E999'", "1E100E100E100E100", "'1E999'%2", "COS('1E999')", "SIN('1E999')",
        "LOG('1E999')", "INT('1E999')", "POWER2('1E999')", "ABS('-1E999')", "MAX('1E999',1)",
        "MIN('-1E999',1)", "VAL1D(5)", "PTOH('1E37',1,1)", "HTOP('1E300',1,1)", "ITOH('1E40',1,1)",
    };
    // All reports are built before the first c_str() is taken. If the vector still grew
    // afterwards, its strings could move and leave the cases with dangling pointers.
    std::vector<std::string> outs;
    for (const std::string& e : failing) outs.push_back(at_end(e));
    std::vector<Case> cases;
    for (size_t i = 0; i < failing.size(); ++i) cases.push_back({failing[i].c_str(), nullptr, outs[i].c_str()});
    // inside parentheses the operator fails at the ")" that applies it
    const std::string inner = "(2^1024)-1", inner_out = error_at(inner, 7);
    const std::string atan = "ATAN('1E999')";
    cases.push_back({inner.c_str(), nullptr, inner_out.c_str()});
    // finite results of the same operators still pass
    cases.push_back({atan.c_str(), "1.5707963267949", ""});
    // These sit just inside the range of a double: 2^1023 is its largest power of two, and
    // EXP(709) passes where EXP(710) fails above. An infinite operand is accepted as long as the
    // result is finite, as in the comparison and in ATAN.
    cases.push_back({"2^1023", "0.898846567431158E+308", ""});
    cases.push_back({"EXP(709)", "0.821840746155497E+308", ""});
    cases.push_back({"'1E999'>1", "1", ""});
    run(cases.data(), cases.size());
}

TEST_F(Expr, ErrorReports)
{
    // Nestings on either side of the stack limit: 19 levels evaluate, 20 do not. Nineteen minus
    // signs, an odd number, turn 1 into -1, and nineteen times "1+" before the last 1 gives 20.
    std::string deep_ok, deep_bad, wide_ok, wide_bad;
    for (int i = 0; i < 19; ++i) deep_ok += "-(";
    deep_ok += "1" + std::string(19, ')');
    for (int i = 0; i < 20; ++i) deep_bad += "-(";
    deep_bad += "1" + std::string(20, ')');
    for (int i = 0; i < 19; ++i) wide_ok += "1+(";
    wide_ok += "1" + std::string(19, ')');
    for (int i = 0; i < 20; ++i) wide_bad += "1+(";
    wide_bad += "1" + std::string(20, ')');
    // Twenty times "-(" is 40 characters, all passed before the stop, so the mark is under the 1.
    std::string deep_out = " *** expression stack full\n " + deep_bad + "\n " + std::string(40, '-') + "^\n";
    // the twentieth value and operator are stacked; the stop is before its "("
    std::string wide_out = " *** expression stack full\n " + wide_bad + "\n " + std::string(59, '-') + "^\n";
    // Errors of form are marked where the reading stopped, such as the opening quote of an
    // unclosed text. Errors found on applying an operator are marked after all that was read, as
    // for "'a' + 1". Only one sign may precede a value, and a function name needs its "(" directly
    // behind it.
    const Case cases[] = {
        {"(2+3))", nullptr, " *** missing (\n (2+3))\n -----^\n"},
        {"2]", nullptr, " *** missing (\n 2]\n -^\n"},
        {"(2+3", nullptr, " *** missing )\n (2+3\n ----^\n"},
        {"COS(0", nullptr, " *** missing )\n COS(0\n -----^\n"},
        {"2 +", nullptr, " *** error in getting literal value\n 2 +\n ---^\n"},
        {"", nullptr, " *** error in getting literal value\n  \n ^\n"},
        {"--2", nullptr, " *** error in getting literal value\n --2\n -^\n"},
        {"COS (0)", nullptr, " *** error in getting literal value\n COS (0)\n ^\n"},
        {"2 @ 3", nullptr, " *** unknown expression\n 2 @ 3\n --^\n"},
        {"2 s 3", nullptr, " *** unknown expression\n 2 s 3\n --^\n"},
        {"'abc", nullptr, " *** error in processing quoted string\n 'abc\n ^\n"},
        {"'a' + 1", nullptr, " *** error in arithmetic format\n *** expression error\n 'a' + 1\n -------^\n"},
        {"MAX(1)", nullptr, " *** stack underflow\n MAX(1)\n ------^\n"},
        {"1,2", nullptr, " *** syntax error in expression\n 1,2\n ---^\n"},
        {deep_ok.c_str(), "-1", ""},
        {deep_bad.c_str(), nullptr, deep_out.c_str()},
        {wide_ok.c_str(), "20", ""},
        {wide_bad.c_str(), nullptr, wide_out.c_str()},
    };
    run(cases);
}

// Reading skips leading blanks and stops at the next one, so " 12 34" is 12. Empty and blank texts
// fail without a message, while malformed ones print a report.
TEST_F(Expr, NumberReader)
{
    struct NumCase {
        const char* text;
        int status;
        double value;
        const char* out;
    };
    const NumCase cases[] = {
        {"2.5K", ST_OK, 2560, ""},
        {"1k", ST_OK, 1024, ""},
        {" 12 34", ST_OK, 12, ""},
        {"  4194304", ST_OK, 4194304, ""},
        {"1.5E3", ST_OK, 1500, ""},
        {"0.100000000000000E+21", ST_OK, 1e20, ""},
        {"-4", ST_OK, -4, ""},
        {"", ST_ERROR, 0, ""},
        {"    ", ST_ERROR, 0, ""},
        {"abc", ST_ERROR, 0, " *** error in arithmetic format\n"},
        {"1.2.3", ST_ERROR, 0, " *** error in arithmetic format\n"},
    };
    for (const NumCase& c : cases) {
        double v = -99;
        int st = -5;
        EXPECT_EQ(capture_stdout([&] { st = expr_text_to_number(c.text, v); }), c.out) << c.text;
        EXPECT_EQ(st, c.status) << c.text;
        // The number is compared only on success; what a failed reading leaves in it is not
        // settled here.
        if (c.status == ST_OK) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
}

// Whole-number results, and results computed from them, print as the G
// edit with 15 significant digits and the tidy rule have them, on both
// sides of 10^15 where the fixed form ends.
TEST_F(Expr, WholeNumbersAsTheGEditPrintsThem)
{
    // Builds the expected text without the evaluator. A sign after the first character, with no E
    // in the text, is an exponent whose letter was dropped, as the G edit does for three digits.
    // The search starts at 1 to pass over the sign of the number itself.
    auto g_text = [](double v) {
        std::string s = trim(fmt_g(v, 22, 15));
        if (s.find('E') == std::string::npos) {
            size_t sign = s.find_first_of("+-", 1);
            if (sign != std::string::npos) s.insert(sign, "E");
        }
        // Minus zero compares equal to 0.0, so the "-(v-v)" form is expected as "0", without a
        // sign.
        return v == 0.0 ? std::string("0") : expr_tidy_number(s);
    };
    std::vector<double> values = {1, 7, 10, 99, 100, 65536, 999999999999999, 1e15, 1e15 + 2, 4503599627370496,
                                  9007199254740993.0, 123456789012345, 100000000000000, 1e17};
    // Adds the neighbours of each power of ten up to 10^15, where the number of digits changes: 99
    // and 101 around 100, for instance. The first round adds 0 and 2.
    for (double p = 1; p < 1e16; p *= 10) {
        values.push_back(p - 1);
        values.push_back(p + 1);
    }
    for (double v0 : values) {
        for (double v : {v0, -v0}) {
            char lit[64];
            // Writes every digit and no exponent, because an E in the expression would be an
            // operator. A negative value puts its sign behind another operator, as in "-7*3--7*2";
            // that is one binary and one unary minus, which is allowed, unlike "--2".
            std::snprintf(lit, sizeof lit, "%.0f", v);
            struct Form {
                std::string expr;
                double value;
            };
            const Form forms[] = {
                {std::string("(") + lit + ")", v},
                {std::string(lit) + "*3-" + lit + "*2", v * 3 - v * 2},
                {std::string(lit) + "+0.5", v + 0.5},
                {std::string("(") + lit + "*2+1)/2", (v * 2 + 1) / 2},
                {std::string("-(") + lit + "-" + lit + ")", -(v - v)},
                {std::string("1/(") + lit + "*0-0)", 0},   // error either way
            };
            // Must stay a reference: the skip below recognises the first form by its address. With
            // a copy the addresses would never match, and nothing from 10^14 on would be tested.
            for (const Form& f : forms) {
                // past 10^14 the steps' texts are already rounded
                if (std::fabs(v) >= 1e14 && &f != &forms[0]) continue;
                std::string value;
                int st = ST_ERROR;
                std::string out = capture_stdout([&] { st = expr_evaluate(f.expr, value); });
                // Recognises the division form by its prefix. Its divisor is zero or minus zero
                // depending on the sign of v, and both must be refused.
                if (f.expr.rfind("1/(", 0) == 0) {
                    EXPECT_EQ(st, ST_ERROR) << f.expr;
                    continue;
                }
                ASSERT_EQ(st, ST_OK) << f.expr << out;
                EXPECT_EQ(trim_right(value), g_text(f.value)) << f.expr;
            }
        }
    }
    // 0*-1 is minus zero in double arithmetic: as a divisor it fails like plain zero, and in a sum
    // it has no effect. Unary + is also tried on a computed value and on a text that is later used
    // as a number.
    const Case cases[] = {
        {"1/(0*-1)", nullptr, " *** expression error\n 1/(0*-1)\n --------^\n"},
        {"(0*-1)+0.25", "0.25", ""},
        {"+(2*3)+1", "7", ""},
        {"+'12'*2", "24", ""},
    };
    run(cases);
}

// Zeros are removed only behind a decimal point, or "100" would become "1". If nothing is left in
// front of the point, as in ".0", a single 0 remains. Leading blanks go only when the text is
// changed at all, so "  100" keeps its own.
TEST_F(Expr, TidyRule)
{
    struct TidyCase {
        const char* in;
        const char* out;
    };
    const TidyCase cases[] = {
        {"  12.500  ", "12.5"},
        {"10.", "10"},
        {"100", "100"},              // no point: unchanged
        {"  100", "  100"},
        {"0.000", "0"},
        {".0", "0"},
        {"  .50", ".5"},
        {"-0.50", "-0.5"},
        {"0.5", "0.5"},
        {" 0.100E+05", " 0.100E+05"},   // exponent form: unchanged
    };
    for (const TidyCase& c : cases) EXPECT_EQ(expr_tidy_number(c.in), c.out) << c.in;
}

} // namespace
