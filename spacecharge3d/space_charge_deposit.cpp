// The rays of a tracing pass turned into space charge: the option lines on
// the first pass, the reflection of the rays, the end of the iterations, the
// currents of space-charge-limited cathode rays, the deposit into cells or
// tubes, the damping of a cathode's total current, and the save block of the
// space charge for the Ray coordinates file.
#include <algorithm>
#include <cmath>
#include <memory>

#include "common/constants.hpp"
#include "common/fortran_format.hpp"
#include "spacecharge3d/space_charge.hpp"
#include "spacecharge3d/space_charge_internal.hpp"

namespace tyx {

namespace {

// A line of the option lines that cannot be read.
[[noreturn]] void option_line_error(Session& session, int unit, const std::string& line) {
  MessageLines lines;
  CLEAR_S(lines);
  lines.set(1, "The following line in the input data file has a format error:");
  lines.set(2, line);
  if (session.units.is_open(channel::info_box)) session.units.write(channel::info_box, lines.text());
  if (session.units.is_open(channel::ray_output)) {
    session.units.write(channel::ray_output, "A line in the input data file has a format error:");
  }
  (void)unit;
  STOP_MESSAGE2(session, lines);
}

std::string read_option_line(Session& session, int unit) {
  std::string line;
  if (session.units.read_record(unit, line) != fio::IoStat::ok) option_line_error(session, unit, "");
  if (line.size() < 80) line.resize(80, ' ');
  return line.substr(0, 80);
}

template <class... T>
void read_option_values(Session& session, int unit, T&... values) {
  const std::string line = read_option_line(session, unit);
  if (fio::read_list(std::string_view(line), values...) != fio::IoStat::ok) {
    // Read the line again, to show it as it stands.
    session.units.backspace(unit);
    std::string again;
    session.units.read_record(unit, again);
    option_line_error(session, unit, again.substr(0, 80));
  }
}

void check_symmetries(Session& session, const std::array<int, 4>& S) {
  for (int s : S) {
    if (s == -1) {
      report_space_charge_error(session,
                                "Cannot have negative voltage reflection in a\n"
                                "plane of symmetry, for a space-charge problem, because\n"
                                "space-charge cloud cannot have negative symmetry.");
    }
  }
}

void read_density_region(Session& session, SpaceChargeState& sc, const std::array<int, 4>& S) {
  auto& lim = sc.tubes.density_limits;
  const int lines = sc.tubes.density_shape == 'x' ? 3 : 2;
  const std::string inconsistent =
      "Coordinate limits for space-charge density information\n"
      "are inconsistent -search for charge density in Help.";
  const std::string outside = "Coordinate limits for space-charge density\ninformation are not in the minimum sector.";
  for (int j = 0; j < lines; ++j) {
    double lo = 0.0;
    double hi = 0.0;
    read_option_values(session, channel::input_data, lo, hi);
    lim[0][static_cast<std::size_t>(j)] = lo;
    lim[1][static_cast<std::size_t>(j)] = hi;
    if (hi < lo) report_space_charge_error(session, inconsistent);
    if (sc.tubes.density_shape == 'x' && S[static_cast<std::size_t>(j)] == 1 && lo < 0.0) {
      report_space_charge_error(session, outside);
    }
  }
  if (sc.tubes.density_shape == 'x') {
    if (S[3] == 1 && (lim[0][0] < lim[0][1] || lim[1][0] < lim[1][1])) report_space_charge_error(session, outside);
  } else {
    if (lim[0][0] < 0.0) report_space_charge_error(session, inconsistent);
    if (S[2] == 1 && lim[0][1] < 0.0) report_space_charge_error(session, outside);
  }
}

// The options of the first pass, read as the deposit is set up.
void read_options(Session& session, SpaceChargeState& sc, SpaceChargeDepositCall& a) {
  SpaceChargeRun& run = sc.run;
  const int unit = a.pass.input_unit;
  const std::string first = read_option_line(session, unit);
  double h = 0.0;
  if (fio::read_list(std::string_view(first), h) != fio::IoStat::ok) option_line_error(session, unit, first);
  sc.mesh.cell_size = h;
  run.input_diameter = h;
  run.averaging_radius = 3.0 * h;
  run.averaging_diameter = 3.0 * h;
  run.ray_averaging_radius = 3.0 * h;
  if (a.focus_run != 0) return;
  check_symmetries(session, a.ray_symmetries);
  a.reflection_planes = a.ray_symmetries;
  if (a.ray_method == 'm' && run.tube_method == 1 && a.print_level > 0 && h < 0.2 * a.mesh_spacing[0] &&
      h < 0.2 * a.mesh_spacing[1] && h < 0.2 * a.mesh_spacing[2]) {
    MessageLines lines;
    CLEAR_S(lines);
    write_message_everywhere(session, lines,
                             "The diameter of the space-charge tubes is less then\n"
                             "0.2 of the spacing of the ray-tracing mesh.\n"
                             " \n"
                             "Are you sure that you want a diameter as small as this?\n"
                             " \n"
                             "Problems can arise when calculating the fields at the\n"
                             "ends of the tubes, particularly at the beginning of a\n"
                             "ray  -see Help.\n"
                             " \n"
                             "This message does not appear at lower printing levels.");
    PAUSE_MESSAGE(session, lines);
  }
  if (run.stochastic_option != 0) read_option_values(session, unit, run.averaging_radius);
  run.averaging_diameter = 2.0 * run.averaging_radius;
  const TubeDepositContext& c = a.tube_context;
  const int regions = std::clamp(c.step_region_count, 0, 9);
  if (run.tube_method == 1 && run.diameter_change != 0) {
    double smallest = h;
    if (run.diameter_follows_beam == 0) {
      for (int i = 0; i < regions; ++i) {
        double d = 0.0;
        read_option_values(session, unit, d);
        run.region_diameters[static_cast<std::size_t>(i)] = d;
        if (d > 0.0) smallest = std::min(smallest, d);
      }
    } else {
      read_option_values(session, unit, run.diameter_factor);
    }
    if (smallest < 1.0e-8 * a.general_reference_length) {
      report_space_charge_error(session, "Radius of ray space-charge tubes is too small, " +
                                             fio::write("(1P,E10.2)", smallest));
    }
  }
  run.base_averaging_radius = run.averaging_radius;
  if (run.stochastic_option != 0 && run.diameter_change != 0) {
    for (int i = 0; i < regions; ++i) read_option_values(session, unit, run.region_averaging_radii[static_cast<std::size_t>(i)]);
  }
  run.ray_cell_size = h;
  run.ray_averaging_radius = run.averaging_radius;
  sc.tubes.density_shape = ' ';
  if (first[11] == 'q') {
    if (run.tube_method == 1) {
      report_space_charge_error(session,
                                "Cannot output space-charge density information with\n"
                                "space-charge tube option  -use cell option.");
    }
    sc.tubes.density_shape = first[12];
    if (sc.tubes.density_shape == 'x' || sc.tubes.density_shape == 'r') read_density_region(session, sc, a.ray_symmetries);
  }
  if (run.tube_method == 0 && a.points.point_count() >= 1 && h > 0.0) {
    for (int j = 0; j < 3; ++j) {
      double t = (a.points.value(1, j + 1) + 1.0e-10) / h;
      if (t < 0.0) t -= 1.0;
      double origin = h * static_cast<double>(static_cast<long long>(t));
      if (a.ray_symmetries[static_cast<std::size_t>(j)] == 1) {
        origin = std::abs(origin);
      } else {
        origin -= 1.0e-6 * h;
      }
      sc.mesh.mesh_origin[static_cast<std::size_t>(j)] = origin;
    }
    if (a.ray_symmetries[3] == 1 && sc.mesh.mesh_origin[0] < sc.mesh.mesh_origin[1]) {
      std::swap(sc.mesh.mesh_origin[0], sc.mesh.mesh_origin[1]);
    }
  }
}

// The end of the iterations: a following line that begins with f.
void look_for_finish(Session& session, SpaceChargeDepositCall& a) {
  RayPassState& p = a.pass;
  if (p.last_pass == ray_pass::no_iteration) {
    std::string line;
    if (session.units.read_record(p.input_unit, line) != fio::IoStat::ok) {
      a.finish = 1;
    } else {
      session.units.backspace(p.input_unit);
      if (!line.empty() && line[0] == 'f') {
        a.finish = 1;
      } else {
        session.units.backspace(p.input_unit);
      }
    }
  }
  if (p.last_pass == a.pass_count) p.last_pass = 0;
}

bool space_charge_limited(const SpaceChargeDepositCall& a) {
  return a.emission != nullptr && a.emission->cathode.cathode_kind[cathode::active] != 0 &&
         a.emission->cathode.cathode_kind[cathode::thermionic] != 0;
}

// One deposit of a pass's rays: what its steps share, with one member
// function a step, run in order by ADD_SPACECHARGE.
class RayChargeDeposit {
 public:
  RayChargeDeposit(Session& s, SpaceChargeState& state, SpaceChargeDepositCall& call)
      : session(s), sc(state), a(call), run(state.run), p(call.pass) {}

