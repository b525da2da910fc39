// The set-up of a cathode set: its lines, the reference point, the thermal
// energy, the cathode region and the start records of its rays.
#include "spacecharge3d/cathode_setup.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "common/constants.hpp"
#include "common/cathode_message.hpp"
#include "common/fortran_format.hpp"
#include "common/message_lines.hpp"
#include "common/whole_numbers.hpp"
#include "emission/emission_formulas.hpp"
#include "geometry3d/data_line_helpers.hpp"
#include "geometry3d/format_error_report.hpp"
#include "spacecharge3d/cathode_region.hpp"

namespace tyx {

namespace {

constexpr double kelvin_per_ev = 11604.4;

// The energies (in units of the field-emission energy d) of the ten equally
// likely classes of the normal energy of field-emitted electrons.
constexpr double field_normal_energies[10] = {0.3554, 0.6832, 0.9613, 1.235,  1.5235,
                                              1.8436, 2.2188, 2.6926, 3.3724, 4.7439};

[[noreturn]] void setup_stop(Session& session, const std::string& text) {
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines, text);
  STOP_MESSAGE2(session, lines);
}

void setup_warning(CathodeSetupRecords& r, const std::string& text) {
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(r.session, lines, text);
  if (r.batch_mode == 0) PAUSE_MESSAGE(r.session, lines);
}

// A printed line: to the information box, and to the ray output file.
void printed(Session& session, const std::string& text, bool to_ray_output = true) {
  if (session.units.is_open(channel::info_box)) session.units.write(channel::info_box, text);
  if (to_ray_output && session.units.is_open(channel::ray_output)) session.units.write(channel::ray_output, text);
}

[[noreturn]] void format_error(Session& session, int unit, fio::IoStat status) {
  report_format_error(session, {}, status == fio::IoStat::end_of_file ? status : fio::IoStat::bad_value, unit);
}

std::string read_line(CathodeSetupRecords& r) {
  std::string line;
  const fio::IoStat status = r.session.units.read_record(r.input_unit, line);
  if (status != fio::IoStat::ok) format_error(r.session, r.input_unit, status);
  line.resize(120, ' ');
  return line;
}

template <class... T>
void read_values(CathodeSetupRecords& r, const std::string& line, T&... targets) {
  if (fio::read_list(line, targets...) != fio::IoStat::ok) format_error(r.session, r.input_unit, fio::IoStat::bad_value);
}

int electrode_of(const SegmentRecord& s) { return static_cast<int>(s(seg::electrode_number) + 0.1); }

// A thermal speed (m/s) of energy -ln(u) kT, u uniform.
double thermal_speed(double energy, double mass) { return std::sqrt(energy * elementary_charge * 2.0 / mass); }

// The set-up of one cathode set in its stages: the lines of the set (the
// particle, the counts, the reference point, the thermal and distance
// lines), its grid (the cathode region fitted to the segments, the
// interpolation points and the room for the virtual segments), and its rays
// (the start point, current and emission values of every cathode segment's
// ray). The members are what the stages share.
class CathodeTrajSetup {
 public:
  CathodeTrajSetup(CathodeSetupRecords& records, double reference, int segments, int printing)
      : r(records),
        c(records.cathode),
        session(records.session),
        reference_length(reference),
        segment_count(segments),
        print_level(printing),
        thermionic(c.cathode_kind[cathode::thermionic] == 1),
        zero_energy(c.zero_energy_set == 1),
        child_region(thermionic && !zero_energy) {}

  // ---- the lines of the set

  // The particle of a variable-particles run: its charge and mass numbers,
  // the charge-to-mass ratio (C/kg) and the factors of the cathode laws.
  void read_particle_line() {
    if (thermionic && r.variable_particles == 1) {
      const std::string line = read_line(r);
      double q = 0.0;
      double m = 0.0;
      read_values(r, line, q, m);
      if (std::abs(q) < 1e-10 || std::abs(m) < 1e-10) setup_stop(session, "Charge and/or mass of particle are zero.");
      r.constants.particle_mass = m * electron_mass * amu_over_electron_mass;
      r.constants.charge_number = q;
      const double q_over_m = q * electron_charge_to_mass / (m * amu_over_electron_mass);
      r.particle.charge_to_mass = q_over_m;
      r.particle.charge_sign = q >= 0.0 ? 1.0 : -1.0;
      for (std::size_t k = 0; k + 1 < r.ray_particles.size(); k += 2) {
        r.ray_particles[k] = q;
        r.ray_particles[k + 1] = m;
      }
      const double a = std::abs(q_over_m);
      r.particle.cathode_factor_2 = std::sqrt(2.0 * a) * r.particle.cathode_factor_1 * 1000.0;
      r.particle.cathode_factor_3 = std::pow(a, -0.25) * 266036.12 / 31.622776601683793;
      r.particle.cathode_factor_4 = std::sqrt(6.28318 / a);
    }
  }

