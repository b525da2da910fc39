// bench-libs: geometry3d
// Evaluation of compiled user equations, as a user-equation electrode does
// it at every grid point, and the compilation of one equation.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "geometry3d/expression_parser.hpp"

namespace {

using namespace tyx::parser;

const std::array<std::string, 6> kNames = {"u", "v", "R", "h", "a", "b"};

// Compiles into functions[0], which EVALF addresses as function number 1.
ParserState compiled(const std::string& expression) {
  ParserState state;
  INITF(state, 1);
  const std::string prepared = prepare_expression(expression);
  COMPILE(state.functions[0], prepared, kNames);
  return state;
}

void BM_EvaluateSphereEquation(benchmark::State& bench) {
  ParserState state = compiled("R*sin(v)*cos(u)+h*u**2-a/(b+1.5e-3)");
  // The values stand in the order of kNames: u = 0.3, v = 1.2, R = 5, h = 2, a = 1, b = 3.
  std::array<double, 6> values = {0.3, 1.2, 5.0, 2.0, 1.0, 3.0};
  for (auto _ : bench) {
    // Moves u a little so that no two calls get the same input; a million passes shift it by only
    // 0.001.
    values[0] += 1e-9;
    benchmark::DoNotOptimize(EVALF(state, 1, values));
  }
}
BENCHMARK(BM_EvaluateSphereEquation);

void BM_CompileSphereEquation(benchmark::State& bench) {
  // Prepared once outside the loop, so the timing covers the syntax check and the compilation but
  // not the preparation.
  const std::string prepared = prepare_expression("R*sin(v)*cos(u)+h*u**2-a/(b+1.5e-3)");
  for (auto _ : bench) {
    CompiledFunction f;
    benchmark::DoNotOptimize(CHECKSYNTAX(prepared, kNames).ok);
    COMPILE(f, prepared, kNames);
    benchmark::DoNotOptimize(f.byte_code.data());
  }
}
BENCHMARK(BM_CompileSphereEquation);

}  // namespace
