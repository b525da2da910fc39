// The checks and divisions that the electrode reader hands each electrode
// to, on the reader's hand-off interface: the reflection-symmetry checks
// (`TESTSYM`, `VIOLAT`, `REMOVE`), the polygon consistency check (`CHECK`),
// the thinness test of triangles (`TEST_THINNESS`), the primary-segment
// record writer for the reader's triangles and rectangles (`PRINT_PROC`),
// and the divisions of axial (`DIVIDE`) and user-equation (`USER_DIVIDE`)
// electrodes.
//
// Every primary segment, whichever of the three ways it is made, goes to
// the processed data file through `write_primary_segment`, which calls the
// record writer with the run's geometry state (the stretch switch and the
// sphere offset of the electrode in hand) and notes a Neumann interface.
#pragma once

#include "geometry3d/axial_division.hpp"
#include "geometry3d/electrode_division.hpp"
#include "geometry3d/electrode_reader_records.hpp"
#include "geometry3d/geometry_run_state.hpp"

namespace tyx {

class SegmentGeometryDivision : public ElectrodeDivision {
 public:
  // `records` are the reader's records (curvature table, user-equation
  // electrodes, Neumann mode, uneven-division flag); `state` is the run's
  // geometry state that the record writer reads and sets.
  SegmentGeometryDivision(ElectrodeReaderRecords& records, GeometryRunState& state)
      : records_(records), state_(state) {}

  void TESTSYM(Session& session, CornerTable& corner, int& corner_count, SymmetryArray& symmetry,
               double& consistency_error, int& electrode_number) override;
  void CHECK(Session& session, std::string& type_word, double& consistency_error, int& curvature_address,
             CornerTable& corner, double& general_reference_length, double& electrode_size, Vec3& end_point,
             int& electrode_number, int& printing_level) override;
  void TEST_THINNESS(Session& session, std::array<Vec3, 3>& corners, double& factor, double& ratio,
                     int& thin_flag) override;
  void VIOLAT(Session& session, std::string& type_word, RotationalGeometry& geometry, SymmetryArray& symmetry,
              int& reflection_present, std::array<int, 4>& plane_flags, double& consistency_error,
              int& electrode_number, double& electrode_size, int& printing_level) override;
  // `reference_direction` receives u of the kept sector; v follows from u,
  // the axis, the plane flags and the type word, and `DIVIDE` forms it again.
  void REMOVE(Session& session, std::array<int, 4>& plane_flags, std::array<Vec3, 2>& end_centre,
              double& consistency_error, int& sector_count, Vec3& unit_axis, double& axis_length,
              Vec3& reference_direction, std::string& type_word) override;
  void DIVIDE(Session& session, std::array<Vec3, 2>& end_centre, std::array<double, 2>& end_radius, Vec3& centre,
              Vec3& unit_axis, double& axis_length, Vec3& reference_direction, std::string& type_word,
              int& first_subdivision, int& second_subdivision, double& consistency_error, int& sector_count,
              int& curvature_address, int& first_voltage_number, int& second_voltage_number,
              int& electrode_number, std::array<double, 2>& application_points, int& direction_number,
              double& electrode_size, int& colour, int& inscribing_on, int& clipping_flag, ClipTable& clip_table,
              std::array<int, 4>& plane_flags, Vec3& reference_point, std::array<int, 2>& field_numbers,
              SymmetryArray& symmetry) override;
  // The record of one triangle or rectangle electrode. The radius is that
  // of the sphere of a spherical triangle or of the cylinder of a
  // cylindrical rectangle (as the reader corrected it); the axis points are
  // the apex and the second axis point of a cone, or the two axis points of
  // a cylinder; the end-circle point is the centre of the circle of an end
  // triangle; the two rectangle numbers are the divisions along the side
  // from corner 2 to corner 3 and along the side from corner 1 to corner 2.
  void PRINT_PROC(Session& session, std::string& type_word, CornerTable& corner, char& curvature_letter,
                  int& curvature_address, double& radius, Vec3& centre, double& cone_angle, int& end_triangle_flag,
                  std::array<Vec3, 2>& axis_points, Vec3& end_circle_point, int& first_voltage_number,
                  int& second_voltage_number, double& first_end_radius, int& triangle_subdivision,
                  int& first_subdivision, int& second_subdivision, std::array<double, 2>& application_points,
                  int& direction_number, int& colour, int& electrode_number, Vec3& reference_point,
                  std::array<int, 2>& field_numbers) override;
  // Cuts the user-equation electrode that the reader read last.
  void USER_DIVIDE(Session& session, int& first_subdivision, int& second_subdivision, int& first_voltage_number,
                   int& second_voltage_number, std::array<double, 2>& application_points, int& direction_number,
                   int& colour, int& electrode_number, Vec3& reference_point,
                   std::array<int, 2>& field_numbers) override;

 protected:
  // Writes one primary segment to the processed data file, and notes a
  // Neumann interface (the writer itself notes a dielectric one).
  virtual void write_primary_segment(Session& session, PrimarySegmentRecordArgs& segment);

  ElectrodeReaderRecords& records_;
  GeometryRunState& state_;
};

}  // namespace tyx
