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
  static std::map<int, fio::Format> formats;
  const int key = comma ? -n : n;
  auto it = formats.find(key);
  if (it == formats.end()) {
    const std::string text = comma ? "(1P,E13.6," + std::to_string(n - 1) + "(',',E13.6))"
                                   : "(1P," + std::to_string(n) + "E14.6)";
    it = formats.emplace(key, fio::Format(text)).first;
  }
  return it->second;
}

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

}  // namespace

void write_pass_summaries(Session& session, TracerRecords& r, const PassTables& tables, const SegmentTable& segments,
                          const std::vector<char>& started) {
  RayPassState& p = r.pass;
  const GeneralOptions& g = r.general;
  const int headers = g.output_headers;
  const int n = p.set_ray_count;
  const int L = std::clamp(r.ray_options.print_level, -1, 2);
  const bool cathode_set = r.cathode.cathode_kind[cathode::active] != 0;
  const bool variable = r.particle.variable_mass != 0;
  const int planes = r.test_planes.test_plane_count;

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

  auto area_of = [&](int i) { return i <= SegmentTable::max_segments ? segments[i](seg::area) : 0.0; };
  auto particle_of = [&](std::vector<double>& row, int i) {
    row.push_back(p.ray_particles(1, i));
    row.push_back(p.ray_particles(2, i));
  };

  if (planes >= 1) {
    // The first summary: its heading, rows and total.
    if (L < 0) {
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
    std::vector<std::array<double, 7>> rows(static_cast<std::size_t>(n));
    std::vector<char> uses_hit(static_cast<std::size_t>(n), 0);
    int hit_points_used = 0;
    for (int i = 1; i <= n; ++i) {
      auto& row = rows[static_cast<std::size_t>(i - 1)];
      for (int k = 1; k <= 7; ++k) row[static_cast<std::size_t>(k - 1)] = p.final_ray_values(k, i);
      if (std::fabs(row[0]) > 1.0e9 && std::fabs(tables.hit_points(1, i)) < 1.0e9) {
        for (int k = 1; k <= 6; ++k) row[static_cast<std::size_t>(k - 1)] = tables.hit_points(k, i);
        row[6] = tables.hit_points(9, i);
        uses_hit[static_cast<std::size_t>(i - 1)] = 1;
        if (L >= 0) hit_points_used = 1;
      }
    }
    double total = 0.0;
    if (L >= 0) {
      if (hit_points_used == 1) box_then_file(session, headers, "(Hitting points are used if test planes are not reached)");
      for (int i = 1; i <= n; ++i) {
        const auto& fr = rows[static_cast<std::size_t>(i - 1)];
        if (L == 0 && (uses_hit[static_cast<std::size_t>(i - 1)] != 0 || fr[0] > 1.0e9)) continue;
        total += p.ray_currents(2, i);
        std::vector<double> row;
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
          if (k <= 2 && p.ray_plane_flags(k, i) != 1) continue;
          std::vector<double> row;
          const bool crossed = tables.crossing(k, i, 1) < 1.0e9;
          for (int v = 1; v <= 9; ++v) {
            double value = tables.crossing(k, i, v);
            if (!crossed && tables.hit_points(1, i) < 1.0e9) value = tables.hit_points(v, i);
            row.push_back(value);
          }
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
  }

  // The hand-over to the run loop.
  const RayStartData& store = r.ray_start_data;
  p.deposit_ray_count = n;
  for (int i = 1; i <= n; ++i) p.deposit_ray_ends(i) = i <= store.ray_count ? store.last_point_of(i) : 0;

  // The re-use listing of beam sets.
  const std::string& key = p.set_keyword;
  if (L >= 1 && (key == "dis" || key == "cyl" || key == "rec" || key == "zer")) {
    box_then_file(session, headers,
                  std::string("\nInitial ray information in a form suitable for\n") +
                      (key == "zer" ? "re-use in an input data file, for zero initial KE option"
                                    : "re-use in an input data file, for beam option"));
    for (int i = 1; i <= n; ++i) {
      std::vector<double> row;
      for (int k = 1; k <= 8; ++k) row.push_back(p.ray_source_table(k, i));
      write_row(session, g, row);
    }
    session.units.write(channel::ray_output, " ");
    session.units.write(channel::info_box, " ");
  }
}

}  // namespace tyx
