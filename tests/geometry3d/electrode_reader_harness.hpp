// Test harness of the electrode reader: runs READPM on an input data file in
// a fresh temporary directory, as the run driver would call it, with
// recording stand-ins for the checks and divisions.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/session.hpp"
#include "geometry3d/electrode_division.hpp"
#include "geometry3d/electrode_reader.hpp"
#include "geometry3d/electrode_reader_records.hpp"
#include "geometry3d/geometry_run_state.hpp"

#include "tests/support/recording_ui.hpp"
#include "tests/support/scratch_dir.hpp"

namespace tyx::testing {

// Runs READPM on a fixture or a text and keeps what came out for the tests to inspect. ReaderRun
// owns the session, records, state and user interface; run_fixture passes the file's text to
// run_text, which writes it to the scratch directory and calls run_file, which opens the units,
// reads four header lines and calls READPM. On the way the reader calls RecordingDivision, which
// stores arguments in the call structs. Afterwards a test reads the recorded calls, the error and
// warning boxes, the information box text and the two output files.
inline std::string fixture_path(const std::string& name) {
  return std::string(TYX_TEST_DATA_DIR) + "/geometry3d/readpm/" + name;
}


// Filled by position in PRINT_PROC, so the field order must follow that brace list; two
// neighbouring int fields swapped would still compile and record wrong values.
struct PolygonCall {
  std::string type_word;
  CornerTable corner;
  char curvature_letter;
  int curvature_address;
  double radius;
  Vec3 centre;
  double cone_angle;
  int end_triangle_flag;
  std::array<Vec3, 2> axis_points;
  Vec3 end_circle_point;
  int first_voltage_number, second_voltage_number;
  int triangle_subdivision, first_subdivision, second_subdivision;
  std::array<double, 2> application_points;
  int direction_number;
  int colour;
  int electrode_number;
  Vec3 reference_point;
  std::array<int, 2> field_numbers;
};

// Filled by position in DIVIDE. Arguments left unnamed there, such as the symmetry array, are not
// recorded.
struct DivideCall {
  std::array<Vec3, 2> end_centre;
  std::array<double, 2> end_radius;
  Vec3 centre;
  std::string type_word;
  int first_subdivision, second_subdivision;
  int sector_count;
  int curvature_address;
  int first_voltage_number, second_voltage_number;
  int electrode_number;
  std::array<double, 2> application_points;
  int direction_number;
  double electrode_size;
  int colour;
  int inscribing_on;
  int clipping_flag;
  ClipTable clip_table;
};

struct UserDivideCall {
  int first_subdivision, second_subdivision;
  int first_voltage_number, second_voltage_number;
  int colour;
  int electrode_number;
};

// The stand-in routines, recording what the reader hands them. VIOLAT sets
// the plane flags given in `plane_flags_to_set`, so that REMOVE gives the
// sector count a test needs.
class RecordingDivision : public StandInElectrodeDivision {
 public:
  using StandInElectrodeDivision::StandInElectrodeDivision;

