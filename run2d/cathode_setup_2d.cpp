// The set-up of a 2D cathode set: its lines, the cathode segments, the
// cathode region with its virtual segments, and the starts of its rays.
#include "run2d/cathode_setup_2d.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/constants.hpp"
#include "common/fortran_format.hpp"
#include "common/message_lines.hpp"
#include "emission/emission_formulas.hpp"
#include "geometry2d/segment_subdivision.hpp"
#include "geometry3d/data_line_helpers.hpp"
#include "geometry3d/format_error_report.hpp"

namespace tyx::run2d {

namespace el = geometry2d::el;
using geometry2d::SegmentRecord;

namespace {

// Divides temperatures in kelvin to give energies in eV: 1160.44 becomes 0.1. thermal_line applies
// it to values above 50 and takes smaller ones as eV already.
constexpr double kelvin_per_ev_2d = 11604.4;
constexpr double pi_2d = 3.1415926535;

// The energies (in units of the field-emission energy d) of the ten equally
// likely classes of the normal energy of field-emitted particles.
constexpr double field_deciles_2d[10] = {0.3554, 0.6832, 0.9613, 1.235,  1.5235,
                                         1.8436, 2.2188, 2.6926, 3.3724, 4.7439};

// The argument must be at least 1, since 0 would wrap round to a huge unsigned index. That is why
// start_ray raises its voltage numbers to 1 before calling it.
std::size_t setup_index(int one_based) { return static_cast<std::size_t>(one_based - 1); }

// Callers put no return after this call and go straight on to code that relies on the tested
// condition, such as the division by M in particle_line, so control must not come back from here.
[[noreturn]] void setup_stop_2d(Session& session, const std::string& text) {
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines, text);
  STOP_MESSAGE2(session, lines);
}

// A note: to the information box, and to the ray output file.
void note_2d(Session& session, const std::string& text, bool to_ray_output) {
  if (session.units.is_open(channel::info_box)) session.units.write(channel::info_box, text);
  if (to_ray_output && session.units.is_open(channel::ray_output)) session.units.write(channel::ray_output, text);
}

// End of file keeps its own status; every other failure is reported as a bad value.
[[noreturn]] void format_error_2d(Session& session, int unit, fio::IoStat status) {
  report_format_error(session, {}, status == fio::IoStat::end_of_file ? status : fio::IoStat::bad_value, unit);
}

int cathode_electrode_of(const SegmentRecord& s) { return static_cast<int>(s(el::position) + 0.1); }

// The self-potential terms and direction cosines (elements 18 to 23) of a
// virtual record from its own ends, mid-point and length, by the formulas of
// the segment subdivision.
void derive_self_terms(SegmentRecord& v, char geometry, double system_size) {
  // The ends, the mid-point and a non-zero length must already be in the record. The length must
  // also match the ends, because a and b are meant to be the components of a unit vector.
  const double L = v(el::length);
  const double a = (v(el::second_end) - v(el::first_end)) / L;
  const double b = (v(el::second_end + 1) - v(el::first_end + 1)) / L;
  const geometry2d::KernelConstants k = geometry == 'p' ? geometry2d::strip_kernel_constants(L, system_size)
                                                        : geometry2d::ring_kernel_constants(v(el::mid_point), L, a, b);
  v(el::kernel_constants) = k.m1;
  v(el::kernel_constants + 1) = k.m2;
  v(el::kernel_constants + 2) = k.m3;
  v(el::kernel_constants + 3) = k.m4;
  v(el::unit_vector) = a;
  v(el::unit_vector + 1) = b;
}

// Holds the state that the numbered steps of the set-up pass to each other. Each step reads its
// own input record, if its set has one, or works on what earlier steps stored, so the methods must
// run in the order used by CATHODE_TRAJ. The records are held by reference and must outlive the
// object.
class CathodeSetup2D {
 public:
  CathodeSetup2D(CathodeSetupRecords2D& records, char geometry_kind, double reference, int segments, int printing,
                 const std::string& keyword)
      : r(records),
        c(records.cathode),
        session(records.session),
        geometry(geometry_kind),
        reference_length(reference),
        n_segments(segments),
        print_level(printing),
        set_keyword(keyword),
        thermionic(records.cathode.thermionic_cathode == 1),
        zero_energy(records.cathode.zero_energy_start == 1),
        space_charge_limited(thermionic && !zero_energy) {}

  std::string read_line() {
    std::string line;
    const fio::IoStat status = session.units.read_record(r.input_unit, line);
    if (status != fio::IoStat::ok) format_error_2d(session, r.input_unit, status);
    // The fixed width of 120 pads short records with blanks and cuts longer ones, so text beyond
    // column 120 is not seen. It also gives an empty record a first character to look at.
    line.resize(120, ' ');
    return line;
  }

  template <class... T>
  void read_values(const std::string& line, T&... targets) {
    // A failed read here ends the run. count_line and thermal_line call fio::read_list directly
    // where a failure only means that the line has its other form.
    if (fio::read_list(line, targets...) != fio::IoStat::ok) {
      format_error_2d(session, r.input_unit, fio::IoStat::bad_value);
    }
  }

