/*
 * Tests one integration step of a ray against electrode segments, against limits of position,
 * velocity and time, and against test lines, and decides whether the ray goes on. StepTestRay2D
 * carries the state from step to step: start_ray resets it for a new ray, and TESTS then takes the
 * steps one at a time. Electrode hits come first, because a hit can move the step's end back to
 * the crossing and launch a secondary there, which changes what the line tests see. Crossing
 * points and azimuths come from polynomials in time through up to five history points, the newest
 * at index 4. How far back these may reach depends on small_step_at, which an emission sets.
 */
#include "rays2d/step_tests2d.hpp"

#include <algorithm>
#include <cmath>

#include "common/fortran_format.hpp"
#include "common/constants.hpp"
#include "common/polint.hpp"
#include "common/session.hpp"
#include "rays3d/ray_set_lines.hpp"
#include "rays3d/secondaries.hpp"

namespace tyx::rays2d {
namespace {

// Signed value of the line at a point: zero on it, with opposite signs on its two sides. The
// crossing searches rest on that sign change. It is a true distance when the first two
// coefficients form a unit vector, as for the lines built in electrode_hits.
double line_value(const TestPlane2D& plane, const RayPoint2D7& p) { return plane[0] * p[0] + plane[1] * p[1] - plane[2]; }

double cross2(double a1, double a2, double b1, double b2) { return a1 * b2 - a2 * b1; }

// The history points that may be interpolated together: the last
// min(step_count + 1, 5), and none from before the last emission or the
// last user scattering event (`last_event_step`, 0 when none).
int usable_points(int step_count, int small_step_at, int small_step_at_entry, int last_event_step) {
  // With step_count 12 and both small-step values at 10, n is min(5, 12 - 10 + 1) = 3.
  int n = std::min(step_count + 1, 5);
  // The smaller of the two values counts because emit_secondary_2d sets small_step_at to the
  // present step during the tests. The value from entry keeps the points before this emission
  // usable for the crossings of the same step. A -1 in either means no cut.
  const int since = std::min(small_step_at, small_step_at_entry);
  if (since >= 0) n = std::min(n, step_count - since + 1);
  if (last_event_step > 0) n = std::min(n, step_count - last_event_step + 1);
  return std::max(n, 1);
}

// A non-meridional step that ends on an electrode or the stopping line:
// its azimuth and rate there, through the same n history points as the
// crossing.
void move_azimuth_to(const StepTestSetup2D& setup, TestedStep2D& step, int n, double t) {
  // Does nothing for meridional steps or when an azimuth pointer is null, so callers need not
  // check. Azimuths are unwrapped except in planar geometry, where the slot holds y, a length that
  // has no period.
  if (!step.nonmeridional || step.phi_history == nullptr || step.phi_end == nullptr || step.phirate_end == nullptr)
    return;
  const PhiPair2D a = azimuth_at(n, 5, step.history, *step.phi_history, t, setup.geometry_kind != 'p');
  *step.phi_end = a[0];
  *step.phirate_end = a[1];
}

}  // namespace

// Intersects the step P1-P2 with the segment S1-S2. L and Ls must be their lengths. On a hit,
// fraction is the position along the step, 0 at P1 and 1 at P2; without a hit it is left
// unchanged, so callers must look at hit first.
void HIT_SEGMENT(const double P1[2], const double P2[2], const double S1[2], const double S2[2], double L, double Ls,
                 double& fraction, int& hit) {
  hit = 0;
  // Bounding boxes first: the two mid points can be no further apart in
  // either coordinate than the half sum of the lengths.
  const double M0 = 0.5 * (P1[0] + P2[0]), M1 = 0.5 * (P1[1] + P2[1]);
  const double N0 = 0.5 * (S1[0] + S2[0]), N1 = 0.5 * (S1[1] + S2[1]);
  const double reach = 0.500001 * (L + Ls);
  // A cheap rejection that spares most distant segments the divisions below. The factor is
  // slightly over one half so that rounding does not discard a touch at the very ends.
  if (std::fabs(M0 - N0) > reach || std::fabs(M1 - N1) > reach) return;
  const double d0 = P2[0] - P1[0], d1 = P2[1] - P1[1];
  const double e0 = S2[0] - S1[0], e1 = S2[1] - S1[1];
  const double D = e1 * d0 - e0 * d1;
  // D is the cross product of the two directions, L * Ls times the sine of their angle, so a small
  // value means nearly parallel lines and an unreliable division. A step of zero length gives D =
  // 0 and also takes the parallel branch.
  if (std::fabs(D) > 1e-4 * std::min(L, Ls)) {
    // Parameters from the two mid points, each in -0.5..0.5 on its line.
    const double s = cross2(S1[0] - M0, S1[1] - M1, e0, e1) / D;
    // Example: a step (0,0)-(2,0) and a segment (0.5,-1)-(0.5,3) have mid points (1,0) and
    // (0.5,1), and D = 4 * 2 = 8. Then s = -2 / 8 = -0.25 and t = -0.25, both in range, so the hit
    // lies at fraction 0.25.
    const double t = -cross2(P1[0] - N0, P1[1] - N1, d0, d1) / D;
    if (std::fabs(s) <= 0.500001 && std::fabs(t) <= 0.500001) {
      hit = 1;
      fraction = s + 0.5;
    }
    return;
  }
  // Parallel: the shorter one projected onto the longer one.
  auto overlaps = [](const double Q1[2], const double Q2[2], double mid0, double mid1, double u0, double u1,
                     double len, double limit, double tol) {
    for (const double* Q : {Q1, Q2}) {
      const double p = ((Q[0] - mid0) * u0 + (Q[1] - mid1) * u1) / len;
      // By Pythagoras, the squared distance from the mid point less the squared projection p
      // leaves the squared distance from the longer line.
      const double far2 = (Q[0] - mid0) * (Q[0] - mid0) + (Q[1] - mid1) * (Q[1] - mid1) - p * p;
      if (std::fabs(p) <= limit && far2 <= tol * tol) return true;
    }
    return false;
  };
  // An end of the shorter line must lie inside the longer one by at least a tenth of the shorter
  // length, and within a thousandth of the longer length sideways. Lines that merely touch end to
  // end are therefore no hit.
  const bool parallel_hit = L < Ls ? overlaps(P1, P2, N0, N1, e0, e1, Ls, 0.5 * Ls - 0.1 * L, 0.001 * Ls)
                                   : overlaps(S1, S2, M0, M1, d0, d1, L, 0.5 * L - 0.1 * Ls, 0.001 * L);
  if (parallel_hit) {
    hit = 1;
    // Overlapping lines have no single crossing, so the middle of the step stands for it.
    fraction = 0.5;
  }
}

// Finds the time at which the line value is zero and stores the seven values of the point there in
// plane[3] to plane[9], time last. The first three slots must already hold the line. A state near
// 1 places the crossing in the newest history interval, near 2 in the one before it.
void CROSSING_POINT(int n, TestPlane2D& plane, const PointHistory2D& history, double state) {
  n = std::clamp(n, 2, 5);
  std::array<double, 5> f{}, t{};
  const std::size_t first = 5 - static_cast<std::size_t>(n);
  for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
    f[i] = line_value(plane, history[first + i]);
    t[i] = history[first + i][6];
  }
  double ts = 0.0;
  if (n == 2 && f[0] * f[1] < 0.0) {
    // Two points allow a straight line only: values -1 at time 2 and 3 at time 6 give (3 * 2 + 1 *
    // 6) / 4 = 3.
    ts = (f[1] * t[0] - f[0] * t[1]) / (f[1] - f[0]);
  } else {
    std::size_t lo = static_cast<std::size_t>(n - 2), hi = static_cast<std::size_t>(n - 1);
    // One more step has been taken since the crossing, so the bracket moves back by one. The
    // polynomial then has a point beyond the crossing as well.
    if (std::fabs(state - 2.0) < 0.1 && n >= 3) --lo, --hi;
    // The tolerance scales with the values at both ends of the bracket, so it does not depend on
    // the length unit.
    const double tol = 5.0e-10 * (std::fabs(f[lo]) + std::fabs(f[hi]));
    if (std::fabs(f[lo]) < tol) {
      ts = t[lo];
    } else if (std::fabs(f[hi]) < tol) {
      ts = t[hi];
    } else if (f[lo] * f[hi] < 0.0) {
      // Bisection that starts from the end with the negative value. `at` moves forward only while
      // the value stays negative or within tolerance, so the zero remains ahead within dt,
      // whichever end is negative. Thirty halvings shrink the interval by a factor of about 1e9.
      double at = f[lo] < 0.0 ? t[lo] : t[hi];
      double dt = f[lo] < 0.0 ? t[hi] - t[lo] : t[lo] - t[hi];
      for (int h = 0; h < 30; ++h) {
        dt *= 0.5;
        double fm = 0.0, dy = 0.0;
        POLINT(t.data(), f.data(), n, at + dt, fm, dy);
        if (fm < 0.0 || std::fabs(fm) < tol) at += dt;
        if (std::fabs(fm) < tol) break;
      }
      ts = at;
    } else {
      // Without a sign change there is no zero to search for, and the middle of the interval is
      // taken.
      ts = 0.5 * (t[lo] + t[hi]);
    }
  }
  for (std::size_t v = 0; v < 6; ++v) {
    std::array<double, 5> ya{};
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) ya[i] = history[first + i][v];
    double y = 0.0, dy = 0.0;
    POLINT(t.data(), ya.data(), n, ts, y, dy);
    plane[3 + v] = y;
  }
  plane[9] = ts;
  // Next to a history point the polynomial may wander: r and z from the
  // straight line through that point and its neighbour.
  double dmin = 1.0e300, dmax = 0.0;
  int imin = 0;
  for (int i = 0; i < n; ++i) {
    const double dist = std::fabs(ts - t[static_cast<std::size_t>(i)]);
    if (dist < dmin) dmin = dist, imin = i;
    dmax = std::max(dmax, dist);
  }
  if (dmin <= 0.001 * dmax) {
    // The partner is the following point, except for the newest point, which is paired with the
    // one before it.
    const std::size_t a = static_cast<std::size_t>(std::min(imin, n - 2)), b = a + 1;
    // Nearly equal values mean that the chord runs along the line; the division would blow up, so
    // the polynomial result stays.
    if (std::fabs(f[b] - f[a]) >= 1.0e-10) {
      const RayPoint2D7& Pa = history[first + a];
      const RayPoint2D7& Pb = history[first + b];
      for (std::size_t c = 0; c < 2; ++c) plane[3 + c] = (Pa[c] * f[b] - Pb[c] * f[a]) / (f[b] - f[a]);
    }
  }
  // A line of constant z (or r) is crossed exactly at its value.
  if (plane[0] == 0.0 && plane[1] != 0.0) plane[4] = plane[2] / plane[1];
  // This removes the rounding left by the interpolation: coefficients 2, 0 and 5 give exactly r =
  // 2.5. The comparison with zero is exact, so a slightly tilted line keeps its interpolated
  // point.
  if (plane[1] == 0.0 && plane[0] != 0.0) plane[3] = plane[2] / plane[0];
}

