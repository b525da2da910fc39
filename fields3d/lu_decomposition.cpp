#include "fields3d/lu_decomposition.hpp"

#include "common/vector_clones.hpp"
#include "fields3d/blas_work_space.hpp"

#include <cblas.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <exception>
#include <thread>
#include <utility>
#include <vector>

namespace tyx {

namespace {

// Columns factorised one by one at the bottom of the recursion of a panel:
// a leaf of 3000 rows stays in the second-level cache. (Chosen by the
// benchmark of the charge solution, as is the panel width.)
constexpr int leaf_width = 8;
// Columns of a panel: factorised by one thread while the others apply the
// factorised panels to the later ones.
constexpr int panel_width = 96;
// Smaller matrices are factorised on one thread: the synchronisation of the
// threads would cost more than it saves.
constexpr int parallel_from = 4 * panel_width;

// The column-stored matrix with its leading dimension; (i, j) are 0-based.
struct ColumnMatrix {
  double* data;
  std::ptrdiff_t ld;
  double& operator()(int i, int j) const { return data[i + static_cast<std::ptrdiff_t>(j) * ld]; }
  double* at(int i, int j) const { return &(*this)(i, j); }
};

struct Factorisation {
  ColumnMatrix a;
  int n;
  int* pivot;      // pivot[j] = 1-based row exchanged with row j + 1
  double* scale;   // 1 / largest element of each row, following the rows
  LuColumnMonitor* monitor;
  std::exception_ptr monitor_error;
};

// Applies the row exchanges of pivots first..last-1 (0-based) to the columns
// c0..c1-1, in pivot order, one column at a time (a column stays in cache).
void exchange_rows(const Factorisation& f, int first, int last, int c0, int c1) {
  for (int c = c0; c < c1; ++c) {
    double* col = f.a.at(0, c);
    for (int j = first; j < last; ++j) {
      const int p = f.pivot[j] - 1;
      if (p != j) std::swap(col[j], col[p]);
    }
  }
}

// y[i] -= x[i] a for i < n.
TYX_VECTOR_CLONES
void subtract_multiple(double* __restrict y, const double* __restrict x, double a, int n) {
#pragma omp simd
  for (int i = 0; i < n; ++i) y[i] -= x[i] * a;
}

// y[i] *= a for i < n.
TYX_VECTOR_CLONES
void multiply_by(double* __restrict y, double a, int n) {
#pragma omp simd
  for (int i = 0; i < n; ++i) y[i] *= a;
}

// Eight doubles as one value of the compiler's vector extension: the
// operations on it are element by element, the same at any vector width.
typedef double Lanes8 __attribute__((vector_size(64)));
typedef long long LaneMask8 __attribute__((vector_size(64)));

// The most values of the packed triangle of solve_unit_lower: for the
// width w of a panel, 8 values for each of the columns 0..8t+7 of each
// full tile t of eight rows.
constexpr int packed_triangle_size = 64 * (panel_width / 8) * (panel_width / 8 + 1) / 2;

// The U block of the columns c0..c1-1 in the rows k0..k0+w-1 (w at most a
// panel's width): forward substitution with the unit lower triangle of the
// factorised columns k0..k0+w-1, each element receiving its products in
// the order of the columns of the triangle, as in the column-by-column
// algorithm. The rows are taken eight at a time for four columns at a
// time, the triangle's rows of the eight packed one after another.
TYX_VECTOR_CLONES
void solve_unit_lower(double* __restrict a, std::ptrdiff_t ld, int k0, int w, int c0, int c1) {
  const double* __restrict L = a + k0 + k0 * ld;
  const int tiles = w <= panel_width ? w / 8 : 0;  // (wider: row by row)
  alignas(64) double packed[packed_triangle_size];
  {
    double* p = packed;
    for (int t = 0; t < tiles; ++t)
      for (int q = 0; q < 8 * t + 8; ++q, p += 8)
        for (int i = 0; i < 8; ++i) p[i] = L[8 * t + i + q * ld];
  }
  const LaneMask8 lane = {0, 1, 2, 3, 4, 5, 6, 7};
  int c = c0;
  for (; c + 4 <= c1; c += 4) {
    double* __restrict b0 = a + k0 + c * ld;
    double* __restrict b1 = b0 + ld;
    double* __restrict b2 = b1 + ld;
    double* __restrict b3 = b2 + ld;
    const double* __restrict p = packed;
    int i0 = 0;
    for (; i0 < 8 * tiles; i0 += 8) {
      Lanes8 t0, t1, t2, t3;
      __builtin_memcpy(&t0, b0 + i0, sizeof t0);
      __builtin_memcpy(&t1, b1 + i0, sizeof t1);
      __builtin_memcpy(&t2, b2 + i0, sizeof t2);
      __builtin_memcpy(&t3, b3 + i0, sizeof t3);
      // The rows above the tile.
      for (int q = 0; q < i0; ++q, p += 8) {
        Lanes8 l;
        __builtin_memcpy(&l, p, sizeof l);
        t0 -= l * b0[q];
        t1 -= l * b1[q];
        t2 -= l * b2[q];
        t3 -= l * b3[q];
      }
      // The triangle within the tile: row q's final value into the rows
      // below it.
      for (int q = 0; q < 8; ++q, p += 8) {
        if (q == 7) continue;
        Lanes8 l;
        __builtin_memcpy(&l, p, sizeof l);
        const LaneMask8 below = lane > q;
        const Lanes8 u0 = t0 - l * t0[q], u1 = t1 - l * t1[q], u2 = t2 - l * t2[q], u3 = t3 - l * t3[q];
        t0 = below ? u0 : t0;
        t1 = below ? u1 : t1;
        t2 = below ? u2 : t2;
        t3 = below ? u3 : t3;
      }
      __builtin_memcpy(b0 + i0, &t0, sizeof t0);
      __builtin_memcpy(b1 + i0, &t1, sizeof t1);
      __builtin_memcpy(b2 + i0, &t2, sizeof t2);
      __builtin_memcpy(b3 + i0, &t3, sizeof t3);
    }
    for (int i = i0; i < w; ++i)
      for (int q = 0; q < i; ++q) {
        const double l = L[i + q * ld];
        b0[i] -= l * b0[q];
        b1[i] -= l * b1[q];
        b2[i] -= l * b2[q];
        b3[i] -= l * b3[q];
      }
  }
  for (; c < c1; ++c) {
    double* __restrict b = a + k0 + c * ld;
    for (int i = 1; i < w; ++i)
      for (int q = 0; q < i; ++q) b[i] -= L[i + q * ld] * b[q];
  }
}

// Tells the monitor that column j (0-based) is next; false stops the work.
bool column_may_start(Factorisation& f, int j) {
  if (f.monitor == nullptr) return true;
  try {
    return f.monitor->before_column(j + 1, f.n);
  } catch (...) {
    f.monitor_error = std::current_exception();
    return false;
  }
}

// Factorises the columns k0..k0+w-1 (rows k0..n-1) one by one, in Crout's
// order: each column first receives the products of the earlier columns of
// this leaf (those of earlier columns are already subtracted), then its
// pivot is chosen by the largest scaled magnitude, rows are exchanged within
// the leaf, and the part below the diagonal is divided by the pivot.
bool factorise_leaf(Factorisation& f, int k0, int w) {
  const ColumnMatrix a = f.a;
  const int n = f.n;
  for (int j = k0; j < k0 + w; ++j) {
    if (!column_may_start(f, j)) return false;
    double* cj = a.at(0, j);
    for (int k = k0; k < j; ++k) subtract_multiple(cj + k + 1, a.at(k + 1, k), cj[k], n - k - 1);
    // Pivot: largest scale(i) |a(i, j)|, the later row winning a tie.
    double big = 0.0;
    int p = j;
    for (int i = j; i < n; ++i) {
      const double d = f.scale[i] * std::fabs(cj[i]);
      if (d >= big) {
        big = d;
        p = i;
      }
    }
    if (p != j) {
      for (int c = k0; c < k0 + w; ++c) std::swap(a(j, c), a(p, c));
      f.scale[p] = f.scale[j];
    }
    f.pivot[j] = p + 1;
    if (std::fabs(cj[j]) < tiny_pivot) cj[j] = tiny_pivot;
    if (j < n - 1) multiply_by(cj + j + 1, 1.0 / cj[j], n - j - 1);
  }
  return true;
}

// Applies the factorised columns k0..k0+w-1 to the columns c0..c1-1, which
// hold all earlier updates: their row exchanges, the U block (a solve with
// the unit lower triangle) and the product update of the rows below.
void apply_columns(const Factorisation& f, int k0, int w, int c0, int c1) {
  if (c1 <= c0) return;
  const ColumnMatrix a = f.a;
  const int ld = static_cast<int>(a.ld);
  exchange_rows(f, k0, k0 + w, c0, c1);
  solve_unit_lower(a.data, a.ld, k0, w, c0, c1);
  const int below = f.n - k0 - w;
  if (below > 0) {
    const BlasWorkBuffer buffer;
    cblas_dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, below, c1 - c0, w, -1.0, a.at(k0 + w, k0), ld,
                a.at(k0, c0), ld, 1.0, a.at(k0 + w, c0), ld);
  }
}

// Factorises the panel of columns k0..k0+w-1 (rows k0..n-1), which holds all
// updates from the columns before it, recursively: the left half, then its
// application to the right half, the right half, and the right half's row
// exchanges applied to the left half.
bool factorise_panel(Factorisation& f, int k0, int w) {
  if (w <= leaf_width) return factorise_leaf(f, k0, w);
  int w1 = w / 2;
  if (w1 > leaf_width) w1 -= w1 % leaf_width;
  if (!factorise_panel(f, k0, w1)) return false;
  apply_columns(f, k0, w1, k0 + w1, k0 + w);
  if (!factorise_panel(f, k0 + w1, w - w1)) return false;
  exchange_rows(f, k0 + w1, k0 + w, k0, k0 + w1);
  return true;
}

// Runs the level-3 products on one thread each: the factorisation spreads
// its own tasks over the OpenMP threads. The substitutions run on one
// thread too: the library's threaded triangular solves sum in an order
// that follows its thread count (which OMP_NUM_THREADS also sets), and the
// charges would then differ in their last bits between runs on 1 and on 8
// threads. The library's thread count is restored afterwards. (Not for
// calls from several threads at once: the count is the library's own.)
class SingleThreadedBlas {
 public:
  SingleThreadedBlas() : saved_(openblas_get_num_threads()) { openblas_set_num_threads(1); }
  ~SingleThreadedBlas() { openblas_set_num_threads(saved_); }
  SingleThreadedBlas(const SingleThreadedBlas&) = delete;
  SingleThreadedBlas& operator=(const SingleThreadedBlas&) = delete;

