// Placeholder evaluator until the full one lands: numbers only.
#include "lang/expr.hpp"

#include <cmath>
#include <cstdio>

#include "lang/format.hpp"
#include "lang/msg.hpp"
#include "lang/status.hpp"

int expr_text_to_number(std::string_view text, double& number)
{
    std::string t(text);
    double mult = 1.0;
    auto k = t.find_last_of("Kk");
    if (k != std::string::npos) { t = t.substr(0, k); mult = 1024.0; }
    int r = fmt_read_number(t, number);
    if (r == 1) return ST_ERROR;
    if (r == 2) { msg_print("*** error in arithmetic format"); return ST_ERROR; }
    number *= mult;
    return ST_OK;
}

std::string expr_tidy_number(std::string_view text)
{
    std::string t = trim(text);
    if (t.find('.') != std::string::npos && t.find_first_of("Ee") == std::string::npos) {
        while (!t.empty() && t.back() == '0') t.pop_back();
        if (!t.empty() && t.back() == '.') t.pop_back();
    }
    return t.empty() ? "0" : t;
}

int expr_evaluate(std::string_view expr, std::string& value)
{
    std::string e = trim(expr);
    if (e.size() >= 2 && e.front() == '(' && e.back() == ')') e = e.substr(1, e.size() - 2);
    double v;
    if (expr_text_to_number(e, v) != ST_OK) { msg_print("*** expression error"); return ST_ERROR; }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    value = expr_tidy_number(buf);
    return ST_OK;
}