// Makes a series of azimuths in -pi..pi continuous in place, so that a polynomial can run through
// it. A jump counts as a wrap when it goes from beyond a quarter turn on one side to beyond it on
// the other: 3.0, -3.1, -2.9 become 3.0, 3.183, 3.383.
void unwrap_azimuths(std::span<double> phi) {
  const double half = 0.5 * pi;
  double shift = 0.0;
  for (std::size_t j = 1; j < phi.size(); ++j) {
    // The previous entry has already been shifted, so the shift is taken off again to compare raw
    // azimuths. The order matters: shift may change only after this line.
    const double a = phi[j - 1] - shift, b = phi[j];
    if (a > half && a <= pi && b >= -pi && b < -half) shift += two_pi;
    else if (a >= -pi && a <= -half && b > half && b <= pi) shift -= two_pi;
    phi[j] = b + shift;
  }
}

namespace {

// The (phi, phirate) at t through history entries from .. from + np - 1,
// whose times are `times`.
PhiPair2D interpolated_azimuth(const PhiHistory2D& phi_history, std::size_t from, int np, const double* times,
                               double t, bool azimuth_wraps) {
  std::array<double, 5> phi{}, rate{};
  const std::size_t count = static_cast<std::size_t>(np);
  for (std::size_t j = 0; j < count; ++j) {
    phi[j] = phi_history[from + j][0];
    rate[j] = phi_history[from + j][1];
  }
  // The rates need no such treatment, since a whole turn added to the azimuth leaves its rate as
  // it was.
  if (azimuth_wraps) unwrap_azimuths(std::span<double>(phi.data(), count));
  PhiPair2D out{};
  double dy = 0.0;
  POLINT(times, phi.data(), np, t, out[0], dy);
  POLINT(times, rate.data(), np, t, out[1], dy);
  // Unwrapping can carry the result beyond pi, and this brings it back: 3.183 is 0.507 turns,
  // rounds to one turn and becomes -3.1.
  if (azimuth_wraps && std::fabs(out[0]) > pi) out[0] -= two_pi * std::round(out[0] / two_pi);
  return out;
}

}  // namespace

