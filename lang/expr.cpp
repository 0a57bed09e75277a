// The expression evaluator: operator precedence with a value stack and an
// operator stack. Every value is a text of at most 256 characters; numbers
// are texts the number reader accepts, truth values "1" and "0".
//
// Each "(", function call or "[" raises the priority of what is stacked
// inside it by 100, so one comparison of stacked priorities against the
// offset handles nesting. Blanks inside quoted texts are held as DEL until
// the end of the evaluation so that trailing-blank trimming spares them.
#include "lang/expr.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

#include "data/spectral.hpp"
#include "data/units.hpp"
#include "data/work_area.hpp"
#include "lang/channels.hpp"
#include "lang/dbarray.hpp"
#include "lang/format.hpp"
#include "lang/input.hpp"
#include "lang/msg.hpp"
#include "lang/status.hpp"
#include "lang/vars.hpp"

namespace {

constexpr int STACK_MAX = 20;
constexpr int PAREN = 100;
constexpr size_t VALUE_LEN = 256;
constexpr char PROTECTED_BLANK = 127;

enum Code {
    U_PLUS = 1, U_MINUS = 2, ADD = 3, SUB = 4, MUL = 5, DIV = 6, POW = 7, EXP10 = 8, CONCAT = 9,
    OR = 11, AND = 12, EQ = 13, NE = 14, S_EQ = 15, S_NE = 16, GT = 17, LT = 18, GE = 19, LE = 20,
    NOT = 21, MOD = 22, CONCAT_BLANK = 23, FUNC = 50,
};

struct BinaryOp {
    const char* text;
    int code;
    int priority;
};

// Two-character operators first, so that ">=" is not read as ">".
const BinaryOp kBinary[] = {
    {"==", EQ, 3}, {"!=", NE, 3}, {">=", GE, 4}, {"<=", LE, 4}, {"S=", S_EQ, 3}, {"S!", S_NE, 3},
    {"//", CONCAT, 1}, {"^", POW, 8}, {"E", EXP10, 8}, {"*", MUL, 7}, {"/", DIV, 7}, {"%", MOD, 7},
    {"+", ADD, 6}, {"-", SUB, 6}, {">", GT, 4}, {"<", LT, 4}, {"&", AND, 2}, {"|", OR, 2},
    {";", CONCAT_BLANK, 1},
};

enum Fn {
    F_COS = 1, F_SIN, F_ATAN, F_LOG, F_EXP, F_TOUPPER, F_TOLOWER, F_ELEMENT, F_INT, F_EOF, F_POWER2,
    F_ABS, F_SP, F_HEAD, F_TAIL, F_SQRT, F_NEXTLM, F_VAL1D, F_VAL2D, F_VAL3D, F_ITOH, F_HTOI, F_ITOP,
    F_PTOI, F_HTOP, F_PTOH, F_MAX, F_MIN, F_LEN, F_SUBST, F_INDEX, F_HEADX, F_TAILX, F_EXIST, F_DBM,
    F_ITOS, F_STOI,
};

struct Function {
    const char* name;   // with its "("
    int args;
};

// Indexed by function number - 1.
const Function kFunctions[] = {
    {"COS(", 1}, {"SIN(", 1}, {"ATAN(", 1}, {"LOG(", 1}, {"EXP(", 1}, {"TOUPPER(", 1},
    {"TOLOWER(", 1}, {"[", 2}, {"INT(", 1}, {"EOF(", 1}, {"POWER2(", 1}, {"ABS(", 1}, {"SP(", 1},
    {"HEAD(", 1}, {"TAIL(", 1}, {"SQRT(", 1}, {"NEXTLM(", 2}, {"VAL1D(", 1}, {"VAL2D(", 2},
    {"VAL3D(", 3}, {"ITOH(", 3}, {"HTOI(", 3}, {"ITOP(", 3}, {"PTOI(", 3}, {"HTOP(", 3},
    {"PTOH(", 3}, {"MAX(", 2}, {"MIN(", 2}, {"LEN(", 1}, {"SUBST(", 3}, {"INDEX(", 2},
    {"HEADX(", 2}, {"TAILX(", 2}, {"EXIST(", 1}, {"DBM(", 1}, {"ITOS(", 3}, {"STOI(", 3},
};

bool g_text_cut = false;   // the evaluation lost more than blanks to the limit

std::string cut(std::string s)
{
    if (s.size() <= VALUE_LEN) return s;
    const char blanks[] = {' ', PROTECTED_BLANK, '\0'};
    if (s.find_first_not_of(blanks, VALUE_LEN) != std::string::npos) g_text_cut = true;
    s.resize(VALUE_LEN);
    return s;
}

// Protected blanks (and control characters) back to blanks.
std::string unprotect(std::string_view s) { return input_clean(s); }

bool is_name_char(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// A numeric result: 15 significant digits, tidied. The field is one wider
// than the 21 the layout names, so that a negative number in exponent form
// keeps all its digits; exponent forms always carry their "E" so that the
// tidy rule never mistakes exponent digits for trailing zeros.
std::string number_text(double v)
{
    if (v == 0.0) return "0";
    // A whole number below 10^15 is its digits: the G edit writes it in
    // fixed form and the tidy rule takes off the zero decimals.
    if (std::fabs(v) < 1e15 && v == std::trunc(v)) return std::to_string((long long)v);
    std::string s = trim(fmt_g(v, 22, 15));
    if (!std::isfinite(v)) return s;
    if (s.find('E') == std::string::npos) {
        size_t sign = s.find_first_of("+-", 1);
        if (sign != std::string::npos) s.insert(sign, "E");
    }
    return expr_tidy_number(s);
}

// True when ex holds name at pos, letters compared in upper case.
bool matches_at(std::string_view ex, size_t pos, std::string_view name)
{
    if (ex.size() - pos < name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = ex[pos + i];
        if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
        if (c != name[i]) return false;
    }
    return true;
}

// Position of the trimmed s in t, comparing protected blanks as blanks.
size_t find_text(const std::string& t, const std::string& s)
{
    return unprotect(t).find(unprotect(trim_right(s)));
}

// Evaluations nest when HEAD or an index reads an element whose key holds
// another element: a text that names itself would nest until the stack
// ends. Past the bound the innermost one fails; the ones around it then
// fail without repeating the report.
constexpr int NESTING_MAX = 20;
int g_nesting = 0;
bool g_too_deep = false;

class Evaluator {
public:
    Evaluator(std::string_view expr, const std::string& incoming) : ex_(expr), incoming_(incoming) {}

    int run(std::string& result)
    {
        for (;;) {
            if (!operand()) return report();
            bool done = false;
            if (!operator_position(done)) return report();
            if (done) break;
        }
        result = unprotect(vals_[0]);
        return ST_OK;
    }

private:
    struct Op {
        int code;
        int priority;
    };

    std::string_view ex_;
    const std::string& incoming_;
    size_t pos_ = 0;
    int offset_ = 0;
    // The value stack: the texts, and for a number made here whose text
    // reads back exactly, that number, so that it is not read again.
    std::string vals_[STACK_MAX];
    double nums_[STACK_MAX] = {};
    bool known_[STACK_MAX] = {};
    int nv_ = 0;
    Op ops_[STACK_MAX] = {};
    int nops_ = 0;
    // The arguments of the operation being applied, and what it knows of
    // its result.
    int base_ = 0, nargs_ = 0;
    double rnum_ = 0;
    bool rknown_ = false;
    // Cleared by a numeric result that is not finite: such a value is
    // never pushed, so it can neither be stored nor used further on.
    bool finite_ = true;

    bool fail(std::string_view message)
    {
        if (!message.empty() && !g_too_deep) msg_print(message);
        return false;
    }

    int report()
    {
        // only the outermost of nested evaluations that went too deep
        if (g_too_deep && g_nesting > 1) return ST_ERROR;
        msg_print(trim_right(ex_));
        msg_print(std::string(pos_, '-') + "^");
        return ST_ERROR;
    }

    void skip_blanks()
    {
        while (pos_ < ex_.size() && ex_[pos_] == ' ') ++pos_;
    }

    bool push_value(std::string v, bool known = false, double num = 0.0)
    {
        if (nv_ >= STACK_MAX) return fail("*** stack overflow");
        vals_[nv_] = cut(std::move(v));
        known_[nv_] = known;
        nums_[nv_] = num;
        ++nv_;
        return true;
    }

    bool push_op(int code, int priority)
    {
        if (nops_ >= STACK_MAX) return fail("*** stack overflow");
        ops_[nops_++] = {code, priority + offset_};
        return true;
    }

    // The text of a numeric result; a whole number's text reads back as
    // the number itself, which is kept with it.
    std::string numtext(double v)
    {
        if (!std::isfinite(v)) finite_ = false;
        if (v == 0.0 || (std::fabs(v) < 1e15 && v == std::trunc(v))) {
            rknown_ = true;
            rnum_ = v == 0.0 ? 0.0 : v;
        }
        return number_text(v);
    }

    // Reads operands until a value is stacked.
    bool operand()
    {
        for (;;) {
            if (nops_ >= STACK_MAX || nv_ >= STACK_MAX)
                return fail("*** expression stack full");
            skip_blanks();
            if (pos_ < ex_.size() && (ex_[pos_] == '+' || ex_[pos_] == '-' || ex_[pos_] == '!')) {
                int code = ex_[pos_] == '+' ? U_PLUS : ex_[pos_] == '-' ? U_MINUS : NOT;
                ++pos_;
                if (!push_op(code, 10)) return false;
                skip_blanks();
            }
            if (pos_ < ex_.size() && ex_[pos_] == '(') {
                ++pos_;
                offset_ += PAREN;
                continue;
            }
            if (pos_ < ex_.size() && ex_[pos_] == '$') {
                size_t start = pos_++;
                while (pos_ < ex_.size() && is_name_char(ex_[pos_])) ++pos_;
                std::string name(ex_.substr(start, pos_ - start));
                // an array name: "[" is read next as the element function
                if (pos_ < ex_.size() && ex_[pos_] == '[') {
                    if (!push_value(name)) return false;
                    continue;
                }
                std::string v;
                if (var_get(name, g_input.context, v) != ST_OK) return false;
                return push_value(v);
            }
            if (pos_ < ex_.size() && ex_[pos_] == '%') {
                ++pos_;
                return push_value(incoming_);
            }
            if (int n = function_at()) {
                if (!push_op(FUNC + n, 20)) return false;
                pos_ += std::string_view(kFunctions[n - 1].name).size();
                offset_ += PAREN;
                continue;
            }
            return literal();
        }
    }

    int function_at() const
    {
        // Every name begins with a letter, or is "[".
        if (pos_ >= ex_.size()) return 0;
        char c = ex_[pos_];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '[')) return 0;
        for (int n = 1; n <= (int)std::size(kFunctions); ++n) {
            if (matches_at(ex_, pos_, kFunctions[n - 1].name)) return n;
        }
        return 0;
    }

