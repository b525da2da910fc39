// The ray tracer of tyx2d driven through TRAJINT: rays in the uniform field
// of two long strips (x-z) and of a wide plane capacitor (r-z) against the
// closed-form parabola, the exact relativistic start speed, the records of
// the Ray coordinates file and their read-back, the bad inputs of a ray set
// with their messages, the run control, and rays side by side.
#include <gtest/gtest.h>

#include <omp.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/constants.hpp"
#include "rays2d/meridional_integrator.hpp"
#include "rays2d/trajint2d.hpp"
#include "rays3d/endless_ray_guard.hpp"
#include "rays3d/ray_set_lines.hpp"
#include "tests/support/endless_ray_stop.hpp"
#include "tests/support/recording_ui.hpp"
#include "tests/support/scratch_dir.hpp"

namespace tyx::rays2d_testing {
namespace {

using namespace tyx::rays2d;
using tyx::testing::file_text;
using tyx::testing::make_file;
using tyx::testing::RecordingUserInterface;
using tyx::testing::ScratchDir;

// The field between two plates at z = 0 (potential v1) and z = gap (v2),
// long strips in an x-z system or a wide capacitor in an r-z system: the
// same uniform field Ez = -(v2 - v1) / gap.
class UniformGap : public RayFieldSource2D {
 public:
  UniformGap(double v1, double v2, double gap) : v1_(v1), v2_(v2), gap_(gap) {}
  double potential(double, double z, double) override { return v1_ + (v2_ - v1_) * z / gap_; }
  std::array<double, 2> electric_field(double, double, double) override { return {0.0, -(v2_ - v1_) / gap_}; }
  double ez() const { return -(v2_ - v1_) / gap_; }

 private:
  double v1_, v2_, gap_;
};

// A tracing call with its files in a fresh directory: the input data file
// on channel 4, the ray output file on 7, the Ray coordinates file on 5 and
// the information box recorded.
struct Harness {
  ScratchDir dir;
  RecordingUserInterface ui;
  Session session{ui};
  WindowlessTracerFrame windowless;
  TracerFrame* frame = &windowless;
  RaySetRecords records;
  RaySetCall call;
  std::vector<std::string> box;

