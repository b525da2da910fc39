// The mirrored-segment check before the charge solution.
#include <string>

#include "common/fortran_format.hpp"
#include "common/message_lines.hpp"
#include "common/whole_numbers.hpp"
#include "geometry2d/segment_checks_2d.hpp"
#include "geometry3d/pair_progress.hpp"

namespace tyx::geometry2d {

// Searches the first n segments for two whose ends coincide, directly or after a reflection, and
// turns the first such pair into one message that goes to the open outputs and then to the stop
// box. When no pair is found it returns without writing anything.
void CHECK_MIRRORED_SEGS(Session& session, const ElectrodeInputRecords& records, int n, const ReflectionSigns& signs) {
  if (n <= 1) return;
  const SegmentTable& segments = records.segments;
  std::array<int, 2> pair{0, 0};
  {
    checks::PairProgress progress(session, "Checking mirrored segments",
                                  "Checking that no segments have mirrored counterparts", n);
    // Ends count as coincident when each coordinate agrees within 1.0e-6 of the length of the
    // first segment of the pair.
    pair = find_mirrored_2d(segments, n, image_counts_2d(records.geometry_kind, signs),
                            [&progress](int i) { progress.segment_done(i); });
  }
  // Segment numbers start at 1, so a 0 here can only mean that no pair was found.
  if (pair[0] == 0) return;
  const SegmentRecord& a = segments[pair[0]];
  const SegmentRecord& b = segments[pair[1]];
  const int ea = whole(a(el::position));
  const int eb = whole(b(el::position));
  // The ends come from the table, unreflected, so the two printed lines may differ in sign: (5, 2)
  // and (5, -2) coincide through the z=0 plane.
  const std::string text = fio::write(
      "('A segment from electrode number ',I4,/,'coincides with a segment from electrode number ',I4,/,"
      "'perhaps after reflection in a symmetry plane.',/,'Coordinates of ends (before reflections) are (r,z):',/,"
      "I4,': (',E12.3,',',E12.3,'), (',E12.3,',',E12.3,')',/,I4,': (',E12.3,',',E12.3,'), (',E12.3,',',E12.3,')')",
      ea, eb, ea, a(el::first_end), a(el::first_end + 1), a(el::second_end), a(el::second_end + 1), eb,
      b(el::first_end), b(el::first_end + 1), b(el::second_end), b(el::second_end + 1));
  MessageLines lines;
  CLEAR_S(lines);
  write_message_everywhere(session, lines, text);
  STOP_MESSAGE2(session, lines);
}

}  // namespace tyx::geometry2d