    bool literal()
    {
        if (pos_ < ex_.size() && (ex_[pos_] == '\'' || ex_[pos_] == '"')) {
            size_t close = ex_.find(ex_[pos_], pos_ + 1);
            if (close == std::string_view::npos) return fail("*** error in processing quoted string");
            std::string text(ex_.substr(pos_ + 1, close - pos_ - 1));
            for (char& c : text)
                if (c == ' ') c = PROTECTED_BLANK;
            pos_ = close + 1;
            return push_value(text);
        }
        size_t start = pos_;
        bool digits = false, point = false;
        for (; pos_ < ex_.size(); ++pos_) {
            char c = ex_[pos_];
            if (c >= '0' && c <= '9') digits = true;
            else if (c == '.' && !point) point = true;
            else break;
        }
        if (!digits) {
            pos_ = start;
            return fail("*** error in getting literal value");
        }
        if (pos_ < ex_.size() && (ex_[pos_] == 'K' || ex_[pos_] == 'k')) ++pos_;
        double v;
        if (expr_text_to_number(ex_.substr(start, pos_ - start), v) != ST_OK) return false;
        rknown_ = false;
        std::string text = numtext(v);
        return push_value(std::move(text), rknown_, rnum_);
    }

    // At the operator position; done is set when the expression is complete.
    bool operator_position(bool& done)
    {
        for (;;) {
            skip_blanks();
            if (pos_ >= ex_.size()) {
                if (!reduce(0)) return false;
                if (offset_ > 0) return fail("*** missing )");
                if (offset_ < 0) return fail("*** missing (");
                if (nv_ != 1 || nops_ != 0) return fail("*** syntax error in expression");
                done = true;
                return true;
            }
            char c = ex_[pos_];
            if (c == ')' || c == ']') {
                if (offset_ == 0) return fail("*** missing (");
                offset_ -= PAREN;
                if (!reduce(PAREN)) return false;
                ++pos_;
                continue;
            }
            if (c == ',') {
                if (!reduce(0)) return false;
                ++pos_;
                return true;
            }
            for (const BinaryOp& op : kBinary) {
                std::string_view text = op.text;
                if (!matches_at(ex_, pos_, text)) continue;
                if (!reduce(op.priority)) return false;
                pos_ += text.size();
                return push_op(op.code, op.priority);
            }
            return fail("*** unknown expression");
        }
    }