// Fills in m points between two neighbouring history points, equally spaced in time. The pair is
// entries 2 and 3 in mode 1, otherwise 3 and 4. Points that do not fit into out or phi_out are
// dropped.
void EXTRAPTS(int m, const PointHistory2D& history, int step_count, int small_step_at, std::span<RayPoint2D7> out,
              int mode, const PhiHistory2D* phi_history, std::span<PhiPair2D> phi_out, bool azimuth_wraps) {
  const std::size_t ia = mode == 1 ? 2 : 3;
  const double ta = history[ia][6], tb = history[ia + 1][6];
  int np = std::min(step_count + 1, 5);
  int last = 5;
  if (small_step_at >= 0) {
    np = std::min(np, step_count - small_step_at + 1);
    last = 4;
  }
  np = std::max(np, 1);
  const std::size_t from = static_cast<std::size_t>(last - np);
  std::array<double, 5> times{};
  for (std::size_t i = 0; i < static_cast<std::size_t>(np); ++i) times[i] = history[from + i][6];
  for (int i = 1; i <= m && i <= static_cast<int>(out.size()); ++i) {
    // The ends of the interval are left out: m = 3 between times 0 and 8 gives 2, 4 and 6.
    const double ti = ta + i * (tb - ta) / (m + 1);
    RayPoint2D7& p = out[static_cast<std::size_t>(i - 1)];
    for (std::size_t v = 0; v < 6; ++v) {
      std::array<double, 5> ya{};
      for (std::size_t j = 0; j < static_cast<std::size_t>(np); ++j) ya[j] = history[from + j][v];
      double y = 0.0, dy = 0.0;
      POLINT(times.data(), ya.data(), np, ti, y, dy);
      p[v] = y;
    }
    p[6] = ti;
    if (phi_history != nullptr && i <= static_cast<int>(phi_out.size()))
      phi_out[static_cast<std::size_t>(i - 1)] =
          interpolated_azimuth(*phi_history, from, np, times.data(), ti, azimuth_wraps);
  }
}

// Uses n history entries ending just before index `last`. The number is clamped to 1..last, which
// keeps the first index from going below zero.
PhiPair2D azimuth_at(int n, int last, const PointHistory2D& history, const PhiHistory2D& phi_history, double t,
                     bool azimuth_wraps) {
  n = std::clamp(n, 1, last);
  const std::size_t from = static_cast<std::size_t>(last - n);
  std::array<double, 5> times{};
  for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) times[i] = history[from + i][6];
  return interpolated_azimuth(phi_history, from, n, times.data(), t, azimuth_wraps);
}

// Must run again after segments change. electrode_hits recomputes the lengths when the two sizes
// differ, but segments moved without a change of their number would be tested with the old
// lengths.
void StepTestSetup2D::prepare() {
  segment_lengths.resize(segments.size());
  for (std::size_t i = 0; i < segments.size(); ++i)
    segment_lengths[i] = std::hypot(segments[i].r2 - segments[i].r1, segments[i].z2 - segments[i].z1);
}

void StepTestRay2D::start_ray(const StepTestSetup2D& setup) {
  for (std::size_t k = 0; k < setup.planes.size() && k < planes.size(); ++k) {
    planes[k] = setup.planes[k];
    for (std::size_t v = 3; v < 10; ++v) planes[k][v] = not_set;
    // Slot 10 of a line gives the starting state. A crossing adds 1, and the line counts as
    // crossed once the state exceeds 0.05, so 0 selects the first crossing and -2 the third.
    plane_state[k] = setup.planes[k][10];
  }
  plane_recorded.fill(0);
  plane_flags.fill(0);
  plane_currents.fill(0.0);
  crossing_current.fill(0.0);
  end_point.fill(not_set);
  hits_allowed = setup.hits_allowed;
  // Here -1 means that no emission has happened yet; usable_points then sets no limit from it.
  small_step_at = -1;
  end_reason = 0;
  stop_label = "      ";
  history_shift_request = 0;
  stop_step = 0;
  messages.clear();
  status_lines.clear();
  secondary_count = 0;
  tracing_secondary = 0;
  secondary_yield = 1.0;
  emitted = 0;
  turned_nonmeridional = 0;
  particle_changed = 0;
  emission_lines.clear();
}

