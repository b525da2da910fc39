// What the electrode reader hands each electrode to: the symmetry and
// consistency checks and the division into primary segments.
//
// `READPM` reads and checks one electrode record at a time and then calls
// these routines with the values of the record, every argument by reference
// as the routines may change some of them (the corners, the electrode size,
// the end centres). The routines themselves belong to the segment-geometry
// code: the reflection-symmetry checks (`TESTSYM`, `VIOLAT`, `REMOVE`), the
// polygon consistency check (`CHECK`), the thinness test (`TEST_THINNESS`),
// the primary-segment writer (`PRINT_PROC`) and the divisions of rotational
// (`DIVIDE`) and user-equation (`USER_DIVIDE`) electrodes. A routine that
// finds an error reports it through `STOP_MESSAGE2`, which unwinds the run.
//
// The real routines are `SegmentGeometryDivision`
// (segment_geometry_division.hpp). `StandInElectrodeDivision` below is a
// STAND-IN, not the real routines, for tests of the reader alone: it accepts
// every electrode, writes no primary segments, and does only what the reader
// itself relies on (the electrode size of a polygon, the sector count and
// axis of a rotational electrode, the interface flags).
#pragma once

#include <array>
#include <string>

#include "common/session.hpp"
#include "common/vec3.hpp"
#include "geometry3d/clip_table.hpp"
#include "geometry3d/reflection_symmetry.hpp"

namespace tyx {

struct ElectrodeReaderRecords;
struct GeometryRunState;

// Corners 1 to 4 of a polygon (index k-1), x, y, z in mm.
using CornerTable = std::array<Vec3, 4>;

// The geometry values of a rotational record, in the order the symmetry
// check takes them: the two end-circle centres (for discs the centre and
// another point on the axis), the two end radii, and a sphere's radius and
// centre (for discs the centre). Lengths in mm.
struct RotationalGeometry {
  std::array<Vec3, 2> end_centre;
  std::array<double, 2> end_radius{};
  double radius = 0.0;
  Vec3 centre;
};

class ElectrodeDivision {
 public:
  virtual ~ElectrodeDivision() = default;

  // Checks a polygon of `corner_count` corners against each plane of
  // reflection symmetry in use: it may neither lie in one nor cross one.
  virtual void TESTSYM(Session& session, CornerTable& corner, int& corner_count, SymmetryArray& symmetry,
                       double& consistency_error, int& electrode_number) = 0;

  // Checks the corners against the type's surface and end point within the
  // consistency error; may move corners 3 and 4 of a rectangle into the plane
  // of the others; sets the electrode size and lowers the general reference
  // length to it.
  virtual void CHECK(Session& session, std::string& type_word, double& consistency_error, int& curvature_address,
                     CornerTable& corner, double& general_reference_length, double& electrode_size,
                     Vec3& end_point, int& electrode_number, int& printing_level) = 0;

  // Slenderness of a triangle: `ratio` = longest side / height on it; the
  // thin flag is 1 when the ratio exceeds the thinness threshold, and then
  // `factor` is made negative. Reports a flat triangle.
  virtual void TEST_THINNESS(Session& session, std::array<Vec3, 3>& corners, double& factor, double& ratio,
                             int& thin_flag) = 0;

  // Sets a plane flag (x=0, y=0, z=0, x=y) for each reflection plane that
  // cuts the rotational electrode into mirror-image parts; reports an
  // electrode that violates a symmetry.
  virtual void VIOLAT(Session& session, std::string& type_word, RotationalGeometry& geometry,
                      SymmetryArray& symmetry, int& reflection_present, std::array<int, 4>& plane_flags,
                      double& consistency_error, int& electrode_number, double& electrode_size,
                      int& printing_level) = 0;

  // Cuts the electrode to the part the planes do not mirror: the sector count
  // (1, 2, 4 or 8), the unit axis, the axis length (mm) and a reference
  // direction; may move the end centres onto the cutting planes.
  virtual void REMOVE(Session& session, std::array<int, 4>& plane_flags, std::array<Vec3, 2>& end_centre,
                      double& consistency_error, int& sector_count, Vec3& unit_axis, double& axis_length,
                      Vec3& reference_direction, std::string& type_word) = 0;

  // Cuts a rotational electrode into primary segments and writes them.
  virtual void DIVIDE(Session& session, std::array<Vec3, 2>& end_centre, std::array<double, 2>& end_radius,
                      Vec3& centre, Vec3& unit_axis, double& axis_length, Vec3& reference_direction,
                      std::string& type_word, int& first_subdivision, int& second_subdivision,
                      double& consistency_error, int& sector_count, int& curvature_address,
                      int& first_voltage_number, int& second_voltage_number, int& electrode_number,
                      std::array<double, 2>& application_points, int& direction_number, double& electrode_size,
                      int& colour, int& inscribing_on, int& clipping_flag, ClipTable& clip_table,
                      std::array<int, 4>& plane_flags, Vec3& reference_point, std::array<int, 2>& field_numbers,
                      SymmetryArray& symmetry) = 0;

