// The PostScript and HP-GL drivers, byte for byte on string sinks. The
// expected page coordinates are worked out by hand: 28.346457 points per
// cm, page origin (17, 820), offsets added to the plot's cm.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gui/plot_driver.hpp"

namespace {

// A driver target with its own sink and marks.
struct Page {
    // Tests read out and marks directly after calling a driver on t, so t has to refer to these
    // two members of the same Page, and a copied Page would keep drawing into the first one's
    // sink.
    PlotStringOut out;
    PlotMarks marks;
    PlotTarget t;
    explicit Page(PlotFrame f = PlotFrame{}) : t{out, marks, f} {}
    // The text written since the last call.
    std::string take()
    {
        // Only the text is cleared. The marks stay, so pen state and segment counts carry over
        // from one take to the next.
        std::string s = out.text;
        out.text.clear();
        return s;
    }
};

// Splits at newlines and drops them, so "a\n\nb\n" gives "a", "" and "b", and empty text gives no
// lines. The last line is expected to end in a newline too.
std::vector<std::string> lines_of(const std::string& s)
{
    std::vector<std::string> v;
    size_t p = 0;
    while (p < s.size()) {
        size_t e = s.find('\n', p);
        v.push_back(s.substr(p, e - p));
        p = e + 1;
    }
    return v;
}

// The one-letter operators l, m, s and n defined here are the ones the expected strings below are
// written in.
const char* const kPsPrologue =
    "%! ORVU V4\n"
    " initgraphics initmatrix\n"
    " % ******************************************\n"
    " % * ORVU 3D, 2D and 1D NMR PostScript File *\n"
    " % * Creator:  ORVU Version: 3              *\n"
    " % ******************************************\n"
    " /l /lineto load def\n"
    " /m /moveto load def\n"
    " /s /stroke load def\n"
    " /n /newpath load def\n"
    " /Helvetica         findfont\n"
    " 7 scalefont\n"
    " setfont\n"
    " .25 setlinewidth\n"
    " [] 0 setdash\n"
    " 0 setgray\n"
    " n\n";

// ---------------------------------------------------------------------------
// PostScript

TEST(PostScriptDriver, PrologueStartsThePageWithNoPathOpen)
{
    Page p;
    // Set to the opposite of the expected value, so the check below proves that ps_begin itself
    // resets the mark.
    p.marks.pen = 0;
    ps_begin(p.t);
    EXPECT_EQ(p.take(), kPsPrologue);
    EXPECT_EQ(p.marks.pen, 1);
    // Only the first line starts in column 1; the comment lines are 44 wide.
    std::vector<std::string> l = lines_of(kPsPrologue);
    for (size_t i = 1; i < l.size(); ++i) EXPECT_EQ(l[i][0], ' ') << i;
    // Indices 2 to 5 are the comment box; the leading blank makes 44 characters into 45.
    for (size_t i = 2; i <= 5; ++i) EXPECT_EQ(l[i].size(), 45u) << i;
}

TEST(PostScriptDriver, MovesDrawsAndStrokes)
{
    Page p;
    ps_move(p.t, 0, 0);       // (17 + S, 820 - S)
    // Without rotation plot y runs along page x and plot x runs down the page. With the default
    // offsets of 1, (1, 2) becomes 17 + 28.346457 * 3 = 102.04 and 820 - 28.346457 * 2 = 763.31.
    ps_draw(p.t, 1, 2);       // (17 + 3S, 820 - 2S)
    // A draw to the point already reached is still written out.
    ps_draw(p.t, 1, 2);
    ps_move(p.t, 0, 0);       // the open path is stroked first
    ps_move(p.t, 0, 0);       // nothing pending: no stroke
    EXPECT_EQ(p.take(),
              " n   45.35  791.65 m\n"
              "   102.04  763.31 l\n"
              "   102.04  763.31 l\n"
              " s\n"
              " n   45.35  791.65 m\n"
              " n   45.35  791.65 m\n");
    EXPECT_EQ(p.marks.pen, 1);
    EXPECT_EQ(p.marks.ps_segments, 0);
}

TEST(PostScriptDriver, LongPathsAreStrokedEvery520Segments)
{
    Page p;
    // Minus 1 cancels the default offsets, which leaves the bare page origin.
    ps_move(p.t, -1, -1);
    // Twice 520 draws, so the second break lands on 1040 only if the segment count restarts after
    // the first.
    for (int i = 0; i < 1040; ++i) ps_draw(p.t, -1, -1);   // page (17, 820)
    std::vector<std::string> l = lines_of(p.take());
    ASSERT_EQ(l.size(), 1041u);
    // The continuation strokes the path and opens a new one at the point just reached, so the
    // drawn line has no gap. It shares a line with its draw, which keeps the total at one move
    // plus 1040 draws.
    const std::string cont = "    17.00  820.00 l s n    17.00  820.00 m";
    std::vector<size_t> at;
    for (size_t i = 0; i < l.size(); ++i)
        if (l[i].find(" l s n ") != std::string::npos) at.push_back(i);
    ASSERT_EQ(at, (std::vector<size_t>{520, 1040}));
    EXPECT_EQ(l[520], cont);
    EXPECT_EQ(l[519], "    17.00  820.00 l");
    // The path stays open after the continuation: a move strokes it.
    ps_move(p.t, -1, -1);
    EXPECT_EQ(lines_of(p.take())[0], " s");
}

// The three cases fit a page rotation of angle - 90 - 90 * rotate. A result of 0 needs no rotate,
// and otherwise gsave and grestore keep the turn from reaching later output. With zero offsets
// plot point (0, 0) lands at x 17, or at x 592 when rotated.
TEST(PostScriptDriver, TextTurnsWithTheAngleAndTheRotation)
{
    struct Case {
        const char* what;
        int rotate;
        int angle;
        std::string want;
    };
    const Case cases[] = {
        {"rotate 0, angle 0: a quarter turn", 0, 0,
         "  17.0000000  820.000000 m\n gsave -90 rotate\n (T) show\n  grestore \n"},
        {"rotate 0, angle 90: upright, no rotation lines", 0, 90, "  17.0000000  820.000000 m\n (T) show\n"},
        {"rotate 1, angle 0: a half turn", 1, 0,
         "  592.000000  820.000000 m\n gsave -180 rotate\n (T) show\n  grestore \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Offsets 0; the plot point is (0, 0) for rotate 1 and (-1, -1) shifted back for rotate 0.
        Page p(PlotFrame{c.rotate, 0.0f, 0.0f});
        ps_set_text_angle(p.t, c.angle);
        // The trailing blanks must not appear in the shown string.
        ps_text(p.t, "T   ", 0, 0);
        EXPECT_EQ(p.take(), c.want);
    }
}

TEST(PostScriptDriver, TextIsEscapedSoItCannotBreakOrRunAsCode)
{
    // Both parentheses and the backslash get a backslash in front, even where the parentheses
    // balance.
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"a(b)c\\", "(a\\(b\\)c\\\\) show"},
        {"unbalanced ) showpage (", "(unbalanced \\) showpage \\() show"},
        {"no specials %!", "(no specials %!) show"},
        {"", "() show"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Page p(PlotFrame{0, 0.0f, 0.0f});
        // Angle 90 on an unrotated page writes no rotation lines, so the show is always at index
        // 1, right after the move.
        ps_set_text_angle(p.t, 90);
        ps_text(p.t, c.text, 0, 0);
        EXPECT_EQ(lines_of(p.take())[1], std::string(" ") + c.shown);
    }
}

TEST(PostScriptDriver, TextStrokesAPendingPathFirst)
{
    Page p(PlotFrame{0, 0.0f, 0.0f});
    ps_move(p.t, 0, 0);
    ps_draw(p.t, 0, 0);
    ps_set_text_angle(p.t, 90);
    ps_text(p.t, "x", 0, 0);
    std::vector<std::string> l = lines_of(p.take());
    // Move, draw, stroke, text position and show.
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[2], " s");
    EXPECT_EQ(p.marks.pen, 1);
}