  // The count line: the number of cathode segments (or electrodes, when
  // negative) and the current density or temperature and work function of
  // a thermionic cathode, or the emission parameter of the others.
  void read_count_line() {
    const std::string line = read_line(r);
    if (thermionic) {
      double w1 = 0.0;
      read_values(r, line, n, w1);
      int n2 = 0;
      double w1b = 0.0;
      double w2 = 0.0;
      double w3 = 0.0;
      if (fio::read_list(line, n2, w1b, w2, w3) != fio::IoStat::ok) w2 = w3 = 0.0;
      if (w2 < 0.001 || w3 < 0.001) {
        c.cathode_current_density = w1;
        c.cathode_temperature = c.richardson_work_function = c.richardson_constant = 0.0;
      } else {
        c.cathode_temperature = w1;
        c.richardson_work_function = w2;
        c.richardson_constant = w3;
        c.cathode_current_density = richardson_current_density(w1, w2, w3);
      }
    } else {
      double parameter = 0.0;
      read_values(r, line, n, parameter);
      c.emission_parameter = std::abs(parameter);
    }
  }

  // The electrode form of the count, and the count against the segments.
  void count_cathode_segments() {
    if (n < 0) {
      const int last_electrode = electrode_of(r.segments[segment_count]);
      // n <= -E rather than -n >= E: a count of -2147483648 cannot be negated.
      if (n <= -last_electrode) {
        setup_stop(session, "The number of cathode electrodes is greater than\nthe total number of electrodes.");
      }
      int count = 0;
      for (int k = 1; k <= segment_count; ++k) {
        if (electrode_of(r.segments[k]) <= -n) ++count;
      }
      n = count;
    }
    if (n > segment_count) {
      setup_stop(session, "The number of cathode segments is greater than\nthe total number of segments.");
    }
    if (thermionic) c.cathode_current_density = std::copysign(std::abs(c.cathode_current_density), r.particle.charge_sign);
  }

  // Which electrodes the cathode covers, once a run.
  void report_covered_electrodes() {
    if (print_level >= 0 && r.first_trace_of_run == 1 && n >= 1) {
      const int e1 = electrode_of(r.segments[n]);
      const int e2 = n == segment_count ? e1 + 1 : electrode_of(r.segments[n + 1]);
      std::string text = "Information:\n";
      text += e2 == e1 ? fio::write("('The cathode covers a part of electrode number ',I4)", e1)
                       : fio::write("('The cathode covers the whole of electrode number ',I4)", e1);
      if (e1 >= 2) text += "\nand all the previous electrodes.";
      text += "\n(This message is suppressed at low printing levels)";
      MessageLines lines;
      CLEAR_S(lines);
      write_message_everywhere(session, lines, text);
      CATHODE_MESSAGE(session, lines);
    }
  }

  // The reference point (mm) and whether the rays start on its side ('o')
  // or away from it ('i').
  void read_reference_point() {
    std::string line = read_line(r);
    std::string rest;
    PARSE_STRING(session, line, 1, rest);
    letter = line[0];
    if (letter != 'i' && letter != 'o') {
      setup_stop(session, "Letter in first space must be either i (for \"inside\")\n"
                          "or o (for \"outside\").\n"
                          "Search for \"cathode...\"in the Help menu.");
    }
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    read_values(r, rest, x, y, z);
    c.reference_point = {x, y, z};
    const double limit = 1000.0 * reference_length;
    for (double& v : c.reference_point) {
      if (std::abs(v) > limit) {
        v = std::copysign(limit, v);
        if (print_level >= 0) {
          printed(session, fio::write("('One of the coordinates of the centre of the cathode'/"
                                      "'has been reduced to ',1P,E10.2)",
                                      v));
        }
      }
    }
  }

