/*
 * Closes a tracing pass by reporting its rays to the information box and the ray output file, then
 * leaves the ray count and ray ends in the pass state. write_pass_summaries drives the helpers in
 * a fixed order: the check that a ray started, the main summary, the summary on all test planes,
 * the cathode report, then the hand-over. The print level decides what is listed. The header and
 * comma options decide whether the file gets worded text, plain columns or comma-separated
 * numbers, while the box keeps the worded form. Two of the checks can end the run, so what must be
 * on record is written before them.
 */
#include "rays3d/pass_summaries.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "common/fortran_format.hpp"

namespace tyx {

namespace {

// A number row of n values: 1P, nE14.6, or the comma form 1P, E13.6,
// (n-1)(",", E13.6).
const fio::Format& row_format(int n, bool comma) {
  // The parsed formats are kept for the life of the program, one per row width and style. A
  // std::map does not move its entries when it grows, so a returned reference stays valid after
  // later widths are added.
  static std::map<int, fio::Format> formats;
  // The sign of the key separates the two styles: 16 is the plain row of 16 values, -16 the comma
  // row.
  const int key = comma ? -n : n;
  auto it = formats.find(key);
  if (it == formats.end()) {
    // For n = 3 the comma text is (1P,E13.6,2(',',E13.6)) and the plain text is (1P,3E14.6). The
    // first value stands outside the repeat group so that no comma leads the row.
    const std::string text = comma ? "(1P,E13.6," + std::to_string(n - 1) + "(',',E13.6))"
                                   : "(1P," + std::to_string(n) + "E14.6)";
    it = formats.emplace(key, fio::Format(text)).first;
  }
  return it->second;
}

// The row width follows from the number of values, so callers may append optional columns without
// choosing a format. The comma option affects the ray output file only; the information box gets
// the plain row in either case.
void write_row(Session& session, const GeneralOptions& g, const std::vector<double>& values) {
  fio::OutList list;
  for (double v : values) list.add(v);
  const int n = static_cast<int>(values.size());
  const std::string plain = fio::write(row_format(n, false), list);
  session.units.write(channel::ray_output, g.comma_output == 1 ? fio::write(row_format(n, true), list) : plain);
  session.units.write(channel::info_box, plain);
}

// The information box first, then the ray output file with headers.
void box_then_file(Session& session, int headers, const std::string& text) {
  session.units.write(channel::info_box, text);
  if (headers == 1) session.units.write(channel::ray_output, text);
}

// The same message goes to the output units and into the stop. Being noreturn, it lets the caller
// go on as if at least one ray had started.
[[noreturn]] void all_rays_failed(Session& session) {
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines,
                           "All the rays have failed  -are there any rays?\n"
                           "If you are using a field emission cathode and the initial \n"
                           "energy has become negative, then see Help, field emission 'crashes.\n"
                           "Are the initial energies zero or negative, because \n"
                           "\"faster computation but less accurate...\" has been checked \n"
                           "in the \"tracing method and accuracy\" sheet,\n"
                           "or are the selected ray tracing accuracies not high enough\n"
                           "or are the segments too large at the starting point?\n"
                           "Are the initial fields retarding?\n"
                           "Are you using the Total energy option instead of Kinetic?\n"
                           "Has a voltage has become too negative in a focus iteration?\n"
                           "Is the space-charge of the previous set of rays too high?\n"
                           "Is the program stopping low currents (can be disabled)?\n"
                           "Is the reference point of a cathode wrongly defined?");
  STOP_MESSAGE2(session, lines);
}

// Rays count from 1 and the vector from 0, so i must be at least 1. A ray beyond the end of the
// vector counts as not started, which allows a vector shorter than the ray count.
bool has_started(const std::vector<char>& started, int i) {
  return static_cast<std::size_t>(i) <= started.size() && started[static_cast<std::size_t>(i - 1)] != 0;
}

// The report of a cathode iteration, its beam brightness and the checks of
// the current density of a thermionic cathode on the last pass.
void cathode_report(Session& session, TracerRecords& r, const PassTables& tables, const SegmentTable& segments,
                    const std::vector<char>& started, const PassEndValues& end, int L) {
  const RayPassState& p = r.pass;
  const GeneralOptions& g = r.general;
  const CathodeData& cd = r.cathode;
  const int headers = g.output_headers;
  const int n = p.set_ray_count;
  // Only started rays enter either count, so c, the number that crossed test plane 2, cannot
  // exceed started_count.
  int started_count = 0;
  int c = 0;
  double area_first_plane = 0.0;
  for (int i = 1; i <= n; ++i) {
    if (!has_started(started, i)) continue;
    ++started_count;
    if (p.ray_plane_flags(2, i) == 1) ++c;
  }
  for (int i = 1; i <= n; ++i) {
    // A crossing value of 1.0e9 or more marks a ray that did not reach the plane. Ray i takes its
    // area from segment i, so the index must stay within the segment table; rays beyond it add no
    // area.
    if (tables.crossing(1, i, 1) < 1.0e9 && i <= SegmentTable::max_segments) area_first_plane += segments[i](seg::area);
  }
  // s counts the symmetries whose code is 1 or -1. Each of them doubles the current in the
  // reflected total below; other codes leave it unchanged.
  int s = 0;
  for (int k : p.ray_symmetries) s += std::abs(k) == 1 ? 1 : 0;
  // The pass count starts from zero for the first iteration, while the report numbers iterations
  // from 1.
  const int it = p.pass_count + 1;
  const double C2 = end.plane2_total_current;
  const double B = cd.average_brightness;
  const double J = cd.average_emission_density;
  // The tail is shared by the layouts with and without symmetries. Dividing by 10 turns mA/mm**2
  // into A/cm**2: a density of 50 mA/mm**2 is printed as 5 A/cm**2 beside the 50. Each slash in
  // the format starts a new line.
  const std::string tail = fio::write("('(',I4,' rays succeed in starting, ',I4,' cross test plane)'/"
                                      "'Average cathode brightness (see Help) = ',1P,E10.3,' A/(ster.cm**2), ',E10.3,"
                                      "' ma/(ster*mm**2)'/"
                                      "'Calculated current density at cathode = ',E10.3,' A/cm**2, ',E10.3,' ma/mm**2')",
                                      started_count, c, B / 10.0, B, J / 10.0, J);
  // Without symmetries there is one total current to report. The file gets words with headers on,
  // otherwise a single row of numbers in the same order as the words.
  if (s == 0) {
    const std::string head = fio::write("('Information on cathode iteration',I4)", it);
    const std::string box =
        head + "\n" + fio::write("('Total current that reaches 2nd (focus) test plane = ',1P,E10.3,' mA')", C2) + "\n" + tail;
    if (headers == 1) {
      session.units.write(channel::ray_output,
                          head + "\n" +
                              fio::write("('Total current that reaches 2nd (focus) test plne = ',1P,E10.3,' mA')", C2) +
                              "\n" + tail);
    } else if (g.comma_output == 1) {
      session.units.write(channel::ray_output, fio::write("(I4,',',1P,E10.3,',',I5,',',I5,4(',',E10.3))", it, C2,
                                                          started_count, c, B / 10.0, B, J / 10.0, J));
    } else {
      session.units.write(channel::ray_output,
                          fio::write("(I4,1P,E11.3,I5,I5,4E11.3)", it, C2, started_count, c, B / 10.0, B, J / 10.0, J));
    }
    session.units.write(channel::info_box, box);
  } else {
    // With s = 2 and 3 mA at the plane, Ca is 4 * 3 = 12 mA. Both values are reported, and the
    // bare number rows carry s between them, so these rows have two more columns than those
    // without symmetries.
    const double Ca = std::pow(2.0, s) * C2;
    const std::string text = fio::write("('Information on cathode iteration',I4/"
                                        "'Total current at 2nd (focus) test plane:'/"
                                        "'before symmetry reflections = ',1P,E10.3,' mA'/"
                                        "'after ',I2,' symmetry reflections = ',E10.3,' mA')",
                                        it, C2, s, Ca) +
                             "\n" + tail;
    session.units.write(channel::info_box, text);
    if (headers == 1) {
      session.units.write(channel::ray_output, text);
    } else if (g.comma_output == 1) {
      session.units.write(channel::ray_output,
                          fio::write("(I4,',',1P,E10.3,',',I3,',',E10.3,',',I5,',',I5,4(',',E10.3))", it, C2, s, Ca,
                                     started_count, c, B / 10.0, B, J / 10.0, J));
    } else {
      session.units.write(channel::ray_output, fio::write("(I4,1P,E11.3,I3,E11.3,I5,I5,4E11.3)", it, C2, s, Ca,
                                                          started_count, c, B / 10.0, B, J / 10.0, J));
    }
  }

  // The beam brightness, and the current density of a thermionic cathode.
  const double kT = cd.thermal_energy;
  // A thermal energy of practically zero cannot serve as a divisor. The return also skips the
  // current-density check further down, so that check needs a non-zero thermal energy as well.
  if (kT < 1.0e-8) return;
  // With no ray across the first plane the area is zero, and the brightness is reported as 0
  // instead of being divided by it. Otherwise a current of 2, an area of 0.5 and a kT of 0.1 give
  // 0.1 * 2 / (pi * 0.5 * 0.1), about 1.27.
  const double Bb = std::fabs(area_first_plane) < 1.0e-20
                        ? 0.0
                        : 0.1 * p.set_total_current / (r.particle_constants.pi_value * area_first_plane * kT);
  std::string bright = fio::write("('Beam brightness = ',1P,E10.3,' A/V.ster.cm**2')", Bb);
  // The added line introduces the next iteration in the running text, so it is left out on the
  // last pass. It reaches the file only with headers on; otherwise the file gets the bare number.
  if (p.last_pass != p.pass_count) bright += "\nNext cathode iteration:";
  session.units.write(channel::info_box, bright);
  session.units.write(channel::ray_output, headers == 1 ? bright : fio::write("(1P,E11.3)", Bb));

  MessageLines lines;
  CLEAR_S(lines);
  const double Jmax = cd.maximum_emitted_density;
  // The magnitude is taken, so the sign of the specified density has no effect on the comparison.
  const double Jspec = std::fabs(cd.maximum_current_density);
  // The comparison is made once, on the last pass, because the emitted density of earlier
  // iterations is not yet the final one.
  if (cd.cathode_kind[cathode::thermionic] == 0 || p.last_pass != p.pass_count) return;
  std::string advice;
  // With Jmax = 10, a specified 16 lies above 15 and draws the advice to lower it. A specified 10
  // lies below 10.1 and is called the same. A value between the two limits, such as 12, needs no
  // remark and returns without output.
  if (Jspec > 1.5 * Jmax) {
    advice = "It would be better to specify a lower value.\nSearch for current densities in Help.";
  } else if (1.01 * Jmax > Jspec) {
    advice = "which is the same.  Therefore some or all of the\ncathode current is effectively temperature limited.";
  } else {
    return;
  }
  const std::string text =
      fio::write("('Maximum current density from any part of cathode = ',1P,E10.3,' mA/mm**2'/"
                 "'The maximum current density that was specified in the databuilder was',1P,E11.3)",
                 Jmax, Jspec) +
      "\n" + advice;
  session.units.write(channel::info_box, text);
  // The pause that makes the user acknowledge the text comes only from level 1 up; at lower levels
  // the text is just written.
  if (L >= 1) {
    lines.set_records(1, text);
    PAUSE_MESSAGE(session, lines);
  }
  if (headers == 1) {
    session.units.write(channel::ray_output, text);
  } else if (g.comma_output == 1) {
    session.units.write(channel::ray_output, fio::write("(1P,E10.3,',',E10.3)", Jmax, Jspec));
  } else {
    session.units.write(channel::ray_output, fio::write("(1P,2E11.3)", Jmax, Jspec));
  }
}

// A cathode pass in which no started ray has the mark of the first test
// plane (set when it crosses the plane or emits, and for every ray when the
// first plane is placed beyond the electrodes to turn the cathode test off)
// ends the iteration.
void no_cathode_rays_check(Session& session, const RayPassState& p, const std::vector<char>& started, int n) {
  // A single started ray with the mark is enough to let the iteration go on. The whole set has to
  // be searched before the stop is justified.
  for (int i = 1; i <= n; ++i) {
    if (has_started(started, i) && p.ray_plane_flags(1, i) == 1) return;
  }
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines,
                           "No rays from cathode reach first test plane,\n"
                           "so iteration terminated.\n"
                           "Try smaller initial current, or stronger damping,\n"
                           "or smaller maximum current, or more positive field\n"
                           "at cathode, or re-define the first test plane.\n"
                           "Or has a voltage has become too negative\n"
                           "in a focus iteration?\n"
                           "Or has the cathode been defined incorrectly,\n"
                           "perhaps using a reference point in the wrong position?");
  STOP_MESSAGE2(session, lines);
}