    bool reduce(int p)
    {
        while (nops_ > 0 && nv_ > 0 && ops_[nops_ - 1].priority >= offset_ + p) {
            Op op = ops_[--nops_];
            if (!apply(op.code)) return false;
        }
        return true;
    }

    static int arity(int code)
    {
        if (code > FUNC) return kFunctions[code - FUNC - 1].args;
        return code == U_PLUS || code == U_MINUS || code == NOT ? 1 : 2;
    }

    bool apply(int code)
    {
        int n = arity(code);
        if (nv_ < n) return fail("*** stack underflow");
        base_ = nv_ - n;
        nargs_ = n;
        rknown_ = false;
        finite_ = true;
        std::string result;
        const std::string* args = vals_ + base_;
        bool ok = code > FUNC ? function(code - FUNC, args, result) : operation(code, args, result);
        nv_ -= n;
        if (!ok || !finite_) return fail("*** expression error");
        return push_value(std::move(result), rknown_, rnum_);
    }

    static bool number(const std::string& text, double& v) { return expr_text_to_number(text, v) == ST_OK; }

    // The arguments as numbers.
    bool numbers(const std::string* args, double* v) const
    {
        for (int i = 0; i < nargs_; ++i) {
            if (known_[base_ + i]) v[i] = nums_[base_ + i];
            else if (!number(args[i], v[i])) return false;
        }
        return true;
    }