 private:
  int saved_;
};

// Waits, pausing and then yielding the processor, until `ready()` holds or
// the factorisation has stopped.
template <class Ready>
bool wait_for(Ready ready, const std::atomic<bool>& stopped) {
  for (int spins = 0; !ready(); ++spins) {
    if (stopped.load(std::memory_order_relaxed)) return false;
    if (spins < 2000) {
      __builtin_ia32_pause();
    } else {
      std::this_thread::yield();
    }
  }
  return true;
}

// The whole matrix, panel by panel, each panel (panel_width columns) first
// receiving the products of all panels before it and then being
// factorised. The first thread runs the chain of the panels: it applies
// panel k to panel k + 1 and factorises that, while the other threads apply
// each factorised panel to the later panels, in the order of a single list
// of tasks, each task waiting only for what it needs (its panel factorised,
// its columns updated by the panel before). The row exchanges of later
// panels reach the columns of earlier panels at the end.
bool factorise_matrix(Factorisation& f) {
  const int n = f.n;
  SingleThreadedBlas single_threaded;
  const int panels = (n + panel_width - 1) / panel_width;
  const auto first_column = [](int c) { return c * panel_width; };
  const auto width = [n](int c) { return std::min(panel_width, n - c * panel_width); };

  // applied[c]: the number of panels applied to the columns of panel c;
  // factorised[c]: panel c is factorised.
  std::vector<std::atomic<int>> applied(static_cast<std::size_t>(panels));
  std::vector<std::atomic<int>> factorised(static_cast<std::size_t>(panels));
  for (int c = 0; c < panels; ++c) {
    applied[static_cast<std::size_t>(c)] = 0;
    factorised[static_cast<std::size_t>(c)] = 0;
  }
  if (!factorise_panel(f, 0, width(0))) return false;
  factorised[0] = 1;
  if (panels == 1) return true;

  // The tasks of the other threads: panel k applied to panel c >= k + 2.
  std::vector<std::pair<int, int>> tasks;
  for (int k = 0; k + 2 < panels; ++k)
    for (int c = k + 2; c < panels; ++c) tasks.emplace_back(k, c);
  std::atomic<int> next_task{0};
  std::atomic<bool> stopped{false};
  const auto apply = [&](int k, int c) {
    apply_columns(f, first_column(k), width(k), first_column(c), first_column(c) + width(c));
    applied[static_cast<std::size_t>(c)].store(k + 1, std::memory_order_release);
  };

#pragma omp parallel if (n >= parallel_from)
  {
    if (omp_get_num_threads() == 1) {
      // One thread: every panel in turn.
      for (int k = 0; k + 1 < panels && !stopped; ++k) {
        for (int c = k + 1; c < panels; ++c) apply(k, c);
        if (!factorise_panel(f, first_column(k + 1), width(k + 1))) stopped = true;
      }
    } else if (omp_get_thread_num() == 0) {
      for (int k = 0; k + 1 < panels; ++k) {
        const std::atomic<int>& mine = applied[static_cast<std::size_t>(k + 1)];
        if (!wait_for([&] { return mine.load(std::memory_order_acquire) == k; }, stopped)) break;
        apply(k, k + 1);
        if (!factorise_panel(f, first_column(k + 1), width(k + 1))) {
          stopped = true;
          break;
        }
        factorised[static_cast<std::size_t>(k + 1)].store(1, std::memory_order_release);
      }
    } else {
      for (int t = next_task++; t < static_cast<int>(tasks.size()); t = next_task++) {
        const auto [k, c] = tasks[static_cast<std::size_t>(t)];
        const std::atomic<int>& panel = factorised[static_cast<std::size_t>(k)];
        const std::atomic<int>& columns = applied[static_cast<std::size_t>(c)];
        if (!wait_for([&] { return panel.load(std::memory_order_acquire) == 1 &&
                                   columns.load(std::memory_order_acquire) == k; },
                      stopped))
          break;
        apply(k, c);
      }
    }
  }
  if (stopped) return false;
  // Row exchanges of the later panels, applied to the columns of each panel.
#pragma omp parallel for schedule(static) if (n >= parallel_from)
  for (int c = 0; c < n; ++c) {
    const int later = (c / panel_width + 1) * panel_width;
    exchange_rows(f, later, n, c, c + 1);
  }
  return true;
}

// scale[i] = the largest |a(i, j)| over the columns j < n, for the rows
// i0 .. i1 - 1.
void row_maxima(const ColumnMatrix& m, int i0, int i1, int n, double* __restrict scale) {
  for (int j = 0; j < n; ++j) {
    const double* __restrict cj = m.at(0, j);
    for (int i = i0; i < i1; ++i) scale[i] = std::max(scale[i], std::fabs(cj[i]));
  }
}

class ChargeWindowMonitor : public LuColumnMonitor {
 public:
  ChargeWindowMonitor(Session& session, ProgressWindow* window) : session_(session), window_(window) {}
  bool before_column(int j, int n) override {
    const double x = static_cast<double>(j) / static_cast<double>(n);
    session_.flags.charge_progress = x * x;
    if (window_ != nullptr) window_->set_fraction(session_.flags.charge_progress);
    return session_.flags.charge_cancel == 0;
  }