LambertVelocity2D lambert_velocity_2d(char geometry_kind, double r, double phi, double nr, double nz, double s,
                                      RunRandom& random) {
  // Planar systems: the azimuth slot is y, the frame that of azimuth 0.
  const bool planar = geometry_kind == 'p';
  const double cp = planar ? 1.0 : std::cos(phi), sp = planar ? 0.0 : std::sin(phi);
  // The normal and two tangents, perpendicular to each other and of unit length if (nr, nz) is.
  // The caller has to pass a unit normal, or the speed will not come out as s.
  const std::array<double, 3> N{nr * cp, nr * sp, nz};
  const std::array<double, 3> T1{nz * cp, nz * sp, -nr};
  const std::array<double, 3> T2{-sp, cp, 0.0};
  // Three random numbers are drawn per call, in the order polar angle, azimuth about the normal,
  // sign. Changing their order or number changes the rays obtained from a given seed.
  const double w = std::clamp(2.0 * random.uniform() - 1.0, -0.9995, 0.9995);
  // Taking half the angle of a uniform cosine makes the squared sine of theta uniform, which is
  // the cosine law: w = 0 gives 45 degrees. The clamp on w keeps theta about 0.016 rad away from
  // both the normal and the surface.
  const double theta = 0.5 * std::acos(w);
  const double psi = 2.0 * pi * random.uniform();
  const bool negative = random.uniform() > 0.5;
  const double a = std::cos(theta), b = std::sin(theta) * std::cos(psi), c = std::sin(theta) * std::sin(psi);
  std::array<double, 3> W{};
  for (std::size_t i = 0; i < 3; ++i) W[i] = s * (a * N[i] + b * T1[i] + c * T2[i]);
  LambertVelocity2D v;
  v.vz = W[2];
  const double rho = planar ? 1.0 : std::fabs(r);
  // The out-of-plane direction is the y velocity itself here; with rho = 1 the division below
  // leaves it unscaled.
  if (planar) v.vr = W[0];
  else if (rho > 1e-10) v.vr = (W[0] * r * cp + W[1] * r * sp) / rho;
  // What remains of the squared speed after vz and vr belongs to the azimuthal motion. The root
  // loses its sign, which is why one was drawn separately. Close to the axis the division by rho
  // is skipped and no rate is set.
  const double q = W[0] * W[0] + W[1] * W[1] + W[2] * W[2] - v.vz * v.vz - v.vr * v.vr;
  if (rho > 1e-10 && q > 0.0) v.rate = (negative ? -1.0 : 1.0) * std::sqrt(q) / rho;
  return v;
}

namespace {

// The header of a ray that the Lambert law turned non-meridional.
void lambert_header(const StepTestSetup2D& setup, StepTestRay2D& ray) {
  if (setup.print_level < 0 || setup.output_headers != 1) return;
  const bool planar = setup.geometry_kind == 'p';
  const std::string title = "Lambert angular distribution, so non-meridional parameters used:";
  const std::string columns =
      planar ? std::string("     x(mm)        z(mm)        y(mm)") + "vx(m/s)     vz(m/s)      vy(m/s)   energy(eV)" +
                   "   potential     time(ms)"
             : std::string("    r*cos(phi)    r(mm)        ") + "z(mm)       phi(rad)     vr(m/s)      vz(m/s)" +
                   "      vphi(m/s)    energy(eV)   potential" + "    time(ms)";
  // The lines are kept as pairs, normal and comma-separated output. The header reads the same in
  // both.
  ray.emission_lines.emplace_back(title, title);
  ray.emission_lines.emplace_back(columns, columns);
}

}  // namespace

