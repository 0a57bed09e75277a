// The plot drivers: PostScript and HP-GL writers over a small interface.
// A driver writes whole lines to a PlotOut and keeps its pen and path
// marks in the PlotMarks of the file it writes, so that several plot files
// open at once never share a half-drawn path. The drivers know nothing of
// files or of the command language; the tests run them on strings.
#pragma once
#include <string>
#include <string_view>

// Where a driver's lines go; the line end is added by the sink.
class PlotOut {
public:
    virtual ~PlotOut() = default;
    virtual void line(std::string_view text) = 0;
};

// A sink that keeps every line, each with its line end.
class PlotStringOut : public PlotOut {
public:
    std::string text;
    void line(std::string_view t) override { text.append(t); text += '\n'; }
};

// The driver marks of one plot file.
struct PlotMarks {
    int pen = 1;          // PostScript: 1 no path pending, 0 a path is open; HP-GL: 1 pen down, 0 up
    int ps_segments = 0;  // PostScript segments since the last move or stroke
    int text_angle = 0;   // text direction in degrees
};

// The page mapping: ROTATE and the plot offsets (cm).
struct PlotFrame {
    int rotate = 0;
    float offset_x = 1.0f;
    float offset_y = 1.0f;
};

// The room a text takes on the page, in cm: along the way it runs, with
// a blank's room after it, and across it, with as much room beside it.
struct PlotTextSize {
    float run = 0.0f;
    float across = 0.0f;
};

// What one driver call works on.
struct PlotTarget {
    PlotOut& out;
    PlotMarks& marks;
    PlotFrame frame;
};

// PostScript.
// The font of every file: Helvetica of this size (cm).
constexpr float PS_FONT_CM = 0.25f;
void ps_begin(PlotTarget& t);
void ps_transform(const PlotFrame& f, float x, float y, float& px, float& py);
void ps_home(PlotTarget& t);
void ps_move(PlotTarget& t, float x, float y);
void ps_draw(PlotTarget& t, float x, float y);
void ps_text(PlotTarget& t, std::string_view text, float x, float y);
void ps_font(PlotTarget& t, float size_cm, int italic);
void ps_set_text_angle(PlotTarget& t, int degrees);
void ps_pen_style(PlotTarget& t, int n);
void ps_colour(PlotTarget& t, int n);
void ps_end_page(PlotTarget& t);
std::string ps_int_text(int value);
// The size of a text in the file's font.
PlotTextSize ps_text_size(std::string_view text);
// The way a text at text angle degrees runs in the plot's frame: the
// page turns with ROTATE, and the text with it.
int ps_text_run(const PlotFrame& f, int degrees);
// The text as a PostScript string body: "\", "(" and ")" escaped.
std::string ps_escape(std::string_view text);

// HP-GL.
// The character size of every file: width (cm), and height 1.4 times it.
constexpr float HPGL_CHAR_CM = 0.15f;
void hpgl_begin(PlotTarget& t);
void hpgl_transform(const PlotFrame& f, float x, float y, std::string& px, std::string& py);
void hpgl_home(PlotTarget& t);
void hpgl_move(PlotTarget& t, float x, float y);
void hpgl_draw(PlotTarget& t, float x, float y);
void hpgl_text(PlotTarget& t, std::string_view text, float x, float y);
void hpgl_font(PlotTarget& t, float size_cm, float slant_degrees);
void hpgl_direction(PlotTarget& t, int degrees);
void hpgl_pen(PlotTarget& t, int n);
void hpgl_colour(PlotTarget& t, int n);
void hpgl_end_page(PlotTarget& t);
std::string hpgl_int_text(int value);
// The size of a text in the file's characters.
PlotTextSize hpgl_text_size(std::string_view text);
// The way a text in direction degrees runs in the plot's frame: the
// direction does not turn with ROTATE, so a turned page turns it by 90.
int hpgl_text_run(const PlotFrame& f, int degrees);

// One driver as a table of its operations.
struct PlotDriver {
    void (*begin)(PlotTarget&);
    void (*home)(PlotTarget&);
    void (*move)(PlotTarget&, float, float);
    void (*draw)(PlotTarget&, float, float);
    void (*text)(PlotTarget&, std::string_view, float, float);
    void (*text_angle)(PlotTarget&, int);
    void (*pen_style)(PlotTarget&, int);
    void (*colour)(PlotTarget&, int);
    void (*end_page)(PlotTarget&);
    PlotTextSize (*text_size)(std::string_view);
    int (*text_run)(const PlotFrame&, int);
};

// The driver of a plotter type: 1 PostScript, 2 HP-GL, null for another.
const PlotDriver* plot_driver_for(int plotter);
