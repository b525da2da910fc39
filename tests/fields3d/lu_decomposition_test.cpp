#include "fields3d/lu_decomposition.hpp"

#include <gtest/gtest.h>
#include <cblas.h>
#include <omp.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "fields3d/blas_work_space.hpp"

#include "plain_crout_lu.hpp"
#include "charge_recording_ui.hpp"

namespace tyx {
namespace {

using Matrix = std::vector<double>;  // column storage, leading dimension np

enum class Kind { uniform, badly_scaled_rows, collocation };

// Test matrices: uniform random; random with rows of very different sizes
// (where the row scaling decides the pivots); and the potential matrix of
// point-like segments spread over a sphere, whose self terms dominate.
Matrix make_matrix(Kind kind, int n, int np, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Matrix a(static_cast<std::size_t>(np) * np, 0.0);
  auto A = [&](int i, int j) -> double& { return a[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * np]; };
  if (kind == Kind::collocation) {
    std::vector<double> x(n), y(n), z(n);
    const double golden = 3.14159265358979 * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < n; ++i) {
      const double h = 1.0 - 2.0 * (i + 0.5) / n;
      const double r = std::sqrt(1.0 - h * h);
      x[i] = r * std::cos(golden * i);
      y[i] = r * std::sin(golden * i);
      z[i] = h;
    }
    const double self = 3.5 * std::sqrt(n / (4.0 * 3.14159265358979));
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const double d = std::hypot(x[i] - x[j], y[i] - y[j], z[i] - z[j]);
        A(i, j) = i == j ? self : 1.0 / d;
      }
    return a;
  }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) A(i, j) = u(rng);
  if (kind == Kind::badly_scaled_rows) {
    for (int i = 0; i < n; ++i) {
      const double s = std::pow(10.0, 6.0 * u(rng));
      for (int j = 0; j < n; ++j) A(i, j) *= s;
    }
  }
  return a;
}

struct FactorCase {
  Kind kind;
  int n;
  int np;
};

class BlockedAgreesWithPlain : public ::testing::TestWithParam<FactorCase> {};

TEST_P(BlockedAgreesWithPlain, SameFactorsAndPivots) {
  const FactorCase c = GetParam();
  const Matrix original = make_matrix(c.kind, c.n, c.np, 1234u + c.n);
  Matrix blocked = original;
  Matrix plain = original;
  std::vector<int> pb(c.n), pp(c.n);
  ASSERT_EQ(crout_lu_factorise(blocked, c.n, c.np, pb, nullptr), LuOutcome::factorised);
  ASSERT_TRUE(test::plain_crout_lu(plain, c.n, c.np, pp));
  EXPECT_EQ(pb, pp);

  double largest = 0.0, worst = 0.0;
  for (int j = 0; j < c.n; ++j)
    for (int i = 0; i < c.n; ++i) {
      const std::size_t k = static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * c.np;
      largest = std::max(largest, std::fabs(plain[k]));
      worst = std::max(worst, std::fabs(blocked[k] - plain[k]));
    }
  EXPECT_LE(worst, 1e-12 * largest);

  // Solutions for a right-hand side with leading zeros, and for several at
  // once, agree with the plain solve and satisfy the original system.
  std::vector<double> b(c.n, 0.0);
  for (int i = c.n / 3; i < c.n; ++i) b[i] = std::sin(0.37 * i) + 0.5;
  std::vector<double> xb = b, xp = b;
  LUBKSB(blocked, c.n, c.np, pb, xb);
  test::plain_lu_solve(plain, c.n, c.np, pp, xp);
  const int nrhs = 3;
  std::vector<double> xs(static_cast<std::size_t>(c.n) * nrhs);
  for (int r = 0; r < nrhs; ++r)
    for (int i = 0; i < c.n; ++i) xs[static_cast<std::size_t>(r) * c.n + i] = r == 1 ? b[i] : std::cos(i + r);
  lu_solve_columns(blocked, c.n, c.np, pb, xs, c.n, nrhs);
  double xmax = 0.0, dx = 0.0, dxs = 0.0, residual = 0.0;
  for (int i = 0; i < c.n; ++i) {
    xmax = std::max(xmax, std::fabs(xp[i]));
    dx = std::max(dx, std::fabs(xb[i] - xp[i]));
    dxs = std::max(dxs, std::fabs(xs[static_cast<std::size_t>(c.n) + i] - xp[i]));
    // Residual of row i relative to the size of the terms of that row.
    double r = -b[i], size = std::fabs(b[i]);
    for (int j = 0; j < c.n; ++j) {
      const double t = original[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * c.np] * xb[j];
      r += t;
      size += std::fabs(t);
    }
    residual = std::max(residual, std::fabs(r) / size);
  }
  EXPECT_LE(dx, 1e-12 * xmax);
  EXPECT_LE(dxs, 1e-12 * xmax);
  EXPECT_LE(residual, 1e-10);
}