  // The thermal line: kT (eV, or a temperature in K), the Lambert law and
  // the seeding of the random numbers.
  void read_thermal_line() {
    if (!zero_energy) {
      const std::string line = read_line(r);
      double v = 0.0;
      std::string letter_text;
      std::string seed_text;
      if (fio::read("(F9.0,A1,A60)", line, v, letter_text, seed_text) != fio::IoStat::ok) {
        format_error(session, r.input_unit, fio::IoStat::bad_value);
      }
      random_letter = letter_text.empty() ? ' ' : letter_text[0];
      if (v < 0.0) {
        c.lambert_emission = 1;
        c.thermal_energy = std::abs(v);
      } else {
        c.lambert_emission = 0;
        c.thermal_energy = v > 50.0 ? v / kelvin_per_ev : v;
      }
      if (c.cathode_temperature > 50.0) c.thermal_energy = c.cathode_temperature / kelvin_per_ev;
      if (random_letter == 's' || random_letter == 'n') {
        r.random.seed(sixteen_bit_seed(1.987654));
        if (random_letter == 'n') c.lambert_emission = 0;
        if (random_letter == 's') random_letter = 'c';
      } else if (random_letter == 'c') {
        double seed = 0.0;
        read_values(r, seed_text, seed);
        r.random.seed(sixteen_bit_seed(seed));
      } else {
        r.random.seed_from_clock();
      }
    }
  }

  // The distance line of a thermionic cathode: the start distance d (mm)
  // and the requested interpolation points.
  void read_distance_line() {
    if (thermionic) {
      const std::string line = read_line(r);
      if (zero_energy) {
        read_values(r, line, d);
        c.interpolation_points = 0;
      } else {
        read_values(r, line, d, requested_points);
      }
      d = std::abs(d);
    }
  }

  // ---- the grid

  // The cathode region against the segments: the distance of the reference
  // point, d no less than half the widest segment, the point moved in when
  // it lies too far off.
  void fit_cathode_region() {
    const Vec3 P0{c.reference_point[0], c.reference_point[1], c.reference_point[2]};
    if (thermionic && n >= 1) {
      double smallest = 1e30;
      double largest = 0.0;
      double nearest = 1e30;
      Vec3 nearest_centre;
      for (int i = 1; i <= n; ++i) {
        const SegmentRecord& s = r.segments[i];
        smallest = std::min(smallest, s(seg::radius));
        largest = std::max(largest, s(seg::radius));
        const double D = distance(P0, s.vec(seg::centre));
        if (D < nearest) {
          nearest = D;
          nearest_centre = s.vec(seg::centre);
        }
      }
      c.reference_distance = nearest;
      if (d < largest / 2.0) {
        const double old_d = d;
        d = largest / 2.0;
        const std::string width = "(The width is defined here as the largest distance from the centre to a corner.)";
        if (zero_energy) {
          setup_warning(r, fio::write("('The starting distance from the cathode, ',1P,E9.2,'mm, is too small.'/"
                                      "'It has therefore been reset to ',E9.2,'mm')",
                                      old_d, d) +
                               "\nwhich is half the width of the cathode segments.\n"
                               "This is the minimum allowed value and is usually suitable.\n" +
                               width +
                               "\n\nPlease make this change using the databuilder.\n\n"
                               "Note that the distance can also be too large.\n"
                               "Search for \"cathode depth\" in the Help menu.");
        } else {
          setup_warning(r, fio::write("('Distance for Childs Law, ',1P,E9.2,'mm, is too small.'/"
                                      "'It has therefore been reset to ',E9.2,'mm')",
                                      old_d, d) +
                               "\nwhich is half the width of the cathode segments.\n"
                               "This is the minimum allowed value and is usually suitable\n"
                               " -except that the rays should not be started inside the space-charge cloud\n"
                               "in front of the cathode, so be careful.\n\n" +
                               width +
                               "\n\nPlease make this change using the databuilder.\n\n"
                               "Note that the distance can also be too large.\n"
                               "Search for \"cathode depth\" in the Help menu.");
        }
      }
      if (c.reference_distance < smallest) {
        setup_stop(session, fio::write("('The minimum distance from the specified centre of the cathode'/"
                                       "'to the mid-point of any cathode segment is',1P,E9.2)",
                                       c.reference_distance) +
                                "\nwhich is too small compared with the dimensions of the segments.\n"
                                "(The specified centre is the \"Reference point\" entered in the\n"
                                "data-builder under \"Thermionic cathode parameters\".)\n"
                                "Search for \"cathode...\" in the Help file.");
      }
      if (c.reference_distance / smallest > 10000.0) {
        const double target = 10000.0 * smallest;
        const Vec3 moved = nearest_centre + (P0 - nearest_centre) * (target / distance(P0, nearest_centre));
        c.reference_point = {moved.x, moved.y, moved.z};
        c.reference_distance = target;
      }
    }
  }