TEST(PostScriptDriver, PenStylesAndColours)
{
    // Styles 5 to 8 repeat the four dash patterns with the wider line: 6 gives width 1 with [4 2].
    const char* const widths[] = {".25", ".25", ".25", ".25", "1", "1", "1", "1"};
    const char* const dashes[] = {"[] 0", "[4 2] 0", "[2 4] 0", "[8 2 2 2] 4"};
    const char* const colours[] = {"0.0 0.0 0.0", "1.0 0.0 0.0", "1.0 1.0 0.0", "0.0 1.0 0.0",
                                   "0.0 1.0 1.0", "0.0 0.0 1.0", "1.0 0.0 1.0", "1.0 1.0 1.0"};
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        Page p;
        ps_pen_style(p.t, n);
        EXPECT_EQ(p.take(), std::string(" ") + widths[n - 1] + " setlinewidth\n " + dashes[(n - 1) % 4] +
                                " setdash\n");
        ps_colour(p.t, n);
        EXPECT_EQ(p.take(), std::string(" ") + colours[n - 1] + " setrgbcolor\n");
    }
    // Out of range: only the pending stroke is written.
    Page p;
    // The draw leaves a path pending before each call, so the lone stroke shows that a bad number
    // writes no setting and the previous one stays in force.
    for (int n : {0, 9, -1}) {
        ps_draw(p.t, 0, 0);
        p.take();
        ps_pen_style(p.t, n);
        EXPECT_EQ(p.take(), " s\n");
        ps_draw(p.t, 0, 0);
        p.take();
        ps_colour(p.t, n);
        EXPECT_EQ(p.take(), " s\n");
    }
}