INSTANTIATE_TEST_SUITE_P(
    Matrices, BlockedAgreesWithPlain,
    ::testing::Values(FactorCase{Kind::uniform, 1, 1}, FactorCase{Kind::uniform, 2, 3}, FactorCase{Kind::uniform, 16, 16},
                      FactorCase{Kind::uniform, 17, 20}, FactorCase{Kind::uniform, 100, 100},
                      FactorCase{Kind::uniform, 333, 340}, FactorCase{Kind::badly_scaled_rows, 150, 150},
                      FactorCase{Kind::badly_scaled_rows, 301, 305}, FactorCase{Kind::collocation, 64, 64},
                      FactorCase{Kind::collocation, 400, 400}, FactorCase{Kind::uniform, 600, 610},
                      FactorCase{Kind::badly_scaled_rows, 530, 530}));

// On one thread the panels are factorised and applied in turn: the same
// factors and pivots.
TEST(CroutLu, OneThreadGivesTheSameFactors) {
  const int n = 600;
  const Matrix original = make_matrix(Kind::badly_scaled_rows, n, n, 99u);
  Matrix one = original, many = original;
  std::vector<int> p1(n), pm(n);
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  const LuOutcome outcome = crout_lu_factorise(one, n, n, p1, nullptr);
  omp_set_num_threads(threads);
  ASSERT_EQ(outcome, LuOutcome::factorised);
  ASSERT_EQ(crout_lu_factorise(many, n, n, pm, nullptr), LuOutcome::factorised);
  EXPECT_EQ(p1, pm);
  double largest = 0.0, worst = 0.0;
  for (std::size_t k = 0; k < one.size(); ++k) {
    largest = std::max(largest, std::fabs(one[k]));
    worst = std::max(worst, std::fabs(one[k] - many[k]));
  }
  EXPECT_LE(worst, 1e-12 * largest);
}

// The BLAS library maps a work buffer of 128 MiB for each of its calls that
// run at once, and retried the mapping for ever when a limit of the memory
// could not take it. Each case runs in a fresh process (whose library holds
// no buffer yet), the matrix and the threads made before the limit of the
// data size is set, a minute's alarm ending a run that never ends; not under
// the address sanitizer, whose shadow memory lies beyond such a limit.
//  - Room for one buffer and not two: the products of a factorisation on
//    four threads share the one buffer in turn, and the factors are those
//    of one thread without the limit.
//  - No room for one: std::bad_alloc before the library is called.
struct MemoryLimitCase {
  const char* label;
  std::size_t room;  // bytes beyond the data size held when the limit is set
  bool factorises;
};

void PrintTo(const MemoryLimitCase& c, std::ostream* os) { *os << c.label; }

class FactorisationUnderAMemoryLimit : public ::testing::TestWithParam<MemoryLimitCase> {};

// The data size of the process (VmData), bytes.
std::size_t data_size() {
  std::ifstream in("/proc/self/status");
  std::string word;
  while (in >> word) {
    if (word == "VmData:") {
      std::size_t kb = 0;
      in >> kb;
      return kb * 1024;
    }
  }
  return 0;
}