  // 1. The particle of a variable-particle run, and its derived constants.
  void particle_line() {
    // Without a variable particle no record is taken, so the next one read is the count line.
    if (!thermionic || r.variable_particle != 1) return;
    const std::string line = read_line();
    double Q = 0.0;
    double M = 0.0;
    read_values(line, Q, M);
    if (std::abs(M) < 1e-10) setup_stop_2d(session, "Mass of particle is zero.");
    // M = 1 gives a mass of about 1.6605e-27, which speed_of later divides by.
    r.constants.particle_mass = M * 9.109534e-31 * 1822.858;
    r.constants.charge_number = Q;
    const double q_over_m = Q * 1.758805e11 / (M * 1822.858);
    r.particle.charge_to_mass = q_over_m;
    r.particle.mass_number = M;
    // A charge of zero counts as positive. cathode_count gives the initial current density this
    // sign.
    r.particle.charge_sign = Q >= 0.0 ? 1.0 : -1.0;
    // The array holds charge and mass in pairs; the test on k + 1 leaves an odd last element
    // untouched.
    for (std::size_t k = 0; k + 1 < r.ray_charge_mass.size(); k += 2) {
      r.ray_charge_mass[k] = Q;
      r.ray_charge_mass[k + 1] = M;
    }
    // The magnitude keeps the roots below real for negative particles.
    const double a = std::abs(q_over_m);
    const double eps = 1.0 / (8.987552e9 * 28.274337);
    r.particle.cathode_factor_1 = eps;
    r.particle.cathode_factor_2 = std::sqrt(2.0 * a) * eps * 1000.0;
    r.particle.cathode_factor_3 = std::pow(a, -0.25) * 266036.12 / 31.6227766;
    r.particle.cathode_factor_4 = std::sqrt(6.28318 / a);
  }

  // 2. The count line: one record.
  void count_line() {
    count_text = read_line();
    if (thermionic) {
      double v = 0.0;
      // The first two values are compulsory. The line is then read again for four, with N2 and v2
      // only there to bring W and A to the third and fourth places.
      read_values(count_text, N, v);
      int N2 = 0;
      double v2 = 0.0;
      double W = 0.0;
      double A = 0.0;
      // A failed read may have filled W already, so both are cleared and the line is taken as the
      // two-value form.
      if (fio::read_list(count_text, N2, v2, W, A) != fio::IoStat::ok) W = A = 0.0;
      // The meaning of v depends on W and A. A line "5 2.0" gives five segments with a current
      // density of 2.0, while "5 1300 1.8 60" gives a temperature of 1300 from which the density
      // is calculated. The zero temperature of the first form also leaves thermal_line free to use
      // its own kT.
      if (W < 0.001 || A < 0.001) {
        c.cathode_temperature = c.cathode_work_function = c.richardson_constant = 0.0;
        c.initial_current_density = v;
      } else {
        c.cathode_temperature = v;
        c.cathode_work_function = W;
        c.richardson_constant = A;
        c.initial_current_density = richardson_current_density(v, W, A);
      }
    } else {
      double v = 0.0;
      read_values(count_text, N, v);
      c.emission_value = std::abs(v);
    }
  }

  // 3, 4. The cathode by electrodes or by segments, against the segments.
  void cathode_count() {
    c.cathode_electrodes = 0;
    int count = N;
    // A negative N counts electrodes instead of segments. The electrode number of the last segment
    // is taken as the total, so the segments must be in electrode order. With three electrodes, N
    // = -2 is accepted and N = -3 stops the run.
    if (N < 0) {
      // N <= -E rather than -N >= E: a count of -2147483648 cannot be negated.
      if (N <= -cathode_electrode_of(r.segments[n_segments])) {
        setup_stop_2d(session, "The number of cathode electrodes is greater than\nthe total number of electrodes.");
      }
      c.cathode_electrodes = -N;
      count = 0;
      // Turns the electrode count into a segment count: electrodes of 4, 3 and 5 segments with N =
      // -2 give 7. The later loops run from 1 to this count, so the cathode's segments must come
      // first in the table.
      for (int k = 1; k <= n_segments; ++k) {
        if (cathode_electrode_of(r.segments[k]) <= -N) ++count;
      }
    }
    if (count > n_segments) {
      setup_stop_2d(session, "The number of cathode segments is greater than\nthe total number of segments.");
    }
    if (thermionic) {
      // The sign entered by the user is dropped, and the current takes the sign of the charge.
      // This needs both the particle line and the count line to have been dealt with.
      c.initial_current_density = std::copysign(std::abs(c.initial_current_density), r.particle.charge_sign);
      // A thermionic set must keep at least one segment that is not cathode; the other sets may
      // use them all.
      if (count >= n_segments) {
        setup_stop_2d(session, "Number of cathode segments is equal to total\nnumber of segments, or more");
      }
    }
    // A count of zero becomes one segment, so the loops over the cathode run at least once.
    c.cathode_segments = std::max(count, 1);
  }

  // 5. The side letter and the reference point.
  void side_line() {
    std::string line = read_line();
    // Copied before PARSE_STRING is handed the line, so that the error message can show the record
    // as it was read.
    const std::string as_read = line;
    std::string rest;
    PARSE_STRING(session, line, 1, rest);
    c.side_letter = line[0];
    if (c.side_letter != 'i' && c.side_letter != 'o') {
      setup_stop_2d(session, "Letter in first space must be either i (for \"inside\")\n"
                             "or o (for \"outside\").\n"
                             "Search for \"cathode...\" in the Help file.\n"
                             "Last 2 data lines are:  \n" +
                                 count_text.substr(0, 80) + "\n" + as_read.substr(0, 80));
    }
    double x = 0.0;
    double z = 0.0;
    read_values(rest, x, z);
    c.reference_point = {x, z};
    // Each coordinate is limited on its own and keeps its sign: with a reference length of 10,
    // -50000 becomes -10000. A negative print level silences the note but not the change.
    const double limit = 1000.0 * reference_length;
    for (double& v : c.reference_point) {
      if (std::abs(v) > limit) {
        v = std::copysign(limit, v);
        if (print_level >= 0) {
          note_2d(session,
                  fio::write("('One of the coordinates of the centre of the cathode'/'has been reduced to ',1P,E10.2)",
                             v),
                  true);
        }
      }
    }
  }

