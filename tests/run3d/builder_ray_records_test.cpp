// The data builder and the run read the rays part of an input data file
// alike: the records that the run driver fills from the option lines up to
// the particle line, and the ray tracer from the head of the first ray set,
// are the same whether the run reads the file itself or the scratch.tmp the
// builder writes of it. For every ray fixture of the builder, and for
// hand-written spellings that the builder writes in its own form.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

#include "builder3d/data_builder.hpp"
#include "builder_scratch.hpp"
#include "run_driver_harness.hpp"

namespace tyx::run3d_testing {
namespace {

// ---- the records as key=value ----------------------------------------------

class RecordDump {
 public:
  void add(const std::string& key, int v) { d_[key] = std::to_string(v); }
  void add(const std::string& key, char v) { d_[key] = std::string(1, v); }
  void add(const std::string& key, double v) { d_[key] = exact(v); }
  void add(const std::string& key, const std::string& v) { d_[key] = "'" + v + "'"; }
  template <class T, std::size_t N>
  void add(const std::string& key, const std::array<T, N>& v) {
    for (std::size_t k = 0; k < N; ++k) add(key + "[" + std::to_string(k) + "]", v[k]);
  }
  template <class T>
  void add(const std::string& key, const OneBasedList<T>& v, int count) {
    for (int k = 1; k <= count; ++k) add(key + "(" + std::to_string(k) + ")", v(k));
  }
  template <class T>
  void add(const std::string& key, const OneBasedTable<T>& v, int columns) {
    for (int k = 1; k <= columns; ++k) {
      for (int j = 1; j <= v.rows(); ++j) add(key + "(" + std::to_string(j) + "," + std::to_string(k) + ")", v(j, k));
    }
  }
  const std::map<std::string, std::string>& values() const { return d_; }

