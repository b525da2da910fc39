// Batch runs of tyx3d on the builder's ray fixtures: the data builder reads
// each file and writes scratch.tmp, which must be the file itself, and the
// run driver reads scratch.tmp through its ray information to the particle
// line and the ray set after it. A ray line the builder cannot read ends the
// run with exit code 1 and the line on standard error; a file whose reading
// stopped early is not run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.hpp"
#include "tests/support/program_run.hpp"

namespace tyx::builder3d {
namespace {

using testing::read_file;
using testing::ScopedWorkDir;
using testing::write_file;

std::filesystem::path rays_dir() { return std::filesystem::path(TYX_TEST_DATA_DIR) / "builder3d" / "rays"; }

std::vector<std::string> ray_fixture_names() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(rays_dir())) {
    if (entry.path().extension() == ".dat") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

using tyx::testing::run_tyx3d;

// The fixtures whose ray sets (individual rays, beams, lens-coefficient
// rays, emitting cathodes, rays that produce secondaries) the tracer traces
// to their ends: their runs end normally (exit code 0), with no error on
// standard error.
bool traced_to_the_end(const std::string& fixture) {
  static const std::vector<std::string> traced{"cyl_completely_random_controlled",
                                               "cyl_edge_random_pupil_controlled",
                                               "cyl_middle_variable_mass",
                                               "cyl_uniform",
                                               "cyl_uniform_random_pupil_same",
                                               "lens_coefficients",
                                               "rec_nonrandom_plane",
                                               "rec_random_pupil_variable_mass",
                                               "sc_mesh_stochastic_density",
                                               "sc_repeat_ticked_empty",
                                               "focus_auto_specified",
                                               "focus_free_centre",
                                               "focus_step_voltage",
                                               "rayinfo_mesh_markers_regions_helical",
                                               "rayinfo_regions_by_z_lengths",
                                               "secondaries_backward_time",
                                               "secondaries_empirical_own_species",
                                               "secondaries_hits_topHat",
                                               "secondaries_restricted_fraction",
                                               "set_cartesian_polar",
                                               "zer_variable_mass"};
  return std::find(traced.begin(), traced.end(), fixture) != traced.end();
}

// How the run of any other fixture ends: a set of previously calculated
// rays finds no rays in the fresh Ray coordinates file of its run, and
// cathodes in a field that holds their electrons back emit nothing. Two
// fixtures end before the particle line:
// the own ray data file they name does not exist, and 'f' in column 11
// with a stochastic start below -1 is refused by the run option line (the
// builder keeps both as written).
std::string expected_end(const std::string& fixture) {
  if (fixture == "own_ray_data_file") return "The program calls the file named\nmyrays.dat\n";
  if (fixture == "test_letters_stochastic") {
    return "The \"full stochastic\" option cannot be used with\nthe \"special stochastic\" option.";
  }
  if (fixture == "rayinfo_previous_keyword") {
    return "Information on the previous saved ray data is missing\n"
           "or has been corrupted in the binary output file:\n";
  }
  // Space-charge passes (the charge matrix for their surface charges is
  // formed, since the segment line of these files does not keep it: no x
  // in column 18): the repeat pass of one file finds its footnote where its
  // next line should be; the scattering of the other, from its second pass
  // on, needs the deflex3 plug-in, which is not in the run's directories.
  // After the first set: a pulsed beam needs space-charge tubes; the
  // current within a radius needs a fixed centre; current weights need ray
  // currents at the focus plane.
  if (fixture == "sc_focus_elements_footnote") {
    return "The following line in the input data file has a format error:\n"
           "Footnote: the elements are followed by this footnote.\n";
  }
  if (fixture == "sc_tubes_regions_repeat_elements") return "Unable to call the dll function\ndeflex3 of deflex3:";
  // A pulsed cathode whose pulse (1e-3 ms) outlasts the final time (1e-5
  // ms): its first ray starts after the final time, nearly surely.
  if (fixture == "the_density_segments_pulsed_variable") {
    return "Final time limit is not consistent with initial time\n"
           "Are you trying to trace backwards from a cathode, or have\n"
           "you neglected the flight time in the cathode region?\n";
  }
  // A zer set in a field that holds the electrons back: the fall from the
  // surface to the start point gives a negative energy.
  if (fixture == "zer_pulsed_temperature") return "Read-in kinetic energy is negative\n";
  static const std::vector<std::string> pulsed{"cyl_pulsed_plane_middle_random", "rec_random_pulsed",
                                               "set_pulsed_variable_mass"};
  if (std::find(pulsed.begin(), pulsed.end(), fixture) != pulsed.end()) {
    return "The pulsed-beam option requires the use of the\nspace-charge tube method.\n";
  }
  if (fixture == "focus_maximise_free_points_stop") {
    return "The option to maximise the current within a given radius\ncan only be used with a fixed focus.\n";
  }
  if (fixture == "focus_multiple_points") return "It seems that the currents are zero, so therefore\n";
  // A total energy of -400 eV where the potential is 95 V leaves every ray
  // with a negative kinetic energy: none is started.
  if (fixture == "cyl_edge_plane_total_energy") return "All the rays have failed  -are there any rays?\n";
  // Cathodes in a field that holds the electrons back (the cathode plate is
  // the positive one) or too weak for field emission emit nothing.
  static const std::vector<std::string> not_emitting{
      "ext_move_away",       "ext_pulsed_no_iterations",          "fie_move_away",
      "fie_pulsed_add_energy", "fie_start_energy",                "sc_iteration_focus_blank",
      "sc_tubes_maximum_radius_temperature", "sc_tubes_proportional_iteration", "the_temperature_electrodes",
      "us1_pulsed_no_iterations", "us1_temperature",               "us2_plain",
      "us2_pulsed"};
  if (std::find(not_emitting.begin(), not_emitting.end(), fixture) != not_emitting.end()) {
    return "Average cathode brightness (see Help) =  0.000E+00 A/ster.cm**2\n"
           "Calculation is therefore stopped because its magnitude is less than 1.E-12\n";
  }
  return " cannot be traced:\nthis version of the program does not produce ";
}

class RayFixtureBatchRun : public ::testing::TestWithParam<std::string> {};

TEST_P(RayFixtureBatchRun, WritesTheFileItselfAsScratchAndReachesTheParticleLine) {
  ScopedWorkDir dir;
  const std::string original = read_file(rays_dir() / (GetParam() + ".dat"));
  write_file("case.dat", original);
  const int code = run_tyx3d("case.dat");
  const std::string errors = read_file("stderr.txt");
  const std::string output = read_file("stdout.txt");
  if (traced_to_the_end(GetParam())) {
    EXPECT_EQ(code, 0) << errors << output;
    EXPECT_EQ(errors.find("Error message"), std::string::npos) << errors;
  } else {
    // The run stops before its end (see expected_end).
    EXPECT_EQ(code, 1) << errors << output;
    EXPECT_NE(errors.find(expected_end(GetParam())), std::string::npos) << errors;
  }
  EXPECT_EQ(read_file("scratch.tmp"), original);
  EXPECT_EQ(output.find("Cannot find a line that starts with el or co or va"), std::string::npos) << output;
  EXPECT_EQ(errors.find("Cannot find a line that starts with el or co or va"), std::string::npos) << errors;
}

INSTANTIATE_TEST_SUITE_P(RayOptions, RayFixtureBatchRun, ::testing::ValuesIn(ray_fixture_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(RayLineBatchRun, UnreadableRayLineEndsWithExitCode1AndTheLineOnStandardError) {
  ScopedWorkDir dir;
  std::string text = read_file(rays_dir() / "set_cartesian_polar.dat");
  const std::string ray = "1.25 -3.5 0.5 0.1 0 1 12.5 0.002";
  text.replace(text.find(ray), ray.size(), "1.25 -3.5 0.5 0.1 0 1 12.5");
  write_file("case.dat", text);
  EXPECT_EQ(run_tyx3d("case.dat"), 1);
  const std::string errors = read_file("stderr.txt");
  EXPECT_NE(errors.find("1.25 -3.5 0.5 0.1 0 1 12.5"), std::string::npos) << errors;
  EXPECT_NE(errors.find("Warning"), std::string::npos) << errors;
  EXPECT_FALSE(std::filesystem::exists("plates.pro"));  // nothing was run
}

TEST(RayLineBatchRun, FileWhoseReadingStoppedEarlyIsNotRun) {
  ScopedWorkDir dir;
  const std::string text = read_file(rays_dir() / "set_cartesian_polar.dat");
  write_file("case.dat", text.substr(0, text.find("last of this set")));
  EXPECT_EQ(run_tyx3d("case.dat"), 1);
  const std::string errors = read_file("stderr.txt");
  EXPECT_NE(errors.find("Premature end-of-file while reading a set of rays."), std::string::npos) << errors;
  EXPECT_FALSE(std::filesystem::exists("plates.pro"));
}

}  // namespace
}  // namespace tyx::builder3d
