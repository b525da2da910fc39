/*
 * Turns the path a ray has travelled and the growing box of its system into a verdict, and the
 * verdict into a message. The box that start copies can come from electrode_box; the inline step
 * then updates path, time and box, and verdict weighs them against the step count.
 * endless_ray_text reads the same guard again, so it has to run before the next start clears the
 * path.
 */
#include "rays2d/endless_ray_guard_2d.hpp"

#include <algorithm>
#include <cmath>

#include "common/fortran_format.hpp"

namespace tyx::rays2d {

void PlaneBox2D::take(double r, double z, bool rotational) {
  if (rotational) {
    r_max = std::max(r_max, std::fabs(r));
    // The lower limit is overwritten, not compared, so one box needs the same flag throughout: a
    // box from -8 to 2 that takes r = 1 as rotational becomes -2 to 2.
    r_min = -r_max;
  } else {
    r_min = std::min(r_min, r);
    r_max = std::max(r_max, r);
  }
  z_min = std::min(z_min, z);
  z_max = std::max(z_max, z);
}

double PlaneBox2D::diagonal() const {
  // A box that has taken no point still has its inverted limits, which would otherwise come out as
  // a huge size.
  if (r_min > r_max || z_min > z_max) return 0.0;
  return std::hypot(r_max - r_min, z_max - z_min);
}

PlaneBox2D electrode_box(const std::vector<SegmentEnds2D>& segments, int reflect_r, int reflect_z,
                         char geometry_kind) {
  const bool rotational = geometry_kind == 'c';
  PlaneBox2D box;
  for (const SegmentEnds2D& s : segments) {
    for (const auto& [r, z] : {std::pair{s.r1, s.z1}, std::pair{s.r2, s.z2}}) {
      box.take(r, z, rotational);
      if (reflect_r != 0) box.take(-r, z, rotational);
      if (reflect_z != 0) box.take(r, -z, rotational);
      if (reflect_r != 0 && reflect_z != 0) box.take(-r, -z, rotational);
    }
  }
  return box;
}

void EndlessRayGuard2D::start(const PlaneBox2D& electrodes, double r, double z, double t, double final_time,
                              bool rotational) {
  box_ = electrodes;
  box_.take(r, z, rotational);
  path_ = 0.0;
  t_start_ = t_ = t;
  t_final_ = final_time;
}

double EndlessRayGuard2D::steps_to_final_time(long long steps) const {
  const double elapsed = std::fabs(t_ - t_start_);
  const double flight = std::fabs(t_final_ - t_start_);
  // Without elapsed time there is no pace: 1e300 leaves the held verdict to the path alone, and 0
  // rules it out when there is no flight time either.
  if (!(elapsed > 0.0)) return flight > 0.0 ? 1e300 : 0.0;
  // 2000 steps that cover 0.001 ms of a 1 ms flight give 2000 x 1000 = 2e6 steps.
  return static_cast<double>(steps) * (flight / elapsed);
}

EndlessRay EndlessRayGuard2D::verdict(long long steps) const {
  const double size = system_size();
  if (steps >= most_steps) return EndlessRay::steps;
  if (path_ > held_transits * size && steps_to_final_time(steps) > held_steps_to_final) return EndlessRay::held;
  // As a product this needs no division by a path of 0. With a size of 100 mm, 60000 steps give
  // 6e6, so a path below 0.6 mm is creeping.
  if (steps > creep_grace_steps && static_cast<double>(steps) * size > steps_to_cross * path_)
    return EndlessRay::creeping;
  return EndlessRay::none;
}

std::string endless_ray_text(EndlessRay kind, int ray, long long steps, const EndlessRayGuard2D& guard) {
  const double path = guard.path(), size = guard.system_size();
  // The format is given an int, so a larger count is capped here instead of wrapping.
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
                        ray, path, n, EndlessRayGuard2D::steps_to_cross, size);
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

}  // namespace tyx::rays2d