 private:
  Session& session_;
  ProgressWindow* window_;
};

}  // namespace

LuOutcome crout_lu_factorise(std::span<double> a, int n, int np, std::span<int> pivot,
                             LuColumnMonitor* monitor) {
  if (n <= 0) return LuOutcome::factorised;
  const ColumnMatrix m{a.data(), np};
  // Row scales: 1 / the largest magnitude in each row. Each thread takes a
  // range of rows and reads it down the columns in turn, so that the
  // matrix streams through in its storage order.
  std::vector<double> scale(static_cast<std::size_t>(n), 0.0);
#pragma omp parallel if (n >= parallel_from)
  {
    const int threads = omp_get_num_threads();
    const int t = omp_get_thread_num();
    const int i0 = static_cast<int>(static_cast<long long>(n) * t / threads);
    const int i1 = static_cast<int>(static_cast<long long>(n) * (t + 1) / threads);
    row_maxima(m, i0, i1, n, scale.data());
  }
  for (int i = 0; i < n; ++i) {
    if (!(scale[i] >= tiny_pivot)) return LuOutcome::singular_row;
    scale[i] = 1.0 / scale[i];
  }
  Factorisation f{m, n, pivot.data(), scale.data(), monitor, nullptr};
  const bool complete = factorise_matrix(f);
  if (f.monitor_error) std::rethrow_exception(f.monitor_error);
  return complete ? LuOutcome::factorised : LuOutcome::cancelled;
}