  // 6. The thermal line (all sets but zer): kT, the Lambert option and the
  // seeding of the random numbers.
  void thermal_line() {
    // For a zero-energy set no record is taken, and the thermal fields and the random generator
    // stay as they were.
    if (zero_energy) return;
    const std::string line = read_line().substr(0, 80);
    double kT = 0.0;
    c.randomisation_letter = ' ';
    double first = 0.0;
    double second = 0.0;
    // Two plain numbers mean that the thermal line was left out and this is already the depth
    // line. The record is handed back for depth_line, and kT stays 0 unless the count line gave a
    // temperature.
    if (fio::read_list(line, first, second) == fio::IoStat::ok) {
      // Two numbers: the depth line follows directly.
      session.units.backspace(r.input_unit);
      c.lambert_option = 0;
    } else {
      std::string letter;
      std::string seed_text;
      // Fixed columns: 1 to 9 hold kT, column 10 the letter and 11 to 70 the seed.
      if (fio::read("(A9,A1,A60)", line, value_text, letter, seed_text) != fio::IoStat::ok) {
        format_error_2d(session, r.input_unit, fio::IoStat::bad_value);
      }
      read_values(value_text, kT);
      c.randomisation_letter = letter.empty() ? ' ' : letter[0];
      // The sign of kT serves as a switch: -0.1 selects the Lambert option with an energy of 0.1
      // eV.
      if (kT < 0.0) {
        c.lambert_option = 1;
        kT = std::abs(kT);
      } else {
        c.lambert_option = 0;
        if (kT > 50.0) kT = kT / kelvin_per_ev_2d;
      }
      if (c.randomisation_letter == 'c') read_values(seed_text, seed_value);
    }
    // A cathode temperature from the count line overrides the kT read here: 1300 gives about 0.112
    // eV.
    if (c.cathode_temperature > 50.0) kT = c.cathode_temperature / kelvin_per_ev_2d;
    c.thermal_energy = kT;
    c.thermal_start = kT > 1e-6 ? 1 : 0;
    if (c.thermal_start == 1) {
      // Thermal starts have a velocity component out of the meridional plane, so the two flags
      // change together. Either pointer may be null. The same component is why geometry 'c' is
      // demanded below.
      if (r.nonmeridional_flag != nullptr) *r.nonmeridional_flag = 1;
      if (r.meridional_flag != nullptr) *r.meridional_flag = 0;
      if (geometry != 'c') {
        setup_stop_2d(session, "The option for cathodes of non-zero temperature\nrequires axial (non-planar) symmetry.");
      }
    }
    const char letter = c.randomisation_letter;
    // The letters s and n give the same fixed seed in every run, and c gives the user's seed. With
    // other letters, or none, the clock makes runs differ. The letter n also cancels the Lambert
    // option, so that start_ray reaches its branch without random numbers.
    if (letter == 's' || letter == 'n') {
      r.random.seed(sixteen_bit_seed(1.987654));
      if (letter == 'n') c.lambert_option = 0;
    } else if (letter == 'c') {
      r.random.seed(sixteen_bit_seed(seed_value));
    } else {
      r.random.seed_from_clock();
    }
  }

  // 7. The depth line of a thermionic set.
  void depth_line() {
    if (!thermionic) return;
    const std::string line = read_line();
    // A zero-energy line holds only the distance, as such a set has no virtual layers and so no
    // points to ask for.
    if (zero_energy) {
      read_values(line, d);
      c.interpolation_points = 0;
      requested_points = 0;
    } else {
      read_values(line, d, requested_points);
    }
    d = std::abs(d);
  }

  // 8. The lengths of the cathode segments against the depth and the
  // reference point.
  void segment_statistics() {
    if (!thermionic) return;
    double smallest = 1e30;
    double largest = 0.0;
    double nearest = 1e30;
    std::array<double, 2> nearest_mid{};
    // A copy, so that the shift of the reference point below is worked out from its old position.
    const std::array<double, 2> P = c.reference_point;
    for (int k = 1; k <= c.cathode_segments; ++k) {
      const SegmentRecord& s = r.segments[k];
      const double L = std::abs(s(el::length));
      smallest = std::min(smallest, L);
      largest = std::max(largest, L);
      const double D = std::hypot(s(el::mid_point) - P[0], s(el::mid_point + 1) - P[1]);
      if (D < nearest) {
        nearest = D;
        nearest_mid = {s(el::mid_point), s(el::mid_point + 1)};
      }
    }
    // The depth is raised to at least half the longest cathode segment: a longest segment of 2 mm
    // turns a depth of 0.3 mm into 1 mm. The old value is kept for the warning.
    if (d < 0.5 * largest) {
      const double old_d = d;
      d = 0.5 * largest;
      depth_warning(old_d);
    }
    // start_ray places the outer layers by this distance, so it must be updated whenever the
    // reference point moves.
    c.nearest_midpoint_distance = nearest;
    if (nearest < smallest) {
      setup_stop_2d(session, fio::write("('The minimum distance from the specified centre of',' the cathode'/"
                                        "'to the mid-point of any cathode segment is',1P,E9.2)",
                                        nearest) +
                                 "\nwhich is too small compared with the lengths of the segments.\n"
                                 "(The specified centre is the \"Reference point\" entered in the\n"
                                 "data-builder under \"Thermionic cathode parameters\".)\n"
                                 "Search for \"cathode...\" in the Help file.");
    }
    // A very distant reference point is drawn in along its line to the nearest mid-point. With a
    // smallest segment of 0.1 and a distance of 5000 the target is 1000, so f is 0.2.
    if (nearest > 10000.0 * smallest) {
      const double target = 10000.0 * smallest;
      const double f = target / nearest;
      c.reference_point = {nearest_mid[0] + (P[0] - nearest_mid[0]) * f, nearest_mid[1] + (P[1] - nearest_mid[1]) * f};
      c.nearest_midpoint_distance = target;
    }
  }

