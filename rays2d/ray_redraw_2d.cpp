/*
 * Works on the stored results of a traced set, with no tracing of its own. `PLOTTRAJECT` walks the
 * point store ray by ray, draws lines and closes up the tables of the counted rays;
 * `BEAM_SECTION_LINE` gathers the valid crossing points, lays a covering line through their
 * centroid and may append both to the coordinates file. Both compact `focus_plane_record` in
 * place, so ray numbers used with it before a call need not match its columns afterwards.
 */
#include "rays2d/ray_redraw_2d.hpp"

#include <algorithm>
#include <cmath>

#include "common/fortran_format.hpp"
#include "rays3d/ray_coordinates_records.hpp"
#include "rays3d/ray_set_lines.hpp"

namespace tyx::rays2d {

void PLOTTRAJECT(Session& session, DrawingWindows* drawing, RaySetRecords& rec, RedrawCounts2D& counts,
                 int colour, int print_level, int output_headers) {
  const std::vector<std::array<double, 4>>& store = rec.plot_points;
  const int stored = static_cast<int>(store.size());
  // The up value of a point: r, or r cos(phi) for rays drawn in x-y.
  const std::size_t up = rec.nonmeridional_plot_xy == 1 ? 3 : 0;
  static constexpr std::array<double, 4> no_point{};
  // An empty store has no first element to point at, hence the static zero point.
  const std::array<double, 4>* previous = stored > 0 ? &store[0] : &no_point;
  const std::array<double, 4>* current = previous;
  int first = 1;
  const int rays = std::min(rec.ray_count, max_rays);
  for (int j = 1; j <= rays; ++j) {
    // Ends are 1-based and inclusive: ends 5 and 9 make ray 2 the points 6 to 9. The bound by
    // `stored` keeps the index inside the store.
    const int last = std::min(rec.ray_plot_end[static_cast<std::size_t>(j - 1)], stored);
    // A ray with one point has no line to draw; it is neither counted nor entered in the tables.
    if (last == first) {
      first = last + 1;
      continue;
    }
    for (int c = first; c <= last; ++c) {
      previous = current;
      current = &store[static_cast<std::size_t>(c - 1)];
      if (rec.plot_on == 1) {
        counts.plot_step_count += 1;
        if (counts.plot_step_count > counts.plot_step_limit) {
          if (print_level > -2) {
            const std::string text = fio::write(
                "('The number of ray steps has reached'/'the maximum allowed value,',I7)", counts.plot_step_limit);
            if (output_headers == 1 && session.units.is_open(channel::ray_output))
              session.units.write(channel::ray_output, text);
            if (session.units.is_open(channel::info_box)) session.units.write(channel::info_box, text);
          }
          // Clearing `plot_on` ends the counting and the table entries, this ray's included, while
          // drawing goes on. The point over the limit is taken back: with limit 5 the sixth point
          // leaves the count at 5.
          rec.plot_on = 0;
          counts.plot_step_count -= 1;
        }
      }
      if (c != first && drawing != nullptr) {
        drawing->DRAW_LINE((*previous)[1], (*previous)[up], (*current)[1], (*current)[up], colour);
      }
    }
    // The ray's lines are shown at once (nothing yields while the rays are
    // redrawn), once a ray rather than once a line.
    if (drawing != nullptr && last > first) drawing->refresh();
    if (rec.plot_on == 1) {
      counts.last_set_ray_count += 1;
      const int n = counts.last_set_ray_count;
      if (n > max_rays) {
        stop_ray_pass(session, fio::write("('Number of rays after reflection in planes of symmetry is'/"
                                          "'larger than maximum allowed, ',I7/"
                                          "'Search for \"maximum...\" in the Help menu.')",
                                          max_rays));
      }
      // A running total, not the ray's own number of points: from a zero count, rays of 5 and 4
      // points store 5 and 9.
      counts.last_set_plot_points[static_cast<std::size_t>(n - 1)] = static_cast<int>(counts.plot_step_count);
      // With the count started at 0, n never passes j, so the forward copy does not overwrite a
      // column still to be read.
      rec.focus_plane_record(1, n) = rec.focus_plane_record(1, j);
      rec.focus_plane_record(2, n) = rec.focus_plane_record(2, j);
    }
    first = last + 1;
  }
}

BeamSection2D BEAM_SECTION_LINE(Session& session, RaySetRecords& rec, int ray_count,
                                const std::array<double, 2>& plane_normal, double typical_length,
                                int reuse_saved_rays) {
  BeamSection2D section;
  auto& F = rec.focus_plane_record;
  const int rays = std::clamp(ray_count, 0, max_rays);
  for (int k = 1; k <= rays; ++k) {
    // Written as a negated comparison so that a NaN is skipped as well as a huge value.
    if (!(std::fabs(F(1, k)) < 1e8)) continue;
    const int n = ++section.point_count;
    F(1, n) = F(1, k);
    F(2, n) = F(2, k);
    section.points.push_back({F(1, n), F(2, n)});
  }
  const int n = section.point_count;
  if (n > 0) {
    double cr = 0.0, cz = 0.0;
    for (const auto& p : section.points) {
      cr += p[0];
      cz += p[1];
    }
    cr /= n;
    cz /= n;
    double far = 0.0;
    for (const auto& p : section.points) far = std::max(far, std::hypot(p[0] - cr, p[1] - cz));
    // The factor 1.1 carries the line past the farthest point; `typical_length` gives it a length
    // when there is a single point.
    const double R = std::max(1.1 * far, typical_length);
    const double a = plane_normal[0], b = plane_normal[1];
    const double norm = std::hypot(a, b);
    // (b, -a) is at right angles to the normal, so it runs along the test line: a = 0, b = 2 gives
    // the r direction. A zero normal shrinks the line to the centroid.
    const double dr = norm > 0.0 ? b / norm : 0.0, dz = norm > 0.0 ? -a / norm : 0.0;
    section.line = {cr + R * dr, cz + R * dz, cr - R * dr, cz - R * dz};
  }
  if (reuse_saved_rays == 0 && session.units.is_open(channel::ray_coordinates)) {
    RayCoordinateRecords records;
    records.values.reserve(static_cast<std::size_t>(5 + 2 * n));
    // Truncation gives back n. With no points the record is 0.1 and four zeros.
    records.values.push_back(n + 0.1);
    for (const auto& p : section.points) {
      records.values.push_back(p[0]);
      records.values.push_back(p[1]);
    }
    records.values.insert(records.values.end(), section.line.begin(), section.line.end());
    // The section follows the records already written in this run.
    RayCoordinatesWriter writer;
    // The count is held across `begin_set` and put back, so that the section is numbered after the
    // earlier records.
    const int written = rec.pass.ray_record_count;
    writer.begin_set(rec.pass);
    rec.pass.ray_record_count = written;
    writer.put_ray(session, rec.pass, records);
    session.units.flush(channel::ray_coordinates);
  }
  return section;
}

}  // namespace tyx::rays2d