  // The interpolation points of the region and the room for the virtual
  // segments in the segment table; the number of rays of the set.
  void lay_out_grid(int& set_ray_count, int& virtual_count) {
    if (child_region) {
      bool flat = true;
      for (int i = 1; i <= n; ++i) {
        if (std::abs(r.segments[i](seg::curvature_radius)) < 1e9) flat = false;
      }
      split_interpolation_points(session, c, letter, flat, requested_points, d, print_level, r.output_headers);
    } else if (!thermionic) {
      c.interpolation_points = 0;
      c.inner_point_count = 0;
      c.outer_point_count = 0;
    }

    virtual_count = child_region ? check_virtual_capacity(session, c, n, segment_count) : 0;
    set_ray_count = n;
    c.cathode_segment_count = n;
  }

  // ---- the rays

  // Every cathode segment's ray: the surface potential (V), the start point
  // (mm) at the start distance along the normal that faces as the reference
  // point says, the start current (mA) and the emission values.
  void start_rays(std::span<double> ray_source_table, std::span<const double> voltages,
                  std::span<double> surface_potentials, std::span<double> emission_values,
                  std::span<Vec3> segment_normals, const std::string& set_keyword) {
    const Vec3 P{c.reference_point[0], c.reference_point[1], c.reference_point[2]};
    const double kT = c.thermal_energy;
    const double mass = r.constants.particle_mass;
    const double pi = r.constants.pi_value;
    for (int i = 1; i <= n; ++i) {
      const SegmentRecord& s = r.segments[i];
      const Vec3 C = s.vec(seg::centre);
      const Vec3 ns = s.vec(seg::normal);
      const auto ray = static_cast<std::size_t>(i - 1);
      std::span<double> start = ray_source_table.subspan(ray * 8, 8);
      std::span<double> emission = emission_values.subspan(ray * 4, 4);

      // Surface potential, interpolated along an axis between two voltages.
      const int k1 = whole(s(seg::voltage1));
      const int k2 = whole(s(seg::voltage2));
      const double V1 = voltages[static_cast<std::size_t>(std::max(k1, 1) - 1)];
      double V = V1;
      if (k1 != k2) {
        const double V2 = voltages[static_cast<std::size_t>(std::max(k2, 1) - 1)];
        const int axis = std::clamp(whole(s(seg::gradient_direction)), 1, 3);
        const double c1 = s(seg::application1);
        const double c2 = s(seg::application2);
        V = V1 + (C[axis - 1] - c1) * (V2 - V1) / (c2 - c1);
      }
      surface_potentials[ray] = V + r.zero_charge_shift;

      // Orientation: o towards the reference point, i away from it.
      double side = dot(P - C, ns);
      if (letter == 'i') side = -side;
      if (std::abs(side) < reference_length * 1e-6) {
        setup_stop(session, "You have specified a cathode reference point that\n"
                            "is too near to the midpoint of a cathode segment");
      }
      const Vec3 N = side >= 0.0 ? ns : ns * -1.0;
      const bool reversed = dot(N, ns) < 0.0;

      if (child_region) {
        lay_out_virtual_segments(session, c, r.segments, segment_count, i, N);
        if (r.segment_cache != nullptr) r.segment_cache->invalidate();
      }

      // Start point and current.
      double h = 0.0;
      if (thermionic) {
        h = zero_energy ? d : c.inner_distance;
        start[6] = 0.0;
        start[7] = s(seg::area) * c.cathode_current_density;
      } else {
        h = s(seg::radius);
        if (set_keyword == "us2") h *= c.emission_parameter;
        if (c.field_distance_option.on != 0) h = c.field_distance_option.value;
        start[6] = 0.0;
        start[7] = 0.0;
      }
      const Vec3 X = C + N * h;
      start[0] = X.x;
      start[1] = X.y;
      start[2] = X.z;
      start[3] = N.x;
      start[4] = N.y;
      start[5] = N.z;
      segment_normals[ray] = N;

      emission_start_values(emission, reversed, kT, mass, pi);
    }
  }