 private:
  static std::string exact(double x) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", x);
    return buffer;
  }
  std::map<std::string, std::string> d_;
};

#define TYX_DUMP(dump, record, field) dump.add(#record "." #field, record.field)

// What the run driver and the first set head leave in the records.
std::map<std::string, std::string> run_records(const Run3DState& s) {
  RecordDump d;
  const RayOptions& ray = s.ray_options;
  TYX_DUMP(d, ray, print_level);
  TYX_DUMP(d, ray, ray_numbers);
  TYX_DUMP(d, ray, radial_limit_kind);
  TYX_DUMP(d, ray, minmax_output);
  TYX_DUMP(d, ray, rays_requested);
  TYX_DUMP(d, ray, vector_potential_option);
  TYX_DUMP(d, ray, ray_method_letter);
  TYX_DUMP(d, ray, direct_method);
  TYX_DUMP(d, ray, mesh_oscillating);
  TYX_DUMP(d, ray, max_abs_voltage);
  TYX_DUMP(d, ray, step_is_length);
  TYX_DUMP(d, ray, constant_step);
  TYX_DUMP(d, ray, step_region_variable);
  TYX_DUMP(d, ray, step_region_count);
  d.add("ray.step_region", ray.step_region, 3);
  TYX_DUMP(d, ray, requested_max_step);
  TYX_DUMP(d, ray, cathode_test_off);

  const RayLimits& limits = s.ray_limits;
  TYX_DUMP(d, limits, field_of_view);
  TYX_DUMP(d, limits, boundary_limits);
  TYX_DUMP(d, limits, smallest_extent);
  TYX_DUMP(d, limits, ray_reflection);
  TYX_DUMP(d, limits, secondary_species_differs);
  TYX_DUMP(d, limits, secondary_charge_number);
  TYX_DUMP(d, limits, empirical_multiplication);
  TYX_DUMP(d, limits, time_marker_on);
  TYX_DUMP(d, limits, time_marker_interval);
  TYX_DUMP(d, limits, interpolation_points);

  const SecondaryOptions& secondaries = s.secondaries;
  TYX_DUMP(d, secondaries, stop_on_crossing);
  TYX_DUMP(d, secondaries, secondaries_on);
  TYX_DUMP(d, secondaries, crossing_count);
  TYX_DUMP(d, secondaries, crossing_count_initial);
  TYX_DUMP(d, secondaries, restrict_active_segments);
  TYX_DUMP(d, secondaries, first_active_segment);
  TYX_DUMP(d, secondaries, last_active_segment);
  TYX_DUMP(d, secondaries, random_seed);

  const TestPlaneOptions& planes = s.test_planes;
  TYX_DUMP(d, planes, test_plane_count);
  d.add("planes.test_planes", planes.test_planes, planes.test_plane_count);
  TYX_DUMP(d, planes, phase_space_on);
  TYX_DUMP(d, planes, crossing_display_limit);
  TYX_DUMP(d, planes, stop_at_plane);
  TYX_DUMP(d, planes, stop_plane);

  const FocusSettings& focus = s.focus;
  TYX_DUMP(d, focus, size_measure);
  TYX_DUMP(d, focus, current_weighting);
  TYX_DUMP(d, focus, maximise_current);
  TYX_DUMP(d, focus, acceptance_radius);
  TYX_DUMP(d, focus, grading_radius);
  TYX_DUMP(d, focus, variable_count);
  d.add("focus.variable_numbers", focus.variable_numbers, focus.variable_count);
  d.add("focus.excursions", focus.excursions, focus.variable_count);
  TYX_DUMP(d, focus, centre_kind);
  d.add("focus.focus_centres", focus.focus_centres, std::max(focus.rays_considered, 1));
  TYX_DUMP(d, focus, group_count);
  d.add("focus.group_first", focus.group_first, focus.group_count);
  d.add("focus.group_last", focus.group_last, focus.group_count);
  TYX_DUMP(d, focus, rays_considered);
  TYX_DUMP(d, focus, tolerance);
  TYX_DUMP(d, focus, trial_limit);
  TYX_DUMP(d, focus, maximum_distance);
  TYX_DUMP(d, focus, penalty_factor);
  TYX_DUMP(d, focus, voltage_limit_count);
  for (int k = 1; k <= focus.voltage_limit_count; ++k) {
    const VoltageLimit& v = focus.voltage_limits(k);
    const std::string key = "focus.voltage_limits(" + std::to_string(k) + ")";
    d.add(key + ".kind", v.kind);
    d.add(key + ".voltage", v.voltage);
    d.add(key + ".limit", v.limit);
    d.add(key + ".penalty", v.penalty);
  }
  TYX_DUMP(d, focus, angle_limit_count);
  TYX_DUMP(d, focus, angle_direction);
  TYX_DUMP(d, focus, angle_factor);
  TYX_DUMP(d, focus, angle_limit);
  TYX_DUMP(d, focus, focus_trial_flag);

  const ParticleConstants& constants = s.particle_constants;
  TYX_DUMP(d, constants, particle_mass);
  TYX_DUMP(d, constants, charge_number);
  const ParticleSettings& particle = s.particle;
  TYX_DUMP(d, particle, charge_to_mass);
  TYX_DUMP(d, particle, mass_number);
  TYX_DUMP(d, particle, variable_mass);
  TYX_DUMP(d, particle, charge_sign);
  TYX_DUMP(d, particle, image_forces);
  TYX_DUMP(d, particle, energy_potential);
  TYX_DUMP(d, particle, primary_mass_number);
  TYX_DUMP(d, particle, primary_charge_number);

  // The values of the option lines kept beside those records.
  const GeneralOptions& general = s.general;
  TYX_DUMP(d, general, ray_inaccuracy);
  TYX_DUMP(d, general, field_inaccuracy);
  // The charge inaccuracy of the segment-information section as written,
  // and as the charge solution takes it.
  TYX_DUMP(d, general, charge_inaccuracy);
  TYX_DUMP(d, general, potential_inaccuracy_requested);
  const MainprValues& values = s.values;
  TYX_DUMP(d, values, final_time);
  TYX_DUMP(d, values, max_step);
  TYX_DUMP(d, values, quarter_step);
  TYX_DUMP(d, values, time_direction_letter);
  TYX_DUMP(d, values, step_voltage_number);
  TYX_DUMP(d, values, step_count);
  TYX_DUMP(d, values, step_initial_value);
  TYX_DUMP(d, values, step_increment);
  const RunSwitches& switches = s.switches;
  TYX_DUMP(d, switches, reuse_previous_rays);
  TYX_DUMP(d, switches, scattering_on);
  TYX_DUMP(d, switches, special_stochastic);
  TYX_DUMP(d, switches, focus_active);
  TYX_DUMP(d, switches, near_boundary_accuracy);
  TYX_DUMP(d, switches, faster_computation);
  TYX_DUMP(d, switches, helical_option);
  TYX_DUMP(d, switches, helical_inaccuracy);
  TYX_DUMP(d, switches, helical_step);
  TYX_DUMP(d, switches, helical_forced);
  const OutputOptions& output = s.output;
  TYX_DUMP(d, output, repeat_field_output);
  TYX_DUMP(d, output, save_picture);
  TYX_DUMP(d, output, picture_file);
  d.add("view.view_projection", s.view.view_projection);
  d.add("mesh.h", s.field.mesh.h);
  const FieldEvalSettings& eval = s.field.eval;
  TYX_DUMP(d, eval, stochastic_on);
  TYX_DUMP(d, eval, full_stochastic);
  TYX_DUMP(d, eval, stochastic_start);
  TYX_DUMP(d, eval, stochastic_lens_action);
  TYX_DUMP(d, eval, quantised_charges);
  d.add("scatter.scatter_file_name", s.scatter_block.scatter_file_name);

  // The head of the first ray set.
  const RayPassState& pass = s.pass;
  TYX_DUMP(d, pass, set_keyword);
  TYX_DUMP(d, pass, last_pass);
  TYX_DUMP(d, pass, own_file_active);
  TYX_DUMP(d, pass, own_file_name);
  TYX_DUMP(d, pass, set_ray_count);
  TYX_DUMP(d, pass, current_factor);
  TYX_DUMP(d, pass, axis_letter);
  TYX_DUMP(d, pass, plane_position);
  TYX_DUMP(d, pass, pulsed_beam);
  TYX_DUMP(d, pass, pulse_length);
  TYX_DUMP(d, pass, pulse_start_time);
  const CathodeData& cathode = s.cathode;
  TYX_DUMP(d, cathode, cathode_kind);
  TYX_DUMP(d, cathode, user_cathode_law);
  TYX_DUMP(d, cathode, zero_energy_set);
  TYX_DUMP(d, cathode, cathode_current_density);
  TYX_DUMP(d, cathode, maximum_current_density);
  TYX_DUMP(d, cathode, cathode_temperature);
  TYX_DUMP(d, cathode, richardson_work_function);
  TYX_DUMP(d, cathode, richardson_constant);
  TYX_DUMP(d, cathode, damping_constant);
  TYX_DUMP(d, cathode, emission_constants);
  d.add("cathode.field_distance_option", std::array<double, 2>{1.0 * cathode.field_distance_option.on,
                                                                  cathode.field_distance_option.value});
  d.add("cathode.added_start_energy",
        std::array<double, 2>{1.0 * cathode.added_start_energy.on, cathode.added_start_energy.value});
  d.add("cathode.fixed_start_energy",
        std::array<double, 2>{1.0 * cathode.fixed_start_energy.on, cathode.fixed_start_energy.value});
  d.add("colours.ray", s.ray_colours.ray);
  d.add("cathode_user.name", s.cathode_user_block.name);
  return d.values();
}

#undef TYX_DUMP

// ---- the two runs -----------------------------------------------------------

// Producers of rays that make none, so that the head of every kind of set
// is read to its end (the program's producers could stop the run at a set,
// as a cathode that emits nothing does).
class NoRaySources : public RaySetSources {
 public:
  void ROUND_BEAM(Session&, TracerRecords& r) override { r.pass.set_ray_count = 0; }
  void RECTANGULAR_BEAM(Session&, TracerRecords& r) override { r.pass.set_ray_count = 0; }
  void LENS_TRAJ(Session&, TracerRecords&) override {}
  void CATHODE_TRAJ(Session&, TracerRecords& r) override { r.pass.set_ray_count = 0; }
  void LOADCATHODE(Session&, TracerRecords&) override {}
};

struct RunOutcome {
  bool ended_normally = false;
  std::string error;
  std::map<std::string, std::string> records;
};

// Runs `file` in a fresh program session.
RunOutcome run_file(const std::string& file) {
  RunDriverSession s;
  s.state->ray_set_sources = std::make_unique<NoRaySources>();
  RunOutcome out;
  out.ended_normally = s.run(file);
  out.error = s.error_text();
  out.records = run_records(*s.state);
  return out;
}

// The records of the file's run and of the run of the builder's scratch.tmp.
struct BothRuns {
  RunOutcome file;
  RunOutcome scratch;
};

BothRuns run_both(const std::string& text) {
  make_file("case.dat", text);
  BothRuns both;
  both.file = run_file("case.dat");
  EXPECT_TRUE(builder_writes_scratch("case.dat"));
  both.scratch = run_file("scratch.tmp");
  return both;
}

// A record value that differs between the two runs, as the file and as
// scratch.tmp give it.
struct Difference {
  std::string key;
  std::string in_file;
  std::string in_scratch;
};

void expect_same_records(const BothRuns& both, const std::vector<Difference>& differences = {}) {
  EXPECT_EQ(both.scratch.ended_normally, both.file.ended_normally);
  EXPECT_EQ(both.scratch.error, both.file.error);
  for (const auto& [key, value] : both.file.records) {
    const auto it = both.scratch.records.find(key);
    ASSERT_NE(it, both.scratch.records.end()) << key;
    const auto d = std::find_if(differences.begin(), differences.end(), [&](const Difference& x) { return x.key == key; });
    if (d == differences.end()) {
      EXPECT_EQ(it->second, value) << key;
    } else {
      EXPECT_EQ(value, d->in_file) << key;
      EXPECT_EQ(it->second, d->in_scratch) << key;
    }
  }
  EXPECT_EQ(both.scratch.records.size(), both.file.records.size());
}

std::string builder_fixture_text(const std::string& name) {
  return file_text(std::string(TYX_TEST_DATA_DIR) + "/builder3d/rays/" + name + ".dat");
}

std::vector<std::string> builder_fixture_names() {
  std::vector<std::string> names;
  const std::filesystem::path dir = std::filesystem::path(TYX_TEST_DATA_DIR) / "builder3d" / "rays";
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() == ".dat") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// ---- every fixture ------------------------------------------------------------

class BuilderRayFixture : public ::testing::TestWithParam<std::string> {
 protected:
  WorkingDirectory dir;
};

TEST_P(BuilderRayFixture, RunRecordsOfTheFileAndOfItsScratchFileAreTheSame) {
  const BothRuns both = run_both(builder_fixture_text(GetParam()));
  EXPECT_EQ(both.file.records.at("ray.rays_requested"), "1") << both.file.error;
  // The runs read the head of the first set, except where the run option
  // line refuses the stochastic letters (test_letters_stochastic) or the own
  // ray data file does not exist (own_ray_data_file).
  if (GetParam() != "test_letters_stochastic" && GetParam() != "own_ray_data_file") {
    EXPECT_NE(both.file.records.at("pass.set_keyword"), "'   '") << both.file.error;
  }
  expect_same_records(both);
}

INSTANTIATE_TEST_SUITE_P(RaysPart, BuilderRayFixture, ::testing::ValuesIn(builder_fixture_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// ---- hand-written spellings that the builder writes in its own form ---------

struct Spelling {
  const char* name;
  const char* fixture;
  std::vector<Edit> edits;
  // Values the builder's form spells otherwise, with the same effect.
  std::vector<Difference> differences{};
};

class HandWrittenSpelling : public ::testing::TestWithParam<Spelling> {
 protected:
  WorkingDirectory dir;
};

TEST_P(HandWrittenSpelling, RunRecordsOfTheFileAndOfItsScratchFileAreTheSame) {
  const Spelling& c = GetParam();
  const std::string original = builder_fixture_text(c.fixture);
  const std::string text = edited(original, c.edits);
  ASSERT_NE(text, original);
  const BothRuns both = run_both(text);
  // The builder wrote the file in another form.
  EXPECT_NE(file_text("scratch.tmp"), text);
  expect_same_records(both, c.differences);
}

const char* const set = "set_cartesian_polar";
const char* const mesh = "rayinfo_mesh_markers_regions_helical";
const char* const cylinder = "cyl_edge_random_pupil_controlled";
const char* const stochastic = "sc_mesh_stochastic_density";

INSTANTIATE_TEST_SUITE_P(
    RaysPart, HandWrittenSpelling,
    ::testing::Values(
        Spelling{"NoteBeforeTheKeyword", set, {{"set of single rays:", {"note: the rays follow", "set of single rays:"}}}},
        // dis and cyl are one kind of set, which the builder writes as cyl.
        Spelling{"DisKeywordForACylindricalBeam", cylinder, {{"cylindrical beam", {"dis, disc beam"}}},
                 {{"pass.set_keyword", "'dis'", "'cyl'"}}},
        Spelling{"CommasBetweenNumbers", set, {{"-25 25     minimum and maximum x(mm) of rays", {"-25,25 x"}}}},
        Spelling{"ZeroVelocityRangeWidensAllThree", set,
                 {{"-1e+10 1e+10    minimum and maximum vx", {"-1e6 1e6"}},
                  {"-1e+10 1e+10    minimum and maximum vy", {"-1e6 1e6"}},
                  {"-1e+10 1e+10    minimum and maximum vz", {"0 0"}}}},
        Spelling{"StartLineInOtherWords", set, {{"start of ray", {"start of the rays"}}}},
        Spelling{"CapitalEnergyLetter", set, {{"k kinetic", {"K"}}}},
        Spelling{"CapitalMinmaxLetter", set, {{"p    'n/p/m/a'", {"p  X"}}}},
        Spelling{"LeadingBlanksBeforeTheMethodLetter", set, {{"d      direct", {"   d direct"}}}},
        Spelling{"CrossingNumberZero", set, {{"+ y   direction of time", {"+ Y  0"}}}},
        Spelling{"ViewAndPictureOnTheFirstFieldOfViewLine", mesh,
                 {{"-25 25    minimum and maximum x(mm) of screen", {"-25 25 x  view=zx file=run1.bmp"}},
                  {"-5 15    min, max z", {"-5 15"}}}},
        Spelling{"MeshWithOneSpacing", set, {{"d      direct", {"  m 0.5 one spacing for x, y and z"}}}},
        Spelling{"OneInaccuracyAndAComment", set, {{"0.0001 1e-05  fractional", {"0.0005 both inaccuracies"}}}},
        Spelling{"CapitalDistanceLetterIsNoLetter", mesh, {{"a sx", {"a Sx"}}}},
        // The stochastic start is read from columns 20 to 23: a start of
        // four characters from column 20, shorter ones anywhere there.
        Spelling{"StochasticStartOfFourCharacters", stochastic,
                 {{"1       S s", {"1       S s        1234 nr test planes,mult cross,iter foc,phase spc,scatt,stoch"}}}},
        Spelling{"StochasticStartFromColumn20", stochastic,
                 {{"1       S s", {"1       S s        -2   nr test planes,mult cross,iter foc,phase spc,scatt,stoch"}}}},
        Spelling{"StochasticStartAtColumn23", stochastic,
                 {{"1       S s", {"1       S s           7 nr test planes,mult cross,iter foc,phase spc,scatt,stoch"}}}}),
    [](const ::testing::TestParamInfo<Spelling>& info) { return std::string(info.param.name); });

// The builder writes the stochastic start where the run reads it: a start
// of four characters is read whole from the file and from scratch.tmp.
TEST(BuilderStochasticStart, FourCharacterStartIsReadWholeFromTheScratchFile) {
  WorkingDirectory dir;
  const std::string text =
      edited(builder_fixture_text(stochastic),
             {{"1       S s", {"1       S s        1234 nr test planes,mult cross,iter foc,phase spc,scatt,stoch"}}});
  const BothRuns both = run_both(text);
  EXPECT_EQ(both.file.records.at("eval.stochastic_start"), "1234");
  EXPECT_EQ(both.scratch.records.at("eval.stochastic_start"), "1234");
  const std::string scratch = file_text("scratch.tmp");
  const std::string line = lines_of(scratch).at(static_cast<std::size_t>(line_number(scratch, "1       S s") - 1));
  EXPECT_EQ(line.substr(19, 4), "1234") << line;
}

// The charge inaccuracy of the segment-information section: the builder
// writes the file's own, 1e-04, back (a value of 0.999 or more makes a
// view-only run, so the value is never replaced). The charge solution takes
// any requested inaccuracy between 1e-7 and 0.1 as 1e-7, so both runs solve
// the charges to 1e-7, and every record of the two runs is the same.
TEST(BuilderChargeInaccuracy, ScratchFileKeepsTheFilesChargeInaccuracyAndSolvesAlike) {
  WorkingDirectory dir;
  const std::string text =
      edited(builder_fixture_text(set), {{"1e-07", {"1e-04               0.001      Q inacc,non-0 total Q"}}});
  const BothRuns both = run_both(text);
  // Written in the builder's own form of the number.
  EXPECT_EQ(line_number(file_text("scratch.tmp"), "0.0001  "), line_number(text, "1e-04"));
  expect_same_records(both);
  EXPECT_EQ(both.file.records.at("general.charge_inaccuracy"), "9.9999999999999995e-08");
  EXPECT_EQ(both.file.records.at("general.potential_inaccuracy_requested"), "9.9999999999999995e-08");
}

}  // namespace
}  // namespace tyx::run3d_testing
