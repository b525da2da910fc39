// The end of a ray of tyx2d's tracer, in ray order: its lines and drawn
// points, its Ray coordinates records, the line-count warning, then its
// records: the final point, the stop message, the step count, the extremes
// of its coordinates, its crossings of the test lines (lines and store), the
// compact crossing records of print level -1 and its record at the first
// test line (the second for cathodes), which the set summaries read.
#include <algorithm>
#include <cmath>

#include "common/fortran_format.hpp"
#include "rays2d/set_tracer_2d.hpp"

namespace tyx::rays2d {

namespace {

// A point line of the ray's end, with its comma form when asked.
void end_point_line(RayLines& out, const RaySetCall& c, char mark, const RayPoint7& p) {
  const std::string marked = point_line(mark, p, true);
  write_both(out, marked, c.comma_output == 1 ? point_line_comma(p, true) : marked);
}

// A non-meridional ray's lines here are in the r cos(phi) form also with
// the x, y, z option.
void end_azimuthal_line(RayLines& out, const RaySetCall& c, char mark, const RayPoint7& p, double phi, double rate) {
  const AzimuthalForm end_form{c.geometry_kind, false};
  const std::vector<double> v = nonmeridional_values(end_form, p, phi, rate, true);
  const std::string marked = marked_values_line(mark, v);
  write_both(out, marked, c.comma_output == 1 ? comma_values_line(v) : marked);
}

// Words: the information box, and the ray output file with headers.
void end_words(RayLines& out, const RaySetCall& c, const std::string& text) {
  out.write(channel::info_box, text);
  if (c.output_headers == 1) out.write(channel::ray_output, text);
}

}  // namespace


void SetTracer::finish_ray(StartedRay& ray) {
  RaySetRecords& r = rec_;
  ray.lines.flush_to(session_);
  // The drawn points, up to the limits of the set and of one ray and the
  // store's capacity.
  int own_points = 0;
  for (const auto& p : ray.plot) {
    if (r.plot_on == 1) {
      if (static_cast<long long>(r.plot_points.size()) + 1 > call_.plot_step_limit) {
        r.plot_stop_kind = 1;
        r.plot_stop_step = call_.plot_step_limit;
        r.plot_stop_time = p[2];
        if (call_.print_level >= 1) {
          const std::string text = fio::write(
              fio::Format("('Plotting at the interactive stage will stop at a total of',I7,' ray'/"
                          "'steps (although the rays appear on the screen at the time that they are'/"
                          "'calculated, and information continues to be put in output data file')"),
              call_.plot_step_limit);
          if (call_.output_headers == 1) session_.units.write(channel::ray_output, text);
          if (session_.units.is_open(channel::info_box)) session_.units.write(channel::info_box, text);
        }
        r.plot_on = 0;
      } else if (own_points + 1 > call_.plot_ray_point_limit) {
        r.plot_stop_kind = 2;
        r.plot_stop_step = static_cast<int>(r.plot_points.size());
        r.plot_stop_time = p[2];
        r.plot_on = 0;
      } else if (static_cast<int>(r.plot_points.size()) >= plot_store_capacity) {
        r.plot_on = 0;
      } else {
        r.plot_points.push_back(p);
        ++own_points;
      }
    }
  }
  r.ray_plot_end[static_cast<std::size_t>(ray.ray - 1)] = static_cast<int>(r.plot_points.size());
  coordinates_writer_.put_ray(session_, r.pass, ray.coordinates);
  r.steps += ray.steps;
  r.ray_started[static_cast<std::size_t>(ray.ray - 1)] = ray.steps > 0 ? 1 : 0;
  // Rays traced side by side are drawn here, in ray order.
  if (call_.drawing != nullptr && !ray.drawn && ray.to_integrate)
    for (std::size_t i = 1; i < ray.plot.size(); ++i)
      call_.drawing->DRAW_LINE(ray.plot[i - 1][1], ray.plot[i - 1][3], ray.plot[i][1], ray.plot[i][3], ray_colour(ray.ray));
  // The line-count warning, once a run, at the end of the ray that reached
  // the limit (so that rays traced side by side give the same output).
  r.ray_lines_written += ray.lines_written;
  if (call_.print_level >= 1 && r.ray_lines_written >= r.ray_line_limit && r.ray_line_warned == 0) {
    r.ray_line_warned = 1;
    const std::string text = fio::write(
        fio::Format("('Warning'/'The number of ray data lines written to the ray output file'/'exceeds ',I8/"
                    "'so your system might crash soon.'/'Are you using a large number of rays,'/"
                    "'and/or step lengths that are too short,'/'and/or too many interpolation points?'/"
                    "'and/or a printing level that is too high?'/'To avoid this message see /Help/limit lines...'/)"),
        r.ray_line_limit);
    session_.units.write(channel::info_box, text);
    session_.units.write(channel::ray_output, text);
    MessageLines lines;
    CLEAR_S(lines);
    lines.set_records(1, text);
    PAUSE_MESSAGE(session_, lines);
  }
  if (ray.to_integrate) ray_end_records(ray);
}

void SetTracer::ray_end_records(StartedRay& ray) {
  RaySetRecords& r = rec_;
  const RaySetCall& c = call_;
  const int k = ray.ray;
  // The ray table's counter goes three lines on at the end of every ray.
  frame_.advance_ray_table(3);
  const RayState2D& s = ray.state;
  const StepTestRay2D& tr = ray.tests;
  RayLines out;
  out.direct = &session_;

  for (int i = 1; i <= 2; ++i) {
    r.ray_plane_flags(i, k) = tr.plane_flags[static_cast<std::size_t>(i - 1)];
    r.plane_currents(i, k) = tr.plane_currents[static_cast<std::size_t>(i - 1)];
  }
  if (tr.end_point[0] < 1e9)
    for (int v = 1; v <= 7; ++v) r.ray_end_table(v, k) = tr.end_point[static_cast<std::size_t>(v - 1)];
  if (c.print_level == 0) {
    if (non_) {
      end_azimuthal_line(out, c, accurate_mark_, s.point_end, s.phi_end, s.phirate_end);
    } else {
      end_point_line(out, c, accurate_mark_, s.point_end);
    }
  }
  if (c.space_charge_on == 1 && r.cathode_present == 0) r.set_total_current += r.ray_current(1, k);
  stop_message(out, ray);
  if (c.print_level >= 2) {
    end_words(out, c,
              fio::write(fio::Format("('Cumulative number of ray steps is ',I6)"),
                         r.ray_plot_end[static_cast<std::size_t>(k - 1)]));
  }
  coordinate_ranges(out, ray);
  if (r.plane_count < 1) return;
  crossing_lines(out, ray);
  crossing_records(out, ray);
  focus_line_record(ray);
}

// The stop message of the ray's end reason (1 to 7; the hit point of an
// electrode hit is always written).
void SetTracer::stop_message(RayLines& out, const StartedRay& ray) {
  const RaySetRecords& r = rec_;
  const RaySetCall& c = call_;
  const int k = ray.ray;
  const StepTestRay2D& tr = ray.tests;
  auto worded = [&](const std::string& text) { end_words(out, c, text); };
  const char letter = coordinate_letter(c.geometry_kind);
  switch (ray.state.end_reason) {
    case 1:
      worded(fio::write(fio::Format("('Ray',I4,' is stopped because it has hit an electrode at (',A1,',z)=')"), k,
                        std::string(1, letter)));
    {
      const std::string hit = fio::write(fio::Format("(1P,2E13.4)"), r.ray_end_table(1, k), r.ray_end_table(2, k));
      write_both(out, hit, hit);
    }
      break;
    case 2:
      worded(fio::write(fio::Format("('Ray',I4,' is stopped because',A6,' is less than lower limit')"), k,
                        tr.stop_label));
      break;
    case 3:
      worded(fio::write(fio::Format("('Ray',I4,' is stopped because',A6,' is higher than upper limit')"), k,
                        tr.stop_label));
      break;
    case 4:
      worded(fio::write(fio::Format("('Ray',I4,' is stopped because maximum flight time exceeded')"), k));
      break;
    case 5:
      worded(fio::write(fio::Format("('Ray',I4,' stopped because primary energy too small to produce secondaries')"), k));
      break;
    case 6:
      worded("Ray is stopped because kinetic energy became negative,\n"
             "probably because the calculated potential is not accurate enough,\n"
             "in which case try higher accuracy and/or smaller step lengths.");
      break;
    case 7:
      worded("Ray is stopped because it has hit a stopping test plane.");
      break;
    default:
      break;
  }
}

// The extremes of r, z, vr and vz along the ray.
void SetTracer::coordinate_ranges(RayLines& out, const StartedRay& ray) {
  const RaySetCall& c = call_;
  const RayState2D& s = ray.state;
  if (c.minmax_on == 1) {
    const fio::OutList extremes(s.ray_minmax);
    const std::string box = format_lines(
        "('Minimum and maximum r ',1P,2E12.4,/,'Minimum and maximum z ',1P,2E12.4,/,"
        "'Minimum and maximum vr',1P,2E12.4,/,'Minimum and maximum vz',1P,2E12.4)",
        extremes);
    std::string bare;
    for (std::size_t q = 0; q < 8; q += 2) {
      if (q > 0) bare += '\n';
      bare += format_lines(c.comma_output == 1 ? "(1P,E11.4,',',E11.4)" : "(1P,2E12.4)",
                           fio::OutList(s.ray_minmax[q], s.ray_minmax[q + 1]));
    }
    write_both(out, box, c.output_headers == 1 ? box : bare);
  }
}

// The crossing lines of the test lines the ray crossed, and the crossing
// store of every line (the hit point of a ray that ended on an electrode
// or the stopping line where it did not cross).
void SetTracer::crossing_lines(RayLines& out, StartedRay& ray) {
  RaySetRecords& r = rec_;
  const RaySetCall& c = call_;
  const int k = ray.ray;
  const StepTestRay2D& tr = ray.tests;
  const int planes = r.plane_count;
  const char letter = coordinate_letter(c.geometry_kind);
  auto step_line = [&](char mark, const RayPoint7& p) { end_point_line(out, c, mark, p); };
  auto azimuthal_line = [&](char mark, const RayPoint7& p, double phi, double rate) {
    end_azimuthal_line(out, c, mark, p, phi, rate);
  };
  auto worded = [&](const std::string& text) { end_words(out, c, text); };
  if (c.print_level >= 0) {
    for (int p = 1; p <= planes; ++p) {
      const std::size_t pi = static_cast<std::size_t>(p - 1);
      const TestPlane2D& plane = tr.planes[pi];
      double* stored = &r.plane_records[(pi * max_rays + static_cast<std::size_t>(k - 1)) * 7];
      if (tr.plane_state[pi] > 0.05) {
        const int number = std::max(1, static_cast<int>(0.2 - plane[10]));
        if (p == 2) r.ray_plane_flags(2, k) = 1;
        // The crossing lines are in the r cos(phi) form also when the steps
        // were printed in x, y, z.
        if (non_ && azimuthal_.cartesian) {
          if (c.output_headers == 1)
            out.write(channel::ray_output,
                      "(Revert to printing r*cos(phi),r,z,phi,vr,vz,vphi,energy,potential,time)");
          out.write(channel::info_box, "Revert to printing r*cos(phi),r,z,phi,vr,vz,vphi,energy,potential,time");
        }
        worded(fio::write(fio::Format("('At test plane ',1P,E11.4,'*',A1,' +',E11.4,'*z=',E11.4,', crossing number',I3,':')"),
                          plane[0], std::string(1, letter), plane[1], plane[2], number));
        RayPoint7 crossing{};
        std::copy(plane.begin() + 3, plane.begin() + 10, crossing.begin());
        if (non_) {
          const std::array<double, 2>& a = ray.crossing_phi[pi];
          azimuthal_line(' ', crossing, a[0], a[1]);
          r.plane_phi[(pi * max_rays + static_cast<std::size_t>(k - 1)) * 2] = a[0];
          r.plane_phi[(pi * max_rays + static_cast<std::size_t>(k - 1)) * 2 + 1] = a[1];
        } else {
          step_line(' ', crossing);
        }
        std::copy(crossing.begin(), crossing.end(), stored);
      } else {
        std::fill(stored, stored + 7, not_set);
        if (r.ray_end_table(1, k) < 1e9)
          for (int v = 1; v <= 7; ++v) stored[v - 1] = r.ray_end_table(v, k);
      }
      r.plane_crossing_currents[pi * max_rays + static_cast<std::size_t>(k - 1)] = tr.crossing_current[pi];
    }
  }
}

