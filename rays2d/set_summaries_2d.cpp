// The set summaries of tyx2d's tracer, after the last ray of a set: the
// secondaries' total, where interactive drawing stopped, the first-line
// summary (title, column header, one row per ray with hitting points for
// the lines not reached), the stop when no ray of a set with test lines
// started, the total current at the first line and the summaries at every
// test line.
#include <algorithm>
#include <cmath>

#include "common/fortran_format.hpp"
#include "rays2d/set_tracer_2d.hpp"
#include "rays3d/ray_set_lines.hpp"

namespace tyx::rays2d {

namespace {

// Words: the information box, and the ray output file with headers.
void summary_words(RayLines& out, const RaySetCall& c, const std::string& text) {
  out.write(channel::info_box, text);
  if (c.output_headers == 1) out.write(channel::ray_output, text);
}

// A number row: the ray output file first (comma form when asked), then
// the information box.
void summary_row(RayLines& out, const RaySetCall& c, const char* normal, const char* comma_form,
                 const fio::OutList& values) {
  const std::string n = format_lines(normal, values);
  out.write(channel::ray_output, c.comma_output == 1 ? format_lines(comma_form, values) : n);
  out.write(channel::info_box, n);
}

}  // namespace

void SetTracer::set_end_summaries() {
  const RaySetRecords& r = rec_;
  const RaySetCall& c = call_;
  RayLines out;
  out.direct = &session_;
  secondaries_total(out);
  if (r.plane_count < 1 || c.reuse_saved_rays == 1) return;
  drawing_stop_note(out);
  const int focus = r.cathode_present == 1 ? 2 : 1;
  if (r.plane_count < focus) return;
  const TestPlane2D& plane = tests_setup_.planes[static_cast<std::size_t>(focus - 1)];
  first_line_header(out, plane);
  const FirstLineRows rows = first_line_rows(out, plane);
  if (rows.started == 0) all_rays_failed_stop();
  const bool with_current = r.cathode_present == 1 || c.space_charge_on == 1;
  if (with_current) {
    if (c.output_headers == 1) {
      const std::string text =
          fio::write(fio::Format("('Total current (at 1st test plane) = ',1P,E9.2,'mA')"), rows.total_current);
      write_both(out, text, text);
    } else {
      const std::string text = fio::write(fio::Format("(1P,E9.2)"), rows.total_current);
      write_both(out, text, text);
    }
  }
  test_line_summaries(out, rows.hit_points_used);
  out.write(channel::ray_output, "");
  out.write(channel::info_box, "");
  out.write(channel::ray_output, "");
  out.write(channel::info_box, "");
}

// The total of the multiplied currents of a set with secondaries.
void SetTracer::secondaries_total(RayLines& out) {
  const RaySetRecords& r = rec_;
  const RaySetCall& c = call_;
  const bool headers = c.output_headers == 1;
  const int n_rays = std::min(r.ray_count, max_rays);
  if (c.secondaries_on == 1) {
    double total = 0.0;
    for (int k = 1; k <= n_rays; ++k) total += r.final_ray_current[static_cast<std::size_t>(k - 1)];
    const std::string text = fio::write(
        fio::Format("(/'The secondaries option is in use, so all the currents given below'/"
                    "'are the final currents after the last multiplication by the'/"
                    "'production of secondaries.'/"
                    "'This is done independently of whether a ray reaches the end of the system,'/"
                    "'or crosses all the test planes.'/"
                    "'The total of the multiplied currents (before symmetry reflections) is '/1P,E10.3,' mA'/)"),
        total);
    out.write(channel::info_box, text);
    out.write(channel::ray_output, headers ? text : fio::write(fio::Format("(1P,E10.3)"), total));
  }
}

// Where interactive drawing stopped in the set.
void SetTracer::drawing_stop_note(RayLines& out) {
  const RaySetRecords& r = rec_;
  const RaySetCall& c = call_;
  const bool headers = c.output_headers == 1;
  if (c.print_level >= 0 && r.plot_stop_kind != 0) {
    const std::string text =
        r.plot_stop_kind == 1
            ? fio::write(fio::Format("('Plotting at the interactive stage will stop at a ','total of',/,I7,"
                                     "' ray steps, at time = ',1P,E9.2,' ms',/,"
                                     "'(although the rays appear on the screen at ','the time that they are',/,"
                                     "'calculated, and information continues to be put in ','ray output file')"),
                         r.plot_stop_step, r.plot_stop_time)
            : fio::write(fio::Format("('Plotting at the interactive stage will stop at a','total of',/,I7,"
                                     "' ray steps, at time = ',1P,E9.2,' ms,',/,"
                                     "'because the number of steps in one of the rays',' exceeds 10*maxseg.',/,"
                                     "'But the rays will appear on the screen at the time',' that they are',/,"
                                     "'calculated, and information continues to be put in',' ray output file')"),
                         r.plot_stop_step, r.plot_stop_time);
    if (headers) out.write(channel::ray_output, text);
    out.write(channel::info_box, text);
  }
}

// Title and column header of the first-line summary; non-meridional rays
// have a legend instead.
void SetTracer::first_line_header(RayLines& out, const TestPlane2D& plane) {
  const RaySetRecords& r = rec_;
  const RaySetCall& c = call_;
  const bool headers = c.output_headers == 1;
  auto worded = [&](const std::string& text) { summary_words(out, call_, text); };
  const bool with_current = r.cathode_present == 1 || c.space_charge_on == 1;
  const bool constant_z = std::fabs(plane[0]) < 1e-6;
  const char letter = coordinate_letter(c.geometry_kind);
  const double entered = requested_inaccuracy_ / 3.0;
  if (c.print_level >= 0 && non_) {
    const std::string legend =
        "\nInitial r,z(mm),phi,cr,cz,cphi,energy; Final r*cos(phi),r,z,phi,cr,cz,cphi,time(ms)\n"
        "(where cx = direction cosine of x)";
    out.write(channel::info_box, legend);
    if (headers) out.write(channel::ray_output, legend);
  } else if (c.print_level >= 0) {
    const std::string title = r.cathode_present == 1
                                  ? "\nSummary information on rays at 2nd test plane (for cathodes):"
                                  : "\nSummary information on rays at 1st test plane:";
    std::string header;
    if (constant_z) {
      const bool fine = entered > 0.00099;
      const char* tail = r.cathode_present == 1
                             ? (fine ? "8X,'angle to z     extrap z    current     time     area'"
                                     : "7X,' angle to z     extrap z   current     time      area'")
                         : c.space_charge_on == 1
                             ? (fine ? "8X,'angle to z     extrap z    current     time'"
                                     : "7X,' angle to z     extrap z   current     time'")
                             : (fine ? "8X,'angle to z     extrap z     time'" : "7X,' angle to z     extrap z     time'");
      const std::string layout =
          std::string("(' (at z = ',1P,E11.4,')'/' Initial:                                      Final:'/"
                      "4X,A1,'          z      angle to z   energy         ',A1,") +
          tail + ",/'(where \"extrap z\" is the extrapolated value of z at the axial cross-over)')";
      header = fio::write(fio::Format(layout.c_str()), plane[2] / plane[1], std::string(1, letter),
                          std::string(1, letter));
    } else {
      const char* h = nullptr;
      if (c.geometry_kind == 'c') {
        h = with_current ? "    r          z     angle to r     energy       r           z           angle to r      current     time     area"
                         : "    r          z     angle to r     energy       r           z            angle to r     time";
      } else {
        h = r.cathode_present == 1
                ? "    x          z     angle to x     energy       x           z           angle to x      current     time     area"
            : c.space_charge_on == 1
                ? "    x          z     angle to x     energy       x           z           angle to x      current     time"
                : "    x          z     angle to x     energy       x           z           angle to x     time";
      }
      header = std::string(" Initial:                                     Final:\n") + h;
    }
    out.write(channel::info_box, title);
    out.write(channel::info_box, header);
    if (headers) {
      out.write(channel::ray_output, title);
      out.write(channel::ray_output, header);
    } else {
      out.write(channel::ray_output, "  ");
    }
    if (c.variable_charge_mass == 1) worded("(variable charge and mass are given in an extra line)");
  } else {
    out.write(channel::ray_output, "  ");
  }
}

SetTracer::FirstLineRows SetTracer::first_line_rows(RayLines& out, const TestPlane2D& plane) {
  const RaySetRecords& r = rec_;
  const RaySetCall& c = call_;
  auto worded = [&](const std::string& text) { summary_words(out, call_, text); };
  auto row = [&](const char* normal, const char* comma_form, const fio::OutList& values) {
    summary_row(out, call_, normal, comma_form, values);
  };
  const int n_rays = std::min(r.ray_count, max_rays);
  const bool with_current = r.cathode_present == 1 || c.space_charge_on == 1;
  const bool with_area = r.cathode_present == 1;
  const bool constant_z = std::fabs(plane[0]) < 1e-6;
  constexpr double pi = 3.1415926535;
  auto fold = [&](double a) {
    if (a > 0.5 * pi) a = pi - a;
    if (a < -0.5 * pi) a = -pi - a;
    return a;
  };
  // Hitting points stand in for the line where it was not reached.
  OneBasedTable<double> summary = r.focus_plane_record;
  bool hit_points_used = false;
  for (int k = 1; k <= n_rays; ++k) {
    if (std::fabs(r.focus_plane_record(1, k)) > 1e9 && std::fabs(r.ray_end_table(1, k)) < 1e9) {
      for (int v : {1, 2, 3, 4, 7}) summary(v, k) = r.ray_end_table(v, k);
      if (c.print_level >= 1) hit_points_used = true;
    }
  }
  if (hit_points_used && c.print_level >= 0) worded("(Hitting points are used if test planes are not reached)");
  int started = 0;
  double total_current = 0.0;
  for (int k = 1; k <= n_rays; ++k) {
    if (with_current) total_current += r.plane_currents(1, k);
    started += r.ray_started[static_cast<std::size_t>(k - 1)];
    if (started < 1 || c.print_level < 0) continue;
    const double r0 = r.ray_start(1, k), z0 = r.ray_start(2, k), vr0 = r.ray_start(3, k), vz0 = r.ray_start(4, k);
    const double E0 = r.ray_start(5, k);
    // The ray that Stop ended before it reached the line has no final
    // values: its row gives its start and says so where they would stand.
    const bool unfinished = stopped_ && k == n_rays && std::fabs(summary(1, k)) > 1e9;
    if (non_) {
      // Start r, z, phi, vr, vz, vphi, energy; final r cos(phi), r, z,
      // phi, the three direction cosines, and the time (the current with
      // space charge). In planar systems y and vy for phi and vphi.
      const double phi0 = r.start_phi(1, k), rate0 = r.start_phi(2, k);
      const double last = c.space_charge_on == 1 ? r.ray_current(2, k) : summary(7, k);
      if (unfinished) {
        const double vphi0 = c.geometry_kind == 'c' ? (r0 > 1e9 ? not_set : r0 * rate0) : rate0;
        row(unfinished_row_7, unfinished_row_7_comma, fio::OutList(r0, z0, phi0, vr0, vz0, vphi0, E0));
      } else if (c.geometry_kind == 'c') {
        const double vphi0 = r0 > 1e9 ? not_set : r0 * rate0;
        const double x1 = summary(1, k) > 1e9 ? not_set : summary(1, k) * std::cos(summary(5, k));
        row("(1P,E10.3,6E11.3,8E14.6)", "(1P,E10.3,6(',',E10.3),8(',',E13.6))",
            fio::OutList(r0, z0, phi0, vr0, vz0, vphi0, E0, x1, summary(1, k), summary(2, k), summary(5, k),
                         summary(3, k), summary(4, k), summary(6, k), last));
      } else {
        row("(1P,E10.3,6E11.3,7E14.6)", "(1P,E10.3,6(',',E10.3),7(',',E13.6))",
            fio::OutList(r0, z0, phi0, vr0, vz0, rate0, E0, summary(1, k), summary(2, k), summary(5, k),
                         summary(3, k), summary(4, k), summary(6, k), last));
      }
      if (c.variable_charge_mass == 1)
        worded(fio::write(fio::Format("(1P,2E13.5)"), r.ray_charge_mass(1, k), r.ray_charge_mass(2, k)));
      continue;
    }
    if (unfinished) {
      const double angle0 = constant_z ? fold(std::atan2(vr0, vz0)) : std::atan2(vz0, vr0);
      row(unfinished_row_4, unfinished_row_4_comma, fio::OutList(r0, z0, angle0, E0));
    } else {
      fio::OutList values;
      if (constant_z) {
        values = fio::OutList(r0, z0, fold(std::atan2(vr0, vz0)), E0, summary(1, k), fold(summary(5, k)), summary(6, k));
      } else {
        values = fio::OutList(r0, z0, std::atan2(vz0, vr0), E0, summary(1, k), summary(2, k), 0.5 * pi - summary(5, k));
      }
      if (with_current) values.add(r.ray_current(2, k));
      values.add(summary(7, k));
      if (with_area) values.add(r.source_area[static_cast<std::size_t>(k - 1)]);
      const int count = 8 + (with_current ? 1 : 0) + (with_area ? 1 : 0);
      if (count == 10) {
        row("(1P,E10.3,3E11.3,6E14.6)", "(1P,E10.3,3(',',E10.3),6(',',E13.6))", values);
      } else if (count == 9) {
        row("(1P,E10.3,3E11.3,5E14.6)", "(1P,E10.3,3(',',E10.3),5(',',E13.6))", values);
      } else {
        row("(1P,E10.3,3E11.3,4E14.6)", "(1P,E10.3,3(',',E10.3),4(',',E13.6))", values);
      }
    }
    if (c.variable_charge_mass == 1) {
      const std::string extra = fio::write(fio::Format("(1P,2E13.5)"), r.ray_charge_mass(1, k), r.ray_charge_mass(2, k));
      worded(extra);
    }
  }
  return {started, total_current, hit_points_used};
}

// No ray of a set with test lines started: the run stops.
void SetTracer::all_rays_failed_stop() {
  const std::string text =
      "All the rays have failed.\n"
      "Are there any rays?\n"
      "If you are using a field emission cathode and the initial \n"
      "energy has become negative, then see Help, field emission crashes.\n"
      "Or are the initial energies zero or negative, because \n"
      "\"faster computation but less accurate...\" has been checked \n"
      "in the \"tracing method and accuracy\" sheet,\n"
      "or are the selected ray tracing accuracies not high\n"
      "enough or are the segments too large at the starting point?\n"
      "Are the initial fields retarding?\n"
      "Are you using the Total energy option instead of Kinetic?\n"
      "Has a voltage has become too negative in a focus iteration?\n"
      "Is the space-charge of the previous set of rays too high?\n"
      "Is the program stopping low currents (can be disabled)?";
  stop_ray_pass(session_, text);
}

// The summaries at every test line: the rays with an entry in the ray-end
// table (an electrode or the stopping line), at print level 0 only those
// that crossed the first two lines.
void SetTracer::test_line_summaries(RayLines& out, bool hit_points_used) {
  const RaySetRecords& r = rec_;
  const RaySetCall& c = call_;
  const bool headers = c.output_headers == 1;
  auto worded = [&](const std::string& text) { summary_words(out, call_, text); };
  auto row = [&](const char* normal, const char* comma_form, const fio::OutList& values) {
    summary_row(out, call_, normal, comma_form, values);
  };
  const int n_rays = std::min(r.ray_count, max_rays);
  const bool with_current = r.cathode_present == 1 || c.space_charge_on == 1;
  if (c.print_level >= 0 && r.plane_count >= 2) {
    const char* a_box = nullptr;
    const char* a_file = nullptr;
    if (r.cathode_present == 1) {
      a_box = a_file = "\nSummary information (final r,z(mm),vr,vz(m/s),E(eV),V,time(ms),current(mA),area) on all test planes:";
    } else if (c.space_charge_on == 1) {
      a_box = a_file = "\nSummary information (final r,z(mm),vr,vz(m/s),E(eV),V,time(ms),current(mA)) on all test planes:";
    } else if (non_ && c.geometry_kind == 'c') {
      a_box = "\nSummary information (final r*cos(phi),r,z(mm),phi,vr,vz(m/s),vphi,E(eV),V,time(ms)) on all test planes:";
      a_file = "\nSummary information(final r*cos(phi),r,z(mm),phi,vr,vz(m/s),vphi,E(eV),V,time(ms)) on all test planes:";
    } else if (non_) {
      a_box = "\nSummary information (final,x,y,z(mm),vx,vy,vz(m/s),E(eV),V,time(ms)) on all test planes:";
      a_file = "\nSummary information(final x,y,z(mm),vx,vy,vz(m/s),E(eV),V,time(ms)) on all test planes:";
    } else {
      a_box = "Summary information (final r,z(mm),vr,vz(m/s),E(eV),V,time(ms)) on all test planes:";
      a_file = "\nSummary information (final r,z(mm),vr,vz(m/s),E(eV),V,time(ms)) on all test planes:";
    }
    out.write(channel::info_box, a_box);
    if (headers) out.write(channel::ray_output, a_file);
    if (with_current == false)
      worded("(to omit rays that do not cross electrodes or test planes, use print level partial)");
    if (hit_points_used) worded("(Hitting points are used if test planes are not reached)");
    if (c.variable_charge_mass == 1) worded("(variable charge and mass are given in an extra line)");
    for (int l = 1; l <= r.plane_count; ++l) {
      const std::string title = fio::write(fio::Format("('Summary information for test plane number ',I2)"), l);
      out.write(channel::info_box, title);
      out.write(channel::ray_output, headers ? title : fio::write(fio::Format("(I2)"), l));
      for (int j = 1; j <= n_rays; ++j) {
        if (l <= 2 && r.ray_plane_flags(l, j) == 0 && c.print_level == 0) continue;
        if (r.ray_end_table(1, j) > 1e9) continue;
        fio::OutList values(r.plane_record(1, j, l), r.plane_record(2, j, l), r.plane_record(3, j, l),
                            r.plane_record(4, j, l), r.plane_record(5, j, l), r.plane_record(6, j, l),
                            r.plane_record(7, j, l));
        const double current = r.plane_crossing_currents[static_cast<std::size_t>((l - 1) * max_rays + (j - 1))];
        if (non_ && r.cathode_present == 0 && c.space_charge_on == 0) {
          const double p1 = r.plane_record(1, j, l), phi = r.plane_phi_value(1, j, l), rate = r.plane_phi_value(2, j, l);
          if (c.geometry_kind == 'c') {
            const bool far = p1 > 1e9;
            row("(1P,10E14.6)", "(1P,E13.6,9(',',E13.6))",
                fio::OutList(far ? not_set : p1 * std::cos(phi), p1, r.plane_record(2, j, l), phi,
                             r.plane_record(3, j, l), r.plane_record(4, j, l), far ? not_set : p1 * rate,
                             r.plane_record(5, j, l), r.plane_record(6, j, l), r.plane_record(7, j, l)));
          } else {
            row("(1P,9E14.6)", "(1P,E13.6,8(',',E13.6))",
                fio::OutList(p1, r.plane_record(2, j, l), phi, r.plane_record(3, j, l), r.plane_record(4, j, l), rate,
                             r.plane_record(5, j, l), r.plane_record(6, j, l), r.plane_record(7, j, l)));
          }
          if (c.variable_charge_mass == 1)
            worded(fio::write(fio::Format("(1P,2E13.5)"), r.ray_charge_mass(1, j), r.ray_charge_mass(2, j)));
          continue;
        }
        if (r.cathode_present == 1) {
          values.add(current);
          values.add(r.source_area[static_cast<std::size_t>(j - 1)]);
          row("(1P,9E14.6)", "(1P,E13.6,8(',',E13.6))", values);
        } else if (c.space_charge_on == 1) {
          values.add(current);
          row("(1P,8E14.6)", "(1P,E13.6,7(',',E13.6))", values);
        } else {
          row("(1P,7E14.6)", "(1P,E13.6,6(',',E13.6))", values);
        }
        if (c.variable_charge_mass == 1)
          worded(fio::write(fio::Format("(1P,2E13.5)"), r.ray_charge_mass(1, j), r.ray_charge_mass(2, j)));
      }
    }
  }
}

}  // namespace tyx::rays2d
