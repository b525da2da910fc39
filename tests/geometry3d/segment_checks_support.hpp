// Support of the segment-check tests: a user interface that records boxes,
// choice boxes and progress windows and answers choice boxes from a script,
// final segments built through the final subdivision, and a temporary
// working directory.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/session.hpp"
#include "common/whole_numbers.hpp"
#include "geometry3d/final_subdivision.hpp"
#include "geometry3d/segment_tables.hpp"

namespace tyx::checks_test {

struct ChoiceRecord {
  std::string caption;
  std::string text;
  std::vector<std::string> buttons;
  int default_button = 0;
};

struct ProgressRecord {
  std::string caption;
  std::string status;
  std::vector<double> fractions;
  bool closed = false;
};

class ScriptedUserInterface : public UserInterface {
 public:
  void error_box(const MessageLines& lines) override { errors.push_back(lines.text()); }
  void pause_box(const MessageLines& lines) override { pauses.push_back(lines.text()); }
  void stop_box(const MessageLines& lines, bool) override { errors.push_back(lines.text()); }
  // Answers with the next scripted button index (-1: the box was closed);
  // the default button when the script is empty.
  int choice_box(const std::string& caption, const MessageLines& lines, const std::vector<std::string>& buttons,
                 int default_button) override {
    choices.push_back({caption, lines.text(), buttons, default_button});
    if (answers.empty()) return default_button;
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
  bool cathode_box(const MessageLines&) override { return false; }
  std::unique_ptr<ProgressWindow> open_progress(const std::string& caption, const std::string& status,
                                                std::function<int()>) override {
    progress.push_back(std::make_shared<ProgressRecord>());
    progress.back()->caption = caption;
    progress.back()->status = status;
    return std::make_unique<Window>(progress.back());
  }
  void yield() override {}
  void request_program_end(int) override {}

  std::deque<int> answers;
  std::vector<std::string> errors;
  std::vector<std::string> pauses;
  std::vector<ChoiceRecord> choices;
  std::vector<std::shared_ptr<ProgressRecord>> progress;

 private:
  class Window : public ProgressWindow {
   public:
    explicit Window(std::shared_ptr<ProgressRecord> r) : record_(std::move(r)) {}
    ~Window() override { record_->closed = true; }
    void set_status(const std::string& text) override { record_->status = text; }
    void set_fraction(double f) override { record_->fractions.push_back(f); }

   private:
    std::shared_ptr<ProgressRecord> record_;
  };
};

// A session with the scripted interface; the information box and the ray
// output file (a sink here) are recorded as text.
struct CheckSession {
  ScriptedUserInterface ui;
  Session session{ui};
  std::string info_box;
  std::string ray_output;

  CheckSession() {
    session.units.attach_sink(channel::info_box, [this](std::string_view r) {
      info_box += r;
      info_box += '\n';
    });
    session.units.attach_sink(channel::ray_output, [this](std::string_view r) {
      ray_output += r;
      ray_output += '\n';
    });
  }
};

// Flat primary segments of given electrodes, cut by the final subdivision.
struct SegmentFixture {
  ScriptedUserInterface ui;
  Session session{ui};
  PrimarySegmentTable primaries;
  CurvatureTable curvature;
  SegmentTable segments;
  int nprim = 0;
  int n = 0;

  // A flat triangle (subdivision n, a power of 2) of electrode e.
  void triangle(const Vec3& a, const Vec3& b, const Vec3& c, int e, int subdivision = 1) {
    add(segment_type::flat_triangle, {a, b, c, Vec3{}}, e, subdivision);
  }
  // A flat rectangle a, b, c, d (d = a + c - b) cut n_a times along a-b and
  // n_b times along a-d.
  void rectangle(const Vec3& a, const Vec3& b, const Vec3& c, int e, int n_a = 1, int n_b = 1) {
    add(segment_type::flat_rectangle, {a, b, c, a + c - b}, e, 1000 * n_a + n_b);
  }
  // An equilateral triangle of segment radius R about `centre` in the plane
  // z = centre.z.
  void equilateral(const Vec3& centre, double R, int e) {
    const double h = std::sqrt(3.0) / 2.0;
    triangle(centre + Vec3{R, 0, 0}, centre + Vec3{-R / 2, R * h, 0}, centre + Vec3{-R / 2, -R * h, 0}, e);
  }

  void add(int code, std::initializer_list<Vec3> corners, int e, int subdivision) {
    PrimarySegmentRecord p;
    p(prim::type_code) = stored(code);
    int k = 0;
    for (const Vec3& c : corners) p.set_vec(prim::corner1 + 3 * k++, c);
    p(prim::voltage1) = 1.1;
    p(prim::voltage2) = 1.1;
    p(prim::subdivision_code) = subdivision + 0.01;
    p(prim::curvature_row) = 0.1;
    p(prim::colour) = stored_count(1);
    p(prim::curvature_radius) = 1.0e10;
    p(prim::electrode_number) = stored(e);
    p(prim::thinness_sign) = 1.0;
    p(prim::gradient_direction) = 1.0;
    primaries[++nprim] = p;
  }

  SegmentTable& build() {
    n = ELEC_DIV(session, primaries, curvature, segments, nprim, 0);
    return segments;
  }
};

// A fresh temporary directory that is also the working directory for the
// life of the object (the automatic change writes "scratch2.tmp" there).
class WorkingDirectory {
 public:
  WorkingDirectory() : previous_(std::filesystem::current_path()) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("tyx_checks_") + info->test_suite_name() + "_" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    path_ = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    std::filesystem::current_path(path_);
  }
  ~WorkingDirectory() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(path_, ec);
  }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_text(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline std::string fixture_text(const std::string& name) {
  return read_text(std::string(TYX_TEST_DATA_DIR) + "/geometry3d/checks/" + name);
}

}  // namespace tyx::checks_test