// A secondary continues the ray from the hit point (the end of the step):
// its energy, direction and current.
void emit_secondary_2d(const StepTestSetup2D& setup, StepTestRay2D& ray, TestedStep2D& step, const TestPlane2D& line,
                    int& ray_going) {
  // Expects the step's end at the hit point, still with the arrival velocity and energy, and a
  // unit normal in line[0] and line[1]. It replaces velocity and energy in place, so values of the
  // arrival that are needed later must be read first.
  const SecondarySetup2D& sec = setup.secondaries;
  // From here on interpolation must not reach back past this point, because the velocity jumps at
  // the emission.
  ray.small_step_at = step.step_count;
  RunRandom& random = *step.random;
  // The flag is reached through a pointer and keeps the generator from being seeded again at a
  // later emission, which would repeat the same numbers. A positive seed makes a run repeatable.
  if (*step.seeded == 0) {
    if (sec.random_seed > 0.0) random.seed_real(sec.random_seed);
    else random.seed_from_clock();
    *step.seeded = 1;
  }
  const double Ea = step.point_end[4];
  double E = Ea;
  switch (sec.energy_letter) {
    case 'c': E = sec.energy_value; break;
    case 'f': E = Ea * sec.energy_value; break;
    case 'r': E = sec.energy_min + random.uniform() * (sec.energy_max - sec.energy_min); break;
    case 'm':
    case 'u': {
      const auto& table = sec.energy_letter == 'm' ? maxwellian_table : second_energy_table;
      // Picks one of 100 table entries with equal chance: a random 0.374 gives k = 38 and index
      // 37. The clamp covers a random number of exactly 1. For these letters energy_max serves as
      // an offset added to the scaled entry.
      const int k = std::clamp(static_cast<int>(100.0 * random.uniform() + 1.0), 1, 100);
      E = table[static_cast<std::size_t>(k - 1)] * sec.energy_value + sec.energy_max;
      break;
    }
    default: break;
  }
  step.point_end[4] = E;
  // Secondaries of their own kind: their mass from here on.
  const bool differs = sec.particle_differs != 0 && sec.mass_number > 0.0;
  if (differs) {
    step.mass_kg = sec.mass_number * electron_mass * amu_over_electron_mass;
    ray.particle_changed = 1;
  }
  const double mass = step.mass_kg;
  // Non-relativistic speed from an energy in eV. A negative energy counts as zero, which keeps the
  // root real.
  const double s = std::sqrt(2.0 * elementary_charge * std::max(E, 0.0) / mass);
  double vr = step.point_end[2], vz = step.point_end[3];
  // The outward normal: towards the side the ray came from.
  double nr = line[0], nz = line[1];
  // The direction of a segment depends on the order of its ends, so the normal is compared with
  // the step and turned against it: a step towards larger r with normal (1, 0) gives (-1, 0).
  if ((step.point_end[0] - step.point_start[0]) * nr + (step.point_end[1] - step.point_start[1]) * nz > 0.0) {
    nr = -nr;
    nz = -nz;
  }
  const char d = sec.direction_letter;
  if (d == 'b' && sec.empirical_multiplication != 0) {
    stop_ray_pass(*step.session, "The empirical distribution for secondary electron multiplication\n"
                                 "cannot be used with backward scattering.");
  }
  if (d == 'b' && differs) {
    // Backwards at the secondary's own speed.
    const double rate = step.phirate_end != nullptr ? *step.phirate_end : 0.0;
    // In 'c' geometry the rate is angular and needs the radius to become a velocity; otherwise it
    // already is one.
    const double w = setup.geometry_kind == 'c' ? step.point_end[0] * rate : rate;
    const double v = std::sqrt(vr * vr + vz * vz + (step.nonmeridional ? w * w : 0.0));
    const double f = v > 0.0 ? s / v : 0.0;
    vr = -f * vr;
    vz = -f * vz;
    if (step.phirate_end != nullptr) *step.phirate_end = -f * rate;
  } else if (d == 'b') {
    // With an unchanged mass the speed goes as the root of the energy: a quarter of the arrival
    // energy halves the speed. The azimuthal rate follows further down.
    const double f = Ea > 0.0 ? std::sqrt(E / Ea) : 0.0;
    vr = -f * vr;
    vz = -f * vz;
  } else if (d == 'n') {
    vr = s * nr;
    vz = s * nz;
    if (step.phirate_end != nullptr) *step.phirate_end = 0.0;
  } else if (d == 's') {
    // Mirror reflection: velocity (3, 4) on normal (-1, 0) has dot = -3 and becomes (-3, 4). The
    // result is then scaled to the speed s.
    const double dot = vr * nr + vz * nz;
    vr -= 2.0 * dot * nr;
    vz -= 2.0 * dot * nz;
    const double v = std::hypot(vr, vz);
    if (v > 0.0) vr *= s / v, vz *= s / v;
  } else if (d == 'r') {
    double phi = step.phi_end != nullptr ? *step.phi_end : 0.0;
    if (!step.nonmeridional) {
      // The ray turns non-meridional at azimuth 0; a hit on the far side of
      // the axis becomes the point at |r| and azimuth pi, where the radial
      // part of the normal changes its sign with r.
      phi = 0.0;
      if (setup.geometry_kind == 'c' && step.point_end[0] < 0.0) {
        step.point_end[0] = -step.point_end[0];
        phi = pi;
        nr = -nr;
      }
      ray.turned_nonmeridional = 1;
    }
    const LambertVelocity2D v = lambert_velocity_2d(setup.geometry_kind, step.point_end[0], phi, nr, nz, s, random);
    vr = v.vr;
    vz = v.vz;
    if (step.phi_end != nullptr) *step.phi_end = phi;
    if (step.phirate_end != nullptr) *step.phirate_end = v.rate;
  }
  // Completes the backward case for a secondary of the same kind, with the same factor as for vr
  // and vz. The other backward case has already reversed its rate, and a second time would undo
  // that.
  if (d == 'b' && !differs && step.phirate_end != nullptr) *step.phirate_end *= -(Ea > 0.0 ? std::sqrt(E / Ea) : 0.0);
  step.point_end[2] = vr;
  step.point_end[3] = vz;
  // The ray has already been ended when the hit segment lies outside the emitting range. The new
  // velocity is stored even so, but nothing is counted, charged or printed.
  if (ray_going == 0) return;
  // The current of the secondary.
  ray.secondary_count += 1;
  // The count already includes this emission, so a generation_limit of 3 covers the first two.
  const bool poisson = sec.poisson_always != 0 ||
                       (sec.poisson_first_generations != 0 && ray.secondary_count < sec.generation_limit);
  double factor = sec.current_factor;
  OneBasedTable<double>& currents = *step.ray_currents;
  if (sec.empirical_multiplication == 0) {
    if (poisson) factor = FNMBR_POISSON(factor, currents, step.ray, random);
  } else {
    // The angle of incidence comes from the velocity at the start of the step, since the end slots
    // already hold the new one. The cosine is 1 at normal incidence, which is also assumed for a
    // ray at rest.
    const double v0r = step.point_start[2], v0z = step.point_start[3];
    const double v0 = std::hypot(v0r, v0z);
    const double c = v0 > 0.0 ? std::fabs(v0r * nr + v0z * nz) / v0 : 1.0;
    factor = FNMBR_SECONDARY_EMPIRICAL(c, Ea, sec.empirical[0], sec.empirical[1], sec.empirical[2], currents,
                                       step.ray, poisson ? 1 : 0, random);
    ray.secondary_yield = factor;
  }
  const double charge = differs ? sec.charge_number : setup.charge_number;
  // The size is the old current times the factor, and the sign follows the charge of the emitted
  // particle: -2e-6 with factor 0.5 and a negative charge becomes -1e-6.
  double present = std::fabs(currents(2, step.ray) * factor);
  if (charge < 0.0) present = -present;
  currents(2, step.ray) = present;
  if (step.final_current != nullptr) *step.final_current = present;
  ray.emitted = 1;
  // The collision's lines.
  const std::string current_line = fio::write(fio::Format("('Current after collision = ',1P,E9.2)"), present);
  auto point = [&](const RayPoint2D7& p) {
    const std::string normal = fio::write(fio::Format("(1X,1P,7E13.5)"), p[0], p[1], p[2], p[3], p[4], p[5], p[6]);
    const std::string comma = fio::write(fio::Format("(1P,E12.5,5(',',E12.5))"), p[0], p[1], p[2], p[3], p[4], p[5], p[6]);
    ray.emission_lines.emplace_back(normal, setup.comma_output == 1 ? comma : normal);
  };
  if (setup.print_level == 0) point(step.point_start);
  if (setup.print_level >= 0) ray.emission_lines.emplace_back(current_line, current_line);
  if (setup.print_level == 0) point(step.point_end);
  if (ray.turned_nonmeridional == 1) lambert_header(setup, ray);
}