  // The options on the first pass, the store check and the run loop's
  // copies of the ray tables, from this pass.
  void prepare_pass() {
    run.saved_first_point = {};
    if (run.quantised_charges != 0) run.quantisation_counts = {};
    if (a.pass_count == 0) read_options(session, sc, a);
    // A pass whose store lost points cannot be deposited whole.
    if (p.store_points == 0) store_full_error();
    sc.rays.before_deposit(p.set_ray_count, a.points.last_point);
    sc.rays.ray_start_points.assign(static_cast<std::size_t>(std::max(p.set_ray_count, 0)), Vec3{});
    for (int i = 1; i <= p.set_ray_count; ++i) {
      sc.rays.ray_start_points[static_cast<std::size_t>(i - 1)] =
          Vec3{p.ray_source_table(1, i), p.ray_source_table(2, i), p.ray_source_table(3, i)};
    }
  }

  // The reflection of the rays in the planes of symmetry, the end of the
  // iterations, and the cells or tubes emptied for this pass (a special
  // stochastic pass that is skipped keeps its tubes).
  void reflect_and_reset() {
    NoDrawing no_drawing;
    ReflectionRecords reflection{.pass = p, .points = a.points, .drawing = a.drawing != nullptr ? *a.drawing : no_drawing};
    reflection.view_projection = a.view_projection;
    reflection.magnetic_case = a.magnetic_reflection;
    reflection.output_headers = a.output_headers;
    REFLECT_IN_SYM(session, reflection, a.reflection_planes, a.test_plane_normal);
    look_for_finish(session, a);
    limited = space_charge_limited(a);
    if (limited && a.show_status) {
      a.show_status("Total current, before symmetry reflections, was  " + fio::write("(1P,E10.3)", p.set_total_current) +
                    " mA");
    }
    skip = run.special_stochastic != 0 && p.last_pass - 1 == a.pass_count;
    if (run.tube_method == 0) {
      if (a.show_status) a.show_status("Setting up space-charges and changing boundary charges:");
      sc.mesh.reset();
    } else if (!skip) {
      run.tube_count = 0;
      sc.tubes.records.clear();
      sc.mesh.space_charges.assign(1, 0.0);
    }
  }