int factorise_under_limit(const MemoryLimitCase& c) {
  alarm(60);
  const int n = 800;
  const Matrix original = make_matrix(Kind::uniform, n, n, 7u);
  Matrix limited = original, reference = original;
  std::vector<int> pl(n), pr(n);
  omp_set_num_threads(4);
#pragma omp parallel
  { (void)omp_get_thread_num(); }
  rlimit unlimited{};
  getrlimit(RLIMIT_DATA, &unlimited);
  rlimit limit = unlimited;
  limit.rlim_cur = data_size() + c.room;
  setrlimit(RLIMIT_DATA, &limit);
  try {
    if (crout_lu_factorise(limited, n, n, pl, nullptr) != LuOutcome::factorised) return 3;
  } catch (const std::bad_alloc&) {
    return c.factorises ? 4 : 0;
  }
  if (!c.factorises) return 5;
  setrlimit(RLIMIT_DATA, &unlimited);
  omp_set_num_threads(1);
  if (crout_lu_factorise(reference, n, n, pr, nullptr) != LuOutcome::factorised) return 6;
  if (pl != pr) return 7;
  double largest = 0.0, worst = 0.0;
  for (std::size_t k = 0; k < limited.size(); ++k) {
    largest = std::max(largest, std::fabs(reference[k]));
    worst = std::max(worst, std::fabs(limited[k] - reference[k]));
  }
  return worst <= 1e-12 * largest ? 0 : 8;
}

TEST_P(FactorisationUnderAMemoryLimit, EndsAsTheMemoryAllows) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's shadow memory does not fit under a data-size limit";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const MemoryLimitCase c = GetParam();
  EXPECT_EXIT(std::_Exit(factorise_under_limit(c)), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Limits, FactorisationUnderAMemoryLimit,
    ::testing::Values(MemoryLimitCase{"RoomForOneBuffer", blas_work_buffer_bytes + (std::size_t{64} << 20), true},
                      MemoryLimitCase{"NoRoomForOne", std::size_t{64} << 20, false}),
    [](const auto& info) { return std::string(info.param.label); });

// The substitutions give the same solutions to the bit whatever the BLAS
// library's own thread count (which OMP_NUM_THREADS sets as well), so that
// a run's charges and output do not depend on the number of threads.
TEST(CroutLu, SolutionsDoNotDependOnTheLibraryThreads) {
  const int n = 700, nrhs = 4;
  Matrix a = make_matrix(Kind::collocation, n, n, 5u);
  std::vector<int> pivot(n);
  ASSERT_EQ(crout_lu_factorise(a, n, n, pivot, nullptr), LuOutcome::factorised);
  std::mt19937_64 rng(17u);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> rhs(static_cast<std::size_t>(n) * nrhs);
  for (double& v : rhs) v = u(rng);
  const int library_threads = openblas_get_num_threads();
  const auto solve = [&](int threads) {
    openblas_set_num_threads(threads);
    std::vector<double> columns = rhs;
    lu_solve_columns(a, n, n, pivot, columns, n, nrhs);
    std::vector<double> one(rhs.begin(), rhs.begin() + n);
    LUBKSB(a, n, n, pivot, one);
    columns.insert(columns.end(), one.begin(), one.end());
    return columns;
  };
  const std::vector<double> single = solve(1);
  const std::vector<double> eight = solve(8);
  openblas_set_num_threads(library_threads);
  ASSERT_EQ(single.size(), eight.size());
  for (std::size_t k = 0; k < single.size(); ++k) ASSERT_EQ(single[k], eight[k]) << "value " << k;
}

// Rows of very different sizes: the pivot is the element largest relative
// to its own row, not the largest element.
TEST(CroutLu, RowScalingChoosesThePivot) {
  Matrix a = {10.0, 1.0, 1.0e6, 1.0};  // rows (10, 1e6) and (1, 1)
  std::vector<int> pivot(2);
  ASSERT_EQ(crout_lu_factorise(a, 2, 2, pivot, nullptr), LuOutcome::factorised);
  EXPECT_EQ(pivot[0], 2);
}

