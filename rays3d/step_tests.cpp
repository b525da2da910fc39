/*
 * Judges each step of a ray after it has been integrated, decides whether the ray goes on, and
 * locates where it meets electrodes and test planes. TESTS runs the stages in a fixed order:
 * first-step energy, bounds of the point store, electrode search, coordinate and time limits,
 * storing of the end point, test planes. The stages share the ray's StepTestState, which carries
 * recent points and crossing counters from step to step, and report through one StepTestResult. An
 * electrode hit or a stopping plane moves the step's end point onto the surface, so later stages
 * and the caller see the moved point. CROSSING_POINT does the interpolation for both kinds of
 * surface.
 */
#include "rays3d/step_tests.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/polint.hpp"
#include "geometry3d/step_segment_hit.hpp"

namespace tyx {

namespace {

constexpr int max_planes = TestPlaneOptions::max_planes;
// A ray stores at most this many points, its start point included.
constexpr int ray_point_limit = 500;

// Elements count from 1: 1 to 4 hold the plane's a, b, c, d and 5 to 14 the ten values of the
// crossing, so element 5 + i matches index i of a RayPoint.
double& element(PlaneRecord& p, int k) { return p[static_cast<std::size_t>(k - 1)]; }
double element(const PlaneRecord& p, int k) { return p[static_cast<std::size_t>(k - 1)]; }

// Zero on the plane, with opposite signs on its two sides; it is a distance only if (a, b, c) has
// unit length. For the plane (0, 0, 1, 5) a point at z = 7 gives 2 and one at z = 4 gives -1.
double plane_value(const PlaneRecord& plane, double x, double y, double z) {
  return element(plane, 1) * x + element(plane, 2) * y + element(plane, 3) * z - element(plane, 4);
}
double plane_value(const PlaneRecord& plane, const RayPoint& p) { return plane_value(plane, p[0], p[1], p[2]); }

// One mirror image of a step: the signs on x, y, z, then x and y exchanged.
struct StepImage {
  std::array<double, 3> sign{1.0, 1.0, 1.0};
  bool exchange = false;

