// The field map of the Contour menu: the grid of values over the plane of
// the projection view, its evaluation (rows in parallel where the field
// routines allow it), the cache that lets a repeated request skip the
// evaluation, the contour levels and the layers the final view paints from
// it (colour cells, contour lines, arrows and the colour-scale labels).
//
// The map reaches the field routines only through `MapPointValues`, which
// the frame fills from the run's field output; tests use analytic fields.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/vec3.hpp"
#include "maps3d/map_helpers.hpp"

namespace tyx::maps3d {

// The values the map evaluates at a point of the plane.
class MapPointValues {
 public:
  virtual ~MapPointValues() = default;
  virtual double potential(const Vec3& point) = 0;        // volts
  virtual Vec3 electric_field(const Vec3& point) = 0;     // V/mm
  virtual double permittivity(const Vec3&) { return 1.0; }  // relative, for D
  // The magnetic field, or the vector potential while the frame has the
  // vector-potential switch on.
  virtual Vec3 magnetic_field(const Vec3& point) = 0;
  // The space-charge density (C/m^3) and the current density (A/m^2,
  // components) at a point, averaged over the run's averaging radius; zero
  // where no space charge is held. They are always evaluated on the
  // calling thread.
  virtual double space_charge_density(const Vec3&) { return 0.0; }
  virtual Vec3 current_density(const Vec3&) { return {}; }
  // An evaluator of its own for another thread giving the same potentials,
  // fields and permittivities; nullptr keeps the evaluation on the calling
  // thread.
  virtual std::unique_ptr<MapPointValues> worker() const { return nullptr; }
};

// The settings of the last evaluation.
struct MapCacheKey {
  double constant = 0.0;
  std::array<double, 4> limits{0.0, 0.0, 0.0, 0.0};  // horizontal min, max, vertical min, max
  double time = 0.0;
  double inaccuracy = 0.0;
  double averaging_radius = 0.0;
  double pulsed_time = 0.0;
  int view_code = 0;
  int n = 0;
  int faster = 0;
  char quantity = ' ';
  int imported = 0;
  // Which of the tolerant comparisons apply to this request.
  bool time_matters = false;
  bool inaccuracy_matters = false;
  bool radius_matters = false;
};

struct ContourGrid {
  int n = 50;
  int m = 50;
  std::vector<double> values = std::vector<double>(map_points, 0.0);
  std::vector<double> electric = std::vector<double>(3 * map_points, 0.0);
  std::vector<double> magnetic = std::vector<double>(3 * map_points, 0.0);
  double minimum = 0.0;
  double maximum = 0.0;
  int contour_count = 16;
  std::vector<double> levels;
  double constant = 0.0;
  Vec3 origin{};
  Vec3 du{};
  Vec3 dv{};
  int view_code = 2;
  int narrowed = 0;
  int cancel = 0;
  int first_readout = 0;
  // Corners of the read-out box last drawn (h1, v1, h2, v2, world).
  std::array<double, 4> readout_box{0.0, 0.0, 0.0, 0.0};
  int force = 1;
  bool has_key = false;
  MapCacheKey key;
};

// True for the quantities the map evaluates (P, E, D, S, C, B, V).
bool map_quantity_built(char quantity);
// True for the quantities stored with electric-type (E, D, C) or
// magnetic-type (B, V) vector components.
bool electric_vectors(char quantity);
bool magnetic_vectors(char quantity);

// Whether the settings `now` differ from the stored ones `k`: the view limits
// by more than tau, the times, inaccuracies and radii that matter by more
// than 1e-20, any count, switch or quantity at all.
bool keys_differ(const MapCacheKey& k, const MapCacheKey& now, double tau);

// Whether a request with the settings `now` must be evaluated afresh; τ is
// the view-limit tolerance. Clears the force flag either way.
bool needs_fresh_evaluation(ContourGrid& grid, const MapCacheKey& now, double tau);

// Moves the limits [lo, hi] of an axis of `count` points so that a grid line
// falls on the coordinate 0 when the system is reflection-symmetric there.
void align_to_symmetry(double& lo, double& hi, int count, bool symmetric);

// Origin and steps of the n x n grid over the limits (h min, h max, v min,
// v max) at the constant coordinate, for the view code.
void set_up_grid(ContourGrid& grid, int view_code, const std::array<double, 4>& limits, double constant);

// What the evaluation loop needs of the window system: `yield` serves it
// (the Cancel button, redraws) and returns true when Cancel was pressed;
// `progress` moves the bar.
struct MapYield {
  std::function<bool()> yield;
  std::function<void(double)> progress;
};

enum class MapEvaluation { complete, cancelled };

// Evaluates the quantity on the grid set up by `set_up_grid`, row by row.
// With `threads` > 1 and workers for the quantity (P, E, D) each row is
// evaluated in parallel and yields once; otherwise (S, C, B, V, or no
// workers) every point yields.
// Values are stored and the extremes taken in slot order, so the grid is
// the same bit for bit however many threads worked. An error of the field
// routines unwinds (after the force flag is set, so that the incomplete
// grid is never taken for a finished one); Cancel sets the force flag too.
MapEvaluation EVALUATE_MAP(ContourGrid& grid, char quantity, MapPointValues& values, const MapYield& yield,
                           int threads);

// The cache test and, when it asks for one, a fresh evaluation of the
// quantity `now.quantity` with `now` as the new cache key. `evaluated` tells
// which happened; without an evaluation the stored grid and its range stay.
MapEvaluation evaluate_if_needed(ContourGrid& grid, const MapCacheKey& now, double tau, MapPointValues& values,
                                 const MapYield& yield, int threads, bool& evaluated);

// Smallest range the contours and colour maps accept for the quantity.
double smallest_range(char quantity);
// Levels minimum + (k - 1) (maximum - minimum) / (count - 1); false (no
// levels) when the range is below `smallest_range`.
bool set_levels(ContourGrid& grid, char quantity, int count);
// "Contour " k " at " level, one line per level.
std::vector<std::string> level_lines(const ContourGrid& grid);

// A filled rectangle of the colour map in colour index l (1 .. levels + 1).
struct MapCell {
  double h1, v1, h2, v2;
  int level_index;
};
std::vector<MapCell> colour_cells(const ContourGrid& grid);

// The grid the contour lines are drawn through: the stored one, or for
// n < 25 a resampled 2n x 2n grid (magnitudes of the interpolated vector
// components for the vector quantities). Sets `size` to its points per side.
std::vector<double> contour_values(const ContourGrid& grid, char quantity, int& size);

// An arrow: the shaft from (h, v) to the tip and the two strokes of the head.
struct MapArrow {
  double h, v, tip_h, tip_v;
  std::array<double, 4> head;  // ends of the two head strokes (h1, v1, h2, v2)
};
std::vector<MapArrow> field_arrows(const ContourGrid& grid, char quantity, double h_range, double v_range);

// The colour-scale labels, `contour_count` down to 1 and then the minimum, each
// as 1P,E15.5 in 20 characters. A flat map labels every band with the minimum.
std::vector<std::string> scale_labels(const ContourGrid& grid);

}  // namespace tyx::maps3d
