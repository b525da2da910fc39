// The checks and divisions on the electrode reader's interface (see the header).
#include "geometry3d/segment_geometry_division.hpp"

#include <algorithm>

#include "common/whole_numbers.hpp"
#include "geometry3d/polygon_checks.hpp"
#include "geometry3d/primary_segment_records.hpp"
#include "geometry3d/symmetry_checks.hpp"
#include "geometry3d/triangle_thinness.hpp"
#include "geometry3d/user_equation_division.hpp"

namespace tyx {

namespace {

// The data of the electrode in hand that every one of its segments carries.
ElectrodeSegmentData electrode_data(int nv1, int nv2, const std::array<double, 2>& application_points,
                                    int direction_number, int colour, int electrode_number,
                                    const Vec3& reference_point, const std::array<int, 2>& field_numbers) {
  // Both voltage numbers and both application values are kept in matching order: nv1 and value1
  // come from the first, nv2 and value2 from the second. DIVIDE, PRINT_PROC and USER_DIVIDE all
  // build their data here, so a new field of this kind needs filling in one place.
  ElectrodeSegmentData data;
  data.nv1 = nv1;
  data.nv2 = nv2;
  data.value1 = application_points[0];
  data.value2 = application_points[1];
  data.gradient_direction = direction_number;
  data.colour = colour;
  data.electrode_number = electrode_number;
  data.reference_point = reference_point;
  data.field_numbers = field_numbers;
  return data;
}

}  // namespace

// The leading ::tyx:: here and in the methods below is needed: inside the class the bare name
// finds the member first, which hides the free function of the same name.
void SegmentGeometryDivision::TESTSYM(Session& session, CornerTable& corner, int& corner_count,
                                      SymmetryArray& symmetry, double& consistency_error, int& electrode_number) {
  ::tyx::TESTSYM(session, corner, corner_count, symmetry, consistency_error, electrode_number);
}

void SegmentGeometryDivision::CHECK(Session& session, std::string& type_word, double& consistency_error,
                                    int& curvature_address, CornerTable& corner, double& general_reference_length,
                                    double& electrode_size, Vec3& end_point, int& electrode_number,
                                    int& printing_level) {
  // Flat types have no row of the curvature table.
  const CurvatureTable& table = records_.curvature_table;
  // Rows are numbered from 1 to max_rows. An address outside that range, such as 0, gives a
  // default record instead of an access outside the table, and CHECK receives a copy either way.
  const CurvatureRecord row = curvature_address >= 1 && curvature_address <= CurvatureTable::max_rows
                                  ? table[curvature_address]
                                  : CurvatureRecord{};
  ::tyx::CHECK(session, type_word, consistency_error, row, corner, general_reference_length, electrode_size,
               end_point, electrode_number, printing_level);
}

void SegmentGeometryDivision::TEST_THINNESS(Session& session, std::array<Vec3, 3>& corners, double& factor,
                                            double& ratio, int& thin_flag) {
  // The free function returns its findings as one result, while this interface hands them back
  // through references, so ratio and thin_flag are both set on every normal return. The corners
  // are passed as read-only and keep their values.
  const ThinnessResult result = ::tyx::TEST_THINNESS(session, std::span<const Vec3, 3>(corners), factor);
  ratio = result.ratio;
  thin_flag = result.thin;
}

void SegmentGeometryDivision::VIOLAT(Session& session, std::string& type_word, RotationalGeometry& geometry,
                                     SymmetryArray& symmetry, int& reflection_present,
                                     std::array<int, 4>& plane_flags, double& consistency_error,
                                     int& electrode_number, double& electrode_size, int& printing_level) {
  // The context carries what the free function needs beyond its plain arguments. A nonzero
  // dielectric_present is brought to 1 here, so the state may hold other nonzero values. Of the
  // rotational geometry, the end centres are passed on.
  const ViolationContext context{reflection_present, state_.dielectric_present != 0 ? 1 : 0};
  ::tyx::VIOLAT(session, type_word, geometry.end_centre, symmetry, plane_flags, consistency_error, electrode_number,
                electrode_size, printing_level, context);
}

void SegmentGeometryDivision::REMOVE(Session&, std::array<int, 4>& plane_flags, std::array<Vec3, 2>& end_centre,
                                     double& consistency_error, int& sector_count, Vec3& unit_axis,
                                     double& axis_length, Vec3& reference_direction, std::string& type_word) {
  // The free function fills a whole sector frame, but the interface has room for one direction.
  // The first, u, goes back to the caller; DIVIDE works out the second again from that direction,
  // the axis, the plane flags and the type word, so these must still belong together when DIVIDE
  // is called.
  SectorFrame frame;
  ::tyx::REMOVE(plane_flags, end_centre, consistency_error, sector_count, unit_axis, axis_length, frame, type_word);
  reference_direction = frame.u;
}

void SegmentGeometryDivision::DIVIDE(Session& session, std::array<Vec3, 2>& end_centre,
                                     std::array<double, 2>& end_radius, Vec3& centre, Vec3& unit_axis,
                                     double& axis_length, Vec3& reference_direction, std::string& type_word,
                                     int& first_subdivision, int& second_subdivision, double& consistency_error,
                                     int& sector_count, int& curvature_address, int& first_voltage_number,
                                     int& second_voltage_number, int& electrode_number,
                                     std::array<double, 2>& application_points, int& direction_number,
                                     double& electrode_size, int& colour, int& inscribing_on, int& clipping_flag,
                                     ClipTable& clip_table, std::array<int, 4>& plane_flags, Vec3& reference_point,
                                     std::array<int, 2>& field_numbers, SymmetryArray& symmetry) {
  // The many reference arguments are gathered into a local electrode that the free function works
  // on. Changes made to it stay local unless they are copied back at the end.
  AxialElectrode el;
  el.centres = end_centre;
  el.radii = end_radius;
  el.sphere_centre = centre;
  el.axis = unit_axis;
  el.length = axis_length;
  // Rebuilds the two-direction frame from the single direction that the interface carries.
  el.frame = {reference_direction, second_sector_direction(reference_direction, unit_axis, plane_flags, type_word)};
  el.kind = type_word;
  el.p = first_subdivision;
  el.q = second_subdivision;
  el.consistency_error = consistency_error;
  el.sector_count = sector_count;
  el.curvature_row = curvature_address;
  el.data = electrode_data(first_voltage_number, second_voltage_number, application_points, direction_number, colour,
                           electrode_number, reference_point, field_numbers);
  // What the interface calls electrode_size serves as the first radius in the division.
  el.first_radius = electrode_size;
  el.inscribing_flag = inscribing_on;
  // Row 0 of the clip table holds the number of planes, stored as a real number. It counts when
  // the flag is exactly 1 and is held between 0 and max_planes, so a bad count cannot lead past
  // the end of the table: -1 becomes 0, and a count above the limit becomes max_planes.
  el.clipping_count = clipping_flag == 1 ? std::clamp(whole(clip_table[0](clip::count)), 0, ClipTable::max_planes) : 0;
  el.clip_table = clip_table;
  el.in_plane = plane_flags;
  // The first four symmetry entries are the plane codes; in_plane above holds the separate flags
  // of this electrode.
  el.plane_codes = {symmetry[0], symmetry[1], symmetry[2], symmetry[3]};

  // These settings come from the run's state and records, not from the caller, and are read anew
  // at each call. The callback after them sends the segments through write_primary_segment, so
  // they get the same Neumann bookkeeping as those of PRINT_PROC.
  DivisionSettings settings;
  settings.sphere_offset = state_.sphere_offset;
  settings.uneven = records_.uneven_division;
  settings.stretch = state_.stretch;

  ::tyx::DIVIDE(session, el, settings, [&](PrimarySegmentRecordArgs& s) { write_primary_segment(session, s); });

  // A sphere gives back the number of segments made, an inscribed one its
  // moved first circle.
  first_subdivision = el.p;
  // Copied back without a test of the type; where the division left the first centre alone, this
  // writes the old value again. The second centre and the radii are not returned.
  end_centre[0] = el.centres[0];
}

void SegmentGeometryDivision::PRINT_PROC(Session& session, std::string& type_word, CornerTable& corner,
                                         char& curvature_letter, int& curvature_address, double& radius,
                                         Vec3& centre, double& cone_angle, int& end_triangle_flag,
                                         std::array<Vec3, 2>& axis_points, Vec3& end_circle_point,
                                         int& first_voltage_number, int& second_voltage_number, double&,
                                         int& triangle_subdivision, int& first_subdivision,
                                         int& second_subdivision, std::array<double, 2>& application_points,
                                         int& direction_number, int& colour, int& electrode_number,
                                         Vec3& reference_point, std::array<int, 2>& field_numbers) {
  // These two type words are the ones whose circle rows are taken from the axis points.
  const bool cylinder = type_word == "cre" || type_word == "ecr";
  PrimarySegmentRecordArgs s;
  s.kind = type_word;
  s.corners = corner;
  s.new_curvature_letter = curvature_letter;
  s.curvature_row = curvature_address;
  // The one radius argument fills both the sphere and the cylinder field, here and two lines
  // below, so no choice by type is needed at this point.
  s.sphere_radius = radius;
  s.sphere_centre = centre;
  s.cylinder_radius = radius;
  s.cone_half_angle = cone_angle;
  s.cone_points = axis_points;
  // An end triangle's side on the bounding circle is side 1, the circle's
  // centre its end point; a cylinder's axis is given by two points.
  s.end_circle_index = end_triangle_flag;
  // Other types have a single circle point, which is put in both rows so that neither is left
  // unset.
  s.circle_rows = cylinder ? axis_points : std::array<Vec3, 2>{end_circle_point, end_circle_point};
  set_electrode_data(s, electrode_data(first_voltage_number, second_voltage_number, application_points,
                                       direction_number, colour, electrode_number, reference_point, field_numbers));
  s.m = triangle_subdivision;
  // n_a counts the pieces along side 1 (corner 1 to corner 2), n_b those
  // along side 4 (corner 1 to corner 4, parallel to corner 2 to corner 3).
  s.n_a = second_subdivision;
  // The names cross over: a first subdivision of 3 and a second of 5 give n_b = 3 and n_a = 5. The
  // copies after the write cross back in the same way; changing one pair alone would swap the
  // caller's numbers.
  s.n_b = first_subdivision;

  write_primary_segment(session, s);

  // The writer takes the record by reference and may change it, so these four values are copied
  // back after the call, not before. The curvature address, the radius and the other arguments
  // keep the values the caller passed.
  curvature_letter = s.new_curvature_letter;
  end_triangle_flag = s.end_circle_index;
  first_subdivision = s.n_b;
  second_subdivision = s.n_a;
}

void SegmentGeometryDivision::USER_DIVIDE(Session& session, int& first_subdivision, int& second_subdivision,
                                          int& first_voltage_number, int& second_voltage_number,
                                          std::array<double, 2>& application_points, int& direction_number,
                                          int& colour, int& electrode_number, Vec3& reference_point,
                                          std::array<int, 2>& field_numbers) {
  // Built once and shared by all segments of the electrode, since none of these values depends on
  // the single segment.
  const ElectrodeSegmentData data = electrode_data(first_voltage_number, second_voltage_number, application_points,
                                                   direction_number, colour, electrode_number, reference_point,
                                                   field_numbers);
  ::tyx::USER_DIVIDE(session, records_.user_equation_electrodes, first_subdivision, second_subdivision, data,
                     [&](PrimarySegmentRecordArgs& s) { write_primary_segment(session, s); });
}

// The common way out for the segments of DIVIDE, PRINT_PROC and USER_DIVIDE. The record is written
// first and nv1 is looked at afterwards, in the state the writer left it. With nv1 = -2 and
// neumann_mode 1 the flag is set; with another mode it stays as it was. It is not cleared here, so
// one such segment marks the state for the segments that follow.
void SegmentGeometryDivision::write_primary_segment(Session& session, PrimarySegmentRecordArgs& s) {
  ::tyx::PRINT_PROC(session, state_, s);
  // The writer notes a dielectric interface; an interface read as a
  // Neumann interface is noted here, so that the reader refuses a conductor
  // after it.
  if (s.nv1 < 0 && records_.neumann_mode == 1) state_.neumann_present = 1;
}

}  // namespace tyx
