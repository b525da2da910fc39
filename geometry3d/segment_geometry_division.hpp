// The checks and divisions that the electrode reader hands each electrode
// to: the reflection-symmetry checks (`TESTSYM`, `VIOLAT`, `REMOVE`), the
// polygon consistency check (`CHECK`) and the primary segments of the axial
// electrodes (`DIVIDE`), on the reader's hand-off interface.
//
// The thinness test, the primary-segment record writer and the division of
// user-equation electrodes are still those of the stand-in this class
// derives from; `DIVIDE` hands every primary segment it makes to the
// interface's `PRINT_PROC` through `write_primary_segment`.
#pragma once

#include "geometry3d/axial_division.hpp"
#include "geometry3d/electrode_division.hpp"

namespace tyx {

class SegmentGeometryDivision : public StandInElectrodeDivision {
 public:
  using StandInElectrodeDivision::StandInElectrodeDivision;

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
  // Writes one primary segment of `DIVIDE` through the interface's
  // `PRINT_PROC`: a cylinder's radius goes as the radius and the first end
  // radius, a cone's apex and second axis point as the axis points (the
  // bounding-circle centres otherwise), and the centre of the circle named
  // by the end-circle index as the end-circle point.
  virtual void write_primary_segment(Session& session, PrimarySegmentArgs& segment);
};

}  // namespace tyx
