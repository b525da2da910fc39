// The expression parser: user expressions in named variables, such as the
// coordinate equations x(u,v), y(u,v), z(u,v) of a user-equation electrode,
// compiled into a compact stack byte code and evaluated for given variable
// values.
//
// A `ParserState` holds a set of compiled functions addressed by a function
// number (1..n) and the error code of the last evaluation. `INITF` makes the
// set, `PARSEF` checks one expression and compiles it into one function
// number, `EVALF` evaluates a compiled function, `EVALERRMSG` gives the text
// of the last evaluation error. Syntax errors are reported through the error
// box (`STOP_MESSAGE2`), which unwinds the run.
//
// Expressions: operands (numbers, variable names, parenthesised expressions,
// function calls) separated by the binary operators + - * / ^ ("**" is the
// same as "^"); a sign may stand before the first operand of the whole
// expression or of a parenthesised expression. Blanks are ignored. Variable
// names are case-sensitive; the function names abs, exp, log10, log, sqrt,
// sinh, cosh, tanh, sin, cos, tan, asin, acos, atan are matched
// case-insensitively by prefix. The rightmost operator of the lowest
// precedence splits first, so "2^3^2" is (2^3)^2 and "a-b-c" is (a-b)-c.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/session.hpp"

namespace tyx::parser {

// Byte codes. Codes 8 to 21 are the functions, in the order of
// `function_names`; code 22 + k - 1 pushes variable k.
namespace code {
inline constexpr int push_immediate = 1;
inline constexpr int negate = 2;
inline constexpr int add = 3;
inline constexpr int subtract = 4;
inline constexpr int multiply = 5;
inline constexpr int divide = 6;
inline constexpr int power = 7;
inline constexpr int first_function = 8;   // "abs"
inline constexpr int last_function = 21;   // "atan"
inline constexpr int first_variable = 22;  // variable 1
}  // namespace code

// Function names in byte-code order (code 8 + index).
inline constexpr std::string_view function_names[] = {
    "abs", "exp", "log10", "log", "sqrt", "sinh", "cosh",
    "tanh", "sin", "cos", "tan", "asin", "acos", "atan"};

// Limits that keep every table and the compiler's recursion bounded: the
// longest expression (characters after blanks are removed), the deepest
// nesting of parentheses, and the most variable names a byte code can address
// (codes are signed bytes, up to 127).
inline constexpr int max_expression_length = 1000;
inline constexpr int max_nesting_depth = 100;
inline constexpr int max_variable_names = 127 - code::first_variable + 1;

// Evaluation error codes.
namespace evaluation_error {
inline constexpr int none = 0;
inline constexpr int division_by_zero = 1;
inline constexpr int sqrt_of_negative = 2;
inline constexpr int log_of_non_positive = 3;
inline constexpr int asin_acos_out_of_range = 4;
}  // namespace evaluation_error

// One compiled function. Its arrays are sized exactly by a counting pass of
// the compiler; evaluation runs on `stack` and allocates nothing.
struct CompiledFunction {
  std::vector<std::int8_t> byte_code;
  int byte_code_length = 0;
  std::vector<double> immediates;  // the numeric constants, in order of use
  int immediate_count = 0;
  std::vector<double> stack;
  int stack_size = 0;      // the deepest stack the expression needs
  int stack_pointer = 0;   // used while compiling
  int highest_variable = 0;  // the largest variable number the code reads
};

// The module state: the compiled function set and the outcome of the last
// evaluation.
struct ParserState {
  std::vector<CompiledFunction> functions;  // function i is functions[i - 1]
  int eval_error = evaluation_error::none;
};

// Makes a new set of n empty functions, replacing any previous set.
void INITF(ParserState& state, int n);

// Checks `expression` and compiles it into function i, with variable k named
// names[k - 1] (names are compared exactly, trailing blanks ignored). On a
// syntax error the function is left as it was and the error box is shown
// (which throws RunAborted). Does nothing while abort_run is set.
void PARSEF(ParserState& state, Session& session, int i, std::string_view expression,
            std::span<const std::string> names);

// The value of function i with variable k bound to values[k - 1]. On a
// failed evaluation (division by zero, square root or logarithm out of its
// domain, arc sine or arc cosine beyond +-1) sets the error code and returns
// 0; otherwise the error code becomes 0. An empty function gives 0.
double EVALF(ParserState& state, int i, std::span<const double> values);

// The 32-character text of the current evaluation error code, or 32 blanks.
std::string EVALERRMSG(const ParserState& state);

// ---- building blocks, also used by the tests -------------------------------

// The expression as the checker and compiler see it: every "**" replaced by
// "^" and a blank, then every blank removed.
std::string prepare_expression(std::string_view expression);

// Outcome of the syntax check.
struct SyntaxCheck {
  bool ok = true;
  bool has_text = false;  // false: the error has no text of its own
  std::string text;       // e.g. "Missing )", "Multiple operators"
};

// Checks a prepared expression (see prepare_expression).
SyntaxCheck CHECKSYNTAX(std::string_view prepared, std::span<const std::string> names);

// Compiles a prepared expression that CHECKSYNTAX has accepted into `f`.
// Returns false when the arrays could not be allocated.
bool COMPILE(CompiledFunction& f, std::string_view prepared, std::span<const std::string> names);

// The leading number of `text`, read as the parser reads numbers.
struct RealNumber {
  double value = 0.0;
  int first = 0;  // 0-based column of its first character
  int next = 0;   // 0-based column after it
  bool malformed = true;
};
RealNumber REALNUM(std::string_view text);

// The byte code (8 to 21) of the function whose name starts `text`, or 0.
int MATHFUNCTIONINDEX(std::string_view text);

}  // namespace tyx::parser