// The ray output file first, then the information box (the file only with
// headers).
void file_then_box(Session& session, int headers, const std::string& text) {
  // The file gets the text only with headers on, since without them it is meant to hold numbers
  // alone.
  if (headers == 1) session.units.write(channel::ray_output, text);
  session.units.write(channel::info_box, text);
}

// State 0 means that the point store did not stop, and nothing is written. The other two states
// differ in their reason, and only state 2 names it.
void plotting_stop_note(Session& session, int headers, const PassEndValues& end) {
  if (end.store_stop_state == 1) {
    const std::string tail =
        "(although the rays appear on the screen at the time that they are\n"
        "calculated, and information continues to be put in ray output file";
    // The file text breaks the line after 'at a total of' by a slash in the format, while the box
    // text below keeps the sentence on one line. That is why the two are formatted separately.
    if (headers == 1) {
      session.units.write(channel::ray_output,
                          fio::write("('Plotting at the interactive stage will stop at a total of'/"
                                     "I7,' ray steps, at time = ',1P,E9.2,' ms')",
                                     end.store_stop_step, end.store_stop_time) +
                              "\n" + tail);
    }
    session.units.write(channel::info_box,
                        fio::write("('Plotting at the interactive stage will stop at a total of',"
                                   "I7,' ray steps, at time = ',1P,E9.2,' ms')",
                                   end.store_stop_step, end.store_stop_time) +
                            "\n" + tail);
  } else if (end.store_stop_state == 2) {
    file_then_box(session, headers,
                  fio::write("('Plotting at the interactive stage will stop at a total of'/"
                             "I7,' ray steps, at time = ',1P,E9.2,' ms,'/"
                             "'because the number of steps in one of the rays exceeds maxseg.'/"
                             "'But the rays will appear on the screen at the time that they are'/"
                             "'calculated, and information continues to be put in ray output file')",
                             end.store_stop_step, end.store_stop_time));
  }
}

}  // namespace

