// Test support for the charge solution: a session with recorded boxes and
// information box, the tables and records of one run, a clock the test sets,
// sphere electrodes built from primary segments, and a temporary directory.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "common/whole_numbers.hpp"
#include "fields3d/charge_solution_records.hpp"
#include "geometry3d/final_subdivision.hpp"
#include "charge_recording_ui.hpp"

namespace tyx::test {

class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tyx-charge-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TemporaryDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline std::string read_file(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::string& file, const std::string& content) {
  std::ofstream out(file, std::ios::binary);
  out << content;
}

// The records of one run and the context of the charge solution over them.
struct ChargeRun {
  RecordingUserInterface ui;
  Session session{ui};
  std::vector<std::string> info_box;
  PrimarySegmentTable primaries;
  CurvatureTable curvature;
  SegmentTable segments;
  GeometryRunState geometry;
  SolidElectrodes solids;
  SubdivisionMemory subdivision_memory;
  FieldRecords records;
  SegmentCache cache;
  NeighbourServices services;
  ChargeSolution charge;
  ChargeRunSettings run;
  double now = 0.0;  // s, the run-time clock
  ChargeSolutionContext ctx{session, primaries, curvature, segments, geometry, solids, subdivision_memory,
                            records, cache,     services,  charge,   run,      [this] { return now; }};
  int nprim = 0;

  ChargeRun() {
    session.units.attach_sink(channel::info_box, [this](std::string_view r) { info_box.emplace_back(r); });
    geometry.near_surface_correction = 0;
    solids.in_use = 0;
    // As the run driver leaves them at the start of a run: the requested
    // inaccuracy 1e-7 times the factor 3.
    records.general.charge_inaccuracy = 1.0e-7;
    records.general.potential_inaccuracy = 3.0e-7;
    records.general.output_headers = 0;
  }

  void set_planes(const std::array<int, 4>& codes) {
    for (int p = 0; p < 4; ++p) geometry.reflection.set_plane(p, codes[static_cast<std::size_t>(p)]);
  }

  std::string info_text() const {
    std::string out;
    for (const std::string& line : info_box) out += line + "\n";
    return out;
  }

  // A primary segment as the processed-data-file reader leaves it.
  PrimarySegmentRecord& add_primary(int code, std::initializer_list<Vec3> corners, int subdivision, int row,
                                    int voltage = 1) {
    PrimarySegmentRecord& p = primaries[++nprim];
    p = PrimarySegmentRecord{};
    p(prim::type_code) = stored(code);
    int k = 0;
    for (const Vec3& c : corners) p.set_vec(prim::corner1 + 3 * k++, c);
    p(prim::voltage1) = stored(voltage);
    p(prim::voltage2) = stored(voltage);
    p(prim::subdivision_code) = subdivision + 0.01;
    p(prim::curvature_row) = stored(row);
    p(prim::colour) = stored_count(1);
    p(prim::curvature_radius) = 1.0e10;
    p(prim::electrode_number) = stored(1);
    p(prim::thinness_sign) = 1.0;
    p(prim::gradient_direction) = 1.1;
    return p;
  }

  // The octants of a sphere of radius R about the origin (all eight, or
  // only x, y, z >= 0), each a spherical triangle cut into n segments, at
  // voltage number `voltage`. Returns the number of final segments.
  int sphere(double R, int n, bool octant_only, int voltage = 1, int row = 3000) {
    CurvatureRecord& c = curvature[row];
    c(curv::radius_or_angle) = -R;
    c.set_vec(curv::point1, Vec3{});
    for (int sx : {1, -1})
      for (int sy : {1, -1})
        for (int sz : {1, -1}) {
          if (octant_only && (sx < 0 || sy < 0 || sz < 0)) continue;
          PrimarySegmentRecord& p = add_primary(segment_type::spherical_triangle,
                                                {Vec3{R * sx, 0, 0}, Vec3{0, R * sy, 0}, Vec3{0, 0, R * sz}}, n, row,
                                                voltage);
          p(prim::curvature_radius) = R / 2.0;
        }
    return subdivide();
  }

  int subdivide() { return ELEC_DIV(session, primaries, curvature, segments, nprim, 0); }
};

}  // namespace tyx::test
