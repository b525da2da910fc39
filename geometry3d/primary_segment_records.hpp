// The primary-segment records of the processed data file (its section D):
// `PRINT_PROC` writes one record for each primary segment as the electrode
// reader makes it; `READPC` reads the header echo, all records and the
// trailer back into the `PrimarySegmentTable` and the `CurvatureTable`,
// checking every segment against the table limits, the number of voltages
// and the largest allowed side ratio.
//
// A record is a labelled group of lines: the type line (its first three
// characters give the segment type), the corners, the centre of the bounding
// circle of an end triangle, the curved surface (sphere, cone or cylinder),
// the voltage numbers (with the application points of a voltage gradient,
// or the permittivities and reference point of a dielectric interface), the
// subdivision numbers and the colour line.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "common/session.hpp"
#include "common/vec3.hpp"
#include "geometry3d/geometry_run_state.hpp"
#include "geometry3d/segment_tables.hpp"

namespace tyx {

// What the writer is given for one primary segment. The fields marked in/out
// may be changed by the writer.
struct PrimarySegmentRecordArgs {
  std::string kind;  // "tri", "sph", "str", "est", "con", "ctr", "ect", "dis", "edi",
                     // "edt", "rec", "cyl", "cre" or "ecr"
  std::array<Vec3, 4> corners{};
  char new_curvature_letter = 'n';  // in/out: always comes back 'n'
  int curvature_row = 0;            // not used by the writer
  double sphere_radius = 0.0;       // R (mm)
  Vec3 sphere_centre{};
  double cone_half_angle = 0.0;  // radians
  // in/out: 0 for an ordinary segment; 1 or 2 when one side lies on bounding
  // circle 1 or 2 (the row of `circle_rows` written as the circle centre).
  int end_circle_index = 0;
  std::array<Vec3, 2> cone_points{};  // apex, then a point on the axis towards the opening
  // Centres of the bounding circles 1 and 2; for a cylinder the two points
  // of its axis.
  std::array<Vec3, 2> circle_rows{};
  int nv1 = 1;  // first voltage number; negative for a dielectric interface
  int nv2 = 1;  // second voltage number; -2 (+2) when the reference point lies inside (outside)
  double cylinder_radius = 0.0;  // mm
  int m = 1;                     // final segments of a triangle
  int n_b = 1;                   // in/out: the two counts of a rectangle; n_a is the
  int n_a = 1;                   //   one the subdivision code multiplies by 1000
  double value1 = 0.0;           // application point of voltage nv1, or permittivity 1
  double value2 = 0.0;           // application point of voltage nv2, or permittivity 2
  int gradient_direction = 1;    // 1, 2, 3 for x, y, z
  int colour = 1;
  int electrode_number = 1;
  Vec3 reference_point{};              // dielectric interfaces
  std::array<int, 2> field_numbers{};  // not used by the writer
};

// The voltage, dielectric, colour and number data that every primary
// segment of one electrode carries into its record (meaning as in
// PrimarySegmentRecordArgs above).
struct ElectrodeSegmentData {
  int nv1 = 1;
  int nv2 = 1;
  double value1 = 0.0;
  double value2 = 0.0;
  int gradient_direction = 1;
  int colour = 1;
  int electrode_number = 1;
  Vec3 reference_point{};
  std::array<int, 2> field_numbers{};
};

// Puts the electrode's data into the arguments of one of its segments.
void set_electrode_data(PrimarySegmentRecordArgs& args, const ElectrodeSegmentData& data);

// Where a division hands each primary segment as soon as it is made: the
// record writer below, through its caller, which may note the segment on
// the way.
using PrimarySegmentSink = std::function<void(PrimarySegmentRecordArgs&)>;

// Appends the record of one primary segment to the processed data file.
// Reads the stretch switch (state.stretch.electrode_stretched) and the
// sphere offset of `state`; a dielectric interface sets its dielectric flags
// and switches the near-surface correction off.
void PRINT_PROC(Session& session, GeometryRunState& state, PrimarySegmentRecordArgs& args);

// What `READPC` gives back besides the tables.
struct PrimarySegmentCounts {
  int n = 0;                           // primary segments read
  int number_of_final_segments = 0;    // sum of their final-segment counts
  int initial_number_of_segments = 0;  // the same, set when the trailer is reached
};

// Reads sections C, D and E of the processed data file from its current
// position (line C1) into records 1..n of `table` and rows of `curvature`
// (3000, 2999, ... one per curved record). `plane_codes` receives the four
// codes of line C1 and the flags 5 to 8 derived from them (only ever set);
// `general_reference_length` is the electrode reader's value on entry (used
// to judge a cylinder or cone axis) and that of the trailer on return.
// Every error is reported here through the error box (throws RunAborted); a
// read fault deletes the processed data file and the three side files.
void READPC(Session& session, GeometryRunState& state, PrimarySegmentTable& table, CurvatureTable& curvature,
            PrimarySegmentCounts& counts, std::array<int, 8>& plane_codes, int& number_of_voltages,
            double& consistency_error, double& general_reference_length);

}  // namespace tyx
