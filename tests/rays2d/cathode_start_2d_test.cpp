// The cathode sets of tyx2d: the Richardson density, the damping of an
// iteration, the emitting areas of a flat disc, the set-up of the keywords,
// the brightness stop, and a thermionic cathode iterated through TRAJINT
// with its iteration records (the emission laws and CATHODE_TRAJ are
// stand-ins here that follow Child's rule: current where the field pulls the
// particles off, none where it holds them back).
#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/constants.hpp"
#include "rays2d/cathode_start_2d.hpp"
#include "tests/rays2d/tracer_files_2d.hpp"

namespace tyx::rays2d_testing {
namespace {

using namespace tyx::rays2d;
using tyx::testing::RecordingUserInterface;

namespace sel = geometry2d::el;
constexpr double disc_pi = 3.141592653589793;

// V = slope x z: electrons are pulled off a cathode at z = 0 for slope > 0.
class Slope : public RayFieldSource2D {
 public:
  explicit Slope(double slope) : slope_(slope) {}
  double potential(double, double z, double) override { return slope_ * z; }
  std::array<double, 2> electric_field(double, double, double) override { return {0.0, -slope_}; }

 private:
  double slope_;
};

// A flat disc cathode of radius R at z = 0 in n ring segments.
geometry2d::SegmentTable flat_disc(int n, double R) {
  geometry2d::SegmentTable t;
  for (int k = 1; k <= n; ++k) {
    geometry2d::SegmentRecord& s = t[k];
    const double r1 = R * (k - 1) / n, r2 = R * k / n;
    s(sel::type_code) = 1.1;
    s(sel::first_end) = r1;
    s(sel::second_end) = r2;
    s(sel::mid_point) = 0.5 * (r1 + r2);
    s(sel::length) = r2 - r1;
    s(sel::unit_vector) = 1.0;
  }
  return t;
}

struct CathodeHarness : TracerFiles2D {
  RaySetCall call;
  RaySources2D sources;
  geometry2d::SegmentTable disc = flat_disc(4, 2.0);

