/*
 * Fills a square grid over the current view with potentials, fields or densities, then serves it
 * as interpolated values and contour lines; it also lists values and beam radii straight from the
 * field routines and the stored rays. CALCULATE_CALLBACK has to run before any read-out of the
 * grid, because it sets the origin, steps, values and range in the FieldMap together. The plane is
 * (z, r) throughout, while the field routines take and return (r, z), so components are swapped
 * when they enter the grid. The listings need no grid and write to the ray output file and the
 * information box.
 */
#include "frame2d/plots/field_map2d.hpp"

#include <algorithm>
#include <cmath>

#include "common/fortran_format.hpp"
#include "maps3d/contour_grid.hpp"
#include "maps3d/map_helpers.hpp"

namespace tyx::plots2d {

namespace {

constexpr int info_unit = 2;
constexpr int ray_output_unit = 7;

// One line to the ray output file, then the same to the information box.
void write_both(Session& session, std::string_view line_for_file, std::string_view line_for_box) {
  session.units.write(ray_output_unit, line_for_file);
  session.units.write(info_unit, line_for_box);
}

// The test is made on each component, not on the length, so round-off in both components gives an
// exact 0 instead of a tiny number in the map.
double magnitude_or_zero(const std::array<double, 2>& v) {
  if (std::fabs(v[0]) <= 1.0e-12 && std::fabs(v[1]) <= 1.0e-12) return 0.0;
  return std::sqrt(v[0] * v[0] + v[1] * v[1]);
}

}  // namespace

int quantity_group(int plot_kind) {
  if (plot_kind >= 1 && plot_kind <= 3) return 1;
  if (plot_kind >= 4 && plot_kind <= 7) return 2;
  if (plot_kind >= 8 && plot_kind <= 11) return 3;
  if (plot_kind >= 12 && plot_kind <= 15) return 4;
  return 0;
}

// The kinds left out (3, 7, 10, 11 and 15) are the codes that WRITE_GRID_DATA accepts, which make
// lists and fill no grid.
bool map_kind(int k) {
  return k == 1 || k == 2 || k == 4 || k == 5 || k == 6 || k == 8 || k == 9 || k == 12 || k == 13 || k == 14;
}

// Works row by row: the values of one row go to a buffer, perhaps from several threads, and are
// then stored in order by the calling thread. The view may be moved first, so callers must read
// view_min and view_max again afterwards.
GridEvaluation CALCULATE_CALLBACK(FieldMap& map, RzView& view, const std::array<int, 2>& view_mirror,
                                  const PointField2d& field, int code, const RowYield& yield, int threads) {
  map.vector_limit = 0.0;
  // At least 2 points are needed because the steps divide by n - 1. The clamped number is written
  // back, since readers of the grid use it as the row length.
  const int n = std::clamp(map.grid_points, 2, max_grid_points);
  map.grid_points = n;
  map.grid_rows = n;
  if (map.limited_view == 0) {
    // Kept only to find out whether the alignment moved the lower corner; an unmoved view leaves
    // the base view alone.
    const std::array<double, 2> before_min = view.view_min;
    maps3d::align_to_symmetry(view.view_min[1], view.view_max[1], n, view_mirror[1] != 0);
    maps3d::align_to_symmetry(view.view_min[0], view.view_max[0], n, view_mirror[0] != 0);
    // The moved view is the one a resize refits from.
    if (view.view_min != before_min) {
      view.base_view_min = view.view_min;
      view.base_view_max = view.view_max;
    }
  }
  // Read after the alignment, so that the origin and steps belong to the moved view.
  const double z_lo = view.view_min[0];
  const double r_lo = view.view_min[1];
  // n points span n - 1 intervals: a view from 0 to 10 with 11 points has a step of 1 and its last
  // point at 10.
  const double dz = (view.view_max[0] - z_lo) / (n - 1);
  const double dr = (view.view_max[1] - r_lo) / (n - 1);
  map.grid_step_z = dz;
  map.grid_step_r = dr;
  map.grid_origin = {z_lo, r_lo};
  // The range starts inside out, so that the first stored value of ordinary size replaces both
  // limits.
  map.grid_min = 1.0e10;
  map.grid_max = -1.0e10;
  map.progress_fraction = 0.0;

  const int group = quantity_group(code);
  const bool vectors = group == 2 || group == 4;
  // Space charge and magnetic field stay serial whatever the thread count; the other two groups
  // also need the field object's own consent.
  const bool parallel = threads > 1 && field.thread_safe() && (group == 1 || group == 2);
  // One row's values (and components) before they are stored in order.
  std::vector<double> row_v(static_cast<std::size_t>(n));
  std::vector<std::array<double, 2>> row_f(static_cast<std::size_t>(n));
  // Writes nothing but slot i - 1 of the row buffers, so that threads working on different i never
  // touch the same element. The range and the map are left to the serial pass.
  const auto evaluate = [&](int i, double r) {
    const double z = z_lo + (i - 1) * dz;
    const auto ii = static_cast<std::size_t>(i - 1);
    switch (group) {
      case 1: row_v[ii] = field.potential(r, z); break;
      case 2: {
        const std::array<double, 2> e = field.electric_field(r, z);
        // The field comes back as (r, z) and is turned round here: component 1 of the grid is z
        // and component 2 is r.
        row_f[ii] = {e[1], e[0]};
        row_v[ii] = magnitude_or_zero(e);
        break;
      }
      case 3: row_v[ii] = field.space_charge_density(r, z); break;
      default: {
        const std::array<double, 2> b = field.magnetic_field(r, z);
        row_f[ii] = {b[1], b[0]};
        row_v[ii] = magnitude_or_zero(b);
        break;
      }
    }
  };
  try {
    for (int j = 1; j <= n; ++j) {
      // Called between rows on the calling thread, outside the parallel loop, so the window system
      // is not entered from the workers. On a cancel the rows already stored stay in the grid,
      // which is why it is marked stale.
      if (yield && yield(map.progress_fraction)) {
        map.contour_cancel = 1;
        map.contour_grid_stale = 1;
        return GridEvaluation::cancelled;
      }
      const double r = r_lo + (j - 1) * dr;
      if (parallel) {
#pragma omp parallel for schedule(dynamic, 4) num_threads(threads)
        for (int i = 1; i <= n; ++i) evaluate(i, r);
      } else {
        for (int i = 1; i <= n; ++i) evaluate(i, r);
      }
      // Stores the finished row and updates the range in the order of i, so that the result does
      // not depend on how the threads shared the row. With n = 50, the point i = 3, j = 2 has k =
      // 53: field(53, ...) counts from 1, but the value sits at grid_values[52].
      for (int i = 1; i <= n; ++i) {
        const auto ii = static_cast<std::size_t>(i - 1);
        const std::size_t k = static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(n) + static_cast<std::size_t>(i);
        const double v = row_v[ii];
        if (vectors) {
          map.field(k, 1) = row_f[ii][0];
          map.field(k, 2) = row_f[ii][1];
          map.vector_limit = std::max(map.vector_limit, v);
        }
        map.grid_values[k - 1] = v;
        map.grid_min = std::min(map.grid_min, v);
        map.grid_max = std::max(map.grid_max, v);
      }
      map.progress_fraction = static_cast<double>(j) / n;
    }
  } catch (...) {
    // The error leaves a partly filled grid and a partial range, so the map is marked before the
    // error goes on to the caller.
    map.contour_grid_stale = 1;
    throw;
  }
  return GridEvaluation::complete;
}

// Raises the flag and no more: the row loop stops on the return value of its yield function and
// does not read this flag.
int CANCEL_CONTOUR_CALLBACK(FieldMap& map) {
  map.contour_cancel = 1;
  return 1;
}

// Hands the work to the 3D maps' routine after placing the (z, r) point in its axes. The origin
// and steps must be those the grid was filled with, not those of a view changed since.
double POT_INTERP(const std::array<double, 2>& point, const std::array<double, 2>& origin,
                  std::span<const double> values, std::span<const double> components, int n, double dz, double dr,
                  int mode, int component) {
  // The 2D plane is z across and r up: view code 3 (ZX) with r in x.
  const Vec3 p{point[1], 0.0, point[0]};
  const Vec3 o{origin[1], 0.0, origin[0]};
  return maps3d::POT_INTERP(p, o, values, components, n, dz, dr, 3, mode, component, grid_capacity);
}

// The levels are listed before the grid size is tested, so a grid with fewer than 2 points in a
// direction still gets its list but no lines.
void CONTOUR(Session& session, RzDrawing& d, std::span<const double> grid, int nx, int ny,
             std::span<const double> levels, std::span<const int> colours, const std::array<double, 4>* over) {
  session.units.write(info_unit, " Contours at:");
  session.units.write(info_unit, " Contour, value");
  static const fio::Format level_line("(I12,1P,E25.16)");
  for (std::size_t k = 0; k < levels.size(); ++k) {
    session.units.write(info_unit, level_line, static_cast<int>(k + 1), levels[k]);
  }
  if (nx < 2 || ny < 2) return;
  const GraphicsWindow& g = d.graphics();
  // The window keeps its corners as (z, r) pairs, while the rectangle wanted here is lower z,
  // upper z, lower r, upper r, hence the regrouping.
  const maps3d::WorldRect world = over != nullptr ? maps3d::WorldRect{(*over)[0], (*over)[1], (*over)[2], (*over)[3]}
                                                  : maps3d::WorldRect{g.world_min[0], g.world_max[0], g.world_min[1],
                                                                      g.world_max[1]};
  maps3d::CONTOUR(grid, nx, ny, levels, colours, world,
                  [&d](double x1, double y1, double x2, double y2, int colour) { d.DRAW_LINE(x1, y1, x2, y2, colour); });
}

// Values are computed afresh from the field at each listed point, not read from the map's grid.
// The file gets the comma form when it is asked for; the information box gets the plain form in
// either case.
void WRITE_GRID_DATA(Session& session, const GridListing& g, const RunForPlots2d& run,
                     std::span<const double> charges, const PointField2d& field, int code,
                     const std::function<void(double)>& progress) {
  // The fraction decides how many digits are printed: the default 3.0E-3 gives 1.0E-3, which is in
  // the coarsest class.
  const double f = g.inaccuracy / 3.0;
  if (progress) progress(0.0);
  const char* header = nullptr;
  switch (code) {
    case 3: header = "(/,\"   r, z, potential:\")"; break;
    case 7: header = "(/,\"   r, z, er, ez (V/mm):\")"; break;
    case 10: header = "(/,\"   r, z, space charge density (Coul/m^3):\")"; break;
    case 11: header = "(/,\"segment number, coordinates of centre, calculated potential at centre\")"; break;
    case 15: header = "(/,\"   r, z, br, bz (tesla):\")"; break;
    // Any other code ends here with nothing written.
    default: return;
  }
  if (g.output_headers != 0) {
    // The heading is itself a format without data items; its leading slash puts an empty line
    // before the text.
    const std::string head = fio::write(header);
    session.units.write(info_unit, head);
    if (code == 11 && g.add_charges != 0) session.units.write(info_unit, "followed by the charge on the segment");
    if (code == 11 && g.add_ends != 0) session.units.write(info_unit, "followed by the end coordinates");
    if (g.pulsed_beam != 0) {
      const std::string t = fio::write("(\"    at time\",1P,E11.3)", g.tube_time);
      write_both(session, t, t);
    }
    session.units.write(ray_output_unit, head);
    if (code == 11 && g.add_charges != 0) session.units.write(ray_output_unit, "followed by the charge on the segment");
    if (code == 11 && g.add_ends != 0) session.units.write(ray_output_unit, "followed by the end coordinates");
  }
  if (code == 11) {
    // A smaller inaccuracy earns more decimals in the potential: R = 3E-3 (f = 1E-3) gives A with
    // 3, R = 3E-5 (f = 1E-5) gives B with 4, and R = 3E-6 (f = 1E-6) gives C with 5.
    const char tier = f > 5.0e-5 ? 'A' : (f > 5.0e-6 ? 'B' : 'C');
    const char* plain = tier == 'A' ? "(I5,1X,1P,2E13.5,E11.3)" : tier == 'B' ? "(I5,1X,1P,2E13.5,E12.4)" : "(I5,1X,1P,2E13.5,E13.5)";
    const char* comma = tier == 'A'   ? "(I5,\",\",1P,E13.5,\",\",E13.5,\",\",E11.3)"
                        : tier == 'B' ? "(I5,\",\",1P,E13.5,\",\",E13.5,\",\",E12.4)"
                                      : "(I5,\",\",1P,E13.5,\",\",E13.5,\",\",E13.5)";
    const char* charge = tier == 'A' ? "(1P,E11.3)" : tier == 'B' ? "(1P,4E12.4)" : "(1P,4E13.5)";
    const fio::Format plain_f(plain), comma_f(comma), charge_f(charge), ends_f("(1P,4E13.5)"),
        ends_comma_f("(1P,E13.5,3(\",\",E13.5))");
    // Segments count from 1. Without a segment list the loop does not start and the listing holds
    // its headings at most.
    for (int s = 1; s <= run.segment_total && run.segments != nullptr; ++s) {
      const geometry2d::SegmentRecord& rec = (*run.segments)[s];
      const double r = rec(8), z = rec(9);
      const double v = field.potential(r, z);
      // A charge list shorter than the segment list is allowed; the segments beyond its end show
      // 0.
      const double q = static_cast<std::size_t>(s - 1) < charges.size() ? charges[static_cast<std::size_t>(s - 1)] : 0.0;
      const std::string line = fio::write(plain_f, s, r, z, v);
      session.units.write(ray_output_unit, g.comma_output != 0 ? fio::write(comma_f, s, r, z, v) : line);
      if (g.add_charges != 0) session.units.write(ray_output_unit, fio::write(charge_f, q));
      const std::string ends = fio::write(ends_f, rec(2), rec(3), rec(4), rec(5));
      if (g.add_ends != 0) {
        session.units.write(ray_output_unit,
                            g.comma_output != 0 ? fio::write(ends_comma_f, rec(2), rec(3), rec(4), rec(5)) : ends);
      }
      session.units.write(info_unit, line);
      if (g.add_charges != 0) session.units.write(info_unit, fio::write(charge_f, q));
      if (g.add_ends != 0) session.units.write(info_unit, ends);
    }
    return;
  }
  const bool fine = f <= 5.0e-6 && (code == 3 || code == 7);
  const bool two_values = code == 3 || code == 10;
  const fio::Format plain_f(fine ? "(1P,4E13.5)" : "(1P,4E12.4)");
  const fio::Format comma_f(two_values ? (fine ? "(1P,E12.5,2(\",\",E12.5))" : "(1P,E11.4,2(\",\",E11.4))")
                                       : (fine ? "(1P,E12.5,3(\",\",E12.5))" : "(1P,E11.4,3(\",\",E11.4))"));
  // Counts below 1 are taken as 1, so that at least one point is listed.
  const int nr = std::max(g.nr, 1), nz = std::max(g.nz, 1);
  // Multiplied as doubles, since the product of two large counts could overflow an int.
  const double total = static_cast<double>(nr) * nz;
  long long done = 0;
  for (int i = 1; i <= nr; ++i) {
    // A single row lies at r_lo, which also avoids dividing by nr - 1 = 0. Five rows from 0 to 10
    // lie at 0, 2.5, 5, 7.5 and 10.
    const double r = nr == 1 ? g.r_lo : g.r_lo + (i - 1) * (g.r_hi - g.r_lo) / (nr - 1);
    for (int j = 1; j <= nz; ++j) {
      const double z = nz == 1 ? g.z_lo : g.z_lo + (j - 1) * (g.z_hi - g.z_lo) / (nz - 1);
      std::string line, comma;
      if (two_values) {
        const double v = code == 3 ? field.potential(r, z) : field.space_charge_density(r, z);
        line = fio::write(plain_f, r, z, v);
        comma = fio::write(comma_f, r, z, v);
      } else {
        // Here the (r, z) order of the field routines is kept, because the heading names the r
        // component first.
        const std::array<double, 2> e = code == 7 ? field.electric_field(r, z) : field.magnetic_field(r, z);
        line = fio::write(plain_f, r, z, e[0], e[1]);
        comma = fio::write(comma_f, r, z, e[0], e[1]);
      }
      write_both(session, g.comma_output != 0 ? comma : line, line);
      // Progress is reported at every 100th point, so the last report can fall short of 1: with
      // 250 points it is 0.8.
      if (++done % 100 == 0 && progress) progress(done / total);
    }
  }
  write_both(session, "", "");
}

// Walks each ray's straight steps and finds r where a step crosses the plane z. Points hold r at
// index 0 and z at index 1; ray_ends holds the number, counted from 1, of each ray's last point,
// and the next ray starts just after it.
double BEAM_RADIUS(double z, std::span<const std::array<double, 4>> points, double window, int ray_count,
                   std::span<const int> ray_ends, int method) {
  double sum_squares = 0.0;
  double largest = 0.0;
  int crossings = 0;
  int first = 1;
  const double dz_min = 1.0e-6 * window;
  for (int ray = 1; ray <= ray_count && static_cast<std::size_t>(ray - 1) < ray_ends.size(); ++ray) {
    // Cut to the stored points, so that an end number past the list cannot read beyond it.
    const int last = std::min(ray_ends[static_cast<std::size_t>(ray - 1)], static_cast<int>(points.size()));
    for (int p = first; p < last; ++p) {
      const auto& a = points[static_cast<std::size_t>(p - 1)];
      const auto& b = points[static_cast<std::size_t>(p)];
      const double dz = b[1] - a[1];
      // A step almost parallel to the plane has no usable crossing, and dividing by its dz would
      // blow up.
      if (std::fabs(dz) <= dz_min) continue;
      const double t = (z - a[1]) / dz;
      // The step owns its start but not its end, so a crossing at a shared point counts once: for
      // steps 0 to 1 and 1 to 2 at z = 1, the first has t = 1 and is passed over, the second has t
      // = 0 and counts. A ray that ends exactly on the plane adds nothing there.
      if (t < 0.0 || t >= 1.0) continue;
      const double r = a[0] + t * (b[0] - a[0]);
      sum_squares += r * r;
      largest = std::max(largest, std::fabs(r));
      ++crossings;
    }
    // Never moves back, even if an end number is smaller than the one before it.
    first = std::max(first, last + 1);
  }
  if (crossings == 0) return 0.0;
  const double floor = dz_min * dz_min;
  if (method == 1) {
    if (sum_squares < floor) return 0.0;
    // In a uniformly filled circle the mean square radius is half the square of the outer radius,
    // hence the factor 2. Crossings at r = 3 and r = 4 give sqrt(2 * 25 / 2) = 5, where the other
    // method gives 4.
    return std::sqrt(2.0 * sum_squares / crossings);
  }
  return largest < dz_min ? 0.0 : largest;
}

void list_beam_radius(Session& session, const RunForPlots2d& run, double z_lo, double z_hi, int n, int method,
                      int output_headers, int comma_output) {
  n = std::max(n, 1);
  const double dz = n == 1 ? 0.0 : (z_hi - z_lo) / (n - 1);
  // The spacing sets the scale below which BEAM_RADIUS passes over a step; the lower bound keeps
  // that scale above zero for a single point or equal limits.
  const double window = std::max(std::fabs(dz), 1.0e-8);
  if (output_headers != 0) {
    const std::string head = fio::write(
        "(/,\"Option to output beam radius as a function of z.\",/,\"The beam is assumed to be centred on the z "
        "axis\",/,\"and to have axial (cylindrical) symmetry.\",/,\"You have chosen to use the mean-square method "
        "and so \",\"the outer radius\",/,\"of the beam is defined as sqrt(2*mean_\",\"square_radius),\",/,\"which "
        "is exact for a uniformly populated \",\"circle.\",/,\"Otherwise the radius of the outer ray is "
        "used.\",/,\"Beware: the basic ray steps are used, without the\",/,\"interpolation points used for the "
        "display.\",/,\"  z and radius:\")");
    write_both(session, head, head);
  }
  static const fio::Format plain("(1P,2E12.4)");
  static const fio::Format comma("(1P,E11.4,\",\",E11.4)");
  // Each z goes through all the stored rays again, so the time grows with n times the number of
  // ray points.
  for (int k = 1; k <= n; ++k) {
    const double z = z_lo + (k - 1) * dz;
    const double radius = BEAM_RADIUS(z, run.ray_points, window, run.ray_count, run.ray_end, method);
    const std::string line = fio::write(plain, z, radius);
    write_both(session, comma_output != 0 ? fio::write(comma, z, radius) : line, line);
  }
  write_both(session, "", "");
}

}  // namespace tyx::plots2d