  // Writes the primary-segment record of a triangle or rectangle electrode to
  // the processed data file; sets the interface flags for an interface.
  virtual void PRINT_PROC(Session& session, std::string& type_word, CornerTable& corner, char& curvature_letter,
                          int& curvature_address, double& radius, Vec3& centre, double& cone_angle,
                          int& end_triangle_flag, std::array<Vec3, 2>& axis_points, Vec3& end_circle_point,
                          int& first_voltage_number, int& second_voltage_number, double& first_end_radius,
                          int& triangle_subdivision, int& first_subdivision, int& second_subdivision,
                          std::array<double, 2>& application_points, int& direction_number, int& colour,
                          int& electrode_number, Vec3& reference_point, std::array<int, 2>& field_numbers) = 0;

  // Cuts the current user-equation electrode into primary triangles.
  virtual void USER_DIVIDE(Session& session, int& first_subdivision, int& second_subdivision,
                           int& first_voltage_number, int& second_voltage_number,
                           std::array<double, 2>& application_points, int& direction_number, int& colour,
                           int& electrode_number, Vec3& reference_point, std::array<int, 2>& field_numbers) = 0;
};

// STAND-IN for the real checks and divisions (see the file comment).
class StandInElectrodeDivision : public ElectrodeDivision {
 public:
  StandInElectrodeDivision(ElectrodeReaderRecords& records, GeometryRunState& state)
      : records_(records), state_(state) {}

  // Accepts the polygon.
  void TESTSYM(Session& session, CornerTable& corner, int& corner_count, SymmetryArray& symmetry,
               double& consistency_error, int& electrode_number) override;
  // Electrode size = the longest side between consecutive corners.
  void CHECK(Session& session, std::string& type_word, double& consistency_error, int& curvature_address,
             CornerTable& corner, double& general_reference_length, double& electrode_size, Vec3& end_point,
             int& electrode_number, int& printing_level) override;
  // Every triangle is thin.
  void TEST_THINNESS(Session& session, std::array<Vec3, 3>& corners, double& factor, double& ratio,
                     int& thin_flag) override;
  // Sets no plane flag.
  void VIOLAT(Session& session, std::string& type_word, RotationalGeometry& geometry, SymmetryArray& symmetry,
              int& reflection_present, std::array<int, 4>& plane_flags, double& consistency_error,
              int& electrode_number, double& electrode_size, int& printing_level) override;
  // Sector count from the number of plane flags; axis from the end centres.
  void REMOVE(Session& session, std::array<int, 4>& plane_flags, std::array<Vec3, 2>& end_centre,
              double& consistency_error, int& sector_count, Vec3& unit_axis, double& axis_length,
              Vec3& reference_direction, std::string& type_word) override;
  // Writes nothing.
  void DIVIDE(Session& session, std::array<Vec3, 2>& end_centre, std::array<double, 2>& end_radius, Vec3& centre,
              Vec3& unit_axis, double& axis_length, Vec3& reference_direction, std::string& type_word,
              int& first_subdivision, int& second_subdivision, double& consistency_error, int& sector_count,
              int& curvature_address, int& first_voltage_number, int& second_voltage_number,
              int& electrode_number, std::array<double, 2>& application_points, int& direction_number,
              double& electrode_size, int& colour, int& inscribing_on, int& clipping_flag, ClipTable& clip_table,
              std::array<int, 4>& plane_flags, Vec3& reference_point, std::array<int, 2>& field_numbers,
              SymmetryArray& symmetry) override;
  // Writes nothing; sets the interface flags of an interface record.
  void PRINT_PROC(Session& session, std::string& type_word, CornerTable& corner, char& curvature_letter,
                  int& curvature_address, double& radius, Vec3& centre, double& cone_angle, int& end_triangle_flag,
                  std::array<Vec3, 2>& axis_points, Vec3& end_circle_point, int& first_voltage_number,
                  int& second_voltage_number, double& first_end_radius, int& triangle_subdivision,
                  int& first_subdivision, int& second_subdivision, std::array<double, 2>& application_points,
                  int& direction_number, int& colour, int& electrode_number, Vec3& reference_point,
                  std::array<int, 2>& field_numbers) override;
  // Writes nothing.
  void USER_DIVIDE(Session& session, int& first_subdivision, int& second_subdivision, int& first_voltage_number,
                   int& second_voltage_number, std::array<double, 2>& application_points, int& direction_number,
                   int& colour, int& electrode_number, Vec3& reference_point,
                   std::array<int, 2>& field_numbers) override;

 protected:
  ElectrodeReaderRecords& records_;
  GeometryRunState& state_;
};

}  // namespace tyx