    static std::string truth(bool b) { return b ? "1" : "0"; }

    bool operation(int code, const std::string* a, std::string& r)
    {
        switch (code) {
        case U_PLUS:   // the operand as it is, text or number
            r = a[0];
            rknown_ = known_[base_];
            rnum_ = nums_[base_];
            return true;
        case CONCAT: r = trim_right(a[0]) + trim_right(a[1]); return true;
        case CONCAT_BLANK: r = trim_right(a[0]) + " " + trim_right(a[1]); return true;
        case S_EQ: r = truth(trim_right(unprotect(a[0])) == trim_right(unprotect(a[1]))); return true;
        case S_NE: r = truth(trim_right(unprotect(a[0])) != trim_right(unprotect(a[1]))); return true;
        default: break;
        }
        double v[2] = {0.0, 0.0};
        if (!numbers(a, v)) return false;
        double x = v[0], y = v[1];
        switch (code) {
        case U_MINUS: r = numtext(-x); return true;
        case NOT: r = truth(x == 0.0); return true;
        case ADD: r = numtext(x + y); return true;
        case SUB: r = numtext(x - y); return true;
        case MUL: r = numtext(x * y); return true;
        case DIV:
            if (y == 0.0) return false;
            r = numtext(x / y);
            return true;
        case MOD:
            if (std::trunc(y) == 0.0) return false;
            r = numtext(std::fmod(std::trunc(x), std::trunc(y)));
            return true;
        case POW: r = numtext(std::pow(x, y)); return true;
        case EXP10:
            if (y > 100.0) return false;
            r = numtext(x * std::pow(10.0, y));
            return true;
        case GT: r = truth(x > y); return true;
        case LT: r = truth(x < y); return true;
        case GE: r = truth(x >= y); return true;
        case LE: r = truth(x <= y); return true;
        case EQ: r = truth(x == y); return true;
        case NE: r = truth(x != y); return true;
        case AND: r = truth(x != 0.0 && y != 0.0); return true;
        case OR: r = truth(x != 0.0 || y != 0.0); return true;
        default: return false;
        }
    }