// The order of the steps matters. The started-ray check comes first because it may end the run,
// the hit points must be merged into the rows before any row is printed, and the cathode report
// precedes the check that may stop the iteration. The hand-over and the re-use listing run even
// without test planes.
void write_pass_summaries(Session& session, TracerRecords& r, const PassTables& tables, const SegmentTable& segments,
                          const std::vector<char>& started, const PassEndValues& end) {
  RayPassState& p = r.pass;
  const GeneralOptions& g = r.general;
  const int headers = g.output_headers;
  const int n = p.set_ray_count;
  // Levels outside the range are pulled to its ends. At -1 only the total is written, at 0 the
  // rays that reached the plane are listed, and from 1 up all rays are listed and the re-use
  // listing is added for beam sets.
  const int L = std::clamp(r.ray_options.print_level, -1, 2);
  const bool cathode_set = r.cathode.cathode_kind[cathode::active] != 0;
  const bool variable = r.particle.variable_mass != 0;
  const int planes = r.test_planes.test_plane_count;

  // Stored before the checks below, because these may not return.
  p.last_set_ray_count = n;
  int started_count = 0;
  for (int i = 1; i <= n; ++i) {
    if (static_cast<std::size_t>(i) <= started.size() && started[static_cast<std::size_t>(i - 1)] != 0) {
      ++started_count;
    }
  }
  // A pass that a stop ended before its rays (the brightness stop of a
  // cathode in a focus trial) has its own message: no rays is no fault.
  if (started_count == 0 && p.stop_run == 0) all_rays_failed(session);

  // Rays beyond the segment table have no segment of their own; they get area 0 so that the row
  // keeps its column count.
  auto area_of = [&](int i) { return i <= SegmentTable::max_segments ? segments[i](seg::area) : 0.0; };
  // Appends the two values that the headings call charge and mass.
  auto particle_of = [&](std::vector<double>& row, int i) {
    row.push_back(p.ray_particles(1, i));
    row.push_back(p.ray_particles(2, i));
  };

  // Without a test plane there is nothing to summarise, so the summaries, the cathode report and
  // its stop check are all passed over together.
  if (planes >= 1) {
    if (L >= 0) plotting_stop_note(session, headers, end);
    // The first summary: its heading, rows and total.
    if (L < 0) {
      // Even at the lowest level a spacer line goes to the file ahead of the total.
      session.units.write(channel::ray_output, "  ");
    } else {
      const std::string columns =
          variable ? "initial x,y,z(mm),vx,vy,vz(m/s),E(eV),current(mA); final x,y,z,vx,vy,vz,time(ms),charge,mass"
                   : "initial x,y,z(mm),vx,vy,vz(m/s),E(eV),current(mA); final x,y,z,vx,vy,vz,time(ms),area(mm_sq)";
      if (headers == 1) {
        const std::string title = cathode_set ? " \nSummary information on rays at 2nd test plane (for cathodes):"
                                              : " \nSummary information on rays at 1st test plane:";
        session.units.write(channel::ray_output, title);
        session.units.write(channel::info_box, title);
        session.units.write(channel::ray_output, columns);
      } else {
        session.units.write(channel::ray_output, "  ");
      }
      session.units.write(channel::info_box, columns);
    }
    // The rows are working copies of the final values, so replacing some by hit points leaves the
    // pass records unchanged.
    std::vector<std::array<double, 7>> rows(static_cast<std::size_t>(n));
    std::vector<char> uses_hit(static_cast<std::size_t>(n), 0);
    int hit_points_used = 0;
    for (int i = 1; i <= n; ++i) {
      auto& row = rows[static_cast<std::size_t>(i - 1)];
      for (int k = 1; k <= 7; ++k) row[static_cast<std::size_t>(k - 1)] = p.final_ray_values(k, i);
      // A magnitude above 1.0e9 in x means that the ray did not reach the plane of this summary.
      // The hit point takes its place only if it is itself a real position; otherwise the marker
      // value stays in the row.
      if (std::fabs(row[0]) > 1.0e9 && std::fabs(tables.hit_points(1, i)) < 1.0e9) {
        for (int k = 1; k <= 6; ++k) row[static_cast<std::size_t>(k - 1)] = tables.hit_points(k, i);
        // The hit points are laid out as in the summary of all planes: x, y, z, three velocities,
        // energy, V, time. The final values have time straight after the velocities, so entry 9
        // goes to the seventh place and entries 7 and 8 are left out.
        row[6] = tables.hit_points(9, i);
        uses_hit[static_cast<std::size_t>(i - 1)] = 1;
        // The flag only triggers the explanatory line, which has no use when no rows are printed.
        if (L >= 0) hit_points_used = 1;
      }
    }
    double total = 0.0;
    if (L >= 0) {
      if (hit_points_used == 1) box_then_file(session, headers, "(Hitting points are used if test planes are not reached)");
      for (int i = 1; i <= n; ++i) {
        const auto& fr = rows[static_cast<std::size_t>(i - 1)];
        // At level 0 rays that missed the plane are left out, including those given a hit point.
        // The skip comes before the sum, so a ray that is not listed adds nothing to the total
        // printed below.
        if (L == 0 && (uses_hit[static_cast<std::size_t>(i - 1)] != 0 || fr[0] > 1.0e9)) continue;
        total += p.ray_currents(2, i);
        std::vector<double> row;
        // The row is built from seven source values, the current and seven final values, 15 in
        // all. Charge and mass make it 17, or the area of a cathode ray makes it 16; variable mass
        // takes precedence over the area.
        for (int k = 1; k <= 7; ++k) row.push_back(p.ray_source_table(k, i));
        row.push_back(p.ray_currents(2, i));
        row.insert(row.end(), fr.begin(), fr.end());
        if (variable) {
          particle_of(row, i);
        } else if (cathode_set) {
          row.push_back(area_of(i));
        }
        write_row(session, g, row);
      }
    } else {
      // No rows are printed here, but the total is still needed, so the currents of all the rays
      // are added directly.
      for (int i = 1; i <= n; ++i) total += p.ray_currents(2, i);
    }
    const std::string words = fio::write("('Total current (at 1st test plane, before sym refls) = ',1P,E9.2,'mA')", total);
    session.units.write(channel::info_box, words);
    session.units.write(channel::ray_output, headers == 1 ? words : fio::write("(1P,E9.2)", total));

    // The summary on all test planes.
    if (L >= 0 && planes >= 2) {
      const std::string title =
          variable ? "Summary information (final x,y,z(mm),vx,vy,vz(m/s),E(eV),V,time(ms),current(mA),charge,mass) on all test planes:"
          : cathode_set ? "Summary information (final x,y,z(mm),vx,vy,vz(m/s),E(eV),V,time(ms),current(mA),area) on all test planes:"
                        : "Summary information (final x,y,z(mm),vx,vy,vz(m/s),E(eV),V,time(ms),current(mA)) on all test planes:";
      session.units.write(channel::info_box, title);
      if (headers == 1) session.units.write(channel::ray_output, "\n" + title);
      if (hit_points_used == 1) box_then_file(session, headers, "(Hitting points are used if test planes are not reached)");
      for (int k = 1; k <= planes; ++k) {
        session.units.write(channel::info_box, fio::write("('Summary information for test plane number ',I2)", k));
        session.units.write(channel::ray_output, headers == 1
                                                     ? fio::write("('Summary information for test plane number',I3)", k)
                                                     : fio::write("(I2)", k));
        for (int i = 1; i <= n; ++i) {
          // Planes 1 and 2 have a mark per ray, and a ray without it is left out. From plane 3 on
          // every ray gets a row, whether it crossed or not.
          if (k <= 2 && p.ray_plane_flags(k, i) != 1) continue;
          std::vector<double> row;
          const bool crossed = tables.crossing(k, i, 1) < 1.0e9;
          for (int v = 1; v <= 9; ++v) {
            double value = tables.crossing(k, i, v);
            // The test is on x of the hit point for all nine values, so a row is never a mixture
            // of crossing and hit point. If the ray has neither, the stored crossing values are
            // printed as they are.
            if (!crossed && tables.hit_points(1, i) < 1.0e9) value = tables.hit_points(v, i);
            row.push_back(value);
          }
          // The current is the one recorded for this plane, which makes 10 columns, 11 with the
          // area, or 12 with charge and mass.
          row.push_back(tables.plane_currents(k, i));
          if (variable) {
            particle_of(row, i);
          } else if (cathode_set) {
            row.push_back(area_of(i));
          }
          write_row(session, g, row);
        }
      }
    }
    session.units.write(channel::ray_output, "\n");
    session.units.write(channel::info_box, "\n");
    // A cathode pass that Stop cut short is no iteration: its currents are
    // those of the rays traced before the stop, no iteration follows it and
    // it is not the last one, so it gets no iteration report (it ends as a
    // ray set that Stop cut short does).
    if (cathode_set && p.rays_aborted == 0) {
      cathode_report(session, r, tables, segments, started, end, L);
      session.units.write(channel::ray_output, "\n");
      session.units.write(channel::info_box, "\n");
      // The report is already written at this point, so its numbers are on record if the check
      // ends the run. Re-used rays and stopped passes are exempt.
      if (r.switches.reuse_previous_rays == 0 && p.stop_run == 0) no_cathode_rays_check(session, p, started, n);
    }
  }

  // The hand-over to the run loop.
  const RayStartData& store = r.ray_start_data;
  // The pass state takes over the count and, for each ray, the index of its last stored point. A
  // ray that the point store does not hold gets 0 as its end.
  p.deposit_ray_count = n;
  for (int i = 1; i <= n; ++i) p.deposit_ray_ends(i) = i <= store.ray_count ? store.last_point_of(i) : 0;

  // The re-use listing of beam sets.
  const std::string& key = p.set_keyword;
  // Only these four set keywords have a listing that can be pasted back as input, and it is bulky,
  // so it needs level 1.
  if (L >= 1 && (key == "dis" || key == "cyl" || key == "rec" || key == "zer")) {
    box_then_file(session, headers,
                  std::string("\nInitial ray information in a form suitable for\n") +
                      (key == "zer" ? "re-use in an input data file, for zero initial KE option"
                                    : "re-use in an input data file, for beam option"));
    for (int i = 1; i <= n; ++i) {
      std::vector<double> row;
      // All eight columns come from the source table, so the listing holds the starting data and
      // not currents recorded at a plane.
      for (int k = 1; k <= 8; ++k) row.push_back(p.ray_source_table(k, i));
      write_row(session, g, row);
    }
    session.units.write(channel::ray_output, " ");
    session.units.write(channel::info_box, " ");
  }

  // The reminder that the information box holds every run.
  if (L >= 0 && headers == 1) {
    session.units.write(channel::info_box,
                        "\nThe above information is cumulative  -all the present runs are shown.\n"
                        "The information for the latest run only\n"
                        "has also been put in the ray output file:\n" +
                            session.units.name(channel::ray_output) +
                            "\n\nDo not open that file in notepad before closing the run\n"
                            "or else some of the last lines might be lost.");
  }
}

}  // namespace tyx