TEST(PostScriptDriver, FontSizeAndEndOfPage)
{
    Page p;
    // The size is given in cm and font number 1 selects the oblique face.
    ps_font(p.t, 1.0f, 1);   // 28.346456 points, cut to 28
    EXPECT_EQ(p.take(), " /Helvetica-Oblique findfont\n 28 scalefont\n setfont\n");
    ps_move(p.t, 0, 0);
    ps_draw(p.t, 0, 0);
    p.take();
    ps_end_page(p.t);
    // In PostScript showpage resets the graphics state; the surrounding gsave and grestore carry
    // font, pen and colour over to the next page.
    EXPECT_EQ(p.take(), " s\n gsave showpage grestore\n");
    ps_end_page(p.t);
    EXPECT_EQ(p.take(), " gsave showpage grestore\n");
}

TEST(PostScriptDriver, CoordinatesNeverTurnIntoUnreadableWords)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        float x, y;
        std::string want;
    };
    const Case cases[] = {
        // 820 + S * 4999 is too wide for F8.2: written in full after a blank.
        {"too wide for the field", -5000.0f, -1.0f, " n   17.00 142523.94 m"},
        {"not a number goes to 0", nan, nan, " n    0.00    0.00 m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With offsets of 1, x = -5000 gives page y 820 + 28.346457 * 4999 = 142523.94, while y =
        // -1 gives page x 17. For not-a-number the page coordinate itself becomes 0, not the page
        // origin.
        Page p(PlotFrame{0, 1.0f, 1.0f});
        ps_move(p.t, c.x, c.y);
        EXPECT_EQ(lines_of(p.take())[0], c.want);
    }
    Page p;
    ps_move(p.t, inf, -inf);
    ps_draw(p.t, inf, nan);
    ps_set_text_angle(p.t, 90);
    ps_text(p.t, "t", -inf, inf);
    std::string s = p.take();
    // A Fortran F8.2 field fills with asterisks when the number does not fit.
    EXPECT_EQ(s.find('*'), std::string::npos) << s;
    EXPECT_EQ(s.find("nf"), std::string::npos) << s;
    EXPECT_EQ(s.find("NaN"), std::string::npos) << s;
}

// ---------------------------------------------------------------------------
// HP-GL

TEST(HpglDriver, BeginSetsPenUpFontAndDirection)
{
    Page p;
    // Here 0 means the pen is up, whereas the PostScript tests expect 1 when no path is pending.
    p.marks.pen = 1;
    hpgl_begin(p.t);
    EXPECT_EQ(p.take(),
              " PU;PA0,0;IN;DF;\n"
              " CS0;SI 0.150000006 0.210000008;\n"
              " SL 0.00000000;\n"
              " DI 1 0;\n");
    EXPECT_EQ(p.marks.pen, 0);
}

// The scale is 400 plotter units per cm, so with offsets of 1 the point (1, 0.5) becomes 800,600.
// PU and PD are written only when the pen state changes, and home goes to 0,0 without adding the
// offsets.
TEST(HpglDriver, PenGoesDownAndUpOnlyWhenNeeded)
{
    Page p;
    p.marks.pen = 0;          // as a new file starts
    hpgl_move(p.t, 0, 0);     // offsets (1, 1): 400, 400
    hpgl_draw(p.t, 1, 0);
    hpgl_draw(p.t, 1, 0.5f);
    hpgl_move(p.t, 2, 2);
    hpgl_home(p.t);
    hpgl_draw(p.t, 0, 0);
    hpgl_home(p.t);
    EXPECT_EQ(p.take(),
              " PA400,400\n"
              " PD;PA800,400\n"
              " PA800,600\n"
              " PU;PA1200,1200\n"
              " PA0,0\n"
              " PD;PA400,400\n"
              " PU;PA0,0\n");
    EXPECT_EQ(p.marks.pen, 0);
}