  void TESTSYM(Session& s, CornerTable& corner, int& n, SymmetryArray& sym, double& e, int& number) override {
    // Recorded before the base call, which gets the same reference and could change it.
    testsym_calls.push_back(number);
    StandInElectrodeDivision::TESTSYM(s, corner, n, sym, e, number);
  }
  void CHECK(Session& s, std::string& word, double& e, int& address, CornerTable& corner, double& g,
             double& size, Vec3& end_point, int& number, int& level) override {
    check_calls.push_back(word);
    StandInElectrodeDivision::CHECK(s, word, e, address, corner, g, size, end_point, number, level);
  }
  void TEST_THINNESS(Session& s, std::array<Vec3, 3>& corners, double& factor, double& ratio,
                     int& thin) override {
    thinness_calls += 1;
    StandInElectrodeDivision::TEST_THINNESS(s, corners, factor, ratio, thin);
  }
  // Does not call the base class. The four flags are overwritten on every call, and the other
  // arguments stay as the reader passed them.
  void VIOLAT(Session& s, std::string& word, RotationalGeometry& g, SymmetryArray& sym, int& present,
              std::array<int, 4>& flags, double& e, int& number, double& size, int& level) override {
    violat_calls.push_back(word);
    flags = plane_flags_to_set;
  }
  // Records only, without calling the base class, so the reader gets its arguments back unchanged.
  void DIVIDE(Session&, std::array<Vec3, 2>& end_centre, std::array<double, 2>& end_radius, Vec3& centre, Vec3&,
              double&, Vec3&, std::string& type_word, int& first, int& second, double&, int& sector_count,
              int& curvature_address, int& v1, int& v2, int& electrode_number, std::array<double, 2>& points,
              int& direction, double& size, int& colour, int& inscribing_on, int& clipping_flag,
              ClipTable& clip_table, std::array<int, 4>&, Vec3&, std::array<int, 2>&, SymmetryArray&) override {
    divide_calls.push_back({end_centre, end_radius, centre, type_word, first, second, sector_count,
                            curvature_address, v1, v2, electrode_number, points, direction, size, colour,
                            inscribing_on, clipping_flag, clip_table});
  }
  void PRINT_PROC(Session& s, std::string& type_word, CornerTable& corner, char& letter, int& address,
                  double& radius, Vec3& centre, double& cone_angle, int& end_flag, std::array<Vec3, 2>& axis,
                  Vec3& end_point, int& v1, int& v2, double& r1, int& n, int& first, int& second,
                  std::array<double, 2>& points, int& direction, int& colour, int& number, Vec3& reference,
                  std::array<int, 2>& fields) override {
    // Stored before forwarding, so the entry holds what the reader handed over even if the base
    // routine alters its reference arguments. The argument r1 is not kept, and n lands in
    // triangle_subdivision.
    polygon_calls.push_back({type_word, corner, letter, address, radius, centre, cone_angle, end_flag, axis,
                             end_point, v1, v2, n, first, second, points, direction, colour, number, reference,
                             fields});
    StandInElectrodeDivision::PRINT_PROC(s, type_word, corner, letter, address, radius, centre, cone_angle,
                                         end_flag, axis, end_point, v1, v2, r1, n, first, second, points,
                                         direction, colour, number, reference, fields);
  }
  void USER_DIVIDE(Session&, int& first, int& second, int& v1, int& v2, std::array<double, 2>&, int&,
                   int& colour, int& number, Vec3&, std::array<int, 2>&) override {
    user_calls.push_back({first, second, v1, v2, colour, number});
  }

  // Set this before the run; run_file does not reset it.
  std::array<int, 4> plane_flags_to_set{0, 0, 0, 0};
  // The TESTSYM, CHECK, TEST_THINNESS and VIOLAT records add up over several runs of one
  // ReaderRun; run_file clears only the divide, polygon and user calls.
  std::vector<int> testsym_calls;
  std::vector<std::string> check_calls;
  int thinness_calls = 0;
  std::vector<std::string> violat_calls;
  std::vector<DivideCall> divide_calls;
  std::vector<PolygonCall> polygon_calls;
  std::vector<UserDivideCall> user_calls;
};

// One run of the reader on an input data file. The first four lines of the
// file (title, processed data file, ray output file, printing level) are
// read past as the run driver does; the printing level and the heading
// switch are taken from them.
class ReaderRun {
 public:
  // The sink captures this, so the object must stay where it was built while the session can still
  // write to the information box.
  ReaderRun() : session(ui), division(records, state) {
    session.units.attach_sink(channel::info_box, [this](std::string_view record) {
      info_box += record;
      info_box += '\n';
    });
  }
  // The units are closed before the scratch directory goes.
  ~ReaderRun() { session.units.close_all(); }

  // Runs READPM on the fixture `name`; returns false when the run was aborted.
  bool run_fixture(const std::string& name) { return run_text(file_text(fixture_path(name))); }

  bool run_text(const std::string& text) {
    const auto input = dir / "input.dat";
    {
      // The stream must be closed by the end of this scope, or run_file could open an incomplete
      // file.
      std::ofstream out(input);
      out << text;
    }
    return run_file(input);
  }

