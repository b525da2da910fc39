/*
 * Runs expression strings through the parser's whole chain and checks values, byte code, error
 * texts and limits. An expression is prepared, checked by CHECKSYNTAX, compiled by COMPILE into
 * one function of a ParserState, and then evaluated by EVALF with an array of variable values.
 * INITF must size the state first, and COMPILE is given only text that the checker has accepted.
 * The last tests use PARSEF, which does the same work in one call and reports failures through a
 * session.
 */
#include "geometry3d/expression_parser.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "geometry_test_support.hpp"

namespace tyx::parser {
namespace {

// Names and values are paired by position: the variable at index k here takes its value from index
// k of the array passed to EVALF, so the two lists must keep the same order.
const std::vector<std::string> kNames = {"u", "v", "a", "b", "c", "x"};
// u = 2, v = 0.5, a = 10, b = 3, c = 2, x = 3
const std::vector<double> kValues = {2.0, 0.5, 10.0, 3.0, 2.0, 3.0};

// Checks and compiles `expression` into function 1 of a fresh set, as PARSEF
// does; fails the test when the syntax check refuses it.
ParserState compiled(std::string_view expression, const std::vector<std::string>& names = kNames) {
  ParserState state;
  INITF(state, 1);
  const std::string prepared = prepare_expression(expression);
  const SyntaxCheck check = CHECKSYNTAX(prepared, names);
  // These are EXPECT checks because an ASSERT cannot be used in a function that returns a value.
  // After a refusal the function stays empty and would evaluate to 0, so the failure recorded here
  // explains any wrong value that follows.
  EXPECT_TRUE(check.ok) << expression << ": " << check.text;
  if (check.ok) {
    EXPECT_TRUE(COMPILE(state.functions[0], prepared, names));
  }
  return state;
}

double value_of(std::string_view expression) {
  ParserState state = compiled(expression);
  // Functions are numbered from 1 in EVALF but stored from index 0, so number 1 is functions[0].
  // The state cannot be const, since evaluation writes eval_error into it.
  const double value = EVALF(state, 1, kValues);
  EXPECT_EQ(state.eval_error, 0) << expression;
  return value;
}

struct ValueCase {
  const char* expression;
  double expected;
};

TEST(ExpressionParser, EvaluatesOperatorsFunctionsAndPrecedence) {
  // The same numbers as kValues, so that the expected results can be written as ordinary C++
  // expressions. Powers group from the left, unlike the usual mathematical convention: 2^3^2 is
  // (2^3)^2 = 64, not 2^9 = 512. A sign directly after an exponent letter belongs to the number,
  // so 3-1e-3 is one subtraction.
  const double u = 2.0, v = 0.5, a = 10.0, b = 3.0, c = 2.0, x = 3.0;
  const ValueCase cases[] = {
      {"x**2", x * x},
      {"x ** 2", x * x},
      {"-x^2", -(x * x)},
      {"2^3^2", 64.0},
      {"a-b-c", (a - b) - c},
      {"a-b+c", (a - b) + c},
      {"a/b*c", (a / b) * c},
      {"2/4/2", 0.25},
      {"1.5e-3*u", 1.5e-3 * u},
      {"3-1e-3", 3.0 - 1e-3},
      {"1e-3-3", 1e-3 - 3.0},
      {"1E+2+u", 100.0 + u},
      {"1.5d2", 150.0},
      {"2.D-1", 0.2},
      {".5*u", 0.5 * u},
      {"2.*u", 2.0 * u},
      {"+u", u},
      {"-u+1", -u + 1.0},
      {"-u*v", -(u * v)},
      {"-2^2", -4.0},
      {"2*(-3)", -6.0},
      {"-(u+v)", -(u + v)},
      {"((u))", u},
      {"u - v", u - v},
      // "+" is tried before "-", so the sum splits first.
      {"u*v+a/b-c^2", u * v + (a / b - c * c)},
      {"(u+v)*(a-b)", (u + v) * (a - b)},
      {"1+(1+(1+(1)))", 4.0},
      {"sqrt(u^2+v^2)", std::sqrt(u * u + v * v)},
      {"abs(-u)", std::abs(-u)},
      {"exp(-u)", std::exp(-u)},
      {"log10(1000)", 3.0},
      {"log(a)", std::log(a)},
      {"sqrt(a)", std::sqrt(a)},
      {"sinh(v)", std::sinh(v)},
      {"cosh(v)", std::cosh(v)},
      {"tanh(v)", std::tanh(v)},
      {"sin(u)", std::sin(u)},
      {"Sin(u)", std::sin(u)},
      {"COS(u)", std::cos(u)},
      {"tan(v)", std::tan(v)},
      {"asin(v)", std::asin(v)},
      {"acos(v)", std::acos(v)},
      {"atan(a)", std::atan(a)},
      {"-sin(u)", -std::sin(u)},
      {"-sin(u)*2", -(std::sin(u) * 2.0)},
      {"cos(u)*sin(v)", std::cos(u) * std::sin(v)},
      {"sin(u)^2+cos(u)^2", std::pow(std::sin(u), 2) + std::pow(std::cos(u), 2)},
      {"a*cos(u)*sin(v)", a * std::cos(u) * std::sin(v)},
      {"exp(log(b))", std::exp(std::log(b))},
      {"u^v", std::pow(u, v)},
  };
  for (const ValueCase& test : cases) {
    // The comparison allows only a few units in the last place, which is why the expected values
    // follow the parser's own grouping.
    EXPECT_DOUBLE_EQ(value_of(test.expression), test.expected) << test.expression;
  }
}

TEST(ExpressionParser, PowerCompilesToPushPushPower) {
  for (const char* text : {"x**2", "x ** 2", "x^2"}) {
    const ParserState state = compiled(text);
    const CompiledFunction& f = state.functions[0];
    // x is the sixth name, so its code is first_variable + 5. The constant 2 is not in the byte
    // code itself: push_immediate takes it from the immediates array. All the spellings of the
    // power must give identical code.
    const std::vector<std::int8_t> expected = {code::first_variable + 5, code::push_immediate, code::power};
    EXPECT_EQ(f.byte_code, expected) << text;
    EXPECT_EQ(f.byte_code_length, 3);
    ASSERT_EQ(f.immediate_count, 1);
    EXPECT_EQ(f.immediates[0], 2.0);
  }
}

TEST(ExpressionParser, ArraysAreSizedToTheExpression) {
  // Nothing can be added until the innermost parentheses are done, so 1, 2, 3 and u are all on the
  // stack at once, giving a depth of 4. Four pushes and three additions make the 7 codes, and only
  // the three constants are immediates.
  const ParserState state = compiled("1+(2+(3+(u)))");
  const CompiledFunction& f = state.functions[0];
  EXPECT_EQ(f.stack_size, 4);
  EXPECT_EQ(f.stack.size(), 4u);
  EXPECT_EQ(f.immediate_count, 3);
  EXPECT_EQ(f.immediates, (std::vector<double>{1.0, 2.0, 3.0}));
  EXPECT_EQ(f.byte_code_length, 7);
  EXPECT_EQ(f.byte_code.size(), 7u);
}

TEST(ExpressionParser, VariableNamesAreCaseSensitiveAndExact) {
  // Names may be padded with blanks to a fixed width, and wholly blank entries are unused slots.
  // With u = 2, co = 3 and a = 4 the expression gives 2 * 3 + 4 = 10.
  const std::vector<std::string> names = {"u     ", "v     ", "co    ", "a     ", "      ", "      "};
  ParserState state = compiled("u*co+a", names);
  const double values[] = {2.0, 0.0, 3.0, 4.0, 0.0, 0.0};
  EXPECT_DOUBLE_EQ(EVALF(state, 1, values), 10.0);
  // A variable name at the very end that is shorter than a function name is
  // not taken for the function ("a" for "abs", "co" for "cos").
  EXPECT_TRUE(CHECKSYNTAX("u+a", names).ok);
  EXPECT_TRUE(CHECKSYNTAX("u+co", names).ok);
  // Function names may be written in either case, but variable names may not: U is unknown
  // although u exists, and the message quotes the offending element.
  const SyntaxCheck upper = CHECKSYNTAX("U+1", names);
  EXPECT_FALSE(upper.ok);
  EXPECT_EQ(upper.text, ": U");
}

// One refused expression. When has_text is false the checker refuses without giving a reason, and
// text is then empty.
struct ErrorCase {
  const char* expression;
  bool has_text;
  const char* text;
};

TEST(ExpressionParser, SyntaxErrorsAreNamed) {
  // The variable cosa is there to show that a function name wins by prefix: cosa*2 is read as cos
  // without its parenthesis, so such a variable can never be used.
  const std::vector<std::string> names = {"u", "v", "cosa", "", "", ""};
  const ErrorCase cases[] = {
      {"()", true, "Empty parentheses"},
      {"sin()", true, "Empty parentheses"},
      {"(u", true, "Missing )"},
      {"sin((u)", true, "Missing )"},
      {"u)", true, "Mismatched parenthesis"},
      {"(u))", true, "Mismatched parenthesis"},
      {"u v", true, ": uv"},
      {"w+1", true, ": w"},
      {"u(v)", true, ": u(v"},
      {"u#v", true, ": u#v"},
      {"sinus(u)", true, "Missing opening parenthesis"},
      {"cosa*2", true, "Missing opening parenthesis"},
      {"sin", true, "Missing function argument"},
      {"u*exp", true, "Missing function argument"},
      {"2*-3", true, "Multiple operators"},
      {"u+*v", true, "Multiple operators"},
      {"--u", true, "Multiple operators"},
      {"-", true, "Missing operand"},
      {"(u+)", true, "Missing operand"},
      {"*u", true, "Missing operand"},
      {"(*u)", true, "Missing operand"},
      {"2u", true, "Missing operator"},
      {"1.2.3", true, "Missing operator"},
      {"(u)(v)", true, "Missing operator"},
      {"1e", true, "Invalid number format:  1e"},
      {"2*1e+", true, "Invalid number format:  1e+"},
      {".", true, "Invalid number format:  ."},
      {"1e999", true, "Invalid number format:  1e999"},
      {"", false, ""},
      {"   ", false, ""},
      {"u+", false, ""},
      {"u*", false, ""},
  };
  for (const ErrorCase& test : cases) {
    const SyntaxCheck check = CHECKSYNTAX(prepare_expression(test.expression), names);
    EXPECT_FALSE(check.ok) << test.expression;
    // An operator at the very end is refused without a text, while the same operator before a
    // closing parenthesis, as in (u+), is named as a missing operand.
    EXPECT_EQ(check.has_text, test.has_text) << test.expression;
    EXPECT_EQ(check.text, test.text) << test.expression;
  }
}

TEST(ExpressionParser, OverlongAndDeeplyNestedExpressionsAreRefused) {
  std::string sum = "1";
  while (static_cast<int>(sum.size()) <= max_expression_length) sum += "+1";
  // The length grows by two from 1 and is therefore odd, so the loop stops at 1001 characters, the
  // first odd length over the limit.
  const SyntaxCheck too_long = CHECKSYNTAX(sum, kNames);
  EXPECT_FALSE(too_long.ok);
  EXPECT_EQ(too_long.text, "Expression longer than 1000 characters");

  // Just within the length limit: compiles and gives the count of ones.
  std::string within = "1";
  while (static_cast<int>(within.size()) + 2 <= max_expression_length) within += "+1";
  // This string stops at 999 characters, and (999 + 1) / 2 = 500 ones are summed.
  ParserState state = compiled(within);
  EXPECT_DOUBLE_EQ(EVALF(state, 1, kValues), static_cast<double>((within.size() + 1) / 2));

  // One pair of parentheses over the limit must be refused; exactly the limit, tried below, must
  // still evaluate to u = 2.
  const std::string deep = std::string(max_nesting_depth + 1, '(') + "u" + std::string(max_nesting_depth + 1, ')');
  const SyntaxCheck too_deep = CHECKSYNTAX(deep, kNames);
  EXPECT_FALSE(too_deep.ok);
  EXPECT_EQ(too_deep.text, "Parentheses nested more than 100 deep");

  const std::string deepest = std::string(max_nesting_depth, '(') + "u" + std::string(max_nesting_depth, ')');
  EXPECT_DOUBLE_EQ(value_of(deepest), 2.0);
}

// An expression that passes the syntax check but fails for the values given, with the code left in
// eval_error and the message for it.
struct EvalErrorCase {
  const char* expression;
  int error;
  const char* text;
};

TEST(ExpressionParser, EvaluationErrorsGiveZeroAndTheirCode) {
  const EvalErrorCase cases[] = {
      {"1/0", evaluation_error::division_by_zero, "Division by zero"},
      {"u/(v-0.5)", evaluation_error::division_by_zero, "Division by zero"},
      {"sqrt(-1)", evaluation_error::sqrt_of_negative, "Argument of SQRT negative"},
      {"log(0)", evaluation_error::log_of_non_positive, "Argument of LOG negative"},
      {"log10(0)", evaluation_error::log_of_non_positive, "Argument of LOG negative"},
      {"log(-u)", evaluation_error::log_of_non_positive, "Argument of LOG negative"},
      {"asin(1.0000001)", evaluation_error::asin_acos_out_of_range, "Argument of ASIN or ACOS illegal"},
      {"acos(-2)", evaluation_error::asin_acos_out_of_range, "Argument of ASIN or ACOS illegal"},
  };
  for (const EvalErrorCase& test : cases) {
    ParserState state = compiled(test.expression);
    // The result must be exactly 0, not an infinity or NaN, so a caller can tell a failure from a
    // true zero only by eval_error.
    EXPECT_EQ(EVALF(state, 1, kValues), 0.0) << test.expression;
    EXPECT_EQ(state.eval_error, test.error) << test.expression;
    std::string expected(test.text);
    // Messages have a fixed width of 32 characters padded with blanks; the ASIN or ACOS text fills
    // it exactly.
    expected.resize(32, ' ');
    EXPECT_EQ(EVALERRMSG(state), expected);
  }
  // A good evaluation clears the code; a code outside 1 to 4 gives blanks.
  ParserState state = compiled("sqrt(u)");
  // A leftover code is planted by hand to prove that EVALF resets it rather than only setting it
  // on failure.
  state.eval_error = 2;
  EXPECT_DOUBLE_EQ(EVALF(state, 1, kValues), std::sqrt(2.0));
  EXPECT_EQ(state.eval_error, 0);
  EXPECT_EQ(EVALERRMSG(state), std::string(32, ' '));
}

TEST(ExpressionParser, FunctionNamesMatchByPrefixInTableOrder) {
  // Table order matters because one name can begin another: log10 must be tried before log, and
  // sinh before sin, or the shorter name would match first.
  EXPECT_EQ(MATHFUNCTIONINDEX("log10(u)"), 10);
  EXPECT_EQ(MATHFUNCTIONINDEX("log(u)"), 11);
  EXPECT_EQ(MATHFUNCTIONINDEX("SINH(u)"), 13);
  EXPECT_EQ(MATHFUNCTIONINDEX("sin(u)"), 16);
  EXPECT_EQ(MATHFUNCTIONINDEX("asin(u)"), 19);
  // The text after the matched name is not examined, so cosa counts as cos. An index of 0 means
  // that no function name fits.
  EXPECT_EQ(MATHFUNCTIONINDEX("cosa"), 17);
  EXPECT_EQ(MATHFUNCTIONINDEX("co"), 0);
  EXPECT_EQ(MATHFUNCTIONINDEX("a"), 0);
  EXPECT_EQ(MATHFUNCTIONINDEX("u"), 0);
}

TEST(ExpressionParser, RealnumReadsTheLeadingNumber) {
  // Positions count from 0: the sign is at 2 after the two blanks, the number takes eight
  // characters, and next is the index of the * at 10.
  const RealNumber r = REALNUM("  -1.25E+2*u");
  EXPECT_FALSE(r.malformed);
  EXPECT_EQ(r.value, -125.0);
  EXPECT_EQ(r.first, 2);
  EXPECT_EQ(r.next, 10);
  EXPECT_TRUE(REALNUM("e5").malformed);
  EXPECT_TRUE(REALNUM(".e5").malformed);
  EXPECT_TRUE(REALNUM("-").malformed);
  // Reading stops at the second point without an error. It is the syntax check that refuses such
  // text, as a missing operator.
  const RealNumber stops = REALNUM("3.5.2");
  EXPECT_FALSE(stops.malformed);
  EXPECT_EQ(stops.value, 3.5);
  EXPECT_EQ(stops.next, 3);
}

TEST(ExpressionParser, RecompilingReplacesTheFunction) {
  ParserState state;
  INITF(state, 2);
  const std::string first = prepare_expression("u+v");
  ASSERT_TRUE(COMPILE(state.functions[0], first, kNames));
  const std::string second = prepare_expression("u*v*a");
  // The second expression gives 2 * 0.5 * 10 = 10 where the first would give 2.5, so codes or
  // constants left from the first would show.
  ASSERT_TRUE(COMPILE(state.functions[0], second, kNames));
  EXPECT_DOUBLE_EQ(EVALF(state, 1, kValues), 10.0);
  // An empty function evaluates to 0.
  EXPECT_EQ(EVALF(state, 2, kValues), 0.0);
}

// Whatever the checker accepts, the compiler can compile and the evaluator
// run within the sized arrays; whatever it refuses, it names.
TEST(ExpressionParser, EveryAcceptedExpressionCompilesAndEvaluates) {
  const std::string alphabet = "uvab+-*/^().e1235 sinclogqrtxSD";
  // The fixed seed makes a failure repeatable with the same standard library. The distributions
  // may map the generator's numbers differently in another library, so no exact count of accepted
  // texts is expected.
  std::mt19937 random(12345);
  std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(1, 24);
  const std::vector<std::string> names = {"u", "v", "a", "b", "x", ""};
  const double values[] = {0.7, -1.3, 2.0, 0.25, 3.0, 0.0};
  int accepted = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    std::string text;
    for (int k = length(random); k > 0; --k) text += alphabet[letter(random)];
    const std::string prepared = prepare_expression(text);
    const SyntaxCheck check = CHECKSYNTAX(prepared, names);
    if (!check.ok) {
      // A refusal either has no text at all or a text that is not empty.
      EXPECT_TRUE(!check.has_text || !check.text.empty()) << text;
      continue;
    }
    ++accepted;
    ParserState state;
    INITF(state, 1);
    ASSERT_NO_THROW(COMPILE(state.functions[0], prepared, names)) << text;
    const CompiledFunction& f = state.functions[0];
    EXPECT_EQ(static_cast<int>(f.byte_code.size()), f.byte_code_length) << text;
    EXPECT_GE(f.stack_size, 1) << text;
    // The value is not checked, because random operands can rightly cause a division by zero or a
    // domain error; the call only has to run within the arrays sized by COMPILE.
    EVALF(state, 1, values);
  }
  // Without this the test would pass even if the checker refused every text.
  EXPECT_GT(accepted, 100);
}

TEST(ExpressionParser, ParsefCompilesIntoTheNumberedFunction) {
  testing::RecordedSession recorded;
  ParserState state;
  INITF(state, 3);
  PARSEF(state, recorded.session, 2, "a * cos(u) ** 2", kNames);
  // The power binds tighter than the product, so only the cosine is squared. Function 1 was never
  // compiled and must stay empty.
  EXPECT_DOUBLE_EQ(EVALF(state, 2, kValues), 10.0 * std::pow(std::cos(2.0), 2));
  EXPECT_EQ(EVALF(state, 1, kValues), 0.0);
  EXPECT_TRUE(recorded.ui.errors.empty());
}

TEST(ExpressionParser, SyntaxErrorIsReportedWithTheEquationAndStopsTheRun) {
  testing::RecordedSession recorded;
  ParserState state;
  INITF(state, 1);
  PARSEF(state, recorded.session, 1, "u+v", kNames);
  // The flag set along with this exception stays set in the session, and the last call of this
  // test depends on it.
  EXPECT_THROW(PARSEF(state, recorded.session, 1, "(u  +  v", kNames), RunAborted);
  EXPECT_EQ(recorded.session.flags.abort_run, 1);
  ASSERT_EQ(recorded.ui.errors.size(), 1u);
  EXPECT_EQ(recorded.ui.error_text(0), "Invalid element in users equation: Missing )");
  // The error box gets only the first line. The info text adds the equation as the user typed it,
  // blanks included, not the prepared form.
  EXPECT_EQ(recorded.info_text(),
            "Invalid element in users equation: Missing )\n"
            "Users equation is: (u  +  v\n");
  // The function keeps its earlier expression; while abort_run is set
  // PARSEF does nothing at all.
  EXPECT_DOUBLE_EQ(EVALF(state, 1, kValues), 2.5);
  PARSEF(state, recorded.session, 1, "(", kNames);
  EXPECT_EQ(recorded.ui.errors.size(), 1u);
}

TEST(ExpressionParser, ErrorWithoutTextAndFunctionNumberOutOfRange) {
  {
    testing::RecordedSession recorded;
    ParserState state;
    INITF(state, 1);
    EXPECT_THROW(PARSEF(state, recorded.session, 1, "u*", kNames), RunAborted);
    ASSERT_EQ(recorded.ui.errors.size(), 1u);
    EXPECT_EQ(recorded.ui.error_text(0), "Invalid element in users equation.");
  }
  // With one function set up, 0 and 2 are the nearest numbers on either side of the valid range.
  // Each pass needs its own session, since the abort flag left by the first error would make the
  // next PARSEF do nothing.
  for (int i : {0, 2}) {
    testing::RecordedSession recorded;
    ParserState state;
    INITF(state, 1);
    EXPECT_THROW(PARSEF(state, recorded.session, i, "u", kNames), RunAborted);
    ASSERT_EQ(recorded.ui.errors.size(), 1u);
    EXPECT_EQ(recorded.ui.error_text(0),
              " Parser error: Function number      " + std::to_string(i) + " out of range");
  }
}

}  // namespace
}  // namespace tyx::parser
