// Trajectory space-charge tubes: one uniformly charged solid cylinder per
// ray step, with the quantisation of small charges and the choice of its
// radius (fixed, per step region, or following the beam); and the radius of
// the beam where its rays cross a plane z = constant.
#include <algorithm>
#include <cmath>

#include "common/constants.hpp"
#include "common/fortran_format.hpp"
#include "spacecharge3d/space_charge.hpp"
#include "spacecharge3d/space_charge_internal.hpp"

namespace tyx {

namespace {

// One crossing of the plane z by the step from point j - 1 to point j: adds
// to the sum (mode 1) or the maximum, and counts it.
void crossing(const RayStartData& p, int j, double z, double D, int mode, double& sum, int& k) {
  const double zA = p.value(j - 1, ray_point::z);
  const double zB = p.value(j, ray_point::z);
  // Skips a step that lies almost in the plane, where the division below would blow up. The limit
  // scales with D: for D = 2 the ends must differ by more than 2e-6 in z.
  if (!(std::abs(zB - zA) > 1.0e-6 * D)) return;
  const double u = (z - zA) / (zB - zA);
  // The interval is half open so that a plane through a point shared by two steps counts once: the
  // earlier step gives u = 1 and is dropped, the later gives u = 0 and is kept.
  if (!(u >= 0.0 && u < 1.0)) return;
  const double xA = p.value(j - 1, ray_point::x);
  const double yA = p.value(j - 1, ray_point::y);
  const double x = xA + (p.value(j, ray_point::x) - xA) * u;
  const double y = yA + (p.value(j, ray_point::y) - yA) * u;
  const double r2 = x * x + y * y;
  // The accumulator holds squared radii in mode 1 but a plain radius otherwise, and radius_of must
  // be given the same mode.
  if (mode == 1) {
    sum += r2;
  } else {
    sum = std::max(sum, std::sqrt(r2));
  }
  ++k;
}

// Mode 1 gives the root of twice the mean square, which for a uniformly filled disc is its edge
// radius. Crossings at radii 3 and 4 sum to 25, and sqrt(2 * 25 / 2) = 5; the other mode returns
// 4. No crossing gives 0.
double radius_of(double sum, int k, double D, int mode) {
  const double small = 1.0e-6 * D;
  if (k > 0 && sum >= small * small) return mode == 1 ? std::sqrt(2.0 * sum / k) : sum;
  return 0.0;
}

}  // namespace

// Points are numbered from 1 through all rays, and last_points gives the final point of each. With
// ends 3, 4, 6 the steps end at points 2, 3 and 6; the second ray has a single point and so no
// step.
double BEAM_RADIUS(double z, const RayStartData& points, double D, int n, std::span<const int> last_points,
                   int mode) {
  double sum = 0.0;
  int k = 0;
  int first = 1;
  for (int i = 1; i <= n; ++i) {
    const int last = last_points[static_cast<std::size_t>(i - 1)];
    if (last != first) {
      for (int j = first + 1; j <= last; ++j) crossing(points, j, z, D, mode, sum, k);
    }
    first = last + 1;
  }
  return radius_of(sum, k, D, mode);
}

// Keeps a reference to the points, which must outlive the index and stay unchanged, as the slabs
// are sorted by their z values.
BeamRadiusIndex::BeamRadiusIndex(const RayStartData& points, int n, std::span<const int> last_points)
    : points_(points) {
  int first = 1;
  double lo = 1e300;
  double hi = -1e300;
  for (int i = 1; i <= n; ++i) {
    const int last = last_points[static_cast<std::size_t>(i - 1)];
    if (last != first) {
      for (int j = first + 1; j <= last; ++j) {
        steps_.push_back(j);
        for (int e : {j - 1, j}) {
          lo = std::min(lo, points.value(e, ray_point::z));
          hi = std::max(hi, points.value(e, ray_point::z));
        }
      }
    }
    first = last + 1;
  }
  if (steps_.empty()) return;
  // Aims at about four steps per slab: 10 steps give 2 slabs, and fewer than 4 still give one.
  const int count = std::max(1, static_cast<int>(steps_.size() / 4));
  z_low_ = lo;
  // The floor keeps the divisions by the slab width defined when all steps lie in one plane.
  slab_ = std::max((hi - lo) / count, 1.0e-30);
  slabs_.assign(static_cast<std::size_t>(count), {});
  for (std::size_t s = 0; s < steps_.size(); ++s) {
    const int j = steps_[s];
    const double a = std::min(points.value(j - 1, ray_point::z), points.value(j, ray_point::z));
    const double b = std::max(points.value(j - 1, ray_point::z), points.value(j, ray_point::z));
    // The clamp puts a step end at the highest z, whose quotient equals count, into the last slab.
    const int ia = std::clamp(static_cast<int>((a - z_low_) / slab_), 0, count - 1);
    const int ib = std::clamp(static_cast<int>((b - z_low_) / slab_), 0, count - 1);
    // A step is listed in each slab it spans: with slabs 2 wide from 0, a step from z = 1 to 5
    // enters slabs 0, 1 and 2.
    for (int i = ia; i <= ib; ++i) slabs_[static_cast<std::size_t>(i)].push_back(static_cast<int>(s));
  }
}

// A slab may list steps that miss the plane; crossing drops them. A z outside the indexed range
// finds no step and gives 0.
double BeamRadiusIndex::radius(double z, double D, int mode) const {
  double sum = 0.0;
  int k = 0;
  if (!slabs_.empty()) {
    const double t = (z - z_low_) / slab_;
    if (t >= 0.0 && t <= static_cast<double>(slabs_.size())) {
      const int i = std::min(static_cast<int>(t), static_cast<int>(slabs_.size()) - 1);
      // The slab lists hold their steps in walk order.
      for (int s : slabs_[static_cast<std::size_t>(i)]) crossing(points_, steps_[static_cast<std::size_t>(s)], z, D, mode, sum, k);
    }
  }
  return radius_of(sum, k, D, mode);
}

// Tubes are numbered from 1, and the table grows as needed without losing earlier records. When
// the diameter follows the beam, this also changes the cell size of the mesh.
void CREATE_SPTUBE(SpaceChargeState& sc, const TubeDepositContext& c, const std::array<double, 6>& p1,
                   const std::array<double, 6>& p2, double t1, double t2, double energy, int k) {
  SpaceChargeTubes& T = sc.tubes;
  const std::size_t need = static_cast<std::size_t>(k) * tube::values;
  if (T.records.size() < need) T.records.resize(need, 0.0);
  const Vec3 a{p1[0], p1[1], p1[2]};
  const Vec3 b{p2[0], p2[1], p2[2]};
  const Vec3 mid = 0.5 * (a + b);
  const double L = norm(b - a);
  // A step of no length has no direction: the field takes it as a point charge.
  const Vec3 dir = L > 0.0 ? (b - a) / L : Vec3{};
  for (int j = 0; j < 3; ++j) {
    T.value(k, tube::start + j) = a[j];
    T.value(k, tube::end + j) = b[j];
    T.value(k, tube::mid + j) = mid[j];
    T.value(k, tube::direction + j) = dir[j];
    T.value(k, tube::v_start + j) = p1[static_cast<std::size_t>(3 + j)];
    T.value(k, tube::v_end + j) = p2[static_cast<std::size_t>(3 + j)];
  }
  T.value(k, tube::length) = L;
  T.value(k, tube::t_start) = t1;
  T.value(k, tube::t_end) = t2;
  // The ray number is kept as a real; the small addition makes truncation to an integer give it
  // back.
  T.value(k, tube::ray) = c.ray + 1.0e-6;
  double R = sc.mesh.cell_size * 0.5;
  const SpaceChargeRun& run = sc.run;
  if (run.diameter_change != 0) {
    if (run.diameter_follows_beam == 0) {
      double quantity = mid.z;
      if (c.step_region_letter == 't') quantity = 0.5 * (t1 + t2);
      if (c.step_region_letter == 'n') quantity = energy;
      // The bounds are exclusive and the loop does not stop at a match, so where regions overlap
      // the last one with a positive diameter decides.
      for (int i = 0; i < std::min(c.step_region_count, 9); ++i) {
        const std::size_t I = static_cast<std::size_t>(i);
        if (c.region_lower[I] < quantity && quantity < c.region_upper[I] && run.region_diameters[I] > 0.0) {
          R = run.region_diameters[I] * 0.5;
        }
      }
    } else {
      const int mode = run.rms_beam_radius != 0 ? 1 : 2;
      const double D = std::abs(b.z - a.z);
      double beam = 0.0;
      // Prefers the sorted index and falls back on walking all steps. With neither at hand the
      // beam radius stays 0 and the input diameter applies.
      if (c.beam_index != nullptr) {
        beam = c.beam_index->radius(mid.z, D, mode);
      } else if (c.points != nullptr) {
        beam = BEAM_RADIUS(mid.z, *c.points, D, c.beam_ray_count, c.beam_ray_ends, mode);
      }
      // The input diameter is the lower limit. With a factor of 1 and an input diameter of 2, a
      // beam radius of 1.5 gives a size of 3 and R = 1.5, while 0.5 gives 2 and R = 1.
      sc.mesh.cell_size = std::max(beam * run.diameter_factor * 2.0, run.input_diameter);
      R = sc.mesh.cell_size * 0.5;
    }
  }
  T.value(k, tube::radius) = R;
}

// The charge is passed by reference, so the caller sees the quantised value.
void DEPOSIT_CHARGE_TUBE(Session& session, SpaceChargeState& sc, const TubeDepositContext& c, double& dq,
                         const std::array<double, 6>& p1, const std::array<double, 6>& p2, double t1, double t2,
                         double energy) {
  SpaceChargeRun& run = sc.run;
  ++run.tube_count;
  if (run.tube_count > space_charge::max_tubes) {
    report_space_charge_error(session, "Too many trajectory space-charge tubes have been created.\n"
                                       "Maximum allowed number is " +
                                           fio::write("(I7)", space_charge::max_tubes) +
                                           "\n"
                                           "Search for \"maximum...\" in the Help file.\n"
                                           "Try using fewer rays or longer step lengths.");
  }
  if (run.quantised_charges != 0) {
    ++run.quantisation_counts[0];
    const double quantum = c.charge_number * elementary_charge * 1000.0;
    const double r = std::abs(dq / quantum);
    if (r < 1.0) {
      // A charge below one quantum becomes a whole quantum with probability r, otherwise zero,
      // which keeps the mean magnitude over many tubes: at r = 0.25 about one in four is kept.
      // Larger charges pass unchanged.
      ++run.quantisation_counts[1];
      const double u = c.uniform ? c.uniform() : 0.0;
      if (u <= r) {
        ++run.quantisation_counts[2];
        dq = quantum;
      } else {
        dq = 0.0;
      }
    }
  }
  const int k = run.tube_count;
  std::vector<double>& q = sc.mesh.space_charges;
  // Charge and record share the tube number, leaving entry 0 free. A tube whose charge became zero
  // is still stored, so the two stay in step.
  if (q.size() < static_cast<std::size_t>(k) + 1) q.resize(static_cast<std::size_t>(k) + 1, 0.0);
  q[static_cast<std::size_t>(k)] = dq;
  CREATE_SPTUBE(sc, c, p1, p2, t1, t2, energy, k);
}

}  // namespace tyx