  // Clears the results of an earlier run but leaves records and state alone. A test can therefore
  // set a value such as records.neumann_mode beforehand, and independent runs need separate
  // ReaderRun objects.
  bool run_file(const std::filesystem::path& input) {
    aborted = false;
    info_box.clear();
    ui.errors.clear();
    ui.pauses.clear();
    division.polygon_calls.clear();
    division.divide_calls.clear();
    division.user_calls.clear();
    // An error stop leaves this flag at 1, so it is cleared for the tests that check it after the
    // run.
    session.flags.abort_run = 0;
    session.units.close(channel::input_data);
    session.units.close(channel::processed_data);
    session.units.close(channel::ray_output);
    EXPECT_EQ(session.units.open(channel::input_data, input.string(), {fio::OpenStatus::old}), fio::IoStat::ok);
    session.units.open(channel::processed_data, (dir / "processed.dat").string(), {fio::OpenStatus::replace});
    session.units.open(channel::ray_output, (dir / "ray.out").string(), {fio::OpenStatus::replace});
    // The run driver's dummy copy of the input data at the top of unit 3.
    session.units.write(channel::processed_data, "copy of the input data\nend of copy");
    std::string lines[4];
    for (std::string& line : lines) session.units.read_record(channel::input_data, line);
    // Finds "nh" only at the very start of the title: a title such as "limits" gives 1, one
    // starting with "nh" gives 0.
    records.output_headers = lines[0].rfind("nh", 0) == 0 ? 0 : 1;
    const char level = lines[3].empty() ? 'p' : lines[3][0];
    // Only the first character counts: n or N gives -1, p gives 0, m gives 1 and anything else 2.
    // An empty line was already turned into p, so "p  printing" and a blank line both give 0.
    printing_level = (level == 'n' || level == 'N') ? -1 : (level == 'p' ? 0 : (level == 'm' ? 1 : 2));
    // READPM takes these by reference, so values left by an earlier run must not reach the next
    // one.
    symmetry = {};
    general_reference_length = 1e10;
    try {
      // Only RunAborted is turned into a false result; any other exception passes on to the test.
      READPM(session, records, state, division, printing_level, voltage_count, general_reference_length, symmetry);
    } catch (const RunAborted&) {
      aborted = true;
    }
    // The units stay open after the run, so without the flush processed_lines and ray_output could
    // read files that lack the last lines. This also happens after an abort.
    session.units.flush(channel::processed_data);
    session.units.flush(channel::ray_output);
    return !aborted;
  }

  // The lines written to the processed data file after the dummy copy.
  std::vector<std::string> processed_lines() {
    std::vector<std::string> result;
    std::istringstream in(file_text(dir / "processed.dat"));
    std::string line;
    // The dummy copy is two lines long. The counter is tested at 2 and 1 for those, which are
    // dropped, and from 0 downwards lines are kept.
    int skip = 2;
    while (std::getline(in, line))
      if (skip-- <= 0) result.push_back(line);
    return result;
  }
  std::string ray_output() { return file_text(dir / "ray.out"); }

  // Line k of the single error box (empty when there was none).
  std::string error_line(int k) const {
    if (ui.errors.empty()) return "";
    const std::string& s = ui.errors.front()(k);
    // For a blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is
    // empty. That equals the result for no box, so a test expecting an empty line must also check
    // the number of boxes.
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  std::string error_text() const { return ui.errors.empty() ? "" : ui.errors.front().text(); }
  // An index past the last warning gives an empty string, so this can be used in failure messages
  // when there was no warning.
  std::string warning_text(std::size_t i = 0) const {
    return i < ui.pauses.size() ? ui.pauses[i].text() : "";
  }

  // Members are built in the order declared here: dir copies the path from scratch, session takes
  // ui, and division takes records and state. Moving one above what it depends on would use an
  // object not yet built.
  ScratchDir scratch;
  std::filesystem::path dir = scratch.path;
  RecordingUserInterface ui;
  Session session;
  ElectrodeReaderRecords records;
  GeometryRunState state;
  RecordingDivision division;
  std::string info_box;
  int printing_level = 0;
  int voltage_count = 0;
  double general_reference_length = 1e10;
  SymmetryArray symmetry{};
  bool aborted = false;
};

}  // namespace tyx::testing
