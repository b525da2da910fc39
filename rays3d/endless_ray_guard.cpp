#include "rays3d/endless_ray_guard.hpp"

#include <algorithm>
#include <cmath>

#include "common/fortran_format.hpp"
#include "geometry3d/reflection_symmetry.hpp"
#include "geometry3d/segment_tables.hpp"

namespace tyx {

SpaceBox electrode_box(const SegmentTable& segments, int segment_count, const ReflectionSymmetry& reflection) {
  unsigned symmetric = 0;
  for (unsigned i = 0; i < 3; ++i)
    if (reflection.image_count[i] >= 2) symmetric |= 1u << i;
  SpaceBox box;
  for (int j = 1; j <= segment_count; ++j) {
    const SegmentRecord& sr = segments[j];
    for (int c = 0; c < 3; ++c) {
      const Vec3 q = sr.vec(seg::corner1 + 3 * c);
      box.take(q.x, q.y, q.z, symmetric);
    }
  }
  return box;
}

void EndlessRayGuard::start(const SpaceBox& electrodes, const RayEnds& ends, const Vec3& p, double t,
                            unsigned symmetric) {
  box_ = electrodes;
  symmetric_ = symmetric;
  box_.take(p.x, p.y, p.z, symmetric);
  path_ = 0.0;
  t_start_ = t_ = t;
  longest_length_ = longest_time_ = 0.0;
  ends_ = &ends;
  electrode_size_ = std::sqrt(electrodes.diagonal2());
  // Without electrodes there is no far region to measure from.
  far_on_ = electrode_size_ > 0.0;
  centre_ = electrodes.centre();
  const double first = first_mark_sizes * electrode_size_;
  next_mark2_ = first * first;
  marks_ = 0;
  v_mark_ = {};
  change_ = change_before_ = 0.0;
  potential_mark_ = potential_before_ = 0.0;
  flying_away_ = false;
  distance_ = reach_ = 0.0;
}

double EndlessRayGuard::steps_to_final_time(long long steps) const {
  const double elapsed = std::fabs(t_ - t_start_);
  const double flight = std::fabs(ends_->final_time - t_start_);
  if (!(elapsed > 0.0)) return flight > 0.0 ? 1e300 : 0.0;
  return static_cast<double>(steps) * (flight / elapsed);
}

EndlessRay EndlessRayGuard::verdict(long long steps) const {
  if (steps >= most_steps) return EndlessRay::steps;
  if (flying_away_) return EndlessRay::flying_away;
  // Compared as squares: no root at every step.
  const double size2 = box_.diagonal2();
  const double n = static_cast<double>(steps);
  const bool held = path_ * path_ > held_transits * held_transits * size2;
  const bool creeping = steps > creep_grace_steps && n * n * size2 > steps_to_cross * steps_to_cross * path_ * path_;
  if (!held && !creeping) return EndlessRay::none;
  // A ray whose final time is near at its pace is traced to it.
  if (steps_to_final_time(steps) <= steps_to_final) return EndlessRay::none;
  return held ? EndlessRay::held : EndlessRay::creeping;
}

// At a mark the ray recedes from the electrodes with the outward speed u
// (m/s), and its velocity changed by w (m/s) between the last two marks and
// by w' between the two before. A field that does not fall off (a uniform
// magnetic field turning the ray, a constant force) shows itself in a
// change that grows from stretch to stretch, w > w', and the ray is not
// judged. Otherwise the ray can never come back to the electrodes when
//
// (a) its velocity changes little: the fields far from the electrodes fall
//     off at least as the inverse square of the distance (inverse distance
//     for the endless strips of a planar system), so over each later
//     doubling of the distance the velocity changes by no more than over
//     the last ones (half of it for the inverse square), even at half the
//     speed: over all of them by at most W = 2 max(w, w') (planar: that for
//     every doubling within reach). With W at most u / 2 the speed stays
//     within half of its own, and the ray keeps receding along the
//     direction of the mark at u / 2 at least, away from the electrodes,
//     which lie behind the mark in that direction; or
// (b) in static fields that vanish far away, its total energy, kinetic
//     plus potential (eV), is above zero, the potential energy at infinity,
//     and the potential energy fell by half (within a tenth of the first)
//     over the last doubling of the distance: the field is that of the net
//     charge of the electrodes, whose higher moments have faded, and a
//     particle receding with more than the energy to escape (an orbit
//     beyond the parabola) never turns back. This catches the ray that
//     leaves with just the energy to escape, whose velocity falls as the
//     inverse root of its distance (a change too large for (a)).
void EndlessRayGuard::mark(const Vec3& p, const Vec3& v, double kinetic, double potential_energy) {
  const Vec3 d = p - centre_;
  const double rho = norm(d);
  next_mark2_ = 4.0 * rho * rho;
  ++marks_;
  if (marks_ >= 2) {
    change_before_ = change_;
    change_ = norm(v - v_mark_);
    potential_before_ = potential_mark_;
  }
  v_mark_ = v;
  potential_mark_ = potential_energy;
  if (marks_ < 3 || rho < first_check_sizes * electrode_size_) return;
  const double u = dot(v, d) / rho;
  const double speed = norm(v);
  // (A change below a billionth of the speed is the rounding of a flight
  // through no field.)
  if (!(u > 0.0) || change_ > change_before_ + 1e-9 * speed) return;
  const RayEnds& e = *ends_;
  // The change of the velocity from here on (m/s) and the least and
  // greatest speed (m/s).
  double doublings = 1.0;
  const double reach_guess = steps_to_final * std::max(e.step_as_length ? e.longest_step : 1.5 * speed * e.longest_step,
                                                        longest_length_);
  if (e.far_field_power < 2) doublings = std::max(1.0, std::log2((rho + reach_guess) / rho));
  double change = 2.0 * std::max(change_, change_before_) * doublings;
  double slowest = speed - change, fastest = speed + change;
  if (change > 0.5 * u) {
    const double total = kinetic + potential_energy;
    const double fall = potential_before_ != 0.0 ? potential_energy / potential_before_ : 0.0;
    const bool escapes = e.static_fields && e.far_field_power >= 2 && kinetic > 0.0 && total > 0.0 &&
                         std::fabs(fall - 0.5) <= 0.1;
    if (!escapes) return;
    // Its kinetic energy goes from its own towards the total (kinetic at
    // infinity); half the lesser and one and a half times the greater bound
    // it, and the speed scales at most as the root of the kinetic energy.
    slowest = speed * std::sqrt(0.5 * std::min(kinetic, total) / kinetic);
    fastest = speed * std::sqrt(1.5 * std::max(kinetic, total) / kinetic);
    change = speed + fastest;
  }
  // The longest step's length (mm) and time (ms) at those speeds, or the
  // longest the ray has taken.
  const double step_length =
      std::max(e.step_as_length ? e.longest_step : fastest * e.longest_step, longest_length_);
  const double step_time = std::max(e.step_as_length ? e.longest_step / slowest : e.longest_step, longest_time_);
  const double reach = steps_to_final * step_length;
  const double time_reach = steps_to_final * step_time;
  if (!out_of_reach(p, v, change, reach, time_reach)) return;
  flying_away_ = true;
  distance_ = rho;
  reach_ = reach;
}

// Whether every end of the ray lies beyond a path of `reach` (mm), a
// velocity change of `change` (m/s) and a flight of `time_reach` (ms).
bool EndlessRayGuard::out_of_reach(const Vec3& p, const Vec3& v, double change, double reach,
                                   double time_reach) const {
  const RayEnds& e = *ends_;
  for (int i = 0; i < 3; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    if (p[i] - e.position_low[k] <= reach || e.position_high[k] - p[i] <= reach) return false;
    if (v[i] - e.velocity_low[k] <= change || e.velocity_high[k] - v[i] <= change) return false;
  }
  // A radius is never negative: a lower limit at or below 0 ends no ray.
  const double r = e.spherical_radius ? norm(p) : std::hypot(p.x, p.y);
  if ((e.radius_low > 0.0 && r - e.radius_low <= reach) || e.radius_high - r <= reach) return false;
  for (const std::array<double, 4>& plane : e.stop_planes) {
    const double n = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
    if (n > 0.0 && std::fabs(plane[0] * p.x + plane[1] * p.y + plane[2] * p.z - plane[3]) <= reach * n) return false;
  }
  return std::fabs(e.final_time - t_) > time_reach;
}

std::string endless_ray_text(EndlessRay kind, int ray, long long steps, const EndlessRayGuard& guard) {
  const double path = guard.path(), size = guard.system_size();
  const int n = static_cast<int>(std::min<long long>(steps, 2147483647));
  switch (kind) {
    case EndlessRay::held:
      return fio::write(fio::Format("('Ray number',I5,' has travelled',1P,E10.3,' mm in',I8,' steps, twenty'/"
                                    "'times the size of its system (',E10.3,' mm), and at that pace it'/"
                                    "'would take',E10.3,' steps to reach its final time. No electrode,'/"
                                    "'test plane or limit of the rays has stopped it, so the batch run'/"
                                    "'has been stopped. Is the ray held by the fields, and is the final'/"
                                    "'time far too long?')"),
                        ray, path, n, size, guard.steps_to_final_time(steps));
    case EndlessRay::creeping:
      return fio::write(fio::Format("('Ray number',I5,' has travelled only',1P,E10.3,' mm in',I8,' steps:'/"
                                    "'at that pace it would take more than',E8.1,' steps to cross its'/"
                                    "'system (',E10.3,' mm) once, so the batch run has been stopped.'/"
                                    "'Is its speed far too small (an energy or a velocity entered'/"
                                    "'wrongly), or is it held by a field far too strong?')"),
                        ray, path, n, EndlessRayGuard::steps_to_cross, size);
    case EndlessRay::flying_away:
      return fio::write(fio::Format("('Ray number',I5,' has flown',1P,E10.3,' mm from the centre of the'/"
                                    "'electrodes, which are',E10.3,' mm across, in',I8,' steps and flies'/"
                                    "'on: their fields there are too weak to turn it back, and no limit'/"
                                    "'of the rays, test plane that stops it or its final time lies'/"
                                    "'within a million of its longest steps (',E10.3,' mm), so the batch'/"
                                    "'run has been stopped. Are the limits of the rays and the final'/"
                                    "'time far too wide?')"),
                        ray, guard.distance(), guard.electrode_size(), n, guard.reach());
    case EndlessRay::steps:
      return fio::write(fio::Format("('Ray number',I5,' has taken',I8,' steps without reaching its final'/"
                                    "'time, an electrode, a test plane that stops it or the limits of'/"
                                    "'the rays, so the batch run has been stopped. Is the final time'/"
                                    "'far too long, or are the limits of the rays too wide?')"),
                        ray, n);
    case EndlessRay::none:
      break;
  }
  return {};
}

}  // namespace tyx