namespace {

// The kinetic energy after the first step: a negative one or one below
// 0.01 percent of the expected energy error stops the ray (false), a small
// one is warned about.
bool first_step_energy(const StepTestSetup2D& setup, StepTestRay2D& ray, const TestedStep2D& step) {
  const bool report = setup.print_level >= 0;
  const double E = step.point_end[4];
  if (E <= 0.0) {
    if (report) ray.messages.push_back("Kinetic energy at end of step is negative\nIs the initial step length too large?");
    ray.status_lines.push_back(" energy is negative");
    ray.stop_step = -100;
    return false;
  }
  // With an energy_tolerance of 0.5 eV the ray stops below 5e-5 eV. If allow_zero_field_start is
  // set, such an energy goes on to the warning below instead.
  if (E < 1e-4 * setup.energy_tolerance && setup.allow_zero_field_start == 0) {
    if (report) {
      ray.messages.push_back(fio::write(
          fio::Format("('The kinetic energy at the end of the step is ',1P,E11.4,'eV.'/"
                      "'The expected error in this energy is the product of the voltage span'/"
                      "'(',E11.4,'), the charge number (',E11.4,') and the'/"
                      "'inaccuracy (',E8.1,'percent) being used to calculate the potentials.'/"
                      "'The kinetic energy is less than 0.01 percent of this product,'/"
                      "'so the ray has been stopped.'//"
                      "'To disable go to \"Particle type\" in the data-builder menu'/"
                      "'or search for \"disable...\" in the Help menu.')"),
          E, setup.voltage_span, setup.charge_number, setup.inaccuracy_percent));
    }
    ray.status_lines.push_back(" energy is too small");
    ray.stop_step = -100;
    return false;
  }
  if (E < setup.energy_tolerance && setup.print_level >= 1) {
    ray.messages.push_back(fio::write(
        fio::Format("('Warning: kinetic energy at end of step (',1P,E11.4,'eV), is small when compared'/"
                    "' with the product of the voltage span (',E11.4,'), the charge number'/"
                    "'(',E11.4,') and the inaccuracy (',E8.1,'percent) being used to'/"
                    "'calculate the potentials.'/"
                    "'(This message does not appear at lower print levels)')"),
        E, setup.voltage_span, setup.charge_number, setup.inaccuracy_percent));
  }
  return true;
}

// Electrode hits: every segment in its reflection images (hits allowed, a
// hit within 0.1 of a ray's first step not taken, two hits within 1e-4 one
// crossing); the crossing point, and a secondary from it.
void electrode_hits(const StepTestSetup2D& setup, StepTestRay2D& ray, TestedStep2D& step, int small_step_at_entry,
                    int& ray_going) {
  const bool report = setup.print_level >= 0;
  const SecondarySetup2D& sec = setup.secondaries;
  // Cleared ahead of the early return, so an emission from the previous step is not reported again
  // when the hit test is off.
  ray.emitted = 0;
  if (setup.hit_test_on == 0) return;
  ray.history_shift_request = 0;
  const double P1[2] = {step.point_start[0], step.point_start[1]};
  const double P2[2] = {step.point_end[0], step.point_end[1]};
  const double L = std::hypot(P2[0] - P1[0], P2[1] - P1[1]);
  const int k0 = ray.hits_allowed;
  double smallest = 1e10, largest = -1e10, first_fraction = 0.0;
  int hits = 0;
  bool accepted = false;
  TestPlane2D line{};
  // A ray that has just started or been re-emitted may stand on an electrode, and its first step
  // would at once hit the surface it is leaving.
  const bool early = step.step_count == 1 || step.step_count == ray.small_step_at + 1;
  bool done = false;
  int hit_segment = 0;
  for (std::size_t gi = 0; gi < setup.segments.size(); ++gi) {
    const SegmentEnds2D& g = setup.segments[gi];
    const double Ls = setup.segment_lengths.size() == setup.segments.size() ? setup.segment_lengths[gi]
                                                                            : std::hypot(g.r2 - g.r1, g.z2 - g.z1);
    // The two bits of image select reflection in r and in z: 0 is the segment itself, 3 both
    // reflections.
    for (int image = 0; image < 4 && !done; ++image) {
      const bool flip_r = (image & 1) != 0, flip_z = (image & 2) != 0;
      if ((flip_r && setup.reflect_r == 0) || (flip_z && setup.reflect_z == 0)) continue;
      const double sr = flip_r ? -1.0 : 1.0, sz = flip_z ? -1.0 : 1.0;
      const double S1[2] = {sr * g.r1, sz * g.z1}, S2[2] = {sr * g.r2, sz * g.z2};
      double f = 0.0;
      int hit = 0;
      HIT_SEGMENT(P1, P2, S1, S2, L, Ls, f, hit);
      if (hit == 0) continue;
      // Counted from 1, to match the range of emitting segments.
      hit_segment = static_cast<int>(gi) + 1;
      if (early && f < 0.1) continue;
      accepted = true;
      hits += 1;
      // A step through the joint of two segments hits both at nearly the same fraction. Counting
      // that twice would use up two of the allowed hits.
      if (hits == 2 && std::fabs(f - first_fraction) < 1e-4) {
        hits = 1;
        continue;
      }
      if (hits == 1) first_fraction = f;
      // With one hit left, or with secondaries, the ray ends or emits at its first crossing, so
      // the smallest fraction is wanted. With two left it is the second crossing that ends it,
      // hence the largest. With three or more left and no secondaries, the two hits counted per
      // step cannot use them up, and no line is needed.
      const bool nearest = ((k0 == 1 || sec.secondaries_on != 0) && f < smallest);
      const bool farthest = !nearest && k0 == 2 && f > largest;
      if (nearest || farthest) {
        // The line through the segment as a unit normal and an offset: (1,0)-(1,2) gives 1, 0 and
        // 1, the line r = 1. The unit length matters to emit_secondary_2d.
        line[0] = (S2[1] - S1[1]) / Ls;
        line[1] = -(S2[0] - S1[0]) / Ls;
        line[2] = line[0] * S1[0] + line[1] * S1[1];
        if (nearest) smallest = f;
        else largest = f;
      }
      ray.hits_allowed -= 1;
      if (hits == 2) done = true;
    }
    if (done) break;
  }
  if (accepted) {
    ray.history_shift_request = 1;
    // Hits that leave some of the allowance pass without effect on the ray's path, unless
    // secondaries are on.
    if (ray.hits_allowed < 1 || sec.secondaries_on != 0) {
      const bool outside = sec.segment_range_on != 0 &&
                           (hit_segment < sec.first_emitting_segment || hit_segment > sec.last_emitting_segment);
      if (sec.secondaries_on == 0 || outside) {
        ray_going = 0;
        if (report) ray.end_reason = 1;
      }
      const int n = usable_points(step.step_count, ray.small_step_at, small_step_at_entry, step.last_event_step);
      // With a single usable point there is nothing to interpolate, and the end of the step stands
      // for the hit.
      if (n > 1) {
        CROSSING_POINT(n, line, step.history, 1.0);
        std::copy(line.begin() + 3, line.begin() + 10, step.point_end.begin());
        step.t_end = step.point_end[6];
        move_azimuth_to(setup, step, n, step.t_end);
      }
      ray.end_point = step.point_end;
      if (sec.secondaries_on != 0) {
        ray.tracing_secondary = 1;
        // The hit point replaces the newest history entry. This has to come after CROSSING_POINT,
        // which needs the original end of the step beyond the electrode.
        step.history[4] = step.point_end;
        if (step.nonmeridional && step.phi_history != nullptr && step.phi_end != nullptr &&
            step.phirate_end != nullptr)
          (*step.phi_history)[4] = {*step.phi_end, *step.phirate_end};
        if (step.point_end[4] < sec.emission_threshold) {
          ray_going = 0;
          ray.end_reason = 5;
        } else {
          emit_secondary_2d(setup, ray, step, line, ray_going);
        }
        if (ray.hits_allowed < 1) ray_going = 0;
      }
    }
  }
}

// The limits of r, z, vr, vz and of the time.
void ray_limits(const StepTestSetup2D& setup, StepTestRay2D& ray, const TestedStep2D& step, int& ray_going) {
  const bool report = setup.print_level >= 0;
  const char* labels_c[4] = {"     r", "     z", "    vr", "    vz"};
  const char* labels_p[4] = {"     x", "     z", "    vx", "    vz"};
  const char* const* labels = setup.geometry_kind == 'p' ? labels_p : labels_c;
  for (std::size_t i = 0; i < 4; ++i) {
    // Lower limits are in slots 0 to 3, upper ones in 4 to 7. If several are passed, each adds a
    // status line, while end_reason and stop_label keep the last.
    const int code = step.point_end[i] < setup.limits[i] ? 2 : step.point_end[i] > setup.limits[4 + i] ? 3 : 0;
    if (code == 0) continue;
    if (report) {
      ray.end_reason = code;
      ray.stop_label = labels[i];
    }
    ray.status_lines.push_back(std::string(labels[i]) + (code == 2 ? " < lower limit" : " > upper limit"));
    ray.stop_step = step.stored_points;
    ray_going = 0;
  }
  // Absolute values let the same test serve rays traced backwards in time.
  if (std::fabs(step.t_end) > std::fabs(setup.final_time)) {
    if (report) ray.end_reason = 4;
    ray.status_lines.push_back(step.t_end < 0.0 ? "  time < lower limit" : "  time > upper limit");
    ray.stop_step = step.stored_points;
    ray_going = 0;
  }
}

// The test lines: the n-th crossing, recorded one step later, or at once
// when the ray stops, with secondaries, or at the stopping line, with the
// potential and energy at the crossing evaluated afresh in static fields.
void test_planes(const StepTestSetup2D& setup, StepTestRay2D& ray, TestedStep2D& step, const RayPoint2D7& arrival,
                 int small_step_at_entry, RayFieldSource2D& fields, int& ray_going) {
  const bool report = setup.print_level >= 0;
  const SecondarySetup2D& sec = setup.secondaries;
  const int plane_count = std::min<int>(static_cast<int>(setup.planes.size()), max_test_planes);
  for (int k = 1; k <= plane_count; ++k) {
    const std::size_t ki = static_cast<std::size_t>(k - 1);
    TestPlane2D& plane = ray.planes[ki];
    double& state = ray.plane_state[ki];
    // Up to 0.05 the line still waits for its crossing. Beyond that the state counts steps: 1 in
    // the step of the crossing, 2 in the next.
    if (state <= 0.05) {
      const double f0 = line_value(plane, step.point_start);
      // Without secondaries the test uses the step as it arrived, before an electrode hit
      // shortened it. With them the path ends at the hit, and a line behind the electrode must not
      // count.
      const double f1 = line_value(plane, sec.secondaries_on != 0 ? step.point_end : arrival);
      // A start on the line counts as its crossing, except in the ray's first step, where the ray
      // merely begins there. Leaving early also avoids dividing by zero below.
      if (std::fabs(f0) < 1e-10) {
        if (step.step_count != 1) {
          state = 1.0;
          std::copy(step.point_start.begin(), step.point_start.end(), plane.begin() + 3);
          ray.crossing_current[ki] = step.current;
        }
        continue;
      }
      if (f1 / f0 <= 0.0) {
        state += 1.0;
        if (k == 2) ray.plane_flags[1] = 1;
        if (state > 0.05) {
          state = 1.0;
          if (k <= 2) {
            ray.plane_flags[ki] = 1;
            ray.plane_currents[ki] = step.current;
          }
        }
      }
    } else {
      state += 1.0;
    }
    const bool stopping = setup.stop_plane == k;
    // Waiting for state 2 gives the interpolation a point beyond the crossing. A ray that stops
    // has no further step, and after an emission the next point belongs to a different path, so
    // those cases are recorded at once.
    const bool record = (state == 2.0 && ray.plane_recorded[ki] == 0) ||
                        (state == 1.0 && (ray_going == 0 || sec.secondaries_on != 0 || stopping));
    if (!record) continue;
    // Keeps the next step, where the state reaches 2, from recording the crossing again with
    // points from after an emission.
    if (sec.secondaries_on != 0 && state == 1.0) ray.plane_recorded[ki] = 1;
    const int n = usable_points(step.step_count, ray.small_step_at, small_step_at_entry, step.last_event_step);
    if (n == 1) {
      // Too few points for an interpolation: the step end stands for the
      // crossing, and the other lines are still tested.
      std::copy(step.point_end.begin(), step.point_end.end(), plane.begin() + 3);
    } else {
      CROSSING_POINT(n, plane, step.history, state);
    }
    // Coordinates that are mere rounding noise next to typical_length are set to exact zero,
    // before the potential is asked for there.
    for (std::size_t c = 3; c < 5; ++c)
      if (std::fabs(plane[c]) < setup.typical_length * 1e-8) plane[c] = 0.0;
    ray.crossing_current[ki] = step.current;
    // In static fields the energy at the crossing follows from its potential,
    // unless a scattering event changed the particle or its speed (the
    // energy then comes from the speed, as interpolated).
    if (setup.static_fields && step.particle_changed == 0) {
      const double V = fields.potential(plane[3], plane[4], plane[9]);
      plane[8] = V;
      // Energy conservation in eV: with E0 = 100, V0 = 0, a charge number of -1 and V = 50 the
      // energy is 100 + 50 = 150.
      plane[7] = step.E0 - setup.charge_number * (V - step.V0);
    }
    if (stopping) {
      ray_going = 0;
      if (report) ray.end_reason = 7;
      ray.status_lines.push_back(fio::write(fio::Format("('Ray',I4,' hit a stop test plane')"), step.ray));
      ray.stop_step = step.stored_points;
      // Comes after the energy has been recomputed, so the stored end of the ray agrees with the
      // recorded crossing.
      std::copy(plane.begin() + 3, plane.begin() + 10, step.point_end.begin());
      ray.end_point = step.point_end;
      step.t_end = step.point_end[6];
      if (n > 1) move_azimuth_to(setup, step, n, step.t_end);
      ray.history_shift_request = 1;
    }
  }
}

}  // namespace