  // Expects d to hold the new value already, as the text quotes both.
  void depth_warning(double old_d) {
    std::string text;
    if (zero_energy) {
      text = fio::write("('The starting distance from the cathode, ',1P,E9.2,'mm, is too small.'/"
                        "'It has therefore been reset to ',E9.2,'mm')",
                        old_d, d) +
             "\nwhich is half the length of the cathode segments.\n"
             "This is the minimum allowed value and is usually suitable.\n"
             "Please make this change using the databuilder.\n\n"
             "Note that the distance can also be too large.\n"
             "Search for \"cathode depth\" in the Help menu.";
    } else {
      text = fio::write("('Distance for Childs Law, ',1P,E9.2,'mm, is too small.'/"
                        "'It has therefore been reset to ',E9.2,'mm')",
                        old_d, d) +
             "\nwhich is half the length of the cathode segments.\n"
             "This is the minimum allowed value and is usually suitable\n"
             " -except that the rays should not be started inside the space-charge cloud\n"
             "in front of the cathode, so be careful.\n\n"
             "Please make this change using the databuilder.\n\n"
             "Note that the distance can also be too large.\n"
             "Search for \"cathode depth\" in the Help menu.";
    }
    MessageLines lines;
    CLEAR_S(lines);
    write_message_everywhere(session, lines, text);
    // The run waits for the user only when it is not a batch run; otherwise it goes on with the
    // changed depth.
    if (r.batch_mode == 0) PAUSE_MESSAGE(session, lines);
  }

  // 9, 10. The interpolation points and the room for the virtual segments.
  void interpolation_points(int& virtual_count) {
    if (space_charge_limited) {
      // The cathode counts as flat only if every one of its segments has a radius of at least 1e9
      // in size.
      bool flat = true;
      for (int k = 1; k <= c.cathode_segments; ++k) {
        if (std::abs(r.segments[k](el::radius)) < 1e9) flat = false;
      }
      const int m = requested_points;
      bool reset = false;
      // A curved cathode with side letter i gets two groups of layers: inner ones up to an eighth
      // of the depth and outer ones beyond. About a third of the points go to the inner group: 10
      // requested points give 3 + 6 = 9.
      if (c.side_letter == 'i' && !flat) {
        c.cathode_depth = d;
        c.start_distance = d / 8.0;
        c.inner_points = std::clamp(m / 3, 1, 6);
        c.outer_points = std::clamp(2 * m / 3, 2, 14);
        c.interpolation_points = c.inner_points + c.outer_points;
        // Integer division can lose a point or so, which is not reported. A request outside 3 to
        // 20 is: 2 becomes 1 + 2 = 3, and 30 becomes 6 + 14 = 20.
        reset = !(m >= 3 && m <= 20 && std::abs(m - c.interpolation_points) <= 2);
      } else {
        // With a flat cathode or side letter o the whole depth is one inner group, and the rays
        // start at its far edge.
        c.inner_points = std::clamp(m, 1, 20);
        c.outer_points = 0;
        c.interpolation_points = c.inner_points;
        c.start_distance = c.cathode_depth = d;
        reset = m < 1 || m > 20;
      }
      if (reset && print_level >= 0) {
        note_2d(session,
                fio::write("('Number of interpolation points for cathode'/'region has been reset to ',I2)",
                           c.interpolation_points),
                r.output_headers == 1);
      }
    } else if (zero_energy) {
      c.interpolation_points = 0;
    }
    if (thermionic) {
      // Virtual records are stored behind the real ones in the same table, so the room must be
      // checked before start_ray writes any. For sets that are not thermionic the caller's
      // virtual_count is left alone.
      virtual_count = c.interpolation_points * c.cathode_segments;
      if (virtual_count + n_segments > cathode_table_size) {
        setup_stop_2d(session,
                      std::string("The available memory space is in danger of being exceeded\n"
                                  "by the needs of the cathode space.\n") +
                          fio::write("('You have ',I5,' cathode segments and ',I2,' interpolation',' points'/"
                                     "'and so have an additional ',I5,' virtual cathode segments.')",
                                     c.cathode_segments, c.interpolation_points, virtual_count) +
                          "\nPlease release space by using a smaller number of segments\n"
                          "and/or a smaller number of interpolation points inside\n"
                          "the cathode distance.");
      }
    }
    // Each cathode segment starts one ray, and the per-ray arrays are indexed by the segment
    // number.
    if (c.cathode_segments > cathode_max_rays) {
      setup_stop_2d(session, fio::write("('The number of rays that you have asked for (ie one ray per'/"
                                        "'cathode segment is',I5,', which is larger than the'/"
                                        "'maximum allowed number of rays',I5)",
                                        c.cathode_segments, cathode_max_rays) +
                                 "\nSearch for \"maximum...\" in the Help file.");
    }
  }