void LUDCMP(Session& session, ProgressWindow* window, std::span<double> a, int n, int np,
            std::span<int> pivot, std::string_view singular_text) {
  ChargeWindowMonitor monitor(session, window);
  switch (crout_lu_factorise(a, n, np, pivot, &monitor)) {
    case LuOutcome::factorised:
      return;
    case LuOutcome::cancelled:
      // The progress window closes with its owner on the way out.
      abort_run_now(session);
    case LuOutcome::singular_row: {
      MessageLines lines;
      CLEAR_S(lines);
      write_message_everywhere(session, lines, singular_text);
      STOP_MESSAGE2(session, lines);
    }
  }
}

namespace {

// Row exchanges of the factorisation applied to one right-hand side.
void exchange_rhs(std::span<const int> pivot, int n, double* b) {
  for (int i = 0; i < n; ++i) {
    const int p = pivot[static_cast<std::size_t>(i)] - 1;
    if (p != i) std::swap(b[i], b[p]);
  }
}

}  // namespace

void LUBKSB(std::span<const double> a, int n, int np, std::span<const int> pivot, std::span<double> b) {
  if (n <= 0) return;
  SingleThreadedBlas single_threaded;
  const BlasWorkBuffer buffer;
  double* x = b.data();
  exchange_rhs(pivot, n, x);
  // The rows above the first non-zero value stay zero in the forward
  // substitution, so it starts there.
  int first = 0;
  while (first < n && x[first] == 0.0) ++first;
  if (first < n - 1) {
    cblas_dtrsv(CblasColMajor, CblasLower, CblasNoTrans, CblasUnit, n - first,
                a.data() + first + static_cast<std::ptrdiff_t>(first) * np, np, x + first, 1);
  }
  cblas_dtrsv(CblasColMajor, CblasUpper, CblasNoTrans, CblasNonUnit, n, a.data(), np, x, 1);
}

void lu_solve_columns(std::span<const double> a, int n, int np, std::span<const int> pivot,
                      std::span<double> b, int ldb, int nrhs) {
  if (n <= 0 || nrhs <= 0) return;
  SingleThreadedBlas single_threaded;
  const BlasWorkBuffer buffer;
  for (int c = 0; c < nrhs; ++c) exchange_rhs(pivot, n, b.data() + static_cast<std::ptrdiff_t>(c) * ldb);
  cblas_dtrsm(CblasColMajor, CblasLeft, CblasLower, CblasNoTrans, CblasUnit, n, nrhs, 1.0, a.data(), np,
              b.data(), ldb);
  cblas_dtrsm(CblasColMajor, CblasLeft, CblasUpper, CblasNoTrans, CblasNonUnit, n, nrhs, 1.0, a.data(), np,
              b.data(), ldb);
}

}  // namespace tyx
