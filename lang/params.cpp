/*
 * Turns the text that param_get_string delivers into numbers, answers, units, devices and axis
 * codes, and adds integer helpers for axes and sizes. Each reader passes the current value in as
 * default text, then checks the result before storing it. Callers must test the status first:
 * failure leaves some arguments unchanged but overwrites others.
 */
#include "lang/params.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cctype>

#include "lang/expr.hpp"
#include "lang/format.hpp"
#include "lang/input.hpp"
#include "lang/msg.hpp"
#include "lang/status.hpp"
#include "lang/system.hpp"

namespace {

int read_number(const std::string& deflt, double& number)
{
    std::string text = trim_left(deflt);
    if (param_get_string(text) != ST_OK) return ST_ERROR;
    return expr_text_to_number(text, number);
}

} // namespace

int param_get_real(float& value)
{
    double number = 0;
    if (read_number(ld_real(value), number) != ST_OK) {
        msg_print("*** error in reading");
        value = 0;
        return ST_ERROR;
    }
    // A number that is no finite float32 would be stored as infinity:
    // refused, and the value stays what it was.
    if (!std::isfinite((float)number)) {
        msg_print("*** error in reading");
        return ST_ERROR;
    }
    value = (float)number;
    return ST_OK;
}

int param_get_int(int& value)
{
    double number = 0;
    // The comparison is negated so that NaN is refused too. The limit applies before truncation:
    // 2147483647.9 passes and becomes 2147483647, while -2147483648 is refused.
    if (read_number(ld_int(value), number) != ST_OK || !(std::fabs(number) < 2147483648.0)) {
        msg_print("*** error in reading");
        value = 0;
        return ST_ERROR;
    }
    value = (int)std::trunc(number);
    return ST_OK;
}

// Only the first letter counts. Cancel returns ST_ERROR just as a failed read does; the text left
// in answer tells them apart.
int param_ask_yes_no(std::string& answer, const std::string& help_topic)
{
    std::string current = answer.substr(0, std::min<size_t>(answer.size(), 10));
    for (;;) {
        std::string word = current;
        if (param_get_string(word) != ST_OK) {
            msg_print("*** error in reading");
            answer = "error";
            return ST_ERROR;
        }
        word = upper(trim(word));
        char c = word.empty() ? ' ' : word[0];
        if (c == 'Y') { answer = "yes"; return ST_OK; }
        if (c == 'N') { answer = "no"; return ST_OK; }
        if (c == 'C') { answer = "cancel"; return ST_ERROR; }
        if (c == '?') {
            sys_help(help_topic);
            continue;
        }
        term_line(" Please answer with y(es) / n(o) / c(ancel) / ? :");
        // After an unrecognised reply the default becomes yes, whatever the caller passed; a reply
        // of ? keeps the default as it was.
        current = "yes";
    }
}

int param_get_unit(std::string& unit)
{
    param_push_prompt(" Enter Unit : h(z) p(pm) i(ndex) s(econd)");
    std::string word = unit;
    int st = param_get_string(word);
    if (st != ST_OK) return st;
    // Only single letters and full words pass: "p" gives PPM, but "pp" is refused and unit keeps
    // its old value.
    word = upper(trim(word)).substr(0, 20);
    if (word == "I") word = "INDEX";
    else if (word == "P") word = "PPM";
    else if (word == "H") word = "HZ";
    else if (word == "S") word = "SECOND";
    if (word != "INDEX" && word != "PPM" && word != "HZ" && word != "SECOND") {
        msg_print("*** Error in unit type");
        return ST_ERROR;
    }
    unit = word;
    return ST_OK;
}

