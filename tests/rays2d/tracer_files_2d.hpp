// The files of a 2D ray-tracing test in a fresh directory: the ray output
// file on channel 7, the Ray coordinates file on 5, the information box
// recorded, the input data file (channel 4) written by `input`.
#pragma once

#include <string>
#include <vector>

#include "rays2d/trajint2d.hpp"
#include "tests/support/recording_ui.hpp"
#include "tests/support/scratch_dir.hpp"

namespace tyx::rays2d_testing {

// Drawing that keeps every line drawn.
class RecordingDrawing : public DrawingWindows {
 public:
  struct Line {
    double x1, y1, x2, y2;
    int colour;
  };
  std::vector<Line> lines;
  // The number of lines drawn at every refresh.
  std::vector<std::size_t> refreshed_after;
  bool SELECT_WINDOW(int) override { return true; }
  void refresh() override { refreshed_after.push_back(lines.size()); }
  void DRAW_LINE(double x1, double y1, double x2, double y2, int colour) override {
    lines.push_back({x1, y1, x2, y2, colour});
  }
  void SETUP3VIEW(const std::array<double, 6>&) override {}
  void SEGPLOT(int, int, int) override {}
};

struct TracerFiles2D {
  testing::ScratchDir dir;
  testing::RecordingUserInterface ui;
  Session session{ui};
  WindowlessTracerFrame windowless;
  rays2d::RaySetRecords records;
  std::vector<std::string> box;

  TracerFiles2D() {
    session.units.attach_sink(channel::info_box, [this](std::string_view r) { box.emplace_back(r); });
    session.units.open(channel::ray_output, dir.file("rays.out"), {fio::OpenStatus::replace});
    session.units.open(channel::ray_coordinates, dir.file("rays.yzz"),
                       {fio::OpenStatus::replace, fio::Position::asis, fio::Access::direct, 8});
  }
  void input(const std::string& text) {
    if (session.units.is_open(channel::input_data)) session.units.close(channel::input_data);
    testing::make_file(dir.file("data.dat"), text);
    session.units.open(channel::input_data, dir.file("data.dat"), {fio::OpenStatus::old});
  }
  std::string output() {
    session.units.flush(channel::ray_output);
    return testing::file_text(dir.file("rays.out"));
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
  std::string box_text() const {
    std::string t;
    for (const std::string& line : box) t += line + "\n";
    return t;
  }
  // The error box text of `f`, "" when it returned.
  template <class F>
  std::string stops(F&& f) {
    try {
      f();
    } catch (const RunAborted&) {
      return ui.error_text();
    }
    return "";
  }
};

}  // namespace tyx::rays2d_testing
