// The sets of single rays that the builder writes are the sets the 2D ray
// tracer reads: the set of each form, taken from the builder's scratch.tmp,
// is traced by TRAJINT to its end with as many rays as the builder holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "rays2d/trajint2d.hpp"
#include "tests/builder2d/builder2d_harness.hpp"
#include "tests/support/recording_ui.hpp"

namespace tyx::builder2d::testing {
namespace {

using namespace tyx::rays2d;

class UniformField : public RayFieldSource2D {
 public:
  double potential(double, double z, double) override { return 100.0 * z; }
  std::array<double, 2> electric_field(double, double, double) override { return {0.0, -100.0}; }
};

// The lines from the keyword line of the set to its end line.
std::string set_lines(const std::string& file, const std::string& keyword) {
  const std::size_t start = file.find("\n" + keyword) + 1;
  const std::string end = "last of this set of rays\n";
  return file.substr(start, file.find(end, start) + end.size() - start);
}

struct AgreementCase {
  const char* name;
  const char* from;
  const char* to;
  const char* keyword;
};

const AgreementCase cases[] = {
    {"Set", "", "", "set of single rays"},
    {"TwoRays", "1 -9 0 1 10 0         r,z,vr,vz,eV,I    \n",
     "1 -9 0 1 10 0         r,z,vr,vz,eV,I    \n0.5 -9 0 1 20 0.001         r,z,vr,vz,eV,I    \n", "set of single rays"},
    {"Pulsed", "set of single rays: \n", "Pet pulsed set of single rays: \n1e-06 pulse length (ms)\n", "Pet pulsed"},
    // The colour line follows the pulse-length line, where the tracer reads it.
    {"PulsedColour", "set of single rays: \n", "Pet pulsed set      col\n1e-06 pulse length (ms)\n1 1\n",
     "Pet pulsed"},
};

class RaySetAgreement : public Builder2dTest, public ::testing::WithParamInterface<AgreementCase> {};

TEST_P(RaySetAgreement, TheTracerReadsTheWrittenSet) {
  const AgreementCase& c = GetParam();
  std::string text = fixture_text("rays_near_axis_secondaries.dat");
  if (*c.from) text = with_change(text, c.from, c.to);
  ASSERT_EQ(open_text(text), 1);
  const std::string lines = set_lines(written(), c.keyword);

  tyx::testing::RecordingUserInterface run_ui;
  Session session{run_ui};
  WindowlessTracerFrame frame;
  RaySetRecords records;
  RaySetCall call;
  call.charge_number = -1.0;
  call.mass_number = 1.0 / 1822.888;
  call.voltages = {0.0, 1000.0};
  call.step_inaccuracy = 1e-5;
  call.requested_inaccuracy = 1e-5;
  call.step_length = 1e-9;
  call.default_max_step = 1e-8;
  call.final_time = 1e-7;
  write_file("set.dat", lines);
  write_file("rays.out", "");
  session.units.open(channel::input_data, "set.dat", {fio::OpenStatus::old});
  session.units.open(channel::ray_output, "rays.out", {fio::OpenStatus::replace});
  session.units.open(channel::ray_coordinates, "rays.yzz",
                     {fio::OpenStatus::replace, fio::Position::asis, fio::Access::direct, 8});
  UniformField fields;
  std::string error;
  try {
    TRAJINT(session, frame, records, call, fields);
  } catch (const RunAborted&) {
    error = run_ui.error_text();
  }
  EXPECT_EQ(error, "") << lines;
  EXPECT_EQ(records.ray_count, builder.trajectories.list.number());
}

INSTANTIATE_TEST_SUITE_P(Forms, RaySetAgreement, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });


// The keyword lines of the generated sets (beams, lens coefficients,
// cathodes) in the builder's scratch.tmp of each ray fixture, as the ray
// tracer reads them before it hands the set to its source routine: the
// keyword, the pulse-length and colour lines, the no-iterations column, the
// nano-cathode columns and the beam's starting plane.
struct SetHeadRead {};

std::vector<std::string> generated_set_fixtures() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(fixture("rays"))) {
    const std::string name = entry.path().stem().string();
    const std::string kind = name.substr(0, 3);
    if (kind == "bea" || kind == "coe" || kind == "the" || kind == "fie" || kind == "ext" || kind == "zer" ||
        kind == "us1" || kind == "us2") {
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

class SetHeadAgreement : public Builder2dTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(SetHeadAgreement, TheTracerReadsTheKeywordLinesAsTheBuilder) {
  ASSERT_EQ(open_text(fixture_text("rays/" + GetParam() + ".dat")), 1);
  const std::string file = written();
  const std::string energy_line = "and potential\n";
  const std::string lines = file.substr(file.find(energy_line) + energy_line.size());

  tyx::testing::RecordingUserInterface run_ui;
  Session session{run_ui};
  WindowlessTracerFrame frame;
  RaySetRecords records;
  RaySetCall call;
  call.charge_number = -1.0;
  call.mass_number = 1.0 / 1822.888;
  call.voltages = {0.0, 1000.0};
  // A cathode set needs two test lines (z = 1 and z = 10) before its head is read.
  TestPlane2D first{}, second{};
  first[1] = 1.0, first[2] = 1.0;
  second[1] = 1.0, second[2] = 10.0;
  call.test_planes = {first, second};
  write_file("set.dat", lines);
  write_file("rays.out", "");
  session.units.open(channel::input_data, "set.dat", {fio::OpenStatus::old});
  session.units.open(channel::ray_output, "rays.out", {fio::OpenStatus::replace});
  session.units.open(channel::ray_coordinates, "rays.yzz",
                     {fio::OpenStatus::replace, fio::Position::asis, fio::Access::direct, 8});
  UniformField fields;
  std::string handed_to;
  RaySources2D sources;
  sources.define_beam = [&](Session&, int&) {
    handed_to = "bea";
    throw SetHeadRead{};
  };
  sources.lens_traj = [&](Session&) {
    handed_to = "coe";
    throw SetHeadRead{};
  };
  sources.cathode_traj = [&](Session&, const std::string& keyword, int&) {
    handed_to = keyword;
    throw SetHeadRead{};
  };
  std::string error;
  try {
    TRAJINT(session, frame, records, call, fields, sources);
  } catch (const SetHeadRead&) {
  } catch (const RunAborted&) {
    error = run_ui.error_text();
  }
  const RaySourceSettings& s = builder.ray_sources;
  EXPECT_EQ(error, "") << lines;
  EXPECT_EQ(handed_to, s.kind);
  EXPECT_EQ(records.set_keyword, s.kind);
  EXPECT_EQ(records.pass.pulsed_beam == 1, s.pulsed_beam);
  if (s.pulsed_beam) {
    EXPECT_DOUBLE_EQ(records.pass.pulse_length, s.pulse_length);
  }
  EXPECT_EQ(records.space_charge_iterations_off == 1, s.no_iterations);
  if (s.kind == "fie" || s.kind == "ext") {
    EXPECT_EQ(records.fe_xm_given == 1, s.nano_option && s.nano_move);
    EXPECT_EQ(records.fe_xa_given == 1, s.nano_option && s.nano_add);
    EXPECT_EQ(records.fe_xs_given == 1, s.nano_option && s.nano_start);
    if (s.nano_option) {
      EXPECT_DOUBLE_EQ(s.nano_move ? records.fe_xm : s.nano_add ? records.fe_xa : records.fe_xs, s.nano_value);
    }
  }
  if (s.kind == "bea") {
    EXPECT_EQ(records.beam_z_letter == 'z', builder.beam_settings.beam_start_given);
    if (builder.beam_settings.beam_start_given) {
      EXPECT_DOUBLE_EQ(records.beam_z_value, builder.beam_settings.beam_start_z);
    }
  }
  if (!s.colour_line.empty()) {
    EXPECT_EQ(records.colour_count, std::stoi(s.colour_line));
  }
}

INSTANTIATE_TEST_SUITE_P(Rays, SetHeadAgreement, ::testing::ValuesIn(generated_set_fixtures()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace tyx::builder2d::testing