  // Every ray's charge into cells or tubes, after its current from the
  // cathode law and the charge of the outer cathode region.
  void deposit_rays() {
    if (skip) return;
    // Only rays whose points are in the store (all of them, unless the
    // store filled, which stopped the run above).
    const int n = std::min(p.set_ray_count, static_cast<int>(a.points.last_point.size()));
    cathode = a.emission != nullptr ? &a.emission->cathode : nullptr;
    const bool layers = cathode != nullptr && cathode->virtual_cathodes_in_use != 0 && limited;
    // Only an outer cathode region holds charge of its own; without one (a
    // flat cathode, or an outside reference point) a ray's charge goes into
    // cells or tubes from its first point.
    outer_region = layers && a.virtual_cathode != nullptr && cathode->outer_point_count > 0;
    if (layers) {
      const std::size_t from = static_cast<std::size_t>(a.segment_count);
      const std::size_t count = static_cast<std::size_t>(cathode->virtual_segment_count());
      for (std::size_t i = from; i < std::min(from + count, a.segment_charges.size()); ++i) a.segment_charges[i] = 0.0;
    }
    accuracy = std::clamp(a.ray_inaccuracy / a.inaccuracy_reference, 0.001, 0.3);
    const std::vector<int>& ends = a.points.last_point;
    tc = a.tube_context;
    // zv, zu: the beam radius at each tube, from the rays of this pass
    // before their reflection, indexed by z.
    std::unique_ptr<BeamRadiusIndex> beam;
    if (run.tube_method == 1 && run.diameter_change != 0 && run.diameter_follows_beam != 0) {
      beam = std::make_unique<BeamRadiusIndex>(a.points, n, std::span<const int>(ends));
      tc.points = &a.points;
      tc.beam_ray_count = n;
      tc.beam_ray_ends = std::span<const int>(ends);
      tc.beam_index = beam.get();
    }
    if (run.tube_method == 0) cells = std::make_unique<CellDeposit>(session, sc.mesh);
    const bool cathode_active = cathode != nullptr && cathode->cathode_kind[cathode::active] != 0;
    for (int i = 1; i <= n; ++i) {
      int first = i == 1 ? 1 : ends[static_cast<std::size_t>(i - 2)] + 1;
      const int last = ends[static_cast<std::size_t>(i - 1)];
      sc.rays.ray_first_points[static_cast<std::size_t>(i)] = first;
      if (last == p.stored_point_capacity) store_full_error();
      if (!(first < last) || (cathode_active && p.ray_plane_flags(1, i) != 1)) continue;
      int end_point = first;
      if (limited && !cathode_ray_current(i, first, last, end_point)) continue;
      pass_total += deposit_ray_steps(i, first, last);
      if (outer_region && end_point > 0 && end_point <= a.points.point_count()) {
        const std::size_t at = static_cast<std::size_t>(end_point - 1) * ray_point::values;
        for (std::size_t k = 0; k < ray_point::values; ++k) a.points.points[at + k] = run.saved_first_point[k];
      }
    }
    if (cells) cells->finish();
    cells.reset();
    if (run.tube_method == 1) sc.mesh.highest_cell = run.tube_count;
  }

