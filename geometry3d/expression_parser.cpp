/*
 * Turns user expressions in named variables into stack byte code and runs that code for given
 * variable values. An expression passes through blank removal, a syntax check that scans left to
 * right, and a recursive compiler that runs twice over the same text, first to count and then to
 * fill exactly sized arrays. The compiler relies on the check having accepted the text, and throws
 * a logic error where that does not hold. Results live in a ParserState, which must be given its
 * function slots by INITF before PARSEF can fill one. Evaluation works in the compiled function's
 * own stack array and leaves its error code in the same state, where EVALERRMSG looks it up.
 */
#include "geometry3d/expression_parser.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <new>
#include <stdexcept>

#include "common/fortran_format.hpp"
#include "common/message_lines.hpp"

namespace tyx::parser {

namespace {

// The order matters: COMPILESUBSTR tries these characters from left to right as split points, so
// the loosest binding comes first. Trying "+" before "-" keeps the usual results: 8-3+2 splits at
// "+" into (8-3)+2 = 7, and 8+3-2 into 8+(3-2) = 9.
constexpr std::string_view operator_characters = "+-*/^";

bool is_operator(char c) { return operator_characters.find(c) != std::string_view::npos; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// The letters d and D mark an exponent as in Fortran double precision constants, so 1d3 reads as
// 1000.
bool is_exponent_letter(char c) { return c == 'e' || c == 'E' || c == 'd' || c == 'D'; }

std::string_view trim_right(std::string_view s) {
  const auto last = s.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : s.substr(0, last + 1);
}

// A-Z to a-z, other characters unchanged.
std::string LOWCASE(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Every occurrence of `from`, scanning from the left, becomes `to` (of the
// same length).
void REPLACE(std::string& text, std::string_view from, std::string_view to) {
  std::size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    // Steps past the inserted text so that it is not scanned again; "***" therefore becomes "^ *",
    // which the syntax check later rejects as two operators in a row.
    at += to.size();
  }
}

void REMOVESPACES(std::string& text) { std::erase(text, ' '); }

// The variable element at the start of `text`: up to the first operator,
// ")" or blank.
std::string_view variable_element(std::string_view text) {
  const auto start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  text.remove_prefix(start);
  // An opening parenthesis does not end the element, so an unknown call such as "foo(x)" gives the
  // element "foo(x", and that is what the error text quotes.
  const auto end = text.find_first_of("+-*/^) ");
  return text.substr(0, end);
}

// The number (1-based) of the first name equal to the element at the start
// of `text`, or 0. An empty element is never a variable, so that an unused
// (blank) name slot cannot stand in for a missing operand.
int VARIABLEINDEX(std::string_view text, std::span<const std::string> names) {
  const std::string_view element = variable_element(text);
  if (element.empty()) return 0;
  for (std::size_t k = 0; k < names.size(); ++k) {
    // Only trailing blanks of the stored name are dropped. With duplicate names the lower number
    // wins, and the later one can never be reached.
    if (trim_right(names[k]) == element) return static_cast<int>(k) + 1;
  }
  return 0;
}

// (b, e) is one parenthesised group: the "(" at b is closed by the ")" at e.
bool COMPLETELYENCLOSED(std::string_view s, int b, int e) {
  if (b < 0 || e >= static_cast<int>(s.size()) || b >= e) return false;
  if (s[b] != '(' || s[e] != ')') return false;
  int depth = 0;
  for (int j = b; j <= e; ++j) {
    if (s[j] == '(') ++depth;
    if (s[j] == ')') --depth;
    // The first return to depth 0 decides. In "(a)*(b)" both ends are parentheses, but the depth
    // reaches 0 at index 2 rather than 6, so the text is not one group and must be split at "*".
    if (depth == 0) return j == e;
  }
  return false;
}

// Whether the operator character at j of the substring starting at b acts
// as a binary operator: a "+" or "-" is a sign when it starts the substring,
// follows another operator or "(", or is the sign of a number's exponent.
bool ISBINARYOP(std::string_view s, int j, int b) {
  const char c = s[j];
  if (c != '+' && c != '-') return true;
  if (j == b || j == 0) return false;
  const char before = s[j - 1];
  if (is_operator(before) || before == '(') return false;
  const bool digit_after = j + 1 < static_cast<int>(s.size()) && is_digit(s[j + 1]);
  // Tells the sign in "1e-3" from the subtraction in "x1e-3". The scan runs back over digits and
  // at most one point, and the text is a number only if an operator, "(" or the start of the
  // expression comes before it. For "x1e-3" it stops at "x", so the "-" subtracts 3 from a
  // variable named x1e.
  if (is_exponent_letter(before) && digit_after) {
    int k = j - 2;
    int digits = 0;
    int points = 0;
    while (k >= 0) {
      if (is_digit(s[k])) {
        ++digits;
      } else if (s[k] == '.' && points == 0) {
        ++points;
      } else {
        break;
      }
      --k;
    }
    if (digits > 0 && (k < 0 || is_operator(s[k]) || s[k] == '(')) return false;
  }
  return true;
}

// Byte code of a binary operator character.
int OPERATORINDEX(char c) {
  switch (c) {
    case '+': return code::add;
    case '-': return code::subtract;
    case '*': return code::multiply;
    case '/': return code::divide;
    default: return code::power;
  }
}

int function_name_length(int function_code) {
  return static_cast<int>(function_names[function_code - code::first_function].size());
}

// The two passes of the compiler over one prepared expression. The first
// pass (fill = false) only counts the byte code, the immediates and the
// stack depth; the second stores them into arrays of exactly those sizes.
struct Compiler {
  // The whole prepared expression. The compiling methods pass inclusive index pairs into it
  // instead of substrings, which lets ISBINARYOP look at characters to the left of the current
  // range.
  std::string_view s;
  std::span<const std::string> names;
  CompiledFunction& f;
  bool fill = false;

  // The length doubles as the write position, so both passes must emit the same codes in the same
  // order. The cast to a signed byte fits because PARSEF allows at most 106 names, and variable
  // 106 has code 22 + 106 - 1 = 127.
  void ADDCOMPILEDBYTE(int byte) {
    if (fill) f.byte_code[static_cast<std::size_t>(f.byte_code_length)] = static_cast<std::int8_t>(byte);
    ++f.byte_code_length;
  }

  void add_immediate(double value) {
    if (fill) f.immediates[static_cast<std::size_t>(f.immediate_count)] = value;
    ++f.immediate_count;
  }

  // One operand (a number or a variable name) of the substring (b, e): its
  // push code, the number appended to the immediates.
  void MATHITEMINDEX(int b, int e) {
    const std::string_view item = s.substr(static_cast<std::size_t>(b), static_cast<std::size_t>(e - b + 1));
    if (is_digit(item[0]) || item[0] == '.') {
      // The malformed flag is not tested again, because CHECKSYNTAX has already read the same
      // characters with REALNUM and accepted them.
      add_immediate(REALNUM(item).value);
      ADDCOMPILEDBYTE(code::push_immediate);
    } else {
      const int k = VARIABLEINDEX(item, names);
      if (k == 0) throw std::logic_error("expression parser: unknown operand after the syntax check");
      // Kept so that EVALF can compare it once with the number of values supplied, instead of
      // testing each variable access.
      f.highest_variable = std::max(f.highest_variable, k);
      ADDCOMPILEDBYTE(code::first_variable + k - 1);
    }
  }

  int function_at(int b, int e) const {
    return MATHFUNCTIONINDEX(s.substr(static_cast<std::size_t>(b), static_cast<std::size_t>(e - b + 1)));
  }

  // Without a "(" the search result becomes -1 in the cast, which COMPLETELYENCLOSED rejects as a
  // negative start.
  int first_parenthesis_after(int b) const { return static_cast<int>(s.find('(', static_cast<std::size_t>(b))); }

  // Compiles the substring from b to e (0-based, inclusive).
  void COMPILESUBSTR(int b, int e) {
    if (b > e) throw std::logic_error("expression parser: empty operand after the syntax check");
    // A leading "+" changes nothing.
    if (s[b] == '+') {
      COMPILESUBSTR(b + 1, e);
      return;
    }
    // A parenthesised whole.
    if (COMPLETELYENCLOSED(s, b, e)) {
      COMPILESUBSTR(b + 1, e - 1);
      return;
    }
    // A function applied to a parenthesised whole.
    if (is_letter(s[b])) {
      const int function_code = function_at(b, e);
      if (function_code > 0) {
        const int b2 = first_parenthesis_after(b);
        // Fails for "sin(x)+1", where the group closes before the end of the range. Such a text
        // falls through to the operator split, and its left part comes back here as "sin(x)".
        if (COMPLETELYENCLOSED(s, b2, e)) {
          COMPILESUBSTR(b2 + 1, e - 1);
          ADDCOMPILEDBYTE(function_code);
          return;
        }
      }
    }
    // A negated parenthesised whole or function.
    if (s[b] == '-') {
      if (COMPLETELYENCLOSED(s, b + 1, e)) {
        COMPILESUBSTR(b + 2, e - 1);
        ADDCOMPILEDBYTE(code::negate);
        return;
      }
      if (b + 1 <= e && is_letter(s[b + 1])) {
        const int function_code = function_at(b + 1, e);
        if (function_code > 0) {
          const int b2 = first_parenthesis_after(b + 1);
          if (COMPLETELYENCLOSED(s, b2, e)) {
            COMPILESUBSTR(b2 + 1, e - 1);
            ADDCOMPILEDBYTE(function_code);
            ADDCOMPILEDBYTE(code::negate);
            return;
          }
        }
      }
    }
    // Split at the rightmost operator outside parentheses, the operators of
    // lowest precedence first.
    for (const char op : operator_characters) {
      // The scan runs from right to left, so a ")" enters a group and a "(" leaves it. Taking the
      // rightmost match makes equal operators group from the left: 8/2/2 becomes (8/2)/2 = 2.
      int depth = 0;
      for (int j = e; j >= b; --j) {
        const char c = s[j];
        if (c == ')') {
          ++depth;
        } else if (c == '(') {
          --depth;
        } else if (depth == 0 && c == op && ISBINARYOP(s, j, b)) {
          // No binary "+" or "-" is left at this level, so a leading minus applies to the whole
          // product or power. For x = 3, "-x^2" compiles as the negation of x^2 and gives -9, not
          // 9.
          if ((op == '*' || op == '/' || op == '^') && s[b] == '-') {
            COMPILESUBSTR(b + 1, e);
            ADDCOMPILEDBYTE(code::negate);
            return;
          }
          COMPILESUBSTR(b, j - 1);
          COMPILESUBSTR(j + 1, e);
          ADDCOMPILEDBYTE(OPERATORINDEX(op));
          // A binary operator takes two values and leaves one. Functions and negation work in
          // place and do not change the count.
          --f.stack_pointer;
          return;
        }
      }
    }
    // One operand, possibly negated.
    const bool negated = s[b] == '-';
    MATHITEMINDEX(negated ? b + 1 : b, e);
    // Follows the run-time depth during compiling. In "a+b*c" all three operands are on the stack
    // before the multiply, so stack_size becomes 3, and the two operators bring the pointer back
    // to 1.
    ++f.stack_pointer;
    f.stack_size = std::max(f.stack_size, f.stack_pointer);
    if (negated) ADDCOMPILEDBYTE(code::negate);
  }
};

SyntaxCheck syntax_error(std::string text) { return {false, true, std::move(text)}; }
// Used when the expression is empty or stops where an operand is due, as in "a+" or "(".
// PARSEERRMSG then shows its general sentence alone.
SyntaxCheck syntax_error_without_text() { return {false, false, {}}; }

// Reports a syntax error: the error text into the message lines, the ray
// output file and the information box, the expression as the user wrote it
// into the two files, then the error box.
[[noreturn]] void PARSEERRMSG(Session& session, const SyntaxCheck& check, std::string_view expression) {
  MessageLines lines;
  CLEAR_S(lines);
  const std::string first = check.has_text ? "Invalid element in users equation: " + check.text
                                           : std::string("Invalid element in users equation.");
  write_message_everywhere(session, lines, first);
  const std::string shown = "Users equation is: " + std::string(trim_right(expression));
  for (int unit : {channel::ray_output, channel::info_box}) {
    if (session.units.is_open(unit)) session.units.write(unit, shown);
  }
  STOP_MESSAGE2(session, lines);
}

[[noreturn]] void report_parser_error(Session& session, std::string_view text) {
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines, text);
  STOP_MESSAGE2(session, lines);
}

// Throws instead of showing the error box, because its caller EVALF has no session to report
// through.
CompiledFunction& function_number(ParserState& state, int i) {
  if (i < 1 || i > static_cast<int>(state.functions.size())) {
    throw std::out_of_range("expression parser: function number out of range");
  }
  return state.functions[static_cast<std::size_t>(i - 1)];
}

}  // namespace

// ---- reading numbers and names -----------------------------------------------

RealNumber REALNUM(std::string_view text) {
  RealNumber r;
  const int n = static_cast<int>(text.size());
  int j = 0;
  while (j < n && text[j] == ' ') ++j;
  r.first = j;
  if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
  int mantissa_digits = 0;
  bool point_seen = false;
  while (j < n) {
    if (is_digit(text[j])) {
      ++mantissa_digits;
    } else if (text[j] == '.' && !point_seen) {
      point_seen = true;
    } else {
      break;
    }
    ++j;
  }
  bool exponent_started = false;
  int exponent_digits = 0;
  if (mantissa_digits > 0 && j < n && is_exponent_letter(text[j])) {
    exponent_started = true;
    ++j;
    if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
    while (j < n && is_digit(text[j])) {
      ++exponent_digits;
      ++j;
    }
  }
  r.next = j;
  // Covers a lone sign or point, which has no mantissa digit, and an exponent letter without
  // digits, as in "2e". The position in next is already set, so the caller can quote the offending
  // characters.
  r.malformed = r.next == r.first || mantissa_digits == 0 || (exponent_started && exponent_digits == 0);
  if (r.malformed) return r;

  // The conversion of the text read, as a list-directed read does it: a
  // leading "+" and the exponent letters d and D are accepted.
  std::string number(text.substr(static_cast<std::size_t>(r.first), static_cast<std::size_t>(r.next - r.first)));
  if (number[0] == '+') number.erase(0, 1);
  for (char& c : number) {
    if (c == 'd' || c == 'D') c = 'e';
  }
  double value = 0.0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // A value outside the range of a double, such as 1e999, also counts as malformed, so it ends as
  // a syntax error and not as an infinity in the byte code.
  if (error != std::errc() || end != number.data() + number.size()) {
    r.malformed = true;
    return r;
  }
  r.value = value;
  return r;
}

int MATHFUNCTIONINDEX(std::string_view text) {
  // The first match wins, so a name that starts with another must stand before it in
  // function_names: log10 before log, sinh before sin. Since only the prefix is compared, a
  // variable called "single" is taken as sin, and CHECKSYNTAX then asks for its parenthesis.
  for (int function_code = code::first_function; function_code <= code::last_function; ++function_code) {
    const std::string_view name = function_names[function_code - code::first_function];
    // A text shorter than the name never matches it.
    if (text.size() < name.size()) continue;
    if (LOWCASE(text.substr(0, name.size())) == name) return function_code;
  }
  return 0;
}

std::string prepare_expression(std::string_view expression) {
  std::string copy(expression);
  // Must run before the blanks are removed. As a result "a**b" is a power, while "a* *b" keeps two
  // separate operators and is rejected by the syntax check.
  REPLACE(copy, "**", "^ ");
  REMOVESPACES(copy);
  return copy;
}

// ---- syntax check --------------------------------------------------------------

SyntaxCheck CHECKSYNTAX(std::string_view s, std::span<const std::string> names) {
  const int length = static_cast<int>(s.size());
  if (length > max_expression_length) {
    return syntax_error("Expression longer than " + std::to_string(max_expression_length) + " characters");
  }
  int j = 0;
  int depth = 0;
  while (true) {
    // An operand is expected, possibly after one sign.
    if (j >= length) return syntax_error_without_text();
    if (s[j] == '+' || s[j] == '-') {
      ++j;
      if (j >= length) return syntax_error("Missing operand");
      if (is_operator(s[j])) return syntax_error("Multiple operators");
    }
    const int function_code = MATHFUNCTIONINDEX(s.substr(static_cast<std::size_t>(j)));
    if (function_code > 0) {
      j += function_name_length(function_code);
      if (j >= length) return syntax_error("Missing function argument");
      if (s[j] != '(') return syntax_error("Missing opening parenthesis");
    }
    if (s[j] == '(') {
      ++depth;
      // Together with the length limit this bounds the recursion of COMPILESUBSTR, which goes
      // deeper for each nested group.
      if (depth > max_nesting_depth) {
        return syntax_error("Parentheses nested more than " + std::to_string(max_nesting_depth) + " deep");
      }
      ++j;
      continue;
    }
    const std::string_view rest = s.substr(static_cast<std::size_t>(j));
    if (is_digit(s[j]) || s[j] == '.') {
      const RealNumber number = REALNUM(rest);
      if (number.malformed) {
        return syntax_error("Invalid number format:  " +
                            std::string(rest.substr(0, static_cast<std::size_t>(number.next))));
      }
      // The text starts at the number without blanks, so the column after it is also its length.
      j += number.next;
    } else {
      const std::string_view element = variable_element(rest);
      if (element.empty()) {
        if (s[j] == ')' && j > 0 && s[j - 1] == '(') return syntax_error("Empty parentheses");
        return syntax_error("Missing operand");
      }
      if (VARIABLEINDEX(rest, names) == 0) return syntax_error(": " + std::string(element));
      j += static_cast<int>(element.size());
    }
    if (j >= length) break;
    bool at_end = false;
    while (s[j] == ')') {
      --depth;
      if (depth < 0) return syntax_error("Mismatched parenthesis");
      if (s[j - 1] == '(') return syntax_error("Empty parentheses");
      ++j;
      if (j >= length) {
        at_end = true;
        break;
      }
    }
    if (at_end) break;
    // A binary operator must follow.
    if (!is_operator(s[j])) return syntax_error("Missing operator");
    // An operator in last place has no operand to follow. Returning here also keeps the look at
    // the next character inside the text.
    if (j == length - 1) return syntax_error_without_text();
    if (is_operator(s[j + 1])) return syntax_error("Multiple operators");
    ++j;
  }
  if (depth > 0) return syntax_error("Missing )");
  return {};
}

// ---- compiling -------------------------------------------------------------------

bool COMPILE(CompiledFunction& f, std::string_view prepared, std::span<const std::string> names) {
  f = CompiledFunction{};
  const int e = static_cast<int>(prepared.size()) - 1;
  // The counting pass runs on the freshly cleared function and stores nothing, so its arrays may
  // still be empty.
  Compiler counter{prepared, names, f, false};
  counter.COMPILESUBSTR(0, e);
  try {
    f.byte_code.assign(static_cast<std::size_t>(f.byte_code_length), 0);
    f.immediates.assign(static_cast<std::size_t>(f.immediate_count), 0.0);
    f.stack.assign(static_cast<std::size_t>(f.stack_size), 0.0);
  } catch (const std::bad_alloc&) {
    f = CompiledFunction{};
    return false;
  }
  // The counters become write positions for the second pass and must start again at 0; otherwise
  // the filler would write beyond the arrays just sized. stack_size is a maximum and can stay.
  f.byte_code_length = 0;
  f.immediate_count = 0;
  f.stack_pointer = 0;
  f.highest_variable = 0;
  Compiler filler{prepared, names, f, true};
  filler.COMPILESUBSTR(0, e);
  return true;
}

// ---- the module's entries ----------------------------------------------------------

void INITF(ParserState& state, int n) {
  // A negative count gives an empty set, in which every function number is out of range.
  state.functions.assign(static_cast<std::size_t>(std::max(n, 0)), CompiledFunction{});
}

void PARSEF(ParserState& state, Session& session, int i, std::string_view expression,
            std::span<const std::string> names) {
  if (session.flags.abort_run != 0) return;
  if (i < 1 || i > static_cast<int>(state.functions.size())) {
    report_parser_error(session, fio::write("(A,I6,A)", " Parser error: Function number ", i, " out of range"));
  }
  if (static_cast<int>(names.size()) > max_variable_names) {
    report_parser_error(session, "Parser error: " + std::string("More than ") + std::to_string(max_variable_names) +
                                     " variable names");
  }
  const std::string prepared = prepare_expression(expression);
  const SyntaxCheck check = CHECKSYNTAX(prepared, names);
  if (!check.ok) PARSEERRMSG(session, check, expression);
  // Compiled into a local and moved into its slot only at the end, so a failed allocation also
  // leaves the earlier function i in place.
  CompiledFunction compiled;
  if (!COMPILE(compiled, prepared, names)) {
    report_parser_error(session, "Parser error: " + std::string("Memory allocation for byte code failed"));
  }
  state.functions[static_cast<std::size_t>(i - 1)] = std::move(compiled);
}

// Although it only computes a value, it writes to the function's stack and to the error code of
// the state. Two evaluations of the same function must therefore not overlap.
double EVALF(ParserState& state, int i, std::span<const double> values) {
  CompiledFunction& f = function_number(state, i);
  state.eval_error = evaluation_error::none;
  if (f.byte_code_length == 0) return 0.0;
  if (f.highest_variable > static_cast<int>(values.size())) {
    throw std::invalid_argument("expression parser: fewer values than the expression's variables");
  }
  double* const stack = f.stack.data();
  // Advances by one with each push_immediate code. This works because the compiler appends a
  // constant at the same moment as its push code, so both are in the same order.
  const double* immediate = f.immediates.data();
  const std::int8_t* const byte_code = f.byte_code.data();
  int top = -1;
  // The returned 0 cannot be told from a true result of 0, so a caller has to look at eval_error
  // before using the value.
  const auto fail = [&state](int error) {
    state.eval_error = error;
    return 0.0;
  };
  for (int ip = 0; ip < f.byte_code_length; ++ip) {
    const int c = byte_code[ip];
    // Bound before the switch moves top, so in a binary case x is the right operand and stack[top
    // - 1] the left: for "7-2" x is 2. Before the first push there is no top element, and index 0
    // only gives the reference something valid to name.
    double& x = stack[top < 0 ? 0 : top];
    switch (c) {
      case code::push_immediate: stack[++top] = *immediate++; break;
      case code::negate: x = -x; break;
      case code::add: stack[top - 1] = stack[top - 1] + x; --top; break;
      case code::subtract: stack[top - 1] = stack[top - 1] - x; --top; break;
      case code::multiply: stack[top - 1] = stack[top - 1] * x; --top; break;
      case code::divide:
        if (x == 0.0) return fail(evaluation_error::division_by_zero);
        stack[top - 1] = stack[top - 1] / x;
        --top;
        break;
      case code::power: stack[top - 1] = std::pow(stack[top - 1], x); --top; break;
      // The literals 8 to 21 depend on the order of function_names. A name inserted in that table
      // shifts the codes after it, and these cases, last_function and first_variable have to move
      // with them.
      case 8: x = std::abs(x); break;  // abs
      case 9: x = std::exp(x); break;  // exp
      case 10:  // log10
        if (x <= 0.0) return fail(evaluation_error::log_of_non_positive);
        x = std::log10(x);
        break;
      case 11:  // log
        if (x <= 0.0) return fail(evaluation_error::log_of_non_positive);
        x = std::log(x);
        break;
      case 12:  // sqrt
        if (x < 0.0) return fail(evaluation_error::sqrt_of_negative);
        x = std::sqrt(x);
        break;
      case 13: x = std::sinh(x); break;
      case 14: x = std::cosh(x); break;
      case 15: x = std::tanh(x); break;
      case 16: x = std::sin(x); break;
      case 17: x = std::cos(x); break;
      case 18: x = std::tan(x); break;
      case 19:  // asin
        if (x < -1.0 || x > 1.0) return fail(evaluation_error::asin_acos_out_of_range);
        x = std::asin(x);
        break;
      case 20:  // acos
        if (x < -1.0 || x > 1.0) return fail(evaluation_error::asin_acos_out_of_range);
        x = std::acos(x);
        break;
      case 21: x = std::atan(x); break;
      // Codes from 22 upward are variable pushes. The index stays within values because
      // highest_variable was compared with their number before the loop.
      default: stack[++top] = values[static_cast<std::size_t>(c - code::first_variable)]; break;
    }
  }
  // Each operand pushed beyond the first has been used up by a binary operator, so the result is
  // the single value left at the bottom.
  return stack[0];
}

std::string EVALERRMSG(const ParserState& state) {
  std::string_view text;
  switch (state.eval_error) {
    case evaluation_error::division_by_zero: text = "Division by zero"; break;
    case evaluation_error::sqrt_of_negative: text = "Argument of SQRT negative"; break;
    case evaluation_error::log_of_non_positive: text = "Argument of LOG negative"; break;
    case evaluation_error::asin_acos_out_of_range: text = "Argument of ASIN or ACOS illegal"; break;
    default: break;
  }
  std::string out(text);
  // The longest text, for ASIN and ACOS, fills the 32 characters exactly; a longer one would be
  // cut here.
  out.resize(32, ' ');
  return out;
}

}  // namespace tyx::parser