    // Word offset of a point of the data set of dimension dim, or -1 when
    // the indices fall outside it or outside the work array.
    static int64_t data_word(int dim, const double* idx)
    {
        int64_t i[3];
        for (int k = 0; k < dim; ++k) {
            if (!(idx[k] >= 1.0 && idx[k] < 2147483648.0)) return -1;
            i[k] = (int64_t)idx[k];
        }
        int64_t word;
        if (dim == 1) {
            if (i[0] > g_spec.si1_1d) return -1;
            word = i[0] - 1;
        } else if (dim == 2) {
            if (i[0] > g_spec.si1_2d || i[1] > g_spec.si2_2d) return -1;
            word = (i[0] - 1) * g_spec.si2_2d + i[1] - 1;
        } else {
            if (i[0] > g_spec.si1_3d || i[1] > g_spec.si2_3d || i[2] > g_spec.si3_3d) return -1;
            word = ((i[0] - 1) * g_spec.si2_3d + (i[1] - 1)) * g_spec.si3_3d + i[2] - 1;
        }
        return word < area_capacity(dim) ? word : -1;
    }

    // The unit functions: value, dim, axis.
    static bool unit(int fn, const double* v, std::string& r)
    {
        double dim_v = std::trunc(v[1]), axis_v = std::trunc(v[2]);
        if (dim_v < 1 || dim_v > 3) return false;
        int dim = (int)dim_v;
        if (dim > 1 && (axis_v < 1 || axis_v > dim)) return false;
        AxisDesc a = unit_axis_of(dim, dim == 1 ? 1 : (int)axis_v);
        float out = 0;
        int st = ST_OK;
        switch (fn) {
        case F_ITOH: st = unit_index_to_hz(v[0], a.n, a.sw, a.off, out); break;
        case F_HTOI: st = unit_hz_to_index(v[0], a.n, a.sw, a.off, out); break;
        case F_ITOP: st = unit_index_to_ppm(v[0], a.n, a.sw, a.off, a.f, out); break;
        case F_PTOI: st = unit_ppm_to_index(v[0], a.n, a.sw, a.off, a.f, out); break;
        case F_HTOP:
            if (a.f == 0.0f) return false;
            out = (float)(v[0] / a.f);
            break;
        case F_PTOH: out = (float)(v[0] * a.f); break;
        case F_ITOS: st = unit_index_to_seconds(v[0], a.sw, out); break;
        case F_STOI: st = unit_seconds_to_index(v[0], a.sw, out); break;
        default: return false;
        }
        if (st != ST_OK || !std::isfinite(out)) return false;
        r = number_text(out);
        return true;
    }