  // The loop over the cathode segments.
  void start_rays(std::span<double> ray_start, std::span<const double> voltages,
                  std::span<double> segment_potentials) {
    // start_ray only ever raises this maximum, so it has to begin at zero.
    c.cathode_max_radius = 0.0;
    for (int k = 1; k <= c.cathode_segments; ++k) start_ray(k, ray_start, voltages, segment_potentials);
  }

  char random_letter() const { return c.randomisation_letter; }

 private:
  // The kinetic energy is in eV and must not be negative. The result uses the particle mass as it
  // stands, so particle_line must have run first.
  double speed_of(double energy_ev) const {
    return std::sqrt(2.0 * elementary_charge * energy_ev / r.constants.particle_mass);
  }

  void start_ray(int k, std::span<double> ray_start, std::span<const double> voltages,
                 std::span<double> segment_potentials) {
    SegmentRecord& s = r.segments[k];
    const std::array<double, 2> P1{s(el::first_end), s(el::first_end + 1)};
    const std::array<double, 2> P2{s(el::second_end), s(el::second_end + 1)};
    const std::array<double, 2> M{s(el::mid_point), s(el::mid_point + 1)};
    const double L = std::abs(s(el::length));
    // 1.
    c.cathode_max_radius = std::max({c.cathode_max_radius, std::abs(P1[0]), std::abs(P2[0])});
    // 2. The virtual records of the segment.
    const int first_virtual = n_segments + (k - 1) * c.interpolation_points;
    if (space_charge_limited) {
      for (int i = 1; i <= c.interpolation_points; ++i) {
        SegmentRecord& v = r.segments[first_virtual + i];
        // The layers inherit the first 15 elements of the real segment; steps 10 and 11 then
        // overwrite the geometry and the self terms.
        for (int e = 1; e <= 15; ++e) v(e) = s(e);
        v(16) = 1.1;
        v(17) = 1.0;
      }
    }
    // 3. Current and energy.
    const std::size_t row = setup_index(k) * 6;
    ray_start[row + 4] = 0.0;
    if (thermionic) {
      // For a planar set this is the area per unit depth. Otherwise it is the side of a cone
      // frustum, pi (r1 + r2) L: radii 1 and 2 with length 3 give about 28.3.
      const double area = geometry == 'p' ? L : pi_2d * (std::abs(P1[0]) + std::abs(P2[0])) * L;
      ray_start[row + 5] = area * c.initial_current_density;
    } else {
      ray_start[row + 5] = 0.0;
    }
    // 4. The surface potential.
    const int a = static_cast<int>(s(el::first_voltage));
    const int b = static_cast<int>(s(el::second_voltage));
    const double Va = voltages[setup_index(std::max(a, 1))];
    double V = Va;
    // Two different voltage numbers mean a potential that varies linearly along one axis between
    // two application points. With 0 V at 2 and 100 V at 6, a mid-point at 3 gets 25 V.
    if (a != b) {
      const double Vb = voltages[setup_index(std::max(b, 1))];
      const int axis = std::clamp(static_cast<int>(s(el::application_direction)), 1, 2);
      V = Va + (M[static_cast<std::size_t>(axis - 1)] - s(el::first_application)) * (Vb - Va) /
                   (s(el::second_application) - s(el::first_application));
    }
    segment_potentials[setup_index(k)] = V + r.zero_charge_offset;
    // 5. The normal into the emission space.
    std::array<double, 2> n{(P2[1] - P1[1]) / L, -(P2[0] - P1[0]) / L};
    double side = (c.reference_point[0] - M[0]) * n[0] + (c.reference_point[1] - M[1]) * n[1];
    if (c.side_letter == 'i') side = -side;
    // side is the distance of the reference point from the line of the segment. When it is nearly
    // zero its sign cannot tell the two sides apart, even if the point is far from the mid-point
    // along that line.
    if (std::abs(side) < 1e-6 * reference_length) {
      setup_stop_2d(session, "You have specified a cathode reference point that\n"
                             "is too near to the midpoint of a cathode segment.\n"
                             "Search for \"cathode...\" in the Help file.");
    }
    if (side < 0.0) n = {-n[0], -n[1]};
    // 6. Direction and start point.
    ray_start[row + 2] = n[0];
    ray_start[row + 3] = n[1];
    c.cathode_normals[setup_index(k)] = n;
    double D = 0.0;
    if (space_charge_limited) {
      D = c.start_distance;
    } else if (zero_energy) {
      D = d;
    } else {
      // For us2 the emission value is a multiple of the segment length: 0.8 with a length of 0.5
      // starts the ray at 0.4. A given moved distance replaces either choice.
      D = set_keyword == "us2" ? c.emission_value * L : 0.5 * L;
      if (c.moved_distance_given != 0) D = c.moved_distance;
    }
    ray_start[row] = M[0] + n[0] * D;
    ray_start[row + 1] = M[1] + n[1] * D;
    // 7.
    c.cathode_tangents[setup_index(k)] = {n[1], -n[0]};
    // 8. Start velocities of the sets without a cathode region.
    std::array<double, 4>& ev = c.emission_velocities[setup_index(k)];
    // Components 0 and 1 lie along the surface and component 2 along the normal. Sets that fill in
    // nothing below keep zeros.
    ev[0] = ev[1] = ev[2] = 0.0;
    const double kT = c.thermal_energy;
    if (!thermionic && c.field_emission_cathode == 0) {  // ext
      // Minus the logarithm of a uniform number spreads the energies exponentially with mean kT:
      // R1 = 0.5 and kT = 0.1 give 0.069 eV. The order of the draws matters, as a change would
      // alter the results of runs with a fixed seed.
      const double R1 = r.random.uniform();
      const double R2 = r.random.uniform();
      const double v = speed_of(-kT * std::log(R1));
      const double phi = 2.0 * pi_2d * R2;
      ev[0] = v * std::cos(phi);
      ev[1] = v * std::sin(phi);
      const double R3 = r.random.uniform();
      ev[2] = speed_of(-kT * std::log(R3));
    } else if (!thermionic) {  // fie, us2
      const double R1 = r.random.uniform();
      const double R2 = r.random.uniform();
      // Unlike the branch above, this one stores dimensionless numbers, not speeds: the transverse
      // part is in plain logarithmic units and the normal part in units of d.
      const double t = -std::log(R1);
      const double phi = 2.0 * pi_2d * R2;
      ev[0] = t * std::cos(phi);
      ev[1] = t * std::sin(phi);
      const double R3 = r.random.uniform();
      // R3 = 0.37 gives class 4 and so 1.235. The upper limit keeps R3 = 1 inside the table.
      const int decile = std::min(static_cast<int>(10.0 * R3) + 1, 10);
      ev[2] = field_deciles_2d[decile - 1];
    }
    if (!space_charge_limited) return;

    // 9. The principal curvatures.
    const double kr = geometry == 'c' ? std::abs(((P1[1] - P2[1]) / L) / M[0]) : 0.0;
    double k1 = 0.0;
    // A straight segment has no centre of its own, so one is estimated from its neighbours and
    // stored in the record. In axial geometry that estimate may not exceed kr. Curved segments
    // already have their centre, and k1 follows from its distance.
    if (static_cast<int>(s(el::type_code)) < 2) {
      std::array<double, 2> centre{};
      CATHODE_CURVATURE(r.segments, c, k, centre, k1);
      s(el::centre) = centre[0];
      s(el::centre + 1) = centre[1];
      if (geometry == 'c') k1 = std::min(k1, kr);
    } else {
      k1 = 1.0 / std::hypot(M[0] - s(el::centre), M[1] - s(el::centre + 1));
    }
    const double kmax = std::max(k1, kr);
    const double kmin = std::min(k1, kr);
    // Runs from 1, with curvature in one direction only, to 2, with equal curvatures in both. A
    // value of 0 marks a surface treated as flat.
    const double ratio = kmax > 0.001 * reference_length ? 1.0 + kmin / kmax : 0.0;
    c.curvature_ratio[setup_index(k)] = ratio;
    c.cathode_curvatures[setup_index(k)] = {kmin, kmax};

    // 10. The inner layers.
    const bool straight = static_cast<int>(s(el::type_code)) < 2;
    const std::array<double, 2> dc =
        straight ? std::array<double, 2>{1.0, 0.0} : std::array<double, 2>{M[0] - s(el::centre), M[1] - s(el::centre + 1)};
    // +1 when the normal points away from the centre of curvature, -1 when it points towards it.
    // For straight segments the sign of the normal's radial component decides instead.
    const double towards = dc[0] * n[0] + dc[1] * n[1] < 0.0 ? -1.0 : 1.0;
    const int N1 = c.inner_points;
    const double N1_cubed = static_cast<double>(N1) * N1 * N1;
    for (int i = 1; i <= N1; ++i) {
      const int j = first_virtual + i;
      SegmentRecord& v = r.segments[j];
      // The mean of u cubed over the i-th of N1 equal steps from 0 to 1, which crowds the layers
      // near the surface. N1 = 3 gives 0.009, 0.139 and 0.602, so a layer never reaches the start
      // distance.
      const double f = (std::pow(i, 4) - std::pow(i - 1, 4)) / (4.0 * N1_cubed);
      const double shift = f * c.start_distance;
      // Drops any fraction of the type code; the tiny addition guards later truncation to an
      // integer.
      v(el::type_code) = std::trunc(s(el::type_code)) + 1e-10;
      v(el::first_end) = P1[0] + n[0] * shift;
      v(el::first_end + 1) = P1[1] + n[1] * shift;
      v(el::second_end) = P2[0] + n[0] * shift;
      v(el::second_end + 1) = P2[1] + n[1] * shift;
      v(el::mid_point) = M[0] + n[0] * shift;
      v(el::mid_point + 1) = M[1] + n[1] * shift;
      v(el::length) = s(el::length);
      derive_self_terms(v, geometry, r.system_size);
      const double x = towards * shift;
      // Stops when a layer of a concave cathode comes within a tenth of the radius from the
      // centre. With a radius of 2, a shift of 1.9 leaves 0.05.
      if (1.0 + x * kmax < 0.1) {
        setup_stop_2d(session, "Inner cathode region of a concave cathode extends too far\n"
                               "in direction of centre of curvature of the cathode.\n"
                               "Search for \"cathode...\" in the Help file.");
      }
      c.layer_shape_factor[setup_index(j)] = cathode_shape_factor(x, kmax, ratio, false);
    }

    // 11. The outer layers: the segment scaled about the reference point.
    const int N2 = c.outer_points;
    const std::array<double, 2> Q = c.reference_point;
    const double Dq = std::hypot(M[0] - Q[0], M[1] - Q[1]);
    for (int i = 1; i <= N2; ++i) {
      const int j = first_virtual + N1 + i;
      SegmentRecord& v = r.segments[j];
      // The squared fraction packs the outer layers towards the start distance: N2 = 2 gives
      // 0.0625 and 0.5625.
      const double g = std::pow((i - 0.5) / N2, 2);
      // F brings the mid-point to a chosen distance from the reference point, the same for every
      // segment in layer i. With a depth of 8, a start distance of 1, a nearest distance of 20 and
      // g = 0.0625 this is 21.4375.
      const double F =
          ((c.cathode_depth - c.start_distance) * g + c.start_distance + c.nearest_midpoint_distance) / Dq;
      std::array<double, 2> E1{Q[0] + (P1[0] - Q[0]) * F, Q[1] + (P1[1] - Q[1]) * F};
      std::array<double, 2> E2{Q[0] + (P2[0] - Q[0]) * F, Q[1] + (P2[1] - Q[1]) * F};
      std::array<double, 2> Mv{Q[0] + (M[0] - Q[0]) * F, Q[1] + (M[1] - Q[1]) * F};
      double Lv = s(el::length) * F;
      // Widened by 10 % about its mid-point.
      for (std::array<double, 2>* e : {&E1, &E2}) {
        (*e)[0] = Mv[0] + 1.1 * ((*e)[0] - Mv[0]);
        (*e)[1] = Mv[1] + 1.1 * ((*e)[1] - Mv[1]);
      }
      // The length must grow with the ends, or derive_self_terms would not get a unit vector.
      Lv *= 1.1;
      // An end beyond the axis is moved back onto it along the segment.
      if (geometry == 'c' && (E1[0] < 0.0 || E2[0] < 0.0)) {
        // Both old ends are kept because the loop may change E1 before it works out E2. Radii of
        // -1 and 3 give t = 0.25, a quarter of the way along.
        const std::array<double, 2> A0 = E1;
        const std::array<double, 2> B0 = E2;
        for (std::array<double, 2>* e : {&E1, &E2}) {
          if ((*e)[0] < 0.0) {
            const double t = A0[0] / (A0[0] - B0[0]);
            (*e) = {0.0, A0[1] + t * (B0[1] - A0[1])};
          }
        }
        // Cutting off an end changes both length and mid-point, so they are found afresh before
        // the self terms are derived.
        Lv = std::hypot(E2[0] - E1[0], E2[1] - E1[1]);
        Mv = {0.5 * (E1[0] + E2[0]), 0.5 * (E1[1] + E2[1])};
      }
      v(el::first_end) = E1[0];
      v(el::first_end + 1) = E1[1];
      v(el::second_end) = E2[0];
      v(el::second_end + 1) = E2[1];
      v(el::mid_point) = Mv[0];
      v(el::mid_point + 1) = Mv[1];
      v(el::length) = Lv;
      derive_self_terms(v, geometry, r.system_size);
    }

    // 12. Start velocities with thermal energies.
    if (c.thermal_start == 1) {
      if (c.lambert_option == 0) {
        if (c.randomisation_letter != 'n') {
          const double R1 = r.random.uniform();
          const double R2 = r.random.uniform();
          const double v = speed_of(-kT * std::log(R1));
          const double phi = 2.0 * pi_2d * R2;
          ev[0] = v * std::cos(phi);
          ev[1] = v * std::sin(phi);
          const double R3 = r.random.uniform();
          ev[2] = speed_of(-kT * std::log(R3));
        } else {
          // Every ray leaves along the normal with exactly the energy kT, and no random number is
          // drawn.
          ev[2] = speed_of(kT);
        }
      } else {
        const double v = speed_of(kT);
        const double phi = 2.0 * pi_2d * r.random.uniform();
        // A uniform cos 2theta gives directions that follow the cosine law: 0.5 means 30 degrees
        // from the normal. The lower limit holds theta to about 89.1 degrees, so the normal
        // component stays above zero.
        const double cos_2theta = std::max(2.0 * r.random.uniform() - 1.0, -0.9995);
        const double theta = std::acos(cos_2theta) / 2.0;
        ev[0] = v * std::sin(theta) * std::cos(phi);
        ev[1] = v * std::sin(theta) * std::sin(phi);
        ev[2] = v * std::cos(theta);
      }
    }

    // 13. The shape factor at the start distance.
    const double x0 = towards * c.start_distance;
    if (1.0 + x0 * kmax < 0.1) {
      setup_stop_2d(session, "Inner cathode region extends too far in the\n"
                             "direction of the centre of curvature of the cathode\n"
                             "Search for \"cathode...\" in the Help file.");
    }
    c.start_shape_factor[setup_index(k)] = cathode_shape_factor(x0, kmax, ratio, true);
  }

