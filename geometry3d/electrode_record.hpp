// The electrode record in hand and the state of one call of the electrode
// reader, shared by its stages (header, geometry, voltages, subdivision,
// clipping and stretching, inscribing, hand-off). Lengths in mm, angles in
// radians.
#pragma once

#include <array>
#include <string>

#include "common/session.hpp"
#include "common/vec3.hpp"
#include "geometry3d/clip_table.hpp"
#include "geometry3d/electrode_division.hpp"
#include "geometry3d/electrode_reader_records.hpp"
#include "geometry3d/format_error_report.hpp"
#include "geometry3d/geometry_run_state.hpp"
#include "geometry3d/pi_snapping.hpp"

namespace tyx::reader {

inline constexpr int line_length = 120;
inline constexpr int max_voltages = 500;
inline constexpr int max_electrode_records = 3000;
inline constexpr int max_curvature_address = 3000;

// The values of one electrode record, replaced by every record.
struct ElectrodeRecord {
  std::string type_word;  // 3 characters
  int solid = 0;
  int hollow = 0;

  RotationalGeometry geometry;  // radius, centre, end radii and centres
  CornerTable corner{};
  int corner_count = 0;
  int curvature_address = 0;
  double electrode_size = 0.0;
  int inscribing_on = 0;
  int thin_flag = 0;

  int first_voltage_number = 0;
  int second_voltage_number = 0;
  std::array<double, 2> application_points{};  // or the dielectric constants
  std::array<int, 2> field_numbers{};
  Vec3 reference_point;
  int direction_number = 0;
  std::string voltage_line;  // the voltage-number line as read

  int first_subdivision = 0;
  int second_subdivision = 0;
  int colour = 0;

  ClipTable clip_table;
  int clipping_flag = 0;

  // Handed to the primary-segment writer with triangles and rectangles.
  double radius_out = 0.0;   // sphere radius ("str", "est") or cylinder radius ("cre", "ecr")
  Vec3 centre_out;           // sphere centre
  double cone_angle = 0.0;   // half angle of the cone ("ctr", "ect")
  std::array<Vec3, 2> axis_points;
  double area = 0.0;         // triangle area, mm^2

  // From the symmetry stage of a rotational record.
  std::array<int, 4> plane_flags{};
  int sector_count = 1;
  Vec3 unit_axis;
  double axis_length = 0.0;
  Vec3 reference_direction;
};

// State of one call of `READPM`.
struct ReaderCall {
  ReaderCall(Session& session_, ElectrodeReaderRecords& records_, GeometryRunState& state_,
             ElectrodeDivision& division_, int& printing_level_, int& voltage_count_,
             double& general_reference_length_, SymmetryArray& symmetry_)
      : session(session_),
        records(records_),
        state(state_),
        division(division_),
        printing_level(printing_level_),
        voltage_count(voltage_count_),
        general_reference_length(general_reference_length_),
        symmetry(symmetry_) {}

  Session& session;
  ElectrodeReaderRecords& records;
  GeometryRunState& state;
  ElectrodeDivision& division;
  int& printing_level;
  int& voltage_count;
  double& general_reference_length;
  SymmetryArray& symmetry;

  std::string line;  // the line last read, blank-padded to 120 characters
  int electrode_number = 0;
  int cancelled_count = 0;
  int skip_colour_line = 0;
  int next_curvature_address = max_curvature_address;
  char curvature_letter = 'y';
  int inscribing_warning_shown = 0;

  ElectrodeRecord record;

  const ElectrodeHeader& header() const { return records.header; }
  double consistency_error() const { return records.header.consistency_error; }
};

// ---- reading unit 4 -------------------------------------------------------

// The next line as text, blank-padded (or cut) to `length` characters; a
// file that has ended is reported.
std::string read_text_line(ReaderCall& call, FormatHint hint, std::size_t length = line_length);

// Values read free-format from unit 4, as many lines as they need; an
// unreadable line is reported with `hint`.
void read_values(ReaderCall& call, FormatHint hint, std::span<const fio::InTarget> targets);
template <class... T>
void read_values(ReaderCall& call, FormatHint hint, T&... targets) {
  const fio::InTarget list[] = {&targets...};
  read_values(call, hint, std::span<const fio::InTarget>(list));
}

// Values read free-format from a text already read (an internal read);
// when the text does not hold them the line last read is reported.
void read_from_text(ReaderCall& call, FormatHint hint, std::string_view text, std::span<const fio::InTarget> targets);
template <class... T>
void read_from_text(ReaderCall& call, FormatHint hint, std::string_view text, T&... targets) {
  const fio::InTarget list[] = {&targets...};
  read_from_text(call, hint, text, std::span<const fio::InTarget>(list));
}

[[noreturn]] void report_unreadable(ReaderCall& call, FormatHint hint, fio::IoStat status);

// Unwinds when a called routine has ended the run without throwing.
void stop_if_aborted(ReaderCall& call);

// Lowers the general reference length to the electrode size of the record.
void lower_reference_length(ReaderCall& call);

// ---- the stages -----------------------------------------------------------

void read_header(ReaderCall& call);
void read_rotational_geometry(ReaderCall& call);
void read_polygon_geometry(ReaderCall& call);
void read_user_equation_geometry(ReaderCall& call);
void read_voltage_numbers(ReaderCall& call);
void write_rotational_curvature_record(ReaderCall& call);
// Each returns false when the record is cancelled.
bool read_triangle_subdivision(ReaderCall& call);
bool read_rectangle_subdivision(ReaderCall& call);
bool read_user_subdivision(ReaderCall& call);
bool read_rotational_subdivision(ReaderCall& call);
void choose_rotational_from_total(ReaderCall& call);
void update_rotational_change_table(ReaderCall& call);
void read_stretching(ReaderCall& call);
// Returns the plane count as read (0 or less: not clipped).
int read_clipping(ReaderCall& call, ClipTable& table);
void correct_triangle_inscribing(ReaderCall& call);
void correct_cylindrical_rectangle_inscribing(ReaderCall& call);
void correct_rotational_inscribing(ReaderCall& call);
void read_colour_line(ReaderCall& call);
void end_of_section(ReaderCall& call);

// Fortran SIGN(|a|, b): the magnitude of a with the sign of b (0 counts as +).
inline int with_sign_of(int a, int b) { return b >= 0 ? (a < 0 ? -a : a) : (a < 0 ? a : -a); }

}  // namespace tyx::reader