  // The notes of the pass: the rays whose potential minimum lay beyond the
  // cathode region.
  void report_beyond_minimum() const {
    if (beyond_count > 0 && a.emission != nullptr && a.emission->constants.charge_number <= -1.0) {
      const std::string text = fio::write("(I3)", beyond_count) +
                               " rays experienced a cathode space-charge potential minimum\n"
                               "that is situated outside the user-defined depth of the cathode region.\n"
                               "Therefore some of the trajectory space-charges might have\n"
                               "been omitted and some of the trajectories might have been\n"
                               "reflected back to the cathode\n"
                               "Search for \"cathode...\" in the Help menu.\n\n";
      if (session.units.is_open(channel::info_box)) session.units.write(channel::info_box, text);
      if (a.output_headers == 1 && session.units.is_open(channel::ray_output)) session.units.write(channel::ray_output, text);
    }
  }

  // The damping of a space-charge-limited cathode's total current.
  void damp_cathode_total() {
    if (!limited || skip) return;
    const double T = pass_total;
    if (a.pass_count == 0) {
      a.cathode_total = T;
    } else {
      const double A = a.cathode_total;
      const double P = a.pass_count == 1 ? A : 0.5 * (A + a.previous_cathode_total);
      const double d = a.damping_constant;
      // No emission (a zero total) leaves the charges as they are.
      if (P != 0.0 && T != 0.0) {
        const double f = std::min(((P - T) * d + T) / P, 2.0 - d);
        const double Nn = f * P;
        for (int i = 0; i <= sc.mesh.highest_cell; ++i) sc.mesh.space_charges[static_cast<std::size_t>(i)] *= Nn / T;
        a.previous_cathode_total = A;
        a.cathode_total = Nn;
      }
    }
  }

  // The fractions of ray steps tested for, and given, a quantised charge.
  void report_quantisation() const {
    if (run.quantised_charges == 0) return;
    const auto& c = run.quantisation_counts;
    const double p1 = c[0] > 0 ? 100.0 * c[1] / c[0] : 0.0;
    const double p2 = c[1] > 0 ? 100.0 * c[2] / c[1] : 0.0;
    const std::string worded = "Fraction of ray steps tested for quantised charge is" + fio::write("(1P,E8.1)", p1) +
                               " percent,\nof which fraction given a quantised charge is" + fio::write("(1P,E8.1)", p2) +
                               " percent.\n";
    if (session.units.is_open(channel::info_box)) session.units.write(channel::info_box, worded);
    if (session.units.is_open(channel::ray_output)) {
      session.units.write(channel::ray_output, a.output_headers == 1 ? worded : fio::write("(1P,2E8.1)", p1, p2) + "\n");
    }
  }

 private:
  [[noreturn]] void store_full_error() {
    report_space_charge_error(session, "Number of rays steps exceeds the maximum allowed, " +
                                           fio::write("(I7)", p.stored_point_capacity) +
                                           "\nso space-charge data cannot be saved.\n"
                                           "Search for \"maximum...\" in the Help menu.");
  }