// Returns 1 if the ray goes on and 0 if it stops; the reason and texts are left in ray.
int TESTS(const StepTestSetup2D& setup, StepTestRay2D& ray, TestedStep2D step, RayFieldSource2D& fields) {
  int ray_going = 1;
  ray.end_reason = 0;
  ray.stop_label = "      ";
  // Both copies must be taken before electrode_hits, which can move point_end and, through an
  // emission, change small_step_at.
  const RayPoint2D7 arrival = step.point_end;
  const int small_step_at_entry = ray.small_step_at;

  // The stop lines of an earlier ray leave the ray table four stored points
  // after the stop: two blank lines at its counter.
  if (ray.stop_step + 4 == step.stored_points - step.stores_point) {
    ray.status_lines.emplace_back();
    ray.status_lines.emplace_back();
  }

  // A ray stopped here skips the remaining tests, so no hit or line crossing is recorded for it.
  if (setup.cathode_present == 0 && step.step_count == 1 && !first_step_energy(setup, ray, step)) return 0;
  electrode_hits(setup, ray, step, small_step_at_entry, ray_going);
  // A step with an accepted hit is not held against the limits, so its end_reason is not replaced
  // by theirs. The test lines still follow, because they may have been crossed before the
  // electrode, and they need the final ray_going to record at once.
  if (ray.history_shift_request == 0) ray_limits(setup, ray, step, ray_going);
  test_planes(setup, ray, step, arrival, small_step_at_entry, fields, ray_going);
  return ray_going;
}

}  // namespace tyx::rays2d