  CathodeSetupRecords2D& r;
  CathodeData& c;
  Session& session;
  const char geometry;
  const double reference_length;
  const int n_segments;
  const int print_level;
  const std::string set_keyword;
  const bool thermionic;
  const bool zero_energy;
  // Members are initialised in the order of their declaration, and this one is worked out from the
  // two above, so it must stay below them.
  const bool space_charge_limited;
  std::string count_text;
  std::string value_text;
  int N = 0;
  // As read by depth_line, then possibly raised by segment_statistics; interpolation_points copies
  // the final value to the cathode data.
  double d = 0.0;
  int requested_points = 0;
  double seed_value = 0.0;
};

}  // namespace

// Here x is a signed distance from the surface, negative towards the centre of curvature. When x
// times kmax is below 0.0001 in size the surface counts as flat and the factor is 1, which also
// covers x = 0.
double cathode_shape_factor(double x, double kmax, double ratio, bool start) {
  if (kmax < 0.0001 / std::abs(x)) return 1.0;
  // start selects the coefficients for the start point of the ray; those for the layers are close
  // to a third of them.
  const double p2 = start ? 0.777 : 0.259;
  const double p3 = start ? 0.512 : 0.171;
  const double q2 = start ? 0.34 : 0.113;
  const double q3 = start ? 0.204 : 0.068;
  const double u = x * kmax;
  const double E = std::exp(4.0 * u * ratio / 15.0);
  const double A = (1.0 - p2 * u * u + p3 * u * u * u) * E;
  const double B = (1.0 - q2 * u * u + q3 * u * u * u) * E;
  if (ratio >= 1.999) return A;
  // Blends the two limits linearly: A holds for equal curvatures and B for a single one, so a
  // ratio of 1.5 takes half of each.
  if (ratio > 1.001) return (2.0 - ratio) * B + (ratio - 1.0) * A;
  return B;
}