int param_get_device(std::string& device)
{
    param_push_prompt("Enter *S(creen), *PR(inter), *PL(otter) or file_name");
    std::string word = device;
    int st = param_get_string(word);
    if (st != ST_OK) return st;
    std::string u = upper(trim(word));
    // Prefixes are matched in upper case, so "*scr" gives *SCREEN; a file name keeps its own case,
    // as does "*p", which fits no device.
    if (u.rfind("*S", 0) == 0) device = "*SCREEN";
    else if (u.rfind("*PR", 0) == 0) device = "*PRINTER";
    else if (u.rfind("*PL", 0) == 0) device = "*PLOTTER";
    else device = trim(word);
    return ST_OK;
}

std::string axis_code_text(int code)
{
    // The index is a bit set with F1 = 1, F2 = 2 and F3 = 4, so 5 reads F13.
    static const char* names[] = {"F1", "F1", "F2", "F12", "F3", "F13", "F23", "F123"};
    return code >= 2 && code <= 7 ? names[code] : "F1";
}

int param_get_axis_code(int& code)
{
    std::string word = axis_code_text(code);
    int st = param_get_string(word);
    if (st != ST_OK) return st;
    word = upper(trim(word));
    struct Name { const char* text; int code; };
    static const Name names[] = {
        {"F1", 1}, {"F2", 2}, {"F12", 3}, {"F21", 3}, {"F3", 4}, {"F13", 5}, {"F31", 5},
        {"F23", 6}, {"F32", 6}, {"F123", 7}, {"F132", 7}, {"F213", 7}, {"F231", 7},
        {"F312", 7}, {"F321", 7},
    };
    for (const Name& n : names)
        if (word == n.text) {
            code = n.code;
            return ST_OK;
        }
    msg_print("*** Error in reading");
    return ST_ERROR;
}

// Bounds move inward to an odd start and an even end, keeping whole pairs: with itype 1, columns
// 4..9 become 5..8.
void param_fix_window_parity(int& row_lo, int& col_lo, int& row_hi, int& col_hi, int itype)
{
    if (itype == 1 || itype == 3) {
        if (col_lo % 2 == 0) col_lo += 1;
        if (col_hi % 2 != 0) col_hi -= 1;
    }
    if (itype == 2 || itype == 3) {
        if (row_lo % 2 == 0) row_lo += 1;
        if (row_hi % 2 != 0) row_hi -= 1;
    }
}

int param_axis_is_complex(int code, int itype, int dim)
{
    if (dim == 1) return itype == 1;
    // One dimension ignores code. In two, F1 is bit 1 of itype and F2 bit 0, so itype 2 means F1
    // only.
    if (dim == 2) {
        switch (code) {
        case 1: return itype > 1;
        case 2: return itype % 2 == 1;
        case 3: return itype == 3;
        default: return 0;
        }
    }
    if (dim == 3) {
        // code bit 0 = F1 (itype bit 2), bit 1 = F2 (itype bit 1), bit 2 = F3 (itype bit 0)
        if (code < 1 || code > 7) return 0;
        int need = ((code & 1) ? 4 : 0) | ((code & 2) ? 2 : 0) | ((code & 4) ? 1 : 0);
        // Every requested axis must be complex: code 5 needs 4 + 1, so itype 5 or 7 gives 1 and
        // itype 4 gives 0.
        return (itype & need) == need;
    }
    return 0;
}

bool text_is_name_char(char c) { return std::isalnum((unsigned char)c) || c == '_'; }

int sys_pow2_gap(int n)
{
    // Widened first, because -2147483648 has no int magnitude. Results: 5 gives 3, 8 gives 0, 0
    // gives 1, -4 gives 8.
    long long a = std::llabs((long long)n);
    long long p = 1;
    while (p < a) p <<= 1;
    // Measured from n itself: a negative n is never a power of two.
    return (int)std::min<long long>(p - n, 2147483647LL);
}

void sys_sort_unique_ints(std::vector<int>& list)
{
    std::sort(list.begin(), list.end());
    // std::unique drops only adjacent repeats, hence the sort first: 3, 1, 3 becomes 1, 3.
    list.erase(std::unique(list.begin(), list.end()), list.end());
}