 private:
  // The emission values of one ray: two along the segment's axes and one
  // along its normal, m/s for thermal starts (kT in eV, mass in kg), the
  // classes of the field-emission energies, nothing for a zer set.
  void emission_start_values(std::span<double> emission, bool reversed, double kT, double mass, double pi) {
    emission[0] = emission[1] = emission[2] = 0.0;
    const bool field_kind = c.cathode_kind[cathode::field] == 1;
    if (zero_energy) {
      // no thermal spread
    } else if (!thermionic && !field_kind) {  // ext
      const double r1 = r.random.uniform();
      const double r2 = r.random.uniform();
      const double r3 = r.random.uniform();
      const double vt = thermal_speed(-std::log(r1) * kT, mass);
      const double phi = r2 * pi * 2.0;
      emission[0] = vt * std::cos(phi);
      emission[1] = vt * std::sin(phi);
      emission[2] = thermal_speed(-std::log(r3) * kT, mass) * (reversed ? -1.0 : 1.0);
    } else if (field_kind) {
      const double r1 = r.random.uniform();
      const double r2 = r.random.uniform();
      const double r3 = r.random.uniform();
      const double t = -std::log(r1);
      const double phi = r2 * pi * 2.0;
      emission[0] = t * std::cos(phi);
      emission[1] = t * std::sin(phi);
      const int k = std::min(static_cast<int>(std::trunc(10.0 * r3)) + 1, 10);
      emission[2] = field_normal_energies[k - 1];
    } else if (kT > 1e-6) {
      if (c.lambert_emission == 0) {
        if (random_letter == 'n') {
          emission[2] = thermal_speed(kT, mass) * (reversed ? -1.0 : 1.0);
        } else {
          const double r0 = r.random.uniform();
          emission[2] = thermal_speed(-std::log(r0) * kT, mass) * (reversed ? -1.0 : 1.0);
          const double r1 = r.random.uniform();
          const double r2 = r.random.uniform();
          const double vt = thermal_speed(-std::log(r1) * kT, mass);
          const double phi = r2 * pi * 2.0;
          emission[0] = vt * std::cos(phi);
          emission[1] = vt * std::sin(phi);
        }
      } else {
        const double v = thermal_speed(kT, mass);
        const double phi = r.random.uniform() * pi * 2.0;
        const double cos_2theta = std::max(2.0 * r.random.uniform() - 1.0, -0.9995);
        const double theta = std::acos(cos_2theta) * 0.5;
        emission[0] = v * std::cos(phi) * std::sin(theta);
        emission[1] = v * std::sin(phi) * std::sin(theta);
        emission[2] = v * std::cos(theta);
      }
    }
  }

  CathodeSetupRecords& r;
  CathodeData& c;
  Session& session;
  const double reference_length;
  const int segment_count;
  const int print_level;
  const bool thermionic;
  const bool zero_energy;
  const bool child_region;  // the, us1
  int n = 0;                // the cathode segments 1 .. n
  char letter = ' ';        // 'i' or 'o'
  char random_letter = ' ';
  double d = 0.0;  // the start distance (mm)
  int requested_points = 0;
};

}  // namespace

void CATHODE_TRAJ(CathodeSetupRecords& r, int& set_ray_count, std::span<double> ray_source_table,
                  double reference_length, int& virtual_count, int segment_count, std::span<const double> voltages,
                  std::span<double> surface_potentials, std::span<double> emission_values,
                  std::span<Vec3> segment_normals, int print_level, const std::string& set_keyword) {
  CathodeTrajSetup setup(r, reference_length, segment_count, print_level);
  // The lines of the set.
  setup.read_particle_line();
  setup.read_count_line();
  setup.count_cathode_segments();
  setup.report_covered_electrodes();
  setup.read_reference_point();
  setup.read_thermal_line();
  setup.read_distance_line();
  // Its grid.
  setup.fit_cathode_region();
  setup.lay_out_grid(set_ray_count, virtual_count);
  // Its rays.
  setup.start_rays(ray_source_table, voltages, surface_potentials, emission_values, segment_normals, set_keyword);
}

}  // namespace tyx