  // The current of space-charge-limited cathode ray i from the Child or
  // Langmuir law, and the charge that its points in the outer cathode
  // region give that region's segments; `first` moves to the ray's first
  // point beyond the region. False when the whole ray lies in the region.
  bool cathode_ray_current(int i, int& first, int last, int& end_point) {
    const std::vector<int>& ends = a.points.last_point;
    EmissionRecords& law = *a.emission;
    CathodeRayTables& t = cathode->rays;
    const std::size_t at = static_cast<std::size_t>(i - 1);
    const double dV = t.start_potentials[at] - t.surface_potentials[at];
    const std::span<double> sources(p.ray_source_table.values());
    const Vec3 start{p.ray_source_table(1, i), p.ray_source_table(2, i), p.ray_source_table(3, i)};
    int emitting = p.ray_plane_flags(1, i);
    if (cathode->thermal_energy < 1.0e-8) {
      CHILD_LAW(law, i, a.segment_count, a.segment_charges, 'a', p.ray_currents(1, i), a.pass_count, p.last_pass,
                t.start_times, dV, std::span<const int>(ends), emitting, start, sources);
    } else {
      const double w = t.emission_values[4 * at + 2];
      const double normal_energy = 0.5 * a.particle_mass * w * w / elementary_charge;
      double minimum = 0.0;
      int beyond = 0;
      const double guess = p.ray_currents(1, i);
      LANGMUIR_J(law, i, a.segment_count, p.ray_currents(1, i), minimum, a.segment_charges, dV, guess, accuracy,
                 beyond, 'a', normal_energy, t.start_times[at], a.pass_count, std::span<const int>(ends), emitting);
      if (beyond != 0) ++beyond_count;
    }
    p.ray_currents(2, i) = p.ray_currents(1, i);
    if (outer_region) {
      double charge_sum = 0.0;
      ADD_VIRTUAL_SPCH(*a.virtual_cathode, a.segment_count, first, last, end_point,
                       a.segment_charges.subspan(static_cast<std::size_t>(a.segment_count)), p.ray_currents(2, i),
                       charge_sum, run.saved_first_point);
      pass_total += charge_sum;
      if (end_point >= last) return false;
      first = end_point;
      sc.rays.ray_first_points[static_cast<std::size_t>(i)] = first;
    }
    return true;
  }

  // The steps first..last of ray i into cells (folded into the minimum
  // sector) or tubes; the charge they carry.
  double deposit_ray_steps(int i, int first, int last) {
    const double current = p.ray_currents(2, i);
    tc.ray = i;
    double ray_total = 0.0;
    for (int m = first + 1; m <= last; ++m) {
      const double t0 = a.points.value(m - 1, ray_point::t);
      const double t1 = a.points.value(m, ray_point::t);
      double dq = std::abs(t1 - t0) * current * 0.001;
      const Vec3 A{a.points.value(m - 1, 1), a.points.value(m - 1, 2), a.points.value(m - 1, 3)};
      const Vec3 B{a.points.value(m, 1), a.points.value(m, 2), a.points.value(m, 3)};
      if (run.tube_method == 0) {
        int pieces = 0;
        DEPOSIT_CHARGE(session, sc.mesh, dq, A, B, pieces, a.pieces);
        const double h = sc.mesh.cell_size;
        for (int k = 0; k < pieces; ++k) {
          const std::size_t K = static_cast<std::size_t>(k);
          Vec3 P;
          for (int j = 0; j < 3; ++j) {
            P[j] = sc.mesh.mesh_origin[static_cast<std::size_t>(j)] + h * a.pieces.piece_cells[K][static_cast<std::size_t>(j)] +
                   a.pieces.piece_offsets[K][j];
          }
          if (a.ray_symmetries[0] == 1) P.x = std::abs(P.x);
          if (a.ray_symmetries[1] == 1) P.y = std::abs(P.y);
          if (a.ray_symmetries[2] == 1) P.z = std::abs(P.z);
          if (a.ray_symmetries[3] == 1 && P.x < P.y) std::swap(P.x, P.y);
          cells->add(P, a.pieces.piece_charges[K]);
        }
      } else {
        const std::array<double, 6> p1{A.x, A.y, A.z, a.points.value(m - 1, 5), a.points.value(m - 1, 6),
                                       a.points.value(m - 1, 7)};
        const std::array<double, 6> p2{B.x, B.y, B.z, a.points.value(m, 5), a.points.value(m, 6), a.points.value(m, 7)};
        double energy = 0.0;
        if (tc.step_region_letter == 'n') {
          double v2 = 0.0;
          for (int j = 3; j < 6; ++j) {
            const double v = 0.5 * (p1[static_cast<std::size_t>(j)] + p2[static_cast<std::size_t>(j)]);
            v2 += v * v;
          }
          energy = v2 * a.particle_mass * 0.5 / elementary_charge;
        }
        DEPOSIT_CHARGE_TUBE(session, sc, tc, dq, p1, p2, t0, t1, energy);
      }
      ray_total += dq;
    }
    return ray_total;
  }