TEST(HpglDriver, RotationTurnsThePlotAQuarterClockwise)
{
    std::string x, y;
    // Rotated, x is 3 * 400 and y is -2 * 400.
    hpgl_transform(PlotFrame{1, 0.0f, 0.0f}, 2, 3, x, y);
    EXPECT_EQ(x + "," + y, "1200,-800");
    hpgl_transform(PlotFrame{0, 0.0f, 0.0f}, 2, 3, x, y);
    EXPECT_EQ(x + "," + y, "800,1200");
    // Toward zero, not down.
    hpgl_transform(PlotFrame{0, 0.0f, 0.0f}, -0.0049f, 0.0049f, x, y);
    EXPECT_EQ(x + "," + y, "-1,1");
}

TEST(HpglDriver, CoordinatesBeyondAnIntAreHeldAtThePlotterLimit)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::string x, y;
    hpgl_transform(PlotFrame{0, 0.0f, 0.0f}, inf, -1e30f, x, y);
    // The limit is 2^30 - 1 in both directions.
    EXPECT_EQ(x + "," + y, "1073741823,-1073741823");
    // Rotation swaps the axes, so the infinite y shows up as x and the not-a-number x becomes the
    // 0.
    hpgl_transform(PlotFrame{1, 0.0f, 0.0f}, nan, inf, x, y);
    EXPECT_EQ(x + "," + y, "1073741823,0");
}

// The values fit 100 times cosine and sine, cut toward zero, with pi taken as about 3.1415: the
// sine for 90 falls just short of 1 and gives 99, and 30 gives 86 and 49. A more exact pi would
// change these strings. Angle 0 has its own form, 1 0.
TEST(HpglDriver, DirectionInDegrees)
{
    const struct {
        int degrees;
        const char* line;
    } cases[] = {
        {0, " DI 1 0;\n"}, {90, " DI 0 99;\n"}, {45, " DI 70 70;\n"}, {30, " DI 86 49;\n"},
        {180, " DI -99 0;\n"}, {-90, " DI 0 -99;\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        Page p;
        hpgl_direction(p.t, c.degrees);
        EXPECT_EQ(p.take(), c.line);
        EXPECT_EQ(p.marks.text_angle, c.degrees);
    }
}

TEST(HpglDriver, LabelsEndWithTheEndOfTextByteAndNeverHoldOne)
{
    Page p;
    // Puts the pen down, so the first label has to lift it; the second finds it up and writes no
    // PU.
    hpgl_draw(p.t, 0, 0);
    p.take();
    // Byte 3 ends an HP-GL label. Left inside the text, it would make the plotter run PG as a
    // command; with it dropped, PG is plain label text. Trailing blanks go as well.
    hpgl_text(p.t, std::string("ab\3PG;cd  "), 1, 1);
    EXPECT_EQ(p.take(), std::string(" PU;PA800,800\n LO1;LBabPG;cd\3\n"));
    // An empty label still moves and writes its terminator.
    hpgl_text(p.t, "", 0, 0);
    EXPECT_EQ(p.take(), std::string(" PA400,400\n LO1;LB\3\n"));
}

TEST(HpglDriver, PensColoursAndPageEnd)
{
    Page p;
    hpgl_pen(p.t, 3);
    hpgl_colour(p.t, 3);
    // The height is 1.4 times the width, and the slant is written as the tangent of the angle,
    // slightly under 1 for 45 degrees.
    hpgl_font(p.t, 1.0f, 45.0f);
    hpgl_end_page(p.t);
    EXPECT_EQ(p.take(), " SP0;SP 3;\n SP0;SP 3;\n CS0;SI 1.00000000 1.39999998;\n SL 0.999953687;\n PG1;\n");
}

TEST(PlotDriverTable, PlotterTypesSelectTheirDriver)
{
    // Asserted, not just expected, because both pointers are dereferenced below.
    ASSERT_NE(plot_driver_for(1), nullptr);
    ASSERT_NE(plot_driver_for(2), nullptr);
    EXPECT_EQ(plot_driver_for(0), nullptr);
    EXPECT_EQ(plot_driver_for(3), nullptr);
    Page p;
    // The end-of-page text differs between the two drivers, so it shows which one each number
    // selected.
    plot_driver_for(1)->end_page(p.t);
    plot_driver_for(2)->end_page(p.t);
    EXPECT_EQ(p.take(), " gsave showpage grestore\n PG1;\n");
}

} // namespace