  CathodeHarness() {
    call.step_length = 1.0e-9;
    call.default_max_step = 1.0e-8;
    call.final_time = 1.0e-5;
    call.print_level = 0;
    call.segment_table = &disc;
    call.test_planes = {{0.0, 1.0, 0.1, 0, 0, 0, 0, 0, 0, 0, -0.1}, {0.0, 1.0, 2.0, 0, 0, 0, 0, 0, 0, 0, -0.1}};
    call.ray_limits[5] = 3.0;
    // CATHODE_TRAJ: one ray per segment from 0.001 mm above its middle, at
    // 0.1 eV along the normal, with 1 mA/mm2 of its area.
    sources.cathode_traj = [this](Session&, const std::string&, int& count) {
      count = 4;
      CathodeState2D& c = records.cathode;
      for (int k = 1; k <= count; ++k) {
        records.ray_start(1, k) = disc[k](sel::mid_point);
        records.ray_start(2, k) = 0.001;
        records.ray_start(3, k) = 0.0;
        records.ray_start(4, k) = 1.0;
        records.ray_start(5, k) = 0.1;
        records.ray_start(6, k) = -cathode_source_area(disc[k], call.geometry_kind);
        c.normals(1, k) = 0.0;
        c.normals(2, k) = 1.0;
        c.surface_potential[static_cast<std::size_t>(k)] = 0.0;
      }
      c.previous_max_density = -1.0;
      c.temperature = 1500.0;
      c.work_function = 0.0;
    };
    // Child's rule: the start current where the field pulls electrons off,
    // 3 times it from the second pass on (the damping then halves the step).
    sources.child_law = [this](Session&, CathodeRayEmission2D& e) {
      const bool pulls = e.potential_difference > 0.0;
      e.current = pulls ? e.current * (call.space_charge_iteration > 0 ? 3.0 : 1.0) : 0.0;
      records.ray_plane_flags(1, e.ray) = pulls ? 1 : 0;
    };
  }
  // n thermionic cathode rays over a disc of radius 3 mm, ray k starting at
  // z = 0.001 + rise x k above its segment's middle with -1 mA.
  void thermionic_rays(int n, double rise) {
    disc = flat_disc(n, 3.0);
    records.ray_count = n;
    records.cathode_present = 1;
    records.cathode.thermionic_cathode = 1;
    for (int k = 1; k <= n; ++k) {
      records.ray_start(1, k) = disc[k](sel::mid_point);
      records.ray_start(2, k) = 0.001 + rise * k;
      records.ray_start(6, k) = -1.0;
    }
  }
  std::string trace(RayFieldSource2D& fields) {
    return stops([&] {
      TRAJINT(session, windowless, records, call, fields, sources);
      end_ray_coordinates_set(session, records);
    });
  }
};

TEST(CathodeRules, RichardsonDensityDampingAndDiscAreas) {
  EXPECT_NEAR(max_current_density(60.0, 1000.0, 0.0), 6.0e8, 1e-6);
  EXPECT_NEAR(max_current_density(60.0, 1000.0, 1000.0 / 11604.4), 6.0e8 / std::exp(1.0), 1e-4);
  // A current that triples is limited to twice the old; one that halves is
  // kept; one that grows by half is damped.
  EXPECT_EQ(damped_cathode_current(-3.0, -1.0, 0.5), -2.0);
  EXPECT_EQ(damped_cathode_current(0.5, 1.0, 0.5), 0.5);
  EXPECT_EQ(damped_cathode_current(1.5, 1.0, 0.5), 1.25);
  const struct {
    double entered, used;
    const char* warning;
  } damping[] = {{1.5, 0.98, "The damping constant cannot be > 1."},
                 {0.99, 0.98, "The damping constant cannot be > 0.98."},
                 {-0.2, 0.0, nullptr},
                 {0.5, 0.5, nullptr}};
  for (const auto& d : damping) {
    RecordingUserInterface ui;
    Session session{ui};
    EXPECT_EQ(checked_damping(session, d.entered), d.used) << d.entered;
    if (d.warning != nullptr) {
      EXPECT_NE(ui.pause_text().find(d.warning), std::string::npos) << ui.pause_text();
    } else {
      EXPECT_TRUE(ui.pauses.empty()) << d.entered;
    }
  }
  // The conical rings of a flat disc of radius R make up pi R^2.
  for (int n : {1, 7, 150}) {
    const geometry2d::SegmentTable disc = flat_disc(n, 3.0);
    double area = 0.0;
    for (int k = 1; k <= n; ++k) area += cathode_source_area(disc[k], 'c');
    EXPECT_NEAR(area, disc_pi * 9.0, 1e-12) << n;
    EXPECT_NEAR(cathode_source_area(disc[1], 'p'), 3.0 / n, 1e-15);
  }
}

// The checks and the constants of the keywords.
TEST(CathodeSetup, KeywordsCheckAndScaleTheirConstants) {
  Slope field(1000.0);
  {
    CathodeHarness h;
    h.call.charge_number = 1.0;
    h.call.mass_number = 1.0;
    h.sources.fowler_nord = [](Session&, CathodeRayEmission2D& e) { e.current = 1.0; };
    h.input("fie\n");
    // A field that pulls the positive particles off the cathode.
    Slope pulls_protons(-1000.0);
    ASSERT_EQ(h.trace(pulls_protons), "");
    const double m = 1822.858;
    const std::array<double, 4>& k = h.records.cathode.field_emission_constants;
    EXPECT_NEAR(k[1], 6830900.0 * -std::sqrt(m), 1e-6 * 6830900.0 * std::sqrt(m));
    EXPECT_EQ(k[2], 0.0015414);
    EXPECT_NEAR(k[3], 9.7596e-08 / std::sqrt(m), 1e-20);
  }
  // The charges after the last segment are cleared by "the" and "us1" once
  // the set is known to be the first, before the other checks.
  const struct {
    const char* name;
    std::string lines;
    int planes;
    double mass_number;
    double assumed;
    int iteration;
    const char* message;
    int clears;
  } rows[] = {
      {"ext for two electron masses", "ext\n", 2, 2.0 / 1822.858, 1e10, 0,
       "Particles must be electrons for extended Schottky emission", 0},
      {"the with one test plane", "the\n", 1, 1.0 / 1822.858, 1e10, 0, "at least two test", 1},
      {"ext with one test plane", "ext\n", 1, 1.0 / 1822.858, 1e10, 0, "at least two test", 0},
      {"total energies", "the\n", 2, 1.0 / 1822.858, 100.0, 0, "energies must be entered as kinetic energies.", 1},
      {"ite without a cathode", "ite\n1 0.5 2\n", 2, 1.0 / 1822.858, 1e10, 0,
       "\"Iterative\" space_charge calculation", 0},
      {"the in a later pass", "the\n", 2, 1.0 / 1822.858, 1e10, 1, "called as the first set of Rays", 0},
      {"us1 in a later pass", "us1\nemit.dat\n", 2, 1.0 / 1822.858, 1e10, 1, "called as the first set of Rays", 0},
      {"us1 with one test plane", "us1\nemit.dat\n", 1, 1.0 / 1822.858, 1e10, 0, "at least two test", 1},
  };
  for (const auto& row : rows) {
    CathodeHarness h;
    h.call.mass_number = row.mass_number;
    h.call.assumed_potential = row.assumed;
    h.call.space_charge_iteration = row.iteration;
    h.call.test_planes.resize(static_cast<std::size_t>(row.planes));
    int clears = 0;
    h.sources.clear_virtual_charges = [&](Session&) { ++clears; };
    h.input(row.lines);
    const std::string error = h.trace(field);
    EXPECT_NE(error.find(row.message), std::string::npos) << row.name << ": " << error;
    EXPECT_EQ(clears, row.clears) << row.name;
  }
  // "fie" by the mesh method is traced by the direct method, with a note;
  // "us1" takes the user data file name up to its first blank.
  {
    CathodeHarness h;
    h.call.method_letter = 'm';
    h.sources.fowler_nord = [](Session&, CathodeRayEmission2D& e) { e.current = -1.0; };
    h.input("fie\n");
    ASSERT_EQ(h.trace(field), "");
    EXPECT_NE(h.output().find("Ray tracing method has been changed from\nmesh to direct for a field emission cathode"),
              std::string::npos);
  }
  {
    CathodeHarness h;
    h.input("us1\nemit.dat the user's cathode data\n");
    ASSERT_EQ(h.trace(field), "");
    EXPECT_EQ(h.records.cathode.user_file_name, "emit.dat");
  }
  // Without CATHODE_TRAJ the run stops naming it.
  CathodeHarness h;
  h.sources.cathode_traj = nullptr;
  h.input("the\n");
  EXPECT_NE(h.trace(field).find("The cathode set needs CATHODE_TRAJ"), std::string::npos);
}

// A cathode whose field holds the electrons back emits nothing: the run
// stops with the brightness message and the currents in the ray output
// file; in a focus trial it returns the artificial focus instead, with the
// input at the first ray-set line.
TEST(CathodeStart, RepulsiveCathodeStopsOrGivesTheArtificialFocus) {
  Slope field(-1000.0);
  {
    CathodeHarness h;
    h.input("the\n");
    const std::string error = h.trace(field);
    EXPECT_NE(error.find("Average cathode brightness (see Help) =  0.000E+00 A/ster.cm**2"), std::string::npos)
        << error;
    EXPECT_NE(error.find("Calculation is therefore stopped"), std::string::npos);
    EXPECT_NE(h.output().find("Rays and currents:\n    1  0.000E+00\n"), std::string::npos) << h.output();
  }
  CathodeHarness h;
  h.call.focus_control = -1;  // an optimisation runs
  h.call.print_level = 1;
  h.input("comment\nthe\n");
  ASSERT_EQ(h.trace(field), "");
  EXPECT_EQ(h.records.artificial_focus, 1);
  EXPECT_EQ(h.records.pass.run_stopped, 1);
  const std::string box = h.box_text();
  EXPECT_NE(box.find("A high, artificial focus size will be returned"), std::string::npos) << box;
  EXPECT_EQ(box.find("stopped"), std::string::npos) << box;
  std::string next;
  h.session.units.read_record(channel::input_data, next);
  EXPECT_EQ(next.substr(0, 3), "the");
}

// A thermionic cathode iterated three times: the iteration line sets the
// maximum density and the damping, the currents are damped against the
// previous pass, the records report each iteration, and the last one has no
// "Next cathode iteration:" and the temperature-limit note.
TEST(CathodeIteration, ThermionicCathodeIteratesAndReports) {
  CathodeHarness h;
  Slope field(1000.0);
  h.call.reflect_z = 1;
  h.input("the\nite\n2.0 0.5 3\n");
  ASSERT_EQ(h.trace(field), "");
  const double area = disc_pi * 4.0;
  EXPECT_NEAR(h.records.cathode.total_area, area, 1e-12);
  EXPECT_NEAR(h.records.set_total_current, -area, 1e-12);
  // r-z: only the z = 0 reflection doubles the current.
  std::string out = h.output();
  EXPECT_NE(out.find("Information on the cathode iteration   0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("before 1 symmetry reflections = " + fio::write("(1P,E11.4)", -area) + "mA   \n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("after symmetry reflections = " + fio::write("(1P,E11.4)", -2.0 * area)), std::string::npos);
  EXPECT_NE(out.find("(   4 rays succeed in starting,    4 cross test plane)"), std::string::npos) << out;

  // The second pass reads "ite": density 2 (twice the start's), damping 0.5.
  h.call.space_charge_iteration = 1;
  ASSERT_EQ(h.trace(field), "");
  EXPECT_EQ(h.records.cathode.space_charge_iterations, 3);
  EXPECT_EQ(h.records.cathode.damping, 0.5);
  EXPECT_EQ(h.records.cathode.max_current_density, -2.0);
  // The law gives 3 x 2 = 6 times the first current: damped to twice it.
  EXPECT_NEAR(h.records.set_total_current, -2.0 * area, 1e-12);
  out = h.output();
  EXPECT_NE(out.find("Information on the cathode iteration   1\n"), std::string::npos);
  EXPECT_NE(out.find("Next cathode iteration:"), std::string::npos);
  EXPECT_EQ(out.find("temperature limited"), std::string::npos);

  // The last iteration: no C3, and the note (1.5 x 6 >= 2).
  h.call.space_charge_iteration = 3;
  h.call.space_charge_iterations = 3;
  h.session.units.close(channel::ray_output);
  h.session.units.open(channel::ray_output, h.dir.file("rays.out"), {fio::OpenStatus::replace});
  ASSERT_EQ(h.trace(field), "");
  out = h.output();
  EXPECT_NE(out.find("Information on the cathode iteration   3\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("Next cathode iteration:"), std::string::npos) << out;
  EXPECT_NE(out.find("cathode current is effectively temperature limited."), std::string::npos) << out;
  EXPECT_NE(h.ui.pause_text().find("The maximum current density from any part of cathode ="), std::string::npos);
}

// The potentials of the emission start evaluated side by side give the
// currents and potentials of one thread, bit for bit.
TEST(CathodeStart, OneAndEightThreadsGiveTheSameStart) {
  class Curved : public RayFieldSource2D {
   public:
    double potential(double r, double z, double) override { return 100.0 * std::sin(r) * std::exp(z) + z; }
    std::array<double, 2> electric_field(double, double, double) override { return {0.0, 0.0}; }
  };
  std::vector<std::vector<double>> results;
  for (int threads : {1, 8}) {
    CathodeHarness h;
    h.thermionic_rays(300, 0.001);
    h.call.make_worker_fields = [] { return std::make_unique<Curved>(); };
    RaySetRecords& r = h.records;
    Curved field;
    double requested = 3e-4;
    char method = 'd';
    omp_set_num_threads(threads);
    CathodeContext2D c{h.session, h.windowless, r, h.call, field, h.sources, requested, method, electron_mass, -1.0};
    ASSERT_TRUE(cathode_emission_start(c));
    omp_set_num_threads(omp_get_num_procs());
    std::vector<double> v(r.cathode.start_potential.begin(), r.cathode.start_potential.begin() + 301);
    v.insert(v.end(), r.cathode.surface_potential.begin(), r.cathode.surface_potential.begin() + 301);
    for (int k = 1; k <= 300; ++k) v.push_back(r.ray_current(1, k));
    v.push_back(r.set_total_current);
    results.push_back(v);
  }
  ASSERT_EQ(results[0].size(), results[1].size());
  EXPECT_EQ(std::memcmp(results[0].data(), results[1].data(), results[0].size() * sizeof(double)), 0);
  EXPECT_NE(results[0][150], 0.0);

  // A worker that fails leaves the evaluation to the run's own fields, in
  // order.
  class Failing : public RayFieldSource2D {
   public:
    double potential(double r, double, double) override {
      if (r > 1.0) throw std::runtime_error("worker failure");
      return 0.0;
    }
    std::array<double, 2> electric_field(double, double, double) override { return {0.0, 0.0}; }
  };
  CathodeHarness h;
  h.thermionic_rays(300, 0.0);
  h.call.make_worker_fields = [] { return std::make_unique<Failing>(); };
  RaySetRecords& r = h.records;
  Slope field(1000.0);
  double requested = 3e-4;
  char method = 'd';
  CathodeContext2D c{h.session, h.windowless, r, h.call, field, h.sources, requested, method, electron_mass, -1.0};
  ASSERT_TRUE(cathode_emission_start(c));
  EXPECT_DOUBLE_EQ(r.cathode.start_potential[300], 1.0);
  EXPECT_DOUBLE_EQ(r.cathode.start_potential[1], 1.0);
}

// A cathode with initial velocities emits by the Langmuir law in its first
// pass and in the passes of its iteration.
TEST(CathodeIteration, LangmuirCathodeKeepsItsLawInTheIteration) {
  CathodeHarness h;
  Slope field(1000.0);
  const auto traj = h.sources.cathode_traj;
  h.sources.cathode_traj = [&](Session& s, const std::string& k, int& count) {
    traj(s, k, count);
    h.records.cathode.thermal_velocities = 1;
    // The set-up's layout: tangent, across, normal samples.
    for (int ray = 1; ray <= count; ++ray) {
      h.records.cathode.emission_record(1, ray) = 3.0e5;
      h.records.cathode.emission_record(2, ray) = 2.0e5;
      h.records.cathode.emission_record(3, ray) = 1.0e5;
    }
  };
  int langmuir_calls = 0;
  h.sources.child_law = nullptr;
  h.sources.langmuir_j = [&](Session&, CathodeRayEmission2D& e) {
    ++langmuir_calls;
    // The energy across the gap is that of the normal sample.
    EXPECT_NEAR(e.initial_energy, 0.5 * electron_mass * 1.0e10 / 1.602189e-19, 1e-12);
    // The minimum has the sign of the charge.
    e.langmuir_value = -2.0;
  };
  h.input("the\nite\n2.0 0.5 3\n");
  ASSERT_EQ(h.trace(field), "");
  EXPECT_EQ(langmuir_calls, 4);
  // The Langmuir value goes to the tracer's own fourth place; the normal
  // sample stays for the space charge.
  EXPECT_EQ(h.records.cathode.emission_record(4, 1), 2.0);
  EXPECT_EQ(h.records.cathode.emission_record(3, 1), 1.0e5);
  h.call.space_charge_iteration = 1;
  ASSERT_EQ(h.trace(field), "");
  EXPECT_EQ(langmuir_calls, 8);
}

// A thermionic ray starts with the energy gained from the cathode surface
// to its start point, plus, with thermal velocities, the energies of its
// three emission samples and the Langmuir value; its velocity is the normal
// speed along the normal, the tangent sample along the tangent and the
// across sample about the axis, rescaled to the start speed.
TEST(CathodeStart, ThermionicRaysStartWithTheirEmissionSamples) {
  const double c1 = 3.0e5, c2 = 2.0e5, c3 = 1.0e5;
  for (const bool thermal : {false, true}) {
    SCOPED_TRACE(thermal ? "Langmuir" : "Child");
    CathodeHarness h;
    Slope field(1000.0);
    const auto traj = h.sources.cathode_traj;
    h.sources.cathode_traj = [&](Session& s, const std::string& k, int& count) {
      traj(s, k, count);
      for (int ray = 1; ray <= count; ++ray) h.records.ray_start(5, ray) = 0.0;
      if (!thermal) return;
      h.records.cathode.thermal_velocities = 1;
      h.records.nonmeridional_flag = 1;
      h.records.meridional_flag = 0;
      for (int ray = 1; ray <= count; ++ray) {
        h.records.cathode.emission_record(1, ray) = c1;
        h.records.cathode.emission_record(2, ray) = c2;
        h.records.cathode.emission_record(3, ray) = c3;
      }
    };
    h.sources.langmuir_j = [&](Session&, CathodeRayEmission2D& e) {
      h.records.ray_plane_flags(1, e.ray) = 1;
      h.records.start_times[static_cast<std::size_t>(e.ray - 1)] = 2.5e-9;
      e.langmuir_value = -0.25;  // charge number x -0.25 V: 0.25 eV
    };
    h.input("the\n");
    ASSERT_EQ(h.trace(field), "");
    // The start point is 0.001 mm above the surface at 0 V: 1 eV gained.
    const double samples = thermal ? 0.5 * electron_mass * (c1 * c1 + c2 * c2 + c3 * c3) / 1.602189e-19 + 0.25 : 0.0;
    const double E = 1.0 + samples;
    const double s = std::sqrt(2.0 * 1.602189e-19 * E / electron_mass);
    for (int k = 1; k <= 4; ++k) {
      SCOPED_TRACE(k);
      const double r = h.disc[k](sel::mid_point);
      EXPECT_NEAR(h.records.ray_start(5, k), E, 1e-9);
      EXPECT_NEAR(h.records.ray_start(3, k), thermal ? c1 : 0.0, 1e-6);
      EXPECT_NEAR(h.records.ray_start(4, k), s, 1e-6 * s);
      EXPECT_NEAR(h.records.start_phi(2, k), thermal ? c2 / r : 0.0, 1e-9);
    }
    // The Ray coordinates file: the first point of ray 1 at its speed, and
    // for the Langmuir rays at the start time of their emission.
    const std::vector<double> f = h.yzz();
    ASSERT_GE(f.size(), 8u);
    ASSERT_EQ(f[0], 1.0e8);
    EXPECT_NEAR(f[5], E, 1e-9);
    const double v = thermal ? std::sqrt(f[3] * f[3] + f[4] * f[4] + c2 * c2 * (s * s) / (s * s + c1 * c1 + c2 * c2))
                             : std::hypot(f[3], f[4]);
    EXPECT_NEAR(v, s, 1e-6 * s);
    EXPECT_NEAR(f[7], thermal ? 2.5e-9 : 0.0, 1e-20);
  }
}

// A field-emission ray takes its first step over the distance of its field
// point from the cathode, half its segment's length, at its start speed
// (the set's first step is 1e-4 mm): in a uniform field its first step
// takes d / v0 and it moves d + a t^2 / 2. The surface potential lies 1 V
// above the start potential (0.01 V), so the ray starts with 1 eV.
TEST(CathodeStart, FieldEmissionRaysFirstStepIsTheirFieldPointDistance) {
  for (const char* keyword : {"fie", "ext"}) {
    SCOPED_TRACE(keyword);
    CathodeHarness h;
    Slope field(10.0);
    h.call.step_as_length = 1;
    h.call.step_length = 1.0e-4;
    h.call.default_max_step = 1.0;
    h.call.voltages = {0.0, 1000.0};
    h.call.final_time = 1.0;
    const auto traj = h.sources.cathode_traj;
    h.sources.cathode_traj = [&](Session& s, const std::string& k, int& count) {
      traj(s, k, count);
      for (int ray = 1; ray <= count; ++ray) {
        h.records.ray_start(5, ray) = 0.0;
        h.records.cathode.surface_potential[static_cast<std::size_t>(ray)] = 0.01 - 1.0;
      }
    };
    // The surface potentials of the set-up are kept.
    h.call.inaccuracy_given = 1e-12;
    const auto emits = [&](Session&, CathodeRayEmission2D& e) {
      e.current = -1.0;
      h.records.ray_plane_flags(1, e.ray) = 1;
    };
    h.sources.fowler_nord = emits;
    h.sources.schottky = emits;
    h.input(std::string(keyword) + "\n");
    ASSERT_EQ(h.trace(field), "");
    const std::vector<double> f = h.yzz();
    ASSERT_GE(f.size(), 15u);
    ASSERT_EQ(f[0], 1.0e8);
    // Segments of 0.5 mm: d = 0.25 mm at the start speed, and the distance
    // of uniform acceleration in that time.
    const double v0 = std::sqrt(2.0 * 1.602189e-19 / electron_mass);  // 1 eV, m/s = mm/ms
    const double a = 1.758805e11 * 10.0 * 1.0e3 * 1.0e-3;                // mm/ms^2 in 10 V/mm
    const double t = 0.25 / v0;
    EXPECT_NEAR(f[5], 1.0, 1e-9);
    EXPECT_NEAR(f[14] - f[7], t, 1e-9 * t);
    EXPECT_NEAR(f[9] - f[2], 0.25 + 0.5 * a * t * t, 1e-6);
  }
}

// Field-emission and Schottky rays start with the energy gained from the
// surface (1 eV here: 0.001 mm out in 1000 V/mm) and the share of their
// emission with the factor F their law hands back: field emission less the
// work function W and c3 F, plus "xa" or made "xs"; its transverse speeds
// sqrt(2 e F c_i / m) (with "xs" those of 1e-30 J); Schottky plus
// c3^2 m F / 2e, its transverse speed c1. A user law's start direction is
// kept; a ray whose energy is not above 0 is not started.
TEST(CathodeStart, FieldEmissionAndSchottkyRaysStartWithTheirFactor) {
  const double e = 1.602189e-19, m = electron_mass;
  const auto speed = [&](double energy) { return std::sqrt(2.0 * e * energy / m); };
  const struct {
    const char* name;
    const char* keyword;
    double W, F, c1, c2, c3;
    int xa_given;
    double xa;
    int xs_given;
    double xs;
    bool user_direction;
    double energy;  // expected start energy; not above 0: not started
    double vr;      // expected radial start speed (before the rescaling to the energy)
  } rows[] = {
      {"field emission", "fie", 0.3, 0.1, 1.5, 0.5, 2.0, 0, 0.0, 0, 0.0, false, 0.5, std::sqrt(2.0 * e * 0.15 / m)},
      {"with xa", "fie", 0.3, 0.1, 1.5, 0.5, 2.0, 1, 0.25, 0, 0.0, false, 0.75, std::sqrt(2.0 * e * 0.15 / m)},
      {"with xs", "fie", 0.3, 0.1, 1.5, 0.5, 2.0, 0, 0.0, 1, 2.0, false, 2.0, std::sqrt(2.0e-30 / m)},
      {"negative tangent value", "fie", 0.0, 0.2, -0.5, 0.0, 1.0, 0, 0.0, 0, 0.0, false, 0.8,
       -std::sqrt(2.0 * e * 0.1 / m)},
      {"below the barrier", "fie", 1.5, 0.1, 1.5, 0.5, 2.0, 0, 0.0, 0, 0.0, false, -0.7, 0.0},
      {"extended Schottky", "ext", 4.5, 2.0, 1.0e5, 0.0, 3.0e5, 0, 0.0, 0, 0.0, false,
       1.0 + 3.0e5 * 3.0e5 * m * 0.5 * 2.0 / e, 1.0e5},
      {"user direction", "us2", 0.0, 0.1, 1.5, 0.5, 2.0, 0, 0.0, 0, 0.0, true, 0.8, 0.6},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    CathodeHarness h;
    Slope field(1000.0);
    const auto traj = h.sources.cathode_traj;
    h.sources.cathode_traj = [&](Session& s, const std::string& k, int& count) {
      traj(s, k, count);
      count = 1;
      CathodeState2D& c = h.records.cathode;
      c.emission_value = row.W;
      c.emission_record(1, 1) = row.c1;
      c.emission_record(2, 1) = row.c2;
      c.emission_record(3, 1) = row.c3;
      h.records.fe_xa_given = row.xa_given;
      h.records.fe_xa = row.xa;
      h.records.fe_xs_given = row.xs_given;
      h.records.fe_xs = row.xs;
    };
    const auto law = [&](Session&, CathodeRayEmission2D& em) {
      em.current = -1.0;
      em.field_factor = row.F;
      h.records.ray_plane_flags(1, em.ray) = 1;
      if (row.user_direction) {
        h.records.ray_start(3, em.ray) = 0.6;
        h.records.ray_start(4, em.ray) = 0.8;
        em.user_start_velocity = 1;
      }
    };
    h.sources.fowler_nord = law;
    h.sources.schottky = law;
    h.input(std::string(row.keyword) + (std::string(row.keyword) == "us2" ? "\nemit.dat\n" : "\n"));
    // A set whose one ray is not started ends with "All the rays have failed.".
    const std::string stop = h.trace(field);
    if (row.energy <= 0.0) {
      EXPECT_NE(stop.find("All the rays have failed."), std::string::npos) << stop;
    } else {
      ASSERT_EQ(stop, "");
    }
    const std::vector<double> f = h.yzz();
    ASSERT_GE(f.size(), 2u);
    ASSERT_EQ(f[0], 1.0e8);
    EXPECT_NEAR(h.records.ray_start(5, 1), row.energy, 1e-9);
    if (row.energy <= 0.0) {
      EXPECT_EQ(f[1], 1.0e9);
      EXPECT_NE(h.output().find("Not started, initial kinetic energy is negative,"), std::string::npos);
      EXPECT_EQ(h.records.ray_started[0], 0);
      continue;
    }
    ASSERT_GE(f.size(), 15u);
    EXPECT_NEAR(f[5], row.energy, 1e-9);
    const double s = speed(row.energy);
    EXPECT_NEAR(h.records.ray_start(3, 1), row.vr, 1e-9 * std::fabs(row.vr) + 1e-12);
    EXPECT_NEAR(h.records.ray_start(4, 1), row.user_direction ? 0.8 : s, 1e-9 * s);
    // The first point: the direction of the start values at the speed of
    // the start energy.
    const double v = std::hypot(row.vr, row.user_direction ? 0.8 : s);
    EXPECT_NEAR(f[3], row.vr * s / v, 1e-9 * s);
    EXPECT_NEAR(std::hypot(f[3], f[4]), s, 1e-9 * s);
  }
}

// The azimuthal speed of a non-meridional field-emission ray is w2 =
// sqrt(2 e F c2 / m), its rate w2 / r.
TEST(CathodeStart, NonMeridionalFieldEmissionRayTakesItsAzimuthalSpeed) {
  CathodeHarness h;
  Slope field(1000.0);
  const auto traj = h.sources.cathode_traj;
  h.sources.cathode_traj = [&](Session& s, const std::string& k, int& count) {
    traj(s, k, count);
    h.records.nonmeridional_flag = 1;
    h.records.meridional_flag = 0;
    for (int ray = 1; ray <= count; ++ray) {
      h.records.cathode.emission_record(2, ray) = 0.5;
      h.records.cathode.emission_record(3, ray) = 1.0;
    }
  };
  h.sources.fowler_nord = [&](Session&, CathodeRayEmission2D& em) {
    em.current = -1.0;
    em.field_factor = 0.2;
    h.records.ray_plane_flags(1, em.ray) = 1;
  };
  h.input("fie\n");
  ASSERT_EQ(h.trace(field), "");
  const double w2 = std::sqrt(2.0 * 1.602189e-19 * 0.1 / electron_mass);
  for (int k = 1; k <= 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(h.records.ray_start(5, k), 0.8, 1e-9);
    EXPECT_NEAR(h.records.start_phi(2, k), w2 / h.disc[k](sel::mid_point), 1e-9 * w2);
  }
}

// From the first iteration on (with the search on), a cathode ray whose
// current density is below the least of its kind is not started:
// thermionic 1e-6 mA/mm2, the others 0.01 mA/mm2.
TEST(CathodeStart, NotStartedCathodeRaysTable) {
  const struct {
    int thermionic;
    double density;
    int iteration;
    int search;
    double energy;
    CathodeNotStarted2D why;
  } rows[] = {
      {1, 5.0e-7, 1, 1, 1.0, CathodeNotStarted2D::thermionic_density},
      {1, 2.0e-6, 1, 1, 1.0, CathodeNotStarted2D::started},
      {0, 2.0e-6, 1, 1, 1.0, CathodeNotStarted2D::density},
      {0, 0.005, 2, 1, 1.0, CathodeNotStarted2D::density},
      {0, 0.02, 1, 1, 1.0, CathodeNotStarted2D::started},
      {0, 0.005, 0, 1, 1.0, CathodeNotStarted2D::started},  // the first pass
      {0, 0.005, 1, 0, 1.0, CathodeNotStarted2D::started},  // search disabled
      {1, 1.0, 1, 1, 0.0, CathodeNotStarted2D::energy},     // energy 0 is not started
      {0, 1.0, 0, 1, -1e-9, CathodeNotStarted2D::energy},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.thermionic << " " << row.density << " " << row.iteration << " "
                                    << row.search << " " << row.energy);
    RaySetRecords r;
    RaySetCall call;
    r.cathode.thermionic_cathode = row.thermionic;
    r.source_area[0] = 2.0;
    r.ray_current(1, 1) = -row.density * 2.0;
    call.space_charge_iteration = row.iteration;
    call.density_search = row.search;
    EXPECT_EQ(cathode_not_started(r, call, 1, row.energy), row.why);
  }
  EXPECT_EQ(cathode_not_started_reason(CathodeNotStarted2D::thermionic_density),
            "Not started, current density less than 0.000001mA/square mm.\n"
            "(To disable this search for \"disable\" in Help.)");
  EXPECT_EQ(cathode_not_started_reason(CathodeNotStarted2D::density),
            "Not started, current density less than 0.01mA/square mm.\n"
            "(To disable this search for \"disable\" in Help.)");
  EXPECT_EQ(cathode_not_started_reason(CathodeNotStarted2D::started), "");
}

// The steps after the first of a cathode ray: at steps 2 and 3 at most the
// first step's length, at 4 and 5 at most sqrt(longest x first); a ray of
// individual rays doubles its step time from step to step. Lengths are the
// step's time times the speed at its start (first 1e-3 mm, longest 5e-3 mm,
// so that a fifth of the longest is the first).
TEST(CathodeStart, StepsTwoToFiveOfACathodeRayAreLimited) {
  const double first = 1.0e-3, longest = 5.0e-3;
  struct Step {
    double dt, length;
  };
  const auto steps_of = [](const std::vector<double>& f) {
    std::vector<Step> out;
    for (std::size_t p = 8; p + 7 <= f.size() && f[p] < 1e7; p += 7) {
      const double v = std::hypot(f[p - 7 + 2], f[p - 7 + 3]);
      const double dt = f[p + 6] - f[p - 7 + 6];
      out.push_back({dt, dt * v});
    }
    return out;
  };
  const auto trace = [&](const std::string& lines) {
    CathodeHarness h;
    Slope field(10.0);
    h.call.step_as_length = 1;
    h.call.step_length = first;
    h.call.default_max_step = longest;
    h.call.final_time = 1.0;
    h.input(lines);
    EXPECT_EQ(h.trace(field), "");
    return steps_of(h.yzz());
  };
  const std::vector<Step> cathode = trace("the\n");
  const std::vector<Step> individual = trace("set\n0.5, 0.001, 0.0, 1.0, 1.0, 0.0\nl\n");
  ASSERT_GE(cathode.size(), 7u);
  ASSERT_GE(individual.size(), 4u);
  // The limits set after steps 2 and 3 hold steps 3 and 4 to the first
  // step, those after 4 and 5 steps 5 and 6 to sqrt(longest x first).
  const double mean = std::sqrt(longest * first);
  EXPECT_NEAR(cathode[0].length, first, 1e-9 * first);
  for (std::size_t n : {2u, 3u}) EXPECT_NEAR(cathode[n].length, first, 1e-9 * first) << "step " << n + 1;
  EXPECT_LE(cathode[4].length, mean * (1.0 + 1e-9));
  EXPECT_NEAR(cathode[5].length, mean, 1e-9 * mean);
  EXPECT_GT(cathode[6].length, 2.0 * mean);
  // Without them: the mean of the first and the longest, then the longest.
  EXPECT_NEAR(individual[2].length, 0.5 * (first + longest), 1e-9 * first);
  EXPECT_NEAR(individual[3].length, longest, 1e-9 * longest);
}

// The reflections counted by the report, and its number form.
TEST(CathodeIteration, ReportCountsTheReflectionsOfTheSystem) {
  const struct {
    char kind;
    int reflect_r, reflect_z;
    int reflections;
  } rows[] = {{'c', 1, 0, 0}, {'c', 1, -1, 1}, {'p', 1, 0, 1}, {'p', -1, 1, 2}};
  for (const auto& row : rows) {
    CathodeHarness h;
    RaySetRecords& r = h.records;
    h.call.geometry_kind = row.kind;
    h.call.reflect_r = row.reflect_r;
    h.call.reflect_z = row.reflect_z;
    h.call.output_headers = 0;
    r.ray_count = 2;
    r.cathode.thermionic_cathode = 0;
    for (int k = 1; k <= 2; ++k) {
      r.ray_started[static_cast<std::size_t>(k - 1)] = 1;
      r.ray_plot_end[static_cast<std::size_t>(k - 1)] = 3 * k;
      r.ray_plane_flags(2, k) = 1;
      r.plane_currents(2, k) = 0.25;
    }
    CATHODE_ITERATION_REPORT(h.session, r, h.call);
    const std::string out = h.output();
    if (row.reflections == 0) {
      EXPECT_EQ(out, "   0  5.0000E-01    2    2  0.000E+00  0.000E+00  0.000E+00  0.000E+00\n") << row.kind;
    } else {
      const double after = 0.5 * (1 << row.reflections);
      EXPECT_EQ(out.substr(0, 42), fio::write("(2I4,1P,2E12.4,2I5)", 0, row.reflections, 0.5, after, 2, 2)) << out;
    }
    const std::string box = h.box_text();
    EXPECT_NE(box.find(row.reflections == 0 ? "Information on the above cathode iteration   0"
                                            : "Information on the cathode iteration   0"),
              std::string::npos)
        << box;
    // The records in the box say a next iteration follows (10000 != 0).
    EXPECT_NE(box.find("Next cathode iteration:"), std::string::npos);
  }
  // The temperature-limit note belongs to thermionic cathodes only.
  for (int thermionic : {0, 1}) {
    CathodeHarness h;
    RaySetRecords& r = h.records;
    r.ray_count = 1;
    r.cathode.thermionic_cathode = thermionic;
    r.cathode.space_charge_iterations = 2;
    r.cathode.max_current_density = -1.0;
    r.cathode.max_cathode_density = 5.0;
    h.call.space_charge_iteration = 2;
    CATHODE_ITERATION_REPORT(h.session, r, h.call);
    EXPECT_EQ(h.output().find("temperature limited") != std::string::npos, thermionic == 1) << thermionic;
    EXPECT_EQ(h.output().find("Next cathode iteration:"), std::string::npos);
  }
}

}  // namespace
}  // namespace tyx::rays2d_testing
