// The sets of single rays that the builder writes are the sets the 2D ray
// tracer reads: the set of each form, taken from the builder's scratch.tmp,
// is traced by TRAJINT to its end with as many rays as the builder holds.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tyx::builder2d::testing
