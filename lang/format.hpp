// Number formatting: every number the program prints or writes goes
// through here, so that the layouts are the same everywhere.
//
//   In    integer right-aligned in n columns
//   Fn.d  fixed point, d decimals, n columns
//   Gn.d  d significant digits: fixed in n-4 columns plus 4 blanks when
//         0.1 <= |x| < 10^d (and for 0), else 0.ddddE+ee in n columns
//   An    text right-aligned in n columns, or its first n characters
//   nX    n blanks
// A number too wide for its field prints as n asterisks.
//
// List-directed output: a record begins with a blank; an integer item is a
// blank and its digits; a real item is a sign position and nine significant
// digits, fixed or exponent notation, whichever is shorter.
#pragma once
#include <string>
#include <string_view>
#include <vector>

std::string fmt_i(long long v, int w);
std::string fmt_f(double v, int w, int d);
std::string fmt_g(double v, int w, int d);
std::string fmt_e(double v, int w, int d);   // Ew.d: 0.ddddE+ee right-aligned
std::string fmt_a(std::string_view s, int w);
std::string fmt_x(int n);

// One list-directed item.
std::string ld_int(long long v);
std::string ld_real(double v);     // value is rounded as a float32 first
std::string ld_double(double v);   // same layout, for float64 values

// A list-directed record built item by item.
class ListRecord {
public:
    ListRecord& text(std::string_view s);
    ListRecord& i(long long v);
    ListRecord& r(double v);
    ListRecord& d(double v);
    // The whole record on one line (terminal output), with its leading blank.
    std::string str() const;
    // The record as written to a file: a new line starts (with a blank) when
    // the next item would reach column 80.
    std::vector<std::string> file_lines() const;
private:
    // A negative real right after a number gets one blank before its sign,
    // so that two numbers never touch and the record reads back.
    ListRecord& number(std::string item);
    std::vector<std::string> items_;
    bool last_is_number_ = false;
};

// Free-format (list-directed) reading of the first item of a text as a
// number. Returns 0 on success, 1 for a blank text, 2 for an unreadable one.
int fmt_read_number(std::string_view text, double& out);
// The same for a value kept as a float32: a number the float cannot hold
// (beyond its range, or infinite) is unreadable too.
int fmt_read_float(std::string_view text, double& out);

// Text helpers shared by the formatting users.
std::string trim_right(std::string_view s);
std::string trim_left(std::string_view s);
std::string trim(std::string_view s);
std::string upper(std::string_view s);
std::string lower(std::string_view s);
bool is_blank(std::string_view s);
// In place, without a copy: blanks off the front.
void erase_leading_blanks(std::string& s);
