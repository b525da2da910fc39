/*
 * Words the errors that stop a run during segment subdivision. Each report function builds one
 * complete text with Fortran-style formats and passes it to a shared helper, which writes it out
 * and ends the run, so control does not come back to the caller.
 */
#include "geometry3d/subdivision_messages.hpp"

#include "common/fortran_format.hpp"
#include "common/message_lines.hpp"
#include "geometry3d/segment_tables.hpp"

namespace tyx {

namespace {

// Clears the line record before the text goes in, because the same record is then handed to the
// stop routine.
[[noreturn]] void stop_with(Session& session, const std::string& text) {
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines, text);
  STOP_MESSAGE2(session, lines);
}

// Corner coordinates, one corner to a line, three numbers E12.3.
std::string corner_lines(std::span<const Vec3> corners) {
  std::string text;
  for (const Vec3& c : corners) {
    // The break comes before each corner, so the list can follow a heading directly, and an empty
    // span adds nothing.
    text += '\n';
    text += fio::write("(3E12.3)", c.x, c.y, c.z);
  }
  return text;
}

// Each phrase starts with a verb because it continues the sentence begun in report_bad_segment; a
// new fault needs the same form.
const char* fault_text(SegmentFault fault) {
  switch (fault) {
    case SegmentFault::no_area:
      return "has no area: its corners coincide or lie on one straight line.";
    case SegmentFault::not_a_number:
      return "has corners that could not be placed on its curved surface.";
    case SegmentFault::no_surface_data:
      return "has no data for its curved surface.";
    case SegmentFault::zero_sphere_radius:
      return "lies on a sphere of zero radius.";
    case SegmentFault::zero_axis_length:
      return "lies on a cone or cylinder whose axis has zero length.";
    case SegmentFault::corner_on_cylinder_axis:
      return "has a corner on the axis of its cylinder.";
    // These two faults need the piece counts in their wording, so report_bad_segment composes them
    // itself and does not call this function for them.
    case SegmentFault::bad_triangle_count:
    case SegmentFault::bad_rectangle_count:
      break;
  }
  return "";
}

}  // namespace

void report_too_many_segments(Session& session, long long total, int limit) {
  stop_with(session, fio::write("(A/A,I4,A,I5,A/A/A)", "Routine that subdivides electrodes has produced too many",
                                "segments (", total, ") -the maximum number is ", limit, ".",
                                "Search for \"maximum...\" in the Help menu.",
                                "Start again with smaller requested total number."));
}

void report_elliptical_piece_too_wide(Session& session, const Vec3& corner1, const Vec3& corner2, const Vec3& axis1,
                                      const Vec3& axis2) {
  // The 28X and 30X skips equal the lengths of the two labels that end in "x,y,z=", so the second
  // point lines up under the first. Rewording a label means changing its skip too.
  stop_with(session, fio::write("(A/A,3E12.4/28X,3E12.4/A/A,3E12.4/30X,3E12.4)",
                                "An electrode that is part of an elliptical cylinder:", "The corners that have x,y,z=",
                                corner1.x, corner1.y, corner1.z, corner2.x, corner2.y, corner2.z,
                                "subtend an angle > pi/2 at the axis,", "which has end points at x,y,z=", axis1.x,
                                axis1.y, axis1.z, axis2.x, axis2.y, axis2.z));
}

void report_bad_segment(Session& session, SegmentFault fault, int electrode, int code, std::span<const Vec3> corners,
                        long long n1, long long n2) {
  // The segment code only chooses the word for the shape; how many corners are listed depends on
  // the span passed in.
  const bool rectangle = segment_type::is_rectangle(code);
  std::string text = fio::write("(A,A,A,I4)", "A ", rectangle ? "rectangular" : "triangular",
                                " segment of electrode number", electrode);
  text += '\n';
  // A triangle has a single piece count, so n2 is ignored here; a rectangle prints both, for
  // example 0 x 5. For the other faults neither count is used.
  if (fault == SegmentFault::bad_triangle_count) {
    text += fio::write("(A,I8,A/A)", "is to be cut into", n1, " segments, but a triangle can only be cut",
                       "into a power of 2 segments (a power of 4 when it is thin).");
  } else if (fault == SegmentFault::bad_rectangle_count) {
    text += fio::write("(A,I8,A,I8,A/A)", "is to be cut into", n1, " x", n2, " segments,",
                       "but a rectangle needs at least one piece in each direction.");
  } else {
    text += fault_text(fault);
  }
  // No line break ends this heading, since corner_lines starts with one.
  text += "\nThe corners have the following x,y,z values:";
  text += corner_lines(corners);
  text += "\nCheck the corners and the curved surface of this electrode.";
  stop_with(session, text);
}

}  // namespace tyx
