// Test harness: the electrode reader with the real symmetry checks,
// consistency checks and divisions, whose primary segments go through the
// record writer into the processed data file (and are recorded on the way).
// Runs READPM on an input data file in a fresh temporary directory, as the
// run driver calls it, and can read the records back with READPC.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/session.hpp"
#include "geometry3d/electrode_reader.hpp"
#include "geometry3d/electrode_reader_records.hpp"
#include "geometry3d/primary_segment_records.hpp"
#include "geometry3d/processed_data_file.hpp"
#include "geometry3d/segment_geometry_division.hpp"
#include "tests/support/recording_ui.hpp"
#include "tests/support/scratch_dir.hpp"

namespace tyx::test {

inline std::string divide_fixture(const std::string& name) {
  return std::string(TYX_TEST_DATA_DIR) + "/geometry3d/divide/" + name;
}

// One primary segment as the record writer received it.
struct WrittenSegment {
  std::string type_word;
  CornerTable corner;
  int end_index = 0;
  int triangle_subdivision = 0;
  int first_subdivision = 0;
  int second_subdivision = 0;
  double radius = 0.0;
  Vec3 centre;
  double cone_angle = 0.0;
  std::array<Vec3, 2> axis_points;
  Vec3 end_point;
  int electrode_number = 0;
};

struct DivideRecord {
  std::string type_word;
  int electrode_number = 0;
  int sector_count = 0;
  int first_subdivision = 0;   // as handed to DIVIDE
  int second_subdivision = 0;
  int made = 0;                // primary segments written
};

class RecordingGeometryDivision : public SegmentGeometryDivision {
 public:
  using SegmentGeometryDivision::SegmentGeometryDivision;

  void DIVIDE(Session& s, std::array<Vec3, 2>& end_centre, std::array<double, 2>& end_radius, Vec3& centre,
              Vec3& axis, double& length, Vec3& u, std::string& type_word, int& p, int& q, double& e, int& k,
              int& row, int& v1, int& v2, int& number, std::array<double, 2>& points, int& direction,
              double& size, int& colour, int& inscribing, int& clipping, ClipTable& table,
              std::array<int, 4>& flags, Vec3& reference, std::array<int, 2>& fields,
              SymmetryArray& symmetry) override {
    divisions.push_back({type_word, number, k, p, q, 0});
    const std::size_t before = written.size();
    SegmentGeometryDivision::DIVIDE(s, end_centre, end_radius, centre, axis, length, u, type_word, p, q, e, k, row,
                                    v1, v2, number, points, direction, size, colour, inscribing, clipping, table,
                                    flags, reference, fields, symmetry);
    divisions.back().made = static_cast<int>(written.size() - before);
  }

 protected:
  // Every primary segment (axial, polygon and user-equation electrodes):
  // recorded, then written to the processed data file.
  void write_primary_segment(Session& s, PrimarySegmentRecordArgs& a) override {
    const bool cone = a.kind == "con" || a.kind == "ctr" || a.kind == "ect";
    const bool cylinder = a.kind == "cyl" || a.kind == "cre" || a.kind == "ecr";
    written.push_back({a.kind, a.corners, a.end_circle_index, a.m, a.n_b, a.n_a,
                       cylinder ? a.cylinder_radius : a.sphere_radius, a.sphere_centre, a.cone_half_angle,
                       cone ? a.cone_points : a.circle_rows, a.circle_rows[a.end_circle_index == 2 ? 1 : 0],
                       a.electrode_number});
    SegmentGeometryDivision::write_primary_segment(s, a);
  }

 public:
  std::vector<DivideRecord> divisions;
  std::vector<WrittenSegment> written;
};

class GeometryReaderRun {
 public:
  GeometryReaderRun() : session(ui), division(records, state) {
    session.units.attach_sink(channel::info_box, [this](std::string_view record) {
      info_box += record;
      info_box += '\n';
    });
  }
  ~GeometryReaderRun() { session.units.close_all(); }

  // Runs READPM on the fixture `name`; false when the run was stopped.
  bool run_fixture(const std::string& name) {
    std::ifstream in(divide_fixture(name));
    std::stringstream s;
    s << in.rdbuf();
    return run_text(s.str());
  }

  bool run_text(const std::string& text) {
    const auto input = dir.path / "input.dat";
    {
      std::ofstream out(input);
      out << text;
    }
    session.flags.abort_run = 0;
    EXPECT_EQ(session.units.open(channel::input_data, input.string(), {fio::OpenStatus::old}), fio::IoStat::ok);
    session.units.open(channel::processed_data, dir.file("processed.dat"), {fio::OpenStatus::replace});
    session.units.open(channel::ray_output, dir.file("ray.out"), {fio::OpenStatus::replace});
    // The run driver's copy of the input data ends with the marker line.
    session.units.write(channel::processed_data, std::string("copy of the input data\n") + std::string(copy_marker_line));
    std::string lines[4];
    for (std::string& line : lines) session.units.read_record(channel::input_data, line);
    const char level = lines[3].empty() ? 'p' : lines[3][0];
    printing_level = (level == 'n' || level == 'N') ? -1 : (level == 'p' ? 0 : (level == 'm' ? 1 : 2));
    try {
      READPM(session, records, state, division, printing_level, voltage_count, general_reference_length, symmetry);
    } catch (const RunAborted&) {
      return false;
    }
    return true;
  }

  std::string error() const { return ui.error_text(); }
  std::string ray_output() {
    session.units.flush(channel::ray_output);
    return testing::file_text(dir.file("ray.out"));
  }

  // Reads the primary-segment records back from the processed data file as
  // the run driver does after READPM.
  PrimarySegmentCounts read_back(PrimarySegmentTable& table, CurvatureTable& curvature) {
    PrimarySegmentCounts counts;
    EXPECT_EQ(position_after_marker(session), fio::IoStat::ok);
    std::array<int, 8> plane_codes{};
    int voltages = 0;
    double consistency = 0.0;
    double reference = general_reference_length;
    READPC(session, state, table, curvature, counts, plane_codes, voltages, consistency, reference);
    return counts;
  }

  // The segments written for electrode `number`.
  std::vector<WrittenSegment> segments_of(int number) const {
    std::vector<WrittenSegment> out;
    for (const WrittenSegment& w : division.written)
      if (w.electrode_number == number) out.push_back(w);
    return out;
  }

  testing::ScratchDir dir;
  testing::RecordingUserInterface ui;
  Session session;
  ElectrodeReaderRecords records;
  GeometryRunState state;
  RecordingGeometryDivision division;
  std::string info_box;
  int printing_level = 0;
  int voltage_count = 0;
  double general_reference_length = 1e10;
  SymmetryArray symmetry{};
};

}  // namespace tyx::test