// Estimates the curvature of a straight segment from the change of slope between its neighbours.
// Centre and curvature stay zero if the cathode was not given as exactly one electrode, or if a
// slope cannot be formed.
void CATHODE_CURVATURE(const geometry2d::SegmentTable& segments, const CathodeData& cathode, int k,
                       std::array<double, 2>& centre, double& curvature) {
  centre = {0.0, 0.0};
  curvature = 0.0;
  // The slope is radius against z. It fails for a segment almost at right angles to the axis,
  // where dz would be too small to divide by.
  auto slope = [&](int j, double& s) {
    const SegmentRecord& g = segments[j];
    const double dz = g(el::second_end + 1) - g(el::first_end + 1);
    if (std::abs(dz) <= 1e-6 * std::abs(g(el::length))) return false;
    s = (g(el::second_end) - g(el::first_end)) / dz;
    return true;
  };
  double sk = 0.0;
  if (cathode.cathode_electrodes != 1 || !slope(k, sk)) return;
  const int last = cathode.cathode_segments;
  int a = k - 1;
  int b = k + 1;
  const bool interior = k != 1 && k != last;
  // The first and last segments have a neighbour on one side only, so they form the pair with that
  // neighbour themselves.
  if (k == 1) {
    a = 1;
    b = 2;
  } else if (k == last) {
    a = k - 1;
    b = k;
  }
  double sa = 0.0;
  double sb = 0.0;
  if (!slope(a, sa) || !slope(b, sb)) return;
  const SegmentRecord& A = segments[a];
  const SegmentRecord& B = segments[b];
  const SegmentRecord& S = segments[k];
  const double dz = B(el::mid_point + 1) - A(el::mid_point + 1);
  if (std::abs(dz) <= 1e-6 * std::abs(B(el::length))) return;
  double s = sk;
  if (!interior) {
    // At an end of the cathode the slope is the mean of two estimates: the average of the pair's
    // slopes and the slope of the chord across both.
    const double chord = (B(el::second_end) - A(el::first_end)) / (B(el::second_end + 1) - A(el::first_end + 1));
    s = 0.5 * (0.5 * (sa + sb) + chord);
  }
  // The usual curvature of a plane curve, second derivative over (1 + slope squared) to the power
  // 1.5. Its sign is kept for now because it tells on which side the centre lies.
  const double kappa = ((sb - sa) / dz) / std::pow(1.0 + s * s, 1.5);
  const double Lk = std::abs(S(el::length));
  // An almost straight stretch gets a radius of a million segment lengths, which avoids dividing
  // by zero.
  const double R = std::abs(kappa) >= 1e-6 * Lk ? 1.0 / kappa : 1e6 * Lk;
  const double phi = std::atan2(S(el::second_end) - S(el::first_end), S(el::second_end + 1) - S(el::first_end + 1));
  // The sign of the radius is turned with the direction in which the segment is drawn, so swapping
  // its ends leaves the centre in the same place.
  const double Rs = phi >= -0.5 * pi && phi < 0.5 * pi ? -R : R;
  centre = {S(el::mid_point) - std::cos(phi) * Rs, S(el::mid_point + 1) + std::sin(phi) * Rs};
  curvature = std::abs(kappa);
}

// ray_start needs six values for each cathode segment and segment_potentials one. The first steps
// read the input records in sequence, so swapping or dropping one would make the following steps
// read the wrong lines.
void CATHODE_TRAJ(CathodeSetupRecords2D& r, char geometry, int& ray_count, std::span<double> ray_start,
                  double reference_length, int& virtual_count, int segment_count, std::span<const double> voltages,
                  std::span<double> segment_potentials, int print_level, const std::string& keyword) {
  CathodeSetup2D setup(r, geometry, reference_length, segment_count, print_level, keyword);
  setup.particle_line();
  setup.count_line();
  setup.cathode_count();
  setup.side_line();
  setup.thermal_line();
  setup.depth_line();
  setup.segment_statistics();
  setup.interpolation_points(virtual_count);
  // Set only after interpolation_points has checked the count against the largest number of rays.
  ray_count = r.cathode.cathode_segments;
  setup.start_rays(ray_start, voltages, segment_potentials);
}

}  // namespace tyx::run2d
