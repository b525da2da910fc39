/*
 * Evaluates a field quantity over a plane grid and derives from it what a map is drawn with.
 * set_up_grid comes first, since its origin, steps and view code turn a slot into a point for the
 * later functions. evaluate_if_needed compares a request with the stored key and, if needed, runs
 * EVALUATE_MAP, which fills values, vector components and extremes. set_levels then takes the
 * levels from the extremes, and colour_cells and level_lines read them. Slots run along the
 * horizontal axis first, at (j - 1) * n + (i - 1) for 1-based i and j.
 */
#include "maps3d/contour_grid.hpp"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/fortran_format.hpp"
#include "maps3d/number_output.hpp"

namespace tyx::maps3d {

bool map_quantity_built(char q) {
  return q == 'P' || q == 'E' || q == 'D' || q == 'S' || q == 'C' || q == 'B' || q == 'V';
}
bool electric_vectors(char q) { return q == 'E' || q == 'D' || q == 'C'; }
bool magnetic_vectors(char q) { return q == 'B' || q == 'V'; }

bool keys_differ(const MapCacheKey& k, const MapCacheKey& now, double tau) {
  bool fresh = std::abs(now.constant - k.constant) > 1e-10;
  fresh = fresh || std::abs(now.pulsed_time - k.pulsed_time) > 1e-12;
  fresh = fresh || now.quantity != k.quantity;
  for (std::size_t a = 0; a < 4; ++a) fresh = fresh || std::abs(now.limits[a] - k.limits[a]) > tau;
  fresh = fresh || now.imported != k.imported;
  fresh = fresh || (now.time_matters && std::abs(now.time - k.time) > 1e-20);
  fresh = fresh || (now.inaccuracy_matters && std::abs(now.inaccuracy - k.inaccuracy) > 1e-20);
  fresh = fresh || (now.radius_matters && std::abs(now.averaging_radius - k.averaging_radius) > 1e-20);
  fresh = fresh || now.view_code != k.view_code || now.n != k.n || now.faster != k.faster;
  return fresh;
}

bool needs_fresh_evaluation(ContourGrid& grid, const MapCacheKey& now, double tau) {
  const bool fresh = grid.force != 0 || !grid.has_key || keys_differ(grid.key, now, tau);
  grid.force = 0;
  return fresh;
}

void align_to_symmetry(double& lo, double& hi, int count, bool symmetric) {
  if (!symmetric || count < 2) return;
  const double step = (hi - lo) / (count - 1);
  if (step == 0.0) return;
  // Position of 0 in steps from lo. Limits -1.1 and 1.9 with 4 points give step 1 and q = 1.1; the
  // nearest line is k = 1, so both limits move by 0.1 to -1 and 2. Limits that do not enclose 0
  // are left alone.
  const double q = -lo / step;
  if (q > 0.0 && q < count - 1) {
    const int k = static_cast<int>(q + 0.5);
    const double shift = (q - k) * step;
    lo += shift;
    hi += shift;
  }
}

void set_up_grid(ContourGrid& grid, int view_code, const std::array<double, 4>& limits, double constant) {
  const PlaneAxes axes = plane_axes(view_code);
  grid.view_code = view_code;
  // The map has as many rows as columns; colour_cells and contour_values rely on it, since they
  // use n in both directions.
  grid.m = grid.n;
  grid.constant = constant;
  grid.origin = Vec3{};
  grid.du = Vec3{};
  grid.dv = Vec3{};
  grid.origin[axes.horizontal] = limits[0];
  grid.origin[axes.vertical] = limits[2];
  grid.origin[axes.constant] = constant;
  // n points enclose n - 1 intervals, so n must be at least 2. Limits 0 and 49 with 50 points give
  // a step of 1.
  grid.du[axes.horizontal] = (limits[1] - limits[0]) / (grid.n - 1);
  grid.dv[axes.vertical] = (limits[3] - limits[2]) / (grid.m - 1);
}

namespace {

using PointResult = PointValue;

PointResult evaluate_point(char q, MapPointValues& values, const Vec3& p) { return evaluate_map_point(q, values, p); }

}  // namespace

MapEvaluation EVALUATE_MAP(ContourGrid& grid, char quantity, MapPointValues& values, const MapYield& yield,
                           int threads) {
  const int n = grid.n;
  const int m = grid.m;
  grid.minimum = 1e10;
  grid.maximum = -1e10;
  grid.cancel = 0;
  std::vector<std::unique_ptr<MapPointValues>> workers;
  const bool parallel_quantity = quantity == 'P' || quantity == 'E' || quantity == 'D';
  if (threads > 1 && parallel_quantity) {
    // Each thread gets an evaluator of its own. If a single one cannot be had, all are dropped and
    // the empty list selects the serial loop below.
    for (int t = 0; t < threads; ++t) {
      std::unique_ptr<MapPointValues> w = values.worker();
      if (!w) {
        workers.clear();
        break;
      }
      workers.push_back(std::move(w));
    }
  }
  std::vector<double>* block = electric_vectors(quantity) ? &grid.electric : (magnetic_vectors(quantity) ? &grid.magnetic : nullptr);
  std::vector<PointResult> row(static_cast<std::size_t>(n));
  const auto point_of = [&](int i, int j) { return grid.origin + (i - 1) * grid.du + (j - 1) * grid.dv; };
  const auto store = [&](int i, int j, const PointResult& r) {
    // Rows are n long, but the vector components lie map_points apart whatever n is, and
    // field_arrows uses the same offsets. n * m may not exceed map_points.
    const std::size_t slot = static_cast<std::size_t>((j - 1) * n + (i - 1));
    grid.values[slot] = r.value;
    if (block != nullptr) {
      (*block)[slot] = r.vector.x;
      (*block)[slot + map_points] = r.vector.y;
      (*block)[slot + 2 * map_points] = r.vector.z;
    }
    if (r.value < grid.minimum) grid.minimum = r.value;
    if (r.value > grid.maximum) grid.maximum = r.value;
  };
  const auto cancelled = [&] {
    grid.cancel = 1;
    grid.force = 1;
    return MapEvaluation::cancelled;
  };
  try {
    for (int j = 1; j <= m; ++j) {
      if (!workers.empty()) {
        if (yield.yield && yield.yield()) return cancelled();
        bool failed = false;
#pragma omp parallel for schedule(dynamic, 2) num_threads(static_cast<int>(workers.size()))
        for (int i = 1; i <= n; ++i) {
          MapPointValues& w = *workers[static_cast<std::size_t>(omp_get_thread_num())];
          // An exception may not leave an OpenMP parallel region, so it is caught here and reduced
          // to a flag.
          try {
            row[static_cast<std::size_t>(i - 1)] = evaluate_point(quantity, w, point_of(i, j));
          } catch (...) {
#pragma omp atomic write
            failed = true;
          }
        }
        // An error is raised again on this thread, as the serial evaluation raises it.
        if (failed) {
          // The whole row is repeated with the caller's evaluator. If the error comes again it
          // reaches the outer catch; if not, the row is complete and the map goes on.
          for (int i = 1; i <= n; ++i) row[static_cast<std::size_t>(i - 1)] = evaluate_point(quantity, values, point_of(i, j));
        }
        // Storing waits until the row is finished because store updates the shared minimum and
        // maximum without a lock.
        for (int i = 1; i <= n; ++i) store(i, j, row[static_cast<std::size_t>(i - 1)]);
      } else {
        for (int i = 1; i <= n; ++i) {
          if (yield.yield && yield.yield()) return cancelled();
          store(i, j, evaluate_point(quantity, values, point_of(i, j)));
        }
      }
      if (yield.progress) yield.progress(static_cast<double>(j - 1) / m);
    }
  } catch (...) {
    grid.cancel = 1;
    grid.force = 1;
    throw;
  }
  return MapEvaluation::complete;
}

MapEvaluation evaluate_if_needed(ContourGrid& grid, const MapCacheKey& now, double tau, MapPointValues& values,
                                 const MapYield& yield, int threads, bool& evaluated) {
  evaluated = needs_fresh_evaluation(grid, now, tau);
  if (!evaluated) return MapEvaluation::complete;
  // The key is stored before the evaluation has succeeded. If that is cancelled or throws,
  // EVALUATE_MAP sets force, so the next request evaluates again although its key matches.
  grid.key = now;
  grid.has_key = true;
  return EVALUATE_MAP(grid, now.quantity, values, yield, threads);
}

double smallest_range(char quantity) { return quantity == 'S' || quantity == 'C' ? 1e-20 : 1e-12; }

bool set_levels(ContourGrid& grid, char quantity, int count) {
  // The old levels go first, so a refused range leaves none behind, while contour_count keeps its
  // earlier value.
  grid.levels.clear();
  if (std::abs(grid.maximum - grid.minimum) < smallest_range(quantity) || count < 2) return false;
  grid.contour_count = count;
  const double step = (grid.maximum - grid.minimum) / (count - 1);
  // A range of 0 to 10 with count 5 gives 0, 2.5, 5, 7.5 and 10: both extremes are levels
  // themselves.
  for (int k = 1; k <= count; ++k) grid.levels.push_back(grid.minimum + (k - 1) * step);
  return true;
}

std::vector<std::string> level_lines(const ContourGrid& grid) {
  std::vector<std::string> lines;
  for (std::size_t k = 0; k < grid.levels.size(); ++k) {
    char text[64];
    std::snprintf(text, sizeof text, "Contour %zu at %.8g", k + 1, grid.levels[k]);
    lines.emplace_back(text);
  }
  return lines;
}

std::vector<MapCell> colour_cells(const ContourGrid& grid) {
  std::vector<MapCell> cells;
  const PlaneAxes axes = plane_axes(grid.view_code);
  const int n = grid.n;
  const auto W = [&](int i, int j) { return grid.values[static_cast<std::size_t>((j - 1) * n + (i - 1))]; };
  for (int j = 1; j <= n - 1; ++j) {
    for (int i = 1; i <= n - 1; ++i) {
      const Vec3 P = grid.origin + (i - 1) * grid.du + (j - 1) * grid.dv;
      const double v = (W(i, j) + W(i + 1, j) + W(i, j + 1) + W(i + 1, j + 1)) / 4.0;
      // Stays one above the number of levels unless a level greater than v is found. With levels
      // 0, 1 and 2, a mean of 0.5 gives index 2, 1 gives 3 and 2 gives 4, since an equal level
      // does not stop the search.
      int l = static_cast<int>(grid.levels.size()) + 1;
      for (std::size_t k = 0; k < grid.levels.size(); ++k) {
        if (grid.levels[k] > v) {
          l = static_cast<int>(k) + 1;
          break;
        }
      }
      cells.push_back({P[axes.horizontal], P[axes.vertical], P[axes.horizontal] + grid.du[axes.horizontal],
                       P[axes.vertical] + grid.dv[axes.vertical], l});
    }
  }
  return cells;
}

std::vector<double> contour_values(const ContourGrid& grid, char quantity, int& size) {
  const int n = grid.n;
  if (n >= 25) {
    size = n;
    return {grid.values.begin(), grid.values.begin() + static_cast<std::ptrdiff_t>(n) * n};
  }
  const PlaneAxes axes = plane_axes(grid.view_code);
  size = 2 * n;
  const double du = grid.du[axes.horizontal];
  const double dv = grid.dv[axes.vertical];
  // The finer mesh covers the same extent: 10 points with du = 1 span 9, and 20 points divide that
  // into 19 steps of 9 / 19.
  const double sh = du * (n - 1) / (size - 1);
  const double sv = dv * (n - 1) / (size - 1);
  const std::vector<double>* block =
      electric_vectors(quantity) ? &grid.electric : (magnetic_vectors(quantity) ? &grid.magnetic : nullptr);
  std::vector<double> out(static_cast<std::size_t>(size) * size);
  for (int j = 1; j <= size; ++j) {
    for (int i = 1; i <= size; ++i) {
      Vec3 p = grid.origin;
      p[axes.horizontal] += (i - 1) * sh;
      p[axes.vertical] += (j - 1) * sv;
      double v = 0.0;
      if (block != nullptr) {
        double s = 0.0;
        // The components are interpolated first and the magnitude is formed afterwards, so
        // opposite vectors at neighbouring points cancel between them.
        for (int c = 1; c <= 3; ++c) {
          const double x = POT_INTERP(p, grid.origin, grid.values, *block, n, du, dv, grid.view_code, 1, c);
          s += x * x;
        }
        v = std::sqrt(s);
      } else {
        v = POT_INTERP(p, grid.origin, grid.values, {}, n, du, dv, grid.view_code, 0, 1);
      }
      out[static_cast<std::size_t>((j - 1) * size + (i - 1))] = v;
    }
  }
  return out;
}

std::vector<MapArrow> field_arrows(const ContourGrid& grid, char quantity, double h_range, double v_range) {
  const PlaneAxes axes = plane_axes(grid.view_code);
  const std::vector<double>& block = electric_vectors(quantity) ? grid.electric : grid.magnetic;
  const int n = grid.n;
  const auto comp = [&](std::size_t slot, int axis) { return block[slot + static_cast<std::size_t>(axis) * map_points]; };
  double smax = 0.0;
  for (std::size_t s = 0; s < static_cast<std::size_t>(n) * grid.m; ++s)
    smax = std::max(smax, std::hypot(comp(s, axes.horizontal), comp(s, axes.vertical)));
  // The scale comes from the longest in-plane vector, capped by the map's maximum; longer vectors
  // are skipped below. An arrow of length smax along one axis spans a tenth of that axis's range.
  smax = std::min(smax, grid.maximum);
  const double sh = std::abs(smax) < 1e-10 ? 0.0 : h_range / smax / 10.0;
  const double sv = std::abs(smax) < 1e-10 ? 0.0 : v_range / smax / 10.0;
  // Angle in radians, just under 135 degrees. The shaft vector turned by it either way points back
  // from the tip, and a quarter of it makes a head stroke.
  constexpr double a = 2.355;
  std::vector<MapArrow> arrows;
  for (int j = 1; j <= grid.m; ++j) {
    for (int i = 1; i <= n; ++i) {
      const std::size_t slot = static_cast<std::size_t>((j - 1) * n + (i - 1));
      const double vh = comp(slot, axes.horizontal);
      const double vv = comp(slot, axes.vertical);
      if (std::hypot(vh, vv) > smax) continue;
      const Vec3 B = grid.origin + (i - 1) * grid.du + (j - 1) * grid.dv;
      MapArrow w;
      w.h = B[axes.horizontal];
      w.v = B[axes.vertical];
      w.tip_h = w.h + vh * sh;
      w.tip_v = w.v + vv * sv;
      const double c = std::cos(a);
      const double s = std::sin(a);
      w.head = {w.tip_h + 0.25 * (vh * c + vv * s) * sh, w.tip_v + 0.25 * (-vh * s + vv * c) * sv,
                w.tip_h + 0.25 * (vh * c - vv * s) * sh, w.tip_v + 0.25 * (vh * s + vv * c) * sv};
      arrows.push_back(w);
    }
  }
  return arrows;
}

std::vector<std::string> scale_labels(const ContourGrid& grid) {
  const int levels = grid.contour_count;
  std::vector<std::string> labels;
  if (levels < 1) return labels;
  // The range is divided by the count, not by count - 1 as in set_levels: 0 to 16 with a count of
  // 16 gives step 1 and 17 labels, from 16 down to 0.
  const double ds = (grid.maximum - grid.minimum) / levels;
  const auto label = [&](double value) {
    // A flat map has no value step: every band is labelled with the minimum.
    if (ds == 0.0) value = grid.minimum;
    else if (std::abs(value / ds) < 1e-5) value = 0.0;
    std::string text = fio::write("(1P,E15.5)", value);
    text.resize(20, ' ');
    return text;
  };
  for (int l = levels; l >= 1; --l) labels.push_back(label(grid.minimum + l * ds));
  labels.push_back(label(grid.minimum));
  return labels;
}

}  // namespace tyx::maps3d
