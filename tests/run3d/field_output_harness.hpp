// Test helpers of the field output: a session whose information box and
// ray output file are kept as lines, and analytic fields that record the
// points they are asked for.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/session.hpp"
#include "run3d/field_point_values.hpp"

#include "tests/support/recording_ui.hpp"
#include "tests/support/scratch_dir.hpp"
#include "tests/support/text_lines.hpp"

namespace tyx::fieldout_testing {

using tyx::testing::lines_of;

// A session with the information box kept as lines and the ray output file
// (channel 7) open on a file of a scratch directory.
struct OutputCapture {
  OutputCapture() : session(ui) {
    session.units.attach_sink(channel::info_box, [this](std::string_view r) { info.emplace_back(r); });
    session.units.open(channel::ray_output, dir.file("ray.out"), {fio::OpenStatus::replace});
  }
  ~OutputCapture() { session.units.close_all(); }

  // The ray output file as written so far.
  std::vector<std::string> ray_output() {
    session.units.flush(channel::ray_output);
    return lines_of(testing::file_text(dir.file("ray.out")));
  }
  // Makes `text` the input data file on channel 4, read from its start.
  void input(const std::string& text) {
    testing::make_file(dir.file("input.dat"), text);
    session.units.open(channel::input_data, dir.file("input.dat"), {fio::OpenStatus::old});
  }

  testing::ScratchDir dir;
  testing::RecordingUserInterface ui;
  Session session;
  std::vector<std::string> info;
};

// V = a . p + c (V), E = -a (V/mm), B = (0, 0, b) (T); every point asked for
// is recorded.
class LinearField : public FieldPointValues {
 public:
  explicit LinearField(Vec3 a = {2.0, 3.0, -1.0}, double c = 0.0, double b = 0.5) : a_(a), c_(c), b_(b) {}
  double potential(const Vec3& p) override {
    potential_points.push_back(p);
    return dot(a_, p) + c_;
  }
  Vec3 electric_field(const Vec3& p) override {
    field_points.push_back(p);
    return Vec3{0.0 - a_.x, 0.0 - a_.y, 0.0 - a_.z};  // no negative zeros
  }
  Vec3 magnetic_field(const Vec3& p) override {
    magnetic_points.push_back(p);
    return {0.0, 0.0, b_};
  }

  std::vector<Vec3> potential_points;
  std::vector<Vec3> field_points;
  std::vector<Vec3> magnetic_points;

 private:
  Vec3 a_;
  double c_;
  double b_;
};

}  // namespace tyx::fieldout_testing
