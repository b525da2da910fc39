// The checks and divisions that the electrode reader hands each electrode
// to: the reflection-symmetry checks (`TESTSYM`, `VIOLAT`, `REMOVE`), the
// polygon consistency check (`CHECK`) and the primary segments of the axial
// electrodes (`DIVIDE`), on the reader's hand-off interface.
//
// `DIVIDE` writes every primary segment it makes to the processed data file
// through the primary-segment record writer `PRINT_PROC`, with the stretch
// switch and sphere offset of the electrode in hand. The thinness test, the
// interface's own `PRINT_PROC` (the reader's polygons) and the division of
// user-equation electrodes are still those of the stand-in this class
// derives from.
#pragma once

#include "geometry3d/axial_division.hpp"
#include "geometry3d/electrode_division.hpp"
#include "geometry3d/geometry_run_state.hpp"

namespace tyx {

class SegmentGeometryDivision : public StandInElectrodeDivision {
 public:
  // `state` is the run's geometry state that the record writer reads (the
  // stretch switch and sphere offset, set here for each electrode) and sets
  // (the dielectric flags).
  SegmentGeometryDivision(ElectrodeReaderRecords& records, GeometryRunState& state)
      : StandInElectrodeDivision(records), state_(state) {}

  void TESTSYM(Session& session, CornerTable& corner, int& corner_count, SymmetryArray& symmetry,
               double& consistency_error, int& electrode_number) override;
  void CHECK(Session& session, std::string& type_word, double& consistency_error, int& curvature_address,
             CornerTable& corner, double& general_reference_length, double& electrode_size, Vec3& end_point,
             int& electrode_number, int& printing_level) override;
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

 protected:
  // Writes one primary segment of `DIVIDE` to the processed data file, and
  // notes an interface segment in the reader's records as the reader's own
  // polygons do.
  virtual void write_primary_segment(Session& session, PrimarySegmentRecordArgs& segment);

  GeometryRunState& state_;
};

}  // namespace tyx