  Harness() {
    session.units.attach_sink(channel::info_box, [this](std::string_view r) { box.emplace_back(r); });
    session.units.open(channel::ray_output, dir.file("rays.out"), {fio::OpenStatus::replace});
    session.units.open(channel::ray_coordinates, dir.file("rays.yzz"),
                       {fio::OpenStatus::replace, fio::Position::asis, fio::Access::direct, 8});
    // A proton, kinetic energies, steps in ms.
    call.charge_number = 1.0;
    call.mass_number = 1.0;
    call.voltages = {0.0, -1000.0};
    call.step_inaccuracy = 3.0e-6;
    call.requested_inaccuracy = 3.0e-6;
    call.step_length = 1.0e-6;
    call.default_max_step = 1.0e-5;
    call.final_time = 2.0e-4;
  }
  void input(const std::string& text) {
    make_file(dir.file("data.dat"), text);
    session.units.open(channel::input_data, dir.file("data.dat"), {fio::OpenStatus::old});
  }
  // Runs the call; the text of the error box, "" when the set ended normally.
  std::string run(RayFieldSource2D& fields) {
    try {
      TRAJINT(session, *frame, records, call, fields);
      end_ray_coordinates_set(session, records);
    } catch (const RunAborted&) {
      return ui.error_text();
    }
    return "";
  }
  std::vector<double> yzz() {
    session.units.flush(channel::ray_coordinates);
    std::vector<double> v;
    for (long long k = 1;; ++k) {
      double x = 0.0;
      if (session.units.read_real(channel::ray_coordinates, k, x) != fio::IoStat::ok) break;
      v.push_back(x);
    }
    return v;
  }
  std::string output() {
    session.units.flush(channel::ray_output);
    return file_text(dir.file("rays.out"));
  }
};

constexpr double proton_q_over_m = 1.758805e11 / 1822.858;

// A proton of 100 eV from (r0, 0) in the field Ez of a gap: every point of
// the Ray coordinates file lies on the parabola r = r0 + vr t, z = vz t +
// a t^2 / 2 of its own time, with the velocity vz + a t, and its kinetic
// energy is E0 + q (V0 - V). In a retarding field the proton turns back
// (the speed-change control retries the slowing steps and never lets a
// step pass far beyond the turning point) and returns along the parabola.
TEST(UniformField, ProtonFollowsTheParabolaInStripsAndInACapacitor) {
  const struct {
    char kind;
    double v2;
  } cases[] = {{'p', -1000.0}, {'c', -1000.0}, {'c', 1000.0}};
  for (const auto& [kind, v2] : cases) {
    Harness h;
    h.call.geometry_kind = kind;
    h.call.voltages = {0.0, v2};
    h.input("set\n2.0, 0.0, 1.0, 2.0, 100.0, 0.0\nlast of this set of rays\n");
    UniformGap gap(0.0, v2, 100.0);
    ASSERT_EQ(h.run(gap), "") << kind;
    const std::vector<double> v = h.yzz();
    ASSERT_GT(v.size(), 20u);
    ASSERT_EQ(v.front(), 1.0e8);
    const double speed = std::sqrt(2.0 * elementary_charge * 100.0 / (electron_mass * 1822.858));
    const double vr0 = speed / std::sqrt(5.0), vz0 = 2.0 * speed / std::sqrt(5.0);
    const double a = proton_q_over_m * gap.ez();
    std::size_t points = 0;
    for (std::size_t i = 1; i + 7 < v.size() && v[i] < 5.0e7; i += 7, ++points) {
      const double t = v[i + 6];
      const double z = vz0 * t + 0.5 * a * t * t;
      EXPECT_NEAR(v[i], 2.0 + vr0 * t, 1e-6 * (1.0 + std::fabs(vr0 * t))) << kind << " t=" << t;
      EXPECT_NEAR(v[i + 1], z, 1e-5 * (1.0 + std::fabs(z))) << kind << " t=" << t;
      EXPECT_NEAR(v[i + 3], vz0 + a * t, 1e-5 * vz0) << kind;
      const double E = 100.0 - (v[i + 5] - 0.0);
      EXPECT_NEAR(v[i + 4], E, 1e-9 * E) << kind;
      const double ekin = 0.5 * electron_mass * 1822.858 * (std::pow(vr0, 2) + std::pow(vz0 + a * t, 2)) /
                          elementary_charge;
      EXPECT_NEAR(v[i + 4], ekin, 1e-5 * ekin) << kind;
    }
    EXPECT_GT(points, 10u);
    if (v2 > 0.0) {
      EXPECT_LT(v[1 + 7 * (points - 1) + 3], 0.0) << "the proton has turned back";
    }
    // The ray ends at its first step that reaches the final time.
    const double last_t = v[1 + 7 * (points - 1) + 6];
    EXPECT_GE(last_t, h.call.final_time);
    EXPECT_LT(last_t - h.call.final_time, 1.0e-5 + 1e-12);
  }
}

// The exact relativistic speed of a 1 MeV electron, 2.82e8 m/s, from both
// the start of tracing and the ray line (which scales the direction).
TEST(StartOfTracing, OneMeVElectronStartsAtTheRelativisticSpeed) {
  Harness h;
  h.call.charge_number = -1.0;
  h.call.mass_number = 1.0 / 1822.858;
  h.call.step_length = 1.0e-10;
  h.call.default_max_step = 1.0e-9;
  h.call.final_time = 1.0e-9;
  h.input("set\n0.0, 0.0, 0.0, 1.0, 1.0e6, 0.0\nl\n");
  UniformGap gap(0.0, 0.0, 100.0);
  ASSERT_EQ(h.run(gap), "");
  const std::vector<double> v = h.yzz();
  const double gamma = 1.0 + 1.0e6 * elementary_charge / (electron_mass * speed_of_light_squared);
  const double exact = speed_of_light * std::sqrt(1.0 - 1.0 / (gamma * gamma));
  EXPECT_NEAR(v[4], exact, 1.0) << "vz of the start point";
  EXPECT_NEAR(v[4], 2.82e8, 0.005e8);
  EXPECT_DOUBLE_EQ(v[3], 0.0);
}

// The records of a two-ray set whose second ray is not started (its total
// energy lies below q V0): 1e8, the 7 start values, 7 per step, 1e9; then
// 1e8, 1e9; the set end 1e10 and 2.1. Reading them back gives the points.
TEST(RayCoordinatesFile, TwoRaySetWithANotStartedRay) {
  Harness h;
  h.call.assumed_potential = 0.0;  // total energies
  h.input("set\n1.0, 0.0, 0.0, 1.0, 100.0, 0.0\n1.0, 50.0, 0.0, 1.0, 100.0, 0.0\nl\n");
  UniformGap gap(0.0, 1000.0, 100.0);  // V = 500 V at z = 50: below the proton's total energy
  h.call.voltages = {0.0, 1000.0};
  ASSERT_EQ(h.run(gap), "");
  const std::vector<double> v = h.yzz();
  ASSERT_GE(v.size(), 1u + 14u + 1u + 2u + 2u);
  EXPECT_EQ(v[0], 1.0e8);
  std::size_t i = 1;
  while (v[i] < 5.0e8) i += 7;
  EXPECT_EQ((i - 1) % 7, 0u);
  EXPECT_GE((i - 1) / 7, 2u) << "start point and at least one step";
  EXPECT_EQ(v[i], 1.0e9);
  EXPECT_EQ(v[i + 1], 1.0e8);
  EXPECT_EQ(v[i + 2], 1.0e9);
  EXPECT_EQ(v[i + 3], 1.0e10);
  EXPECT_DOUBLE_EQ(v[i + 4], 2.1);
  EXPECT_EQ(v.size(), i + 5);
  // The start point: r, z, vr, vz, energy, potential, time.
  EXPECT_EQ(v[1], 1.0);
  EXPECT_EQ(v[2], 0.0);
  EXPECT_EQ(v[6], 0.0);
  EXPECT_DOUBLE_EQ(v[5], 100.0);
  EXPECT_NE(h.output().find("which is negative, so this ray is not started"), std::string::npos);
  EXPECT_NE(h.output().find("Not started, initial kinetic energy is negative,"), std::string::npos);

  const SavedRays2D saved = read_saved_rays(h.session, h.records);
  ASSERT_EQ(saved.rays.size(), 2u);
  EXPECT_EQ(saved.ray_count, 2);
  EXPECT_TRUE(saved.rays[1].empty());
  ASSERT_EQ(saved.rays[0].size(), (i - 1) / 7);
  for (std::size_t p = 0; p < saved.rays[0].size(); ++p)
    for (std::size_t k = 0; k < 7; ++k) EXPECT_EQ(saved.rays[0][p][k], v[1 + 7 * p + k]);
}

// A run of previously calculated rays reads the set back from the Ray
// coordinates file (leading records passed over) and prints and draws the
// rays as they were traced, without writing the file.
TEST(RayCoordinatesFile, SavedRaysArePrintedAndDrawnAsTraced) {
  Harness h;
  h.call.print_level = 1;
  h.input("set\n1.0, 0.0, 0.0, 1.0, 100.0, 0.0\n2.0, 0.0, 0.5, 1.0, 50.0, 0.0\nl\n");
  UniformGap gap(0.0, -1000.0, 100.0);
  ASSERT_EQ(h.run(gap), "");
  const std::string traced = h.output();
  const auto traced_store = h.records.plot_points;
  const std::vector<double> file = h.yzz();
  // Two leading records before the first ray.
  h.session.units.close(channel::ray_coordinates);
  h.session.units.open(channel::ray_coordinates, h.dir.file("rays.yzz"),
                       {fio::OpenStatus::replace, fio::Position::asis, fio::Access::direct, 8});
  h.session.units.write_real(channel::ray_coordinates, 1, 3.5);
  h.session.units.write_real(channel::ray_coordinates, 2, -7.0);
  for (std::size_t i = 0; i < file.size(); ++i)
    h.session.units.write_real(channel::ray_coordinates, static_cast<long long>(i) + 3, file[i]);
  h.session.units.close(channel::ray_output);
  h.session.units.open(channel::ray_output, h.dir.file("again.out"), {fio::OpenStatus::replace});
  h.call.reuse_saved_rays = 1;
  h.input("***\n");
  try {
    TRAJINT(h.session, *h.frame, h.records, h.call, gap);
  } catch (const RunAborted&) {
    FAIL() << h.ui.error_text();
  }
  h.session.units.flush(channel::ray_output);
  // A ray read back ends with its saved points, so it has no stop message.
  std::string traced_without_stops;
  for (std::size_t at = 0; at < traced.size();) {
    const std::size_t next = traced.find('\n', at) + 1;
    const std::string line = traced.substr(at, next - at);
    if (line.find(" is stopped because ") == std::string::npos) traced_without_stops += line;
    at = next;
  }
  EXPECT_EQ(file_text(h.dir.file("again.out")), traced_without_stops);
  EXPECT_EQ(h.records.plot_points, traced_store);
  EXPECT_EQ(h.records.ray_count, 2);
  EXPECT_EQ(h.yzz().size(), file.size() + 2) << "the file is only read";
}

// Bad inputs of a ray set stop the run with their messages.
TEST(RaySetInput, BadInputsStopWithTheirMessages) {
  std::string many = "set\n";
  for (int k = 0; k < 3001; ++k) many += "1.0, 0.0, 0.0, 1.0, 100.0, 0.0\n";
  const struct {
    const char* name;
    std::string data;
    const char* message;
  } rows[] = {
      {"missing own file", "own\n@DIR@/no-such-rays.dat\n", "but this does not exist or is in use by"},
      {"no keyword before the end", "xyz rays\nmore comment\n",
       "The following line in the input data file has a format error:"},
      {"3001 rays", many, "than the maximum allowed,    3000"},
      {"no rays", "set\nlast of this set of rays\n", "No rays have been specified."},
      {"zero direction", "set\n1, 0, 0, 0, 1000, 0\n", "Both velocity components of the ray are zero"},
      {"bad ray line", "set\n1.0, 0.0, abc, 1.0, 100.0, 0.0\n",
       "The following line in the input data file has a format error:"},
      {"colour out of range", "set                 col\n3, 1, 2, 16\n", "The colour number must be in the range 0 to 15"},
      {"short pulse", "Pet\n5e-12\n", "The pulse length cannot be less than 1E-11 ms."},
      {"rep in the first pass", "rep\n1.0\n", "Cannot repeat rays before first set of rays"},
  };
  for (const auto& row : rows) {
    Harness h;
    std::string data = row.data;
    if (const auto at = data.find("@DIR@"); at != std::string::npos) data.replace(at, 5, h.dir.path.string());
    h.input(data);
    UniformGap gap(0.0, -1000.0, 100.0);
    const std::string error = h.run(gap);
    EXPECT_NE(error.find(row.message), std::string::npos) << row.name << ": " << error;
    if (std::string(row.name) == "missing own file") {
      EXPECT_FALSE(std::filesystem::exists(h.dir.file("no-such-rays.dat"))) << "the file is never created";
      EXPECT_FALSE(h.session.units.is_open(channel::own_ray_data));
    }
    if (std::string(row.name) == "zero direction") {
      EXPECT_NE(error.find("Last 2 data lines are:"), std::string::npos);
      EXPECT_NE(error.find("1, 0, 0, 0, 1000, 0"), std::string::npos);
    }
  }
}

// A truncated Ray coordinates file read back stops the run with the
// saved-ray message; the file is kept.
TEST(RayCoordinatesFile, TruncatedFileStopsTheReadBack) {
  Harness h;
  h.input("set\n1.0, 0.0, 0.0, 1.0, 100.0, 0.0\nl\n");
  UniformGap gap(0.0, -1000.0, 100.0);
  ASSERT_EQ(h.run(gap), "");
  const std::vector<double> v = h.yzz();
  h.session.units.close(channel::ray_coordinates);
  std::filesystem::resize_file(h.dir.file("rays.yzz"), (v.size() - 4) * 8);
  h.session.units.open(channel::ray_coordinates, h.dir.file("rays.yzz"),
                       {fio::OpenStatus::old, fio::Position::asis, fio::Access::direct, 8});
  try {
    read_saved_rays(h.session, h.records);
    FAIL() << "a truncated file was read";
  } catch (const RunAborted&) {
  }
  EXPECT_NE(h.ui.error_text().find("Information on the previous saved ray data is missing"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(h.dir.file("rays.yzz")));
}

// The own ray data file: the set is read from it (opened for reading only).
TEST(RaySetInput, OwnRayDataFileGivesTheSet) {
  Harness h;
  make_file(h.dir.file("own.dat"), "set\n1.0, 0.0, 0.0, 1.0, 100.0, 0.0\nl\n");
  h.input("own\n" + h.dir.file("own.dat") + " the user's rays\n");
  UniformGap gap(0.0, -1000.0, 100.0);
  ASSERT_EQ(h.run(gap), "");
  EXPECT_EQ(h.records.pass.input_unit, channel::own_ray_data);
  EXPECT_EQ(h.records.ray_count, 1);
  EXPECT_EQ(file_text(h.dir.file("own.dat")), "set\n1.0, 0.0, 0.0, 1.0, 100.0, 0.0\nl\n");
}

// The keyword line's options: the colour line (a count, then the colours;
// 0 gives one colour 0, more than 16 is cut to 16), column 5 'n', and a
// "rep" set that traces the previous set's rays again.
TEST(RaySetInput, ColourLineOptionColumnsAndRepeat) {
  {
    Harness h;
    h.input("set n               col\n0\n1.0, 0.0, 0.0, 1.0, 100.0, 0.0\nl\n");
    UniformGap gap(0.0, -1000.0, 100.0);
    ASSERT_EQ(h.run(gap), "");
    EXPECT_EQ(h.records.colour_count, 1);
    EXPECT_EQ(h.records.colours[0], 0);
    EXPECT_EQ(h.records.space_charge_iterations_off, 1);
  }
  {
    Harness h;
    std::string colours = "20";
    for (int k = 0; k < 20; ++k) colours += " " + std::to_string(k % 16);
    h.input("comment line before the set\nset                 col\n" + colours +
            "\n1.0, 0.0, 0.0, 1.0, 100.0, 0.0\nl\nrep\n0.5\n");
    UniformGap gap(0.0, -1000.0, 100.0);
    ASSERT_EQ(h.run(gap), "");
    EXPECT_EQ(h.records.colour_count, 16);
    EXPECT_EQ(h.records.colours[15], 15);
    const std::vector<double> first = h.yzz();
    h.call.space_charge_iteration = 1;
    ASSERT_EQ(h.run(gap), "");
    EXPECT_EQ(h.records.set_keyword, "rep");
    EXPECT_EQ(h.records.ray_count, 1);
    EXPECT_DOUBLE_EQ(h.records.repeat_factor, 0.5);
    EXPECT_EQ(h.yzz(), first) << "the same ray traced again";
  }
}

// Headers and first lines: worded with the coordinate letters of the
// geometry, the "*" marker at print level a, numbers only without headers.
TEST(RayOutput, HeaderAndFirstLineFollowTheGeometryAndTheOptions) {
  const struct {
    char kind;
    int print_level;
    int headers;
    const char* expected;
  } rows[] = {
      {'c', 0, 1, "Ray number   1\n    r(mm)        z(mm)        vr(m/s)      vz(m/s)     energy(eV)   potential    time(ms)\n"
                  "   1.00000E+00  0.00000E+00"},
      {'p', 2, 1, "Ray number   1\n    x(mm)        z(mm)        vx(m/s)      vz(m/s)     energy(eV)   potential    time(ms)\n"
                  "*  1.00000E+00  0.00000E+00"},
      {'c', 0, 0, "   1\n   1.00000E+00"},
  };
  for (const auto& row : rows) {
    Harness h;
    h.call.geometry_kind = row.kind;
    h.call.print_level = row.print_level;
    h.call.output_headers = row.headers;
    h.input("set\n1.0, 0.0, 0.0, 1.0, 100.0, 0.0\nl\n");
    UniformGap gap(0.0, -1000.0, 100.0);
    ASSERT_EQ(h.run(gap), "");
    EXPECT_EQ(h.output().rfind(row.expected, 0), 0u) << row.kind << row.print_level << "\n" << h.output().substr(0, 300);
  }
}

// The warnings of the start of tracing, and the field line at print
// level 3: a step longer than a quarter of an oscillation period is warned
// about (a zero period with zero amplitude counts as no oscillation, with
// an amplitude it stops the run); a source outside the electrodes' z range
// is warned about at print level m.
TEST(StartOfTracing, WarningsAndTheFieldLine) {
  UniformGap gap(0.0, -1000.0, 100.0);
  {
    Harness h;
    h.call.time_letter = 's';
    std::array<double, 11> wave{};
    wave[0] = 10.0;    // amplitude (V)
    wave[1] = 1.0e-6;  // period (ms), a quarter of which is below the step
    h.call.oscillations = {std::array<double, 11>{}, wave};
    h.input("set\n1.0, 0.0, 0.0, 1.0, 100.0, 0.0\nl\n");
    ASSERT_EQ(h.run(gap), "");
    ASSERT_EQ(h.ui.pauses.size(), 1u);
    EXPECT_NE(h.ui.pause_text().find("so a quarter of a period is less than the requested step time"),
              std::string::npos);
  }
  {
    Harness h;
    h.call.time_letter = 's';
    std::array<double, 11> wave{};
    wave[0] = 1.0;  // amplitude with a zero period
    h.call.oscillations = {wave};
    h.input("set\n1.0, 0.0, 0.0, 1.0, 100.0, 0.0\nl\n");
    EXPECT_NE(h.run(gap).find("The time period of an oscillatory wave form is zero"), std::string::npos);
  }
  {
    Harness h;
    h.call.print_level = 3;
    h.call.electrode_z_min = 10.0;
    h.call.electrode_z_max = 60.0;
    h.input("set\n1.0, 0.0, 0.0, 1.0, 100.0, 0.0\nl\n");
    ASSERT_EQ(h.run(gap), "");
    EXPECT_NE(h.ui.pause_text().find("The z position of the source seems to be outside the 'electrodes."),
              std::string::npos);
    EXPECT_NE(h.output().find("\n   0.000000E+00  1.000000E+01\n"), std::string::npos) << h.output().substr(0, 1200);
  }
}

// Where interactive drawing stopped, after the set (print level p and
// above, with a test line): the drawn points of the set at their limit,
// then of one ray at its limit; each once, in the ray output file (with
// headers) and the information box, with the points then drawn and the
// time of the point that stopped it.
TEST(SetEnd, PlottingStopNotesNameWhereDrawingStopped) {
  struct Case {
    const char* name;
    int set_limit, ray_limit;
    const char* text;  // the first line of the note
    int points;        // its count
  };
  const Case cases[] = {
      {"set", 5, 500000, "Plotting at the interactive stage will stop at a total of", 5},
      {"one ray", 1000000000, 7, "Plotting at the interactive stage will stop at atotal of", 7},
      {"neither", 1000000000, 500000, nullptr, 0},
  };
  UniformGap gap(0.0, -1000.0, 100.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.call.plot_step_limit = c.set_limit;
    h.call.plot_ray_point_limit = c.ray_limit;
    h.call.test_planes = {{0.0, 1.0, 5.0, 0, 0, 0, 0, 0, 0, 0, -0.1}};
    h.input("set\n2.0, 0.0, 1.0, 2.0, 100.0, 0.0\n2.5, 0.0, 1.0, 2.0, 100.0, 0.0\nl\n");
    ASSERT_EQ(h.run(gap), "");
    std::string box;
    for (const std::string& b : h.box) box += b + "\n";
    const std::string out = h.output();
    if (c.text == nullptr) {
      EXPECT_EQ(box.find("Plotting at the interactive stage will stop"), std::string::npos);
      EXPECT_EQ(out.find("Plotting at the interactive stage will stop"), std::string::npos);
      continue;
    }
    for (const std::string& where : {box, out}) {
      const std::size_t at = where.find(c.text);
      ASSERT_NE(at, std::string::npos) << where;
      EXPECT_EQ(where.find(c.text, at + 1), std::string::npos);
      const std::size_t line = where.find('\n', at) + 1;
      std::istringstream in(where.substr(line, where.find('\n', line) - line));
      int points = 0;
      std::string words;
      in >> points;
      EXPECT_EQ(points, c.points);
    }
    EXPECT_EQ(h.records.plot_stop_kind, c.set_limit == 5 ? 1 : 2);
    EXPECT_EQ(static_cast<int>(h.records.plot_points.size()), c.points);
  }
}

// A frame whose window buttons follow a script: Pause at the first drawn
// step, then Step, then Stop.
class ScriptedFrame : public WindowlessTracerFrame {
 public:
  explicit ScriptedFrame(Session& s) : session_(s) {}
  void yield() override {
    ++yields;
    if (yields == 1) session_.flags.run_control = 1;  // Pause
  }
  void wait_for_input() override {
    ++waits;
    session_.flags.run_control = waits == 1 ? 3 : 4;  // Step, then Stop
  }
  int yields = 0;
  int waits = 0;

 private:
  Session& session_;
};

TEST(RunControl, StepLetsOneDrawnStepThroughAndStopEndsTheSet) {
  Harness h;
  ScriptedFrame frame(h.session);
  h.frame = &frame;
  h.input("set\n1.0, 0.0, 0.0, 1.0, 100.0, 0.0\n2.0, 0.0, 0.0, 1.0, 100.0, 0.0\nl\n");
  UniformGap gap(0.0, -1000.0, 100.0);
  ASSERT_EQ(h.run(gap), "");
  EXPECT_EQ(frame.waits, 2);
  EXPECT_EQ(h.records.ray_count, 1) << "Stop ends the set";
  EXPECT_EQ(h.records.pass.run_stopped, 1);
  const std::vector<double> v = h.yzz();
  // 1e8, the start point and the two drawn steps, 1e9, then the set end.
  ASSERT_EQ(v.size(), 1u + 3u * 7u + 1u + 2u);
  EXPECT_EQ(v[22], 1.0e9);
  EXPECT_EQ(v[23], 1.0e10);
  EXPECT_DOUBLE_EQ(v[24], 1.1);
}

// Rays side by side give the files of tracing them one after another, on 1
// and on 8 threads.
TEST(RaysSideBySide, OutputIsTheSerialOneOnOneAndEightThreads) {
  std::string data = "set\n";
  for (int k = 0; k < 12; ++k) data += std::to_string(0.5 + 0.25 * k) + ", 0.0, 0.3, 1.0, " + std::to_string(50 + 10 * k) + ", 0.0\n";
  // A ray that is not started (its total energy below q V0 at z = -50 mm,
  // where V = 500 V) keeps its place among the others.
  data += "1.0, -50.0, 0.0, 1.0, 100.0, 0.0\n";
  data += "1.5, 0.0, 0.3, 1.0, 80.0, 0.0\n";
  data += "l\n";
  std::vector<std::vector<std::array<double, 4>>> stores;
  auto trace = [&](bool parallel, int threads, std::string& out, std::vector<double>& yzz) {
    Harness h;
    h.session.flags.batch_mode = 1;
    h.call.print_level = 1;
    h.call.assumed_potential = 0.0;
    h.call.trace_in_parallel = parallel;
    h.call.make_worker_fields = [] { return std::make_unique<UniformGap>(0.0, -1000.0, 100.0); };
    h.input(data);
    UniformGap gap(0.0, -1000.0, 100.0);
    omp_set_num_threads(threads);
    ASSERT_EQ(h.run(gap), "");
    out = h.output();
    yzz = h.yzz();
    stores.push_back(h.records.plot_points);
  };
  std::string serial_out, one_out, eight_out;
  std::vector<double> serial_yzz, one_yzz, eight_yzz;
  trace(false, 1, serial_out, serial_yzz);
  trace(true, 1, one_out, one_yzz);
  trace(true, 8, eight_out, eight_yzz);
  EXPECT_EQ(one_out, serial_out);
  EXPECT_EQ(eight_out, serial_out);
  EXPECT_EQ(one_yzz, serial_yzz);
  EXPECT_EQ(eight_yzz, serial_yzz);
  EXPECT_GT(serial_out.size(), 1000u);
  EXPECT_NE(serial_out.find("which is negative, so this ray is not started"), std::string::npos);
  ASSERT_EQ(stores.size(), 3u);
  EXPECT_EQ(stores[1], stores[0]);
  EXPECT_EQ(stores[2], stores[0]);
}

// A field that holds a proton near z = 0 (a harmonic well, Ez = -k z):
// the ray swings with the amplitude A = v0 / omega, omega^2 = (q/m) k, for
// ever. It counts the field evaluations of all its copies.
class HarmonicWell : public RayFieldSource2D {
 public:
  explicit HarmonicWell(std::atomic<long long>* evaluations = nullptr) : evaluations_(evaluations) {}
  double potential(double, double z, double) override { return 0.5 * k * z * z; }
  std::array<double, 2> electric_field(double, double z, double) override {
    if (evaluations_ != nullptr) ++*evaluations_;
    return {0.0, -k * z};
  }
  static constexpr double k = 1000.0;  // V/mm^2
  // The amplitude (mm) of a proton of `energy` eV from z = 0.
  static double amplitude(double energy) {
    const double v0 = std::sqrt(2.0 * elementary_charge * energy / (electron_mass * 1822.858));
    const double omega = std::sqrt(proton_q_over_m * k * 1.0e6);  // 1/s (k in V/m^2 is 1e6 k)
    return 1000.0 * v0 / omega;
  }

 private:
  std::atomic<long long>* evaluations_;
};

// A batch run has nobody to press Stop, so its guard stops a ray that
// never ends: the proton of 100 eV swinging in the well with a final time
// of 1e10 ms once it has travelled twenty times its system (r from -1 to 1
// mm, z from -A to A: the size 2 sqrt(1 + A^2)), a few hundred steps; a
// proton of 1e-9 eV (0.44 m/s) in field-free space with an electrode 1000
// mm off, whose steps of 1e-5 ms would need about 5e8 of them to cross the
// system, after 10000 steps. The same swing with a final time of 0.12 ms
// (some 60000 steps) is traced to its end, in a batch run as on the desktop
// (which has no guard), and so is the slow proton with a final time of 0.2
// ms (20000 steps: once stopped as creeping, though its final time ends it).
TEST(RaySteps, TheBatchGuardStopsOnlyRaysThatNeverEnd) {
  struct Case {
    const char* name;
    int batch;
    double energy;  // eV
    double final_time;  // ms
    bool well;
    const char* stop;  // the stop's first words, none when traced to the end
    long long steps = 0;  // the least steps of a ray traced to its end
  };
  const Case cases[] = {
      {"held in batch", 1, 100.0, 1.0e10, true, "has travelled"},
      {"near final time in batch", 1, 100.0, 0.12, true, nullptr, 50000},
      {"near final time on the desktop", 0, 100.0, 0.12, true, nullptr, 50000},
      {"creeping in batch", 1, 1.0e-9, 1.0e10, false, "has travelled only"},
      {"creeping to a near final time in batch", 1, 1.0e-9, 0.2, false, nullptr, 19999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.session.flags.batch_mode = c.batch;
    h.call.print_level = -1;
    h.call.final_time = c.final_time;
    if (!c.well) {
      h.call.segments = {{1000.0, 0.0, 1000.0, 1.0}};
      h.call.voltages = {0.0, 0.0};
    }
    std::ostringstream line;
    line << "set\n1.0, 0.0, 0.0, 1.0, " << c.energy << ", 0.0\nl\n";
    h.input(line.str());
    HarmonicWell well;
    UniformGap free_space(0.0, 0.0, 100.0);
    // A batch run's error box goes to standard error.
    ::testing::internal::CaptureStderr();
    std::string error = h.run(c.well ? static_cast<RayFieldSource2D&>(well) : free_space);
    error += ::testing::internal::GetCapturedStderr();
    if (c.stop == nullptr) {
      EXPECT_EQ(error, "");
      EXPECT_GT(h.records.steps, c.steps) << "the ray ended before its final time";
      continue;
    }
    ASSERT_NE(error.find(std::string("Ray number    1 ") + c.stop), std::string::npos) << error;
    const tyx::testing::GuardStop g = tyx::testing::guard_stop_numbers(error);
    if (c.well) {
      const double A = HarmonicWell::amplitude(c.energy);
      EXPECT_NEAR(g.size, 2.0 * std::sqrt(1.0 + A * A), 0.02 * g.size) << error;
      // Stopped at the first step beyond twenty sizes (a step is under an
      // eighth of a swing, 4 A; the numbers are printed to four figures).
      EXPECT_GT(g.path, 20.0 * g.size) << error;
      EXPECT_LT(g.path, 20.0 * g.size + 0.5 * A) << error;
      EXPECT_LT(g.steps, 1000) << error;
    } else {
      const double v = std::sqrt(2.0 * elementary_charge * c.energy / (electron_mass * 1822.858));
      const long long judged = EndlessRayGuard::creep_grace_steps + 1;
      EXPECT_EQ(g.steps, judged) << error;
      EXPECT_NEAR(g.path, static_cast<double>(judged) * v * 1.0e-5, 1e-3 * g.path) << error;
      EXPECT_NEAR(g.size, std::hypot(2000.0, 1.0), 1e-3) << error;
    }
  }
}

// Beside other rays a held ray is stopped once, where a serial run stops
// it, and not traced a second time: the ray before it (100 eV, swinging
// beyond the z limit of 0.3 mm) ends there, the held one (25 eV, A = 0.225
// mm) is stopped; the files, the information box, the stop on standard
// error and the field evaluations are those of the serial run, on 1 and 8
// threads.
TEST(RaySteps, AHeldRayBesideOthersIsStoppedOnceWithoutTracingItAgain) {
  struct Result {
    std::string out, box, error;
    long long evaluations = 0;
  };
  auto trace = [](bool parallel, int threads) {
    Result result;
    std::atomic<long long> evaluations{0};
    Harness h;
    h.session.flags.batch_mode = 1;
    h.call.print_level = 1;
    h.call.final_time = 1.0e10;
    h.call.ray_limits = {-1e10, -0.3, -1e30, -1e30, 1e10, 0.3, 1e30, 1e30};
    h.call.trace_in_parallel = parallel;
    h.call.make_worker_fields = [&evaluations] { return std::make_unique<HarmonicWell>(&evaluations); };
    h.input("set\n1.0, 0.0, 0.0, 1.0, 100.0, 0.0\n1.0, 0.0, 0.0, 1.0, 25.0, 0.0\nl\n");
    HarmonicWell well(&evaluations);
    omp_set_num_threads(threads);
    ::testing::internal::CaptureStderr();
    h.run(well);
    result.error = ::testing::internal::GetCapturedStderr();
    result.out = h.output();
    for (const std::string& b : h.box) result.box += b + "\n";
    result.evaluations = evaluations;
    return result;
  };
  const int threads_before = omp_get_max_threads();
  const Result serial = trace(false, 1);
  const Result one = trace(true, 1);
  const Result eight = trace(true, 8);
  omp_set_num_threads(threads_before);
  const std::string stop = "Ray number    2 has travelled";
  for (const std::string* where : {&serial.out, &serial.box, &serial.error}) {
    const std::size_t at = where->find(stop);
    ASSERT_NE(at, std::string::npos) << *where;
    EXPECT_EQ(where->find(stop, at + 1), std::string::npos) << *where;
  }
  EXPECT_NE(serial.box.find("Ray   1 is stopped because     z is higher than upper limit"), std::string::npos)
      << serial.box;
  for (const Result* r : {&one, &eight}) {
    EXPECT_EQ(r->out, serial.out);
    EXPECT_EQ(r->box, serial.box);
    EXPECT_EQ(r->error, serial.error);
    EXPECT_EQ(r->evaluations, serial.evaluations) << "the held ray was traced again";
  }
}

// A field that no step can integrate (not a number) shrinks the step until
// it no longer advances the time: the run stops with the underflow text of
// the shared step, naming the ray and the time, and keeps its files.
class UnintegrableField : public RayFieldSource2D {
 public:
  double potential(double, double, double) override { return 0.0; }
  std::array<double, 2> electric_field(double, double, double) override { return {0.0, std::nan("")}; }
};

TEST(MeridionalStep, UnderflowStopsWithTheSharedTextAndKeepsTheFiles) {
  Harness h;
  h.input("set\n1.0, 0.0, 0.0, 1.0, 100.0, 0.0\nl\n");
  UnintegrableField field;
  const std::string error = h.run(field);
  EXPECT_NE(error.find("Step-size underflow: the integration step of ray number    1"), std::string::npos) << error;
  EXPECT_EQ(error.find("A matrix inversion has failed."), std::string::npos);
  EXPECT_TRUE(h.session.units.is_open(channel::ray_coordinates));
  EXPECT_TRUE(std::filesystem::exists(h.dir.file("rays.yzz")));
}

// The derivatives: a relativistic evaluation at the speed of light stops
// the run; below it the force is q/(gamma m) (E - v (v.E) / c^2).
TEST(MeridionalDerivatives, RelativisticFormAndItsLimit) {
  RecordingUserInterface ui;
  Session session(ui);
  UniformGap gap(0.0, -100.0, 10.0);  // Ez = 10 V/mm
  RayKinematics2D k;
  k.q_over_m = -1.758805e11;
  k.relativistic = 1;
  MeridionalContext m{session, gap, k};
  const double vz = 0.6 * tracer_speed_of_light;
  const RayState d = DERIVS(m, 0.0, {0, 0, 0, 0, vz, 0});
  // Along the field: (q/m0) (1 - beta^2)^(3/2) E.
  EXPECT_NEAR(d[4], -1.758805e11 * std::pow(0.64, 1.5) * 10.0, 1e-9 * 1.758805e12);
  EXPECT_EQ(d[1], vz);
  EXPECT_THROW(DERIVS(m, 0.0, {0, 0, 0, 0, tracer_speed_of_light, 0}), RunAborted);
  EXPECT_NE(ui.error_text().find("When adjusting the mass the velocity has been found to be"), std::string::npos);
}

// A frame that keeps what the tracer writes into the window's ray table:
// the points shown and the status lines.
class RayTableFrame : public WindowlessTracerFrame {
 public:
  void PRNT_TRJ(const RayPoint2D& point, int display) override {
    shown.push_back(point);
    displays.push_back(display);
  }
  void write_ray_status(std::string_view text) override { status.emplace_back(text); }
  std::vector<RayPoint2D> shown;
  std::vector<int> displays;
  std::vector<std::string> status;
};

// The ray table follows the traced ray: its start, then every step end but
// the last, which leaves the line that says why the ray stopped there: the
// z limit, or the stopping test line.
TEST(RayTable, PointsOfTheStepsAndTheStopLines) {
  struct Case {
    double z_max;
    int stop_plane;
    std::string status;
  };
  for (const Case& c : {Case{20.0, 0, "     z > upper limit"}, Case{1e10, 1, "Ray   1 hit a stop test plane"}}) {
    Harness h;
    RayTableFrame frame;
    h.frame = &frame;
    h.call.ray_limits[5] = c.z_max;
    h.call.test_planes = {{0.0, 1.0, 20.0, 0, 0, 0, 0, 0, 0, 0, -0.1}};
    h.call.stop_plane = c.stop_plane;
    h.input("set\n1.0, 0.0, 0.0, 1.0, 100.0, 0.0\nl\n");
    UniformGap gap(0.0, -1000.0, 100.0);
    ASSERT_EQ(h.run(gap), "") << c.status;
    const std::vector<double> v = h.yzz();
    const std::size_t points = (v.size() - 4) / 7;
    ASSERT_GE(points, 3u);
    ASSERT_EQ(frame.shown.size(), points - 1) << c.status;
    EXPECT_EQ(frame.displays[0], 0);
    for (std::size_t n = 0; n + 1 < points; ++n) {
      EXPECT_EQ(frame.shown[n][1], v[1 + 7 * n + 1]) << n;
      if (n > 0) {
        EXPECT_EQ(frame.displays[n], 1);
      }
    }
    EXPECT_EQ(frame.status, std::vector<std::string>{c.status});
  }
}

// With two points interpolated in every step the step lines come one step
// late: at printing level m only the accurate points, one per step; at
// level a three lines per step, the accurate one marked; a ray that ends in its first step gets no
// line after its start line.
TEST(StepPrinting, InterpolatedPointsLagOneStep) {
  struct Case {
    int print_level;
    double z_max;
    int lines_per_step;
  };
  for (const Case& c : {Case{1, 1e10, 1}, Case{2, 1e10, 3}, Case{2, 1e-6, 0}}) {
    Harness h;
    h.call.print_level = c.print_level;
    h.call.interp_count = 2;
    h.call.ray_limits[5] = c.z_max;
    h.input("set\n1.0, 0.0, 0.0, 1.0, 100.0, 0.0\nl\n");
    UniformGap gap(0.0, -1000.0, 100.0);
    ASSERT_EQ(h.run(gap), "");
    const std::vector<double> v = h.yzz();
    const std::size_t steps = (v.size() - 4) / 7 - 1;
    const std::string out = h.output();
    std::size_t marked = 0, blank = 0;
    std::istringstream in(out.substr(out.find("Ray number")));
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    std::getline(in, line);  // the start line
    while (std::getline(in, line) && line.rfind("Ray ", 0) != 0 && !line.empty()) {
      if (line[0] == '*') ++marked;
      if (line[0] == ' ' && line.size() > 80) ++blank;
    }
    if (c.lines_per_step == 0) {
      EXPECT_EQ(steps, 1u);
      EXPECT_EQ(marked + blank, 0u) << out;
      continue;
    }
    // The accurate points are marked '*' from level a on.
    EXPECT_EQ(marked, c.print_level >= 2 ? steps : 0u) << c.print_level;
    EXPECT_EQ(marked + blank, steps * static_cast<std::size_t>(c.lines_per_step)) << c.print_level;
  }
}

// A uniform gap field that records the mesh start of the tracer; the
// near-axis improvement "keeps" `kept` records of the Ray coordinates file.
class MeshStartProbe : public UniformGap {
 public:
  MeshStartProbe() : UniformGap(0.0, -1000.0, 100.0) {}
  void start_mesh(double r, double z) override { starts.push_back({r, z}); }
  int improve_near_axis(int, int) override {
    ++improvements;
    return kept;
  }
  std::vector<std::array<double, 2>> starts;
  int improvements = 0;
  int kept = 5;
};

// The mesh method: the first ray of a set starts the caches at its start
// point, once, and the rays' records follow those the improvement keeps.
TEST(MeshStart, FirstRayStartsTheCachesAndTheRaysFollowTheKeptRecords) {
  Harness h;
  h.call.method_letter = 'm';
  h.input("set\n2.0, 3.0, 0.0, 1.0, 100.0, 0.0\n1.0, 0.0, 0.0, 1.0, 100.0, 0.0\nlast of this set of rays\n");
  MeshStartProbe probe;
  ASSERT_EQ(h.run(probe), "");
  ASSERT_EQ(probe.starts.size(), 1u);
  EXPECT_EQ(probe.starts[0][0], 2.0);
  EXPECT_EQ(probe.starts[0][1], 3.0);
  EXPECT_EQ(probe.improvements, 1);
  const std::vector<double> v = h.yzz();
  ASSERT_GT(v.size(), 6u);
  EXPECT_EQ(v[5], 1.0e8);  // record 6: the first ray's start
  // The direct method does not start a mesh.
  Harness direct;
  direct.input("set\n2.0, 3.0, 0.0, 1.0, 100.0, 0.0\nlast of this set of rays\n");
  MeshStartProbe none;
  ASSERT_EQ(direct.run(none), "");
  EXPECT_TRUE(none.starts.empty());
  EXPECT_EQ(direct.yzz().front(), 1.0e8);
}

// A non-meridional ray of a planar system (the phi slots hold y and vy) in
// the uniform field of the gap: x stays, z follows the parabola of the
// axial speed, whose share of the speed is that of the direction (0, 1, 1)
// of the ray line (vx, vz, vy), and the energy is conserved.
TEST(NonMeridionalRays, PlanarRayMovesUniformlyAcrossThePlane) {
  Harness h;
  h.call.geometry_kind = 'p';
  h.input("non-meridional rays\n2.0, 0.0, 0.0, 1.0, 1.0, 100.0, 0.0\nlast of this set of rays\n");
  UniformGap gap(0.0, -1000.0, 100.0);
  ASSERT_EQ(h.run(gap), "");
  const std::vector<double> v = h.yzz();
  const double speed = std::sqrt(2.0 * elementary_charge * 100.0 / (electron_mass * 1822.858));
  const double vz0 = speed / std::sqrt(2.0);
  const double a = proton_q_over_m * gap.ez();
  std::size_t points = 0;
  for (std::size_t i = 1; i + 7 < v.size() && v[i] < 5.0e7; i += 7, ++points) {
    const double t = v[i + 6];
    const double z = vz0 * t + 0.5 * a * t * t;
    EXPECT_NEAR(v[i], 2.0, 1e-9) << t;
    EXPECT_NEAR(v[i + 1], z, 1e-5 * (1.0 + std::fabs(z))) << t;
    EXPECT_NEAR(v[i + 3], vz0 + a * t, 1e-5 * vz0) << t;
    EXPECT_NEAR(v[i + 4], 100.0 - v[i + 5], 1e-6) << t;
  }
  EXPECT_GT(points, 10u);
  // The header names the planar columns.
  EXPECT_NE(h.output().find("     x(mm)        y(mm)        z(mm)       vx(m/s)     "), std::string::npos);
}

}  // namespace
}  // namespace tyx::rays2d_testing