  // The crossing records at print level -1: a line not reached gives plane
  // code 0 with 1e10, or -p with the end point of a ray that has one. With
  // ray numbers (letter N) each record begins with the ray number and the
  // plane code; with variable particles the charge and mass numbers come
  // before the current.
void SetTracer::crossing_records(RayLines& out, const StartedRay& ray) {
  const RaySetRecords& r = rec_;
  const RaySetCall& c = call_;
  const int k = ray.ray;
  const RayState2D& s = ray.state;
  const StepTestRay2D& tr = ray.tests;
  const int planes = r.plane_count;
  if (c.print_level == -1) {
    const bool numbered = c.ray_numbers == 1;
    const bool particle = c.variable_charge_mass == 1;
    const char* normal = numbered ? "(I5,I3,1P,4E14.6,E15.7,4E13.5)" : "(1P,4E14.6,E15.7,4E13.5)";
    const char* comma = numbered ? (particle ? "(I5,I3,1P,E13.6,3(',',E13.6),',',E14.7,4(',',E12.5))"
                                             : "(I5,I3,1P,E13.6,3(',',E13.6),',',E14.7,2(',',E12.5))")
                                 : (particle ? "(1P,E13.6,3(',',E13.6),',',E14.7,4(',',E12.5))"
                                             : "(1P,E13.6,3(',',E13.6),',',E14.7,2(',',E12.5))");
    for (int p = 1; p <= planes; ++p) {
      const std::size_t pi = static_cast<std::size_t>(p - 1);
      TestPlane2D plane = tr.planes[pi];
      int code = p;
      if (tr.plane_state[pi] <= 0.05) {
        code = 0;
        for (std::size_t v = 3; v < 8; ++v) plane[v] = not_set;
        if (r.ray_end_table(1, k) < 1e9) {
          code = -p;
          for (int v = 1; v <= 7; ++v) plane[static_cast<std::size_t>(v + 2)] = r.ray_end_table(v, k);
        }
      }
      if (non_) {
        std::array<double, 2> a{not_set, not_set};
        if (tr.plane_state[pi] > 0.05) {
          a = ray.crossing_phi[pi];
        } else if (r.ray_end_table(1, k) < 1e9) {
          a = {s.phi_end, s.phirate_end};
        }
        const double w = plane[3] > 1e9 || a[1] > 1e9 ? 0.0 : azimuthal_speed(plane[3], a[1]);
        const double speed = std::sqrt(plane[5] * plane[5] + plane[6] * plane[6] + w * w);
        const double f = speed > 0.0 ? 1.0 / speed : 0.0;
        fio::OutList values(plane[3], plane[4], a[0], plane[5] * f, plane[6] * f, w * f, plane[7], plane[9]);
        if (c.variable_charge_mass == 1) {
          values.add(r.ray_charge_mass(1, k));
          values.add(r.ray_charge_mass(2, k));
        }
        values.add(r.ray_current(1, k));
        const bool qm = c.variable_charge_mass == 1;
        out.write(channel::info_box, format_lines(qm ? "(1P,6E14.6,E15.7,4E13.5)" : "(1P,6E14.6,E15.7,2E13.5)", values));
        out.write(channel::ray_output,
                  c.comma_output == 1
                      ? format_lines(qm ? "(1P,E13.6,5(',',E13.6),',',E14.7,4(',',E12.5))"
                                        : "(1P,E13.6,5(',',E13.6),',',E14.7,2(',',E12.5))",
                                     values)
                      : format_lines(qm ? "(1P,6E14.6,E15.7,4E13.5)" : "(1P,6E14.6,E15.7,2E13.5)", values));
        continue;
      }
      const double speed = std::hypot(plane[5], plane[6]);
      const double cr = speed > 0.0 ? plane[5] / speed : 0.0, cz = speed > 0.0 ? plane[6] / speed : 0.0;
      fio::OutList values;
      if (numbered) {
        values.add(k);
        values.add(code);
      }
      for (const double v : {plane[3], plane[4], cr, cz, plane[7], plane[9]}) values.add(v);
      if (particle) {
        values.add(r.ray_charge_mass(1, k));
        values.add(r.ray_charge_mass(2, k));
      }
      values.add(r.ray_current(1, k));
      out.write(channel::info_box, format_lines(normal, values));
      out.write(channel::ray_output, format_lines(c.comma_output == 1 ? comma : normal, values));
    }
  }
}

// The ray at the first test line (the second for cathodes): its point,
// direction cosines, angle to z (a non-meridional ray: its azimuth), axis
// crossing and time, for the first-line summary.
void SetTracer::focus_line_record(const StartedRay& ray) {
  RaySetRecords& r = rec_;
  const int k = ray.ray;
  const StepTestRay2D& tr = ray.tests;
  const int planes = r.plane_count;
  const int focus = r.cathode_present == 1 ? 2 : 1;
  if (planes >= focus && tr.plane_state[static_cast<std::size_t>(focus - 1)] > 0.05) {
    const TestPlane2D& plane = tr.planes[static_cast<std::size_t>(focus - 1)];
    if (r.cathode_present == 1) r.ray_plane_flags(1, k) = 1;
    auto fr = [&](int v) -> double& { return r.focus_plane_record(v, k); };
    fr(1) = plane[3];
    fr(2) = plane[4];
    fr(7) = plane[9];
    if (non_) {
      // The azimuth and the three direction cosines.
      const std::array<double, 2>& a = ray.crossing_phi[static_cast<std::size_t>(focus - 1)];
      const double w = azimuthal_speed(plane[3], a[1]);
      const double speed = std::sqrt(plane[5] * plane[5] + plane[6] * plane[6] + w * w);
      fr(5) = a[0];
      if (speed < 0.0001) {
        for (int v : {3, 4, 6}) fr(v) = 0.01;
      } else {
        fr(3) = plane[5] / speed;
        fr(4) = plane[6] / speed;
        fr(6) = w / speed;
      }
      return;
    }
    const double speed = std::hypot(plane[5], plane[6]);
    if (speed < 0.0001) {
      for (int v = 3; v <= 6; ++v) fr(v) = 0.01;
    } else {
      fr(3) = plane[5] / speed;
      fr(4) = plane[6] / speed;
    }
    fr(5) = std::atan2(fr(3), fr(4));
    fr(6) = std::fabs(fr(3)) < 1e-5 ? not_set : fr(2) - fr(4) * fr(1) / fr(3);
  }
}

}  // namespace tyx::rays2d