  Session& session;
  SpaceChargeState& sc;
  SpaceChargeDepositCall& a;
  SpaceChargeRun& run;
  RayPassState& p;
  // Whether the cathode's rays are space-charge limited, and whether this
  // pass deposits nothing.
  bool limited = false;
  bool skip = false;
  // The deposit of the rays: the cathode, whether it has an outer region,
  // the accuracy of the Langmuir solution, the tube context of the pass
  // and the cell deposit.
  CathodeData* cathode = nullptr;
  bool outer_region = false;
  double accuracy = 0.0;
  TubeDepositContext tc;
  std::unique_ptr<CellDeposit> cells;
  // The charge of the pass, and the rays whose minimum lay too deep.
  double pass_total = 0.0;
  int beyond_count = 0;
};

}  // namespace

void ADD_SPACECHARGE(Session& session, SpaceChargeState& sc, SpaceChargeDepositCall& a) {
  if (sc.run.space_charge_on == 0) return;
  RayChargeDeposit deposit(session, sc, a);
  deposit.prepare_pass();
  deposit.reflect_and_reset();
  deposit.deposit_rays();
  deposit.report_beyond_minimum();
  deposit.damp_cathode_total();
  deposit.report_quantisation();
  sc.rebuild_index();
}

std::vector<double> space_charge_save_block(const SpaceChargeState& sc, std::span<const double> segment_charges,
                                            int segment_count, int set_ray_count,
                                            std::span<const int> deposit_ray_ends) {
  std::vector<double> v;
  v.push_back(-1.0);
  for (int i = 0; i < segment_count; ++i) v.push_back(segment_charges[static_cast<std::size_t>(i)]);
  const bool tubes = sc.run.tube_method == 1;
  v.push_back(tubes ? 1.0 : 0.0);
  const int count = tubes ? sc.run.tube_count : sc.mesh.highest_cell;
  v.push_back(count + 0.1);
  v.push_back(sc.mesh.cell_size);
  for (int i = tubes ? 1 : 0; i <= count; ++i) v.push_back(sc.mesh.space_charges[static_cast<std::size_t>(i)]);
  if (tubes) {
    v.push_back(sc.run.averaging_radius);
    v.push_back(sc.run.averaging_diameter);
    for (int e = 1; e <= tube::values; ++e) {
      for (int k = 1; k <= count; ++k) v.push_back(sc.tubes.value(k, e));
    }
    for (int r = 1; r <= set_ray_count; ++r) {
      v.push_back(deposit_ray_ends[static_cast<std::size_t>(r - 1)] + 0.1);
      const std::size_t at = static_cast<std::size_t>(r - 1);
      const Vec3 s = at < sc.rays.ray_start_points.size() ? sc.rays.ray_start_points[at] : Vec3{};
      v.push_back(s.x);
      v.push_back(s.y);
      v.push_back(s.z);
    }
  } else {
    for (int j = 0; j < 3; ++j) {
      for (int i = 0; i <= count; ++i) v.push_back(sc.mesh.cell_points[static_cast<std::size_t>(i)][j]);
    }
    for (int j = 0; j < 3; ++j) v.push_back(sc.mesh.mesh_origin[static_cast<std::size_t>(j)]);
    for (int j = 0; j < 3; ++j) {
      v.push_back(sc.mesh.mesh_extent[static_cast<std::size_t>(j)] + 0.1);
      // A negative offset with 0.1 taken off, so that truncation gives it back.
      const int offset = sc.mesh.mesh_offset[static_cast<std::size_t>(j)];
      v.push_back(offset + (offset < 0 ? -0.1 : 0.1));
    }
  }
  return v;
}

}  // namespace tyx