    bool function(int fn, const std::string* a, std::string& r)
    {
        switch (fn) {
        case F_TOUPPER: r = upper(a[0]); return true;
        case F_TOLOWER:
            r = a[0];
            for (char& c : r) c = (unsigned char)c < 32 ? ' ' : (char)std::tolower((unsigned char)c);
            return true;
        case F_ELEMENT: {
            std::string element = trim(a[0]) + "[" + trim_right(unprotect(a[1])) + "]";
            return var_get(element, g_input.context, r) == ST_OK;
        }
        case F_EOF: {
            int ch = channel_find(trim(unprotect(a[0])), CH_OPEN_FIRST, CH_OPEN_LAST);
            if (ch == 0) return false;
            r = truth(g_input.eof[ch] != 0);
            return true;
        }
        // words are cut at blanks, protected ones included
        case F_HEAD: {
            size_t end = 0;
            return input_next_word(unprotect(a[0]), r, end, 2) == ST_OK;
        }
        case F_TAIL: {
            std::string t = unprotect(a[0]), word;
            size_t end = 0;
            if (input_next_word(t, word, end, 1) != ST_OK) return false;
            r = end + 1 < t.size() ? t.substr(end + 1) : std::string();
            return true;
        }
        case F_NEXTLM:
            return var_next_array_key(trim(unprotect(a[0])), g_input.context, a[1], r) == ST_OK;
        case F_LEN: {
            size_t n = trim_right(a[0]).size();
            r = std::to_string(n == 0 ? 1 : n);
            return true;
        }
        case F_INDEX: {
            size_t p = find_text(a[0], a[1]);
            r = std::to_string(p == std::string::npos ? 0 : p + 1);
            return true;
        }
        case F_HEADX: {
            size_t p = find_text(a[0], a[1]);
            r = p == std::string::npos || p == 0 ? a[0] : a[0].substr(0, p);
            return true;
        }
        case F_TAILX: {
            size_t p = find_text(a[0], a[1]);
            r.clear();
            if (p != std::string::npos) {
                size_t from = p + trim_right(a[1]).size();
                if (from < a[0].size()) r = a[0].substr(from);
            }
            return true;
        }
        case F_EXIST:
            r = truth(var_probe("$" + trim(unprotect(a[0])), g_input.context) == ST_OK);
            return true;
        case F_DBM:
            r = truth(!dbarray_is_unbound(trim(unprotect(a[0]))));
            return true;
        case F_SUBST: {
            double v[2];
            if (!number(a[1], v[0]) || !number(a[2], v[1])) return false;
            double i = std::trunc(v[0]), j = std::trunc(v[1]);
            if (!(i >= 1 && i <= j && j <= 256 && i + j < 256)) return false;
            std::string t = a[0];
            t.resize(VALUE_LEN, ' ');
            r = t.substr((size_t)i - 1, (size_t)(j - i + 1));
            return true;
        }
        default: break;
        }

        double v[3] = {0.0, 0.0, 0.0};
        if (!numbers(a, v)) return false;
        double x = v[0];
        switch (fn) {
        case F_COS: r = numtext(std::cos(x)); return true;
        case F_SIN: r = numtext(std::sin(x)); return true;
        case F_ATAN: r = numtext(std::atan(x)); return true;
        case F_LOG:
            if (x <= 0.0) return false;
            r = numtext(std::log(x));
            return true;
        case F_EXP: r = numtext(std::exp(x)); return true;
        case F_INT: r = numtext(std::trunc(x)); return true;
        case F_POWER2: {
            if (x <= 0.0) return false;
            double k = std::trunc(std::log(x) / std::log(2.0) + 1e-14);
            r = numtext(std::pow(2.0, k));
            return true;
        }
        case F_ABS: r = numtext(std::fabs(x)); return true;
        case F_SP: {
            double n = std::trunc(x);
            r = x <= 0.5 ? std::string() : std::string((size_t)std::min(n, 256.0), PROTECTED_BLANK);
            return true;
        }
        case F_SQRT: r = numtext(std::sqrt(x)); return true;
        case F_MAX: r = numtext(std::max(v[0], v[1])); return true;
        case F_MIN: r = numtext(std::min(v[0], v[1])); return true;
        case F_VAL1D:
        case F_VAL2D:
        case F_VAL3D: {
            int dim = fn - F_VAL1D + 1;
            int64_t word = data_word(dim, v);
            if (word < 0) return false;
            r = numtext(area_of_dim(dim)[word]);
            return true;
        }
        case F_ITOH:
        case F_HTOI:
        case F_ITOP:
        case F_PTOI:
        case F_HTOP:
        case F_PTOH:
        case F_ITOS:
        case F_STOI: return unit(fn, v, r);
        default: return false;
        }
    }
};

} // namespace

int expr_text_to_number(std::string_view text, double& number)
{
    std::string_view t = text;
    double mult = 1.0;
    size_t k = t.find_last_of("Kk");
    if (k != std::string_view::npos) {
        t = t.substr(0, k);
        mult = 1024.0;
    }
    double v = 0;
    int r = fmt_read_number(t, v);
    if (r == 1) return ST_ERROR;
    if (r != 0) {
        msg_print("*** error in arithmetic format");
        return ST_ERROR;
    }
    number = v * mult;
    return ST_OK;
}

std::string expr_tidy_number(std::string_view text)
{
    if (text.find('.') == std::string_view::npos || text.find_first_of("Ee") != std::string_view::npos)
        return std::string(text);
    std::string t = trim(text);
    while (t.size() >= 3 && t.back() == '0') t.pop_back();
    if (!t.empty() && t.back() == '.') t.pop_back();
    if (t == ".0") t = "0";
    return t;
}

bool expr_nesting_failed() { return g_too_deep; }
bool expr_text_was_cut() { return g_text_cut; }

int expr_evaluate(std::string_view expr, std::string& value)
{
    if (g_nesting >= NESTING_MAX) {
        msg_print("*** expressions nested too deeply");
        g_too_deep = true;
        return ST_ERROR;
    }
    if (g_nesting == 0) g_text_cut = false;
    ++g_nesting;
    std::string result;
    int st;
    {
        Evaluator e(expr, value);
        st = e.run(result);
    }
    if (--g_nesting == 0) g_too_deep = false;
    if (st != ST_OK) return ST_ERROR;
    value = result;
    return ST_OK;
}
