// The expression evaluator of the macro language: operands and results are
// texts; numbers are texts the number reader accepts.
#pragma once
#include <string>
#include <string_view>

// Evaluates expr; on entry value is what "%" stands for, on success it
// receives the result. Returns a status (the failure is reported).
int expr_evaluate(std::string_view expr, std::string& value);
// True while nested evaluations unwind from one that went too deep: the
// callers in between add no message of their own.
bool expr_nesting_failed();
// True when the last evaluation had to cut a text that went on past 256
// characters with more than blanks.
bool expr_text_was_cut();
// The number reader of the whole command language (K suffix = x1024).
int expr_text_to_number(std::string_view text, double& number);
// The tidy rule of numeric results.
std::string expr_tidy_number(std::string_view text);
