/*
 * Turns deposited space charge into densities for people to read, either at one point or averaged
 * over a rectangular region. With tubes, a point query adds up the charge of the tube pieces near
 * the point and divides it by the volume around the point. With cells, it finds the one entry that
 * holds the point and divides that entry's charge by the volume of the cell. The region report
 * walks the cell table and uses the same cell volume for its rows. Both read the mesh and charges
 * left by a finished deposit and change neither.
 */
#include "run2d/space_charge_density_2d.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "common/message_lines.hpp"
#include "run2d/space_charge_deposit_2d.hpp"

namespace tyx::run2d {

namespace {

// The volume (rotational) or area (planar) of a cell entry, mm^3 or mm^2.
double cell_volume_2d(char kind, double h, double rc) {
  // A planar cell is a square of side h. In rotation it is a ring of section h * h at radius rc,
  // but a centroid within one spacing of the axis gets a full cylinder of radius and height h,
  // because the ring formula shrinks to nothing as rc nears 0. With h = 1, rc = 0.5 gives 3.14 and
  // rc = 2 gives 12.57.
  if (kind != 'c') return h * h;
  return rc <= h ? h * h * h * 3.14159 : h * h * rc * 6.28318;
}

// The share of tube piece a..b (relative to the point, length L) within
// distance R of the point.
double share_within(const Point2& a, const Point2& b, double R) {
  const Point2 d{b[0] - a[0], b[1] - a[1]};
  const double L2 = d[0] * d[0] + d[1] * d[1];
  const double A = a[0] * a[0] + a[1] * a[1];
  // A piece without length has no direction, and the divisions by L and L2 below would fail, so it
  // counts wholly or not at all.
  if (!(L2 > 0.0)) return A < R * R ? 1.0 : 0.0;
  const double L = std::sqrt(L2);
  const double B = d[0] * a[0] + d[1] * a[1];
  // D is R squared less the squared distance from the point to the endless line through a and b;
  // if it is not positive, the line misses the circle. Otherwise the crossings lie sqrt(D) / L
  // either side of -B / L2, and the clamp drops what is beyond the ends. a = (-2, 0), b = (2, 0),
  // R = 1 gives D = 1, u1 = 0.25, u2 = 0.75 and a share of 0.5.
  const double D = (B / L) * (B / L) + R * R - A;
  if (!(D > 0.0)) return 0.0;
  const double u1 = std::clamp(-std::sqrt(D) / L - B / L2, 0.0, 1.0);
  const double u2 = std::clamp(std::sqrt(D) / L - B / L2, 0.0, 1.0);
  return u2 - u1;
}

double tube_density(Session& session, const SpaceChargeState2d& sc, const DensitySettings2d& s, const Point2& point,
                    const std::array<int, 2>& symmetry, double R, bool& failed) {
  namespace t2 = tube2d;
  double T = sc.mesh.spacing;
  if (s.size_option != 0) {
    for (double d : sc.tubes.range_thickness) {
      if (d > 0.0) T = std::min(T, d);
    }
  }
  if (R < T) {
    MessageLines lines;
    CLEAR_S(lines);
    const std::string text = std::string("The range for evaluating space charge densities\n") +
                             (s.size_option != 0 ? "must be greater than the minimum tube thickness, "
                                                 : "must be greater than the tube thickness, ") +
                             fio::write("(1P,E9.2)", T) + "\nwhen space charge tubes are in use.";
    write_message_everywhere(session, lines, text);
    session.ui->error_box(lines);
    failed = true;
    return 0.0;
  }
  const bool ring = s.geometry_kind == 'c';
  const Point2 p{ring ? std::abs(point[0]) : point[0], point[1]};
  // Mirrored charge is counted by reflecting the point instead of the tubes, so two symmetric
  // planes give four passes. A ring already stands for both signs of r and needs no image there.
  const int images_1 = !ring && symmetry[0] == 1 ? 2 : 1;
  const int images_z = symmetry[1] == 1 ? 2 : 1;
  const double w = s.pulse_length;
  const double ws = s.plot_time - 0.5 * w;
  const double we = s.plot_time + 0.5 * w;
  double S = 0.0;
  for (int i = 1; i <= images_1; ++i) {
    for (int l = 1; l <= images_z; ++l) {
      const Point2 P{i == 1 ? p[0] : -p[0], l == 1 ? p[1] : -p[1]};
      for (int t = 1; t <= sc.run.tube_count; ++t) {
        const TubeRecord2d& tube = sc.tubes[t];
        Point2 a{tube(t2::first_end) - P[0], tube(t2::first_end + 1) - P[1]};
        Point2 b{tube(t2::second_end) - P[0], tube(t2::second_end + 1) - P[1]};
        double Lt = tube(t2::length);
        double f = 1.0;
        if (s.pulsed_beam) {
          const double t1 = tube(t2::start_time);
          const double t2v = tube(t2::end_time);
          const double c1 = std::max(t1, ws);
          const double c2 = std::min(t2v, we);
          // A tube with equal start and end times gets past this test only if that time lies in
          // the window. Then c1 and c2 both equal it, the trimming is skipped, and nothing is
          // divided by zero.
          if (c1 > c2) continue;
          if (c1 != t1 || c2 != t2v) {
            // alpha and beta are the shares cut off at a and at b. Times 0..4 in a window 1..3
            // give 0.25 for both, so the middle half is left and f = 0.5. The copies are needed
            // because each new end uses both old ones.
            const double alpha = (c1 - t1) / (t2v - t1);
            const double beta = (t2v - c2) / (t2v - t1);
            const Point2 a0 = a;
            const Point2 b0 = b;
            for (std::size_t k = 0; k < 2; ++k) {
              a[k] = (1.0 - alpha) * a0[k] + alpha * b0[k];
              b[k] = beta * a0[k] + (1.0 - beta) * b0[k];
            }
            f = (c2 - c1) / (t2v - t1);
            Lt *= f;
          }
        }
        const double reach = Lt + R;
        bool beyond = false;
        for (std::size_t k = 0; k < 2; ++k) {
          // Both ends past the reach on the same side put the whole piece outside R, where its
          // share would be 0 anyway; the test only saves work.
          if ((a[k] > reach && b[k] > reach) || (a[k] < -reach && b[k] < -reach)) beyond = true;
        }
        if (beyond) continue;
        // The share is relative to the trimmed piece, so f scales it back to the charge of the
        // whole tube.
        S += share_within(a, b, R) * sc.run.charge[static_cast<std::size_t>(t)] * f;
      }
    }
  }
  double volume = 3.14159 * R * R;
  if (ring) {
    const double r = p[0];
    if (r >= R) {
      volume = r * 19.7392 * R * R;
    } else {
      // For r < R a quadratic in x replaces the swept circle. At x = 1 its coefficients add up to
      // 1 and it meets the other branch; at x = 0 it gives 4.189 * R^3, the volume of a sphere.
      const double x = r / R;
      volume = (0.26257 * x * x + 0.52522 * x + 0.21221) * 19.7392 * R * R * R;
    }
  }
  return S / volume * 1.0e6;
}

}  // namespace

double SPACE_CHARGE_DENSITY(Session& session, const SpaceChargeState2d& sc, const DensitySettings2d& s,
                            const Point2& point, const std::array<int, 2>& symmetry, double R, bool& failed) {
  failed = false;
  if (s.use_tubes) return tube_density(session, sc, s, point, symmetry, R, failed);
  // Only the cell path gets here, so an aborted run does not stop the tube path above.
  if (session.flags.abort_run != 0 || !(sc.mesh.spacing > 0.0)) return 0.0;
  Point2 p = point;
  for (std::size_t c = 0; c < 2; ++c) {
    // The deposit folds rotational cells to r >= 0 as well.
    if (symmetry[c] == 1 || (c == 0 && s.geometry_kind == 'c')) p[c] = std::abs(p[c]);
  }
  const int i = find_cell_entry_2d(sc.mesh, p);
  if (i < 0) return 0.0;
  const double h = sc.mesh.spacing;
  // The volume follows the entry's centroid, not the queried point, so the density is constant
  // across a cell.
  const double rc = sc.mesh.cell_centroid[static_cast<std::size_t>(i)][0];
  return sc.run.charge[static_cast<std::size_t>(i)] / cell_volume_2d(s.geometry_kind, h, rc) * 1.0e6;
}

void SPCH_DENSITY(Session& session, const SpaceChargeState2d& sc, const DensityReport2d& r, int printing_level,
                  int mode) {
  fio::Units& u = session.units;
  auto both = [&](const std::string& text) {
    if (r.output_headers == 1 && u.is_open(channel::ray_output)) u.write(channel::ray_output, text);
    if (u.is_open(channel::info_box)) u.write(channel::info_box, text);
  };
  const bool ring = r.geometry_kind == 'c';
  const auto& lim = sc.run.density_limits;
  if (mode == 0) {
    both(std::string("Information on the space charge density inside the region\n"
                     "defined by the following minimum and maximum limits\n") +
         (ring ? "in r and z respectively:" : "in x and z respectively:"));
    const std::string limits =
        fio::write("(1P,2E12.4)", lim[0][0], lim[0][1]) + "\n" + fio::write("(1P,2E12.4)", lim[1][0], lim[1][1]);
    // The limits bypass `both`, so the ray output gets them even when its headers are turned off.
    if (u.is_open(channel::ray_output)) u.write(channel::ray_output, limits);
    if (u.is_open(channel::info_box)) u.write(channel::info_box, limits);
    both("The density inside the cathode region is not included.");
    if (printing_level >= 1) {
      both(std::string("The density is given only for the cells that are within the region\n"
                       "and that are within the minimum sector\n"
                       "and that contain a non-zero charge.\n"
                       "The information is put in the ray output file,\n"
                       "not in the information box.\n") +
           (ring ? "The r,z coordinates of the centre of gravity of each cell\n"
                   "that contains charge are given, followed by the charge\n"
                   "density in Coulomb per metre cubed:"
                 : "The x,z coordinates of the centre of gravity of each cell\n"
                   "that contains charge are given, followed by the charge\n"
                   "density in Coulomb per metre squared:"));
    }
  }
  const double h = sc.mesh.spacing;
  double Q = 0.0;
  for (int i = 0; i <= sc.mesh.cell_count; ++i) {
    const Point2& c = sc.mesh.cell_centroid[static_cast<std::size_t>(i)];
    // The limits are inclusive and the centroid alone decides: a cell that straddles the border
    // counts wholly or not at all.
    if (!(lim[0][0] <= c[0] && c[0] <= lim[0][1] && lim[1][0] <= c[1] && c[1] <= lim[1][1])) continue;
    const double q = sc.run.charge[static_cast<std::size_t>(i)];
    Q += q;
    if (printing_level >= 1 && mode == 0 && u.is_open(channel::ray_output)) {
      const double density = q / cell_volume_2d(r.geometry_kind, h, c[0]) * 1.0e6;
      u.write(channel::ray_output, r.comma_output != 0 ? fio::write("(1P,E11.4,\",\",E11.4,\",\",E9.2)", c[0], c[1], density)
                                                       : fio::write("(1P,2E12.4,E12.2)", c[0], c[1], density));
    }
  }
  const double volume = ring ? (lim[0][1] * lim[0][1] - lim[0][0] * lim[0][0]) * (lim[1][1] - lim[1][0]) * 3.14159
                             : (lim[1][1] - lim[1][0]) * (lim[0][1] - lim[0][0]);
  // This value is printed when the region has practically no volume to divide by.
  double average = 1.0e10;
  if (volume > 1.0e-10) {
    average = Q * 1.0e6 / volume;
    if (std::abs(average) < 1.0e-20) average = 0.0;
  }
  const std::string worded = "The average space-charge density in the defined volume is approximately\n" +
                             fio::write("(1P,E10.2)", average) +
                             " Coulomb per metre cubed\n"
                             "(not taking into account the positions of the centres of gravity of the cells)\n\n";
  if (u.is_open(channel::ray_output)) {
    u.write(channel::ray_output, r.output_headers == 1 ? worded : fio::write("(1P,E10.2)", average) + "\n\n");
  }
  if (u.is_open(channel::info_box)) u.write(channel::info_box, worded);
}

}  // namespace tyx::run2d