// Equal scaled candidates: the later row wins, also in a column far into
// the matrix, where the blocked form works on a later panel.
TEST(CroutLu, TieGoesToTheLaterRow) {
  for (const int j : {0, 5, 100}) {
    const int n = 160, m = 150;
    Matrix a(static_cast<std::size_t>(n) * n, 0.0);
    auto A = [&](int r, int c) -> double& { return a[static_cast<std::size_t>(r) + static_cast<std::size_t>(c) * n]; };
    for (int i = 0; i < n; ++i) A(i, i) = 1.0;
    A(m, m) = 1.0;
    A(m, j) = 1.0;  // row m = e_m + e_j ties with row j in column j
    Matrix plain = a;
    std::vector<int> pb(n), pp(n);
    ASSERT_EQ(crout_lu_factorise(a, n, n, pb, nullptr), LuOutcome::factorised);
    ASSERT_TRUE(test::plain_crout_lu(plain, n, n, pp));
    EXPECT_EQ(pb[j], m + 1) << "column " << j;
    EXPECT_EQ(pb, pp);
    EXPECT_EQ(a, plain);
  }
}

// A zero pivot becomes +1e-30 (also a small negative one), and the rest of
// the factorisation goes on with it.
TEST(CroutLu, TinyPivotIsReplaced) {
  Matrix a = {1.0, 1.0, 1.0, 1.0 - 1e-40};
  std::vector<int> pivot(2);
  ASSERT_EQ(crout_lu_factorise(a, 2, 2, pivot, nullptr), LuOutcome::factorised);
  EXPECT_EQ(a[3], 1.0e-30);
  Matrix b = {2.0, 1.0, -3.0, -1.5 - 1e-35};
  ASSERT_EQ(crout_lu_factorise(b, 2, 2, pivot, nullptr), LuOutcome::factorised);
  EXPECT_EQ(b[3], 1.0e-30);
}

TEST(Ludcmp, ZeroRowIsASingularMatrix) {
  test::RecordingUserInterface ui;
  Session session(ui);
  const int n = 40;
  Matrix a = make_matrix(Kind::uniform, n, n, 7u);
  for (int j = 0; j < n; ++j) a[static_cast<std::size_t>(17) + static_cast<std::size_t>(j) * n] = 1e-31;
  const Matrix before = a;
  std::vector<int> pivot(n);
  EXPECT_THROW(LUDCMP(session, nullptr, a, n, n, pivot), RunAborted);
  EXPECT_EQ(session.flags.abort_run, 1);
  ASSERT_EQ(ui.error_texts.size(), 1u);
  EXPECT_EQ(ui.error_texts[0].substr(0, 18), "\nSingular matrix.\n");
  EXPECT_NE(ui.error_texts[0].find("Or have you put a conducting electrode after a dielectric interface"),
            std::string::npos);
  EXPECT_EQ(a, before);
}

// The progress (j / n)^2 is shown before every column; setting
// charge_cancel stops the factorisation at the next column.
TEST(Ludcmp, ProgressPerColumnAndCancel) {
  test::RecordingUserInterface ui;
  Session session(ui);
  const int n = 50;
  Matrix a = make_matrix(Kind::collocation, n, n, 3u);
  std::vector<int> pivot(n);
  auto window = ui.open_progress("Calculating surface charges", "", [&session] {
    session.flags.charge_cancel = 1;
    return 0;
  });
  ui.close_after_updates = 20;
  EXPECT_THROW(LUDCMP(session, window.get(), a, n, n, pivot), RunAborted);
  EXPECT_EQ(session.flags.abort_run, 1);
  const auto& f = ui.windows[0].fractions;
  ASSERT_EQ(f.size(), 21u);
  for (int j = 1; j <= 21; ++j) EXPECT_DOUBLE_EQ(f[j - 1], (j / 50.0) * (j / 50.0));
  EXPECT_TRUE(ui.error_texts.empty());

  session.flags = RunFlags{};
  ui.windows.clear();
  ui.close_after_updates = -1;
  Matrix b = make_matrix(Kind::collocation, n, n, 3u);
  auto second = ui.open_progress("Calculating surface charges", "", nullptr);
  LUDCMP(session, second.get(), b, n, n, pivot);
  EXPECT_EQ(ui.windows[0].fractions.size(), 50u);
  EXPECT_DOUBLE_EQ(session.flags.charge_progress, 1.0);
}

}  // namespace
}  // namespace tyx