  // Signs first, exchange second; back() has to undo them in the reverse order. With signs (-1, 1,
  // 1) and the exchange, (2, 3, 4) becomes (-2, 3, 4) and then (3, -2, 4); back() swaps to (-2, 3,
  // 4) and restores (2, 3, 4).
  Vec3 into(const Vec3& p) const {
    Vec3 q{sign[0] * p.x, sign[1] * p.y, sign[2] * p.z};
    if (exchange) std::swap(q.x, q.y);
    return q;
  }
  Vec3 back(const Vec3& q) const {
    Vec3 p = q;
    if (exchange) std::swap(p.x, p.y);
    return {sign[0] * p.x, sign[1] * p.y, sign[2] * p.z};
  }
  // Position and velocity are both mirrored; the remaining values, such as energy, potential and
  // time, are the same in every image and are copied.
  RayPoint into(const RayPoint& r) const {
    RayPoint out = r;
    const Vec3 x = into(Vec3{r[0], r[1], r[2]});
    const Vec3 v = into(Vec3{r[3], r[4], r[5]});
    out[0] = x.x, out[1] = x.y, out[2] = x.z;
    out[3] = v.x, out[4] = v.y, out[5] = v.z;
    return out;
  }
  RayPoint back(const RayPoint& r) const {
    RayPoint out = r;
    const Vec3 x = back(Vec3{r[0], r[1], r[2]});
    const Vec3 v = back(Vec3{r[3], r[4], r[5]});
    out[0] = x.x, out[1] = x.y, out[2] = x.z;
    out[3] = v.x, out[4] = v.y, out[5] = v.z;
    return out;
  }
};

// The images in the planes of reflection, x = 0 outermost, then y = 0,
// z = 0 and x = y; each plane in use doubles them (identity first).
std::vector<StepImage> step_images(const ReflectionSymmetry& r) {
  // With x = 0 and x = y in use the list grows from 1 to 2 to 4: identity, exchange, x mirrored, x
  // mirrored with exchange. All four planes give 16.
  std::vector<StepImage> images{StepImage{}};
  for (int p = 0; p < 4; ++p) {
    if (r.image_count[static_cast<std::size_t>(p)] < 2) continue;
    std::vector<StepImage> doubled;
    for (const StepImage& base : images) {
      doubled.push_back(base);
      StepImage mirror = base;
      if (p < 3) {
        mirror.sign[static_cast<std::size_t>(p)] = -mirror.sign[static_cast<std::size_t>(p)];
      } else {
        mirror.exchange = true;
      }
      doubled.push_back(mirror);
    }
    images = std::move(doubled);
  }
  return images;
}

// The first-step and secondary limits on the number of points that a
// crossing is interpolated over.
int interpolation_count(const StepTestState& s, int secondary_start_at_entry, bool secondaries) {
  // After step n there are n + 1 points, capped at five. Points from before a secondary emission
  // or a scattering event lie on another trajectory and must stay out of the polynomial: at step 7
  // with a secondary started at step 5, three points remain. A result of 1 tells the callers that
  // there is nothing to interpolate between.
  int np = std::min(s.step_number + 1, 5);
  if (secondaries && secondary_start_at_entry > 0) np = std::min(np, s.step_number - secondary_start_at_entry + 1);
  if (s.scatter_event_step > 0) np = std::min(np, s.step_number - s.scatter_event_step + 1);
  return np;
}

void write_both(StepTestContext& ctx, const std::string& records) {
  if (ctx.output_headers == 1) ctx.session.units.write(channel::ray_output, records);
  ctx.session.units.write(channel::info_box, records);
}

std::string ray_status(const char* head, int ray, const std::string& text) {
  return fio::write("(A,I4,A)", std::string(head), ray, text);
}

// The stop of the ray at a point: the ray table's line, the point count
// at which the ray's stop message is cleared later.
void mark_stop(StepTestContext& ctx, const std::string& status) {
  // TESTS clears the message once the store holds four more points than the mark: a ray stopped at
  // a count of 120 keeps its message until the count is 124.
  ctx.frame.write_ray_status(status);
  ctx.pass_state.stop_step_mark = ctx.store.point_count();
}

void record_hit_point(StepTestContext& ctx, int ray, const RayPoint& p) {
  // Index 8, the radius, is left out, so the ninth entry of the table is the time.
  const std::array<int, 9> values{0, 1, 2, 3, 4, 5, 6, 7, 9};
  for (int k = 1; k <= 9; ++k) ctx.tables.hit_points(k, ray) = p[static_cast<std::size_t>(values[k - 1])];
}

std::array<double, ray_point::values> store_entry(const RayPoint& p) { return {p[0], p[1], p[2], p[9], p[3], p[4], p[5]}; }

// The first-step energy checks; false when the ray stops.
bool first_step_energy(StepTestContext& ctx, const TestedRay& ray, const RayPoint& end, StepTestResult& r) {
  // S sets the scale of both thresholds. With S = 2 eV the ray stops below 0.0002 eV and draws a
  // warning below 0.02 eV. The percentage serves the messages alone and takes no part in the
  // decisions.
  const double E = end[ray_value::energy];
  const double S = ctx.expected_energy_error;
  const double percent = 100.0 * ctx.field_inaccuracy / ctx.inaccuracy_reference;
  if (E <= 0.0) {
    if (ctx.print_level >= 0) write_both(ctx, "Kinetic energy is negative\nIs the initial step length too large?");
    ctx.frame.write_ray_status(ray_status("Ray", ray.ray, ": energy is negative "));
    // No point count can equal -100 + 4, so this message is not cleared by the count and stays
    // until another one replaces it.
    ctx.pass_state.stop_step_mark = -100;
    r.ray_alive = 0;
    return false;
  }
  if (E < 1.0e-4 * S && ctx.energy_check_off == 0) {
    if (ctx.print_level >= 0) {
      write_both(ctx, fio::write("('The kinetic energy at the end of the step is ',1P,E11.4,'eV.'/"
                                 "'The expected error in this energy is the product of the voltage span'/"
                                 "'(',E11.4,'), the charge number (',E11.4,') and the'/"
                                 "'inaccuracy (',E8.1,'percent) being used to calculate the potentials.'/"
                                 "'The kinetic energy is less than 0.01 percent of this product,'/"
                                 "'so the ray has been stopped.'/' '/"
                                 "'To disable go to \"Particle type\" in the data-builder menu'/"
                                 "'or search for \"disable...\" in the Help menu.')",
                                 E, ctx.largest_voltage, ray.charge_number, percent));
    }
    ctx.frame.write_ray_status(ray_status("Ray", ray.ray, ": energy is too small"));
    ctx.pass_state.stop_step_mark = -100;
    r.ray_alive = 0;
    return false;
  }
  // With the energy check switched off, energies below the stopping threshold also arrive here, so
  // they still give the warning at print level 1 and above.
  if (E < 0.01 * S && ctx.print_level >= 1) {
    write_both(ctx, fio::write("('Warning: kinetic energy at end of step (',1P,E11.4,'eV), is small when compared'/"
                               "' with the product of the voltage span (',E11.4,'), the charge number'/"
                               "'(',E11.4,') and the inaccuracy (',E8.1,'percent) being used to'/"
                               "'calculate the potentials.'/"
                               "'(This message does not appear at lower print levels)')",
                               E, ctx.largest_voltage, ray.charge_number, percent));
  }
  return true;
}

// The point store's bounds for the end point of this step.
void point_store_limits(StepTestContext& ctx, const TestedRay& ray, const RayPoint& end, StepTestResult& r) {
  // Taken by reference, so that setting it to 0 below lasts beyond this step. A ray with its own
  // switch leaves the switch of the pass untouched.
  int& store_points = ctx.store_switch != nullptr ? *ctx.store_switch : ctx.pass.store_points;
  if (store_points != 1) return;
  const int count = ctx.store.point_count() + 1;
  // A ray with its own switch gets a capacity equal to its count, so the limit of the pass cannot
  // trip for it and only the limit per ray applies.
  const int capacity = ctx.store_switch != nullptr ? count : ctx.pass.stored_point_capacity;
  if (count > capacity) {
    r.store_stop_state = 1;
    r.store_stop_step = capacity;
    r.store_stop_time = end[ray_value::t];
    store_points = 0;
    return;
  }
  // The points of this ray follow the last point of the rays before it.
  const int before = ctx.store.ray_count == 0 ? 0 : ctx.store.last_point_of(ctx.store.ray_count);
  // The count includes the point about to be stored. If earlier rays end at point 1200, point 1701
  // would be this ray's 501st: storing stops and 1700 is reported.
  if (count - before > ray_point_limit) {
    r.store_stop_state = 2;
    r.store_stop_step = count - 1;
    r.store_stop_time = end[ray_value::t];
    store_points = 0;
  }
}

// A hit taken in the electrode search.
struct TakenHit {
  double f = 0.0;
  int segment = 0;
  StepImage image;
  Vec3 normal{};
  double d = 0.0;
};

// The electrode search of the step and what a hit does to the ray.
void electrode_hits(StepTestContext& ctx, StepTestState& s, const TestedRay& ray, const RayPoint& start, RayPoint& end,
                    StepTestResult& r) {
  const Vec3 A{start[0], start[1], start[2]};
  const Vec3 B{end[0], end[1], end[2]};
  const double step_length = norm(B - A);
  const bool secondaries = ctx.secondaries_on != 0;
  // Both values are kept as they were on entry, because the search lowers crossings_left and an
  // emission overwrites secondary_start_step, while the choice of hit and the interpolation need
  // the old ones.
  const int left_at_entry = s.crossings_left;
  const int secondary_start_at_entry = s.secondary_start_step;
  const std::vector<StepImage> images = step_images(ctx.reflection);

  std::array<TakenHit, 2> taken{};
  int taken_count = 0;
  int chosen = -1;
  int hit_segment = 0;
  bool done = false;
  for (int j = 1; j <= ctx.segment_count && !done; ++j) {
    const SegmentRecord& sr = ctx.segments[j];
    // The segment's bounding sphere, slightly enlarged against rounding. A step can touch it only
    // if its end lies within R plus the step length of the centre; for a radius of 1 and a step of
    // 0.5, ends farther than 1.5001 are rejected cheaply.
    const double R = 1.0001 * sr(seg::radius);
    const Vec3 centre = sr.vec(seg::centre);
    bool loaded = false;
    SegmentCorners corners;
    Vec3 normal{};
    double d = 0.0;
    int i1 = 1;
    int i2 = 2;
    double tolerance = 0.0;
    for (const StepImage& image : images) {
      // The step is mirrored instead of the segment, so one set of segment data, loaded when the
      // first image passes the sphere test, serves all images.
      const Vec3 Bm = image.into(B);
      if (norm(Bm - centre) > R + step_length) continue;
      if (!loaded) {
        const int type = static_cast<int>(sr(seg::type_code));
        corners.corner_count =
            type == segment_type::flat_rectangle || type == segment_type::cylindrical_rectangle ? 4 : 3;
        corners.corner[0] = sr.vec(seg::corner1);
        corners.corner[1] = sr.vec(seg::corner2);
        corners.corner[2] = sr.vec(seg::corner3);
        normal = sr.vec(seg::normal);
        i1 = static_cast<int>(sr(seg::projection_axis1));
        i2 = static_cast<int>(sr(seg::projection_axis2));
        d = dot(normal, corners.corner[0]);
        tolerance = 1.0e-4 * R;
        loaded = true;
      }
      const Vec3 Am = image.into(A);
      const SegmentHit hit = HIT_SEGMENT(corners, normal, tolerance, d, i1, i2, Am, Bm, s.step_number);
      if (hit.hit != 1) continue;
      hit_segment = j;
      // A ray or secondary that starts on an electrode would at once hit the surface it leaves. On
      // its first step a hit at a fraction such as 0.0004 is therefore ignored.
      const bool first_step_start = s.step_number == 1 || s.step_number == s.secondary_start_step + 1;
      if (hit.fraction < 0.001 && first_step_start) continue;
      if (taken_count == 0) r.hit_normal = image.back(normal);
      if (taken_count == 1 && std::fabs(hit.fraction - taken[0].f) < 1.0e-4) continue;  // a common edge
      taken[static_cast<std::size_t>(taken_count)] = TakenHit{hit.fraction, j, image, normal, d};
      const int k = taken_count;
      ++taken_count;
      // With two crossings left and no secondaries, the second hit is the one that ends the ray,
      // so the later is chosen; otherwise the earlier. For hits at 0.3 and 0.7 of the step, that
      // is 0.7 with two crossings left and 0.3 with one.
      if (chosen < 0) {
        chosen = k;
      } else if (left_at_entry == 2 && !secondaries) {
        if (taken[static_cast<std::size_t>(k)].f > taken[static_cast<std::size_t>(chosen)].f) chosen = k;
      } else if (taken[static_cast<std::size_t>(k)].f < taken[static_cast<std::size_t>(chosen)].f) {
        chosen = k;
      }
      // Each hit taken uses up one crossing; while at least one is left and secondaries are off,
      // the ray passes through.
      --s.crossings_left;
      if (taken_count == 2) {
        done = true;
        break;
      }
    }
  }
  if (taken_count == 0) return;

  r.electrode_hit = 1;
  if (s.crossings_left < 1 || secondaries) {
    bool stops = !secondaries;
    // With secondaries on, a hit normally lets the ray continue as a secondary; outside the range
    // of active segments it ends the ray instead.
    if (ctx.restrict_active_segments != 0 &&
        (hit_segment < ctx.first_active_segment || hit_segment > ctx.last_active_segment)) {
      stops = true;
    }
    if (stops) {
      r.ray_alive = 0;
      // The reason is recorded for printing and depends on the print level; ray_alive is what ends
      // the ray.
      if (ctx.print_level >= 0) r.stop_reason = 1;
    }
    mark_stop(ctx, ray_status("Ray", ray.ray, " has hit an electrode"));
    const int np = interpolation_count(s, secondary_start_at_entry, secondaries);
    if (np == 1) return;
    const TakenHit& h = taken[static_cast<std::size_t>(chosen)];
    // The points are taken into the image where the hit was found, because the segment's normal
    // and d hold there. The crossing is mapped back to real space before it becomes the step's
    // end.
    RecentPoints in_image;
    for (std::size_t i = 0; i < in_image.size(); ++i) in_image[i] = h.image.into(s.recent_points[i]);
    PlaneRecord plane{};
    element(plane, 1) = h.normal.x;
    element(plane, 2) = h.normal.y;
    element(plane, 3) = h.normal.z;
    element(plane, 4) = h.d;
    CROSSING_POINT(np, plane, in_image, 1.0, ctx.radius_letter);
    RayPoint crossing{};
    for (int k = 0; k < 10; ++k) crossing[static_cast<std::size_t>(k)] = element(plane, 5 + k);
    end = h.image.back(crossing);
    record_hit_point(ctx, ray.ray, end);
    if (secondaries && r.ray_alive == 1 && ctx.emission != nullptr) {
      const SegmentRecord& sr = ctx.segments[h.segment];
      // The emission works in real space, so the normal and both surface axes are mapped back like
      // the crossing itself.
      const SecondaryHit where{h.image.back(h.normal), h.image.back(sr.vec(seg::axis1)), h.image.back(sr.vec(seg::axis2))};
      const SecondaryOutcome o = emit_secondary(ctx.session, *ctx.emission, where, ray.ray, start, end,
                                                s.secondary_generations, ctx.print_level, ctx.comma_output);
      if (o.stops == 1) {
        r.ray_alive = 0;
        if (ctx.print_level >= 0) r.stop_reason = 5;
      } else {
        // Later interpolations start from this step, which keeps the primary's points out of the
        // secondary's path.
        s.secondary_start_step = s.step_number;
        r.secondary_produced = 1;
        r.secondary_yield = o.yield;
      }
    }
  } else {
    // Clearing the mark makes TESTS apply the coordinate and time limits to this step, which it
    // skips after a real hit.
    r.electrode_hit = 0;  // the ray passes through
  }
}

// The limits of the coordinates, velocities, radius and time.
void ray_limits(StepTestContext& ctx, const TestedRay& ray, const RayPoint& end, StepTestResult& r) {
  static const std::array<const char*, 7> names{"     x", "     y", "     z", "    vx", "    vy", "    vz", "   rho"};
  for (int k = 1; k <= 7; ++k) {
    // Quantities 1 to 6 sit at index k - 1, the seventh is the radius. A value equal to a limit
    // passes. If several limits are broken the last one found gives the label and reason, and the
    // time test below can still replace the reason.
    const double value = end[static_cast<std::size_t>(k == 7 ? ray_value::radius : k - 1)];
    const std::string name = k == 7 && ctx.radius_letter == 's' ? "   rad" : names[static_cast<std::size_t>(k - 1)];
    if (value < ctx.limits.limit(k, 1)) {
      if (ctx.print_level >= 0) r.stop_reason = 2;
      r.limit_label = name;
      r.ray_alive = 0;
      mark_stop(ctx, ray_status("Ray:", ray.ray, name + " < lower limit        "));
    }
    if (value > ctx.limits.limit(k, 2)) {
      if (ctx.print_level >= 0) r.stop_reason = 3;
      r.limit_label = name;
      r.ray_alive = 0;
      mark_stop(ctx, ray_status("Ray:", ray.ray, name + " > upper limit        "));
    }
  }
  const double t = end[ray_value::t];
  // Comparing magnitudes serves both directions of time: with a final time of -5, a ray at -6 is
  // stopped just as one at 6 is for a final time of 5.
  if (std::fabs(ctx.final_time) < std::fabs(t)) {
    if (ctx.print_level >= 0) r.stop_reason = 4;
    r.ray_alive = 0;
    mark_stop(ctx, ray_status("Ray:", ray.ray, t >= 0.0 ? "  time > upper limit        " : "  time < lower limit        "));
  }
}

// Each plane has a counter: 1 on the step that crosses it, 2 on the next. The crossing is normally
// evaluated at 2, when a point beyond the crossing step improves the polynomial, and at 1 if
// waiting is impossible or wrong. A counter starting at -1 would let the first crossing pass,
// becoming 0, and count the second.
void test_planes(StepTestContext& ctx, StepTestState& s, const TestedRay& ray, const RayPoint& start, RayPoint& end,
                 const RayPoint& entry_end, int secondary_start_at_entry, StepTestResult& r) {
  TestPlaneOptions& tp = ctx.test_planes;
  OneBasedTable<double>& values = ctx.plane_values != nullptr ? *ctx.plane_values : tp.test_planes;
  RayPassState& pass = ctx.pass;
  const int store_points = ctx.store_switch != nullptr ? *ctx.store_switch : pass.store_points;
  auto mark_written = [&](int k) {
    if (ctx.planes_written != nullptr) (*ctx.planes_written)[static_cast<std::size_t>(k - 1)] = 1;
  };
  const bool secondaries = ctx.secondaries_on != 0;
  const double current = pass.ray_currents(2, ray.ray);
  for (int k = 1; k <= tp.test_plane_count; ++k) {
    PlaneRecord plane{};
    for (int e = 1; e <= TestPlaneOptions::plane_values; ++e) element(plane, e) = values(e, k);
    double& counter = s.crossing_count[static_cast<std::size_t>(k - 1)];
    if (counter <= 0.05) {
      const double f0 = plane_value(plane, start);
      // The end may have been moved onto an electrode that lies in the test plane, where rounding
      // would decide the side. A small share of the original end settles it: for a plane at z =
      // 10, a moved end at 10 and an original end at 10.5, the tested z is 10.00005.
      RayPoint near_end{};
      for (int i = 0; i < 3; ++i)
        near_end[static_cast<std::size_t>(i)] = 0.9999 * end[static_cast<std::size_t>(i)] + 0.0001 * entry_end[static_cast<std::size_t>(i)];
      const double f1 = plane_value(plane, near_end);
      // A start on the plane would make the ratio below meaningless. On the first step it is no
      // crossing, since the ray merely begins there; later the start point itself is the crossing
      // and its values are stored directly.
      if (std::fabs(f0) < 1.0e-10) {
        if (s.step_number != 1) {
          counter += 1.0;
          if (counter > 0.05) counter = 1.0;
          for (int e = 0; e < 10; ++e) values(5 + e, k) = start[static_cast<std::size_t>(e)];
          mark_written(k);
          ctx.tables.plane_currents(k, ray.ray) = current;
        }
        continue;
      }
      // Opposite signs mean that the plane lies within the step; an end exactly on it gives 0 and
      // counts too.
      if (f1 / f0 <= 0.0) {
        counter += 1.0;
        if (k == 2) pass.ray_plane_flags(2, ray.ray) = 1;
        if (counter > 0.05) {
          counter = 1.0;
          if (k == 2) {
            tp.focus_plane_currents(2, ray.ray) = current;
            ctx.pass_state.plane2_total_current += current;
          } else if (k == 1) {
            pass.ray_plane_flags(1, ray.ray) = 1;
            tp.focus_plane_currents(1, ray.ray) = current;
          }
        }
      }
    } else {
      counter += 1.0;
    }

    const bool at_stop_plane = tp.stop_at_plane != 0 && tp.stop_plane == k;
    int& taken = s.crossing_taken[static_cast<std::size_t>(k - 1)];
    const bool one_step_later = std::fabs(counter - 2.0) < 0.1 && taken == 0;
    // A ray that ends here has no next step, and after an emission or a stochastic change the next
    // step would not continue the same smooth path.
    const bool at_once = std::fabs(counter - 1.0) < 0.1 &&
                         (r.ray_alive == 0 || secondaries || ctx.stochastic_option != 0 || at_stop_plane);
    if (!one_step_later && !at_once) continue;
    // Without this mark the crossing would be evaluated again on the next step, when the counter
    // reaches 2.
    if (std::fabs(counter - 1.0) < 0.1 && (secondaries || ctx.stochastic_option != 0)) taken = 1;
    int np = interpolation_count(s, secondary_start_at_entry, secondaries);
    if (ctx.stochastic_option != 0) np = 2;
    if (np == 1) return;
    CROSSING_POINT(np, plane, s.recent_points, counter, ctx.radius_letter);
    for (int i = 5; i <= 7; ++i) {
      if (std::fabs(element(plane, i)) < 1.0e-8 * ctx.reference_length) element(plane, i) = 0.0;
    }
    ctx.tables.plane_currents(k, ray.ray) = current;
    // The potential is evaluated at the crossing and the energy follows from the balance,
    // replacing both interpolated values. Starting with 1 eV at 0 V with charge number -1, a
    // crossing at 100 V gives 1 + (-1)(0 - 100) = 101 eV.
    if (ctx.evaluate_potential) {
      const Vec3 p{element(plane, 5), element(plane, 6), element(plane, 7)};
      const double V = ctx.fields.potential(p, element(plane, 14));
      element(plane, 12) = V;
      element(plane, 11) = ray.start_energy + ray.charge_number * (ray.start_potential - V) + ray.energy_gain;
    }
    for (int e = 5; e <= 14; ++e) values(e, k) = element(plane, e);
    mark_written(k);
    if (at_stop_plane) {
      // The stopping test plane ends the ray, whatever the voltages do.
      r.ray_alive = 0;
      if (ctx.print_level >= 0) r.stop_reason = 7;
      mark_stop(ctx, ray_status("Ray", ray.ray, " hit a stop test plane"));
      for (int e = 0; e < 10; ++e) end[static_cast<std::size_t>(e)] = element(plane, 5 + e);
      record_hit_point(ctx, ray.ray, end);
      r.electrode_hit = 1;
      // TESTS has already stored the unshortened end, so the last stored point is overwritten with
      // the crossing.
      if (store_points == 1 && ctx.store.point_count() > 0) {
        const auto entry = store_entry(end);
        std::copy(entry.begin(), entry.end(),
                  ctx.store.points.end() - static_cast<std::ptrdiff_t>(ray_point::values));
      }
    }
  }
}

}  // namespace

// For (3, 4, 12) the letter 's' gives 13, the distance from the origin; other letters give 5, the
// distance from the z axis.
double point_radius(double x, double y, double z, char radius_letter) {
  return radius_letter == 's' ? std::sqrt(x * x + y * y + z * z) : std::sqrt(x * x + y * y);
}

// Finds the time at which the plane value, as a polynomial in time through the newest n points,
// becomes zero, then interpolates the point at that time. Elements 1 to 4 of the plane are input,
// 5 to 14 are filled. The points run from oldest to newest, and n is forced into 2 to 5.
void CROSSING_POINT(int n, PlaneRecord& plane, const RecentPoints& recent, double counter, char radius_letter) {
  n = std::clamp(n, 2, 5);
  std::array<double, 5> f{};
  std::array<double, 5> t{};
  const std::size_t first = 5 - static_cast<std::size_t>(n);
  for (int i = 0; i < n; ++i) {
    const RayPoint& P = recent[first + static_cast<std::size_t>(i)];
    f[static_cast<std::size_t>(i)] = plane_value(plane, P);
    t[static_cast<std::size_t>(i)] = P[ray_value::t];
  }
  double ts = 0.0;
  if (n == 2) {
    // Zero of the straight line: values -1 and 3 at times 0 and 4 give 1. Equal values have no
    // single zero, so the later time is taken.
    ts = f[1] != f[0] ? (f[1] * t[0] - f[0] * t[1]) / (f[1] - f[0]) : t[1];
  } else {
    // The bracket is the newest pair, or the pair before it when the counter is 2, as the crossing
    // then lies one step back. For five points that is indices 3 and 4, or 2 and 3.
    std::size_t lo = static_cast<std::size_t>(n - 2);
    std::size_t hi = static_cast<std::size_t>(n - 1);
    if (std::fabs(counter - 2.0) < 0.1) --lo, --hi;
    const double tol = 5.0e-10 * (std::fabs(f[lo]) + std::fabs(f[hi]));
    if (std::fabs(f[lo]) < tol) {
      ts = t[lo];
    } else if (std::fabs(f[hi]) < tol) {
      ts = t[hi];
    } else if (f[lo] * f[hi] >= 0.0) {
      // Without a change of sign bisection has nothing to close in on, so the middle of the
      // bracket is used.
      ts = 0.5 * (t[lo] + t[hi]);
    } else {
      // Bisection from the end with the negative value; dt points towards the other end and may be
      // negative. The position advances only while the value there is not positive beyond the
      // tolerance. For a crossing at 0.3 between 0 and 1, it tries 0.5 and stays, moves to 0.25,
      // then tries 0.375 and stays.
      double at = f[lo] < 0.0 ? t[lo] : t[hi];
      double dt = f[lo] < 0.0 ? t[hi] - t[lo] : t[lo] - t[hi];
      for (int h = 0; h < 30; ++h) {
        dt = 0.5 * dt;
        const double tm = at + dt;
        double fm = 0.0;
        double dy = 0.0;
        POLINT(t.data(), f.data(), n, tm, fm, dy);
        // A point on the plane ends the search there (taking the last
        // point below the plane instead could miss by a quarter of the
        // bracket).
        if (fm < 0.0 || std::fabs(fm) < tol) at = tm;
        if (std::fabs(fm) < tol) break;
      }
      ts = at;
    }
  }

  // Values 1-8 of the point interpolated at the crossing time.
  for (int v = 0; v < 8; ++v) {
    std::array<double, 5> ya{};
    for (int i = 0; i < n; ++i) ya[static_cast<std::size_t>(i)] = recent[first + static_cast<std::size_t>(i)][static_cast<std::size_t>(v)];
    double y = 0.0;
    double dy = 0.0;
    POLINT(t.data(), ya.data(), n, ts, y, dy);
    element(plane, 5 + v) = y;
  }
  // The radius, element 13, is not interpolated but calculated below from the corrected position.
  element(plane, 14) = ts;

  // Next to a node the polynomial may wander: the straight line between
  // the node and its neighbour is used for the position.
  double dmin = 1.0e10;
  double dmax = 0.0;
  int imin = 1;
  for (int i = 1; i <= n; ++i) {
    const double dist = std::fabs(ts - t[static_cast<std::size_t>(i - 1)]);
    if (dist < dmin) {
      dmin = dist;
      imin = i;
    }
    dmax = std::max(dmax, dist);
  }
  // With times 0 to 4, a crossing at 2.001 is 0.001 from its node and 2.001 from the farthest, so
  // the line is used; at 2.003 it is not.
  if (dmin <= 0.001 * dmax) {
    int a = imin;
    if (imin == n) a = n - 1;
    const int b = a + 1;
    const double fa = f[static_cast<std::size_t>(a - 1)];
    const double fb = f[static_cast<std::size_t>(b - 1)];
    // Nearly equal plane values would make the division below blow up; the polynomial position is
    // then kept.
    if (std::fabs(fb - fa) >= 1.0e-10) {
      const RayPoint& Pa = recent[first + static_cast<std::size_t>(a - 1)];
      const RayPoint& Pb = recent[first + static_cast<std::size_t>(b - 1)];
      for (int c = 0; c < 3; ++c)
        element(plane, 5 + c) = (Pa[static_cast<std::size_t>(c)] * fb - Pb[static_cast<std::size_t>(c)] * fa) / (fb - fa);
    }
  }
  element(plane, 13) = point_radius(element(plane, 5), element(plane, 6), element(plane, 7), radius_letter);

  // A plane normal to an axis is crossed exactly at its d.
  const double a = element(plane, 1);
  const double b = element(plane, 2);
  const double c = element(plane, 3);
  // Only a normal along the positive axis qualifies. With (-1, 0, 0) the plane lies at x = -d, so
  // copying d would put the point on the wrong side.
  auto is_axis = [](double p, double q, double r) {
    return std::fabs(p - 1.0) <= 1.0e-8 && std::fabs(q) <= 1.0e-8 && std::fabs(r) <= 1.0e-8;
  };
  if (is_axis(a, b, c)) {
    element(plane, 5) = element(plane, 4);
  } else if (is_axis(b, a, c)) {
    element(plane, 6) = element(plane, 4);
  } else if (is_axis(c, a, b)) {
    element(plane, 7) = element(plane, 4);
  }
}

// Fills in m points evenly spaced in time strictly between two neighbouring recent points, k + 1
// and k + 2: for m = 3 and times 10 and 14 they lie at 11, 12 and 13. No more are written than the
// output holds.
void EXTRAPTS(int m, const RecentPoints& recent, int step_number, int secondary_start_step, std::span<RayPoint> out,
              int k) {
  const double ta = recent[static_cast<std::size_t>(k + 1)][ray_value::t];
  const double tb = recent[static_cast<std::size_t>(k + 2)][ray_value::t];
  int np = std::min(step_number + 1, 5);
  int last = 5;
  if (secondary_start_step > 0) {
    np = std::min(np, step_number - secondary_start_step + 1);
    last = 4;
  }
  np = std::max(np, 1);
  std::array<double, 5> times{};
  for (int i = 0; i < np; ++i) times[static_cast<std::size_t>(i)] = recent[static_cast<std::size_t>(last - np + i)][ray_value::t];
  for (int i = 1; i <= m && i <= static_cast<int>(out.size()); ++i) {
    const double ti = ta + i * (tb - ta) / (m + 1);
    RayPoint& p = out[static_cast<std::size_t>(i - 1)];
    // The radius is interpolated here like the other values; the time is set exactly afterwards.
    for (int v = 0; v < 9; ++v) {
      std::array<double, 5> ya{};
      for (int j = 0; j < np; ++j) ya[static_cast<std::size_t>(j)] = recent[static_cast<std::size_t>(last - np + j)][static_cast<std::size_t>(v)];
      double y = 0.0;
      double dy = 0.0;
      POLINT(times.data(), ya.data(), np, ti, y, dy);
      p[static_cast<std::size_t>(v)] = y;
    }
    p[ray_value::t] = ti;
  }
}

// The step's end must already be the newest of the recent points, because the crossings are
// interpolated from those and not from the two arguments.
StepTestResult TESTS(StepTestContext& ctx, StepTestState& s, const TestedRay& ray, const RayPoint& start,
                     RayPoint& end) {
  StepTestResult r;
  // Kept because an electrode hit moves the end, while the plane tests still need the direction in
  // which the step was going.
  const RayPoint entry_end = end;
  const int secondary_start_at_entry = s.secondary_start_step;

  // The stop message of the previous ray leaves the ray table four stored
  // points into this one.
  if (ctx.pass_state.stop_step_mark + 4 == ctx.store.point_count()) {
    ctx.frame.write_ray_status("");
    ctx.frame.write_ray_status("");
  }

  // A ray failing here leaves before its end point is stored and before any surface is tested.
  if (ctx.cathode_set == 0 && s.step_number == 1 && !first_step_energy(ctx, ray, end, r)) return r;

  point_store_limits(ctx, ray, end, r);

  if (ctx.crossing_test != 0 || ctx.secondaries_on != 0) electrode_hits(ctx, s, ray, start, end, r);
  if (ctx.secondaries_on != 0 && s.crossings_left < 1) r.ray_alive = 0;

  // After a hit the limits are skipped, so the hit's stop reason is not replaced.
  if (r.electrode_hit == 0) ray_limits(ctx, ray, end, r);

  // Read again, since the check of the store's bounds may just have switched storing off. Storing
  // after the electrode search puts the shortened end into the plots.
  const int store_points = ctx.store_switch != nullptr ? *ctx.store_switch : ctx.pass.store_points;
  if (store_points == 1) ctx.store.add_point(store_entry(end));

  test_planes(ctx, s, ray, start, end, entry_end, secondary_start_at_entry, r);
  return r;
}

}  // namespace tyx
