// The expression evaluator on the bytes as they come (a value of at most
// 256 characters or a clean failure), then the same text in parentheses on
// command lines, where variables, arrays and the line reader take part.
// Command lines are skipped for inputs holding '/' (a path out of the
// sandbox) or line ends.
#include <cstring>

#include "fuzz/fuzz_support.hpp"
#include "lang/expr.hpp"
#include "lang/status.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    fuzz::begin("expression");
    std::string value = "7";
    const int st = expr_evaluate(text, value);
    if (st == ST_OK && value.size() > 256)
        fuzz::problem("a value of " + std::to_string(value.size()) + " characters");
    if (st != ST_OK && st != ST_ERROR) fuzz::problem("status " + std::to_string(st));
    if (!fuzz::has_slash(data, size) && !std::memchr(data, '\n', size) && !std::memchr(data, '\r', size)) {
        const std::string e(text);
        fuzz::run("SET A = 3");
        fuzz::run("SET S = 'a b'");
        fuzz::run("SET V[2] = 5");
        fuzz::run("SET R = (" + e + ")");
        fuzz::run("PRINT (" + e + ")");
        fuzz::run("PRINT (LEN($R))");
    }
    fuzz::end();
    return 0;
}
